// SPDX-License-Identifier: Apache-2.0
// The check that lets an image without a code skip the costly attempts: it
// must see the finder patterns of every code those attempts read (blurred,
// noisy, bent, crumpled), and nothing in plain shapes.

#include "DecodeStages.h"
#include "ImageFile.h"
#include "ImageVariants.h"

#include <QTest>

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
        QCOMPARE(loaded.status, ExitDecoded);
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
};

QTEST_GUILESS_MAIN(TestStageSource)
#include "tst_stagesource.moc"
