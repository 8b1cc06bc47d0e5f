// SPDX-License-Identifier: Apache-2.0
#include "AbortGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELMORA_LEAK_CHECKED 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define QUELMORA_LEAK_CHECKED 1
#endif
#ifdef QUELMORA_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace
{

// Where this thread's innermost attempt resumes; null outside attempts.
// Initial-exec TLS in the programs that link this library, so a signal
// handler may read it.
thread_local sigjmp_buf* landing = nullptr;

// The SIGABRT handler is ours only while some thread is inside an attempt.
std::mutex handlerLock;
int attemptsRunning = 0;
struct sigaction abortActionBefore;

void OnAbort(int signal, siginfo_t* info, void* context)
{
    // abort() has let go of its lock and reset its stage before raising, so
    // leaving from here lets the next abort() in any thread work as before.
    if (landing)
        siglongjmp(*landing, 1);
    // Not from an attempt (another thread's abort): what would have happened
    // without us.
    const struct sigaction& before = abortActionBefore;
    if (before.sa_flags & SA_SIGINFO) {
        before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        std::signal(SIGABRT, SIG_DFL);
        std::raise(SIGABRT); // blocked here, delivered on return
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    }
}

// What the left frames allocated would be reported as leaked, and the leak
// checker's exit status would hide the reader's own.
class LeaksOfAttemptIgnored
{
public:
    LeaksOfAttemptIgnored()
    {
#ifdef QUELMORA_LEAK_CHECKED
        __lsan_disable();
#endif
    }
    ~LeaksOfAttemptIgnored()
    {
#ifdef QUELMORA_LEAK_CHECKED
        __lsan_enable();
#endif
    }
    LeaksOfAttemptIgnored(const LeaksOfAttemptIgnored&) = delete;
    LeaksOfAttemptIgnored& operator=(const LeaksOfAttemptIgnored&) = delete;
};

class LandingRestored
{
public:
    ~LandingRestored() { landing = outer; }
    sigjmp_buf* const outer = landing;
};

} // namespace

AbortableAttempts::AbortableAttempts()
{
    const std::lock_guard<std::mutex> lock(handlerLock);
    if (attemptsRunning++ > 0)
        return;
    struct sigaction ours = {};
    ours.sa_sigaction = OnAbort;
    ours.sa_flags = SA_SIGINFO;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGABRT, &ours, &abortActionBefore);
}

AbortableAttempts::~AbortableAttempts()
{
    const std::lock_guard<std::mutex> lock(handlerLock);
    if (--attemptsRunning == 0)
        sigaction(SIGABRT, &abortActionBefore, nullptr);
}

bool RunAbortable(const std::function<void()>& attempt)
{
    const AbortableAttempts handler;
    const LeaksOfAttemptIgnored leaks;
    const LandingRestored restored;
    sigjmp_buf here;
    // The signal mask is not saved (a system call per attempt): leaving the
    // handler left only SIGABRT blocked, which is undone here.
    if (sigsetjmp(here, 0) != 0) {
        sigset_t abortSignal;
        sigemptyset(&abortSignal);
        sigaddset(&abortSignal, SIGABRT);
        pthread_sigmask(SIG_UNBLOCK, &abortSignal, nullptr);
        return false;
    }
    landing = &here;
    attempt();
    return true;
}

// Takes the place of the C library's assertion failure for the whole program
// (libZXing calls it through the dynamic linker), so that a failed assertion
// inside an attempt leaves quietly instead of printing and aborting; outside
// attempts it hands over to the C library's own.
extern "C" __attribute__((visibility("default"))) void __assert_fail(const char* assertion,
                                                                     const char* file,
                                                                     unsigned int line,
                                                                     const char* function) noexcept
{
    if (landing)
        siglongjmp(*landing, 1);
    using AssertFail = void (*)(const char*, const char*, unsigned int, const char*);
    static const auto original = reinterpret_cast<AssertFail>(dlsym(RTLD_NEXT, "__assert_fail"));
    if (original)
        original(assertion, file, line, function);
    std::abort();
}
