// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <vector>

// A QR code's modules as sampled from an image: how dark each looked,
// positive for dark, its size how sure the sample is. Row by row, n x n.
struct SampledSymbol {
    int size = 0;
    std::vector<float> darkness;
};

struct SymbolDecodeStats {
    int corrected = 0; // codewords changed
    int erased = 0;    // codewords given up as erasures in the blocks that needed it
};

// What the decoding learnt of the symbol besides its text.
struct SymbolFacts {
    int version = 0;
    char ecLevel = 0; // 'L', 'M', 'Q' or 'H'
    std::string bytes;
    int eci = -1;
    bool transposed = false; // read across the diagonal: a mirrored symbol (set by the caller)
};

// Decodes the symbol's text (UTF-8) without any help from zxing's detector:
// format and version bits, unmasking, the blocks' Reed-Solomon correction,
// then the data segments. A block that does not correct blind is retried with
// its least sure codewords as erasures, which corrects up to twice as many.
std::optional<std::string> DecodeSampledSymbol(const SampledSymbol& symbol,
                                               SymbolDecodeStats* stats = nullptr,
                                               SymbolFacts* facts = nullptr);
