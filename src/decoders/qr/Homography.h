// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Geometry.h"

#include <array>
#include <optional>

// A plane projective map, as a camera sees a flat code at an angle.
class Homography
{
public:
    // The map taking each from[i] to to[i]; none when the points are degenerate.
    static std::optional<Homography> FromQuads(const std::array<PointF, 4>& from,
                                               const std::array<PointF, 4>& to);
    PointF map(PointF p) const;

private:
    std::array<double, 9> m_{};
};
