// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The worker pipe's integers: 32 bits, little-endian, whatever the machine.
// The messages (WorkerProtocol.h) and each code's record (CodeWire.h) both
// use them.
namespace WorkerProtocol
{
void AppendInt(std::string& bytes, std::int32_t value);
// The four bytes at offset, which must be within bytes.
std::int32_t IntAt(const std::string& bytes, std::size_t offset);
} // namespace WorkerProtocol
