#include "AppError.h"
#include "OtherUser.h"
#include "TempFolder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct stat statOf(const QString& path)
{
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString perUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
}
} // namespace

// Which folder the program takes for its tools and working files, for each
// kind of TEMP: never one whose contents another local user could swap.
class TestTempFolder : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    QString startFolder = QDir::currentPath();
    int count = 0;

private slots:
    void cleanup()
    {
        qunsetenv("TEMP");
        QDir::setCurrent(startFolder);
        QFile::remove(perUserFolder());
        QDir(perUserFolder()).removeRecursively();
    }

    void choice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("othersFolder");
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<QString>("expected");
        // Subfolder "quelmora-UID" as found: none, a link planted to a folder
        // of ours, a file, a folder of the other user, our own folder left open.
        QTest::newRow("own, closed") << 0700 << false << "none"
                                     << "as is";
        QTest::newRow("own, open to read") << 0755 << false << "none"
                                           << "as is";
        QTest::newRow("sticky, open to all") << 01777 << false << "none"
                                             << "subfolder";
        QTest::newRow("sticky, subfolder ours but open") << 01777 << false << "own open"
                                                         << "subfolder";
        QTest::newRow("sticky, subfolder a planted link") << 01777 << false << "link"
                                                          << "per-user";
        QTest::newRow("sticky, subfolder a file") << 01777 << false << "file"
                                                  << "per-user";
        QTest::newRow("sticky, subfolder taken by another user") << 01777 << false << "other's"
                                                                 << "per-user";
        QTest::newRow("open to all, no sticky bit") << 0777 << false << "none"
                                                    << "per-user";
        QTest::newRow("open to the group") << 0770 << false << "none"
                                           << "per-user";
        QTest::newRow("sticky, but another user's") << 01777 << true << "none"
                                                    << "per-user";
        QTest::newRow("another user's, closed") << 0700 << true << "none"
                                                << "per-user";
    }
    void choice()
    {
        QFETCH(int, mode);
        QFETCH(bool, othersFolder);
        QFETCH(QString, subfolder);
        QFETCH(QString, expected);
        if ((othersFolder || subfolder == "other's") && !OtherUser::available())
            QSKIP("needs root to hand a folder to another user");

        const QString temp = work.filePath(QString("temp%1").arg(++count));
        QVERIFY(QDir().mkdir(temp));
        const QString own = temp + "/quelmora-" + QString::number(::getuid());
        const QString elsewhere = work.filePath(QString("elsewhere%1").arg(count));
        QVERIFY(QDir().mkdir(elsewhere));
        if (subfolder == "link") {
            QVERIFY(QFile::link(elsewhere, own));
        } else if (subfolder == "file") {
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (subfolder == "other's") {
            QVERIFY(QDir().mkdir(own));
            QVERIFY(OtherUser::give(own));
            ::chmod(QFile::encodeName(own).constData(), 0777);
        } else if (subfolder == "own open") {
            QVERIFY(QDir().mkdir(own));
            ::chmod(QFile::encodeName(own).constData(), 0777);
        }
        if (othersFolder)
            QVERIFY(OtherUser::give(temp));
        QCOMPARE(::chmod(QFile::encodeName(temp).constData(), mode), 0);
        const QStringList before = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::Hidden | QDir::System);
        qputenv("TEMP", QFile::encodeName(temp));

        const QString chosen = TempFolder();

        if (expected == "as is") {
            QCOMPARE(chosen, temp);
        } else if (expected == "subfolder") {
            QCOMPARE(chosen, own);
            const struct stat st = statOf(own);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 07777, 0700u);
            QCOMPARE(st.st_uid, ::geteuid());
        } else {
            QCOMPARE(chosen, perUserFolder());
            const struct stat st = statOf(chosen);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 07777, 0700u);
            // Nothing was made in the folder we did not take.
            if (subfolder == "none")
                QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                              QDir::Hidden | QDir::System),
                         before);
        }
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    // A TEMP that is no folder is kept, relative or missing: what fails there
    // is reported where it fails.
    void keptAsGiven_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::newRow("relative") << "relative temp";
        QTest::newRow("missing") << "/no/such/folder";
        QTest::newRow("trailing slash dropped") << "relative temp/";
    }
    void keptAsGiven()
    {
        QFETCH(QString, temp);
        QVERIFY(QDir::setCurrent(work.path()));
        QDir().mkdir("relative temp");
        ::chmod("relative temp", 0700);
        qputenv("TEMP", QFile::encodeName(temp));
        QString expected = temp;
        if (expected.endsWith('/'))
            expected.chop(1);
        QCOMPARE(TempFolder(), expected);
    }

    // The per-user folder itself: closed to others, never a link.
    void perUserFolderIsChecked_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing, made") << "none" << true;
        QTest::newRow("open, closed again") << "open" << true;
        QTest::newRow("a link") << "link" << false;
        QTest::newRow("a file") << "file" << false;
    }
    void perUserFolderIsChecked()
    {
        QFETCH(QString, found);
        QFETCH(bool, usable);
        const QString folder = perUserFolder();
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        if (found == "open") {
            QVERIFY(QDir().mkdir(folder));
            ::chmod(QFile::encodeName(folder).constData(), 0777);
        } else if (found == "link") {
            QVERIFY(QFile::link(work.path(), folder));
        } else if (found == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        qunsetenv("TEMP");
        if (!usable) {
            QVERIFY_THROWS_EXCEPTION(AppError, TempFolder());
            return;
        }
        QCOMPARE(TempFolder(), folder);
        QCOMPARE(statOf(folder).st_mode & 07777, 0700u);
    }

    // A folder of one's own for one call: new each time, closed to others,
    // and made in the per-user folder when TEMP cannot hold it.
    void privateFolders_data()
    {
        QTest::addColumn<bool>("tempUsable");
        QTest::newRow("in TEMP") << true;
        QTest::newRow("TEMP missing: in the per-user folder") << false;
    }
    void privateFolders()
    {
        QFETCH(bool, tempUsable);
        const QString temp = work.filePath(QString("calls%1").arg(++count));
        if (tempUsable)
            QVERIFY(QDir().mkdir(temp));
        qputenv("TEMP", QFile::encodeName(temp));
        const QString parent = tempUsable ? temp : perUserFolder();
        const QString first = CreatePrivateFolder("reader-");
        const QString second = CreatePrivateFolder("reader-");
        QVERIFY(first != second);
        for (const QString& folder : {first, second}) {
            QCOMPARE(QFileInfo(folder).path(), parent);
            QVERIFY(QFileInfo(folder).fileName().startsWith("reader-"));
            QCOMPARE(statOf(folder).st_mode & 07777, 0700u);
            QVERIFY(QDir(folder).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestTempFolder)
#include "tst_tempfolder.moc"
