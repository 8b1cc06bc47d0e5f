// SPDX-License-Identifier: Apache-2.0
// The frames of an animation and the pages of a TIFF: read one at a time,
// all of one file together within one image's pixel budget and a number of
// frames, the rest left out and said so; an animation read up to its first
// frame with a code, a document's every page, each code with its page.

#include "FrameFiles.h"
#include "ImageDecoders.h"
#include "ImageFile.h"
#include "ImageLimits.h"
#include "QrencodeImages.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace FrameFiles;

namespace
{

GreyImage White(int width, int height)
{
    return GreyImage(width, height, 255);
}

GreyImage Code(const QByteArray& text)
{
    return QrencodeGrey(text, {"-s", "4"});
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestFrameBounds : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void framesTogetherWithinBounds_data();
    void framesTogetherWithinBounds();
    void animationStopsAtItsFirstCode();
};

void TestFrameBounds::framesTogetherWithinBounds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<std::size_t>("kept");
    QTest::addColumn<QString>("leftOut");
    // Decoding 60 blank megapixels takes the engine seconds: the tiny ones show it.
    QTest::addColumn<bool>("decode");

    // 61 frames of a megapixel each: one more than the budget holds.
    const std::vector<GreyImage> megapixels(61, White(1000, 1000));
    static_assert(MaxAllFramesPixels == 60'000'000);
    WriteAll(dir.filePath("big.gif"), Gif(megapixels));
    Tiff(dir.filePath("big.tif"), megapixels);
    // A thousand and one tiny frames: few pixels, but each costs a decode.
    const std::vector<GreyImage> tiny(MaxFrames + 1, White(2, 2));
    WriteAll(dir.filePath("many.gif"), Gif(tiny));
    Tiff(dir.filePath("many.tif"), tiny);

    QTest::newRow("GIF, pixels") << "big.gif" << std::size_t(60)
                                 << "frames 61 and on left out: the frames of one file together "
                                    "may have at most 60000000 pixels"
                                 << false;
    QTest::newRow("TIFF, pixels") << "big.tif" << std::size_t(60)
                                  << "pages 61 and on left out: the pages of one file together "
                                     "may have at most 60000000 pixels"
                                  << false;
    QTest::newRow("GIF, frames") << "many.gif" << std::size_t(MaxFrames)
                                 << "frames 1001 and on left out: the frames of one file "
                                    "together may have at most 1000 frames"
                                 << true;
    QTest::newRow("TIFF, pages") << "many.tif" << std::size_t(MaxFrames)
                                 << "pages 1001 and on left out: the pages of one file together "
                                    "may have at most 1000 pages"
                                 << true;
}

void TestFrameBounds::framesTogetherWithinBounds()
{
    QFETCH(QString, file);
    QFETCH(std::size_t, kept);
    QFETCH(QString, leftOut);
    QFETCH(bool, decode);
    const QByteArray bytes = ReadAll(dir.filePath(file));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // The way zbar reads them: every frame kept, up to the bounds.
    const LoadedImage all = LoadImageBytes(data, std::size_t(bytes.size()), Frames::All);
    QCOMPARE(all.status, LoadStatus::Loaded);
    QCOMPARE(all.frames.size(), kept);
    QCOMPARE(QString::fromStdString(all.leftOut), leftOut);
    if (!decode)
        return;
    // The QR-first engine's way: frames one at a time, the same bounds, and
    // the answer says what was left out.
    const decoders::QrFirstAnswer answer =
        decoders::ReadQrFirst(QFile::encodeName(dir.filePath(file)).toStdString());
    QCOMPARE(answer.status, quelmora::ReadStatus::NothingFound);
    QCOMPARE(QString::fromStdString(answer.leftOut), leftOut);
}

// Frames of an animation mostly show the same code: the first frame that
// holds one ends the reading. A document's pages each count, with their
// page numbers.
void TestFrameBounds::animationStopsAtItsFirstCode()
{
    const GreyImage first = Code("first"), second = Code("second");
    WriteAll(dir.filePath("codes.gif"), Gif({White(50, 50), first, second}));
    Tiff(dir.filePath("codes.tif"), {White(50, 50), first, second});

    const decoders::QrFirstAnswer animation =
        decoders::ReadQrFirst(QFile::encodeName(dir.filePath("codes.gif")).toStdString());
    QCOMPARE(animation.codes, std::vector<std::string>{"first"});
    QCOMPARE(animation.details.size(), std::size_t(1));
    QCOMPARE(animation.details[0].page, 2);

    const decoders::QrFirstAnswer document =
        decoders::ReadQrFirst(QFile::encodeName(dir.filePath("codes.tif")).toStdString());
    QCOMPARE(document.codes, (std::vector<std::string>{"first", "second"}));
    QCOMPARE(document.details.size(), std::size_t(2));
    QCOMPARE(document.details[0].page, 2);
    QCOMPARE(document.details[1].page, 3);
    QVERIFY(document.leftOut.empty());
}

QTEST_GUILESS_MAIN(TestFrameBounds)
#include "tst_framebounds.moc"
