// SPDX-License-Identifier: Apache-2.0
// The image copies the reader's attempts start from, against their plain
// per-pixel definitions, exactly: the fast forms must not change a byte, or
// codes read today could be lost. Random images of awkward sizes, edges
// included.

#include "GreyField.h"
#include "ImageVariants.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace
{

// Builds a repeatable image of blocks 3 pixels wide and 4 tall that alternate between 50 and 200.
// Each pixel is then shifted by noise from -40 to +40, since bounded(81) gives 0..80, so values
// stay within 10..240. For x = 4, y = 5 the block index is 1 + 1, which is even, so the base is
// 50.
GreyImage Random(int w, int h, quint32 seed)
{
    QRandomGenerator random(seed);
    GreyImage image(w, h);
    // Blocks of dark and light with noise, so thresholds and blurs have edges to work on.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.pixels[std::size_t(y) * w + x] = std::uint8_t(std::clamp(
                ((x / 3 + y / 4) % 2 ? 200 : 50) + int(random.bounded(81)) - 40, 0, 255));
    return image;
}

// Rounds half away from zero, then clamps: 255.6 becomes 255, -0.4 becomes 0 and 127.5 becomes
// 128.
std::uint8_t Clamped(double v)
{
    return std::uint8_t(std::clamp(int(std::lround(v)), 0, 255));
}

GreyImage PlainGaussian(const GreyImage& g, double sigma)
{
    // Taps reach ceil(3 sigma) on each side, at least one: sigma 0.6 gives 2 (5 taps), 1.0 gives 3
    // (7 taps) and 2.0 gives 6 (13 taps).
    const int reach = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += k[i + reach] = std::exp(-i * i / (2 * sigma * sigma));
    for (double& v : k)
        v /= sum;
    // The horizontal pass stays in double and is rounded only once, after the vertical pass, so
    // the fast form must give the same bytes as a single final rounding.
    std::vector<double> across(g.pixels.size());
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            double v = 0;
            for (int i = -reach; i <= reach; ++i)
                v += k[i + reach] * g.at(std::clamp(x + i, 0, g.width - 1), y);
            across[std::size_t(y) * g.width + x] = v;
        }
    GreyImage out(g.width, g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            double v = 0;
            for (int i = -reach; i <= reach; ++i)
                v += k[i + reach] *
                     across[std::size_t(std::clamp(y + i, 0, g.height - 1)) * g.width + x];
            out.pixels[std::size_t(y) * g.width + x] = Clamped(v);
        }
    return out;
}

GreyImage PlainBox(const GreyImage& g, int r)
{
    GreyImage out(g.width, g.height);
    // The window holds (2r+1)^2 reads: 9 for radius 1, 121 for radius 5. Near borders the clamped
    // reads count edge pixels more than once, so the divisor never shrinks.
    const int area = (2 * r + 1) * (2 * r + 1);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            int sum = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    sum += g.at(std::clamp(x + dx, 0, g.width - 1),
                                std::clamp(y + dy, 0, g.height - 1));
            // Adding area/2 rounds half up in integers: with r = 1 and a sum of 13, (13 + 4) / 9 =
            // 1.
            out.pixels[std::size_t(y) * g.width + x] = std::uint8_t((sum + area / 2) / area);
        }
    return out;
}

GreyImage PlainBilinear(const GreyImage& g, int w, int h)
{
    GreyImage out(w, h);
    const double sx = double(g.width) / w, sy = double(g.height) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps target pixel centres onto source centres. With sx = 0.5, x = 1 gives fx = 0.25,
            // a quarter of the way from column 0 to column 1, and x = 0 gives -0.25, which is
            // clamped to 0.
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(g.width - 1));
            const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(g.height - 1));
            const int x0 = int(fx), y0 = int(fy);
            // At the last column or row x1 equals x0 and the weight ax is 0, so nothing past the
            // border is read.
            const int x1 = std::min(x0 + 1, g.width - 1), y1 = std::min(y0 + 1, g.height - 1);
            const double ax = fx - x0, ay = fy - y0;
            const double top = g.at(x0, y0) * (1 - ax) + g.at(x1, y0) * ax;
            const double bottom = g.at(x0, y1) * (1 - ax) + g.at(x1, y1) * ax;
            // Adding 0.5 before truncation rounds half up, since the blend is never negative.
            out.pixels[std::size_t(y) * w + x] = std::uint8_t(top * (1 - ay) + bottom * ay + 0.5);
        }
    return out;
}

// Each target pixel the weighted mean of the source area it covers.
GreyImage PlainAreaMean(const GreyImage& g, int w, int h)
{
    GreyImage out(w, h);
    const double sx = double(g.width) / w, sy = double(g.height) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum = 0, weight = 0;
            for (int v = int(y * sy); v < g.height && v < (y + 1) * sy; ++v)
                for (int u = int(x * sx); u < g.width && u < (x + 1) * sx; ++u) {
                    // Each weight is the overlap of source column u with the target span. For sx =
                    // 2.5 and x = 1 the span is [2.5, 5): u = 2 gets 0.5, and u = 3 and u = 4 get
                    // 1 each.
                    const double wu = std::min((x + 1) * sx, u + 1.0) - std::max(x * sx, double(u));
                    const double wv = std::min((y + 1) * sy, v + 1.0) - std::max(y * sy, double(v));
                    sum += g.at(u, v) * wu * wv;
                    weight += wu * wv;
                }
            out.pixels[std::size_t(y) * w + x] =
                std::uint8_t(std::clamp(int(sum / weight + 0.5), 0, 255));
        }
    return out;
}

