// SPDX-License-Identifier: Apache-2.0
#include "AppConfig.h"
#include "AppError.h"
#include "FormFixture.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"
#include "TreeFixture.h"
#include "imagelist/SampleImages.h"
#include "imagelist/Scrambler.h"

#include <QTest>
#include <QUrl>

namespace
{
const QString Question = "Would you like this software to open the folder where these sample "
                         "files are stored (so that you can view them before working with "
                         "them)?";

QString unscrambled(TestForm& t)
{
    return UnscrambleText(t.ui, t.settings.read("Snapshot", ""), AppConfig::SampleKey);
}

QString codes(std::initializer_list<int> values)
{
    QString text;
    for (int value : values)
        text += QChar(value);
    return text;
}
} // namespace

class TestSampleImages : public QObject
{
    Q_OBJECT
    TestEnvironment env;

private slots:
    void init() { ClearSettings(); }
    void cleanup() { SetProgramFolder(QString()); }

    // Texts of any characters come back unchanged, also through the settings
    // store; the key repeats; events run before every byte.
    void scrambleRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QString everyLatin1;
        for (int c = 1; c < 256; ++c)
            everyLatin1 += QChar(c);
        QTest::newRow("empty") << QString();
        QTest::newRow("paths") << "/opt/quelmora/Samples/01-clean.png|/opt/quelmora/Samples/x y";
        QTest::newRow("every Latin-1 character") << everyLatin1;
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("/home/ł/写真/😀 ~ | \t.png");
    }
    void scrambleRoundTrip()
    {
        QFETCH(QString, text);
        TestForm t;
        const QString scrambled = ScrambleText(t.ui, text, AppConfig::SampleKey);
        QCOMPARE(t.ui.pumps, text.toUtf8().size());
        QCOMPARE(scrambled.size(), text.toUtf8().size());
        for (QChar c : scrambled)
            QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
        if (!text.isEmpty())
            QVERIFY(scrambled != text);
        t.settings.write("Snapshot", scrambled);
        QCOMPARE(unscrambled(t), text);
    }

    // The arithmetic itself: 255 stays, 256 becomes 1, the key repeats.
    void scrambleValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key repeats") << "aaa"
                                     << "ab" << codes({194, 195, 194});
        // U+079E and U+079F are the bytes DE 9E and DE 9F; "a" is 97:
        // 222 + 97 = 319 -> 64, 158 + 97 = 255 stays, 159 + 97 = 256 -> 1.
        QTest::newRow("255 and 256") << codes({0x079E, 0x079F}) << "a" << codes({64, 255, 64, 1});
    }
    void scrambleValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        FakeUiServices ui;
        QCOMPARE(ScrambleText(ui, text, key), expected);
        QCOMPARE(UnscrambleText(ui, expected, key), text);
    }

    void scrambleLimits()
    {
        FakeUiServices ui;
        QCOMPARE(ScrambleText(ui, QString(32767, 'a'), "k").size(), 32767);
        QVERIFY_THROWS_EXCEPTION(AppError, ScrambleText(ui, QString(32768, 'a'), "k"));
        // Two bytes each: 16384 characters are 32768 bytes.
        QVERIFY_THROWS_EXCEPTION(AppError, ScrambleText(ui, QString(16384, QChar(0xE9)), "k"));
        QVERIFY_THROWS_EXCEPTION(AppError, UnscrambleText(ui, QString(32768, 'a'), "k"));
        QVERIFY_THROWS_EXCEPTION(AppError, ScrambleText(ui, "a", ""));
    }

    // First start with three files (one hidden) and a subfolder: the record
    // holds the three full paths in listing order, "|" between them.
    void firstStartRecordsTheSampleFiles()
    {
        TreeFixture program;
        program.file("Samples/b.png");
        program.file("Samples/.hidden.jpg");
        program.file("Samples/a b.gif");
        program.file("Samples/sub/not.png");
        SetProgramFolder(program.root());
        TestForm t;
        StartupRecordSampleFiles(t.form);
        const QString folder = program.path("Samples/");
        const QStringList paths{folder + ".hidden.jpg", folder + "a b.gif", folder + "b.png"};
        QCOMPARE(t.ui.pumps, paths.join('|').toUtf8().size());
        QCOMPARE(t.settings.read("Snapshot", "").size(), paths.join("").toUtf8().size() + 2);
        QCOMPARE(unscrambled(t), paths.join('|'));

        // Not made again once it is there, even when the folder changes.
        program.file("Samples/c.png");
        StartupRecordSampleFiles(t.form);
        QCOMPARE(unscrambled(t), paths.join('|'));
    }

    void emptyOrMissingSampleFolderRecordsNothing_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("empty") << true;
        QTest::newRow("missing") << false;
    }
    void emptyOrMissingSampleFolderRecordsNothing()
    {
        QFETCH(bool, folderExists);
        TreeFixture program;
        if (folderExists)
            program.folder("Samples");
        SetProgramFolder(program.root());
        TestForm t;
        StartupRecordSampleFiles(t.form);
        QCOMPARE(t.settings.read("Snapshot", "missing"), QString());
        // Still empty, so the next start records again and finds the files.
        program.file("Samples/a.png");
        StartupRecordSampleFiles(t.form);
        QCOMPARE(unscrambled(t), program.path("Samples/a.png"));
    }

    // Loaded once however often the button is pressed; the question comes
    // after every press; Yes opens the Samples folder, No nothing.
    void loadingTwiceAddsOnceAndAsksEachTime()
    {
        TreeFixture program;
        program.file("Samples/a.png");
        program.file("Samples/b.png");
        SetProgramFolder(program.root());
        TestForm t;
        t.ui.setApplicationTitle("Quelmora title");
        RecordSampleFiles(t.form);
        t.ui.messageAnswers << AnswerNo << AnswerYes;
        PushButton6_Click(t.form);
        PushButton6_Click(t.form);
        QCOMPARE(t.images.entries(),
                 QStringList({program.path("Samples/a.png"), program.path("Samples/b.png")}));
        QCOMPARE(t.ui.boxes.size(), 2);
        for (const FakeUiServices::Box& box : t.ui.boxes) {
            QCOMPARE(box.text, Question);
            QCOMPARE(box.style, int(StyleYesNo));
            QCOMPARE(box.title, QString("Quelmora title"));
        }
        QCOMPARE(t.ui.openedUrls, QList<QUrl>{QUrl::fromLocalFile(program.path("Samples/"))});
    }

    // Missing files are skipped; a listed path in other letter case is no
    // match; after the program folder moved, nothing is added but Yes opens
    // the new Samples folder.
    void loadingSkipsWhatIsGoneAndComparesExactly()
    {
        TreeFixture program, moved;
        program.file("Samples/a.png");
        const QString b = program.file("Samples/b.png");
        program.file("Samples/c.png");
        SetProgramFolder(program.root());
        TestForm t;
        RecordSampleFiles(t.form);
        QFile::remove(b);
        t.images.append(program.path("Samples/A.PNG"));
        LoadSampleFiles(t.form);
        QCOMPARE(t.images.entries(),
                 QStringList({program.path("Samples/A.PNG"), program.path("Samples/a.png"),
                              program.path("Samples/c.png")}));

        QVERIFY(QDir(program.path("Samples")).removeRecursively());
        moved.file("Samples/a.png");
        SetProgramFolder(moved.root());
        t.images.clear();
        t.ui.messageAnswers << AnswerYes;
        LoadSampleFiles(t.form);
        QCOMPARE(t.images.count(), 0);
        QCOMPARE(t.ui.boxes.last().text, Question);
        QCOMPARE(t.ui.openedUrls.last(), QUrl::fromLocalFile(moved.path("Samples/")));
    }

    // A damaged record never crashes: characters outside 1 to 255 or bytes
    // that are not UTF-8 are reported at 100 and the question is not asked;
    // a record of paths that are not there adds nothing.
    void damagedRecord_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("reported");
        QTest::newRow("missing setting") << QString() << false;
        QTest::newRow("above 255") << QString::fromUtf8("abc写") << true;
        QTest::newRow("character 0") << codes({'a', 0, 'b'}) << true;
        // 'v' (118) + 0xFF - 255 = 118: unscrambles to the lone byte 0xFF.
        QTest::newRow("not UTF-8") << codes({118}) << true;
        FakeUiServices ui;
        QTest::newRow("paths that are not there")
            << ScrambleText(ui, "/nowhere/a.png|/nowhere/b.png", AppConfig::SampleKey) << false;
    }
    void damagedRecord()
    {
        QFETCH(QString, stored);
        QFETCH(bool, reported);
        TestForm t;
        if (!stored.isNull())
            t.settings.write("Snapshot", stored);
        PushButton6_Click(t.form);
        QCOMPARE(t.images.count(), 0);
        QCOMPARE(t.ui.boxes.size(), 1);
        if (reported) {
            QVERIFY(
                t.ui.boxes[0].text.contains(QString(LocationTag::LoadSamples) + "at line 100\r\r"));
            QCOMPARE(t.ui.boxes[0].style, int(StyleWarning));
        } else {
            QCOMPARE(t.ui.boxes[0].text, Question);
        }
    }

    // The samples shipped in the program folder of the build: recorded at
    // start and all loaded, in name order.
    void shippedSamplesLoad()
    {
        SetProgramFolder(QUELMORA_PROGRAM_DIR);
        TestForm t;
        StartupRecordSampleFiles(t.form);
        StartupRecordSampleFiles(t.form);
        PushButton6_Click(t.form);
        const QStringList names = QDir(QUELMORA_PROGRAM_DIR "/Samples").entryList(QDir::Files);
        QVERIFY(names.size() >= 6);
        QCOMPARE(t.images.count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(t.images.text(i + 1), QUELMORA_PROGRAM_DIR "/Samples/" + names.at(i));
    }
};

QTEST_GUILESS_MAIN(TestSampleImages)
#include "tst_sampleimages.moc"
