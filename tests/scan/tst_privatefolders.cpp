// SPDX-License-Identifier: Apache-2.0
#include "FakeForm.h"
#include "OtherUser.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "scanrun/DecoderMethods.h"
#include "scanrun/ScanRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

// Where the decoders' working files lie: each reader call in a folder of its
// own, the program's own current folder never changed, and never a folder
// whose contents another local user could swap.
class TestPrivateFolders : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    QString startFolder = QDir::currentPath();
    int count = 0;

    // A QR code of the text; an inverted one only the QR reader reads.
    QString qrImage(const QString& text, bool inverted)
    {
        const QString path = work.filePath(QString("code%1.png").arg(++count));
        QStringList arguments{"-s", "4", "-o", path, text};
        if (inverted)
            arguments << "--foreground=FFFFFF"
                      << "--background=000000";
        if (QProcess::execute("qrencode", arguments) != 0)
            qFatal("qrencode failed");
        return path;
    }

    // Scans the images with the real tools; checks every row decoded and no
    // message but "Done.".
    void scanDecodesAll(const QList<QPair<QString, QString>>& images)
    {
        SetProgramFolder(QStringLiteral(QUELMORA_PROGRAM_DIR));
        FakeForm<> f;
        for (const auto& image : images)
            f.images.append(image.first);
        ScanRun run;
        run.PushButton2_Click(f.form);
        QCOMPARE(f.ui.boxTexts(), QStringList{"Done."});
        QCOMPARE(f.results.rowCount(), images.size());
        for (int i = 0; i < images.size(); ++i)
            QCOMPARE(f.results.cell(i + 1, 2), images[i].second);
    }

