// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Geometry.h"
#include "PixelImage.h"

#include <cstdint>
#include <memory>
#include <vector>

// A grey image with the lookups the grid reader needs: values between pixel
// centres, and mean brightness around a point, in constant time each.
class GreyField
{
public:
    explicit GreyField(const GreyImage& grey); // kept by reference

    int width() const { return m_grey->width; }
    int height() const { return m_grey->height; }
    int at(int x, int y) const { return m_grey->at(x, y); }
    // Bilinear between pixel centres; points outside take the nearest edge.
    double sample(PointF p) const;
    // Mean of the square of half-width `radius` around p, clipped to the image.
    double localMean(PointF p, int radius) const;
    // The global threshold that best splits the histogram in two (Otsu).
    int otsuThreshold() const;

    const GreyImage& grey() const { return *m_grey; }
    // Row y of the sums of all pixels above and left of each corner.
    const std::int64_t* integralRow(int y) const
    {
        return m_integral.get() + std::size_t(y) * (width() + 1);
    }

private:
    const GreyImage* m_grey;
    std::unique_ptr<std::int64_t[]> m_integral; // (width + 1) x (height + 1)
};

// The global threshold that best splits the image's histogram in two.
int OtsuThreshold(const GreyImage& grey);
// Whether the image looks like a light code's: clearly over half of it
// darker than the split between its two grey levels.
bool MostlyDark(const GreyImage& grey);

// One bit a pixel, dark = 1.
struct BitImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bits;
    bool dark(int x, int y) const { return bits[std::size_t(y) * width + x] != 0; }
};

// Dark where a pixel is at most `threshold`; with `inverted`, where it is
// lighter (light on dark read as dark on light).
BitImage GlobalThreshold(const GreyField& field, int threshold, bool inverted = false);
// Dark where a pixel is darker than the mean of the square around it by a
// few levels; with `inverted`, lighter by as much.
BitImage LocalThreshold(const GreyField& field, int radius, bool inverted = false);
