// SPDX-License-Identifier: Apache-2.0
#pragma once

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

inline void AppendInt(std::string& bytes, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline int32_t IntAt(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k)
        v |= uint32_t(static_cast<unsigned char>(bytes[offset + k])) << (8 * k);
    return static_cast<int32_t>(v);
}

inline std::string Frame(const std::string& payload)
{
    std::string frame;
    frame.reserve(payload.size() + 4);
    AppendInt(frame, int32_t(payload.size()));
    return frame + payload;
}

// Takes one complete frame off the front of buffer (from offset start);
// false when none is complete.
inline bool TakeFrame(std::string& buffer, std::string& payload)
{
    if (buffer.size() < 4)
        return false;
    const int32_t length = IntAt(buffer, 0);
    if (length < 0 || buffer.size() - 4 < size_t(length))
        return false;
    payload.assign(buffer, 4, size_t(length));
    buffer.erase(0, 4 + size_t(length));
    return true;
}

// What follows the text of an 'R' reply.
struct ReaderExtras {
    std::string error;
    std::vector<std::string> symbols;
};

inline void AppendReaderExtras(std::string& reply, const std::string& error,
                               const std::vector<std::string>& symbols)
{
    AppendInt(reply, int32_t(error.size()));
    reply += error;
    for (const std::string& symbol : symbols) {
        AppendInt(reply, int32_t(symbol.size()));
        reply += symbol;
    }
}

// Reads them from offset on; stops at the first length that does not fit.
inline void TakeReaderExtras(const std::string& reply, size_t offset, ReaderExtras& extras)
{
    bool first = true;
    while (offset + 4 <= reply.size()) {
        const int32_t length = IntAt(reply, offset);
        offset += 4;
        if (length < 0 || reply.size() - offset < size_t(length))
            return;
        std::string part = reply.substr(offset, size_t(length));
        offset += size_t(length);
        if (first)
            extras.error = std::move(part);
        else
            extras.symbols.push_back(std::move(part));
        first = false;
    }
}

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
