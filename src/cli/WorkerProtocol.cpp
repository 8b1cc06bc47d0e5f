// SPDX-License-Identifier: Apache-2.0
#include "WorkerProtocol.h"

#include "CodeWire.h"
#include "WireValues.h"

namespace WorkerProtocol
{
namespace
{
bool DecodeQrFirst(const std::string& payload, QrFirstReply& reply)
{
    std::size_t at = 1; // past the step byte
    WireReader in(payload, at);
    std::int32_t count = 0;
    // count must not be negative; each code string is then taken into a new element of codes.
    if (!in.take(reply.status) || !in.take(count) || count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i)
        if (!in.take(reply.codes.emplace_back()))
            return false;
    // The records must number exactly count, matching details to codes one by one; a payload with
    // 2 codes but 1 record gives false.
    return in.take(reply.decoder) && in.take(reply.error) && in.take(reply.leftOut) &&
           CodeWire::TakeCodes(payload, at, reply.details) &&
           reply.details.size() == std::size_t(count);
}

bool DecodeReader(const std::string& payload, ReaderReply& reply)
{
    std::size_t at = 1; // past the step byte
    WireReader in(payload, at);
    // Only the status and the text are required.
    if (!in.take(reply.status) || !in.take(reply.text))
        return false;
    // The error and each code's data follow; an older worker sent fewer, so
    // whatever is whole is taken.
    std::string part;
    // The first whole string becomes the error and every later one a symbol; the loop stops at the
    // first string that is not whole, and any bytes after it are ignored.
    for (bool first = true; in.take(part); first = false) {
        if (first)
            reply.error = std::move(part);
        else
            reply.symbols.push_back(std::move(part));
    }
    return true;
}
} // namespace

std::string Frame(const std::string& payload)
{
    std::string frame;
    frame.reserve(payload.size() + 4);
    // The length counts only the payload: a 10-byte payload yields a 14-byte frame beginning 0A 00
    // 00 00.
    AppendInt(frame, std::int32_t(payload.size()));
    return frame + payload;
}

bool TakeFrame(std::string& buffer, std::string& payload)
{
    if (buffer.size() < 4)
        return false;
    const std::int32_t length = IntAt(buffer, 0);
    // A frame whose body has not fully arrived stays in the buffer untouched; for example, a
    // length of 100 with 60 bytes behind it returns false until the rest comes.
    if (length < 0 || buffer.size() - 4 < std::size_t(length))
        return false;
    payload.assign(buffer, 4, std::size_t(length));
    // The header and the body go together, leaving the next frame, if any, at the front.
    buffer.erase(0, 4 + std::size_t(length));
    return true;
}

std::string Encode(const Request& request)
{
    return char(request.step) + request.path;
}

bool Decode(const std::string& payload, Request& request)
{
    if (payload.empty())
        return false;
    // The step byte must be one of the four known values; the path is whatever follows, possibly
    // empty.
    switch (payload[0]) {
    case Both:
    case Reader:
    case QrFirst:
    case QrFirstWithoutMicro:
        request.step = static_cast<Step>(payload[0]);
        request.path = payload.substr(1);
        return true;
    default:
        return false;
    }
}

std::string Encode(const UnreadableReply& reply)
{
    return "U" + reply.reason;
}

std::string Encode(const ZbarReply& reply)
{
    std::string bytes("Z");
    AppendInt(bytes, reply.status);
    // The output carries no length of its own: it runs to the end of the payload.
    return bytes + reply.output;
}

std::string Encode(const ReaderReply& reply)
{
    std::string bytes("R");
    AppendInt(bytes, reply.status);
    AppendString(bytes, reply.text);
    AppendString(bytes, reply.error);
    for (const std::string& symbol : reply.symbols)
        AppendString(bytes, symbol);
    return bytes;
}

std::string Encode(const QrFirstReply& reply)
{
    std::string bytes("Q");
    AppendInt(bytes, reply.status);
    AppendInt(bytes, std::int32_t(reply.codes.size()));
    for (const std::string& code : reply.codes)
        AppendString(bytes, code);
    AppendString(bytes, reply.decoder);
    AppendString(bytes, reply.error);
    AppendString(bytes, reply.leftOut);
    CodeWire::AppendCodes(bytes, reply.details);
    return bytes;
}

Reply Decode(const std::string& payload)
{
    Reply reply;
    // An empty payload gets tag '\0' and so stays Other.
    const char tag = payload.empty() ? '\0' : payload[0];
    if (tag == 'U') {
        reply.kind = Reply::Kind::Unreadable;
        reply.unreadable.reason = payload.substr(1);
    } else if (tag == 'Z' && payload.size() >= 5) {
        reply.kind = Reply::Kind::Zbar;
        reply.zbar.status = IntAt(payload, 1);
        reply.zbar.output = payload.substr(5);
    } else if (tag == 'R' && payload.size() >= 9) {
        reply.kind =
            DecodeReader(payload, reply.reader) ? Reply::Kind::Reader : Reply::Kind::CutShort;
    } else if (tag == 'Q') {
        reply.kind =
            DecodeQrFirst(payload, reply.qrFirst) ? Reply::Kind::QrFirst : Reply::Kind::CutShort;
    }
    return reply;
}
} // namespace WorkerProtocol
