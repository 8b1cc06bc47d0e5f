// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

// Solves N linear equations, each row its N coefficients then the right-hand
// side, by elimination with partial pivoting; false when they are singular.
template <std::size_t N>
bool SolveLinear(std::array<std::array<double, N + 1>, N> m, std::array<double, N>& x)
{
    for (std::size_t c = 0; c < N; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < N; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c]))
                pivot = r;
        if (std::abs(m[pivot][c]) < 1e-9)
            return false;
        std::swap(m[c], m[pivot]);
        for (std::size_t r = 0; r < N; ++r)
            if (r != c) {
                const double f = m[r][c] / m[c][c];
                for (std::size_t k = c; k <= N; ++k)
                    m[r][k] -= f * m[c][k];
            }
    }
    for (std::size_t c = 0; c < N; ++c)
        x[c] = m[c][N] / m[c][c];
    return true;
}
