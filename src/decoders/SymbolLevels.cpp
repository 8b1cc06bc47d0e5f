// SPDX-License-Identifier: Apache-2.0
#include "SymbolLevels.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace
{

using Plane = std::array<double, 3>; // level = a + b x + c y

// Least squares through the normal equations; nothing when they are singular
// (all points on one line).
std::optional<Plane> FitPlane(std::array<std::array<double, 4>, 3> m)
{
    // Gauss-Jordan elimination with partial pivoting on the 3x4 augmented matrix.
    for (int c = 0; c < 3; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 3; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        // A pivot below 1e-9 means the system is singular, for instance with fewer than three
        // points or with all points on one line.
        if (std::abs(m[pivot][c]) < 1e-9)
            return std::nullopt;
        std::swap(m[c], m[pivot]);
        for (int r = 0; r < 3; ++r)
            if (r != c) {
                const double f = m[r][c] / m[c][c];
                for (int k = c; k < 4; ++k)
                    m[r][k] -= f * m[c][k];
            }
    }
    // After elimination only the diagonal is left, so each coefficient is its right-hand side
    // divided by its pivot.
    return Plane{m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
}

} // namespace

SampledSymbol AgainstFittedLevels(const std::vector<double>& grey, int size,
                                  const std::vector<signed char>& known)
{
    const std::size_t count = std::size_t(size) * size;
    // Mismatched sizes, or a size that is not positive, give an empty symbol.
    if (size <= 0 || grey.size() != count || known.size() != count)
        return {};
    std::array<std::array<std::array<double, 4>, 3>, 2> normal{}; // light, dark
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t i = std::size_t(y) * size + x;
            // Negative entries are unknown modules and are left out of both fits. Zero means
            // light, and any other value means dark.
            if (known[i] < 0)
                continue;
            const std::array<double, 4> row{1, double(x), double(y), grey[i]};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    normal[known[i] ? 1 : 0][r][c] += row[r] * row[c];
        }
    const std::optional<Plane> light = FitPlane(normal[0]);
    const std::optional<Plane> dark = FitPlane(normal[1]);
    if (!light || !dark)
        return {};
    SampledSymbol symbol{size, std::vector<float>(count)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double l = (*light)[0] + (*light)[1] * x + (*light)[2] * y;
            const double d = (*dark)[0] + (*dark)[1] * x + (*dark)[2] * y;
            const std::size_t i = std::size_t(y) * size + x;
            // Darkness is the midpoint of the two fitted levels minus the observed grey. For
            // example, light 200 and dark 40 give a midpoint of 120, so grey 60 scores 60 and grey
            // 180 scores -60.
            symbol.darkness[i] = float((l + d) / 2 - grey[i]);
        }
    return symbol;
}
