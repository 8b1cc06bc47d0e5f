// SPDX-License-Identifier: Apache-2.0
#include "ChildProcess.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The current environment, handed to every child unchanged.
extern char** environ;

namespace
{
// A signal death maps to 128 plus the signal, so SIGKILL (9) gives 137; any other status gives 0.
int statusToExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

// A monotonic clock, so deadlines are not moved by changes to the wall clock.
long long nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Returns -1 when the system call is not known at build time or fails at run time. Without a
// pidfd, waitForEnd falls back to sleeping and polling.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

// Holds the spawn attributes and file actions; destroys both on every path.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0, or the error of the first call that failed. The file actions run in the child in
    // the order they are added here.
    int prepare(const QByteArray& workingFolder, bool ownGroup, const std::vector<int>& kept,
                int stdinFd = -1, int stdoutFd = -1)
    {
        // Pipes for standard input and output, standard error on /dev/null.
        if (stdinFd >= 0) {
            // Pipes are given as a pair: both are set whenever stdinFd is set.
            if (int error = posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO))
                return error;
            if (int error = posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO))
                return error;
            if (int error = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                                             O_WRONLY, 0))
                return error;
        }
        if (!workingFolder.isEmpty()) {
            if (int error =
                    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData()))
                return error;
        }
        // Qt keeps many descriptors open (the display connection among them)
        // and not all of them are close-on-exec. Kept ones stay under their
        // own number (a dup2 onto itself clears close-on-exec).
        int from = 3;
        for (const int fd : kept) {
            for (; from < fd; ++from)
                if (int error = posix_spawn_file_actions_addclose(&actions, from))
                    return error;
            if (int error = posix_spawn_file_actions_adddup2(&actions, fd, fd))
                return error;
            from = fd + 1;
        }
        if (int error = posix_spawn_file_actions_addclosefrom_np(&actions, from))
            return error;
        // The child starts with no blocked signals and every signal at its default action,
        // whatever mask or ignored signals this process has.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        if (int error = posix_spawnattr_setsigmask(&attributes, &none))
            return error;
        if (int error = posix_spawnattr_setsigdefault(&attributes, &all))
            return error;
        // Group 0 makes the child lead a new group named by its own pid, which is what kill()
        // targets with -m_pid.
        if (ownGroup) {
            if (int error = posix_spawnattr_setpgroup(&attributes, 0))
                return error;
        }
        // Without these flags the mask, defaults and group set above are not applied.
        return posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF |
                                                         (ownGroup ? POSIX_SPAWN_SETPGROUP : 0));
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
// The descriptors a "/proc/self/fd/N/..." path names (the temporary folder is
// handed out that way): the child must hold the same folder under the same
// number for the path to mean there what it means here. Sorted, unique.
std::vector<int> NamedDescriptors(const std::vector<QByteArray>& texts)
{
    // Every occurrence in every argument counts, so "/proc/self/fd/7/zbarimg" yields 7.
    static const QByteArray prefix = "/proc/self/fd/";
    std::vector<int> fds;
    for (const QByteArray& text : texts)
        for (qsizetype at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at + 1)) {
            qsizetype end = at + prefix.size();
            while (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9')
                ++end;
            bool ok = false;
            // A prefix with no digits after it gives an empty number that fails to parse and is
            // skipped. Only descriptors above 2 that are open here are kept.
            const int fd = text.mid(at + prefix.size(), end - at - prefix.size()).toInt(&ok);
            if (ok && fd > 2 && ::fcntl(fd, F_GETFD) >= 0)
                fds.push_back(fd);
        }
    std::sort(fds.begin(), fds.end());
    fds.erase(std::unique(fds.begin(), fds.end()), fds.end());
    return fds;
}
} // namespace

