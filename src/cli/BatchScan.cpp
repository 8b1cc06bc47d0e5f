// SPDX-License-Identifier: Apache-2.0
#include "BatchScan.h"

#include "CodeWire.h"
#include "FileHelpers.h"
#include "InputSource.h"
#include "MemoryViews.h"
#include "MessageChannel.h"
#include "ReaderExitCodes.h"
#include "WorkerProtocol.h"
#include "scanrun/ToolResultText.h"
#include "scanrun/ToolStatus.h"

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

// Requests on their way to one worker: the one it decodes and the next, so
// that it never waits for the main process between images. Everything else
// waits in the shared queue for whichever worker is free first. Images that
// take a millisecond or two go a few more at a time: a worker would otherwise
// wait for the main process about as long as it decodes, and a slow one among
// them holds up only a few quick ones.
constexpr size_t QueueDepth = 2;
constexpr size_t QuickQueueDepth = 6;
constexpr qint64 QuickImageMs = 2;

// An image waiting behind one that has run this long is also given to an
// idle worker; whichever answer comes first counts.
constexpr qint64 TakeOverAfterMs = 20;

struct Task {
    qint64 index = 0;
    InputItem item;
    WorkerProtocol::Step step = WorkerProtocol::Both;
    QString failure;     // what went wrong in an earlier attempt at this image
    bool copied = false; // another worker has it too
};

struct Worker {
    pid_t pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
    std::string buffer;
    std::deque<Task> queue; // sent, not yet answered; the first is being decoded
    bool inReader = false;  // the first has had zbar's answer; the reader's is due
    qint64 deadline = 0;    // for the first
    qint64 frontSince = 0;  // when the first started
    int images = 0;         // requests sent since it started
    bool busy() const { return !queue.empty(); }
};

// The decoder methods' word on an answer that is neither a success nor a
// plain "nothing decoded", said on the message channel.
class TroubleOnMessages : public ToolTrouble
{
public:
    explicit TroubleOnMessages(MessageChannel& messages) : m_messages(messages) {}
    void report(const QString& imagePath, const QString& what) override
    {
        m_messages.error(imagePath + QStringLiteral(": ") + what);
        ++reports;
    }
    int reports = 0;

private:
    MessageChannel& m_messages;
};

} // namespace

class BatchEngine::Engine
{
public:
    Engine(const BatchSettings& settings, UiServices& ui, MessageChannel& messages)
        : m_settings(settings), m_messages(messages), m_form(ui), m_trouble(messages),
          m_workers(size_t(std::max(1, settings.workers)))
    {
        m_form.form.toolTrouble = &m_trouble;
        m_clock.start();
        // Enough waiting rows to keep every worker busy behind a slow image,
        // few enough that memory does not grow with the number of images.
        m_window = std::max<qint64>(256, qint64(m_workers.size()) * 32);
        // One loads while the input is gathered; the others start as work
        // comes, so a single image costs one worker's start.
        startWorker(m_workers.front());
    }
    ~Engine()
    {
        // Idle workers keep nothing: ended at once rather than left to wind
        // down (one still loading would hold up the end of the program).
        // All are told first, so that they wind down side by side.
        for (Worker& worker : m_workers)
            if (worker.pid >= 0)
                ::kill(worker.pid, SIGKILL);
        for (Worker& worker : m_workers)
            stopWorker(worker, false);
    }

