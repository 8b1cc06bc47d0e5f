// SPDX-License-Identifier: Apache-2.0
#include "Homography.h"

#include <cmath>
#include <utility>

std::optional<Homography> Homography::FromQuads(const std::array<PointF, 4>& from,
                                                const std::array<PointF, 4>& to)
{
    // Eight equations in the eight unknowns h0..h7 (h8 = 1).
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = from[i].x(), y = from[i].y(), u = to[i].x(), v = to[i].y();
        double* r1 = a[2 * i];
        double* r2 = a[2 * i + 1];
        r1[0] = x, r1[1] = y, r1[2] = 1, r1[6] = -u * x, r1[7] = -u * y, r1[8] = u;
        r2[3] = x, r2[4] = y, r2[5] = 1, r2[6] = -v * x, r2[7] = -v * y, r2[8] = v;
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 8; ++row)
            if (std::abs(a[row][col]) > std::abs(a[pivot][col]))
                pivot = row;
        if (std::abs(a[pivot][col]) < 1e-12)
            return std::nullopt;
        for (int k = 0; k < 9; ++k)
            std::swap(a[col][k], a[pivot][k]);
        for (int row = 0; row < 8; ++row) {
            if (row == col)
                continue;
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < 9; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    Homography h;
    for (int i = 0; i < 8; ++i)
        h.m_[i] = a[i][8] / a[i][i];
    h.m_[8] = 1;
    return h;
}

PointF Homography::map(PointF p) const
{
    const double w = m_[6] * p.x() + m_[7] * p.y() + m_[8];
    return {(m_[0] * p.x() + m_[1] * p.y() + m_[2]) / w,
            (m_[3] * p.x() + m_[4] * p.y() + m_[5]) / w};
}
