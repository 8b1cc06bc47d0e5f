#include "BatchScan.h"

#include "FileHelpers.h"
#include "InputSource.h"
#include "MessageChannel.h"
#include "WorkerProtocol.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
volatile sig_atomic_t g_stop = 0;

struct Task {
    qint64 index = 0;
    InputItem item;
    uint8_t steps = WorkerProtocol::Both;
    QString failure; // what went wrong in an earlier attempt at this image
};

struct Worker {
    pid_t pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
    QByteArray buffer;
    bool busy = false;
    Task task;
    qint64 deadline = 0;
    // The answers so far for the task.
    bool unreadable = false;
    QByteArray unreadableReason;
    bool gotZbar = false;
    QByteArray zbarOutput;
    bool gotReader = false;
    int readerStatus = 0;
    QByteArray readerText;
    QByteArray readerError;
};

bool SendAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

class Engine
{
public:
    Engine(InputSource& source, const BatchSettings& settings, MessageChannel& messages,
           const std::function<bool(const ImageOutcome&)>& deliver, BatchCounts& counts)
        : m_source(source), m_settings(settings), m_messages(messages), m_deliver(deliver),
          m_counts(counts), m_workers(size_t(std::max(1, settings.workers)))
    {
        m_clock.start();
        // Enough waiting rows to keep every worker busy behind a slow image,
        // few enough that memory does not grow with the number of images.
        m_window = std::max<qint64>(256, qint64(m_workers.size()) * 32);
    }
    ~Engine()
    {
        for (Worker& worker : m_workers)
            stopWorker(worker, false);
    }

    BatchEnd run();

private:
    bool startWorker(Worker& worker);
    void stopWorker(Worker& worker, bool kill);
    bool dispatch(Worker& worker, Task task);
    bool nextTask(Task& task);
    void readFrom(Worker& worker);
    void finishTask(Worker& worker);
    void workerFailed(Worker& worker, const QString& reason);
    void store(ImageOutcome outcome, qint64 index);
    bool deliverReady();
    qint64 now() const { return m_clock.elapsed(); }

    InputSource& m_source;
    const BatchSettings& m_settings;
    MessageChannel& m_messages;
    const std::function<bool(const ImageOutcome&)>& m_deliver;
    BatchCounts& m_counts;
    std::vector<Worker> m_workers;
    std::deque<Task> m_retries;
    std::map<qint64, ImageOutcome> m_ready;
    qint64 m_nextIndex = 0;
    qint64 m_nextOut = 0;
    qint64 m_window = 256;
    bool m_inputDone = false;
    bool m_outputFailed = false;
    int m_startFailures = 0;
    QElapsedTimer m_clock;
};

bool Engine::startWorker(Worker& worker)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]), ::close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray limit = QByteArray::number(m_settings.imageLimitSeconds);
    char* argv[] = {const_cast<char*>("quelmora-scan"),
                    const_cast<char*>(WorkerProtocol::WorkerArgument),
                    const_cast<char*>(limit.constData()), nullptr};
    pid_t pid = -1;
    const int started =
        ::posix_spawn(&pid, m_settings.workerProgram.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (started != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        return false;
    }
    ::fcntl(fromChild[0], F_SETFL, O_NONBLOCK);
    worker = Worker();
    worker.pid = pid;
    worker.toWorker = toChild[1];
    worker.fromWorker = fromChild[0];
    return true;
}

void Engine::stopWorker(Worker& worker, bool kill)
{
    if (worker.pid < 0)
        return;
    if (worker.toWorker >= 0)
        ::close(worker.toWorker);
    if (worker.fromWorker >= 0)
        ::close(worker.fromWorker);
    // An idle worker ends when its input closes; a failed one is ended.
    if (kill)
        ::kill(worker.pid, SIGKILL);
    int status = 0;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    worker.toWorker = worker.fromWorker = -1;
}

bool Engine::nextTask(Task& task)
{
    if (!m_retries.empty()) {
        task = std::move(m_retries.front());
        m_retries.pop_front();
        return true;
    }
    while (!m_inputDone && m_nextIndex - m_nextOut < m_window) {
        InputItem item;
        if (!m_source.next(item)) {
            m_inputDone = true;
            break;
        }
        const qint64 index = m_nextIndex++;
        // The scan run's own test: no decoder runs for a file not present.
        if (!PlainFileExists(item.path)) {
            ImageOutcome outcome;
            outcome.given = item.given;
            outcome.path = item.path;
            outcome.status = ImageOutcome::Status::Missing;
            SetScanRow(outcome, QString());
            m_messages.error(
                QStringLiteral("%1: File Not Found.").arg(m_messages.shown(item.given)));
            store(std::move(outcome), index);
            continue;
        }
        task = Task{index, std::move(item), WorkerProtocol::Both, QString()};
        return true;
    }
    return false;
}