    BatchEnd run(InputSource& source, const DeliverOutcome& deliver, BatchCounts& counts)
    {
        m_source = &source;
        m_deliver = &deliver;
        m_counts = &counts;
        return run();
    }

private:
    BatchEnd run();
    bool startWorker(Worker& worker);
    void stopWorker(Worker& worker, bool kill);
    bool dispatch(Worker& worker, Task task);
    bool nextTask(Task& task);
    void readFrom(Worker& worker);
    void answer(Worker& worker, const std::string& payload);
    void workerFailed(Worker& worker, const QString& reason, bool crashed);
    void reportTrouble(Task& task, const ToolStatusRules& rules, int status)
    {
        const int before = m_trouble.reports;
        ReportToolTrouble(m_form.form, m_messages.shown(task.item.given), rules, status);
        if (m_trouble.reports != before) {
            ++m_counts->decoderFailures;
            task.failure = QStringLiteral("the decoder's status was %1").arg(status);
        }
    }
    void answerQrFirst(Task& task, const std::string& payload, ImageOutcome& outcome);
    // Not an image at all (or one the loaders refuse): no "no code".
    void markUnreadable(const Task& task, const QString& reason, ImageOutcome& outcome)
    {
        outcome.status = ImageOutcome::Status::Unreadable;
        outcome.error = reason.trimmed();
        if (outcome.error.startsWith(QLatin1String("QRCode: ")))
            outcome.error.remove(0, 8);
        if (outcome.error.isEmpty())
            outcome.error = QStringLiteral("not an image that can be read");
        m_messages.error(QStringLiteral("%1: cannot be read: %2")
                             .arg(m_messages.shown(task.item.given), outcome.error));
    }
    void store(ImageOutcome outcome, qint64 index);
    // The image counts as not decoded after its decoder failed.
    void storeError(const Task& task, const QString& error);
    bool done(qint64 index) const { return index < m_nextOut || m_ready.count(index) > 0; }
    bool retiring(const Worker& worker) const
    {
        return worker.pid >= 0 && worker.images >= m_settings.imagesPerWorker;
    }
    void fillQueues(bool& starved);
    void takeOver(Worker& idle);
    void startNext(Worker& worker)
    {
        worker.inReader = false;
        worker.frontSince = now();
        worker.deadline = worker.frontSince + qint64(m_settings.imageLimitSeconds) * 1000;
    }
    bool deliverReady();
    qint64 now() const { return m_clock.elapsed(); }

    BatchSettings m_settings;
    MessageChannel& m_messages;
    MemoryForm m_form; // only for the decoder methods' trouble reports
    TroubleOnMessages m_trouble;
    InputSource* m_source = nullptr;
    const DeliverOutcome* m_deliver = nullptr;
    BatchCounts* m_counts = nullptr;
    std::vector<Worker> m_workers;
    qint64 m_answered = 0; // images the workers have answered
    std::deque<Task> m_retries;
    std::map<qint64, ImageOutcome> m_ready;
    qint64 m_nextIndex = 0;
    qint64 m_nextOut = 0;
    qint64 m_window = 256;
    bool m_inputDone = false;
    int m_startFailures = 0;
    QElapsedTimer m_clock;
};

bool BatchEngine::Engine::startWorker(Worker& worker)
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
    const QByteArray dpi = QByteArray::number(m_settings.pdfDpi);
    char* argv[] = {const_cast<char*>("quelmora-scan-worker"), const_cast<char*>(limit.constData()),
                    const_cast<char*>(dpi.constData()), nullptr};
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

void BatchEngine::Engine::stopWorker(Worker& worker, bool kill)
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

bool BatchEngine::Engine::nextTask(Task& task)
{
    while (!m_retries.empty()) {
        task = std::move(m_retries.front());
        m_retries.pop_front();
        if (!done(task.index))
            return true;
    }
    while (!m_inputDone && m_nextIndex - m_nextOut < m_window) {
        InputItem item;
        if (!m_source->next(item)) {
            m_inputDone = true;
            break;
        }
        const qint64 index = m_nextIndex++;
        // The scan run's own test: no decoder runs for a file not present.
        if (!m_source->tookRegularFile(item.path) && !IsScannableFile(item.path)) {
            ImageOutcome outcome;
            outcome.given = item.given;
            outcome.path = item.path;
            outcome.status = ImageOutcome::Status::Missing;
            SetScanRow(outcome, QString());
            m_messages.error(MissingFileMessage(m_messages.shown(item.given), item.path));
            store(std::move(outcome), index);
            continue;
        }
        task = Task{index, std::move(item),
                    m_settings.windowRows ? WorkerProtocol::Both : WorkerProtocol::QrFirst,
                    QString(), false};
        return true;
    }
    return false;
}

bool BatchEngine::Engine::dispatch(Worker& worker, Task task)
{
    if (worker.pid < 0 && !startWorker(worker)) {
        m_messages.error(QStringLiteral("cannot start a decoding worker (%1)")
                             .arg(QString::fromLocal8Bit(m_settings.workerProgram)));
        m_retries.push_front(std::move(task));
        return false;
    }
    const std::string request = char(task.step) + task.item.path.toStdString();
    if (!WorkerProtocol::WriteAll(worker.toWorker, WorkerProtocol::Frame(request))) {
        // Gone: its end is noticed when its output ends; this one waits.
        m_retries.push_front(std::move(task));
        if (!worker.busy()) {
            stopWorker(worker, true);
            return false;
        }
        return true;
    }
    if (!worker.busy())
        startNext(worker);
    ++worker.images;
    worker.queue.push_back(std::move(task));
    return true;
}

