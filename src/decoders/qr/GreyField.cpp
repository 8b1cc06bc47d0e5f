// SPDX-License-Identifier: Apache-2.0
#include "GreyField.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

// Builds a summed-area table in which entry (y, x) holds the sum of all pixels with row below y
// and column below x. Only a pointer to `grey` is kept, so the image must outlive the field.
GreyField::GreyField(const GreyImage& grey) : m_grey(&grey)
{
    const int w = width(), h = height();
    // Only the first row and column need zeroing; the rest is written below.
    m_integral.reset(new std::int64_t[std::size_t(w + 1) * (h + 1)]);
    // The zero top row lets the first image row read "the entry above" without a special case.
    std::fill_n(m_integral.get(), w + 1, 0);
    for (int y = 0; y < h; ++y) {
        // The zero left column makes a window starting at column 0 subtract nothing.
        m_integral[std::size_t(y + 1) * (w + 1)] = 0;
        const std::uint8_t* row = m_grey->row(y);
        std::int64_t rowSum = 0;
        for (int x = 0; x < w; ++x) {
            rowSum += row[x];
            // Each entry is the entry above plus this row's running sum. For the image [1 2; 3 4],
            // the second table row is 0, 1, 3 and the third is 0, 4, 10.
            m_integral[std::size_t(y + 1) * (w + 1) + x + 1] =
                m_integral[std::size_t(y) * (w + 1) + x + 1] + rowSum;
        }
    }
}

double GreyField::sample(PointF p) const
{
    // Pixel centres sit at half-integers, so p.x = 1.5 lands exactly on pixel 1. Clamping makes
    // outside points take the nearest edge value.
    const double fx = std::clamp(p.x() - 0.5, 0.0, double(width() - 1));
    const double fy = std::clamp(p.y() - 0.5, 0.0, double(height() - 1));
    const int x0 = int(fx), y0 = int(fy);
    // At the last column fx is clamped to w-1, so ax is 0 and x1 stays in range.
    const int x1 = std::min(x0 + 1, width() - 1), y1 = std::min(y0 + 1, height() - 1);
    // For p.x = 2.0, fx is 1.5, x0 is 1 and ax is 0.5: an equal blend of pixels 1 and 2.
    const double ax = fx - x0, ay = fy - y0;
    const double top = at(x0, y0) * (1 - ax) + at(x1, y0) * ax;
    const double bottom = at(x0, y1) * (1 - ax) + at(x1, y1) * ax;
    return top * (1 - ay) + bottom * ay;
}

double GreyField::localMean(PointF p, int radius) const
{
    // Floor, not truncation, so -0.3 falls in column -1 and is clipped like any other outside
    // column.
    const int cx = int(std::floor(p.x())), cy = int(std::floor(p.y()));
    // The bounds are half-open, in table indices. With radius 2 at cx = 0, left is 0 and right is
    // 3: three columns.
    const int left = std::clamp(cx - radius, 0, width()),
              right = std::clamp(cx + radius + 1, 0, width());
    const int top = std::clamp(cy - radius, 0, height()),
              bottom = std::clamp(cy + radius + 1, 0, height());
    if (right <= left || bottom <= top)
        return 128;
    const int stride = width() + 1;
    // Four-corner difference: the sum over rows [top, bottom) and columns [left, right).
    const std::int64_t sum = m_integral[std::size_t(bottom) * stride + right] -
                             m_integral[std::size_t(top) * stride + right] -
                             m_integral[std::size_t(bottom) * stride + left] +
                             m_integral[std::size_t(top) * stride + left];
    return double(sum) / (double(right - left) * (bottom - top));
}

int GreyField::otsuThreshold() const
{
    return OtsuThreshold(*m_grey);
}

int OtsuThreshold(const GreyImage& grey)
{
    std::array<std::int64_t, 256> counts{};
    for (std::uint8_t v : grey.pixels)
        ++counts[v];
    std::array<double, 256> histogram{};
    std::copy(counts.begin(), counts.end(), histogram.begin());
    // Assumes `pixels` holds exactly width × height values, as the histogram sums must match it.
    const double total = double(grey.width) * grey.height;
    double sumAll = 0;
    for (int v = 0; v < 256; ++v)
        sumAll += v * histogram[v];
    double weightLow = 0, sumLow = 0, best = -1;
    // Kept when the image has a single grey level, since every v is then skipped.
    int threshold = 128;
    for (int v = 0; v < 256; ++v) {
        weightLow += histogram[v];
        // Skips thresholds that leave one class empty; this avoids dividing by zero for either
        // mean.
        if (weightLow == 0 || weightLow == total)
            continue;
        sumLow += v * histogram[v];
        const double meanLow = sumLow / weightLow;
        const double meanHigh = (sumAll - sumLow) / (total - weightLow);
        // Between-class variance scaled by total squared, which does not change where the maximum
        // falls. Strict > keeps the lowest v on ties.
        const double between =
            weightLow * (total - weightLow) * (meanLow - meanHigh) * (meanLow - meanHigh);
        if (between > best) {
            best = between;
            threshold = v;
        }
    }
    return threshold;
}

