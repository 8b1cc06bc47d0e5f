// SPDX-License-Identifier: Apache-2.0
#include "QrModel1.h"

#include <array>
#include <map>
#include <mutex>

namespace
{

struct Model1Blocks {
    int ecCount;   // check codewords per block
    int blocks;    // all of the same length
    int dataCount; // data codewords per block
};

// By version (1-14), then level L, M, Q, H.
constexpr std::array<std::array<Model1Blocks, 4>, Model1MaxVersion> Model1Table{{
    {{{7, 1, 19}, {10, 1, 16}, {13, 1, 13}, {17, 1, 9}}},
    {{{10, 1, 36}, {16, 1, 30}, {22, 1, 24}, {30, 1, 16}}},
    {{{15, 1, 57}, {28, 1, 44}, {36, 1, 36}, {48, 1, 24}}},
    {{{20, 1, 80}, {40, 1, 60}, {50, 1, 50}, {66, 1, 34}}},
    {{{26, 1, 108}, {52, 1, 82}, {66, 1, 68}, {44, 2, 23}}},
    {{{34, 1, 136}, {32, 2, 53}, {42, 2, 43}, {56, 2, 29}}},
    {{{42, 1, 170}, {40, 2, 66}, {52, 2, 54}, {46, 3, 24}}},
    {{{24, 2, 104}, {48, 2, 80}, {64, 2, 64}, {56, 3, 29}}},
    {{{30, 2, 123}, {60, 2, 93}, {50, 3, 52}, {68, 3, 34}}},
    {{{34, 2, 145}, {68, 2, 111}, {58, 3, 61}, {58, 4, 31}}},
    {{{40, 2, 168}, {40, 4, 64}, {52, 4, 52}, {54, 5, 29}}},
    {{{46, 2, 192}, {46, 4, 73}, {58, 4, 61}, {62, 5, 33}}},
    {{{36, 3, 144}, {52, 4, 83}, {66, 4, 69}, {58, 6, 32}}},
    {{{40, 3, 163}, {60, 4, 92}, {60, 5, 62}, {66, 6, 35}}},
}};

std::vector<int> BuildOrder(int version)
{
    const int n = DimensionOf(version);
    std::vector<int> order;
    // A codeword of `width` x (8 / width) modules whose most significant bit
    // sits at (x, y), filled leftwards, then upwards.
    auto codeword = [&](int x, int y, int width) {
        for (int b = 0; b < 8; ++b)
            order.push_back((y - b / width) * n + (x - b % width));
    };
    // Column groups from the right: two of tall codewords beside the right
    // edge, then the horizontal ones across the middle, then four tall ones
    // left of the vertical timing column.
    const int groups = n / 4 + 3;
    for (int g = 0; g < groups; ++g) {
        if (g <= 1) {
            const int rows = (n - 8) / 4;
            for (int i = 0; i < rows; ++i) {
                // The right edge's extension patterns take every other slot.
                if (g == 0 && i % 2 == 0 && i > 0 && i < rows - 1)
                    continue;
                codeword(n - 1 - 2 * g, n - 1 - 4 * i, 2);
            }
        } else if (groups - g <= 4) {
            const int fromLeft = groups - g - 1;
            // The group next to the timing column steps over it.
            const int x = fromLeft * 2 + 1 + (fromLeft == 3 ? 1 : 0);
            const int rows = (n - 16) / 4;
            for (int i = 0; i < rows; ++i)
                codeword(x, n - 9 - 4 * i, 2);
        } else {
            const int rows = n / 2;
            for (int i = 0; i < rows; ++i) {
                // The top-right finder with its separator and format bits.
                if (g == 2 && i >= rows - 4)
                    continue;
                // Bottom-edge extension patterns.
                if (i == 0 && g % 2 == 1 && g + 1 != groups - 4)
                    continue;
                // Above the horizontal timing row, one row higher.
                const int y = n - 1 - 2 * i - (i >= rows - 3 ? 1 : 0);
                codeword(n - 5 - (g - 2) * 4, y, 4);
            }
        }
    }
    return order;
}

} // namespace

const std::vector<int>& Model1ModuleOrder(int version)
{
    static std::mutex lock;
    static std::map<int, std::vector<int>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    std::vector<int>& order = cache[version];
    if (order.empty())
        order = BuildOrder(version);
    return order;
}

BlockLayout Model1BlocksOf(int version, EcLevel level)
{
    BlockLayout layout;
    if (version < 1 || version > Model1MaxVersion)
        return layout;
    const Model1Blocks& row = Model1Table[version - 1][int(level)];
    layout.ecCount = row.ecCount;
    layout.dataCounts.assign(row.blocks, row.dataCount);
    layout.totalCodewords = row.blocks * (row.ecCount + row.dataCount);
    layout.interleaved = false;
    return layout;
}
