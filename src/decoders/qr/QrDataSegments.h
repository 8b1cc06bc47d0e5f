// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The text a QR code's corrected data codewords carry, as UTF-8: numeric,
// alphanumeric, byte (with ECI character sets, guessed without), kanji and
// GB 2312 segments, converted to text the way zxing's own reader does. None
// when the bit stream breaks its own rules, which after a correction usually
// means the correction went wrong.
// With `bytes`: the data bytes as stored (numeric and alphanumeric segments
// as ASCII, byte segments unconverted); with `eci`: the first ECI named, or -1.
std::optional<std::string> DecodeDataSegments(const std::vector<std::uint8_t>& codewords,
                                              int version, std::string* bytes = nullptr,
                                              int* eci = nullptr);