BitImage GlobalThreshold(const GreyField& field, int threshold, bool inverted)
{
    BitImage out{field.width(), field.height(), {}};
    out.bits.resize(std::size_t(out.width) * out.height);
    const std::vector<std::uint8_t>& pixels = field.grey().pixels;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        out.bits[i] = inverted ? pixels[i] > threshold : pixels[i] <= threshold;
    return out;
}

namespace
{

// Whole-number form of "darker than localMean() minus 2" for every pixel
// centre: the square's sum against (value + 2) times its area; inverted,
// "lighter than localMean() plus 2". A template, so that the inner columns'
// loop stays free of the choice.
template <bool Inverted> BitImage LocalThresholdOf(const GreyField& field, int radius)
{
    BitImage out{field.width(), field.height(), {}};
    out.bits.resize(std::size_t(out.width) * out.height);
    const int w = out.width, h = out.height;
    auto marked = [](int value, std::int64_t area, std::int64_t sum) {
        // Division-free form of value < mean - 2. With area 25 and sum 2500 (mean 100), value 97
        // is marked (2475 < 2500) and value 98 is not (2500 is not < 2500).
        return Inverted ? (value - 2) * area > sum : (value + 2) * area < sum;
    };
    // Column bounds depend only on x, so they are clamped once for all rows.
    std::vector<int> left(w), right(w);
    for (int x = 0; x < w; ++x) {
        left[x] = std::clamp(x - radius, 0, w);
        right[x] = std::clamp(x + radius + 1, 0, w);
    }
    // Columns whose square lies wholly inside the image take the same area
    // and neighbouring sums, which the compiler can run several at a time.
    const int firstInner = std::min(radius, w), endInner = std::max(firstInner, w - radius - 1);
    for (int y = 0; y < h; ++y) {
        // Rows near the top or bottom get a shorter window, so the area is computed per row.
        const int top = std::clamp(y - radius, 0, h), bottom = std::clamp(y + radius + 1, 0, h);
        const std::int64_t* above = field.integralRow(top);
        const std::int64_t* below = field.integralRow(bottom);
        const std::uint8_t* row = field.grey().row(y);
        std::uint8_t* dst = &out.bits[std::size_t(y) * w];
        auto edge = [&](int x) {
            const std::int64_t sum =
                below[right[x]] - above[right[x]] - below[left[x]] + above[left[x]];
            const std::int64_t area = std::int64_t(right[x] - left[x]) * (bottom - top);
            dst[x] = marked(row[x], area, sum);
        };
        // When the image is narrower than the window, the inner range is empty and the edge loops
        // cover every column.
        for (int x = 0; x < firstInner; ++x)
            edge(x);
        const std::int64_t area = std::int64_t(2 * radius + 1) * (bottom - top);
        for (int x = firstInner; x < endInner; ++x) {
            // In inner columns, x - radius and x + radius + 1 already lie within 0..w, so no
            // clamped bounds are needed.
            const std::int64_t sum = below[x + radius + 1] - above[x + radius + 1] -
                                     below[x - radius] + above[x - radius];
            dst[x] = marked(row[x], area, sum);
        }
        for (int x = endInner; x < w; ++x)
            edge(x);
    }
    return out;
}

} // namespace

BitImage LocalThreshold(const GreyField& field, int radius, bool inverted)
{
    return inverted ? LocalThresholdOf<true>(field, radius)
                    : LocalThresholdOf<false>(field, radius);
}

bool MostlyDark(const GreyImage& grey)
{
    // An empty image is never treated as a light code.
    if (grey.isNull())
        return false;
    const int threshold = OtsuThreshold(grey);
    const auto dark = std::count_if(grey.pixels.begin(), grey.pixels.end(),
                                    [&](std::uint8_t v) { return v <= threshold; });
    // Over half by a margin: a light code's ground and quiet zone with half
    // its modules make 55 to 75 in a hundred; noise and gradients split at
    // half, and would run every attempt again for nothing.
    return 100 * std::size_t(dark) > 53 * grey.pixels.size();
}
