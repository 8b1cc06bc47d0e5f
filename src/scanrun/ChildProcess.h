// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

// One started program. It starts clean (only stdin, stdout and stderr are
// inherited, no blocked or ignored signals), is watched until it ends, is
// always reaped and is killed only when asked.
class ChildProcess
{
public:
    // How the end of the child is awaited: a pidfd where the kernel has one,
    // or short sleeps between WNOHANG checks.
    enum class Watch { Auto, SleepPolling };

    explicit ChildProcess(Watch watch = Watch::Auto) : m_watch(watch) {}
    // A child still running is left to a background reaper, so it never
    // becomes a zombie and is not killed.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments. A program without "/" is looked
    // up on PATH. With a working folder, the child starts in it (set by the
    // spawn itself; our own current folder never changes). Returns 0, or the
    // errno of the start failure. With ownGroup, the child leads a process
    // group of its own, so that kill() reaches whatever it started in turn.
    int start(const QString& program, const QStringList& arguments,
              const QString& workingFolder = QString(), bool ownGroup = false);

    // Kills the child (its whole group, when it has one) and reaps it.
    void kill();

    // True when the child has ended; reaps it. Never waits.
    bool ended();
    // Waits at most ms milliseconds for the child to end; true when it has.
    bool waitForEnd(int ms);

    // The exit status, 128 + signal number when a signal ended the child,
    // 0 while unknown (running, or already reaped by someone else).
    int exitCode() const { return m_exitCode; }
    pid_t pid() const { return m_pid; }

private:
    bool sleepPolling(int ms);

    Watch m_watch;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    bool m_ended = false;
    int m_exitCode = 0;
    bool m_ownGroup = false;
};
