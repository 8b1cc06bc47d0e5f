// SPDX-License-Identifier: Apache-2.0
#include "ImageVariants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{

// The three weights add up to 1024, so the shift by 10 divides them out, and adding 0x200 (half of
// 1024) rounds to the nearest level. White (255, 255, 255) gives (255·1024 + 512) >> 10 = 255.
// Only the first three bytes are read; alpha is left to the caller.
inline std::uint8_t Luma(const std::uint8_t* rgba)
{
    // Same weights as zxing-cpp's own RGB conversion.
    return std::uint8_t((306 * rgba[0] + 601 * rgba[1] + 117 * rgba[2] + 0x200) >> 10);
}

// Sharpening and stretching can land below 0 or above 255. Clamping before the narrowing keeps 300
// at 255 instead of letting it wrap to 44.
inline std::uint8_t Clamp(int value)
{
    return std::uint8_t(std::clamp(value, 0, 255));
}

// 3x3 kernel 1-2-1 x 1-2-1, edges repeated.
GreyImage Gaussian3(const GreyImage& grey)
{
    const int w = grey.width, h = grey.height;
    GreyImage out(w, h);
    for (int y = 0; y < h; ++y) {
        // The rows above and below are clamped to the image, so the first and last rows stand in
        // for their missing neighbours. The image must have at least one row and one column.
        const std::uint8_t* up = grey.row(std::max(y - 1, 0));
        const std::uint8_t* mid = grey.row(y);
        const std::uint8_t* down = grey.row(std::min(y + 1, h - 1));
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            // The weights are 1 for the four corners, 2 for the four edges and 4 for the centre,
            // adding up to 16, so a flat patch keeps its level.
            const int sum = up[l] + 2 * up[x] + up[r] + 2 * (mid[l] + 2 * mid[x] + mid[r]) +
                            down[l] + 2 * down[x] + down[r];
            // The +8 is half of 16 and rounds. A flat area of 100 gives (1600 + 8) / 16 = 100.
            dst[x] = std::uint8_t((sum + 8) / 16);
        }
    }
    return out;
}

GreyImage Nearest(const GreyImage& grey, int w, int h)
{
    GreyImage out(w, h);
    for (int y = 0; y < h; ++y) {
        // The source row is floor(y · sourceHeight / h), computed in 64 bits so the product cannot
        // overflow on large images. Shrinking 10 rows to 4 picks rows 0, 2, 5 and 7.
        const std::uint8_t* src = grey.row(int(std::int64_t(y) * grey.height / h));
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = src[std::int64_t(x) * grey.width / w];
    }
    return out;
}

// Bilinear between pixel centres, edges repeated.
GreyImage Bilinear(const GreyImage& grey, int w, int h)
{
    GreyImage out(w, h);
    // sx and sy are source pixels per target pixel: 0.5 when doubling, 2 when halving.
    const double sx = double(grey.width) / w, sy = double(grey.height) / h;
    for (int y = 0; y < h; ++y) {
        // This maps the target pixel's centre into source coordinates. The clamp repeats the edge.
        // When doubling, y = 0 gives −0.25, clamped to 0, and y = 1 gives 0.25, so rows 0 and 1
        // mix 3:1.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(grey.height - 1));
        // y1 is clamped so the last source row pairs with itself rather than reading past the
        // image.
        const int y0 = int(fy), y1 = std::min(y0 + 1, grey.height - 1);
        const double ay = fy - y0;
        const std::uint8_t* r0 = grey.row(y0);
        const std::uint8_t* r1 = grey.row(y1);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(grey.width - 1));
            const int x0 = int(fx), x1 = std::min(x0 + 1, grey.width - 1);
            const double ax = fx - x0;
            const double top = r0[x0] * (1 - ax) + r0[x1] * ax;
            const double bottom = r1[x0] * (1 - ax) + r1[x1] * ax;
            // A weighted mean of bytes stays within 0..255, so rounding with +0.5 is enough and no
            // clamp is needed.
            dst[x] = std::uint8_t(top * (1 - ay) + bottom * ay + 0.5);
        }
    }
    return out;
}

