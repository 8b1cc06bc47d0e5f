// SPDX-License-Identifier: Apache-2.0
// quelmora-scan-worker: decodes images for quelmora-scan, many in one
// process, with the decoding library; no Qt, so it starts in a few
// milliseconds. Reads requests on standard input and answers on standard
// output (WorkerProtocol.h) until its input ends.
//
// Each step runs under a processor-time limit of its own (the first
// argument, in seconds) and the whole worker under an address-space limit,
// so a runaway decode ends this worker, which quelmora-scan replaces, rather
// than stalling the batch or the machine.

#include "CodeWire.h"
#include "ImageDecoders.h"
#include "PdfPages.h"
#include "ToolLimits.h"
#include "ToolOutput.h"
#include "WorkerProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
// Far above what one image may cost (the library bounds its own allocations);
// a backstop only.
constexpr rlim_t AddressSpaceLimit = rlim_t(4) << 30;

// Image buffers would each come fresh from the system and be zeroed page by
// page on first touch, which costs more than decoding a small image: while an
// image is decoded, nothing is handed back. Between images, after a page scan
// or a photo, what is free past this is (its buffers are zeroed again for the
// next one, a few percent of what decoding it costs), so that eight workers
// on photos keep about half a gigabyte together, not one each.
constexpr size_t KeptHeapBytes = size_t(32) << 20;
constexpr size_t DecodingHeapBytes = size_t(512) << 20;

void KeepImageBuffers()
{
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, int(DecodingHeapBytes));
}

void TrimHeapAfterImage()
{
    if (::mallinfo2().arena > KeptHeapBytes)
        ::malloc_trim(KeptHeapBytes);
}

// Reads one request frame; false at the end of input.
bool ReadRequest(std::string& buffer, std::string& payload)
{
    char chunk[65536];
    while (!WorkerProtocol::TakeFrame(buffer, payload)) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, size_t(n));
    }
    return true;
}

void LimitProcessorTimeFromNow(int seconds)
{
    // The hard limit does not change; the soft one only when the processor
    // time used reaches another second, so most images need one system call.
    static rlim_t hard = [] {
        struct rlimit limit {
        };
        ::getrlimit(RLIMIT_CPU, &limit);
        return limit.rlim_max;
    }();
    static rlim_t set = 0;
    struct rusage usage {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec);
    rlim_t soft = used + rlim_t(seconds) + 1;
    if (hard != RLIM_INFINITY && soft > hard)
        soft = hard;
    if (soft == set)
        return;
    const struct rlimit limit {
        soft, hard
    };
    if (::setrlimit(RLIMIT_CPU, &limit) == 0)
        set = soft;
}

void SetWorkerLimits()
{
    struct rlimit limit {
    };
    if (!AddressSanitizerBuild() && ::getrlimit(RLIMIT_AS, &limit) == 0 &&
        (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > AddressSpaceLimit)) {
        limit.rlim_cur = AddressSpaceLimit;
        ::setrlimit(RLIMIT_AS, &limit);
    }
    // A worker that dies leaves no core file behind in the user's folder.
    limit = {0, 0};
    ::setrlimit(RLIMIT_CORE, &limit);
}

// Both decoders need to read the file; the scan's own test only asked
// whether it is present.
std::string UnreadableReason(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        ::close(fd);
        return std::string();
    }
    return std::strerror(errno);
}

// Fault injection for the tests of quelmora-scan's supervision: a decoder
// that crashes or hangs on one image cannot be had on demand otherwise.
// QUELMORA_SCAN_FAULT="crash:NAME", "hang:NAME" or "crash-reader:NAME": the
// worker dies of SIGSEGV, or sleeps, in that step for the image named NAME;
// "abort-micro:NAME": it aborts as zxing-cpp's Micro QR search can.
void InjectFault(WorkerProtocol::Step step, const std::string& path)
{
    static const char* const fault = std::getenv("QUELMORA_SCAN_FAULT");
    if (!fault)
        return;
    const std::string text(fault);
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return;
    const std::string action = text.substr(0, colon);
    const std::string name = "/" + text.substr(colon + 1);
    if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name))
        return;
    const bool reader = step == WorkerProtocol::Reader;
    if (action == "abort-micro" && step == WorkerProtocol::QrFirst)
        ::abort();
    if (action == (reader ? "crash-reader" : "crash"))
        ::raise(SIGSEGV);
    if (action == (reader ? "hang-reader" : "hang"))
        for (;;)
            ::pause();
}