// A child that is still running is waited for on a detached thread, so the destructor does not
// block and the child is not left unreaped.
ChildProcess::~ChildProcess()
{
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    if (m_pid > 0 && !ended()) {
        const pid_t pid = m_pid;
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

// The child's ends of the pipes, which become its standard input and output.
struct ChildProcess::Stdio {
    int childIn = -1;
    int childOut = -1;
};

// argv[0] is the program as given. A name without a slash is searched on PATH by posix_spawnp.
int ChildProcess::start(const QString& program, const QStringList& arguments,
                        const QString& workingFolder, bool ownGroup)
{
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(path);
    for (const QString& argument : arguments)
        storage.push_back(QFile::encodeName(argument));
    return spawn(std::move(storage), QFile::encodeName(workingFolder), ownGroup,
                 !path.contains('/'), nullptr);
}

int ChildProcess::startWithPipes(const QByteArray& program, const QList<QByteArray>& arguments,
                                 int& toChild, int& fromChild)
{
    int in[2];
    int out[2];
    // Both pipes are close-on-exec, so this process's ends leak into no child; the dup2 onto 0 and
    // 1 gives the child copies without that flag.
    if (::pipe2(in, O_CLOEXEC) != 0)
        return errno;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(in[0]), ::close(in[1]);
        return error;
    }
    std::vector<QByteArray> storage{program};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    const Stdio stdio{in[0], out[1]};
    // There is no PATH search here, so the program must be a path, and the working folder is left
    // as it is.
    const int error = spawn(std::move(storage), QByteArray(), false, false, &stdio);
    ::close(in[0]);
    ::close(out[1]);
    // On failure the caller's toChild and fromChild are left untouched, and all four descriptors
    // have been closed.
    if (error != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return error;
    }
    toChild = in[1];
    fromChild = out[0];
    return 0;
}

int ChildProcess::spawn(std::vector<QByteArray> storage, const QByteArray& workingFolder,
                        bool ownGroup, bool searchPath, const Stdio* stdio)
{
    // The pointers point into storage's buffers, which this function owns until the spawn has
    // returned.
    std::vector<char*> argv;
    for (QByteArray& bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (int error = setup.prepare(workingFolder, ownGroup, NamedDescriptors(storage),
                                  stdio ? stdio->childIn : -1, stdio ? stdio->childOut : -1))
        return error;
    pid_t pid = -1;
    const char* path = storage.front().constData();
    const int error =
        searchPath
            ? posix_spawnp(&pid, path, &setup.actions, &setup.attributes, argv.data(), environ)
            : posix_spawn(&pid, path, &setup.actions, &setup.attributes, argv.data(), environ);
    // On failure no member changes, so an earlier child's state stays as it was.
    if (error != 0)
        return error;
    m_pid = pid;
    m_ownGroup = ownGroup;
    // The pidfd is opened only when m_watch is Watch::Auto; in every other case waitForEnd polls.
    if (m_watch == Watch::Auto)
        m_pidfd = openPidfd(pid);
    return 0;
}

void ChildProcess::noteEnd(int status)
{
    m_exitCode = statusToExitCode(status);
    // A normal exit leaves the signal at 0.
    m_endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void ChildProcess::kill()
{
    if (ended())
        return;
    // A stopped child ends too: SIGKILL needs no SIGCONT.
    ::kill(m_ownGroup ? -m_pid : m_pid, SIGKILL);
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(m_pid, &status, 0);
    while (result < 0 && errno == EINTR);
    // Marked ended even when waitpid failed, for example with ECHILD; the exit code is then not
    // recorded.
    m_ended = true;
    if (result == m_pid)
        noteEnd(status);
}

bool ChildProcess::ended()
{
    // A child never started counts as ended. Once reaped, the cached flag stops a later waitpid
    // from reaching a reused pid.
    if (m_ended || m_pid <= 0)
        return true;
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(m_pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    // Zero means the child still runs; WNOHANG keeps this call from blocking.
    if (result == 0)
        return false;
    m_ended = true;
    // ECHILD: someone else reaped it and its exit code is gone.
    if (result == m_pid)
        noteEnd(status);
    return true;
}

bool ChildProcess::waitForEnd(int ms)
{
    if (ended())
        return true;
    // A negative wait is treated as 0, so the call only checks once.
    ms = std::max(ms, 0);
    if (m_pidfd < 0)
        return sleepPolling(ms);
    const long long deadline = nowMs() + ms;
    for (;;) {
        const long long left = std::max(0LL, deadline - nowMs());
        pollfd watched{m_pidfd, POLLIN, 0};
        // The pidfd becomes readable when the child exits. The call returns on a timeout too, and
        // ended() decides the answer either way.
        const int ready = ::poll(&watched, 1, static_cast<int>(left));
        if (ready >= 0)
            return ended();
        // An interrupted poll retries with the time left; any other error falls back to sleeping
        // and polling for that time.
        if (errno != EINTR)
            return sleepPolling(static_cast<int>(left));
    }
}

bool ChildProcess::sleepPolling(int ms)
{
    // Checks every 2 ms. The end is tested before the deadline, so a wait of 0 still checks once;
    // a wait of 5 ms naps 2, 2 and 1.
    constexpr long long slice = 2;
    const long long deadline = nowMs() + ms;
    for (;;) {
        if (ended())
            return true;
        const long long left = deadline - nowMs();
        if (left <= 0)
            return false;
        const long long nap = std::min(left, slice);
        timespec ts{static_cast<time_t>(nap / 1000), static_cast<long>(nap % 1000) * 1000000};
        ::nanosleep(&ts, nullptr);
    }
}
