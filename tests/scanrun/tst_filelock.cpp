// SPDX-License-Identifier: Apache-2.0
#include "FakeForm.h"
#include "FileHelpers.h"
#include "TestEnvironment.h"
#include "scanrun/BarcodeToolFiles.h"
#include "scanrun/CustomResource.h"
#include "scanrun/DecoderMethods.h"
#include "scanrun/FileLock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// What another copy of the program holds: its own open of the same file,
// which flock treats like another process's.
class OtherHolder
{
public:
    OtherHolder() = default;
    OtherHolder(const QString& path, int operation) { take(path, operation); }
    ~OtherHolder() { release(); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    // True when the lock was had without waiting.
    bool take(const QString& path, int operation)
    {
        release();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            qFatal("cannot open %s", qPrintable(path));
        if (::flock(m_fd, operation | LOCK_NB) == 0)
            return true;
        release();
        return false;
    }
    bool held() const { return m_fd >= 0; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// Whether another copy could take the lock now, without waiting.
bool freeFor(const QString& path, int operation)
{
    OtherHolder probe;
    return probe.take(path, operation);
}

} // namespace

class TestFileLock : public QObject
{
    Q_OBJECT

    TestEnvironment env;
    QTemporaryDir work;

    QString file() const { return work.filePath("locked"); }

    // A QR code of this text.
    QString qrImage(const QString& name, const QString& text) const
    {
        const QStringList arguments{"-s", "4", "-o", work.filePath(name), text};
        if (QProcess::execute("qrencode", arguments) != 0)
            qFatal("qrencode failed");
        return work.filePath(name);
    }

private slots:
    void initTestCase()
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    void waitsOnlyForAConflictingHolder_data()
    {
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("waits");
        QTest::newRow("file, both exclusive") << LOCK_EX << false << false << true;
        QTest::newRow("file, other shared") << LOCK_SH << false << false << true;
        QTest::newRow("folder, other exclusive") << LOCK_EX << true << true << true;
        QTest::newRow("folder, both shared") << LOCK_SH << true << true << false;
    }
    // While another holder keeps a conflicting lock, the wait lets events
    // run; once it lets go, the lock is ours and keeps others out.
    void waitsOnlyForAConflictingHolder()
    {
        QFETCH(int, other);
        QFETCH(bool, folder);
        QFETCH(bool, shared);
        QFETCH(bool, waits);
        const QString path = folder ? work.path() : file();
        OtherHolder holder(path, other);
        QVERIFY(holder.held());
        FakeUiServices ui;
        ui.onPump = [&] {
            if (ui.pumps == 3)
                holder.release();
        };
        FileLock lock(ui, path, folder ? FileLock::Target::Folder : FileLock::Target::File,
                      shared ? FileLock::Kind::Shared : FileLock::Kind::Exclusive, 5);
        QVERIFY(lock.held());
        QCOMPARE(ui.pumps, waits ? 3 : 0);
        holder.release();
        QCOMPARE(freeFor(path, LOCK_SH), shared);
        QVERIFY(!freeFor(path, LOCK_EX));
        lock.release();
        QVERIFY(freeFor(path, LOCK_EX));
    }

    void nothingToLockGoesOnAtOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing file") << work.filePath("missing") << false;
        QTest::newRow("empty path") << QString() << false;
        QTest::newRow("file taken for a folder") << file() << true;
    }
    void nothingToLockGoesOnAtOnce()
    {
        QFETCH(QString, path);
        QFETCH(bool, folder);
        OtherHolder holder(file(), LOCK_EX);
        FakeUiServices ui;
        FileLock lock(ui, path, folder ? FileLock::Target::Folder : FileLock::Target::File,
                      FileLock::Kind::Exclusive);
        QVERIFY(!lock.held());
        QCOMPARE(ui.pumps, 0);
    }

    // The end of a run: exclusive only when no other run holds the folder.
    void tryExclusive_data()
    {
        QTest::addColumn<bool>("otherRun");
        QTest::newRow("alone") << false;
        QTest::newRow("another run holds it") << true;
    }
    void tryExclusive()
    {
        QFETCH(bool, otherRun);
        FakeUiServices ui;
        FileLock lock(ui, work.path(), FileLock::Target::Folder, FileLock::Kind::Shared);
        OtherHolder holder;
        if (otherRun)
            QVERIFY(holder.take(work.path(), LOCK_SH));
        QCOMPARE(lock.tryExclusive(), !otherRun);
        QCOMPARE(lock.held(), !otherRun);
        QCOMPARE(ui.pumps, 0);
        holder.release();
        QCOMPARE(freeFor(work.path(), LOCK_SH), otherRun);
    }

    // A program started while the lock is held does not keep it. (The
    // kernel drops the started program's copy just after the start returns,
    // hence the short retry; an inherited copy would hold on for 30 s.)
    void startedProgramsDoNotInheritTheLock()
    {
        FakeUiServices ui;
        auto lock = std::make_unique<FileLock>(ui, file(), FileLock::Target::File,
                                               FileLock::Kind::Exclusive);
        QVERIFY(lock->held());
        struct Started {
            pid_t pid = -1;
            ~Started()
            {
                if (pid > 0) {
                    ::kill(pid, SIGTERM);
                    ::waitpid(pid, nullptr, 0);
                }
            }
        } sleeper;
        char sleepName[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {sleepName, seconds, nullptr};
        QCOMPARE(posix_spawnp(&sleeper.pid, "sleep", nullptr, nullptr, argv, environ), 0);
        lock.reset();
        QTRY_VERIFY_WITH_TIMEOUT(freeFor(file(), LOCK_EX), 5000);
    }

    // Another copy in the middle of a barcode-tool call: this call waits,
    // window events running, before it touches the shared result file, and
    // keeps the others out until its own result is read. (The QR reader
    // needs no lock: each call has a working folder of its own.)
    void decoderCallWaitsForAnotherCopy()
    {
        QTemporaryDir temp;
        QVERIFY(QFile::setPermissions(temp.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("TEMP", QFile::encodeName(temp.path()));
        FakeUiServices writer;
        for (const BarcodeToolFile& tool : BarcodeToolFiles)
            WriteResourceFile(writer, LoadCustomResource(tool.resourceId),
                              temp.path() + tool.literal, tool.executable);

        const QString lockFile = temp.filePath("zbarimg");
        const QString resultFile = temp.path() + "/Result.dec";
        const QString text = "read by zbar";
        const QString image = qrImage("image.png", text);
        QFile stale(resultFile);
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("stale") == 5);
        stale.close();

        FakeForm<> form;
        form.images.append(image);
        OtherHolder holder(lockFile, LOCK_EX);
        bool staleKeptWhileWaiting = true;
        bool othersKeptOut = true;
        int pumpsAfterRelease = 0;
        form.ui.onPump = [&] {
            if (holder.held()) {
                staleKeptWhileWaiting &= ReadWholeFile(resultFile) == "stale";
                if (form.ui.pumps == 4)
                    holder.release();
            } else {
                ++pumpsAfterRelease;
                othersKeptOut &= !freeFor(lockFile, LOCK_SH);
            }
        };
        QCOMPARE(DecodeZbar(form.form, image), text + ' ');
        QVERIFY(form.ui.pumps >= 4);
        QVERIFY(staleKeptWhileWaiting);
        QVERIFY(pumpsAfterRelease > 0);
        QVERIFY(othersKeptOut);
        QVERIFY(freeFor(lockFile, LOCK_EX));
        QVERIFY(!QFile::exists(resultFile));
        QVERIFY(form.ui.boxes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
