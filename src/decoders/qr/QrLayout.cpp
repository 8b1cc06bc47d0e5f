// SPDX-License-Identifier: Apache-2.0
#include "QrLayout.h"

#include <array>
#include <bitset>
#include <map>
#include <mutex>

namespace
{

// Check codewords per block and number of blocks, by level (L, M, Q, H) and
// version.
constexpr std::array<std::array<signed char, 41>, 4> EcPerBlock{{
    {-1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {-1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {-1, 17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};
constexpr std::array<std::array<signed char, 41>, 4> BlockCount{{
    {-1, 1, 1, 1,  1,  1,  2,  2,  2,  2,  4,  4,  4,  4,  4,  6,  6,  6,  6,  7, 8,
     8,  9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {-1, 1,  1,  1,  2,  2,  4,  4,  4,  5,  5,  5,  8,  9,  9,  10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {-1, 1,  1,  2,  2,  4,  4,  6,  6,  8,  8,  8,  10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {-1, 1,  1,  2,  4,  4,  4,  5,  6,  8,  8,  11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};

// Level bits as the format word carries them: L 01, M 00, Q 11, H 10.
constexpr std::array<int, 4> LevelBits{1, 0, 3, 2};

int Bch(int data, int bits, int generator, int generatorDegree)
{
    int value = data << generatorDegree;
    for (int i = bits + generatorDegree - 1; i >= generatorDegree; --i)
        if (value & (1 << i))
            value ^= generator << (i - generatorDegree);
    return (data << generatorDegree) | value;
}

int FormatWord(EcLevel level, int mask, int xorMask)
{
    return Bch(LevelBits[int(level)] << 3 | mask, 5, 0x537, 10) ^ xorMask;
}

int Distance(int a, int b)
{
    return int(std::bitset<32>(unsigned(a ^ b)).count());
}

std::vector<bool> FunctionModules(int version)
{
    const int n = DimensionOf(version);
    std::vector<bool> function(std::size_t(n) * n, false);
    auto fill = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x >= 0 && y >= 0 && x < n && y < n)
                    function[std::size_t(y) * n + x] = true;
    };
    // Finders with separators and the format bits beside them.
    fill(0, 0, 9, 9);
    fill(n - 8, 0, 8, 9);
    fill(0, n - 8, 9, 8);
    fill(6, 0, 1, n);
    fill(0, 6, n, 1);
    const std::vector<int> centres = AlignmentPositions(version);
    for (int cy : centres)
        for (int cx : centres)
            if (!((cx == 6 && cy == 6) || (cx == 6 && cy == n - 7) || (cx == n - 7 && cy == 6)))
                fill(cx - 2, cy - 2, 5, 5);
    if (version >= 7) {
        fill(n - 11, 0, 3, 6);
        fill(0, n - 11, 6, 3);
    }
    return function;
}

} // namespace

int DimensionOf(int version)
{
    return 17 + 4 * version;
}

std::vector<int> AlignmentPositions(int version)
{
    if (version < 2)
        return {};
    const int count = version / 7 + 2;
    const int last = DimensionOf(version) - 7;
    const int step = version == 32 ? 26 : (version * 4 + count * 2 + 1) / (count * 2 - 2) * 2;
    std::vector<int> positions(count);
    positions[0] = 6;
    for (int i = count - 1, p = last; i >= 1; --i, p -= step)
        positions[i] = p;
    return positions;
}

std::optional<FormatInfo> ReadFormatInfo(const std::vector<bool>& dark, int n, int xorMask)
{
    auto bit = [&](int x, int y) { return int(dark[std::size_t(y) * n + x]); };
    // Bit i of the word, most significant first as the encoder writes it.
    int first = 0, second = 0;
    for (int i = 0; i <= 5; ++i)
        first |= bit(8, i) << i;
    first |= bit(8, 7) << 6 | bit(8, 8) << 7 | bit(7, 8) << 8;
    for (int i = 9; i < 15; ++i)
        first |= bit(14 - i, 8) << i;
    for (int i = 0; i < 8; ++i)
        second |= bit(n - 1 - i, 8) << i;
    for (int i = 8; i < 15; ++i)
        second |= bit(8, n - 15 + i) << i;

    std::optional<FormatInfo> best;
    for (EcLevel level : {EcLevel::L, EcLevel::M, EcLevel::Q, EcLevel::H})
        for (int mask = 0; mask < 8; ++mask) {
            const int word = FormatWord(level, mask, xorMask);
            const int distance = std::min(Distance(word, first), Distance(word, second));
            if (!best || distance < best->distance)
                best = FormatInfo{level, mask, distance};
        }
    if (best->distance > 3)
        return std::nullopt;
    return best;
}

std::optional<int> ReadVersionInfo(const std::vector<bool>& dark, int n)
{
    auto bit = [&](int x, int y) { return int(dark[std::size_t(y) * n + x]); };
    int first = 0, second = 0;
    for (int i = 0; i < 18; ++i) {
        const int a = n - 11 + i % 3, b = i / 3;
        first |= bit(a, b) << i;
        second |= bit(b, a) << i;
    }
    int bestVersion = 0, bestDistance = 99;
    for (int version = 7; version <= 40; ++version) {
        const int word = Bch(version, 6, 0x1f25, 12);
        const int distance = std::min(Distance(word, first), Distance(word, second));
        if (distance < bestDistance)
            bestVersion = version, bestDistance = distance;
    }
    if (bestDistance > 3)
        return std::nullopt;
    return bestVersion;
}

bool MaskBit(int mask, int x, int y)
{
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

const std::vector<int>& DataModuleOrder(int version)
{
    static std::mutex lock;
    static std::map<int, std::vector<int>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    std::vector<int>& order = cache[version];
    if (!order.empty())
        return order;
    const int n = DimensionOf(version);
    const std::vector<bool> function = FunctionModules(version);
    // Two columns at a time from the right, up then down, stepping over the
    // vertical timing pattern.
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6)
            right = 5;
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < n; ++step) {
            const int y = upward ? n - 1 - step : step;
            for (int x : {right, right - 1})
                if (!function[std::size_t(y) * n + x])
                    order.push_back(y * n + x);
        }
    }
    // Remainder bits past the last whole codeword carry nothing.
    order.resize(order.size() / 8 * 8);
    return order;
}

BlockLayout BlocksOf(int version, EcLevel level)
{
    BlockLayout layout;
    const int total = int(DataModuleOrder(version).size()) / 8;
    const int blocks = BlockCount[int(level)][version];
    layout.ecCount = EcPerBlock[int(level)][version];
    layout.totalCodewords = total;
    const int shortLength = total / blocks;
    const int shortBlocks = blocks - total % blocks;
    for (int b = 0; b < blocks; ++b)
        layout.dataCounts.push_back(shortLength - layout.ecCount + (b >= shortBlocks));
    return layout;
}

std::vector<std::vector<int>> BlockIndices(const BlockLayout& layout)
{
    const int blocks = int(layout.dataCounts.size());
    int longest = 0;
    for (int count : layout.dataCounts)
        longest = std::max(longest, count);
    std::vector<std::vector<int>> indices(blocks);
    int next = 0;
    if (!layout.interleaved) {
        for (int b = 0; b < blocks; ++b)
            for (int i = 0; i < layout.dataCounts[b]; ++i)
                indices[b].push_back(next++);
        for (int b = 0; b < blocks; ++b)
            for (int i = 0; i < layout.ecCount; ++i)
                indices[b].push_back(next++);
        return indices;
    }
    // Data codewords go round the blocks, short blocks sitting out the last
    // round; then the check codewords the same way.
    for (int i = 0; i < longest; ++i)
        for (int b = 0; b < blocks; ++b)
            if (i < layout.dataCounts[b])
                indices[b].push_back(next++);
    for (int i = 0; i < layout.ecCount; ++i)
        for (int b = 0; b < blocks; ++b)
            indices[b].push_back(next++);
    return indices;
}
