// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodedCode.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

// The pipe protocol between quelmora-scan and its decoding workers
// (quelmora-scan-worker, beside it). Every message is a frame: a 32-bit
// little-endian length, then that many bytes.
//
// Request (main -> worker): one byte naming the steps, then the image path.
// Several requests may be on their way to one worker; it answers in order.
// Replies (worker -> main), per request:
//   'U' + reason                  the file cannot be opened for reading; nothing ran
//   'Z' + status + output         the barcode tool's way: exit status (32 bits), output
//   'R' + status + n + text + m + error + symbols
//                                 the reader's way (n, m: lengths of text and error,
//                                 32 bits; then each code's data: length + bytes)
//   'Q' + status + count + count x (n + data) + n + decoder + n + error + n + left out
//       + codes                   the QR-first engine: each code's data, the
//                                 decoder that read them, why the image could
//                                 not be read (if so), which frames or pages
//                                 its bounds left unread, then each code's
//                                 record (CodeWire.h)
// Steps 'b': zbar's way, then the reader's way when zbar wrote nothing at all
// (the window's text rules, applied by the main process, never take such an
// output as a text; should they decline an output that is not empty, the main
// process asks for the reader's way with 'r'). 'Z' goes out before the
// reader runs, so when a worker dies the main process knows in which decoder.
// Step 'q': the QR-first engine alone; 'm': the same without looking for
// Micro QR codes (after 'q' crashed on the image).
namespace WorkerProtocol
{
enum Step : char { Both = 'b', Reader = 'r', QrFirst = 'q', QrFirstWithoutMicro = 'm' };

struct Request {
    Step step = Both;
    std::string path;
};

struct UnreadableReply {
    std::string reason;
};
struct ZbarReply {
    std::int32_t status = 0;
    std::string output;
};
struct ReaderReply {
    std::int32_t status = 0;
    std::string text;
    std::string error;
    std::vector<std::string> symbols;
};
struct QrFirstReply {
    std::int32_t status = 0; // QRCode's statuses
    std::vector<std::string> codes;
    std::string decoder;
    std::string error;
    std::string leftOut;
    std::vector<DecodedCode> details; // as many as codes
};

// One reply as read. A reply of a kind this program asks for that does not
// hold what its kind must is CutShort; an unknown kind is Other.
struct Reply {
    enum class Kind { Unreadable, Zbar, Reader, QrFirst, CutShort, Other };
    Kind kind = Kind::Other;
    UnreadableReply unreadable;
    ZbarReply zbar;
    ReaderReply reader;
    QrFirstReply qrFirst;
};

// Payloads (unframed).
std::string Encode(const Request& request);
// False for an empty request or an unknown step.
bool Decode(const std::string& payload, Request& request);
std::string Encode(const UnreadableReply& reply);
std::string Encode(const ZbarReply& reply);
std::string Encode(const ReaderReply& reply);
std::string Encode(const QrFirstReply& reply);
Reply Decode(const std::string& payload);

std::string Frame(const std::string& payload);

// Takes one complete frame off the front of buffer; false when none is
// complete.
bool TakeFrame(std::string& buffer, std::string& payload);

// Writes all of bytes to a pipe, on through interrupted writes; false when
// the other end is gone or the write fails.
inline bool WriteAll(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= size_t(n);
    }
    return true;
}
} // namespace WorkerProtocol
