// SPDX-License-Identifier: Apache-2.0
#include "CodeWire.h"

#include "WireValues.h"

#include <cstdint>

namespace
{
// A record's strings never come near this; a length past it is a broken pipe.
constexpr std::uint32_t MostBytes = 64u << 20;
// More codes than a page can hold pixels for.
constexpr std::uint32_t MostCodes = 1u << 20;

using WorkerProtocol::AppendInt;
using WorkerProtocol::AppendString;
} // namespace

namespace CodeWire
{
// Writes the count, then each code's fields in exactly the order TakeCodes reads them back.
// Adding, dropping or moving a field here needs the same change there, or every field after it in
// the stream is read as the wrong one.
void AppendCodes(std::string& bytes, const std::vector<DecodedCode>& codes)
{
    AppendInt(bytes, std::int32_t(codes.size()));
    for (const DecodedCode& code : codes) {
        AppendString(bytes, code.bytes);
        AppendString(bytes, code.text);
        AppendInt(bytes, code.isText);
        AppendString(bytes, code.textEncoding);
        AppendInt(bytes, code.eci);
        AppendInt(bytes, code.hasCorners);
        // An x and a y are written for every entry of corners, whatever hasCorners says, so each
        // record carries the same corner fields and the reader needs no branch.
        for (const DecodedCode::Point& corner : code.corners) {
            AppendInt(bytes, corner.x);
            AppendInt(bytes, corner.y);
        }
        AppendInt(bytes, code.microQr);
        AppendInt(bytes, code.version);
        AppendString(bytes, code.ecLevel);
        AppendString(bytes, code.decoder);
        AppendString(bytes, code.attempt);
        AppendInt(bytes, code.page);
    }
}

bool TakeCodes(const std::string& bytes, std::size_t& at, std::vector<DecodedCode>& codes)
{
    // The reader works on `at` and refuses any string longer than MostBytes, so a damaged length
    // fails instead of allocating gigabytes.
    WorkerProtocol::WireReader in(bytes, at, MostBytes);
    std::uint32_t count = 0;
    // The count is checked against MostCodes before any code is built, so a damaged count ends the
    // read at once instead of looping over millions of empty records.
    if (!in.take(count) || count > MostCodes)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        DecodedCode code;
        bool whole = in.take(code.bytes) && in.take(code.text) && in.take(code.isText) &&
                     in.take(code.textEncoding) && in.take(code.eci) && in.take(code.hasCorners);
        for (DecodedCode::Point& corner : code.corners)
            whole = whole && in.take(corner.x) && in.take(corner.y);
        whole = whole && in.take(code.microQr) && in.take(code.version) && in.take(code.ecLevel) &&
                in.take(code.decoder) && in.take(code.attempt) && in.take(code.page);
        // A record cut short, a version outside 0 to 40 or a page below 1 ends the read with
        // false; codes pushed before it stay in codes.
        if (!whole || code.version < 0 || code.version > 40 || code.page < 1)
            return false;
        codes.push_back(std::move(code));
    }
    return true;
}
} // namespace CodeWire