// Each target pixel the mean of the source pixels it covers, partly covered
// ones weighted by their share.
GreyImage AreaMean(const GreyImage& grey, int w, int h)
{
    const double sx = double(grey.width) / w, sy = double(grey.height) / h;
    // Per target column: the source columns and their weights.
    struct Span {
        int first = 0;
        std::vector<double> weights;
    };
    auto spans = [](int targetSize, int sourceSize, double scale) {
        std::vector<Span> out(targetSize);
        for (int t = 0; t < targetSize; ++t) {
            // `to` is capped at sourceSize so floating-point overshoot on the last target pixel
            // reads no source pixel past the end. Shrinking 5 to 2 (scale 2.5): t = 0 covers [0,
            // 2.5) with weights 1, 1, 0.5; t = 1 covers [2.5, 5) from 2 with weights 0.5, 1, 1.
            const double from = t * scale, to = std::min((t + 1) * scale, double(sourceSize));
            Span& span = out[t];
            span.first = int(from);
            for (int s = span.first; s < sourceSize && s < to; ++s)
                span.weights.push_back(std::min(to, s + 1.0) - std::max(from, double(s)));
        }
        return out;
    };
    const std::vector<Span> columns = spans(w, grey.width, sx);
    const std::vector<Span> rows = spans(h, grey.height, sy);
    GreyImage out(w, h);
    // `line` gathers, for the current target row, each target column's weighted sum over all the
    // source rows of that row's span.
    std::vector<double> line(w);
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0.0);
        double rowWeight = 0;
        for (std::size_t k = 0; k < rows[y].weights.size(); ++k) {
            const std::uint8_t* src = grey.row(rows[y].first + int(k));
            const double wy = rows[y].weights[k];
            rowWeight += wy;
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                const Span& c = columns[x];
                for (std::size_t j = 0; j < c.weights.size(); ++j)
                    sum += src[c.first + int(j)] * c.weights[j];
                line[x] += sum * wy;
            }
        }
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            double columnWeight = 0;
            for (double cw : columns[x].weights)
                columnWeight += cw;
            // The sum is divided by the covered area, the row weight times the column weight: 2.5
            // × 2.5 = 6.25 in the 5-to-2 example. The clamp catches rounding drift.
            dst[x] = Clamp(int(line[x] / (rowWeight * columnWeight) + 0.5));
        }
    }
    return out;
}

} // namespace

GreyImage ToLuminance(const Bitmap& image, Backdrop backdrop)
{
    GreyImage out(image.width, image.height);
    // A one-channel bitmap is copied as it is; there is no alpha to blend. Any other bitmap is
    // read as four bytes per pixel.
    if (image.channels == 1) {
        out.pixels = image.pixels;
        return out;
    }
    // base is the backdrop's grey, and transparent pixels blend toward it.
    const int base = backdrop == Backdrop::White ? 255 : 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < image.width; ++x, src += 4) {
            const int alpha = image.hasAlpha ? src[3] : 255;
            // Alpha 255 gives pure luma, and alpha 0 gives the backdrop. The +127 rounds the
            // division by 255. Luma 0 at alpha 128 on white: (0 + 255·127 + 127) / 255 = 127.
            dst[x] = std::uint8_t((Luma(src) * alpha + base * (255 - alpha) + 127) / 255);
        }
    }
    return out;
}

GreyImage Inverted(const GreyImage& grey)
{
    GreyImage out = grey;
    for (std::uint8_t& v : out.pixels)
        v = std::uint8_t(255 - v);
    return out;
}

GreyImage Scaled(const GreyImage& grey, double factor, bool smooth)
{
    // Dimensions are rounded and kept at least 1, so a small factor never yields an empty image.
    // 101 × 0.5 gives int(51.0) = 51.
    const int w = std::max(1, int(grey.width * factor + 0.5));
    const int h = std::max(1, int(grey.height * factor + 0.5));
    if (!smooth)
        return Nearest(grey, w, h);
    // Enlarging interpolates. Shrinking averages, so every source pixel counts instead of being
    // skipped as Nearest does.
    return factor >= 1 ? Bilinear(grey, w, h) : AreaMean(grey, w, h);
}

GreyImage Blurred(const GreyImage& grey)
{
    return Gaussian3(grey);
}

GreyImage Sharpened(const GreyImage& grey)
{
    // The result is 2·original − blur, which is the original plus its difference from the blur.
    // 200 over a blur of 150 gives 250; 50 over 100 gives 0 after the clamp.
    const GreyImage blurred = Gaussian3(grey);
    GreyImage out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] = Clamp(2 * grey.pixels[i] - blurred.pixels[i]);
    return out;
}

