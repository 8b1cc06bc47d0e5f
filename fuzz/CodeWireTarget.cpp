// SPDX-License-Identifier: Apache-2.0
// The replies of the worker pipe, whole and the per-code records within
// them: whatever the bytes, reading stops within them, and what was read
// writes back as the same bytes.
#include "CodeWire.h"
#include "WorkerProtocol.h"

#include <cstdlib>

namespace
{
std::string Encoded(const WorkerProtocol::Reply& reply)
{
    using Kind = WorkerProtocol::Reply::Kind;
    switch (reply.kind) {
    case Kind::Unreadable:
        return WorkerProtocol::Encode(reply.unreadable);
    case Kind::Zbar:
        return WorkerProtocol::Encode(reply.zbar);
    case Kind::Reader:
        return WorkerProtocol::Encode(reply.reader);
    case Kind::QrFirst:
        return WorkerProtocol::Encode(reply.qrFirst);
    case Kind::CutShort:
    case Kind::Other:
        break;
    }
    return std::string();
}

void CheckCodes(const std::string& bytes)
{
    std::size_t at = 0;
    std::vector<DecodedCode> codes;
    const bool whole = CodeWire::TakeCodes(bytes, at, codes);
    if (at > bytes.size())
        std::abort();
    if (whole) {
        std::string again;
        CodeWire::AppendCodes(again, codes);
        if (again != bytes.substr(0, at))
            std::abort();
    }
}

void CheckReply(const std::string& bytes)
{
    using Kind = WorkerProtocol::Reply::Kind;
    const WorkerProtocol::Reply reply = WorkerProtocol::Decode(bytes);
    const std::string again = Encoded(reply);
    if (again.empty())
        return;
    // Replies without lengths in them come back whole; the others as what
    // was taken of them, which reads the same once more.
    if ((reply.kind == Kind::Unreadable || reply.kind == Kind::Zbar) && again != bytes)
        std::abort();
    const WorkerProtocol::Reply twice = WorkerProtocol::Decode(again);
    if (twice.kind != reply.kind || Encoded(twice) != again)
        std::abort();
    if (reply.kind == Kind::QrFirst &&
        (reply.qrFirst.details.size() != reply.qrFirst.codes.size() ||
         bytes.compare(0, again.size(), again) != 0))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckCodes(bytes);
    CheckReply(bytes);
    return 0;
}
