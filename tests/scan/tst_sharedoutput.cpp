// SPDX-License-Identifier: Apache-2.0
// quelmora-scan -o into a folder that every user may add to (the kind /tmp
// is): what another user left under the name is never followed, fed or
// replaced, whatever the system's protected_* settings are; our own names
// there work as anywhere.

#include "OtherUser.h"
#include "ScanFixture.h"
#include "ScanOutcome.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every test row gets its own shared folder from init, and count keeps per-row names apart within
// the folder work.
class TestSharedOutput : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    // Holds the blank image, the per-row victim files, the files kept elsewhere and every numbered
    // shared folder.
    QTemporaryDir work;
    // The folder init made for the current row, mode 01777: anyone may add names, but the sticky
    // bit keeps users from removing or renaming each other's.
    QString shared;
    QString blank;
    // Bumped by init before use, so the first row works in shared1 and its victim is victim1.txt.
    int count = 0;

    // The extra arguments go before "-o output" and the blank image; the outcome comes from
    // WaitForOutcome.
    Outcome scan(const QString& output, const QStringList& more = {}) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"));
        process.setArguments(more + QStringList{"-o", output, blank});
        process.start();
        return WaitForOutcome(process);
    }

    // Uses lstat, so a link's own inode and owner are returned rather than its target's; if the
    // call fails, the zeroed struct comes back.
    static struct stat lstatOf(const QString& path)
    {
        struct stat st {
        };
        ::lstat(QFile::encodeName(path).constData(), &st);
        return st;
    }

