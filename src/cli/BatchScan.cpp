// SPDX-License-Identifier: Apache-2.0
#include "BatchScan.h"

#include "BatchMessages.h"
#include "InputSource.h"
#include "MessageChannel.h"
#include "OutcomePolicy.h"
#include "WorkerProcess.h"
#include "WorkerProtocol.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <map>
#include <poll.h>
#include <vector>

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
    WorkerProcess process;
    std::deque<Task> queue; // sent, not yet answered; the first is being decoded
    bool inReader = false;  // the first has had zbar's answer; the reader's is due
    qint64 deadline = 0;    // for the first
    qint64 frontSince = 0;  // when the first started
    int images = 0;         // requests sent since it started
    bool busy() const { return !queue.empty(); }
};

} // namespace

class BatchEngine::Engine
{
public:
    Engine(const BatchSettings& settings, MessageChannel& messages)
        : m_settings(settings), m_messages(messages),
          m_workers(size_t(std::max(1, settings.workers)))
    {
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
            worker.process.signalKill();
        for (Worker& worker : m_workers)
            worker.process.stop(false);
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
    bool dispatch(Worker& worker, Task task);
    bool nextTask(Task& task);
    void readFrom(Worker& worker);
    void answer(Worker& worker, const std::string& payload);
    void workerFailed(Worker& worker, const QString& reason, bool crashed);
    ImageInFlight inFlight(const Task& task, bool inReader) const
    {
        return ImageInFlight{task.item.given, task.item.path, m_messages.shown(task.item.given),
                             task.step,       task.failure,   inReader};
    }
    // Says the step's messages, counts its failures and stores the image's
    // outcome when it holds one (then true), unless a copy was answered first.
    bool take(OutcomeStep& step, const Task& task);
    void retry(Task task, WorkerProtocol::Step step, const QString& failure)
    {
        task.step = step;
        task.failure = failure;
        task.copied = false;
        m_retries.push_front(std::move(task));
    }
    void store(ImageOutcome outcome, qint64 index);
    bool done(qint64 index) const { return index < m_nextOut || m_ready.count(index) > 0; }
    bool retiring(const Worker& worker) const
    {
        return worker.process.running() && worker.images >= m_settings.imagesPerWorker;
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
    const QList<QByteArray> arguments = {QByteArray::number(m_settings.imageLimitSeconds),
                                         QByteArray::number(m_settings.pdfDpi)};
    worker = Worker();
    return worker.process.start(m_settings.workerProgram, arguments);
}

bool BatchEngine::Engine::take(OutcomeStep& step, const Task& task)
{
    // A copy of it was answered first: all was said and counted then.
    if (done(task.index))
        return step.next == OutcomeStep::Next::Deliver;
    for (const QString& message : step.messages)
        m_messages.error(message);
    m_counts->decoderFailures += step.decoderFailures;
    if (step.next != OutcomeStep::Next::Deliver)
        return false;
    store(std::move(step.outcome), task.index);
    return true;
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
    if (!worker.process.running() && !startWorker(worker)) {
        m_messages.error(BatchMessages::CannotStartWorker(m_settings.workerProgram));
        m_retries.push_front(std::move(task));
        return false;
    }
    if (!worker.process.send(WorkerProtocol::Encode(
            WorkerProtocol::Request{task.step, task.item.path.toStdString()}))) {
        // Gone: its end is noticed when its output ends; this one waits.
        m_retries.push_front(std::move(task));
        if (!worker.busy()) {
            worker.process.stop(true);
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
    const bool open = worker.process.receive();
    // Answers that arrived before an end still count.
    std::string payload;
    while (worker.busy() && worker.process.takeReply(payload))
        answer(worker, payload);
    if (open)
        return;
    // The worker is gone.
    worker.process.stop(false);
    if (!worker.busy())
        return;
    const int signal = worker.process.endSignal();
    workerFailed(
        worker,
        BatchMessages::WorkerEnd(signal, worker.process.exitCode(), m_settings.imageLimitSeconds),
        BatchMessages::WorkerCrashed(signal));
}

void BatchEngine::Engine::answer(Worker& worker, const std::string& payload)
{
    Task& task = worker.queue.front();
    OutcomeStep step =
        OutcomeOfReply(inFlight(task, worker.inReader), WorkerProtocol::Decode(payload));
    switch (step.next) {
    case OutcomeStep::Next::Ignore:
        take(step, task);
        return;
    case OutcomeStep::Next::AwaitReader:
        take(step, task);
        task.failure = step.failure;
        startNext(worker);
        worker.inReader = true;
        return;
    case OutcomeStep::Next::Ask:
        take(step, task);
        retry(std::move(task), step.step, step.failure);
        worker.queue.pop_front();
        startNext(worker);
        return;
    case OutcomeStep::Next::Deliver:
        break;
    }
    ++m_answered;
    take(step, task);
    worker.queue.pop_front();
    startNext(worker);
}

void BatchEngine::Engine::workerFailed(Worker& worker, const QString& reason, bool crashed)
{
    Task task = std::move(worker.queue.front());
    worker.queue.pop_front();
    const bool inReader = worker.inReader;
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
    OutcomeStep step = OutcomeOfWorkerFailure(inFlight(task, inReader), reason, crashed);
    if (!take(step, task) && step.next == OutcomeStep::Next::Ask)
        retry(std::move(task), step.step, step.failure);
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
                worker.process.stop(false);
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
            fds.push_back({worker.process.replies(), POLLIN, 0});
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
            if (worker->busy() && worker->process.running() && now() >= worker->deadline) {
                worker->process.stop(true);
                workerFailed(*worker, BatchMessages::WorkerLate(m_settings.imageLimitSeconds),
                             false);
            }
        }
    }
    m_messages.progress(m_nextOut, m_source->knownTotal(), true);
    return BatchEnd::Complete;
}

BatchEngine::BatchEngine(const BatchSettings& settings, MessageChannel& messages)
    : m_engine(std::make_unique<Engine>(settings, messages))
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
