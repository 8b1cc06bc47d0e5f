// SPDX-License-Identifier: Apache-2.0
#include "WireValues.h"

namespace WorkerProtocol
{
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

// The length goes first as a 32-bit integer, so a 3-byte string takes 7 bytes on the wire.
void AppendString(std::string& bytes, const std::string& value)
{
    AppendInt(bytes, std::int32_t(value.size()));
    bytes += value;
}

bool WireReader::take(std::uint32_t& value)
{
    // m_at is checked against the size before subtracting, so the subtraction cannot wrap; with
    // fewer than four bytes left, take fails and m_at stays where it was.
    if (m_at > m_bytes.size() || m_bytes.size() - m_at < 4)
        return false;
    value = static_cast<std::uint32_t>(IntAt(m_bytes, m_at));
    m_at += 4;
    return true;
}

bool WireReader::take(std::int32_t& value)
{
    std::uint32_t raw = 0;
    if (!take(raw))
        return false;
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool WireReader::take(bool& value)
{
    std::uint32_t raw = 0;
    // Any value above 1 fails, so a stray value cannot pass as true.
    if (!take(raw) || raw > 1)
        return false;
    value = raw == 1;
    return true;
}

bool WireReader::take(std::string& value)
{
    std::int32_t length = 0;
    // A negative length, one above m_mostBytes, or one longer than what remains fails; the
    // length's four bytes stay consumed, since m_at has already moved past them.
    if (!take(length) || length < 0 || std::size_t(length) > m_mostBytes ||
        m_bytes.size() - m_at < std::size_t(length))
        return false;
    value.assign(m_bytes, m_at, std::size_t(length));
    m_at += std::size_t(length);
    return true;
}
} // namespace WorkerProtocol
