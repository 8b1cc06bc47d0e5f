// SPDX-License-Identifier: Apache-2.0
#include "ScanFixture.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTest>

// quelmora-scan as a user runs it: real tools, real images, real files.
class TestQuelmoraScan : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    // Made anew for each test in init(). Its path becomes TEMP for the scans, so a test can check
    // that the program left nothing there.
    QScopedPointer<QTemporaryDir> temp;
    // Also made anew for each test. scan() runs in it unless told otherwise, so relative names
    // such as "z.webp" resolve inside it.
    QScopedPointer<QTemporaryDir> images;

    // Gives the absolute path in the images folder. Expected rows use it wherever the program
    // names a file by its full path.
    QString image(const QString& name) const { return images->filePath(name); }

    QString blankImage(const QString& name) const { return writeBlankImage(image(name)); }

    // Runs the built quelmora-scan with the given arguments. WaitForOutcome gives back its exit
    // code and both output streams.
    Outcome scan(const QStringList& arguments, const QString& workingFolder = QString()) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"));
        process.setArguments(arguments);
        // An empty folder means the images folder, so each test's relative names resolve there.
        process.setWorkingDirectory(workingFolder.isEmpty() ? images->path() : workingFolder);
        process.start();
        return WaitForOutcome(process);
    }

    // Builds the expected text table: the title row, then each row's cells joined by tabs with a
    // closing tab and CR LF, then an empty CR LF line. For example {{"a.webp", "x"}} gives "Image
    // File\tResult\t\r\na.webp\tx\t\r\n\r\n" as UTF-8.
    static QByteArray layout(const QList<QStringList>& rows)
    {
        QString text = QStringLiteral("Image File\tResult\t\r\n");
        for (const QStringList& row : rows)
            text += row.join('\t') + "\t\r\n";
        return (text + "\r\n").toUtf8();
    }

    // First cells of the lines after the title, sorted.
    static QStringList listedNames(const QByteArray& output)
    {
        QStringList names;
        const QList<QByteArray> lines = output.split('\n');
        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].contains('\t'))
                names << QString::fromUtf8(lines[i].left(lines[i].indexOf('\t')));
        // Sorting makes the comparison independent of the order in which a folder walk yields its
        // files.
        names.sort();
        return names;
    }

