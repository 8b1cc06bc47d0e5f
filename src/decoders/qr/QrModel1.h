// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "QrLayout.h"

#include <vector>

// QR Code Model 1, the format's first edition (versions 1 to 14): the same
// finders, timing rows and format bits as today's codes, but no alignment
// patterns, a different XOR mask on the format word, its own block table,
// and codewords laid out as 2x4 and 4x2 module blocks instead of the
// zigzag. Still printed on old labels and in some archives.

constexpr int Model1MaxVersion = 14;
// The format word's XOR mask that marks a Model 1 symbol.
constexpr int Model1FormatMask = 0x2825;

// Module indices (y * n + x) of the codewords' bits in reading order, 8 per
// codeword, most significant bit first. The first codeword's four leading
// bits sit in the bottom-right corner and carry nothing.
const std::vector<int>& Model1ModuleOrder(int version);
constexpr int Model1CornerBits = 4;

BlockLayout Model1BlocksOf(int version, EcLevel level);
