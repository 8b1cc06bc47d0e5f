// SPDX-License-Identifier: Apache-2.0
// The reader's own QR decoding, fed arbitrary sampled modules, codewords and
// erasure lists: what a damaged or hostile image can make the sampler hand it.

#include "QrDataSegments.h"
#include "QrSymbolDecoder.h"
#include "ReedSolomon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int version = 1 + data[1] % 40;
    const std::uint8_t* rest = data + 2;
    const std::size_t left = size - 2;
    switch (data[0] % 3) {
    case 0: {
        // A whole symbol; modules past the input's end sample as unsure light.
        SampledSymbol symbol;
        symbol.size = 17 + 4 * version;
        symbol.darkness.resize(std::size_t(symbol.size) * symbol.size, -0.01f);
        for (std::size_t i = 0; i < left && i < symbol.darkness.size(); ++i)
            symbol.darkness[i] = float(std::int8_t(rest[i])) / 16;
        SymbolDecodeStats stats;
        DecodeSampledSymbol(symbol, &stats);
        break;
    }
    case 1:
        DecodeDataSegments(std::vector<std::uint8_t>(rest, rest + left), version);
        break;
    default: {
        // A block, its check codeword count, reserve and erasures (any index).
        if (left < 3)
            return 0;
        const int ecCount = rest[0];
        const int reserve = rest[1] % 16;
        const std::size_t erasureCount = rest[2] % 64;
        if (left < 3 + erasureCount)
            return 0;
        std::vector<int> erasures;
        for (std::size_t i = 0; i < erasureCount; ++i)
            erasures.push_back(int(std::int8_t(rest[3 + i])));
        std::vector<std::uint8_t> block(rest + 3 + erasureCount, rest + left);
        CorrectBlock(block, ecCount, erasures, reserve);
        break;
    }
    }
    return 0;
}
