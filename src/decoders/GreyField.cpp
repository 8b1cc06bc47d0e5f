// SPDX-License-Identifier: Apache-2.0
#include "GreyField.h"

#include <algorithm>
#include <array>
#include <cmath>

// Wraps a grey image with a summed-area table, so the mean of any box costs four lookups, and
// offers bilinear sampling, an Otsu threshold over the whole image, and two ways to turn it into a
// BitImage. The field keeps a pointer to the grey image, which must therefore outlive it. The
// table has one extra leading row and column of zeros: entry (y+1, x+1) holds the sum of every
// pixel at or above row y and at or left of column x.
GreyField::GreyField(const GreyImage& grey) : m_grey(&grey)
{
    const int w = width(), h = height();
    m_integral.assign(std::size_t(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = m_grey->row(y);
        std::int64_t rowSum = 0;
        for (int x = 0; x < w; ++x) {
            rowSum += row[x];
            m_integral[std::size_t(y + 1) * (w + 1) + x + 1] =
                m_integral[std::size_t(y) * (w + 1) + x + 1] + rowSum;
        }
    }
}

double GreyField::sample(PointF p) const
{
    // Pixel centres lie at +0.5, so the point is shifted back half a pixel before interpolating.
    // Clamping keeps border points on the edge pixels: x 0.2 gives fx 0, ax 0, so only pixel 0 is
    // read.
    const double fx = std::clamp(p.x() - 0.5, 0.0, double(width() - 1));
    const double fy = std::clamp(p.y() - 0.5, 0.0, double(height() - 1));
    const int x0 = int(fx), y0 = int(fy);
    const int x1 = std::min(x0 + 1, width() - 1), y1 = std::min(y0 + 1, height() - 1);
    const double ax = fx - x0, ay = fy - y0;
    const double top = at(x0, y0) * (1 - ax) + at(x1, y0) * ax;
    const double bottom = at(x0, y1) * (1 - ax) + at(x1, y1) * ax;
    return top * (1 - ay) + bottom * ay;
}

double GreyField::localMean(PointF p, int radius) const
{
    // The box spans radius pixels on each side of the pixel holding p and is clipped to the image.
    // For example, radius 2 at x 0.5 covers columns 0 to 2.
    const int cx = int(std::floor(p.x())), cy = int(std::floor(p.y()));
    const int left = std::clamp(cx - radius, 0, width()),
              right = std::clamp(cx + radius + 1, 0, width());
    const int top = std::clamp(cy - radius, 0, height()),
              bottom = std::clamp(cy + radius + 1, 0, height());
    // A box wholly outside the image holds no pixels, so mid-grey is returned instead of dividing
    // by zero.
    if (right <= left || bottom <= top)
        return 128;
    const int stride = width() + 1;
    const std::int64_t sum = m_integral[std::size_t(bottom) * stride + right] -
                             m_integral[std::size_t(top) * stride + right] -
                             m_integral[std::size_t(bottom) * stride + left] +
                             m_integral[std::size_t(top) * stride + left];
    return double(sum) / (double(right - left) * (bottom - top));
}

int GreyField::otsuThreshold() const
{
    std::array<double, 256> histogram{};
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x)
            histogram[at(x, y)] += 1;
    const double total = double(width()) * height();
    double sumAll = 0;
    for (int v = 0; v < 256; ++v)
        sumAll += v * histogram[v];
    double weightLow = 0, sumLow = 0, best = -1;
    int threshold = 128;
    for (int v = 0; v < 256; ++v) {
        weightLow += histogram[v];
        // Splits that leave one class empty are skipped, since their mean would divide by zero.
        if (weightLow == 0 || weightLow == total)
            continue;
        sumLow += v * histogram[v];
        const double meanLow = sumLow / weightLow;
        const double meanHigh = (sumAll - sumLow) / (total - weightLow);
        const double between =
            weightLow * (total - weightLow) * (meanLow - meanHigh) * (meanLow - meanHigh);
        // With a strict comparison, equal separations keep the lowest grey level.
        if (between > best) {
            best = between;
            threshold = v;
        }
    }
    return threshold;
}

BitImage GlobalThreshold(const GreyField& field, int threshold)
{
    BitImage out{field.width(), field.height(), {}};
    out.bits.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.bits[std::size_t(y) * out.width + x] = field.at(x, y) <= threshold;
    return out;
}

BitImage LocalThreshold(const GreyField& field, int radius)
{
    BitImage out{field.width(), field.height(), {}};
    out.bits.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.bits[std::size_t(y) * out.width + x] =
                field.at(x, y) + 2 < field.localMean(PointF(x + 0.5, y + 0.5), radius);
    return out;
}
