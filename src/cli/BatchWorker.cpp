#include "BatchWorker.h"

#include "ImageDecoders.h"
#include "ImageOutcome.h"
#include "WorkerProtocol.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Far above what one image may cost (the library bounds its own allocations);
// a backstop only.
constexpr rlim_t AddressSpaceLimit = rlim_t(4) << 30;

bool WriteAll(int fd, const QByteArray& bytes)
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

// Reads one request frame; false at the end of input.
bool ReadRequest(QByteArray& buffer, QByteArray& payload)
{
    char chunk[65536];
    while (!WorkerProtocol::TakeFrame(buffer, payload)) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, int(n));
    }
    return true;
}

void LimitProcessorTimeFromNow(int seconds)
{
    struct rusage usage {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    struct rlimit limit {
    };
    ::getrlimit(RLIMIT_CPU, &limit);
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    rlim_t soft = used + rlim_t(seconds) + 1;
    if (limit.rlim_max != RLIM_INFINITY && soft > limit.rlim_max)
        soft = limit.rlim_max;
    limit.rlim_cur = soft;
    ::setrlimit(RLIMIT_CPU, &limit);
}

void SetWorkerLimits()
{
    struct rlimit limit {
    };
    if (::getrlimit(RLIMIT_AS, &limit) == 0 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > AddressSpaceLimit)) {
        limit.rlim_cur = AddressSpaceLimit;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // A worker that dies leaves no core file behind in the user's folder.
    limit = {0, 0};
    ::setrlimit(RLIMIT_CORE, &limit);
}

// Fault injection for the tests of the supervision: a decoder that crashes or
// hangs on one image cannot be had on demand otherwise.
// QUELMORA_SCAN_FAULT="crash:NAME", "hang:NAME" or "crash-reader:NAME": the
// worker dies of SIGSEGV, or sleeps, in that step of the image named NAME.
void InjectFault(const char* step, const QByteArray& path)
{
    static const QByteArray fault = qgetenv("QUELMORA_SCAN_FAULT");
    if (fault.isEmpty())
        return;
    const int colon = fault.indexOf(':');
    const QByteArray action = fault.left(colon);
    if (colon < 0 || !path.endsWith("/" + fault.mid(colon + 1)))
        return;
    if (action == QByteArray("crash") + step)
        ::raise(SIGSEGV);
    if (action == QByteArray("hang") + step)
        for (;;)
            ::pause();
}

// The file must be readable for either decoder to see it; the scan run's own
// test only asked whether it is present.
QByteArray UnreadableReason(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return QByteArray();
    }
    return QByteArray(std::strerror(errno));
}
} // namespace

int RunBatchWorker(int limitSeconds)
{
    // Replies go through a descriptor of their own; anything the decoders
    // might print goes nowhere instead of into the protocol.
    const int replies = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (replies < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        return 70;
    ::close(null);
    SetWorkerLimits();

    QByteArray buffer;
    QByteArray request;
    while (ReadRequest(buffer, request)) {
        if (request.isEmpty())
            return 65;
        const auto steps = static_cast<uint8_t>(request.at(0));
        const QByteArray path = request.mid(1);
        const std::string native = path.toStdString();

        const QByteArray reason = UnreadableReason(path);
        if (!reason.isEmpty()) {
            if (!WriteAll(replies, WorkerProtocol::Frame('U' + reason) +
                                       WorkerProtocol::Frame(QByteArray("D"))))
                return 74;
            continue;
        }
        bool decoded = false;
        if (steps & WorkerProtocol::Zbar) {
            LimitProcessorTimeFromNow(limitSeconds);
            InjectFault("", path);
            const decoders::ZbarAnswer zbar = decoders::ScanWithZbar(native);
            QByteArray reply("Z");
            WorkerProtocol::AppendInt(reply, zbar.status);
            reply += QByteArray::fromStdString(zbar.output);
            if (!WriteAll(replies, WorkerProtocol::Frame(reply)))
                return 74;
            decoded = !ZbarResultText(QByteArray::fromStdString(zbar.output)).isEmpty();
        }
        if (!decoded && (steps & WorkerProtocol::Reader)) {
            LimitProcessorTimeFromNow(limitSeconds);
            InjectFault("-reader", path);
            const decoders::ReaderAnswer reader = decoders::ReadWithReader(native);
            QByteArray reply("R");
            WorkerProtocol::AppendInt(reply, reader.status);
            WorkerProtocol::AppendInt(reply, int32_t(reader.text.size()));
            reply += QByteArray::fromStdString(reader.text);
            reply += QByteArray::fromStdString(reader.error);
            if (!WriteAll(replies, WorkerProtocol::Frame(reply)))
                return 74;
        }
        if (!WriteAll(replies, WorkerProtocol::Frame(QByteArray("D"))))
            return 74;
    }
    return 0;
}
