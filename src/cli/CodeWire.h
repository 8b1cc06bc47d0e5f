// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodedCode.h"

#include <cstddef>
#include <string>
#include <vector>

// Each code's record on the worker pipe (WorkerProtocol.h): a count, then
// per code its fields in a fixed order, strings as a 32-bit little-endian
// length and the bytes, numbers as 32-bit little-endian integers.
namespace CodeWire
{
void AppendCodes(std::string& bytes, const std::vector<DecodedCode>& codes);
// Reads the records from `at` on and moves `at` past them; false (codes
// partly filled) when they are cut short or a number is out of its range.
bool TakeCodes(const std::string& bytes, std::size_t& at, std::vector<DecodedCode>& codes);
} // namespace CodeWire