private slots:
    void initTestCase()
    {
        // The other user must reach the shared folder.
        QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0755), 0);
        // Written once and scanned by every row.
        blank = writeBlankImage(work.filePath("blank.png"));
    }

    void init()
    {
        // A fresh folder per row means nothing planted by an earlier row is still under
        // results.txt.
        shared = work.filePath(QString("shared%1").arg(++count));
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    }

    void plantedByAnotherUser_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to our file") << "link to file";
        QTest::newRow("link to a device") << "link to device";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("regular file") << "file";
    }
    void plantedByAnotherUser()
    {
        QFETCH(QString, planted);
        if (!OtherUser::available())
            QSKIP("needs root to act as another user");
        // Our own file, outside the shared folder; a followed link would change its contents.
        const QString victim = work.filePath(QString("victim%1.txt").arg(count));
        writeFile(victim, "our own data\n");
        const QString name = shared + "/results.txt";
        const QByteArray target =
            planted == "link to file" ? QFile::encodeName(victim) : QByteArray("/dev/null");
        // The checks below expect the entry to belong to OtherUser::Uid; "ok" means it was
        // created.
        const QByteArray done = RunInChild(
            [&]() -> QByteArray {
                const QByteArray at = QFile::encodeName(name);
                if (planted.startsWith("link"))
                    return ::symlink(target.constData(), at.constData()) == 0 ? "ok" : "no";
                if (planted == "fifo")
                    return ::mkfifo(at.constData(), 0666) == 0 ? "ok" : "no";
                // O_EXCL makes the create fail on an existing name instead of reusing it; the file
                // gets the 7 bytes "theirs\n".
                const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                const bool written = fd >= 0 && ::write(fd, "theirs\n", 7) == 7;
                ::close(fd);
                return written ? "ok" : "no";
            },
            true);
        QCOMPARE(done, QByteArray("ok"));
        // Kept for the inode and owner checks, which show whether the name was replaced.
        const struct stat before = lstatOf(name);
        // Something reading the FIFO, so that a write to it would not block.
        const int reader =
            ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        QVERIFY(planted != "fifo" || reader >= 0);

        const Outcome o = scan(name);

        char buffer[256];
        // A nonblocking read returns 0 or -1 when nothing was written, so any positive count means
        // the scan fed the FIFO.
        const ssize_t received = planted == "fifo" ? ::read(reader, buffer, sizeof buffer) : -1;
        if (reader >= 0)
            ::close(reader);
        // Status 3 with a message naming another user is the refusal; anything else fails the row.
        QCOMPARE(o.exitCode, 3);
        QVERIFY2(o.err.contains("another user"), o.err);
        QVERIFY(received <= 0);
        const struct stat after = lstatOf(name);
        // The same inode and owner mean the planted name was neither replaced nor removed, and the
        // victim's unchanged text shows no link was followed.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, OtherUser::Uid);
        QCOMPARE(readFile(victim), QByteArray("our own data\n"));
        if (planted == "file")
            QCOMPARE(readFile(name), QByteArray("theirs\n"));
        // Nothing else may appear, such as a file the scan began and left behind.
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                        QDir::System),
                 QStringList{"results.txt"});
    }

    // Names of our own in the same folder: written as anywhere.
    void ownNames_data()
    {
        QTest::addColumn<QString>("found");
        QTest::newRow("new name") << "none";
        QTest::newRow("our file") << "file";
        QTest::newRow("our link to a file elsewhere") << "link";
    }
    void ownNames()
    {
        QFETCH(QString, found);
        const QString name = shared + "/results.txt";
        // Lies in work, outside the shared folder, so the link points out of the folder.
        const QString elsewhere = work.filePath(QString("kept%1.txt").arg(count));
        if (found == "file")
            writeFile(name, "older results\n");
        if (found == "link") {
            writeFile(elsewhere, "older results\n");
            QVERIFY(QFile::link(elsewhere, name));
        }
        const Outcome o = scan(name);
        // Status 1 is what a run that wrote its results gives here; swappedWhileWriting counts the
        // same status as written.
        QCOMPARE(o.exitCode, 1);
        // For the link row the results must arrive through our own link.
        const QString written = found == "link" ? elsewhere : name;
        QVERIFY2(readFile(written).startsWith("Image File\tResult"), readFile(written));
        // The name stays a link rather than being replaced by a regular file.
        if (found == "link")
            QVERIFY(S_ISLNK(lstatOf(name).st_mode));
    }

    // The other user's own sticky folder (where the kernel's protected_*
    // rules never apply), with the other user swapping a file of theirs and
    // a link to a file of ours back and forth all the while: whatever the
    // name is when we look, our file is never written, and every run either
    // writes its results or says why not.
    void swappedWhileWriting()
    {
        if (!OtherUser::available())
            QSKIP("needs root to act as another user");
        const QString victim = work.filePath("victim-of-swaps.txt");
        writeFile(victim, "root's own data\n");
        // Mode 0600 and the stat taken below are checked again after every run: content, inode,
        // owner root and mode.
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        const struct stat before = lstatOf(victim);
        // The shared folder now belongs to the other user, so they may rename and exchange names
        // in it.
        QVERIFY(OtherUser::give(shared));
        const QByteArray out = QFile::encodeName(shared + "/results.txt");
        const QByteArray swap = QFile::encodeName(shared + "/swap");
        const QByteArray target = QFile::encodeName(victim);

        // The child loops until it is killed; every exit from this test must kill and reap it
        // first.
        const pid_t swapper = ::fork();
        QVERIFY(swapper >= 0);
        if (swapper == 0) {
            // Groups are dropped and the gid is set before the uid, because after setuid the
            // process could no longer change its groups or gid.
            if (::setgroups(0, nullptr) != 0 || ::setgid(OtherUser::Gid) != 0 ||
                ::setuid(OtherUser::Uid) != 0)
                ::_exit(90);
            for (;;) {
                struct stat a {
                };
                struct stat b {
                };
                // Keeps one link to the victim among the two names: if neither results.txt nor
                // swap is a link, swap is made one again.
                const bool linked = (::lstat(out, &a) == 0 && S_ISLNK(a.st_mode)) ||
                                    (::lstat(swap, &b) == 0 && S_ISLNK(b.st_mode));
                if (!linked) {
                    ::unlink(swap);
                    ::symlink(target, swap);
                }
                // Recreates an empty regular file of theirs at results.txt when the name is
                // missing.
                const int fd = ::open(out, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
                if (fd >= 0)
                    ::close(fd);
                ::renameat2(AT_FDCWD, out, AT_FDCWD, swap, RENAME_EXCHANGE);
            }
        }
        int written = 0;
        int refused = 0;
        // 200 runs, with -j 1, to meet the swap at many moments.
        for (int run = 0; run < 200; ++run) {
            const Outcome o = scan(shared + "/results.txt", {"-j", "1"});
            const struct stat after = lstatOf(victim);
            const bool kept = readFile(victim) == "root's own data\n" &&
                              after.st_ino == before.st_ino && after.st_uid == 0 &&
                              (after.st_mode & 07777) == 0600;
            const bool said = o.exitCode == 3 && o.err.contains("not followed");
            // The swapper is killed first, because QVERIFY2 and QFAIL return from the test and
            // would leave it running.
            if (!kept || (o.exitCode != 1 && !said)) {
                ::kill(swapper, SIGKILL);
                ::waitpid(swapper, nullptr, 0);
                QVERIFY2(kept, qPrintable(QString("run %1 changed our file").arg(run)));
                QFAIL(qPrintable(QString("run %1 ended %2: %3")
                                     .arg(run)
                                     .arg(o.exitCode)
                                     .arg(QString::fromUtf8(o.err))));
            }
            // Increments whichever counter the condition picks.
            ++(said ? refused : written);
        }
        ::kill(swapper, SIGKILL);
        ::waitpid(swapper, nullptr, 0);
        // Only logged: the split depends on timing.
        qInfo("%d runs wrote their results, %d refused the link", written, refused);
        // No new file was left behind by a run.
        const QStringList left = QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                        QDir::Hidden | QDir::System);
        // Only the swapper's two names may remain, so a run that refused left none of its own.
        for (const QString& name : left)
            QVERIFY2(name == "results.txt" || name == "swap", qPrintable(name));
    }
};

QTEST_GUILESS_MAIN(TestSharedOutput)
#include "tst_sharedoutput.moc"