private slots:
    void init()
    {
        temp.reset(new QTemporaryDir);
        images.reset(new QTemporaryDir);
        // Each test gets fresh folders, and TEMP sends the program's temporary files into this
        // test's temp folder.
        qputenv("TEMP", QFile::encodeName(temp->path()));
    }

    // Decoded, read by the reader only, unreadable, missing: one line each,
    // in the order given; a missing file gives status 4 and is named.
    void mixedImagesToStandardOutput()
    {
        copySample(ZbarSample, image("z.webp"));
        // A full path with a blank in it. The decoded row still shows only the file name.
        copySample(ReaderSample, image("r r.webp"));
        blankImage("blank.png");
        // The unreadable and missing files are given by relative name, yet their rows come out
        // with full paths, while decoded rows show bare file names.
        const Outcome o =
            scan({"--window-rows", "z.webp", image("r r.webp"), "blank.png", "missing.png"});
        // Status 4 comes from missing.png, even though blank.png also had no code.
        QCOMPARE(o.exitCode, 4);
        QCOMPARE(o.out, layout({{"z.webp", ZbarText},
                                {"r r.webp", expectedSampleText(ReaderSample)},
                                {image("blank.png"), Hint},
                                {image("missing.png"), "File Not Found."}}));
        // No progress when not on a terminal, no "Done.".
        QCOMPARE(o.err, QByteArray("quelmora-scan: missing.png: File Not Found.\n"));
        // The scan's temporary files are all gone once it ends.
        QVERIFY(QDir(temp->path()).isEmpty());
    }

    // Relative names work from any folder; the output file is replaced whole.
    void allDecodedToOutputFile()
    {
        copySample(ZbarSample, image("in/a.webp"));
        QDir().mkpath(image("out"));
        // Longer than the new table, so any leftover tail would show if the file were written over
        // in place rather than replaced whole.
        writeFile(image("out/results.txt"), "older and much longer content than the new results");
        // Both names are relative to the images folder, and the output goes to a different
        // subfolder than the input.
        const Outcome o = scan({"--window-rows", "--output", "out/results.txt", "in/a.webp"});
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(o.out, QByteArray());
        QCOMPARE(readFile(image("out/results.txt")), layout({{"a.webp", ZbarText}}));
        // Only results.txt remains, hidden files included, so no temporary or backup file stays
        // beside it.
        QCOMPARE(QDir(image("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"results.txt"}));
    }

    void outputThatCannotBeWrittenStopsBeforeScanning_data()
    {
        QTest::addColumn<QString>("output");
        // A missing parent folder and an existing folder as the target are both rejected.
        QTest::newRow("missing folder") << "no/such/folder/results.txt";
        QTest::newRow("a folder") << ".";
    }
    void outputThatCannotBeWrittenStopsBeforeScanning()
    {
        QFETCH(QString, output);
        copySample(ZbarSample, image("a.webp"));
        const Outcome o = scan({"-o", output, "a.webp"});
        // Status 3 means an output that cannot be written.
        QCOMPARE(o.exitCode, 3);
        QVERIFY(!o.err.isEmpty());
        // The folder still holds only the sample: no results file and no temporary file was made.
        QCOMPARE(QDir(images->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({"a.webp"}));
    }

    void folderTreeWithExtension_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        // c.png lies in a subfolder, so a folder argument is walked recursively. b.jpg is left out
        // by the extension.
        QTest::newRow("png only") << QStringList({"--ext", "png"})
                                  << QStringList({"a.png", "c.png"});
        QTest::newRow("star is every file")
            << QStringList({"--ext", "*"}) << QStringList({"a.png", "b.jpg", "c.png"});
        QTest::newRow("every file by default")
            << QStringList() << QStringList({"a.png", "b.jpg", "c.png"});
    }
    void folderTreeWithExtension()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        copySample(ZbarSample, image("tree/a.png"));
        copySample(ZbarSample, image("tree/b.jpg"));
        copySample(ZbarSample, image("tree/sub/c.png"));
        // "tree" is relative to the images folder.
        const Outcome o = scan(options + QStringList({"tree"}));
        QCOMPARE(o.exitCode, 0);
        QCOMPARE(listedNames(o.out), expected);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // Each row's message only has to appear somewhere in standard error.
        QTest::newRow("nothing given") << QStringList() << "No image files or folders given.";
        QTest::newRow("empty name") << QStringList({"a.png", ""}) << "empty name";
        QTest::newRow("unknown option") << QStringList({"--bogus", "a.png"}) << "bogus";
        QTest::newRow("extension missing") << QStringList({"a.png", "--ext"}) << "ext";
        // "--ext=" gives the option an empty value, unlike the row above, where the value is
        // absent altogether.
        QTest::newRow("extension empty") << QStringList({"--ext=", "a.png"}) << "--ext";
        QTest::newRow("unknown option with a value")
            << QStringList({"--color=never", "a.png"}) << "unknown option --color\n";
        QTest::newRow("shard out of range") << QStringList({"--shard", "3/2", "a.png"}) << "K/N";
        QTest::newRow("resume file missing") << QStringList({"--resume", "none.jsonl", "a.png"})
                                             << "cannot read the earlier results";
        // The resume file and the output are the same path, which the program refuses.
        QTest::newRow("output would replace what resume reads")
            << QStringList({"--resume", "pngs/only.png", "-o", "pngs/only.png", "a.png"})
            << "append to them instead";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QDir().mkpath(image("pngs"));
        // Gives the clash row a resume path that exists.
        blankImage("pngs/only.png");
        const Outcome o = scan(arguments);
        // Every usage error ends with status 2 and writes nothing to standard output.
        QCOMPARE(o.exitCode, 2);
        QCOMPARE(o.out, QByteArray());
        // On failure, QVERIFY2 prints the standard error it got.
        QVERIFY2(QString::fromUtf8(o.err).contains(message), o.err.constData());
    }

    void help()
    {
        const Outcome o = scan({"--help"});
        QCOMPARE(o.exitCode, 0);
        // Help goes to standard output, not standard error, and ends with status 0.
        QVERIFY(o.out.startsWith("Usage: quelmora-scan"));
        QVERIFY(o.out.contains("--ext EXT") && o.out.contains("--output FILE"));
        QCOMPARE(o.err, QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestQuelmoraScan)
#include "tst_quelmorascan.moc"
