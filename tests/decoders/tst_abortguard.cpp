// SPDX-License-Identifier: Apache-2.0
// An abort or a failed assertion inside RunAbortable ends the attempt, not
// the program, quietly, in any thread, and as often as it comes.

#undef NDEBUG
#include "AbortGuard.h"

#include <QTemporaryFile>
#include <QTest>

#include <atomic>
#include <cassert>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The three ways an attempt can end; keepsThreadsApart builds them with Ending((i + t) % 3), so it
// depends on their order being 0, 1, 2.
enum class Ending { Returns, Aborts, FailsAnAssertion };

// The abort and assertion cases never come back, so code placed after End inside an attempt runs
// only when the attempt returned normally.
void End(Ending ending)
{
    switch (ending) {
    case Ending::Returns:
        return;
    case Ending::Aborts:
        std::abort();
    case Ending::FailsAnAssertion: {
        // NDEBUG is undefined at the top so that assert stays active here, and volatile keeps the
        // compiler from treating the false condition as known.
        volatile bool holds = false;
        assert(holds);
        return;
    }
    }
}

// What file descriptor 2 received while `run` ran.
QByteArray StderrOf(const std::function<void()>& run)
{
    // Points descriptor 2 at a temporary file while `run` runs, then puts the saved descriptor
    // back and reads the file from its start.
    QTemporaryFile file;
    if (!file.open())
        return "cannot capture stderr";
    // Flushing before and after the swap keeps text buffered on either side from landing in the
    // wrong place.
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

// Atomic because it is written from inside a signal handler.
std::atomic<int> ownHandlerCalls{0};
void OwnHandler(int)
{
    ++ownHandlerCalls;
}

} // namespace

Q_DECLARE_METATYPE(Ending)

class TestAbortGuard : public QObject
{
    Q_OBJECT

private slots:
    void endsOnlyTheAttempt_data();
    void endsOnlyTheAttempt();
    void givesTheSignalBackAfterwards();
    void keepsThreadsApart();
    void letsAnotherThreadsAbortEndTheProgram();
};

void TestAbortGuard::endsOnlyTheAttempt_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("returned");

    QTest::newRow("returns") << Ending::Returns << true;
    QTest::newRow("abort()") << Ending::Aborts << false;
    QTest::newRow("failed assertion") << Ending::FailsAnAssertion << false;
}

void TestAbortGuard::endsOnlyTheAttempt()
{
    QFETCH(Ending, ending);
    QFETCH(bool, returned);

    // Again and again in one thread: abort() must be as ready the second
    // time as the first.
    for (int round = 0; round < 3; ++round) {
        bool passedTheEnd = false;
        // Starts opposite to the expected value, so the comparison shows that RunAbortable really
        // set it.
        bool result = !returned;
        const QByteArray err = StderrOf([&] {
            result = RunAbortable([&] {
                End(ending);
                passedTheEnd = true;
            });
        });
        QCOMPARE(result, returned);
        QCOMPARE(passedTheEnd, returned);
        // Any message the guard or abort() writes would show up here; the attempt must end with
        // nothing on stderr.
        QCOMPARE(err, QByteArray());
    }
}

void TestAbortGuard::givesTheSignalBackAfterwards()
{
    struct sigaction own = {}, before = {}, after = {};
    own.sa_handler = OwnHandler;
    sigemptyset(&own.sa_mask);
    // Installs a handler of the test's own and keeps the earlier one in `before`.
    QCOMPARE(sigaction(SIGABRT, &own, &before), 0);

    QVERIFY(!RunAbortable([] { std::abort(); }));
    QCOMPARE(sigaction(SIGABRT, nullptr, &after), 0);
    const bool ownIsBack = after.sa_handler == OwnHandler;
    ownHandlerCalls = 0;
    // Raising the signal shows the handler that came back actually runs; `before` is put back
    // ahead of the checks, because a failed QVERIFY returns early.
    std::raise(SIGABRT);
    sigaction(SIGABRT, &before, nullptr);
    QVERIFY(ownIsBack);
    QCOMPARE(ownHandlerCalls.load(), 1);
}

void TestAbortGuard::keepsThreadsApart()
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread starts at a different point in the cycle, so the threads are in
                // different endings at the same moment.
                const Ending ending = Ending((i + t) % 3);
                if (RunAbortable([ending] { End(ending); }) != (ending == Ending::Returns))
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void TestAbortGuard::letsAnotherThreadsAbortEndTheProgram()
{
    // While one thread is inside an attempt, a SIGABRT meant for the
    // program (here raised by another thread) must still end it.
    const pid_t child = ::fork();
    // The scenario runs in a forked child, so a death by SIGABRT ends the child and not the test.
    QVERIFY(child >= 0);
    if (child == 0) {
        // Default disposition: a SIGABRT that the guard does not catch kills the child.
        std::signal(SIGABRT, SIG_DFL);
        int ready[2];
        if (::pipe(ready) != 0)
            ::_exit(2);
        std::thread inside([&] {
            RunAbortable([&] {
                ::close(ready[1]);
                ::pause();
            });
        });
        // The read blocks until the attempt closes the pipe's write end, so the signal below is
        // raised only while the other thread is inside RunAbortable.
        char byte;
        (void)::read(ready[0], &byte, 1); // returns once the attempt runs
        std::raise(SIGABRT);
        ::_exit(0);
    }
    // If the child survives the signal, it reaches _exit(0) and the WIFSIGNALED check fails.
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), "the program outlived its SIGABRT");
    QCOMPARE(WTERMSIG(status), SIGABRT);
}

QTEST_GUILESS_MAIN(TestAbortGuard)
#include "tst_abortguard.moc"
