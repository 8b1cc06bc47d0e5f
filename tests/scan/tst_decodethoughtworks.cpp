// SPDX-License-Identifier: Apache-2.0
#include "ProgramPaths.h"
#include "ScanFixture.h"
#include "TestEnvironment.h"
#include "scanrun/DecoderMethods.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The QR-tool method against a stand-in reader where the reader's answer has
// to be chosen, and against the real QRCode for real decoding.
class TestDecodeThoughtWorks : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QString startFolder = QDir::currentPath();

    // A reader that records its arguments and current folder, notes whether a
    // result file was already there, and leaves answer.bin (if any) as its result.
    static void placeRecordingReader(const QString& folder)
    {
        writeFile(folder + "/QRCode",
                  "#!/bin/sh\n"
                  "d='" +
                      folder.toUtf8() +
                      "'\n"
                      "printf '%s\\0' \"$@\" > \"$d/args.bin\"\n"
                      "pwd -P > \"$d/cwd.txt\"\n"
                      "if [ -e Result.dec ]; then : > \"$d/saw-stale\"; fi\n"
                      "if [ -e \"$d/answer.bin\" ]; then cat \"$d/answer.bin\" > Result.dec; fi\n",
                  true);
    }

    static QStringList recordedArguments(const QString& folder)
    {
        QStringList arguments;
        const QByteArray bytes = readFile(folder + "/args.bin");
        for (const QByteArray& piece : bytes.split('\0'))
            arguments << QString::fromUtf8(piece);
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

private slots:
    void cleanup()
    {
        SetProgramFolder(QString());
        QDir::setCurrent(startFolder);
    }

    void resultFileTakenWhole_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text with prefix and line end")
            << true << QByteArray("QR-Code:abc\r\n") << QStringLiteral("QR-Code:abc\r\n");
        QTest::newRow("utf-8") << true << QByteArray("M\xc3\xa4rchen") << QStringLiteral("Märchen");
        QTest::newRow("utf-16le keeps its mark")
            << true << QByteArray("\xff\xfeh\0i\0", 6) << QString(QChar(0xFEFF)) + "hi";
        QTest::newRow("the text empty file") << true << QByteArray("empty file") << QString();
        QTest::newRow("empty result file") << true << QByteArray() << QString();
        QTest::newRow("no result file") << false << QByteArray() << QString();
    }
    // A stale result file never stands in for the reader's answer, the answer
    // comes back unchanged, and nothing stays behind: the reader works in a
    // new folder of its own, which goes after the call; the program folder
    // and our own current folder are left as they were.
    void resultFileTakenWhole()
    {
        QFETCH(bool, answers);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        QTemporaryDir program;
        placeRecordingReader(program.path());
        if (answers)
            writeFile(program.filePath("answer.bin"), answer);
        writeFile(program.filePath("Result.dec"), "stale text of an earlier image");
        SetProgramFolder(program.path());

        FormFixture f;
        f.bar.setText("Processing: x.png");
        QCOMPARE(DecodeThoughtWorks(f.form, "/images/x.png"), expected);
        QVERIFY(!QFile::exists(program.filePath("saw-stale")));
        QVERIFY(QFile::exists(program.filePath("args.bin")));
        QCOMPARE(readFile(program.filePath("Result.dec")),
                 QByteArray("stale text of an earlier image"));
        QVERIFY2(f.ui.boxes.isEmpty(), qPrintable(f.ui.boxTexts().join('\n')));
        QCOMPARE(f.bar.text(), QStringLiteral("Processing: x.png"));
        const QString readerFolder =
            QString::fromUtf8(readFile(program.filePath("cwd.txt"))).trimmed();
        const QString temp = QDir(TempFolder()).canonicalPath();
        QVERIFY2(readerFolder.startsWith(temp + "/reader-"), qPrintable(readerFolder));
        QVERIFY(!QFileInfo::exists(readerFolder));
        QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QCOMPARE(QDir::currentPath(), startFolder);
    }

    void imagePathReachesReaderIntact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks") << "my  photo .png";
        QTest::newRow("double quotes") << "say \"cheese\" now.png";
        QTest::newRow("single quote") << "it's.png";
        QTest::newRow("percent") << "100%% %TEMP% done.png";
        QTest::newRow("shell characters") << "a;b|c&d $(touch x) `id` >e <f *.png";
        QTest::newRow("line break and tab") << "two\nlines\tand tab.png";
        QTest::newRow("words that look like arguments") << "x type=encode output=y.png";
    }
    void imagePathReachesReaderIntact()
    {
        QFETCH(QString, name);
        QTemporaryDir program;
        QTemporaryDir images;
        placeRecordingReader(program.path());
        const QString path = writeFile(images.filePath(name), "not an image");
        SetProgramFolder(program.path());

        FormFixture f;
        QCOMPARE(DecodeThoughtWorks(f.form, path), QString());
        QCOMPARE(recordedArguments(program.path()), QStringList({"type=decode", "output=" + path}));
        QCOMPARE(QDir(images.path()).entryList(QDir::Files), QStringList({name}));
        QVERIFY(!QFile::exists(program.filePath("x")));
    }

    // The reader missing: nothing to read, no message, and an old result file
    // is not taken for this image.
    void missingReaderGivesEmptyTextQuietly()
    {
        QTemporaryDir program;
        writeFile(program.filePath("Result.dec"), "stale");
        SetProgramFolder(program.path());
        FormFixture f;
        QCOMPARE(DecodeThoughtWorks(f.form, FixturePath(ZbarSample)), QString());
        QVERIFY(f.ui.boxes.isEmpty());
    }

    // The real reader, on an image that only it can read, under an awkward name.
    void realReaderDecodes()
    {
        QTemporaryDir images;
        const QString path = copySample(ReaderSample, images.filePath("it's \"100%\" $x.webp"));
        SetProgramFolder(QStringLiteral(QUELMORA_PROGRAM_DIR));
        FormFixture f;
        QCOMPARE(DecodeThoughtWorks(f.form, path), expectedSampleText(ReaderSample));
        QVERIFY(f.ui.boxes.isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral(QUELMORA_PROGRAM_DIR "/Result.dec")));
    }

    // No folder of its own can be made, neither in TEMP nor in the per-user
    // folder: the reader is not run, and no box repeats for every image what
    // the scan reported once where it writes the barcode tool.
    void noWorkingFolderRunsNothing()
    {
        QTemporaryDir program;
        placeRecordingReader(program.path());
        SetProgramFolder(program.path());
        QTemporaryDir parent;
        qputenv("TEMP", QFile::encodeName(parent.filePath("gone")));
        const QString perUser =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
        QDir(perUser).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(perUser).path()));
        writeFile(perUser, "a file where the folder would be");
        FormFixture f;
        QCOMPARE(DecodeThoughtWorks(f.form, "/images/x.png"), QString());
        QFile::remove(perUser);
        qunsetenv("TEMP");
        QCOMPARE(f.ui.boxes.size(), 0);
        QVERIFY(!QFile::exists(program.filePath("args.bin")));
    }
};

QTEST_GUILESS_MAIN(TestDecodeThoughtWorks)
#include "tst_decodethoughtworks.moc"
