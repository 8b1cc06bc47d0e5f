// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <vector>

// Where a QR code of a given version keeps its parts: the fixed patterns, the
// format bits, and the order its data modules are read in.

enum class EcLevel { L, M, Q, H };

int DimensionOf(int version);
// Centres of the alignment patterns along one axis, in modules.
std::vector<int> AlignmentPositions(int version);

struct FormatInfo {
    EcLevel level;
    int mask;
    int distance; // bits that disagreed with the nearest valid format word
};

// The XOR mask on the format word of today's (Model 2) codes.
constexpr int Model2FormatMask = 0x5412;

// The format word nearest either of the symbol's two copies, given the dark
// modules of an n x n symbol; none beyond 3 differing bits.
std::optional<FormatInfo> ReadFormatInfo(const std::vector<bool>& dark, int n,
                                         int xorMask = Model2FormatMask);
// The version word (versions 7 and up) nearest either copy; none beyond 3 bits.
std::optional<int> ReadVersionInfo(const std::vector<bool>& dark, int n);

// Whether the mask inverts module (x, y).
bool MaskBit(int mask, int x, int y);

// Module indices (y * n + x) of the data bits in reading order, 8 per codeword.
const std::vector<int>& DataModuleOrder(int version);

struct BlockLayout {
    int ecCount = 0;             // check codewords per block
    std::vector<int> dataCounts; // data codewords of each block
    int totalCodewords = 0;      // all blocks together
    // Model 2 deals codewords round the blocks; Model 1 writes each block's
    // data codewords in one run, then each block's check codewords.
    bool interleaved = true;
};
BlockLayout BlocksOf(int version, EcLevel level);

// Splits the interleaved codewords into blocks (data then check codewords),
// and gives each block's codeword indices into the interleaved sequence.
std::vector<std::vector<int>> BlockIndices(const BlockLayout& layout);