bool Engine::dispatch(Worker& worker, Task task)
{
    if (worker.pid < 0 && !startWorker(worker)) {
        m_messages.error(QStringLiteral("cannot start a decoding worker: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_retries.push_front(std::move(task));
        return false;
    }
    QByteArray request(1, char(task.steps));
    request += task.item.path;
    if (!SendAll(worker.toWorker, WorkerProtocol::Frame(request))) {
        // Ended while idle: start another and try once more.
        stopWorker(worker, true);
        if (!startWorker(worker) || !SendAll(worker.toWorker, WorkerProtocol::Frame(request))) {
            m_messages.error(QStringLiteral("cannot start a decoding worker"));
            m_retries.push_front(std::move(task));
            return false;
        }
    }
    worker.busy = true;
    worker.task = std::move(task);
    worker.deadline = now() + qint64(m_settings.imageLimitSeconds) * 1000;
    worker.unreadable = worker.gotZbar = worker.gotReader = false;
    worker.zbarOutput.clear();
    worker.readerText.clear();
    worker.readerError.clear();
    return true;
}

void Engine::readFrom(Worker& worker)
{
    char chunk[65536];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::read(worker.fromWorker, chunk, sizeof chunk);
        if (n > 0) {
            worker.buffer.append(chunk, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    // Frames that arrived before an end still count.
    QByteArray payload;
    while (worker.busy && WorkerProtocol::TakeFrame(worker.buffer, payload)) {
        const char tag = payload.isEmpty() ? '\0' : payload.at(0);
        if (tag == 'U') {
            worker.unreadable = true;
            worker.unreadableReason = payload.mid(1);
        } else if (tag == 'Z' && payload.size() >= 5) {
            worker.gotZbar = true;
            worker.zbarOutput = payload.mid(5);
            // The reader's way gets a limit of its own.
            worker.deadline = now() + qint64(m_settings.imageLimitSeconds) * 1000;
        } else if (tag == 'R' && payload.size() >= 9) {
            worker.gotReader = true;
            worker.readerStatus = WorkerProtocol::IntAt(payload, 1);
            const int textLength = WorkerProtocol::IntAt(payload, 5);
            worker.readerText = payload.mid(9, textLength);
            worker.readerError = payload.mid(9 + textLength);
        } else if (tag == 'D') {
            finishTask(worker);
        }
    }
    if (!ended)
        return;
    // The worker is gone.
    int status = 0;
    const pid_t pid = worker.pid;
    ::close(worker.toWorker);
    ::close(worker.fromWorker);
    worker.toWorker = worker.fromWorker = -1;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
    worker.buffer.clear();
    if (!worker.busy)
        return;
    QString reason;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        reason = QStringLiteral("ran past the processor-time limit of %1 s")
                     .arg(m_settings.imageLimitSeconds);
    else if (WIFSIGNALED(status))
        reason =
            QStringLiteral("crashed (%1)").arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    else
        reason = QStringLiteral("ended unexpectedly (exit status %1)").arg(WEXITSTATUS(status));
    workerFailed(worker, reason);
}

void Engine::finishTask(Worker& worker)
{
    Task& task = worker.task;
    ImageOutcome outcome;
    outcome.given = task.item.given;
    outcome.path = task.item.path;
    QString text;
    if (worker.unreadable) {
        outcome.status = ImageOutcome::Status::Unreadable;
        outcome.error = QString::fromLocal8Bit(worker.unreadableReason);
        m_messages.error(QStringLiteral("%1: cannot be read: %2")
                             .arg(m_messages.shown(task.item.given), outcome.error));
    } else {
        if (worker.gotZbar)
            text = ZbarResultText(worker.zbarOutput);
        if (!text.isEmpty()) {
            outcome.status = ImageOutcome::Status::Decoded;
            outcome.decoder = QStringLiteral("zbar");
            outcome.symbols = ZbarSymbols(worker.zbarOutput);
        } else if (worker.gotReader &&
                   !(text = ReaderResultText(worker.readerStatus, worker.readerText)).isEmpty()) {
            outcome.status = ImageOutcome::Status::Decoded;
            outcome.decoder = QStringLiteral("reader");
            outcome.symbols = ReaderSymbols(text);
        } else if (!task.failure.isEmpty()) {
            outcome.status = ImageOutcome::Status::Error;
        } else {
            outcome.status = ImageOutcome::Status::NoCode;
        }
        outcome.error = task.failure;
    }
    SetScanRow(outcome, text);
    worker.busy = false;
    store(std::move(outcome), task.index);
}

void Engine::workerFailed(Worker& worker, const QString& reason)
{
    Task task = std::move(worker.task);
    worker.busy = false;
    ++m_counts.decoderFailures;
    const QString name = m_messages.shown(task.item.given);
    if ((task.steps & WorkerProtocol::Zbar) && !worker.gotZbar) {
        // As in the window: the barcode tool gave nothing, so the reader reads.
        m_messages.error(
            QStringLiteral("%1: the barcode decoder %2; the QR reader tries it").arg(name, reason));
        task.steps = WorkerProtocol::Reader;
        task.failure = QStringLiteral("the barcode decoder ") + reason;
        m_retries.push_front(std::move(task));
        return;
    }
    m_messages.error(
        QStringLiteral("%1: the QR reader %2; counted as not decoded").arg(name, reason));
    ImageOutcome outcome;
    outcome.given = task.item.given;
    outcome.path = task.item.path;
    outcome.status = ImageOutcome::Status::Error;
    outcome.error = (task.failure.isEmpty() ? QString() : task.failure + QStringLiteral("; ")) +
                    QStringLiteral("the QR reader ") + reason;
    SetScanRow(outcome, QString());
    store(std::move(outcome), task.index);
}

void Engine::store(ImageOutcome outcome, qint64 index)
{
    m_ready.emplace(index, std::move(outcome));
}

bool Engine::deliverReady()
{
    for (auto it = m_ready.begin(); it != m_ready.end() && it->first == m_nextOut;
         it = m_ready.erase(it)) {
        const ImageOutcome& outcome = it->second;
        ++m_counts.images;
        switch (outcome.status) {
        case ImageOutcome::Status::Decoded:
            ++m_counts.decoded;
            break;
        case ImageOutcome::Status::NoCode:
            ++m_counts.noCode;
            break;
        case ImageOutcome::Status::Missing:
        case ImageOutcome::Status::Unreadable:
            ++m_counts.missing;
            break;
        case ImageOutcome::Status::Error:
            ++m_counts.errors;
            break;
        }
        ++m_nextOut;
        if (!m_deliver(outcome))
            return false;
    }
    return true;
}

BatchEnd Engine::run()
{
    for (;;) {
        if (g_stop)
            return BatchEnd::Interrupted;
        // Hand work to every idle worker.
        for (Worker& worker : m_workers) {
            if (worker.busy)
                continue;
            Task task;
            if (!nextTask(task))
                break;
            if (!dispatch(worker, std::move(task)) && ++m_startFailures > 3)
                return BatchEnd::WorkersFailed;
        }
        if (!deliverReady())
            return BatchEnd::OutputFailed;
        m_messages.progress(m_nextOut, m_source.knownTotal());

        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        qint64 wait = 250;
        for (Worker& worker : m_workers) {
            if (!worker.busy)
                continue;
            fds.push_back({worker.fromWorker, POLLIN, 0});
            polled.push_back(&worker);
            wait = std::min(wait, std::max<qint64>(0, worker.deadline - now()));
        }
        if (fds.empty()) {
            if (!m_retries.empty())
                continue;
            // Nothing in flight: either all is done, or only finished rows
            // wait (emitted above), or the window let more in.
            if (m_inputDone && m_ready.empty())
                break;
            continue;
        }
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), int(wait));
        if (ready < 0 && errno != EINTR)
            return BatchEnd::WorkersFailed;
        for (size_t i = 0; ready > 0 && i < fds.size(); ++i)
            if (fds[i].revents)
                readFrom(*polled[i]);
        for (Worker* worker : polled) {
            if (worker->busy && now() >= worker->deadline) {
                stopWorker(*worker, true);
                worker->buffer.clear();
                workerFailed(
                    *worker,
                    QStringLiteral("did not finish within %1 s").arg(m_settings.imageLimitSeconds));
            }
        }
    }
    m_messages.progress(m_nextOut, m_source.knownTotal(), true);
    return BatchEnd::Complete;
}
} // namespace

BatchEnd RunBatchScan(InputSource& source, const BatchSettings& settings, MessageChannel& messages,
                      const std::function<bool(const ImageOutcome&)>& deliver, BatchCounts& counts)
{
    Engine engine(source, settings, messages, deliver, counts);
    return engine.run();
}

void RequestBatchStop()
{
    g_stop = 1;
}
