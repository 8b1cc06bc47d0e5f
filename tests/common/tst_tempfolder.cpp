// SPDX-License-Identifier: Apache-2.0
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
    // The struct is zeroed first, so a failed lstat gives mode 0 and fails any S_ISDIR check.
    // lstat reports a link as a link and not as its target.
    struct stat st {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString perUserFolder()
{
    // The per-user folder used whenever TEMP is rejected: "tmp" inside the cache location.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
}

// The folder a path leads to, by its real name: the program hands its folder
// out as a descriptor's path.
QString realFolder(const QString& path)
{
    // canonicalPath resolves links and ".." and gives an empty string for a path that does not
    // exist.
    return QDir(path).canonicalPath();
}
} // namespace

// Which folder the program takes for its tools and working files, for each
// kind of TEMP: never one whose contents another local user could swap.
class TestTempFolder : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    // Captured when the object is built, so cleanup can undo the change of current folder that
    // keptAsGiven makes.
    QString startFolder = QDir::currentPath();
    int count = 0;

private slots:
    // QTest runs this after every test function. It unsets TEMP and restores the current folder.
    // QFile::remove takes away a link or file left in the per-user folder's place, and
    // removeRecursively takes away a folder.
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
        // Others being able to read is accepted; only write access for the group or for all users
        // sends the choice elsewhere.
        QTest::newRow("own, open to read") << 0755 << false << "none"
                                           << "as is";
        QTest::newRow("sticky, open to all") << 01777 << false << "none"
                                             << "subfolder";
        // The subfolder is taken even though it was open, and the check below requires it to end
        // up 0700.
        QTest::newRow("sticky, subfolder ours but open") << 01777 << false << "own open"
                                                         << "subfolder";
        // A link in the subfolder's place is not followed: the choice falls to the per-user
        // folder, and the empty check at the end shows nothing was written where the link led.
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
        // The sticky bit helps only when the folder belongs to us. Another user's folder, open or
        // closed, is rejected.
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
        // These rows need another user to own a folder, which OtherUser can only arrange when it
        // is available.
        if ((othersFolder || subfolder == "other's") && !OtherUser::available())
            QSKIP("needs root to hand a folder to another user");

        // count gives each row fresh folders, because cleanup leaves the contents of work in
        // place.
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
        // The row's mode is applied last, after any change of owner, so the folder ends up with
        // exactly that mode.
        QCOMPARE(::chmod(QFile::encodeName(temp).constData(), mode), 0);
        // The folder's listing is taken before the call, so a rejected TEMP can be checked
        // afterwards for anything left behind.
        const QStringList before = QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::Hidden | QDir::System);
        qputenv("TEMP", QFile::encodeName(temp));

        const QString chosen = realFolder(TempFolder());

        if (expected == "as is") {
            QCOMPARE(chosen, realFolder(temp));
        } else if (expected == "subfolder") {
            QCOMPARE(chosen, realFolder(own));
            const struct stat st = statOf(own);
            QVERIFY(S_ISDIR(st.st_mode));
            // A subfolder that already existed open is brought back to 0700, and its owner must be
            // the effective user.
            QCOMPARE(st.st_mode & 07777, 0700u);
            QCOMPARE(st.st_uid, ::geteuid());
        } else {
            QCOMPARE(chosen, realFolder(perUserFolder()));
            const struct stat st = statOf(chosen);
            QVERIFY(S_ISDIR(st.st_mode));
            // The per-user folder is made, or closed again, to 0700.
            QCOMPARE(st.st_mode & 07777, 0700u);
            // Nothing was made in the folder we did not take.
            if (subfolder == "none")
                QCOMPARE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                              QDir::Hidden | QDir::System),
                         before);
        }
        // In no row was anything written through the planted link into the folder it points to.
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    // A TEMP that is missing or no folder, where only we could make it, is
    // kept, by the name that was checked: what fails there is reported where
    // it fails. A relative one is the folder it names from ours.
    void keptAsGiven_data()
    {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("expected");
        // A relative TEMP is resolved against the current folder, which the test sets to work.
        QTest::newRow("relative") << "relative temp"
                                  << "folder";
        QTest::newRow("trailing slash dropped") << "relative temp/"
                                                << "folder";
        QTest::newRow("missing") << "/no/such/folder"
                                 << "/no/such/folder";
        // The result is work's real path followed by "/a file". The name is kept even though it is
        // a file, so the failure shows up only where the file is used.
        QTest::newRow("a file") << "a file"
                                << "here/a file";
        // ".." is removed from the text, so "relative temp/../gone" becomes work's path plus
        // "/gone".
        QTest::newRow("missing, after ..") << "relative temp/../gone"
                                           << "here/gone";
    }
    void keptAsGiven()
    {
        QFETCH(QString, temp);
        QFETCH(QString, expected);
        // Relative names in the rows resolve inside work from here on; cleanup restores the
        // starting folder.
        QVERIFY(QDir::setCurrent(work.path()));
        // On later rows the folder already exists and the mkdir fails harmlessly. It is kept at
        // 0700 so it passes the folder checks.
        QDir().mkdir("relative temp");
        ::chmod("relative temp", 0700);
        QFile("a file").open(QIODevice::WriteOnly);
        qputenv("TEMP", QFile::encodeName(temp));
        // Kept names are compared as text: canonicalPath gives nothing for a missing path.
        // expected.mid(4) turns "here/gone" into "/gone".
        if (expected == "folder")
            QCOMPARE(realFolder(TempFolder()), realFolder(work.filePath("relative temp")));
        else if (expected.startsWith("here/"))
            QCOMPARE(TempFolder(), realFolder(work.path()) + expected.mid(4));
        else
            QCOMPARE(TempFolder(), expected);
    }

    // Every folder above TEMP counts: one that another user could change lets
    // them swap TEMP itself, whatever its own mode.
    void foldersAbove_data()
    {
        QTest::addColumn<int>("parentMode");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<bool>("used");
        // A parent writable by all without the sticky bit lets anyone rename TEMP away, so even an
        // owner-only TEMP is refused.
        QTest::newRow("parent open to all, no sticky bit") << 0777 << "ours" << false;
        QTest::newRow("parent open to the group") << 0770 << "ours" << false;
        QTest::newRow("sticky parent open to all") << 01777 << "ours" << true;
        // The path passes through our 0700 folder and then the link into a 0755 parent, and no
        // folder on the way can be changed by anyone else.
        QTest::newRow("closed parent, reached through our link") << 0755 << "our link" << true;
        QTest::newRow("missing in a sticky parent open to all") << 01777 << "missing" << false;
        // The link lies in a sticky parent but belongs to another user. The kernel would follow
        // it, and it is refused.
        QTest::newRow("planted link in a sticky parent") << 01777 << "other's link" << false;
        // The kernel takes ".." from where the link leads: a folder open to
        // all here, though the text without ".." names a missing one of ours.
        QTest::newRow("our link into an open folder, then ..") << 0777 << "link then up" << false;
    }
    void foldersAbove()
    {
        QFETCH(int, parentMode);
        QFETCH(QString, temp);
        QFETCH(bool, used);
        if (temp == "other's link" && !OtherUser::available())
            QSKIP("needs root to plant a link as another user");
        // Fresh parent and ours folders are made for every row.
        const QString parent = work.filePath(QString("parent%1").arg(++count));
        const QString ours = work.filePath(QString("ours%1").arg(count));
        QVERIFY(QDir().mkdir(parent) && QDir().mkdir(ours));
        ::chmod(QFile::encodeName(ours).constData(), 0700);
        // In the "missing" row nothing is made at this name. That gives a missing TEMP in a parent
        // anyone could write to, which is not kept as given.
        QString name = parent + "/t";
        if (temp == "ours") {
            QVERIFY(QDir().mkdir(name));
            ::chmod(QFile::encodeName(name).constData(), 0700);
        } else if (temp == "our link") {
            QVERIFY(QDir().mkdir(name));
            ::chmod(QFile::encodeName(name).constData(), 0700);
            // The link in ours points back at parent, so TEMP is reached through ours/link/t.
            QVERIFY(QFile::link(parent, ours + "/link"));
            name = ours + "/link/t";
        } else if (temp == "link then up") {
            QVERIFY(QDir().mkdir(parent + "/inner") && QDir().mkdir(parent + "/evil"));
            QVERIFY(QFile::link(parent + "/inner", ours + "/link"));
            // As text, ours/link/../evil would be ours/evil, which does not exist. The kernel
            // takes ".." from inner and reaches parent/evil inside a 0777 parent.
            name = ours + "/link/../evil";
        } else if (temp == "other's link") {
            ::chmod(QFile::encodeName(work.path()).constData(), 0755);
            QVERIFY(QFile::link(ours, name));
            QVERIFY(OtherUser::give(name));
        }
        // The parent's mode is set after the fixtures are made inside it, so the row's mode is its
        // final state.
        QCOMPARE(::chmod(QFile::encodeName(parent).constData(), parentMode), 0);
        qputenv("TEMP", QFile::encodeName(name));

        const QString chosen = realFolder(TempFolder());

        // An empty result would mean the chosen folder does not exist, since canonicalPath gives
        // an empty string for a missing path.
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen, used ? realFolder(name) : realFolder(perUserFolder()));
        // ours holds exactly the link in the two rows that put one there. The "other's link" row
        // puts its link in parent, so in every other row ours must stay empty.
        QVERIFY(QDir(ours).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() ==
                (temp.contains("link") && temp != "other's link" ? 1 : 0));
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
        // The per-user folder's own parent is made first, so the folder, link or file can be
        // placed at its name.
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        if (found == "open") {
            QVERIFY(QDir().mkdir(folder));
            ::chmod(QFile::encodeName(folder).constData(), 0777);
        } else if (found == "link") {
            // A link in the per-user folder's place, here to work, is never followed: TempFolder
            // throws instead.
            QVERIFY(QFile::link(work.path(), folder));
        } else if (found == "file") {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        qunsetenv("TEMP");
        if (!usable) {
            // When the per-user folder cannot be used there is no further fallback; the call
            // throws AppError.
            QVERIFY_THROWS_EXCEPTION(AppError, TempFolder());
            return;
        }
        const QString chosen = realFolder(TempFolder());
        QCOMPARE(chosen, realFolder(folder));
        // A per-user folder found open is closed again to 0700.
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
        // When tempUsable is false the name is never made. TempFolder would keep this missing
        // name, but CreatePrivateFolder makes its folders in the per-user folder instead.
        const QString temp = work.filePath(QString("calls%1").arg(++count));
        if (tempUsable)
            QVERIFY(QDir().mkdir(temp));
        qputenv("TEMP", QFile::encodeName(temp));
        const QString parent = tempUsable ? temp : perUserFolder();
        const QString first = CreatePrivateFolder("reader-");
        const QString second = CreatePrivateFolder("reader-");
        // The same prefix used twice gives two different folders.
        QVERIFY(first != second);
        for (const QString& folder : {first, second}) {
            QCOMPARE(realFolder(QFileInfo(folder).path()), realFolder(parent));
            QVERIFY(QFileInfo(folder).fileName().startsWith("reader-"));
            QCOMPARE(statOf(folder).st_mode & 07777, 0700u);
            // Each private folder starts empty, owner-only, with the prefix at the start of its
            // name.
            QVERIFY(QDir(folder).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestTempFolder)
#include "tst_tempfolder.moc"
