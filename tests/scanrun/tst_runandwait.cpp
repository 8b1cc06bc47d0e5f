// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FakeUiServices.h"
#include "MemoryViews.h"
#include "TestEnvironment.h"
#include "scanrun/ChildProcess.h"
#include "scanrun/RunAndWait.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int StartErrorBase = -2147221504;
constexpr int Forever = 600000; // a pass that would outlast the test if slept through

// Records what the runner does to the bar, with the number of event pumps
// that had run at each change.
class RecordingBar : public MemoryStatusLine
{
public:
    explicit RecordingBar(const FakeUiServices& ui) : m_ui(ui) {}
    struct Change {
        int pumps;
        QString text;
    };
    QList<Change> texts;
    QList<double> values;

    void setText(const QString& text) override
    {
        texts << Change{m_ui.pumps, text};
        MemoryStatusLine::setText(text);
    }
    void setValue(double value) override
    {
        values << value;
        MemoryStatusLine::setValue(value);
    }

private:
    const FakeUiServices& m_ui;
};

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

pid_t readPid(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().trimmed().toInt();
}
} // namespace

class TestRunAndWait : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir dir;
    // Open without close-on-exec: the runner alone must keep it from a child.
    const int inheritable = ::open("/dev/null", O_RDONLY);

public:
    ~TestRunAndWait() override { ::close(inheritable); }

