// SPDX-License-Identifier: Apache-2.0
#include "ImageVariants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace
{

// The weights sum to 1024, and 0x200 is half of that, so the shift rounds to nearest: white 255,
// 255, 255 gives (255 × 1024 + 512) >> 10 = 255.
inline std::uint8_t Luma(const std::uint8_t* rgba)
{
    // Same weights as zxing-cpp's own RGB conversion.
    return std::uint8_t((306 * rgba[0] + 601 * rgba[1] + 117 * rgba[2] + 0x200) >> 10);
}

// Keeps results such as 2a − b or a stretched value inside 0..255.
inline std::uint8_t Clamp(int value)
{
    return std::uint8_t(std::clamp(value, 0, 255));
}

// Clamp(lround(v)) without the library call: halves round up, as lround
// does for the positive values that survive the clamp.
inline std::uint8_t RoundedToByte(double v)
{
    // !(v > 0) also catches NaN, which comes out as 0.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    // Example: 127.5 gives 127 + 1 = 128, and 127.49 gives 127.
    const int whole = int(v);
    return std::uint8_t(whole + (v - whole >= 0.5 ? 1 : 0));
}

// 3x3 kernel 1-2-1 x 1-2-1, edges repeated.
GreyImage Gaussian3(const GreyImage& grey)
{
    // The kernel weights add up to 16, and + 8 rounds the division, so a flat area of 100 gives
    // 1600 / 16 = 100. At the borders the edge row or column stands in for the one that is
    // missing.
    const int w = grey.width, h = grey.height;
    GreyImage out(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* up = grey.row(std::max(y - 1, 0));
        const std::uint8_t* mid = grey.row(y);
        const std::uint8_t* down = grey.row(std::min(y + 1, h - 1));
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const int sum = up[l] + 2 * up[x] + up[r] + 2 * (mid[l] + 2 * mid[x] + mid[r]) +
                            down[l] + 2 * down[x] + down[r];
            dst[x] = std::uint8_t((sum + 8) / 16);
        }
    }
    return out;
}

// Each target row or column takes source index floor(t × source / target), worked in 64 bits so
// the product cannot overflow. Shrinking 10 rows to 4 picks rows 0, 2, 5 and 7.
GreyImage Nearest(const GreyImage& grey, int w, int h)
{
    GreyImage out(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = grey.row(int(std::int64_t(y) * grey.height / h));
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = src[std::int64_t(x) * grey.width / w];
    }
    return out;
}

// Bilinear between pixel centres, edges repeated. The column weights are
// worked out once; the sums are as per pixel, so copies stay byte-identical.
GreyImage Bilinear(const GreyImage& grey, int w, int h)
{
    // Pixel centres are matched, as in (x + 0.5) × scale − 0.5, and clamped to the image.
    // Enlarging 2 columns to 4 gives positions 0 (clamped from −0.25), 0.25, 0.75 and 1 (clamped
    // from 1.25). At scale 1 every share is 0, so the copy is exact.
    GreyImage out(w, h);
    const double sx = double(grey.width) / w, sy = double(grey.height) / h;
    std::vector<int> left(w), right(w);
    std::vector<double> share(w);
    for (int x = 0; x < w; ++x) {
        const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(grey.width - 1));
        left[x] = int(fx);
        right[x] = std::min(left[x] + 1, grey.width - 1);
        share[x] = fx - left[x];
    }
    // For the current output row, top and bottom hold the values taken across source rows y0 and
    // y1; the vertical blend then mixes them by ay.
    std::vector<double> top(w), bottom(w);
    for (int y = 0; y < h; ++y) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(grey.height - 1));
        const int y0 = int(fy), y1 = std::min(y0 + 1, grey.height - 1);
        const double ay = fy - y0;
        const std::uint8_t* r0 = grey.row(y0);
        const std::uint8_t* r1 = grey.row(y1);
        for (int x = 0; x < w; ++x) {
            const double ax = share[x];
            top[x] = r0[left[x]] * (1 - ax) + r0[right[x]] * ax;
            bottom[x] = r1[left[x]] * (1 - ax) + r1[right[x]] * ax;
        }
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = std::uint8_t(top[x] * (1 - ay) + bottom[x] * ay + 0.5);
    }
    return out;
}