void BatchEngine::Engine::fillQueues(bool& starved)
{
    starved = false;
    // Worker time per answered image so far, once there are enough answers.
    const bool quick = m_answered >= 4 * qint64(m_workers.size()) &&
                       now() * qint64(m_workers.size()) < QuickImageMs * m_answered;
    const size_t depth = quick ? QuickQueueDepth : QueueDepth;
    for (size_t round = 0; !starved && round < depth; ++round)
        for (Worker& worker : m_workers) {
            if (worker.queue.size() > round || retiring(worker))
                continue;
            Task task;
            if (!nextTask(task)) {
                starved = true;
                break;
            }
            if (!dispatch(worker, std::move(task)))
                ++m_startFailures;
        }
}

// The image that has waited longest behind a slow one goes to `idle` as well.
void BatchEngine::Engine::takeOver(Worker& idle)
{
    Worker* slowest = nullptr;
    for (Worker& worker : m_workers)
        if (worker.queue.size() >= 2 && !worker.queue[1].copied &&
            now() - worker.frontSince >= TakeOverAfterMs &&
            (!slowest || worker.frontSince < slowest->frontSince))
            slowest = &worker;
    if (!slowest)
        return;
    slowest->queue[1].copied = true;
    Task copy = slowest->queue[1];
    if (!dispatch(idle, std::move(copy)))
        ++m_startFailures;
}

