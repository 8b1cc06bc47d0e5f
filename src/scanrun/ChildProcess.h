// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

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

    // Starts the program (a path: no PATH lookup) with its standard input
    // and output as pipes to us and its standard error on /dev/null. On
    // success toChild and fromChild are our ends (close-on-exec), to close
    // when done. Paths and arguments are bytes: a name need not be UTF-8.
    int startWithPipes(const QByteArray& program, const QList<QByteArray>& arguments, int& toChild,
                       int& fromChild);

    // Kills the child (its whole group, when it has one) and reaps it.
    void kill();

    // True when the child has ended; reaps it. Never waits.
    bool ended();
    // Waits at most ms milliseconds for the child to end; true when it has.
    bool waitForEnd(int ms);

    // The exit status, 128 + signal number when a signal ended the child,
    // 0 while unknown (running, or already reaped by someone else).
    int exitCode() const { return m_exitCode; }
    // The signal that ended the child, 0 when none did (or while unknown).
    int endSignal() const { return m_endSignal; }
    pid_t pid() const { return m_pid; }

private:
    bool sleepPolling(int ms);
    struct Stdio;
    int spawn(std::vector<QByteArray> storage, const QByteArray& workingFolder, bool ownGroup,
              bool searchPath, const Stdio* stdio);
    void noteEnd(int status);

    Watch m_watch;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    bool m_ended = false;
    int m_exitCode = 0;
    int m_endSignal = 0;
    bool m_ownGroup = false;
};