// Each target pixel the mean of the source pixels it covers, partly covered
// ones weighted by their share.
GreyImage AreaMean(const GreyImage& grey, int w, int h)
{
    const double sx = double(grey.width) / w, sy = double(grey.height) / h;
    // Per target column or row: the first source one and the weights of
    // those it covers, all spans in one array.
    struct Spans {
        std::vector<int> first, offset;
        std::vector<double> weights, total;
    };
    // Target t covers source [t × scale, (t + 1) × scale). Shrinking 5 to 2 gives a scale of 2.5,
    // so t = 0 takes pixels 0, 1 and 2 with weights 1, 1 and 0.5, and t = 1 takes pixels 2, 3 and
    // 4 with weights 0.5, 1 and 1; each total is 2.5.
    auto spans = [](int targetSize, int sourceSize, double scale) {
        Spans out;
        out.first.resize(targetSize);
        out.offset.resize(targetSize + 1);
        out.total.resize(targetSize);
        for (int t = 0; t < targetSize; ++t) {
            const double from = t * scale, to = std::min((t + 1) * scale, double(sourceSize));
            out.first[t] = int(from);
            out.offset[t] = int(out.weights.size());
            double total = 0;
            for (int s = out.first[t]; s < sourceSize && s < to; ++s) {
                out.weights.push_back(std::min(to, s + 1.0) - std::max(from, double(s)));
                total += out.weights.back();
            }
            out.total[t] = total;
        }
        // The closing offset lets offset[t + 1] − offset[t] count the weights of the last span as
        // well.
        out.offset[targetSize] = int(out.weights.size());
        return out;
    };
    const Spans columns = spans(w, grey.width, sx);
    const Spans rows = spans(h, grey.height, sy);
    GreyImage out(w, h);
    std::vector<double> line(w);
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0.0);
        // Each covered source row adds its column-weighted sums scaled by its own row weight, so
        // line builds the weighted sum over the whole rectangle.
        for (int k = rows.offset[y]; k < rows.offset[y + 1]; ++k) {
            const std::uint8_t* src = grey.row(rows.first[y] + (k - rows.offset[y]));
            const double wy = rows.weights[k];
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                const std::uint8_t* from = src + columns.first[x];
                const double* weight = &columns.weights[columns.offset[x]];
                const int count = columns.offset[x + 1] - columns.offset[x];
                for (int j = 0; j < count; ++j)
                    sum += from[j] * weight[j];
                line[x] += sum * wy;
            }
        }
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = Clamp(int(line[x] / (rows.total[y] * columns.total[x]) + 0.5));
    }
    return out;
}

} // namespace

GreyImage ToLuminance(const Bitmap& image, Backdrop backdrop)
{
    GreyImage out(image.width, image.height);
    // A one-channel image is copied as it is, and the backdrop plays no part.
    if (image.channels == 1) {
        out.pixels = image.pixels;
        return out;
    }
    // Every branch other than the one-channel one steps 4 bytes per pixel, so these images are
    // RGBA.
    if (!image.hasAlpha) {
        // Opaque: the blend below reduces to the luma itself.
        const std::uint8_t* src = image.pixels.data();
        for (std::uint8_t& v : out.pixels) {
            v = Luma(src);
            src += 4;
        }
        return out;
    }
    // Transparent pixels are blended toward the backdrop: alpha 0 gives base and alpha 255 gives
    // the luma. Example on white with luma 0 and alpha 128: (0 + 255 × 127 + 127) / 255 = 127.
    const int base = backdrop == Backdrop::White ? 255 : 0;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < image.width; ++x, src += 4) {
            const int alpha = image.hasAlpha ? src[3] : 255;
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
    // Sizes are rounded and are at least 1; a width of 101 at factor 0.5 becomes int(50.5 + 0.5) =
    // 51.
    const int w = std::max(1, int(grey.width * factor + 0.5));
    const int h = std::max(1, int(grey.height * factor + 0.5));
    if (!smooth)
        return Nearest(grey, w, h);
    // Enlarging (factor 1 included) interpolates, and shrinking averages over each covered area,
    // so no source pixel is skipped.
    return factor >= 1 ? Bilinear(grey, w, h) : AreaMean(grey, w, h);
}

GreyImage Blurred(const GreyImage& grey)
{
    return Gaussian3(grey);
}

// Twice the pixel minus its 3 × 3 blur, clamped; a 200 whose blur is 150 becomes 250.
GreyImage Sharpened(const GreyImage& grey)
{
    const GreyImage blurred = Gaussian3(grey);
    GreyImage out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] = Clamp(2 * grey.pixels[i] - blurred.pixels[i]);
    return out;
}

// Up to 1 % of the pixels at each end of the histogram are set aside before the darkest and
// brightest kept values are stretched to 0 and 255.
GreyImage ContrastStretched(const GreyImage& grey)
{
    std::array<std::int64_t, 256> histogram{};
    for (std::uint8_t v : grey.pixels)
        ++histogram[v];
    const std::int64_t total = std::int64_t(grey.width) * grey.height;
    const std::int64_t cut = total / 100;
    int low = 0, high = 255;
    // low moves past values only while the total counted stays within cut; in a 100 × 100 image
    // cut is 100, so at most 100 dark pixels are clipped, and the same holds for high at the
    // bright end.
    for (std::int64_t seen = 0; low < 255 && seen + histogram[low] <= cut; ++low)
        seen += histogram[low];
    for (std::int64_t seen = 0; high > 0 && seen + histogram[high] <= cut; --high)
        seen += histogram[high];
    // A nearly flat image, where the kept range is empty or a single value, is returned unchanged.
    if (high <= low)
        return grey;

    std::array<std::uint8_t, 256> map{};
    // Example with low 50 and high 200: v = 125 maps to 75 × 255 / 150 = 127, and values outside
    // 50..200 clamp to 0 or 255.
    for (int v = 0; v < 256; ++v)
        map[v] = Clamp((v - low) * 255 / (high - low));
    GreyImage out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] = map[grey.pixels[i]];
    return out;
}

