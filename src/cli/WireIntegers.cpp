// SPDX-License-Identifier: Apache-2.0
#include "WireIntegers.h"

namespace WorkerProtocol
{
// Appends the low byte first: 0x01020304 goes out as 04 03 02 01, so both ends agree whatever the
// machine's byte order.
void AppendInt(std::string& bytes, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::int32_t IntAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v |= std::uint32_t(static_cast<unsigned char>(bytes[offset + k])) << (8 * k);
    return static_cast<std::int32_t>(v);
}
} // namespace WorkerProtocol