// Counts pixels that differ by more than tolerance. It returns -1 when the sizes differ, so a
// QCOMPARE against 0 fails on that as well; the uint8 operands are promoted to int before abs.
int Differing(const GreyImage& a, const GreyImage& b, int tolerance = 0)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        count += std::abs(a.pixels[i] - b.pixels[i]) > tolerance;
    return count;
}

} // namespace

class TestImageVariants : public QObject
{
    Q_OBJECT

private slots:
    void matchPlainDefinitions_data()
    {
        // Sizes narrower than the radius-5 box (11 wide) make every window clamp on both sides at
        // once, and in the 1x1 image every read is the same pixel.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("one pixel") << 1 << 1;
        QTest::newRow("thin column") << 3 << 17;
        QTest::newRow("thin row") << 29 << 2;
        QTest::newRow("odd sizes") << 37 << 23;
        QTest::newRow("wider than the box") << 64 << 48;
    }

    void matchPlainDefinitions()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const GreyImage g = Random(width, height, quint32(width * 1000 + height));
        for (double sigma : {0.6, 1.0, 2.0})
            QCOMPARE(Differing(GaussianBlurred(g, sigma), PlainGaussian(g, sigma)), 0);
        for (int radius : {1, 5})
            QCOMPARE(Differing(BoxBlurred(g, radius), PlainBox(g, radius)), 0);
        // UnsharpMasked with 5 and 2.0 is held to g + 2(g - box mean), clamped: g = 100 over a
        // mean of 80 gives 140, and g = 200 over 100 gives 400, which clamps to 255.
        const GreyImage box = PlainBox(g, 5);
        GreyImage unsharp(width, height);
        for (std::size_t i = 0; i < g.pixels.size(); ++i)
            unsharp.pixels[i] = Clamped(g.pixels[i] + 2.0 * (g.pixels[i] - box.pixels[i]));
        QCOMPARE(Differing(UnsharpMasked(g, 5, 2.0), unsharp), 0);
        // Upscaled sizes round to nearest: 37 at factor 3 gives 111, and 1 at factor 2 gives 2.
        for (double factor : {2.0, 3.0})
            QCOMPARE(Differing(Scaled(g, factor, true), PlainBilinear(g, int(width * factor + 0.5),
                                                                      int(height * factor + 0.5))),
                     0);
        // The area mean sums in another order: a rounding step apart at most.
        for (double factor : {0.5, 0.37}) {
            // At least one pixel: width 1 at 0.37 rounds to 0 and is raised to 1, while 37 at 0.37
            // gives 13.69 + 0.5, so 14.
            const int w = std::max(1, int(width * factor + 0.5)),
                      h = std::max(1, int(height * factor + 0.5));
            QCOMPARE(Differing(Scaled(g, factor, true), PlainAreaMean(g, w, h), 1), 0);
        }
    }

    void luminanceMatchesTheBlend_data() { matchPlainDefinitions_data(); }

    void luminanceMatchesTheBlend()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QRandomGenerator random(quint32(width * 7 + height));
        Bitmap colour;
        colour.width = width;
        colour.height = height;
        // There are four bytes per pixel whether or not hasAlpha is set, so one buffer serves all
        // four cases; without alpha the fourth byte must be ignored.
        colour.pixels.resize(std::size_t(width) * height * 4);
        for (std::uint8_t& v : colour.pixels)
            v = std::uint8_t(random.bounded(256));
        for (bool alpha : {false, true})
            for (Backdrop backdrop : {Backdrop::White, Backdrop::Black}) {
                colour.hasAlpha = alpha;
                const GreyImage grey = ToLuminance(colour, backdrop);
                int differing = 0;
                for (std::size_t i = 0; i < grey.pixels.size(); ++i) {
                    const std::uint8_t* p = &colour.pixels[4 * i];
                    // The weights sum to 1024 and 0x200 is half of that, so the result rounds to
                    // nearest and a grey (100, 100, 100) stays 100: (102400 + 512) >> 10 = 100.
                    const int luma = (306 * p[0] + 601 * p[1] + 117 * p[2] + 0x200) >> 10;
                    const int a = alpha ? p[3] : 255;
                    const int base = backdrop == Backdrop::White ? 255 : 0;
                    // Blends over the backdrop with rounding. With a = 255 the result is the luma
                    // itself; with a = 0 on white it is (255*255 + 127) / 255 = 255.
                    differing += grey.pixels[i] != (luma * a + base * (255 - a) + 127) / 255;
                }
                QCOMPARE(differing, 0);
            }
    }

    void localThresholdMatchesLocalMean_data() { matchPlainDefinitions_data(); }

    void localThresholdMatchesLocalMean()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        const GreyImage g = Random(width, height, quint32(width + height));
        const GreyField field(g);
        for (int radius : {0, 3, 10}) {
            const BitImage bits = LocalThreshold(field, radius);
            int differing = 0;
            // A pixel is dark exactly when it lies more than 2 below the local mean at its centre:
            // against a mean of 100, 97 is dark and 98 is light.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    differing +=
                        bits.dark(x, y) !=
                        (g.at(x, y) + 2 < field.localMean(PointF(x + 0.5, y + 0.5), radius));
            QCOMPARE(differing, 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestImageVariants)
#include "tst_imagevariants.moc"
