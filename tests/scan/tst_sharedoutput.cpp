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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSharedOutput : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;
    QString shared;
    QString blank;
    int count = 0;

    Outcome scan(const QString& output) const
    {
        QProcess process;
        process.setProgram(QStringLiteral(QUELMORA_PROGRAM_DIR "/quelmora-scan"));
        process.setArguments({"-o", output, blank});
        process.start();
        return WaitForOutcome(process);
    }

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
        blank = writeBlankImage(work.filePath("blank.png"));
    }

    void init()
    {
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
        const QString victim = work.filePath(QString("victim%1.txt").arg(count));
        writeFile(victim, "our own data\n");
        const QString name = shared + "/results.txt";
        const QByteArray target =
            planted == "link to file" ? QFile::encodeName(victim) : QByteArray("/dev/null");
        const QByteArray done = RunInChild(
            [&]() -> QByteArray {
                const QByteArray at = QFile::encodeName(name);
                if (planted.startsWith("link"))
                    return ::symlink(target.constData(), at.constData()) == 0 ? "ok" : "no";
                if (planted == "fifo")
                    return ::mkfifo(at.constData(), 0666) == 0 ? "ok" : "no";
                const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                const bool written = fd >= 0 && ::write(fd, "theirs\n", 7) == 7;
                ::close(fd);
                return written ? "ok" : "no";
            },
            true);
        QCOMPARE(done, QByteArray("ok"));
        const struct stat before = lstatOf(name);
        // Something reading the FIFO, so that a write to it would not block.
        const int reader =
            ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
        QVERIFY(planted != "fifo" || reader >= 0);

        const Outcome o = scan(name);

        char buffer[256];
        const ssize_t received = planted == "fifo" ? ::read(reader, buffer, sizeof buffer) : -1;
        if (reader >= 0)
            ::close(reader);
        QCOMPARE(o.exitCode, 3);
        QVERIFY2(o.err.contains("another user"), o.err);
        QVERIFY(received <= 0);
        const struct stat after = lstatOf(name);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, OtherUser::Uid);
        QCOMPARE(readFile(victim), QByteArray("our own data\n"));
        if (planted == "file")
            QCOMPARE(readFile(name), QByteArray("theirs\n"));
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
        const QString elsewhere = work.filePath(QString("kept%1.txt").arg(count));
        if (found == "file")
            writeFile(name, "older results\n");
        if (found == "link") {
            writeFile(elsewhere, "older results\n");
            QVERIFY(QFile::link(elsewhere, name));
        }
        const Outcome o = scan(name);
        QCOMPARE(o.exitCode, 1);
        const QString written = found == "link" ? elsewhere : name;
        QVERIFY2(readFile(written).startsWith("Image File\tResult"), readFile(written));
        if (found == "link")
            QVERIFY(S_ISLNK(lstatOf(name).st_mode));
    }
};

QTEST_GUILESS_MAIN(TestSharedOutput)
#include "tst_sharedoutput.moc"
