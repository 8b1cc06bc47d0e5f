// SPDX-License-Identifier: Apache-2.0
#include "ProgramPaths.h"
#include "ScanFixture.h"
#include "TestEnvironment.h"
#include "scanrun/CustomResource.h"
#include "scanrun/ScanRun.h"

#include <QFileInfo>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// Remembers every value and text the bar is given.
class RecordingBar : public MemoryStatusLine
{
public:
    QList<QPair<double, QString>> texts;
    void setText(const QString& text) override
    {
        MemoryStatusLine::setText(text);
        texts << qMakePair(value(), text);
    }
};
} // namespace

class TestScanRun : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QString startFolder = QDir::currentPath();
    QScopedPointer<QTemporaryDir> temp;   // TEMP of the test
    QScopedPointer<QTemporaryDir> images; // the test's images

    QString tool() const { return temp->filePath("zbarimg"); }
    QString image(const QString& name) const { return images->filePath(name); }

    QString blankImage(const QString& name) const { return writeBlankImage(image(name)); }

    // A barcode tool left behind by an earlier run; it logs every call and
    // prints output as its symbol data.
    void placeStaleTool(const QByteArray& output) const
    {
        writeFile(tool(),
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$*\" >> '" +
                      images->filePath("zbar.log").toUtf8() +
                      "'\n"
                      "printf '" +
                      output + "'\n",
                  true);
    }

    // A QR reader that logs every call and decodes nothing.
    QString placeLoggingReader() const
    {
        const QString folder = images->filePath("program");
        QDir().mkpath(folder);
        writeFile(folder + "/QRCode",
                  "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" +
                      images->filePath("reader.log").toUtf8() + "'\n",
                  true);
        SetProgramFolder(folder);
        return folder;
    }

    QStringList toolFolderEntries() const
    {
        return QDir(temp->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static QStringList column(const FormFixture& f, int c)
    {
        QStringList texts;
        for (int r = 1; r <= f.results.rowCount(); ++r)
            texts << f.cell(r, c);
        return texts;
    }

private slots:
    void init()
    {
        temp.reset(new QTemporaryDir);
        images.reset(new QTemporaryDir);
        qputenv("TEMP", QFile::encodeName(temp->path()));
        SetProgramFolder(QStringLiteral(QUELMORA_PROGRAM_DIR));
    }
    void cleanup()
    {
        SetProgramFolder(QString());
        QDir::setCurrent(startFolder);
    }

    void emptyListOnlyReminds()
    {
        FormFixture f;
        f.results.setCell(f.results.appendRow("old.png"), 2, "old text");
        f.bar.setText("status before");
        ScanRun run;
        run.PushButton2_Click(f.form);
        QCOMPARE(f.ui.boxTexts(), QStringList({"You forgot to add QR Code images."}));
        QCOMPARE(f.ui.boxes[0].style, 0);
        QCOMPARE(f.ui.boxes[0].title, QStringLiteral("Quelmora"));
        QCOMPARE(column(f, 2), QStringList({"old text"}));
        QCOMPARE(f.bar.text(), QStringLiteral("status before"));
        QVERIFY(toolFolderEntries().isEmpty());
        QVERIFY(!run.ScanInProgress());
    }

    // Real tools on real images: zbar's answer, the reader's answer, neither.
    void threeOutcomesInListOrder()
    {
        FormFixture f;
        f.images.append(copySample(ZbarSample, image("by zbar.webp")));
        f.images.append(copySample(ReaderSample, image("by reader.webp")));
        f.images.append(blankImage("blank.png"));
        ScanRun run;
        run.PushButton2_Click(f.form);

        QCOMPARE(column(f, 1), QStringList({"by zbar.webp", "by reader.webp", image("blank.png")}));
        QCOMPARE(column(f, 2), QStringList({ZbarText, expectedSampleText(ReaderSample), Hint}));
        QCOMPARE(f.ui.boxTexts(), QStringList({"Done."}));
        QCOMPARE(f.ui.boxes[0].style, 0);
        QCOMPARE(f.ui.boxes[0].title, QStringLiteral("Quelmora"));
        QCOMPARE(f.pointer.pointer(), Pointer::Default);
        QCOMPARE(f.bar.text(), QStringLiteral("Progress Bar"));
        QCOMPARE(f.bar.value(), 0.0);
        QVERIFY(toolFolderEntries().isEmpty());
        QVERIFY(!run.ScanInProgress());
        QCOMPARE(run.lastSummary().images, 3);
        QCOMPARE(run.lastSummary().decoded, 2);
        QCOMPARE(run.lastSummary().undecoded, 1);
    }

    // The barcode tool's CR LF pairs become blanks; a lone LF in a code's data
    // stays as the code holds it.
    void lineBreaksInTheData()
    {
        FormFixture f;
        f.images.append(copySample(QStringLiteral("crlf.webp"), image("crlf.webp")));
        f.images.append(copySample(QStringLiteral("long-text.png"), image("lone lf.png")));
        ScanRun run;
        run.PushButton2_Click(f.form);

        const QString lines = expectedSampleText(QStringLiteral("long-text.png"));
        QVERIFY(lines.contains(QLatin1Char('\n')) && !lines.contains(QLatin1Char('\r')));
        QCOMPARE(column(f, 2),
                 QStringList({expectedSampleText(QStringLiteral("crlf.webp"))
                                      .replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
                                  QLatin1Char(' '),
                              lines + QLatin1Char(' ')}));
        QCOMPARE(column(f, 1), QStringList({"crlf.webp", "lone lf.png"}));
    }

    void notPresentRunsNoDecoder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("vanished after listing") << "vanished";
        QTest::newRow("folder") << "folder";
        QTest::newRow("hidden file") << "hidden";
    }
    // The first image is present and reaches both tools; the second is not
    // present and reaches neither.
    void notPresentRunsNoDecoder()
    {
        QFETCH(QString, kind);
        placeStaleTool("");
        placeLoggingReader();
        QString missing = image("gone.png");
        if (kind == "vanished")
            copySample(ZbarSample, missing);
        else if (kind == "folder")
            QDir().mkpath(missing = image("folder.png"));
        else
            missing = copySample(ZbarSample, image(".hidden.png"));

        FormFixture f;
        f.images.append(blankImage("present.png"));
        f.images.append(missing);
        if (kind == "vanished")
            QVERIFY(QFile::remove(missing));
        ScanRun run;
        run.PushButton2_Click(f.form);

        QCOMPARE(column(f, 1), QStringList({image("present.png"), missing}));
        QCOMPARE(column(f, 2), QStringList({Hint, "File Not Found."}));
        const QString zbarLog = QString::fromUtf8(readFile(images->filePath("zbar.log")));
        const QString readerLog = QString::fromUtf8(readFile(images->filePath("reader.log")));
        QCOMPARE(zbarLog.count('\n'), 1);
        QVERIFY(zbarLog.contains(image("present.png")));
        QCOMPARE(readerLog, "type=decode output=" + image("present.png") + "\n");
        QCOMPARE(run.lastSummary().notFound, 1);
    }

    // A tool file already in TEMP is run as it is, never rewritten, and
    // removed at the end like a fresh one.
    void staleToolFileReusedThenDeleted()
    {
        placeStaleTool("QR-Code:from the stale tool\\n");
        const QByteArray stale = readFile(tool());
        FormFixture f;
        bool unchangedDuringRun = true;
        f.ui.onPump = [&] { unchangedDuringRun &= readFile(tool()) == stale; };
        f.images.append(copySample(ZbarSample, image("a.webp")));
        ScanRun run;
        run.PushButton2_Click(f.form);
        QCOMPARE(column(f, 2), QStringList({"from the stale tool "}));
        QVERIFY(unchangedDuringRun);
        QVERIFY(toolFolderEntries().isEmpty());
    }

    // The tool is written from the program's resource, executable, before
    // the old results go; those go before the first image.
    void resultsClearedAfterToolWritten()
    {
        FormFixture f;
        f.results.setCell(f.results.appendRow("old1.png"), 2, "x");
        f.results.setCell(f.results.appendRow("old2.png"), 2, "y");
        f.images.append(copySample(ZbarSample, image("a.webp")));
        struct Seen {
            int rows;
            bool toolReady;
        };
        QList<Seen> seen;
        const QByteArray resource = LoadCustomResource(101);
        f.ui.onPump = [&] {
            const QFileInfo info(tool());
            seen << Seen{f.results.rowCount(),
                         info.exists() && info.isExecutable() && readFile(tool()) == resource};
        };
        ScanRun run;
        run.PushButton2_Click(f.form);
        QVERIFY(!resource.isEmpty());
        QVERIFY(seen.size() >= 2);
        QCOMPARE(seen[0].rows, 2); // writing the tool lets events run first
        QVERIFY(!seen[0].toolReady);
        QCOMPARE(seen[1].rows, 0); // before the first image
        QVERIFY(seen[1].toolReady);
        QCOMPARE(column(f, 2), QStringList({ZbarText}));
    }

    void sameNameInTwoFolders()
    {
        FormFixture f;
        f.images.append(copySample(ZbarSample, image("one/code.webp")));
        f.images.append(copySample(ZbarSample, image("two/code.webp")));
        ScanRun run;
        run.PushButton2_Click(f.form);
        QCOMPARE(column(f, 1), QStringList({"code.webp", "code.webp"}));
        QCOMPARE(column(f, 2), QStringList({ZbarText, ZbarText}));
    }

    // The bar stands at i / N before image i, and is back at 0 when "Done."
    // shows; the hourglass is up while images are decoded and down by then.
    void barAndPointerFollowTheRun()
    {
        FormFixture f;
        RecordingBar bar;
        FormContext form = f.with(bar);
        for (const char* name : {"p1.webp", "p2.webp", "p3.webp", "p4.webp"})
            f.images.append(copySample(ZbarSample, image(name)));
        bool hourglassSeen = false;
        f.ui.onPump = [&] { hourglassSeen |= f.pointer.pointer() == Pointer::Hourglass; };
        double valueAtDone = -1;
        QString textAtDone;
        Pointer pointerAtDone = Pointer::Hourglass;
        f.ui.onBox = [&](const QString&) {
            valueAtDone = bar.value();
            textAtDone = bar.text();
            pointerAtDone = f.pointer.pointer();
        };
        ScanRun run;
        run.PushButton2_Click(form);

        QList<QPair<double, QString>> processing;
        for (const auto& entry : bar.texts)
            if (entry.second.startsWith("Processing: "))
                processing << entry;
        const QList<QPair<double, QString>> expected = {{25.0, "Processing: p1.webp"},
                                                        {50.0, "Processing: p2.webp"},
                                                        {75.0, "Processing: p3.webp"},
                                                        {100.0, "Processing: p4.webp"}};
        // The runner puts the text back after every tool, so each image's text
        // shows up more than once; its value must not change meanwhile.
        processing.erase(std::unique(processing.begin(), processing.end()), processing.end());
        QCOMPARE(processing, expected);
        QCOMPARE(bar.texts.first().second, QStringLiteral("Please wait.."));
        QVERIFY(hourglassSeen);
        QCOMPARE(valueAtDone, 0.0);
        QCOMPARE(textAtDone, QStringLiteral("Progress Bar"));
        QCOMPARE(pointerAtDone, Pointer::Default);
    }

    // A press in the middle of a run does nothing; the flag drops only once
    // the closing box is gone.
    void secondPressDuringRunIgnored()
    {
        FormFixture f;
        f.images.append(copySample(ZbarSample, image("a.webp")));
        f.images.append(copySample(ZbarSample, image("b.webp")));
        ScanRun run;
        int presses = 0;
        f.ui.onPump = [&] {
            if (presses++ == 3) {
                QVERIFY(run.ScanInProgress());
                run.PushButton2_Click(f.form);
            }
        };
        bool flagAtBox = false;
        f.ui.onBox = [&](const QString&) { flagAtBox = run.ScanInProgress(); };
        run.PushButton2_Click(f.form);
        QVERIFY(presses > 3);
        QCOMPARE(f.ui.boxTexts(), QStringList({"Done."}));
        QCOMPARE(column(f, 2), QStringList({ZbarText, ZbarText}));
        QVERIFY(flagAtBox);
        QVERIFY(!run.ScanInProgress());
    }

    void toolFilesSharedWithAnotherRun_data()
    {
        QTest::addColumn<int>("otherLock");
        QTest::addColumn<bool>("toolStays");
        QTest::newRow("no other run") << 0 << false;
        QTest::newRow("another run scanning") << LOCK_SH << true;
        QTest::newRow("another run deleting its tool files") << LOCK_EX << false;
    }
    // Another copy of the program holds the temporary folder: shared while it
    // scans with the tool files, exclusive while it deletes them at its end.
    void toolFilesSharedWithAnotherRun()
    {
        QFETCH(int, otherLock);
        QFETCH(bool, toolStays);
        int other = -1;
        if (otherLock) {
            other = ::open(QFile::encodeName(temp->path()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(other >= 0 && ::flock(other, otherLock | LOCK_NB) == 0);
        }
        FormFixture f;
        f.images.append(copySample(ZbarSample, image("a.webp")));
        bool toolWrittenWhileDeleting = false;
        f.ui.onPump = [&] {
            if (otherLock != LOCK_EX || other < 0)
                return;
            toolWrittenWhileDeleting |= QFile::exists(tool());
            if (f.ui.pumps == 3) {
                ::close(other);
                other = -1;
            }
        };
        ScanRun run;
        run.PushButton2_Click(f.form);
        QCOMPARE(column(f, 2), QStringList({ZbarText}));
        QVERIFY(!toolWrittenWhileDeleting);
        QCOMPARE(QFile::exists(tool()), toolStays);
        QCOMPARE(toolFolderEntries().size(), toolStays ? 1 : 0);
        if (other >= 0)
            ::close(other);
        // The run let go of the folder.
        other = ::open(QFile::encodeName(temp->path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0);
        ::close(other);
    }

    // A tool file that cannot be written is reported with its step number;
    // the run goes on and the QR reader reads what it can.
    void unwritableToolFolderFallsBackToReader()
    {
        qputenv("TEMP", QFile::encodeName(temp->filePath("missing/folder")));
        FormFixture f;
        f.images.append(copySample(ReaderSample, image("a.webp")));
        ScanRun run;
        run.PushButton2_Click(f.form);
        QVERIFY(!f.ui.boxes.isEmpty());
        QVERIFY2(f.ui.boxes[0].text.contains(
                     "\r\nin Tavrino2021/08/31.Form1.PushButton2_Click at line 110\r\r"),
                 qPrintable(f.ui.boxes[0].text));
        QCOMPARE(f.ui.boxes.last().text, QStringLiteral("Done."));
        QCOMPARE(column(f, 2), QStringList({expectedSampleText(ReaderSample)}));
        QVERIFY(!run.ScanInProgress());
    }
};

QTEST_GUILESS_MAIN(TestScanRun)
#include "tst_scanrun.moc"
