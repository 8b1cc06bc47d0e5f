#include "FakeForm.h"
#include "OtherUser.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"
#include "decoding/DecoderMethods.h"
#include "decoding/ScanRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void writeFile(const QString& path, const QByteArray& bytes, int mode = 0600)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}
} // namespace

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

    // A relative TEMP holds for the whole scan, also after images that
    // needed the reader: the program's current folder never changes.
    void relativeTempThroughAScan()
    {
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir().mkdir("relative temp"));
        ::chmod("relative temp", 0700);
        qputenv("TEMP", "relative temp");
        scanDecodesAll({{qrImage("only the reader", true), "only the reader"},
                        {qrImage("barcode tool", false), "barcode tool "},
                        {qrImage("reader again", true), "reader again"}});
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
};

QTEST_GUILESS_MAIN(TestPrivateFolders)
#include "tst_privatefolders.moc"