// Answers one request; false when the answer cannot be sent.
bool Answer(int replies, WorkerProtocol::Step step, const std::string& path, int limitSeconds,
            int pdfDpi)
{
    const std::string reason = UnreadableReason(path);
    if (!reason.empty())
        return WorkerProtocol::WriteAll(replies, WorkerProtocol::Frame("U" + reason));
    if (step == WorkerProtocol::QrFirst || step == WorkerProtocol::QrFirstWithoutMicro) {
        LimitProcessorTimeFromNow(limitSeconds);
        InjectFault(step, path);
        const bool microQr = step == WorkerProtocol::QrFirst;
        const decoders::QrFirstAnswer answer =
            IsPdfFile(path) ? decoders::ReadQrFirstPages(
                                  [&](const decoders::PageSink& sink) {
                                      return RenderPdfPages(path, pdfDpi, sink);
                                  },
                                  microQr)
                            : decoders::ReadQrFirst(path, microQr);
        std::string reply("Q");
        WorkerProtocol::AppendInt(reply, decoders::ReaderExitStatus(answer.status));
        WorkerProtocol::AppendInt(reply, int32_t(answer.codes.size()));
        for (const std::string& code : answer.codes) {
            WorkerProtocol::AppendInt(reply, int32_t(code.size()));
            reply += code;
        }
        for (const std::string* text : {&answer.decoder, &answer.error, &answer.leftOut}) {
            WorkerProtocol::AppendInt(reply, int32_t(text->size()));
            reply += *text;
        }
        CodeWire::AppendCodes(reply, answer.details);
        return WorkerProtocol::WriteAll(replies, WorkerProtocol::Frame(reply));
    }
    if (step == WorkerProtocol::Both) {
        LimitProcessorTimeFromNow(limitSeconds);
        InjectFault(step, path);
        const decoders::ZbarAnswer zbar = decoders::ScanWithZbar(path);
        std::string reply("Z");
        WorkerProtocol::AppendInt(reply, zbar.status);
        if (!WorkerProtocol::WriteAll(replies, WorkerProtocol::Frame(reply + zbar.output)))
            return false;
        if (!zbar.output.empty())
            return true;
    }
    LimitProcessorTimeFromNow(limitSeconds);
    InjectFault(WorkerProtocol::Reader, path);
    const decoders::ReaderAnswer answer = decoders::ReadWithReader(path);
    std::string reply("R");
    WorkerProtocol::AppendInt(reply, answer.status);
    WorkerProtocol::AppendInt(reply, int32_t(answer.text.size()));
    reply += answer.text;
    WorkerProtocol::AppendReaderExtras(reply, answer.error, answer.symbols);
    return WorkerProtocol::WriteAll(replies, WorkerProtocol::Frame(reply));
}
} // namespace

int main(int argc, char* argv[])
{
    const int limitSeconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 60;
    const int pdfDpi = argc >= 3 ? std::clamp(std::atoi(argv[2]), 10, 1200) : 300;
    // Replies go through a descriptor of their own; anything a decoder might
    // print goes nowhere instead of into the protocol.
    const int replies = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (replies < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
        return 70;
    ::close(null);
    SetWorkerLimits();
    KeepImageBuffers();

    std::string buffer;
    std::string request;
    while (ReadRequest(buffer, request)) {
        if (request.empty() ||
            (request[0] != WorkerProtocol::Both && request[0] != WorkerProtocol::Reader &&
             request[0] != WorkerProtocol::QrFirst &&
             request[0] != WorkerProtocol::QrFirstWithoutMicro))
            return 65;
        const auto step = static_cast<WorkerProtocol::Step>(request[0]);
        if (!Answer(replies, step, request.substr(1), limitSeconds, pdfDpi))
            return 74;
        TrimHeapAfterImage();
    }
    return 0;
}
