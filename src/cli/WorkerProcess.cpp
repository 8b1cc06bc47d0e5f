// SPDX-License-Identifier: Apache-2.0
#include "WorkerProcess.h"

#include "WorkerProtocol.h"
#include "scanrun/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

WorkerProcess::WorkerProcess() = default;

WorkerProcess::~WorkerProcess()
{
    // Kills rather than waits, so destroying a busy worker does not block on its decode.
    stop(true);
}

WorkerProcess::WorkerProcess(WorkerProcess&& other) noexcept
{
    *this = std::move(other);
}

WorkerProcess& WorkerProcess::operator=(WorkerProcess&& other) noexcept
{
    if (this != &other) {
        // Any worker this one holds is reaped before the other's is taken; the other is left with
        // -1 descriptors and no child, so its own destruction closes and kills nothing.
        stop(true);
        m_child = std::move(other.m_child);
        m_toWorker = std::exchange(other.m_toWorker, -1);
        m_fromWorker = std::exchange(other.m_fromWorker, -1);
        m_buffer = std::move(other.m_buffer);
        m_endSignal = other.m_endSignal;
        m_exitCode = other.m_exitCode;
    }
    return *this;
}

bool WorkerProcess::start(const QByteArray& program, const QList<QByteArray>& arguments)
{
    // A worker already running is killed and reaped first, so starting again leaves no stray
    // process.
    stop(true);
    auto child = std::make_unique<ChildProcess>();
    int toWorker = -1;
    int fromWorker = -1;
    if (child->startWithPipes(program, arguments, toWorker, fromWorker) != 0)
        return false;
    ::fcntl(fromWorker, F_SETFL, O_NONBLOCK);
    m_child = std::move(child);
    m_toWorker = toWorker;
    m_fromWorker = fromWorker;
    m_buffer.clear();
    m_endSignal = m_exitCode = 0;
    return true;
}

pid_t WorkerProcess::pid() const
{
    return m_child ? m_child->pid() : -1;
}

bool WorkerProcess::send(const std::string& payload)
{
    return m_toWorker >= 0 && WorkerProtocol::WriteAll(m_toWorker, WorkerProtocol::Frame(payload));
}

bool WorkerProcess::receive()
{
    if (m_fromWorker < 0)
        return false;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_fromWorker, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Reached when the pipe is empty: only EAGAIN or EWOULDBLOCK ("nothing more yet") keeps
        // the worker alive; a read of 0 (end of output) or any other error returns false.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool WorkerProcess::takeReply(std::string& payload)
{
    return WorkerProtocol::TakeFrame(m_buffer, payload);
}

void WorkerProcess::signalKill()
{
    // Skipped once the child has ended.
    if (m_child && !m_child->ended())
        ::kill(m_child->pid(), SIGKILL);
}

void WorkerProcess::stop(bool kill)
{
    // Closing the request pipe is what lets an idle worker see the end of its input and exit when
    // kill is false.
    if (m_toWorker >= 0)
        ::close(m_toWorker);
    if (m_fromWorker >= 0)
        ::close(m_fromWorker);
    m_toWorker = m_fromWorker = -1;
    m_buffer.clear();
    if (!m_child)
        return;
    if (kill)
        m_child->kill();
    else
        while (!m_child->waitForEnd(1000)) {
        }
    // Kept after m_child is reset, for endSignal() and exitCode().
    m_endSignal = m_child->endSignal();
    m_exitCode = m_child->exitCode();
    m_child.reset();
}
