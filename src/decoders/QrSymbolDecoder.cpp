// SPDX-License-Identifier: Apache-2.0
#include "QrSymbolDecoder.h"

#include "QrDataSegments.h"
#include "QrLayout.h"
#include "ReedSolomon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace
{

// Check codewords that erasure decoding leaves unused: without them any
// block "corrects" once enough of it is erased, and noise would read as text.
int Reserve(int ecCount)
{
    // A quarter of the check codewords, but never fewer than 3: 26 gives 6, and 10 gives 3.
    return std::max(3, ecCount / 4);
}

// Corrects one block, blind first, then with ever more of its least sure
// codewords erased.
bool CorrectWithErasures(std::vector<std::uint8_t>& block, const std::vector<float>& confidence,
                         int ecCount, SymbolDecodeStats& stats)
{
    // An empty erasure list means a plain correction. A negative result is failure; otherwise it
    // is counted as corrections.
    const int blind = CorrectBlock(block, ecCount, {});
    if (blind >= 0) {
        stats.corrected += blind;
        return true;
    }
    std::vector<int> order(block.size());
    std::iota(order.begin(), order.end(), 0);
    // Least sure first, so the first k indices are the k weakest codewords. Ties keep block order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return confidence[a] < confidence[b]; });
    const int most = ecCount - Reserve(ecCount);
    // From a quarter of `most` up to `most`, in quarter steps. For ecCount 26, with reserve 6 and
    // most 20, it tries 5, 10, 15, 20. For ecCount 10, with most 7, it tries 2 through 7.
    for (int erased = std::max(2, most / 4); erased <= most; erased += std::max(1, most / 4)) {
        std::vector<int> erasures(order.begin(), order.begin() + erased);
        // The reserve is handed to CorrectBlock along with the erasures.
        const int changed = CorrectBlock(block, ecCount, erasures, Reserve(ecCount));
        if (changed >= 0) {
            stats.corrected += changed;
            stats.erased += erased;
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> DecodeSampledSymbol(const SampledSymbol& symbol,
                                               SymbolDecodeStats* stats, SymbolFacts* facts)
{
    const int n = symbol.size;
    // The size must be 21..177 in steps of 4, which is versions 1 to 40, and darkness must hold
    // one value per module.
    if (n < 21 || n > 177 || (n - 17) % 4 != 0 ||
        symbol.darkness.size() != std::size_t(n) * std::size_t(n))
        return std::nullopt;
    const int version = (n - 17) / 4;
    std::vector<bool> dark(symbol.darkness.size());
    // The sign of darkness gives the module's colour; its magnitude is used below as confidence.
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = symbol.darkness[i] > 0;
    // Version information is read only from version 7 up. A readable one that disagrees with the
    // size rejects the symbol.
    if (version >= 7) {
        const std::optional<int> stated = ReadVersionInfo(dark, n);
        if (stated && *stated != version)
            return std::nullopt;
    }
    const std::optional<FormatInfo> format = ReadFormatInfo(dark, n);
    if (!format)
        return std::nullopt;

    const std::vector<int>& order = DataModuleOrder(version);
    std::vector<std::uint8_t> codewords(order.size() / 8, 0);
    std::vector<float> confidence(codewords.size(), INFINITY);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int module = order[i];
        // The mask is undone by comparing the module with the mask bit. Bits fill each codeword
        // most significant first: bit 10 lands in codeword 1 at shift 5.
        const bool bit = dark[module] != MaskBit(format->mask, module % n, module / n);
        codewords[i / 8] |= std::uint8_t(bit << (7 - i % 8));
        // A codeword is only as sure as its weakest module.
        confidence[i / 8] = std::min(confidence[i / 8], std::abs(symbol.darkness[module]));
    }

    const BlockLayout layout = BlocksOf(version, format->level);
    // The format's level must give the same codeword count as the module order, or the symbol is
    // rejected.
    if (layout.totalCodewords != int(codewords.size()))
        return std::nullopt;
    SymbolDecodeStats local;
    // Statistics go to the caller's struct when given, otherwise to a discarded local.
    SymbolDecodeStats& counted = stats ? *stats : local;
    std::vector<std::uint8_t> data;
    const std::vector<std::vector<int>> blocks = BlockIndices(layout);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        std::vector<std::uint8_t> block;
        std::vector<float> sure;
        for (int index : blocks[b]) {
            block.push_back(codewords[index]);
            sure.push_back(confidence[index]);
        }
        if (!CorrectWithErasures(block, sure, layout.ecCount, counted))
            return std::nullopt;
        // Only each block's data codewords are kept, in block order, for segment decoding.
        data.insert(data.end(), block.begin(), block.begin() + layout.dataCounts[b]);
    }
    if (!facts)
        return DecodeDataSegments(data, version);
    facts->version = version;
    // The level's numeric value indexes the letters.
    facts->ecLevel = "LMQH"[int(format->level)];
    return DecodeDataSegments(data, version, &facts->bytes, &facts->eci);
}
