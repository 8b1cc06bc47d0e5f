// SPDX-License-Identifier: Apache-2.0
#include "SymbolLevels.h"

#include "LinearSolve.h"

#include <array>
#include <optional>

namespace
{

using Plane = std::array<double, 3>; // level = a + b x + c y

// Least squares through the normal equations; nothing when they are singular
// (all points on one line).
std::optional<Plane> FitPlane(const std::array<std::array<double, 4>, 3>& normal)
{
    // SolveLinear gets the 3 x 4 augmented system [AᵀA | Aᵀg]. A plane is returned only when it
    // reports a solution.
    Plane plane;
    return SolveLinear<3>(normal, plane) ? std::optional<Plane>(plane) : std::nullopt;
}

} // namespace

SampledSymbol AgainstFittedLevels(const std::vector<double>& grey, int size,
                                  const std::vector<signed char>& known)
{
    const std::size_t count = std::size_t(size) * size;
    if (size <= 0 || grey.size() != count || known.size() != count)
        return {};
    // One augmented normal system per class: index 0 gathers the light fixed modules, index 1 the
    // dark ones. Data modules (-1) add to neither.
    std::array<std::array<std::array<double, 4>, 3>, 2> normal{}; // light, dark
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t i = std::size_t(y) * size + x;
            if (known[i] < 0)
                continue;
            // Row (1, x, y, grey): the products for r < 3 fill AᵀA in columns 0-2 and Aᵀg in
            // column 3.
            const std::array<double, 4> row{1, double(x), double(y), grey[i]};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    normal[known[i] ? 1 : 0][r][c] += row[r] * row[c];
        }
    const std::optional<Plane> light = FitPlane(normal[0]);
    const std::optional<Plane> dark = FitPlane(normal[1]);
    // An empty symbol has size 0, which DecodeSampledSymbol rejects.
    if (!light || !dark)
        return {};
    SampledSymbol symbol{size, std::vector<float>(count)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double l = (*light)[0] + (*light)[1] * x + (*light)[2] * y;
            const double d = (*dark)[0] + (*dark)[1] * x + (*dark)[2] * y;
            const std::size_t i = std::size_t(y) * size + x;
            // Darkness is the midpoint of the fitted levels minus grey. With light 200 and dark 40
            // the midpoint is 120, so grey 60 gives +60 (dark) and grey 190 gives -70 (light); the
            // magnitude serves as confidence.
            symbol.darkness[i] = float((l + d) / 2 - grey[i]);
        }
    return symbol;
}
