// SPDX-License-Identifier: Apache-2.0
#include "BlurEqualiser.h"

#include "LinearSolve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

constexpr std::size_t Terms = 4; // own module, edge neighbours, corner neighbours, offset

} // namespace

// Sets each module to ±1, fits blur weights to the fixed modules by least squares, then re-solves
// the data modules against their neighbours.
SampledSymbol Equalised(const SampledSymbol& symbol, const std::vector<signed char>& known)
{
    const int n = symbol.size;
    // Row-major index into the n×n module arrays.
    auto at = [n](int x, int y) { return std::size_t(y) * n + x; };
    // Outside the symbol is the light quiet zone.
    auto value = [&](const std::vector<float>& m, int x, int y) {
        return x < 0 || y < 0 || x >= n || y >= n ? -1.0 : double(m[at(x, y)]);
    };
    std::vector<float> estimate(symbol.darkness.size());
    // Fixed modules take their colour. Data modules take the sign of their sample, and a sample of
    // exactly zero counts as light.
    for (std::size_t i = 0; i < estimate.size(); ++i)
        estimate[i] = known[i] < 0 ? (symbol.darkness[i] > 0 ? 1.f : -1.f) : known[i] ? 1.f : -1.f;

    auto sums = [&](const std::vector<float>& m, int x, int y) {
        return std::pair{value(m, x - 1, y) + value(m, x + 1, y) + value(m, x, y - 1) +
                             value(m, x, y + 1),
                         value(m, x - 1, y - 1) + value(m, x + 1, y - 1) + value(m, x - 1, y + 1) +
                             value(m, x + 1, y + 1)};
    };
    // True when no in-symbol module of the 3×3 block around (x, y) is data.
    auto fullyKnown = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < n && py < n && known[at(px, py)] < 0)
                    return false;
            }
        return true;
    };

    // sample = own * m + edge * (edge neighbours) + corner * (corners) + offset
    std::array<std::array<double, Terms + 1>, Terms> normal{};
    int equations = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Only modules whose whole neighbourhood is fixed contribute, so every regressor is an
            // exact colour, not a guess.
            if (known[at(x, y)] < 0 || !fullyKnown(x, y))
                continue;
            const auto [edge, corner] = sums(estimate, x, y);
            const std::array<double, Terms + 1> row{estimate[at(x, y)], edge, corner, 1,
                                                    symbol.darkness[at(x, y)]};
            // Accumulates the normal equations AᵀA with Aᵀb in the last column.
            for (std::size_t r = 0; r < Terms; ++r)
                for (std::size_t c = 0; c <= Terms; ++c)
                    normal[r][c] += row[r] * row[c];
            ++equations;
        }
    std::array<double, Terms> fit{};
    // Own weight ≤ 0 would flip colours or divide by zero below.
    if (equations < 40 || !SolveLinear<Terms>(normal, fit) || fit[0] <= 0)
        return symbol;
    const double own = fit[0], edge = fit[1], corner = fit[2], offset = fit[3];

    // A few rounds of solving each data module for its own share, given its
    // neighbours' current estimates; fixed modules keep their colours.
    SampledSymbol out = symbol;
    for (int round = 0; round < 4; ++round) {
        // Each round reads only the previous estimate, so scan order does not matter.
        std::vector<float> next = estimate;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (known[at(x, y)] >= 0)
                    continue;
                const auto [edges, corners] = sums(estimate, x, y);
                // With sample 0.2, offset 0, edge 0.1, corner 0.05, all neighbours dark (sums 4
                // and 4) and own 0.5, the share is (0.2 − 0.4 − 0.2) / 0.5 = −0.8, which is light.
                const double share =
                    (symbol.darkness[at(x, y)] - offset - edge * edges - corner * corners) / own;
                // The output keeps the unclamped share, while the estimate that feeds the
                // neighbours is held to [−1, 1].
                out.darkness[at(x, y)] = float(share);
                next[at(x, y)] = float(std::clamp(share, -1.0, 1.0));
            }
        estimate = next;
    }
    // Fixed modules end at exact ±1 whatever was sampled.
    for (std::size_t i = 0; i < known.size(); ++i)
        if (known[i] >= 0)
            out.darkness[i] = known[i] ? 1.f : -1.f;
    return out;
}