GreyImage GaussianBlurred(const GreyImage& grey, double sigma)
{
    // The kernel reaches ceil(3σ) to each side and at least 1; σ = 1.2 gives reach 4, which is 9
    // taps. It is normalised to sum to 1, so a flat image keeps its value.
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& k : kernel)
        k /= sum;
    const int w = grey.width, h = grey.height;
    // Each row padded with its edge pixels, so the inner loops need no clamps;
    // every sum adds its terms in kernel order, as the per-pixel form did.
    std::vector<double> padded(std::size_t(w) + 2 * reach);
    // The horizontal pass is kept in doubles, so rounding happens only once, after the vertical
    // pass.
    std::vector<double> across(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = grey.row(y);
        for (int x = -reach; x < w + reach; ++x)
            padded[std::size_t(x + reach)] = row[std::clamp(x, 0, w - 1)];
        double* dst = &across[std::size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            double v = 0;
            for (int i = 0; i <= 2 * reach; ++i)
                v += kernel[i] * padded[std::size_t(x + i)];
            dst[x] = v;
        }
    }
    GreyImage out(w, h);
    std::vector<double> column(w);
    for (int y = 0; y < h; ++y) {
        std::fill(column.begin(), column.end(), 0.0);
        // The vertical pass takes whole rows, with rows past the top or bottom clamped to the
        // edge, and each tap adds to every column in turn.
        for (int i = -reach; i <= reach; ++i) {
            const double k = kernel[i + reach];
            const double* src = &across[std::size_t(std::clamp(y + i, 0, h - 1)) * w];
            for (int x = 0; x < w; ++x)
                column[x] += k * src[x];
        }
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x)
            dst[x] = RoundedToByte(column[x]);
    }
    return out;
}

GreyImage BoxBlurred(const GreyImage& grey, int radius)
{
    // Running sums along rows, then down the columns a whole row at a time:
    // the cost does not grow with the radius and memory is read in order.
    const int w = grey.width, h = grey.height;
    std::vector<int> across(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = grey.row(y);
        // The first sum covers positions −radius − 1 to radius − 1, the window of x = −1 with
        // clamped edges. Each step then adds x + radius and drops x − radius − 1. With radius 1
        // the sum starts as 3 × row[0], and at x = 0 it becomes row[0] + row[0] + row[1].
        int sum = 0;
        for (int i = -radius - 1; i < radius; ++i)
            sum += row[std::clamp(i, 0, w - 1)];
        for (int x = 0; x < w; ++x) {
            sum += row[std::min(x + radius, w - 1)] - row[std::max(x - radius - 1, 0)];
            across[std::size_t(y) * w + x] = sum;
        }
    }
    GreyImage out(w, h);
    // The area is always odd, (2r + 1)², so area / 2 is (area − 1) / 2 and the integer division
    // rounds to nearest. With area 9 and a sum of 13, (13 + 4) / 9 gives 1.
    const int area = (2 * radius + 1) * (2 * radius + 1);
    // (sum + area / 2) / area without a division per pixel: the product with
    // the reciprocal is within 1e-13 of the quotient, whose fraction is 0 or
    // at least 1 / area, so the small lift keeps the integer part exact.
    const double reciprocal = 1.0 / area;
    std::vector<int> sums(w, 0);
    auto acrossRow = [&](int y) { return &across[std::size_t(std::clamp(y, 0, h - 1)) * w]; };
    // The column sums are primed the same way as the row sums, over rows −radius − 1 to radius − 1
    // with the edge row repeated. Each output row then adds one row and drops another.
    for (int i = -radius - 1; i < radius; ++i) {
        const int* src = acrossRow(i);
        for (int x = 0; x < w; ++x)
            sums[x] += src[x];
    }
    for (int y = 0; y < h; ++y) {
        const int* in = acrossRow(y + radius);
        const int* outgoing = acrossRow(y - radius - 1);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < w; ++x) {
            sums[x] += in[x] - outgoing[x];
            dst[x] = std::uint8_t(int((sums[x] + area / 2) * reciprocal + 1e-6));
        }
    }
    return out;
}

GreyImage UnsharpMasked(const GreyImage& grey, int radius, double amount)
{
    // The result is the pixel plus amount × (pixel − box blur). With amount 0.5, a 200 whose blur
    // is 160 becomes 220; results outside 0..255 are clamped by RoundedToByte.
    const GreyImage blurred = BoxBlurred(grey, radius);
    GreyImage out(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        out.pixels[i] =
            RoundedToByte(grey.pixels[i] + amount * (grey.pixels[i] - blurred.pixels[i]));
    return out;
}