private slots:
    void cleanup()
    {
        qunsetenv("TEMP");
        SetProgramFolder(QString());
        QDir::setCurrent(startFolder);
    }

    // A reader left running by an earlier call (its scan was killed) writes
    // its text late. It must never become another call's answer.
    void lateWriterNeverReachesAnotherCall()
    {
        const QString program = work.filePath("program");
        QVERIFY(QDir().mkpath(program));
        writeFile(program + "/QRCode",
                  "#!/bin/sh\n"
                  "case \"$2\" in\n"
                  "*first.png) ( sleep 0.5; printf 'text of the first image' > Result.dec ) &\n"
                  "  exit 1 ;;\n"
                  "*) printf 'text of the second image' > Result.dec; sleep 1.5; exit 0 ;;\n"
                  "esac\n",
                  0700);
        SetProgramFolder(program);
        FakeForm<> f;
        QCOMPARE(DecodeThoughtWorks(f.form, "/images/first.png"), QString());
        QCOMPARE(DecodeThoughtWorks(f.form, "/images/noise.png"),
                 QString("text of the second image"));
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(program), QStringList{"QRCode"});
        QTRY_COMPARE(entriesOf(TempFolder()), QStringList());
    }

    // The issue as met: a scan killed while the reader reads a slow image,
    // then another scan (quelmora-scan running the window's scan run). The first scan's reader,
    // still running, writes its text late; the second scan's image (noise) must not get it.
    void killedScanGivesNothingToTheNext()
    {
        const QString program = work.filePath("scan program");
        QVERIFY(QDir().mkdir(program));
        QVERIFY(QFile::copy(QUELMORA_PROGRAM_DIR "/quelmora-scan", program + "/quelmora-scan"));
        const QString started = work.filePath("first read started");
        writeFile(program + "/QRCode",
                  "#!/bin/sh\n"
                  "case \"$2\" in\n"
                  "*first.png) : > '" +
                      QFile::encodeName(started) +
                      "'; sleep 1; printf 'text of the first image' > Result.dec; exit 0 ;;\n"
                      "*) sleep 2; exit 1 ;;\n"
                      "esac\n",
                  0700);
        QImage noise(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noise.setPixel(x, y, (x * 7 + y * 13) % 5 ? 0xffffffu : 0xff000000u);
        const QString first = work.filePath("first.png");
        const QString second = work.filePath("noise.png");
        QVERIFY(noise.save(first) && noise.save(second));
        const QString temp = work.filePath("scan temp");
        QVERIFY(QDir().mkdir(temp));
        ::chmod(QFile::encodeName(temp).constData(), 0700);
        qputenv("TEMP", QFile::encodeName(temp));

        // The window's scan run, which starts the QRCode of its folder.
        QProcess killed;
        killed.start(program + "/quelmora-scan", {"--per-image-tools", first});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 20000);
        killed.kill();
        QVERIFY(killed.waitForFinished());

        QProcess next;
        next.start(program + "/quelmora-scan", {"--per-image-tools", second});
        QVERIFY(next.waitForFinished(60000));
        const QString rows = QString::fromUtf8(next.readAllStandardOutput());
        QVERIFY2(rows.contains(second + "\tUnable to decode"), qPrintable(rows));
        QVERIFY2(!rows.contains("text of the first image"), qPrintable(rows));
        QCOMPARE(entriesOf(program), QStringList({"QRCode", "quelmora-scan"}));
    }

    // A program folder the user cannot write (a system-wide install): the
    // reader still gives its text, since it writes only in its own folder.
    // Runs as an ordinary user, for whom permissions hold.
    void programFolderNeedNotBeWritable()
    {
        const QString program = work.filePath("installed");
        QVERIFY(QDir().mkdir(program));
        QVERIFY(QFile::copy(QUELMORA_PROGRAM_DIR "/QRCode", program + "/QRCode"));
        const QString image = qrImage("from a system install", true);
        const QString temp = work.filePath("user temp");
        QVERIFY(QDir().mkdir(temp));
        if (OtherUser::available())
            QVERIFY(OtherUser::give(temp));
        ::chmod(QFile::encodeName(temp).constData(), 0700);
        ::chmod(QFile::encodeName(program).constData(), 0555);
        ::chmod(QFile::encodeName(image).constData(), 0644);
        ::chmod(QFile::encodeName(work.path()).constData(), 0711);
        qputenv("TEMP", QFile::encodeName(temp));
        SetProgramFolder(program);

        const QByteArray answer = RunInChild(
            [&] {
                FakeForm<> f;
                const QString text = DecodeThoughtWorks(f.form, image);
                return (text + "|" + f.ui.boxTexts().join(",")).toUtf8();
            },
            true);
        ::chmod(QFile::encodeName(program).constData(), 0755);
        QCOMPARE(answer, QByteArray("from a system install|"));
        QCOMPARE(entriesOf(program), QStringList{"QRCode"});
    }

    // A relative TEMP holds for the whole scan, also after images that
    // needed the reader: the program's current folder never changes. A
    // relative image path reaches the reader as the same file.
    void relativeTempThroughAScan()
    {
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir().mkdir("relative temp"));
        ::chmod("relative temp", 0700);
        qputenv("TEMP", "relative temp");
        const QString relativeImage = QFileInfo(qrImage("relative name", true)).fileName();
        scanDecodesAll({{qrImage("only the reader", true), "only the reader"},
                        {qrImage("barcode tool", false), "barcode tool "},
                        {qrImage("reader again", true), "reader again"},
                        {relativeImage, "relative name"}});
        QCOMPARE(QDir::currentPath(), work.path());
        QCOMPARE(entriesOf("relative temp"), QStringList());
    }

    // TEMP a folder others can write to, in which the private subfolder's
    // name is taken or could be swapped: the per-user folder is used
    // instead, with no message at all.
    void unsafeTempFallsBackWithoutMessages_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("taken");
        QTest::newRow("sticky, name a planted link") << 01777 << "link";
        QTest::newRow("sticky, name another user's folder") << 01777 << "other's";
        QTest::newRow("open to all, no sticky bit") << 0777 << "";
    }
    void unsafeTempFallsBackWithoutMessages()
    {
        QFETCH(int, mode);
        QFETCH(QString, taken);
        if (taken == "other's" && !OtherUser::available())
            QSKIP("needs root to hand a folder to another user");
        const QString shared = work.filePath(QString("shared%1").arg(++count));
        QVERIFY(QDir().mkdir(shared));
        const QString name = shared + "/quelmora-" + QString::number(::getuid());
        if (taken == "link") {
            QVERIFY(QFile::link(work.path(), name));
        } else if (taken == "other's") {
            QVERIFY(QDir().mkdir(name));
            QVERIFY(OtherUser::give(name));
            ::chmod(QFile::encodeName(name).constData(), 0777);
        }
        ::chmod(QFile::encodeName(shared).constData(), mode);
        const QStringList before = entriesOf(shared);
        qputenv("TEMP", QFile::encodeName(shared));

        scanDecodesAll({{qrImage("tool text", false), "tool text "},
                        {qrImage("reader text", true), "reader text"}});
        QCOMPARE(entriesOf(shared), before);
        if (taken == "other's")
            QCOMPARE(entriesOf(name), QStringList());
    }

    // Not even the per-user folder can be had: the scan says so once, where
    // it writes the barcode tool, and every image gets its row.
    void noFolderAtAllIsReportedOnce()
    {
        const QString shared = work.filePath(QString("shared%1").arg(++count));
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(QFile::link(work.path(), shared + "/quelmora-" + QString::number(::getuid())));
        ::chmod(QFile::encodeName(shared).constData(), 01777);
        qputenv("TEMP", QFile::encodeName(shared));
        const QString perUser =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
        QDir(perUser).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(perUser).path()));
        QVERIFY(QFile::link(work.path(), perUser));
        QVERIFY(QDir::setCurrent(work.path()));
        const QStringList before = entriesOf(work.path());

        SetProgramFolder(QStringLiteral(QUELMORA_PROGRAM_DIR));
        FakeForm<> f;
        for (int i = 0; i < 3; ++i)
            f.images.append(qrImage(QString("image %1").arg(i), i % 2));
        ScanRun run;
        run.PushButton2_Click(f.form);
        QFile::remove(perUser);

        QVERIFY2(f.ui.boxes.size() == 2, qPrintable(f.ui.boxTexts().join("\n---\n")));
        QVERIFY2(f.ui.boxes[0].text.startsWith("Unsafe temporary folder '" + perUser +
                                               "': a symbolic link\r\n"
                                               "in Tavrino2021/08/31.Form1.PushButton2_Click "
                                               "at line 108\r\r"),
                 qPrintable(f.ui.boxes[0].text));
        QCOMPARE(f.ui.boxes[1].text, QString("Done."));
        QCOMPARE(f.results.rowCount(), 3);
        for (int i = 1; i <= 3; ++i)
            QVERIFY(f.results.cell(i, 2).startsWith("Unable to decode"));
        // Nothing was written where the program happened to be.
        QCOMPARE(entriesOf(work.path()).size(), before.size() + 3);
    }

    // TEMP names a link another user planted in a shared sticky folder, to a
    // folder of ours that holds a "zbarimg": the link is not followed, that
    // tool never runs, and nothing of that folder is deleted.
    void plantedLinkAsTempIsNotFollowed()
    {
        if (!OtherUser::available())
            QSKIP("needs root to plant a link as another user");
        QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
        const QString shared = work.filePath(QString("sticky%1").arg(++count));
        const QString ours = work.filePath(QString("ours%1").arg(count));
        const QString ran = work.filePath(QString("planted tool ran%1").arg(count));
        QVERIFY(QDir().mkdir(shared) && QDir().mkdir(ours));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        writeFile(ours + "/zbarimg",
                  "#!/bin/sh\n: > '" + QFile::encodeName(ran) + "'\necho QR-Code:planted\n", 0700);
        writeFile(ours + "/keep.txt", "ours\n");
        const QString temp = shared + "/t";
        QCOMPARE(RunInChild(
                     [&]() -> QByteArray {
                         return ::symlink(QFile::encodeName(ours).constData(),
                                          QFile::encodeName(temp).constData()) == 0
                                    ? "planted"
                                    : "no";
                     },
                     true),
                 QByteArray("planted"));
        qputenv("TEMP", QFile::encodeName(temp));

        scanDecodesAll({{qrImage("tool text", false), "tool text "}});
        QVERIFY(!QFile::exists(ran));
        QCOMPARE(entriesOf(ours), QStringList({"keep.txt", "zbarimg"}));
        QVERIFY(QFileInfo(temp).isSymLink());
    }

    // A TEMP mounted noexec: the tool cannot run from it, so the per-user
    // folder serves, silently, and the barcode tool still reads.
    void noexecTempStillDecodes()
    {
        if (!OtherUser::available())
            QSKIP("needs root to mount a file system");
        const QString mount = work.filePath(QString("noexec%1").arg(++count));
        QVERIFY(QDir().mkdir(mount));
        if (QProcess::execute(
                "mount", {"-t", "tmpfs", "-o", "noexec,size=1m,mode=0700", "tmpfs", mount}) != 0)
            QSKIP("cannot mount a tmpfs here");
        qputenv("TEMP", QFile::encodeName(mount));
        scanDecodesAll({{qrImage("tool text", false), "tool text "},
                        {qrImage("reader text", true), "reader text"}});
        const QStringList left = entriesOf(mount);
        QProcess::execute("umount", {mount});
        QCOMPARE(left, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPrivateFolders)
#include "tst_privatefolders.moc"
