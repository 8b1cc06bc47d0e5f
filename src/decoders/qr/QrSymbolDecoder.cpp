// SPDX-License-Identifier: Apache-2.0
#include "QrSymbolDecoder.h"

#include "QrDataSegments.h"
#include "QrLayout.h"
#include "QrModel1.h"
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
    return std::max(3, ecCount / 4);
}

// Corrects one block, blind first, then with ever more of its least sure
// codewords erased.
bool CorrectWithErasures(std::vector<std::uint8_t>& block, const std::vector<float>& confidence,
                         int ecCount, SymbolDecodeStats& stats)
{
    const int blind = CorrectBlock(block, ecCount, {});
    if (blind >= 0) {
        stats.corrected += blind;
        return true;
    }
    std::vector<int> order(block.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return confidence[a] < confidence[b]; });
    const int most = ecCount - Reserve(ecCount);
    for (int erased = std::max(2, most / 4); erased <= most; erased += std::max(1, most / 4)) {
        std::vector<int> erasures(order.begin(), order.begin() + erased);
        const int changed = CorrectBlock(block, ecCount, erasures, Reserve(ecCount));
        if (changed >= 0) {
            stats.corrected += changed;
            stats.erased += erased;
            return true;
        }
    }
    return false;
}

// The codewords at `order` under the format's mask, corrected block by block;
// the data codewords of all blocks in order, or none. The first `unused`
// bits are taken as zeros whatever the modules show.
std::optional<std::vector<std::uint8_t>>
CorrectedData(const SampledSymbol& symbol, const std::vector<bool>& dark, const FormatInfo& format,
              const std::vector<int>& order, const BlockLayout& layout, SymbolDecodeStats& counted,
              std::size_t unused = 0)
{
    const int n = symbol.size;
    std::vector<std::uint8_t> codewords(order.size() / 8, 0);
    std::vector<float> confidence(codewords.size(), INFINITY);
    for (std::size_t i = unused; i < order.size(); ++i) {
        const int module = order[i];
        const bool bit = dark[module] != MaskBit(format.mask, module % n, module / n);
        codewords[i / 8] |= std::uint8_t(bit << (7 - i % 8));
        confidence[i / 8] = std::min(confidence[i / 8], std::abs(symbol.darkness[module]));
    }
    if (layout.totalCodewords == 0 || layout.totalCodewords != int(codewords.size()))
        return std::nullopt;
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
        data.insert(data.end(), block.begin(), block.begin() + layout.dataCounts[b]);
    }
    return data;
}

// A Model 1 symbol: its four leading bits are the corner's, the segments
// follow them as in today's codes.
std::optional<std::string> DecodeModel1(const SampledSymbol& symbol, const std::vector<bool>& dark,
                                        int version, SymbolDecodeStats& counted, SymbolFacts* facts)
{
    if (version > Model1MaxVersion)
        return std::nullopt;
    const std::optional<FormatInfo> format = ReadFormatInfo(dark, symbol.size, Model1FormatMask);
    if (!format)
        return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> data =
        CorrectedData(symbol, dark, *format, Model1ModuleOrder(version),
                      Model1BlocksOf(version, format->level), counted, Model1CornerBits);
    if (!data || data->empty())
        return std::nullopt;
    std::vector<std::uint8_t> shifted(data->size());
    for (std::size_t i = 0; i < data->size(); ++i)
        shifted[i] =
            std::uint8_t((*data)[i] << 4 | (i + 1 < data->size() ? (*data)[i + 1] >> 4 : 0));
    if (!facts)
        return DecodeDataSegments(shifted, version);
    facts->version = version;
    facts->ecLevel = "LMQH"[int(format->level)];
    return DecodeDataSegments(shifted, version, &facts->bytes, &facts->eci);
}

std::optional<std::string> DecodeModel2(const SampledSymbol& symbol, const std::vector<bool>& dark,
                                        const FormatInfo& format, int version,
                                        SymbolDecodeStats& counted, SymbolFacts* facts)
{
    if (version >= 7) {
        const std::optional<int> stated = ReadVersionInfo(dark, symbol.size);
        if (stated && *stated != version)
            return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> data = CorrectedData(
        symbol, dark, format, DataModuleOrder(version), BlocksOf(version, format.level), counted);
    if (!data)
        return std::nullopt;
    if (!facts)
        return DecodeDataSegments(*data, version);
    facts->version = version;
    facts->ecLevel = "LMQH"[int(format.level)];
    return DecodeDataSegments(*data, version, &facts->bytes, &facts->eci);
}

} // namespace

std::optional<std::string> DecodeSampledSymbol(const SampledSymbol& symbol,
                                               SymbolDecodeStats* stats, SymbolFacts* facts)
{
    const int n = symbol.size;
    if (n < 21 || n > 177 || (n - 17) % 4 != 0 ||
        symbol.darkness.size() != std::size_t(n) * std::size_t(n))
        return std::nullopt;
    const int version = (n - 17) / 4;
    std::vector<bool> dark(symbol.darkness.size());
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = symbol.darkness[i] > 0;
    SymbolDecodeStats local;
    SymbolDecodeStats& counted = stats ? *stats : local;
    const std::optional<FormatInfo> format = ReadFormatInfo(dark, n);
    // The two models' format words can lie a few bits apart, so a damaged
    // word may look nearer the other model's: the nearer model first, then
    // the other.
    const std::optional<FormatInfo> model1 =
        version <= Model1MaxVersion ? ReadFormatInfo(dark, n, Model1FormatMask) : std::nullopt;
    const bool model1First = model1 && (!format || model1->distance < format->distance);
    if (model1First)
        if (std::optional<std::string> text = DecodeModel1(symbol, dark, version, counted, facts))
            return text;
    if (!format)
        return std::nullopt;
    std::optional<std::string> text = DecodeModel2(symbol, dark, *format, version, counted, facts);
    if (!text && model1 && !model1First)
        return DecodeModel1(symbol, dark, version, counted, facts);
    return text;
}
