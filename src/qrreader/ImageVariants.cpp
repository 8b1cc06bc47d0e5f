/*
 * Turns a decoded image into 8-bit grey and derives altered grey copies of it for the decoder to
 * try. ToLuminance does the first step, laying any transparent pixels over a white or black
 * backdrop. Inverted, Scaled, Blurred, Sharpened and ContrastStretched each build a new image and
 * leave their input untouched, so the variants can be chained in any order. Blurred and Sharpened
 * share one 3x3 Gaussian pass. ContrastStretched first counts every grey level, then remaps the
 * levels through a 256-entry table.
 */
#include "ImageVariants.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace
{

// The weights sum to 1024, so adding 0x200 before the shift rounds to the nearest level: pure
// white gives (1024*255+512)>>10 = 255.
inline std::uint8_t Luma(QRgb pixel)
{
    // Same weights as zxing-cpp's own RGB conversion.
    return std::uint8_t((306 * qRed(pixel) + 601 * qGreen(pixel) + 117 * qBlue(pixel) + 0x200) >>
                        10);
}

// Used where a result can leave 0..255, as in sharpening or stretching.
inline std::uint8_t Clamp(int value)
{
    return std::uint8_t(std::clamp(value, 0, 255));
}

// 3x3 kernel 1-2-1 x 1-2-1, edges repeated.
QImage Gaussian3(const QImage& grey)
{
    // The weights sum to 16, and adding 8 rounds the result. Clamped indices repeat the border
    // pixels, so a flat area of 100 gives (1600+8)/16 = 100 right up to the edge.
    const int w = grey.width(), h = grey.height();
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const uchar* up = grey.constScanLine(std::max(y - 1, 0));
        const uchar* mid = grey.constScanLine(y);
        const uchar* down = grey.constScanLine(std::min(y + 1, h - 1));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const int sum = up[l] + 2 * up[x] + up[r] + 2 * (mid[l] + 2 * mid[x] + mid[r]) +
                            down[l] + 2 * down[x] + down[r];
            dst[x] = uchar((sum + 8) / 16);
        }
    }
    return out;
}

} // namespace

QImage ToLuminance(const QImage& image, Backdrop backdrop)
{
    // Without alpha, Qt's own grey conversion is used rather than Luma.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int base = backdrop == Backdrop::White ? 255 : 0;
    QImage out(argb.width(), argb.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(src[x]);
            // Alpha blends Luma with the backdrop. Alpha 255 keeps Luma, and alpha 0 gives the
            // backdrop. A black pixel at alpha 128 over white gives (0+255*127+127)/255 = 127.
            dst[x] = uchar((Luma(src[x]) * alpha + base * (255 - alpha) + 127) / 255);
        }
    }
    return out;
}

QImage Inverted(const QImage& grey)
{
    QImage out = grey.copy();
    out.invertPixels();
    return out;
}

QImage Scaled(const QImage& grey, double factor, bool smooth)
{
    // Rounds to the nearest pixel but never below 1: width 3 at factor 0.1 gives int(0.8) = 0, so
    // 1; width 101 at 0.5 gives 51.
    const int w = std::max(1, int(grey.width() * factor + 0.5));
    const int h = std::max(1, int(grey.height() * factor + 0.5));
    // The conversion keeps the Grayscale8 result whatever format the scaling returns.
    return grey
        .scaled(w, h, Qt::IgnoreAspectRatio,
                smooth ? Qt::SmoothTransformation : Qt::FastTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

QImage Blurred(const QImage& grey)
{
    return Gaussian3(grey);
}

QImage Sharpened(const QImage& grey)
{
    // Output is 2*pixel minus its blurred value, which pushes a pixel away from its neighbourhood:
    // 200 over a blur of 150 becomes 250, and 50 becomes -50, clamped to 0.
    const QImage blurred = Gaussian3(grey);
    QImage out(grey.width(), grey.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* src = grey.constScanLine(y);
        const uchar* soft = blurred.constScanLine(y);
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dst[x] = Clamp(2 * src[x] - soft[x]);
    }
    return out;
}

QImage ContrastStretched(const QImage& grey)
{
    std::array<qint64, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* src = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[src[x]];
    }
    const qint64 total = qint64(grey.width()) * grey.height();
    // Cut is 1% of the pixels, rounded down; below 100 pixels it is 0, so only empty levels at
    // either end are skipped.
    const qint64 cut = total / 100;
    int low = 0, high = 255;
    // Skips dark levels while their running total stays within cut. With 10000 pixels, where
    // levels 0..4 hold 100 and level 5 is used, low becomes 5.
    for (qint64 seen = 0; low < 255 && seen + histogram[low] <= cut; ++low)
        seen += histogram[low];
    for (qint64 seen = 0; high > 0 && seen + histogram[high] <= cut; --high)
        seen += histogram[high];
    // A flat image, or one whose levels collapse to one, comes back as the same image,
    // unstretched.
    if (high <= low)
        return grey;

    std::array<uchar, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[v] = Clamp((v - low) * 255 / (high - low));
    QImage out(grey.width(), grey.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* src = grey.constScanLine(y);
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dst[x] = map[src[x]];
    }
    return out;
}
