// SPDX-License-Identifier: Apache-2.0
// The check that lets an image without a code skip the costly attempts: it
// must see the finder patterns of every code those attempts read (blurred,
// noisy, bent, crumpled), and nothing in plain shapes, paper grain, noise or
// finder-like marks that are not laid out as a code's corners.

#include "DecodeStages.h"
#include "GridReader.h"
#include "ImageFile.h"
#include "ImageVariants.h"
#include "QrEvidence.h"

#include <QTest>

#include <random>

namespace
{

GreyImage Shapes(int side, bool square)
{
    GreyImage image(side, side, 255);
    if (square)
        for (int y = 20; y < 60; ++y)
            for (int x = 20; x < 60; ++x)
                image.pixels[std::size_t(y) * side + x] = 0;
    return image;
}

bool ShowsEvidence(const GreyImage& grey)
{
    const Bitmap bitmap = AsBitmap(grey);
    return ShowsFinderMarks(StageSource(bitmap, grey));
}

// A grey level with Gaussian noise of `spread` around it, seeded.
GreyImage Grain(int width, int height, int level, double spread, unsigned seed)
{
    GreyImage image(width, height, 0);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(level, spread);
    for (std::uint8_t& pixel : image.pixels)
        pixel = std::uint8_t(std::clamp(noise(random), 0.0, 255.0));
    return image;
}

// The three finder patterns of a version 2 code (25 modules) of 6 px a
// module, faint grey on white (clear black finders pass on their own), with
// or without the timing patterns between them.
GreyImage Finders(bool timing)
{
    constexpr int module = 6, n = 25, quiet = 4;
    GreyImage image((n + 2 * quiet) * module, (n + 2 * quiet) * module, 255);
    auto dark = [&](int mx, int my) {
        for (int y = 0; y < module; ++y)
            for (int x = 0; x < module; ++x)
                image.pixels[std::size_t((quiet + my) * module + y) * image.width +
                             (quiet + mx) * module + x] = 230;
    };
    for (auto [fx, fy] : {std::pair{0, 0}, {n - 7, 0}, {0, n - 7}})
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (std::max(std::abs(x - 3), std::abs(y - 3)) != 2)
                    dark(fx + x, fy + y);
    if (timing)
        for (int i = 8; i < n - 8; i += 2) {
            dark(i, 6);
            dark(6, i);
        }
    return image;
}

// Finder patterns of `module` px tiled edge to edge with a light module
// between: triples everywhere, of every size the image allows.
GreyImage FinderTexture(int side, int module)
{
    GreyImage image(side, side, 255);
    const int period = 8 * module;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int u = (x % period) / module - 3, v = (y % period) / module - 3;
            const int ring = std::max(std::abs(u), std::abs(v));
            if (ring <= 3 && ring != 2)
                image.pixels[std::size_t(y) * side + x] = 0;
        }
    return image;
}

} // namespace

class TestStageSource : public QObject
{
    Q_OBJECT

private slots:
    void codesTheCostlyAttemptsReadShowMarks_data()
    {
        QTest::addColumn<QString>("fixture");
        for (const char* name : {"blurred.png", "noisy.png", "bent.png", "crumpled.png",
                                 "small-soft.png", "light-on-dark.webp"})
            QTest::newRow(name) << QStringLiteral(QUELMORA_FIXTURES_DIR "/") + QLatin1String(name);
        QTest::newRow("marks only once sharpened")
            << QStringLiteral(QUELMORA_READER_FIXTURES "/blur-sharpened-marks.png");
    }

    void codesTheCostlyAttemptsReadShowMarks()
    {
        QFETCH(QString, fixture);
        const LoadedImage loaded =
            LoadImageFile(fixture.toStdString(), Frames::First, Orientation::AsShown);
        QCOMPARE(loaded.status, LoadStatus::Loaded);
        const GreyImage grey = ToLuminance(loaded.frames.front());
        QVERIFY(ShowsFinderMarks(StageSource(loaded.frames.front(), grey)));
    }

    void plainShapesShowNone_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("square");
        QTest::newRow("blank") << 150 << false;
        QTest::newRow("black square") << 150 << true;
        QTest::newRow("one pixel") << 1 << false;
    }

    void plainShapesShowNone()
    {
        QFETCH(int, side);
        QFETCH(bool, square);
        const GreyImage grey = Shapes(side, square);
        Bitmap bitmap;
        bitmap.width = bitmap.height = side;
        bitmap.channels = 1;
        bitmap.pixels = grey.pixels;
        const StageSource source(bitmap, grey);
        QVERIFY(!ShowsFinderMarks(source));
    }

    // Paper grain and sensor noise show finder-like marks by the dozen, each
    // of a few grey levels' contrast and none laid out as a code.
    void grainAndNoiseShowNone_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("spread");
        QTest::newRow("near-blank paper") << 235 << 3.0;
        QTest::newRow("grey with slight noise") << 128 << 6.0;
        QTest::newRow("heavy noise") << 110 << 60.0;
    }

    void grainAndNoiseShowNone()
    {
        QFETCH(int, level);
        QFETCH(double, spread);
        for (unsigned seed = 1; seed <= 3; ++seed)
            QVERIFY2(!ShowsEvidence(Grain(320, 240, level, spread, seed)),
                     qPrintable(QStringLiteral("seed %1").arg(seed)));
    }

    // Three finders alone are corners of nothing: a code has its timing
    // patterns between them.
    // The grid search's work on an image is bounded by the image's size,
    // however many finder-like triples it shows: a small image costs
    // milliseconds, not seconds.
    void gridSearchKeepsToTheImagesBudget_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("module");
        QTest::newRow("70x70, 1 px modules") << 70 << 1;
        QTest::newRow("70x70, 2 px modules") << 70 << 2;
        QTest::newRow("140x140, 2 px modules") << 140 << 2;
    }

    void gridSearchKeepsToTheImagesBudget()
    {
        QFETCH(int, side);
        QFETCH(int, module);
        const GreyImage texture = FinderTexture(side, module);
        const std::int64_t granted = OwnGridBudgetFor(std::int64_t(side) * side);
        WorkBudget budget(granted);
        QVERIFY(ReadThroughOwnGrid(texture, &budget).empty());
        QVERIFY(budget.spent() > 0);
        // One step of a fit past the last check at most.
        QVERIFY2(budget.spent() <= granted + granted / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(budget.spent()).arg(granted)));
    }

    void findersNeedTheTimingBetween()
    {
        const GreyImage withTiming = Finders(true), without = Finders(false);
        QVERIFY(QrCodeEvidence(GreyField(withTiming), false));
        QVERIFY(!QrCodeEvidence(GreyField(without), false));
        // Nor light on dark.
        QVERIFY(!QrCodeEvidence(GreyField(withTiming), true));
    }
};

QTEST_GUILESS_MAIN(TestStageSource)
#include "tst_stagesource.moc"