GreyImage ContrastStretched(const GreyImage& grey)
{
    std::array<std::int64_t, 256> histogram{};
    for (std::uint8_t v : grey.pixels)
        ++histogram[v];
    const std::int64_t total = std::int64_t(grey.width) * grey.height;
    // The cut is 1% of the pixels, in integer division, so images under 100 pixels have a cut of 0
    // and only empty grey levels at the ends are skipped.
    const std::int64_t cut = total / 100;
    int low = 0, high = 255;
    // low moves up past the darkest levels while their running count stays within the cut; high
    // moves down the same way from 255.
    for (std::int64_t seen = 0; low < 255 && seen + histogram[low] <= cut; ++low)
        seen += histogram[low];
    for (std::int64_t seen = 0; high > 0 && seen + histogram[high] <= cut; --high)
        seen += histogram[high];
    // A range of one level or none, as in a flat image, would divide by zero below, so the image
    // is returned unchanged.
    if (high <= low)
        return grey;

    std::array<std::uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[v] = Clamp((v - low) * 255 / (high - low));
    GreyImage out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] = map[grey.pixels[i]];
    return out;
}

GreyImage GaussianBlurred(const GreyImage& grey, double sigma)
{
    // The kernel reaches ceil(3σ), at least 1: σ = 1 gives reach 3 and seven taps.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
    // Normalising to a sum of 1 keeps flat areas at their level despite the truncated tails.
    for (double& k : kernel)
        k /= sum;
    const int w = grey.width, h = grey.height;
    // The horizontal pass is kept in doubles, so rounding happens once, after the vertical pass.
    std::vector<double> across(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -reach; i <= reach; ++i)
                v += kernel[i + reach] * grey.at(std::clamp(x + i, 0, w - 1), y);
            across[std::size_t(y) * w + x] = v;
        }
    GreyImage out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = -reach; i <= reach; ++i)
                v += kernel[i + reach] * across[std::size_t(std::clamp(y + i, 0, h - 1)) * w + x];
            out.pixels[std::size_t(y) * w + x] = Clamp(int(std::lround(v)));
        }
    return out;
}

GreyImage BoxBlurred(const GreyImage& grey, int radius)
{
    // Running sums along rows then columns: the cost does not grow with the radius.
    const int w = grey.width, h = grey.height;
    std::vector<int> across(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = grey.row(y);
        int sum = 0;
        // This primes the sum with the window shifted one left, indices −r−1 .. r−1 clamped, so
        // the first step's add and drop leaves −r .. r. For r = 1: 3·row[0], then + row[1] −
        // row[0] gives 2·row[0] + row[1].
        for (int i = -radius - 1; i < radius; ++i)
            sum += row[std::clamp(i, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            sum += row[std::min(x + radius, w - 1)] - row[std::max(x - radius - 1, 0)];
            across[std::size_t(y) * w + x] = sum;
        }
    }
    GreyImage out(w, h);
    // Clamping repeats edge pixels instead of dropping them, so every window sums exactly (2r+1)²
    // samples and one divisor serves all.
    const int area = (2 * radius + 1) * (2 * radius + 1);
    for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int i = -radius - 1; i < radius; ++i)
            sum += across[std::size_t(std::clamp(i, 0, h - 1)) * w + x];
        for (int y = 0; y < h; ++y) {
            sum += across[std::size_t(std::min(y + radius, h - 1)) * w + x] -
                   across[std::size_t(std::max(y - radius - 1, 0)) * w + x];
            // Adding half the area rounds the mean.
            out.pixels[std::size_t(y) * w + x] = std::uint8_t((sum + area / 2) / area);
        }
    }
    return out;
}

GreyImage UnsharpMasked(const GreyImage& grey, int radius, double amount)
{
    // Each pixel moves `amount` times its distance from the box blur. 100 against 80 with amount
    // 1.5 gives 130; the result is clamped to 0..255.
    const GreyImage blurred = BoxBlurred(grey, radius);
    GreyImage out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] =
            Clamp(int(std::lround(grey.pixels[i] + amount * (grey.pixels[i] - blurred.pixels[i]))));
    return out;
}
