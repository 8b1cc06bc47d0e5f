// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// The worker pipe's values: integers as 32 bits, little-endian, whatever the
// machine; strings as such a length and the bytes. The messages
// (WorkerProtocol.h) and each code's record (CodeWire.h) are made of them.
namespace WorkerProtocol
{
void AppendInt(std::string& bytes, std::int32_t value);
// The four bytes at offset, which must be within bytes.
std::int32_t IntAt(const std::string& bytes, std::size_t offset);
void AppendString(std::string& bytes, const std::string& value);

// Reads values front to back from `at` on, moving `at` past each; every take
// fails once the bytes run out. A string longer than mostBytes fails too.
class WireReader
{
public:
    WireReader(const std::string& bytes, std::size_t& at,
               std::size_t mostBytes = std::numeric_limits<std::size_t>::max())
        : m_bytes(bytes), m_at(at), m_mostBytes(mostBytes)
    {
    }
    bool take(std::uint32_t& value);
    bool take(std::int32_t& value);
    // Only 0 and 1.
    bool take(bool& value);
    bool take(std::string& value);

private:
    const std::string& m_bytes;
    std::size_t& m_at;
    std::size_t m_mostBytes;
};
} // namespace WorkerProtocol