void BatchEngine::Engine::readFrom(Worker& worker)
{
    char chunk[65536];
    bool ended = false;
    for (;;) {
        const ssize_t n = ::read(worker.fromWorker, chunk, sizeof chunk);
        if (n > 0) {
            worker.buffer.append(chunk, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    // Answers that arrived before an end still count.
    std::string payload;
    while (worker.busy() && WorkerProtocol::TakeFrame(worker.buffer, payload))
        answer(worker, payload);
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
    if (!worker.busy())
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
    workerFailed(worker, reason, WIFSIGNALED(status) && WTERMSIG(status) != SIGXCPU);
}

void BatchEngine::Engine::answer(Worker& worker, const std::string& payload)
{
    Task& task = worker.queue.front();
    ImageOutcome outcome;
    outcome.given = task.item.given;
    outcome.path = task.item.path;
    outcome.error = task.failure;
    QString text;
    const char tag = payload.empty() ? '\0' : payload[0];
    if (tag == 'U') {
        outcome.status = ImageOutcome::Status::Unreadable;
        outcome.error = QString::fromLocal8Bit(payload.data() + 1, int(payload.size()) - 1);
        m_messages.error(QStringLiteral("%1: cannot be read: %2")
                             .arg(m_messages.shown(task.item.given), outcome.error));
    } else if (tag == 'Z' && payload.size() >= 5) {
        const int status = WorkerProtocol::IntAt(payload, 1);
        const QByteArray output(payload.data() + 5, int(payload.size()) - 5);
        reportTrouble(task, BarcodeToolStatus, status);
        if (output.isEmpty()) {
            // The worker goes on with the reader's way, with a limit of its own.
            startNext(worker);
            worker.inReader = true;
            return;
        }
        text = ZbarResultText(status, output);
        if (text.isEmpty()) {
            // An output the window's rules do not take: the reader's way.
            task.step = WorkerProtocol::Reader;
            task.copied = false;
            m_retries.push_front(std::move(task));
            worker.queue.pop_front();
            startNext(worker);
            return;
        }
        outcome.status = ImageOutcome::Status::Decoded;
        outcome.decoder = QStringLiteral("zbar");
        outcome.symbols = ZbarSymbols(output);
    } else if (tag == 'R' && payload.size() >= 9) {
        const int status = WorkerProtocol::IntAt(payload, 1);
        const int textLength = WorkerProtocol::IntAt(payload, 5);
        reportTrouble(task, ReaderStatus, status);
        text = ReaderResultText(status, QByteArray(payload.data() + 9, textLength));
        WorkerProtocol::ReaderExtras extras;
        WorkerProtocol::TakeReaderExtras(payload, 9 + size_t(textLength), extras);
        if (!text.isEmpty()) {
            outcome.status = ImageOutcome::Status::Decoded;
            outcome.decoder = QStringLiteral("reader");
            for (const std::string& symbol : extras.symbols)
                outcome.symbols << QString::fromStdString(symbol);
            if (outcome.symbols.isEmpty())
                outcome.symbols = ReaderSymbols(text);
        } else if (ReaderCouldNotLoad(status)) {
            markUnreadable(task, QString::fromStdString(extras.error), outcome);
        } else {
            outcome.status =
                task.failure.isEmpty() ? ImageOutcome::Status::NoCode : ImageOutcome::Status::Error;
        }
    } else if (tag == 'Q') {
        answerQrFirst(task, payload, outcome);
        text = outcome.rowText;
    } else {
        return; // not an answer this program asks for
    }
    SetScanRow(outcome, text);
    const qint64 index = task.index;
    ++m_answered;
    worker.queue.pop_front();
    startNext(worker);
    // A copy of it may have been answered first.
    if (!done(index))
        store(std::move(outcome), index);
}

void BatchEngine::Engine::answerQrFirst(Task& task, const std::string& payload,
                                        ImageOutcome& outcome)
{
    size_t at = 1;
    const auto takeInt = [&](int32_t& value) {
        if (payload.size() - at < 4)
            return false;
        value = WorkerProtocol::IntAt(payload, at);
        at += 4;
        return true;
    };
    const auto takeBytes = [&](QByteArray& bytes) {
        int32_t length = 0;
        if (!takeInt(length) || length < 0 || payload.size() - at < size_t(length))
            return false;
        bytes = QByteArray(payload.data() + at, length);
        at += size_t(length);
        return true;
    };
    // The worker's statuses are QRCode's.
    int32_t status = 0;
    int32_t count = 0;
    QList<QByteArray> codes;
    QByteArray decoder;
    QByteArray reasonBytes;
    QByteArray leftOut;
    std::vector<DecodedCode> details;
    bool whole = takeInt(status) && takeInt(count) && count >= 0;
    for (int32_t i = 0; whole && i < count; ++i)
        whole = takeBytes(codes.emplace_back());
    whole = whole && takeBytes(decoder) && takeBytes(reasonBytes) && takeBytes(leftOut) &&
            CodeWire::TakeCodes(payload, at, details) && details.size() == size_t(count);
    if (!whole) {
        ++m_counts->decoderFailures;
        outcome.status = ImageOutcome::Status::Error;
        outcome.error = QStringLiteral("the decoding worker's answer was cut short");
        m_messages.error(m_messages.shown(task.item.given) + QStringLiteral(": ") + outcome.error);
        return;
    }
    if (status == reader::ExitDecoded && !codes.isEmpty()) {
        outcome.status = ImageOutcome::Status::Decoded;
        outcome.decoder = QString::fromLatin1(decoder);
        // zbar hands over the raw bytes; the other decoders UTF-8 text.
        for (const QByteArray& code : codes)
            outcome.symbols << (decoder == "zbar" ? DecodeToolBytes(code)
                                                  : QString::fromUtf8(code));
        outcome.rowText = OneLineText(outcome.symbols);
        outcome.codes = std::move(details);
        if (!leftOut.isEmpty())
            outcome.error = QString::fromUtf8(leftOut);
        return;
    }
    QString reason = QString::fromLocal8Bit(reasonBytes);
    if (!leftOut.isEmpty())
        reason +=
            (reason.isEmpty() ? QString() : QStringLiteral("; ")) + QString::fromUtf8(leftOut);
    if (ReaderCouldNotLoad(status)) {
        markUnreadable(task, reason, outcome);
        return;
    }
    outcome.status = ImageOutcome::Status::NoCode;
    // What the bounds left unread may have held the code: said too.
    if (status != reader::ExitNothingFound || !leftOut.isEmpty())
        outcome.error = reason;
}

void BatchEngine::Engine::workerFailed(Worker& worker, const QString& reason, bool crashed)
{
    Task task = std::move(worker.queue.front());
    worker.queue.pop_front();
    const bool inReader = worker.inReader || task.step == WorkerProtocol::Reader;
    worker.inReader = false;
    // The requests behind it never started: they go to another worker.
    while (!worker.queue.empty()) {
        worker.queue.back().copied = false;
        m_retries.push_front(std::move(worker.queue.back()));
        worker.queue.pop_back();
    }
    // A copy of it was answered already: nothing was lost.
    if (done(task.index))
        return;
    if (task.step == WorkerProtocol::QrFirst && crashed) {
        // The decoders end the aborts zxing-cpp's Micro QR search is known
        // for themselves; should another crash come from that search, the
        // image is read once more without it. Only a second crash is
        // reported.
        task.step = WorkerProtocol::QrFirstWithoutMicro;
        task.copied = false;
        m_retries.push_front(std::move(task));
        return;
    }
    ++m_counts->decoderFailures;
    const QString name = m_messages.shown(task.item.given);
    if (task.step == WorkerProtocol::QrFirst || task.step == WorkerProtocol::QrFirstWithoutMicro) {
        m_messages.error(
            QStringLiteral("%1: the QR decoder %2; counted as not decoded").arg(name, reason));
        storeError(task, QStringLiteral("the QR decoder ") + reason);
        return;
    }
    if (!inReader) {
        // As in the window: the barcode tool gave nothing, so the reader reads.
        m_messages.error(
            QStringLiteral("%1: the barcode decoder %2; the QR reader tries it").arg(name, reason));
        task.step = WorkerProtocol::Reader;
        task.failure = QStringLiteral("the barcode decoder ") + reason;
        task.copied = false;
        m_retries.push_front(std::move(task));
        return;
    }
    m_messages.error(
        QStringLiteral("%1: the QR reader %2; counted as not decoded").arg(name, reason));
    storeError(task, (task.failure.isEmpty() ? QString() : task.failure + QStringLiteral("; ")) +
                         QStringLiteral("the QR reader ") + reason);
}

void BatchEngine::Engine::storeError(const Task& task, const QString& error)
{
    ImageOutcome outcome;
    outcome.given = task.item.given;
    outcome.path = task.item.path;
    outcome.status = ImageOutcome::Status::Error;
    outcome.error = error;
    SetScanRow(outcome, QString());
    store(std::move(outcome), task.index);
}

void BatchEngine::Engine::store(ImageOutcome outcome, qint64 index)
{
    m_ready.emplace(index, std::move(outcome));
}

bool BatchEngine::Engine::deliverReady()
{
    for (auto it = m_ready.begin(); it != m_ready.end() && it->first == m_nextOut;
         it = m_ready.erase(it)) {
        const ImageOutcome& outcome = it->second;
        ++m_counts->images;
        switch (outcome.status) {
        case ImageOutcome::Status::Decoded:
            ++m_counts->decoded;
            break;
        case ImageOutcome::Status::NoCode:
            ++m_counts->noCode;
            break;
        case ImageOutcome::Status::Missing:
        case ImageOutcome::Status::Unreadable:
            ++m_counts->missing;
            break;
        case ImageOutcome::Status::Error:
            ++m_counts->errors;
            break;
        }
        ++m_nextOut;
        if (!(*m_deliver)(outcome))
            return false;
    }
    return true;
}

BatchEnd BatchEngine::Engine::run()
{
    for (;;) {
        if (g_stop)
            return BatchEnd::Interrupted;
        // A worker that has decoded its share of images is replaced once
        // idle (it ends when its input closes).
        for (Worker& worker : m_workers)
            if (retiring(worker) && !worker.busy())
                stopWorker(worker, false);
        // Keep every worker's queue filled; with nothing left to hand out,
        // idle workers take over images waiting behind slow ones.
        bool starved = false;
        fillQueues(starved);
        if (starved)
            for (Worker& worker : m_workers)
                if (!worker.busy() && !retiring(worker))
                    takeOver(worker);
        if (m_startFailures > 3)
            return BatchEnd::WorkersFailed;
        if (!deliverReady())
            return BatchEnd::OutputFailed;
        m_messages.progress(m_nextOut, m_source->knownTotal());

        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        qint64 wait = 250;
        for (Worker& worker : m_workers) {
            if (!worker.busy())
                continue;
            fds.push_back({worker.fromWorker, POLLIN, 0});
            polled.push_back(&worker);
            wait = std::min(wait, std::max<qint64>(0, worker.deadline - now()));
        }
        if (fds.empty()) {
            if (m_inputDone && m_retries.empty() && m_ready.empty())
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
            if (worker->busy() && worker->pid >= 0 && now() >= worker->deadline) {
                stopWorker(*worker, true);
                worker->buffer.clear();
                workerFailed(
                    *worker,
                    QStringLiteral("did not finish within %1 s").arg(m_settings.imageLimitSeconds),
                    false);
            }
        }
    }
    m_messages.progress(m_nextOut, m_source->knownTotal(), true);
    return BatchEnd::Complete;
}

BatchEngine::BatchEngine(const BatchSettings& settings, UiServices& ui, MessageChannel& messages)
    : m_engine(std::make_unique<Engine>(settings, ui, messages))
{
}

BatchEngine::~BatchEngine() = default;

BatchEnd BatchEngine::run(InputSource& source, const DeliverOutcome& deliver, BatchCounts& counts)
{
    return m_engine->run(source, deliver, counts);
}

void RequestBatchStop()
{
    g_stop = 1;
}
