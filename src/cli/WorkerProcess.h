// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <memory>
#include <string>
#include <sys/types.h>

class ChildProcess;

// One decoding worker process of the batch engine's pool, on the project's
// process-spawning helper: it starts with clean signal dispositions (none
// ignored or blocked, whatever quelmora-scan ignores for itself) and only
// its pipes, talks frames (WorkerProtocol.h), and is always reaped.
class WorkerProcess
{
public:
    WorkerProcess();
    ~WorkerProcess(); // kills a worker still running
    WorkerProcess(WorkerProcess&&) noexcept;
    WorkerProcess& operator=(WorkerProcess&&) noexcept;

    // Standard input and output are the pipes; standard error /dev/null.
    bool start(const QByteArray& program, const QList<QByteArray>& arguments);
    bool running() const { return m_child != nullptr; }
    pid_t pid() const;
    // The descriptor to poll for replies.
    int replies() const { return m_fromWorker; }

    // One request; false when the worker is gone.
    bool send(const std::string& payload);

    // Reads what has arrived without waiting; false when the worker's output
    // has ended (it is gone: reap it with stop()).
    bool receive();
    // Takes one whole reply that has arrived.
    bool takeReply(std::string& payload);

    // Sends SIGKILL without waiting for the end.
    void signalKill();
    // Closes the pipes, kills when asked (an idle worker ends when its input
    // closes) and waits for the end; what was not taken is dropped.
    void stop(bool kill);
    // How the last stopped worker ended: the signal (0: none), else the status.
    int endSignal() const { return m_endSignal; }
    int exitCode() const { return m_exitCode; }

private:
    std::unique_ptr<ChildProcess> m_child;
    int m_toWorker = -1;
    int m_fromWorker = -1;
    std::string m_buffer;
    int m_endSignal = 0;
    int m_exitCode = 0;
};
