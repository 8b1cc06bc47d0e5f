// SPDX-License-Identifier: Apache-2.0
#include "FakeForm.h"
#include "FileHelpers.h"
#include "FileSizeLimit.h"
#include "OtherUser.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "ToolTrouble.h"
#include "scanrun/BarcodeToolFiles.h"
#include "scanrun/CustomResource.h"
#include "scanrun/DecoderMethods.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace
{
struct TroubleLog : ToolTrouble {
    QStringList lines;
    void report(const QString& imagePath, const QString& what) override
    {
        lines << imagePath + ": " + what;
    }
};

} // namespace

// What the decoders make of a tool that did not end well, and of a script
// they could not write.
class TestDecoderFaults : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    int count = 0;

    QString freshFolder(const QString& name)
    {
        const QString folder = work.filePath(QString("%1%2").arg(name).arg(++count));
        if (!QDir().mkpath(folder))
            qFatal("cannot create %s", qPrintable(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        return folder;
    }

private slots:
    void cleanup()
    {
        qunsetenv("TEMP");
        SetProgramFolder(QString());
    }

    // A stand-in tool writes a result and then ends as the row says. Only a
    // tool that ended on its own with its success status gives its text.
    void resultTakenOnlyOnSuccess_data()
    {
        QTest::addColumn<bool>("zbar");
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("trouble");
        QTest::newRow("barcode tool, found") << true << QByteArray("exit 0") << "whole "
                                             << "";
        QTest::newRow("barcode tool, killed")
            << true << QByteArray("kill -KILL $$") << ""
            << "the barcode tool was ended by signal 9 (Killed); its result is not used";
        QTest::newRow("barcode tool, write failed")
            << true << QByteArray("exit 2") << ""
            << "the barcode tool failed with exit status 2; its result is not used";
        QTest::newRow("barcode tool, nothing found") << true << QByteArray("exit 4") << ""
                                                     << "";
        QTest::newRow("barcode tool, image unreadable") << true << QByteArray("exit 1") << ""
                                                        << "";
        QTest::newRow("reader, decoded") << false << QByteArray("exit 0") << "whole"
                                         << "";
        QTest::newRow("reader, killed")
            << false << QByteArray("kill -KILL $$") << ""
            << "the QR reader was ended by signal 9 (Killed); its result is not used";
        QTest::newRow("reader, write failed")
            << false << QByteArray("exit 5") << ""
            << "the QR reader failed with exit status 5; its result is not used";
        QTest::newRow("reader, nothing found") << false << QByteArray("exit 1") << ""
                                               << "";
    }
    void resultTakenOnlyOnSuccess()
    {
        QFETCH(bool, zbar);
        QFETCH(QByteArray, ending);
        QFETCH(QString, expected);
        QFETCH(QString, trouble);
        const QString temp = freshFolder("temp");
        const QString program = freshFolder("program");
        qputenv("TEMP", QFile::encodeName(temp));
        SetProgramFolder(program);
        // The barcode tool writes to its standard output, the reader into
        // Result.dec of its current folder; either way the text is there.
        if (zbar)
            writeFile(temp + "/zbarimg", "#!/bin/sh\nprintf 'QR-Code:whole\\n'\n" + ending + "\n",
                      0700);
        else
            writeFile(program + "/QRCode", "#!/bin/sh\nprintf whole > Result.dec\n" + ending + "\n",
                      0700);

        FakeForm<> f;
        TroubleLog log;
        f.form.toolTrouble = &log;
        const QString image = "/images/a.png";
        QCOMPARE(zbar ? DecodeZbar(f.form, image) : DecodeThoughtWorks(f.form, image), expected);
        QCOMPARE(log.lines,
                 trouble.isEmpty() ? QStringList() : QStringList{image + ": " + trouble});
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), zbar ? QStringList{"zbarimg"} : QStringList());
    }

    // The real barcode tool under a file-size limit: its output is cut
    // short, and the cut text must not count as decoded.
    void realToolCutShortByAFileSizeLimit()
    {
        const QString temp = freshFolder("temp");
        qputenv("TEMP", QFile::encodeName(temp));
        FakeUiServices writer;
        for (const BarcodeToolFile& file : BarcodeToolFiles)
            WriteResourceFile(writer, LoadCustomResource(file.resourceId), temp + file.literal,
                              file.executable);
        const QByteArray text = QByteArray("long code ").repeated(200);
        const QString image = work.filePath("long.png");
        QProcess qrencode;
        qrencode.start("qrencode", {"-8", "-s", "3", "-o", image});
        qrencode.write(text);
        qrencode.closeWriteChannel();
        QVERIFY(qrencode.waitForFinished() && qrencode.exitCode() == 0);

        FakeForm<> f;
        TroubleLog log;
        f.form.toolTrouble = &log;
        QCOMPARE(DecodeZbar(f.form, image), QString::fromLatin1(text) + ' ');
        QVERIFY(log.lines.isEmpty());

        QString cut;
        {
            FileSizeLimit limit(1024);
            cut = DecodeZbar(f.form, image);
        }
        QCOMPARE(cut, QString());
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(log.lines[0].startsWith(image + ": the barcode tool "), qPrintable(log.lines[0]));
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});
    }

    // A script that cannot be replaced (a file this user may neither remove
    // nor write, in a folder it may not change) is reported at 114 and never
    // run: it may hold anything. Runs as an ordinary user, for whom
    // permissions hold.
    void staleScriptIsNeverRun()
    {
        const QString temp = freshFolder("temp");
        const QString marks = freshFolder("marks");
        const QString mark = marks + "/stale script ran";
        writeFile(temp + "/zbar.sh", "touch '" + QFile::encodeName(mark) + "'\n", 0500);
        if (OtherUser::available()) {
            QVERIFY(OtherUser::give(temp));
            QVERIFY(OtherUser::give(temp + "/zbar.sh"));
            QVERIFY(OtherUser::give(marks));
            // The test's own folders above must be passable for that user.
            ::chmod(QFile::encodeName(work.path()).constData(), 0711);
        }
        ::chmod(QFile::encodeName(temp).constData(), 0500);
        qputenv("TEMP", QFile::encodeName(temp));

        const QByteArray answer = RunInChild(
            [] {
                FakeForm<> f;
                const QString result = DecodeZbar(f.form, "/images/a.png");
                QByteArray lines = "result=" + result.toUtf8() + "\n";
                for (const QString& text : f.ui.boxTexts())
                    lines += text.section("\r\n", 1).section("\r", 0, 0).toUtf8() + "\n";
                return lines;
            },
            true);
        ::chmod(QFile::encodeName(temp).constData(), 0700);

        QCOMPARE(answer, QByteArray("result=\n"
                                    "in Tavrino2021/08/31.Form1.DecodeZbar at line 114\n"));
        QVERIFY(!QFile::exists(mark));
    }
};

QTEST_GUILESS_MAIN(TestDecoderFaults)
#include "tst_decoderfaults.moc"