private slots:
    // One pass for a child that ends while the pass waits, however long the
    // pass may be; the exit code comes back unchanged.
    void exitCodeAfterOnePass_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("showMode");
        QTest::addColumn<bool>("withBar");
        QTest::addColumn<int>("expected");
        QTest::newRow("exit 0") << "/bin/sh" << QStringList{"-c", "exit 0"} << 0 << true << 0;
        QTest::newRow("exit 3") << "/bin/sh" << QStringList{"-c", "exit 3"} << 0 << false << 3;
        QTest::newRow("exit 255") << "/bin/sh" << QStringList{"-c", "exit 255"} << 6 << true << 255;
        QTest::newRow("exit 259 is no special case")
            << "/bin/sh" << QStringList{"-c", "exit 259"} << 0 << true << 259 % 256;
        QTest::newRow("ended by SIGTERM")
            << "/bin/sh" << QStringList{"-c", "kill -TERM $$; sleep 5"} << 0 << true << 128 + 15;
        QTest::newRow("ended by SIGKILL")
            << "/bin/sh" << QStringList{"-c", "kill -KILL $$"} << 0 << false << 128 + 9;
        QTest::newRow("ends during the pass")
            << "/bin/sh" << QStringList{"-c", "sleep 0.3; exit 7"} << 0 << true << 7;
        QTest::newRow("looked up on PATH") << "sh" << QStringList{"-c", "exit 4"} << 0 << true << 4;
        QTest::newRow("show mode below 0") << "/bin/true" << QStringList{} << -1 << true << 0;
        QTest::newRow("show mode above 6") << "/bin/false" << QStringList{} << 7 << true << 1;
    }
    void exitCodeAfterOnePass()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, showMode);
        QFETCH(bool, withBar);
        QFETCH(int, expected);
        FakeUiServices ui;
        RecordingBar bar(ui);
        bar.MemoryStatusLine::setText("Processing: a.png");
        bar.MemoryStatusLine::setValue(50);
        const int code = RunAndWait(ui, program, arguments, showMode, withBar ? &bar : nullptr,
                                    "Processing: a.png", 50, 2, Forever);
        QCOMPARE(code, expected);
        // Two pumps per pass, two more with a bar before the counter shows.
        QCOMPARE(ui.pumps, withBar ? 4 : 2);
        QCOMPARE(bar.text(), QString("Processing: a.png"));
        QVERIFY(bar.values.isEmpty());
        QCOMPARE(bar.value(), 50.0);
    }

    void missingProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("error");
        QTest::newRow("no such file") << "/nonexistent/QRCode" << ENOENT;
        QTest::newRow("not on PATH") << "quelmora-no-such-tool" << ENOENT;
        QTest::newRow("empty") << "" << ENOENT;
        QTest::newRow("a folder") << "/tmp" << EACCES;
        QTest::newRow("not executable") << QFINDTESTDATA("tst_runandwait.cpp") << EACCES;
    }
    // No wait, no pump, the bar as it was.
    void missingProgram()
    {
        QFETCH(QString, program);
        QFETCH(int, error);
        FakeUiServices ui;
        RecordingBar bar(ui);
        bar.MemoryStatusLine::setText("Processing: b.png");
        bar.MemoryStatusLine::setValue(37);
        QCOMPARE(RunAndWait(ui, program, {}, 0, &bar, "Processing: b.png", 37, 3, Forever),
                 StartErrorBase + error);
        QCOMPARE(ui.pumps, 0);
        QVERIFY(bar.texts.isEmpty());
        QVERIFY(bar.values.isEmpty());
    }

    // A child that runs until the test lets it go: the counter from pass 50,
    // the bar's steps every 150 passes up to the cap, the text put back.
    void waitingCounterAndSteps_data()
    {
        QTest::addColumn<int>("itemCount");
        QTest::addColumn<int>("startValue");
        QTest::addColumn<QString>("baseText");
        QTest::addColumn<int>("releaseAt");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("finalText");
        // One image of one: beyond 100 the wait goes on.
        QTest::newRow("1 image, step 10")
            << 1 << 100 << "Processing: a.png" << 460 << QList<double>{100, 110, 120, 130}
            << "Processing: a.png";
        QTest::newRow("4 images, step 2 not 3") << 4 << 25 << "Processing: b.png" << 310
                                                << QList<double>{25, 27, 29} << "Processing: b.png";
        QTest::newRow("6 images, capped at 32")
            << 6 << 17 << "Processing: c.png" << 1360
            << QList<double>{17, 19, 21, 23, 25, 27, 29, 31, 32, 32} << "Processing: c.png";
        QTest::newRow("25 images, step 0") << 25 << 4 << "Processing: d.png" << 310
                                           << QList<double>{4, 4, 4} << "Processing: d.png";
        QTest::newRow("no items, value left alone")
            << 0 << 30 << "Processing: e.png" << 310 << QList<double>{} << "Processing: e.png";
        QTest::newRow("empty base text")
            << 2 << 50 << "" << 160 << QList<double>{50, 55} << "Progress Bar";
    }
    void waitingCounterAndSteps()
    {
        QFETCH(int, itemCount);
        QFETCH(int, startValue);
        QFETCH(QString, baseText);
        QFETCH(int, releaseAt);
        QFETCH(QList<double>, values);
        QFETCH(QString, finalText);

        const QString fifo = dir.filePath("release");
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        FakeUiServices ui;
        RecordingBar bar(ui);
        const QString counterPrefix =
            baseText.isEmpty() ? QString("Please wait.. ") : baseText + ", Please wait.. ";
        bool released = false;
        ui.onPump = [&] {
            if (released || bar.text() != counterPrefix + QString::number(releaseAt))
                return;
            released = true;
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                (void)::write(fd, "go\n", 3);
                ::close(fd);
            }
        };
        const int code = RunAndWait(ui, "/bin/sh", {"-c", "read line < \"$0\"", fifo}, 0, &bar,
                                    baseText, startValue, itemCount, 1);
        QVERIFY(released);
        QCOMPARE(code, 0);

        // Pass 50 is the first to show the counter, after 49 passes of four
        // pumps and three pumps of its own.
        QVERIFY(bar.texts.size() > 2);
        QCOMPARE(bar.texts.first().pumps, 49 * 4 + 3);
        const int last = bar.texts.size() - 2;
        for (int i = 0; i <= last; ++i)
            QCOMPARE(bar.texts[i].text, counterPrefix + QString::number(i));
        QVERIFY(last >= releaseAt);
        QCOMPARE(ui.pumps, 49 * 4 + (last + 1) * 6);
        QCOMPARE(bar.texts.last().text, finalText);
        QCOMPARE(bar.text(), finalText);

        // The child is let go between two steps, so the steps are those listed.
        QVERIFY2(last < (releaseAt / 150 + 1) * 150,
                 "child noticed late; rerun on a quieter machine");
        QCOMPARE(bar.values, values);
    }

    // Only stdin, stdout and stderr reach the child; nothing blocked or ignored.
    void childStartsClean_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QVERIFY(inheritable > 2);
        const QString fd = QString::number(inheritable);
        QTest::newRow("stderr inherited")
            << "/bin/sh" << QStringList{"-c", "test -e /proc/self/fd/2"};
        QTest::newRow("other descriptor closed")
            << "/bin/sh" << QStringList{"-c", "test ! -e /proc/self/fd/$1", "sh", fd};
        // The child reads its own signal state first thing: a shell would
        // see signals it blocks itself around its waits.
        QTest::newRow("no blocked signal") << SIGNAL_STATE_TOOL << QStringList{"blocked"};
        QTest::newRow("no ignored signal") << SIGNAL_STATE_TOOL << QStringList{"ignored"};
    }
    void childStartsClean()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        sigset_t blocked, previous;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &blocked, &previous);
        const auto previousPipe = ::signal(SIGPIPE, SIG_IGN);

        FakeUiServices ui;
        const int code = RunAndWait(ui, program, arguments, 0, nullptr, "", 0, 1, Forever);

        ::signal(SIGPIPE, previousPipe);
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        QCOMPARE(code, 0);
    }

    void childIsReaped()
    {
        const QString pidFile = dir.filePath("pid-reaped");
        FakeUiServices ui;
        QCOMPARE(RunAndWait(ui, "/bin/sh", {"-c", "echo $$ > \"$0\"", pidFile}, 0, nullptr, "", 0,
                            1, Forever),
                 0);
        const pid_t pid = readPid(pidFile);
        QVERIFY(pid > 0);
        QVERIFY(processGone(pid));
    }

    // A failure out of the event pump ends the wait, not the child; the child
    // runs to its end and is reaped all the same.
    void failureInPumpLeavesChildRunning()
    {
        const QString pidFile = dir.filePath("pid-left");
        const QString doneFile = dir.filePath("done");
        FakeUiServices ui;
        MemoryStatusLine bar;
        ui.onPump = [&] {
            if (QFile::exists(pidFile) && readPid(pidFile) > 0)
                throw AppError("failure in a nested handler");
        };
        bool thrown = false;
        try {
            RunAndWait(ui, "/bin/sh",
                       {"-c", "echo $$ > \"$0\"; sleep 0.3; touch \"$1\"", pidFile, doneFile}, 0,
                       &bar, "Processing: a.png", 0, 1, 1);
        } catch (const AppError&) {
            thrown = true;
        }
        QVERIFY(thrown);
        const pid_t pid = readPid(pidFile);
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(doneFile), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid), 10000);
    }

    // Without a pidfd the end is still noticed at once.
    void sleepPollingNoticesEnd()
    {
        ChildProcess child(ChildProcess::Watch::SleepPolling);
        QCOMPARE(child.start("/bin/sh", {"-c", "sleep 0.2; exit 5"}), 0);
        QVERIFY(!child.ended());
        QVERIFY(child.waitForEnd(Forever));
        QCOMPARE(child.exitCode(), 5);
        QVERIFY(processGone(child.pid()));
    }
};

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_runandwait.moc"
