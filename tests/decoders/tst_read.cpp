// SPDX-License-Identifier: Apache-2.0
// The library's entry point (Read.h) on qrencode's codes: each engine reads
// the same codes from the caller's pixels in every layout as from the file;
// what each status means; several codes with their positions, versions and
// levels; the stages and budgets a caller chooses.

#include "FrameFiles.h"
#include "QrencodeImages.h"

#include <quelmora/Read.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using quelmora::Engine;
using quelmora::PixelFormat;
using quelmora::ReadOptions;
using quelmora::ReadResult;
using quelmora::ReadStatus;
using quelmora::Stage;
using quelmora::Stages;

// Registers the library's enums and option types with Qt's meta-type system so the data tables can
// carry them in columns.
Q_DECLARE_METATYPE(quelmora::Engine)
Q_DECLARE_METATYPE(quelmora::PixelFormat)
Q_DECLARE_METATYPE(quelmora::ReadStatus)
Q_DECLARE_METATYPE(quelmora::ReadOptions)
Q_DECLARE_METATYPE(quelmora::Stages)

namespace
{

// qrencode's code of `text`, `scale` pixels a module.
QImage Qrencode(const QByteArray& text, const QStringList& options)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("code.png");
    QProcess qrencode;
    // The caller's options come first and the output path last; the text goes in on standard
    // input.
    qrencode.start("qrencode", QStringList(options) << "-o" << path);
    qrencode.write(text);
    qrencode.closeWriteChannel();
    // A failed or timed-out run ends the whole test program through qFatal.
    if (!qrencode.waitForFinished(30000) || qrencode.exitCode() != 0)
        qFatal("qrencode failed");
    // Converted to 8-bit grey, so callers can read one byte per pixel through constScanLine.
    return QImage(path).convertToFormat(QImage::Format_Grayscale8);
}

// Two codes side by side on white: version 2 at level M on the left, version
// 5 at level H on the right, lower down.
QImage TwoCodes()
{
    // At four pixels a module with no margin, version 2 is 25*4 = 100 pixels and spans x 40 to
    // 140. Version 5 is 148 pixels and spans x 220 to 368 and y 80 to 228, inside the 400x260
    // page.
    const QImage left = Qrencode("left code", {"-v", "2", "-l", "M", "-s", "4", "-m", "0"});
    const QImage right = Qrencode("right code", {"-v", "5", "-l", "H", "-s", "4", "-m", "0"});
    QImage page(400, 260, QImage::Format_Grayscale8);
    page.fill(255);
    QPainter painter(&page);
    painter.drawImage(40, 40, left);
    painter.drawImage(220, 80, right);
    return page;
}

std::string PathOf(const QString& path)
{
    // Gives the file name in the local 8-bit encoding, as the std::string API takes it.
    return QFile::encodeName(path).toStdString();
}

ReadOptions With(Engine engine)
{
    // All other options keep their defaults.
    ReadOptions options;
    options.engine = engine;
    return options;
}

// The two codes in colours whose grey levels differ only when red and blue
// are taken as they are meant: swapped, light and dark modules come out at
// the same grey level (a Rec. 709 luma of 110) and no code can be seen.
constexpr std::uint8_t Light[] = {255, 128, 0};
constexpr std::uint8_t Dark[] = {0, 128, 87};

QImage InColour(const QImage& grey)
{
    QImage colour(grey.size(), QImage::Format_RGB888);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            // Grey below 128 becomes Dark and the rest Light, the same split Pixels uses, so the
            // file and the views hold the same colours.
            const std::uint8_t* c = grey.constScanLine(y)[x] < 128 ? Dark : Light;
            colour.setPixel(x, y, qRgb(c[0], c[1], c[2]));
        }
    return colour;
}

// The image's pixels laid out as `format` (the grey image for Grey, the
// coloured one for the others), each row `padding` bytes longer than its
// pixels.
std::vector<std::uint8_t> Pixels(const QImage& grey, PixelFormat format, int padding,
                                 quelmora::ImageView& view)
{
    // Bytes per pixel: 1 for Grey, 3 for RGB and BGR, 4 for RGBA and BGRA.
    const int bytes = format == PixelFormat::Grey                                ? 1
                      : format == PixelFormat::RGB || format == PixelFormat::BGR ? 3
                                                                                 : 4;
    const bool bgr = format == PixelFormat::BGR || format == PixelFormat::BGRA;
    const int stride = grey.width() * bytes + padding;
    // Every byte starts as 0x5a, so padding and untouched bytes are not zero.
    std::vector<std::uint8_t> pixels(std::size_t(stride) * grey.height(), 0x5a);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            std::uint8_t* out = pixels.data() + std::size_t(y) * stride + std::size_t(x) * bytes;
            const std::uint8_t level = grey.constScanLine(y)[x];
            if (bytes == 1) {
                out[0] = level;
                continue;
            }
            const std::uint8_t* c = level < 128 ? Dark : Light;
            // The BGR orders swap the first and third bytes, so Light (255, 128, 0) is stored as
            // 0, 128, 255.
            out[0] = c[bgr ? 2 : 0];
            out[1] = c[1];
            out[2] = c[bgr ? 0 : 2];
            // The alpha byte is fully opaque, so the four-byte layouts show the same colours as
            // the three-byte ones.
            if (bytes == 4)
                out[3] = 255;
        }
    // The view points into pixels. A moved std::vector keeps its buffer, so the view stays usable
    // while the caller holds the returned vector.
    view.data = pixels.data();
    view.width = grey.width();
    view.height = grey.height();
    view.format = format;
    // Unpadded rows pass a stride of 0 and padded ones their full byte length: 400 RGB pixels plus
    // 7 give 1207.
    view.rowStride = padding ? stride : 0;
    return pixels;
}

QStringList TextsOf(const ReadResult& result)
{
    QStringList texts;
    for (const quelmora::Code& code : result.codes)
        texts << QString::fromStdString(code.text);
    return texts;
}

// zbar hands its codes out in an order of its own, which its engines keep.
QStringList SortedTextsOf(const ReadResult& result)
{
    QStringList texts = TextsOf(result);
    // Sorting lets zbar's order be compared with a known list.
    texts.sort();
    return texts;
}

} // namespace

class TestRead : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The directory and the files initTestCase writes into it are shared by every test and last as
    // long as the test object.
    QString twoCodes;
    QString twoCodesInColour;

private slots:
    void initTestCase();
    void pixelsReadAsTheFile_data();
    void pixelsReadAsTheFile();
    void severalCodesWithTheirFacts();
    void statuses_data();
    void statuses();
    void viewsThatHoldNoImage_data();
    void viewsThatHoldNoImage();
    void stagesChooseAttempts_data();
    void stagesChooseAttempts();
    void windowRowsFallsBackToTheReader();
    void maxFramesLeavesPagesOut();
};

void TestRead::initTestCase()
{
    QVERIFY(dir.isValid());
    twoCodes = dir.filePath("two.png");
    // Both page images are made once, before any test, and saved for every test to read; the
    // colour one is drawn afresh from TwoCodes.
    QVERIFY(TwoCodes().save(twoCodes));
    twoCodesInColour = dir.filePath("two-colour.png");
    QVERIFY(InColour(TwoCodes()).save(twoCodesInColour));
}

void TestRead::pixelsReadAsTheFile_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<PixelFormat>("format");
    QTest::addColumn<int>("padding");
    // Four engines, each with five unpadded layouts and one padded RGB row, make 24 rows.
    const std::pair<const char*, Engine> engines[] = {{"qr-first", Engine::QrFirst},
                                                      {"reader", Engine::ReaderOnly},
                                                      {"zbar", Engine::ZbarOnly},
                                                      {"window-rows", Engine::WindowRows}};
    const std::pair<const char*, PixelFormat> formats[] = {
        {"grey", PixelFormat::Grey}, {"rgb", PixelFormat::RGB},   {"rgba", PixelFormat::RGBA},
        {"bgr", PixelFormat::BGR},   {"bgra", PixelFormat::BGRA},
    };
    for (const auto& [engineName, engine] : engines) {
        for (const auto& [formatName, format] : formats)
            QTest::addRow("%s %s", engineName, formatName) << engine << format << 0;
        QTest::addRow("%s rgb, rows padded", engineName) << engine << PixelFormat::RGB << 7;
    }
}

void TestRead::pixelsReadAsTheFile()
{
    QFETCH(Engine, engine);
    QFETCH(PixelFormat, format);
    QFETCH(int, padding);
    // Grey views are matched against the grey file and the others against the coloured file, since
    // Pixels builds those layouts from the same two colours.
    const QString path = format == PixelFormat::Grey ? twoCodes : twoCodesInColour;
    const ReadResult file = quelmora::ReadCodesInFile(PathOf(path), With(engine));
    QCOMPARE(file.status, ReadStatus::Decoded);
    QCOMPARE(SortedTextsOf(file), QStringList({"left code", "right code"}));

    quelmora::ImageView view;
    // Every layout is built from the grey page; the colour layouts go through Dark and Light.
    const std::vector<std::uint8_t> pixels = Pixels(QImage(twoCodes), format, padding, view);
    const ReadResult read = quelmora::ReadCodes(view, With(engine));
    QCOMPARE(read.status, file.status);
    QCOMPARE(read.codes.size(), file.codes.size());
    // Fields are compared code by code in order, so the view must give the codes in the same order
    // as the file, not only the same set.
    for (std::size_t i = 0; i < read.codes.size(); ++i) {
        const quelmora::Code &a = read.codes[i], &b = file.codes[i];
        QCOMPARE(a.bytes, b.bytes);
        QCOMPARE(a.text, b.text);
        QCOMPARE(a.symbology, b.symbology);
        QCOMPARE(a.version, b.version);
        QCOMPARE(a.ecLevel, b.ecLevel);
        QCOMPARE(a.decoder, b.decoder);
        QCOMPARE(a.attempt, b.attempt);
        QCOMPARE(a.hasPosition, b.hasPosition);
        for (std::size_t k = 0; k < 4; ++k) {
            QCOMPARE(a.position[k].x, b.position[k].x);
            QCOMPARE(a.position[k].y, b.position[k].y);
        }
    }
}

void TestRead::severalCodesWithTheirFacts()
{
    QFile file(twoCodes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Encoded PNG bytes, read with default options.
    const ReadResult result = quelmora::ReadCodesInBytes(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    QCOMPARE(result.status, ReadStatus::Decoded);
    QCOMPARE(result.codes.size(), std::size_t(2));
    struct Expected {
        const char* bytes;
        int version, left, top;
        const char* level;
    };
    // Version 2 is 25 modules, version 5 is 37, 4 pixels each.
    const Expected expected[] = {{"left code", 2, 40, 40, "M"}, {"right code", 5, 220, 80, "H"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const quelmora::Code& code = result.codes[i];
        QCOMPARE(code.bytes, std::string(expected[i].bytes));
        QCOMPARE(code.symbology, std::string("QR-Code"));
        QCOMPARE(code.version, expected[i].version);
        QCOMPARE(code.ecLevel, std::string(expected[i].level));
        // Under default options both codes are expected to come from the zxing decoder.
        QCOMPARE(code.decoder, std::string("zxing"));
        QCOMPARE(code.page, 1);
        QVERIFY(code.hasPosition);
        // Sides in pixels are (17 + 4*2)*4 = 100 and (17 + 4*5)*4 = 148. Corners run top-left,
        // top-right, bottom-right, bottom-left, so the first code's are (40, 40), (140, 40), (140,
        // 140) and (40, 140).
        const int side = (17 + 4 * expected[i].version) * 4;
        const quelmora::Point corners[] = {{expected[i].left, expected[i].top},
                                           {expected[i].left + side, expected[i].top},
                                           {expected[i].left + side, expected[i].top + side},
                                           {expected[i].left, expected[i].top + side}};
        for (std::size_t k = 0; k < 4; ++k) {
            // Within 4 pixels, one module, on each axis.
            QVERIFY2(std::abs(code.position[k].x - corners[k].x) <= 4 &&
                         std::abs(code.position[k].y - corners[k].y) <= 4,
                     qPrintable(QString("code %1 corner %2 at %3,%4")
                                    .arg(i)
                                    .arg(k)
                                    .arg(code.position[k].x)
                                    .arg(code.position[k].y)));
        }
    }
}

void TestRead::statuses_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("file"); // empty: `pixels` is read instead
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ReadOptions>("options");
    QTest::addColumn<ReadStatus>("status");

    const QString blank = dir.filePath("blank.png");
    QImage white(120, 90, QImage::Format_Grayscale8);
    white.fill(255);
    // A white page with nothing on it, expected to give NothingFound rather than an error.
    white.save(blank);
    const QString text = dir.filePath("notes.png");
    QFile notes(text);
    notes.open(QIODevice::WriteOnly);
    notes.write("not an image at all\n");
    notes.close();
    // A side above 30,000 pixels, refused from the header.
    const QByteArray huge = QByteArray("P5\n40000 10\n255\n") + QByteArray(64, '\0');

    for (const Engine engine :
         {Engine::QrFirst, Engine::ReaderOnly, Engine::ZbarOnly, Engine::WindowRows}) {
        const char* name = engine == Engine::QrFirst      ? "qr-first"
                           : engine == Engine::ReaderOnly ? "reader"
                           : engine == Engine::ZbarOnly   ? "zbar"
                                                          : "window-rows";
        ReadOptions options = With(engine);
        QTest::addRow("%s: blank", name)
            << engine << blank << QByteArray() << options << ReadStatus::NothingFound;
        QTest::addRow("%s: missing", name) << engine << dir.filePath("missing.png") << QByteArray()
                                           << options << ReadStatus::Unreadable;
        QTest::addRow("%s: a folder", name)
            << engine << dir.path() << QByteArray() << options << ReadStatus::Unreadable;
        QTest::addRow("%s: not an image", name)
            << engine << text << QByteArray() << options << ReadStatus::Unreadable;
        // A non-null but empty byte array; the empty file name routes the row to ReadCodesInBytes.
        QTest::addRow("%s: no bytes", name)
            << engine << QString() << QByteArray("") << options << ReadStatus::Unreadable;
        // Only 64 pixel bytes follow the header, far short of the 400,000 it declares.
        QTest::addRow("%s: side too long", name)
            << engine << QString() << huge << options << ReadStatus::TooLarge;
        ReadOptions small = options;
        // One pixel under the 400*260 = 104,000 pixels of the two-codes page.
        small.maxPixels = 400 * 260 - 1;
        QTest::addRow("%s: above the caller's budget", name)
            << engine << twoCodes << QByteArray() << small << ReadStatus::TooLarge;
    }
    ReadOptions refused = With(Engine::ZbarOnly);
    // The list mixes a known zbar setting with an unknown one, and the unknown one alone is enough
    // for InvalidOptions.
    refused.zbarSettings = {"qrcode.binary", "no-such-setting"};
    // The refused setting is told even before a missing file.
    QTest::newRow("zbar: refused setting") << Engine::ZbarOnly << dir.filePath("missing.png")
                                           << QByteArray() << refused << ReadStatus::InvalidOptions;
    refused.engine = Engine::WindowRows;
    // The same list again, through WindowRows and on a file that exists.
    QTest::newRow("window-rows: refused setting")
        << Engine::WindowRows << twoCodes << QByteArray() << refused << ReadStatus::InvalidOptions;
}

void TestRead::statuses()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(ReadOptions, options);
    QFETCH(ReadStatus, status);
    const ReadResult result =
        file.isEmpty()
            ? quelmora::ReadCodesInBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         std::size_t(bytes.size()), options)
            : quelmora::ReadCodesInFile(PathOf(file), options);
    QCOMPARE(result.status, status);
    // None of these rows decodes, so no codes may come back.
    QVERIFY(result.codes.empty());
    // Anything but a read image says why, for people.
    QCOMPARE(result.error.empty(),
             status == ReadStatus::NothingFound || status == ReadStatus::Decoded);
}

void TestRead::viewsThatHoldNoImage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("stride");
    QTest::addColumn<bool>("data");
    QTest::addColumn<ReadStatus>("status");
    QTest::newRow("no pixels") << 10 << 10 << 0 << false << ReadStatus::InvalidOptions;
    QTest::newRow("no width") << 0 << 10 << 0 << true << ReadStatus::InvalidOptions;
    QTest::newRow("negative height") << 10 << -1 << 0 << true << ReadStatus::InvalidOptions;
    // An RGB row of 10 pixels needs 30 bytes, one more than this stride.
    QTest::newRow("stride shorter than a row")
        << 10 << 10 << 29 << true << ReadStatus::InvalidOptions;
    // Refused from its size alone: the pixels behind it are never read.
    QTest::newRow("side too long") << 40000 << 10 << 0 << true << ReadStatus::TooLarge;
    // 20000 x 20000 is 400 million pixels, though neither side is over 30,000.
    QTest::newRow("too many pixels") << 20000 << 20000 << 0 << true << ReadStatus::TooLarge;
}

void TestRead::viewsThatHoldNoImage()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, stride);
    QFETCH(bool, data);
    QFETCH(ReadStatus, status);
    const std::uint8_t pixel = 0;
    for (const Engine engine :
         {Engine::QrFirst, Engine::ReaderOnly, Engine::ZbarOnly, Engine::WindowRows}) {
        // Every engine must refuse each view with the same status and a message.
        const ReadResult result = quelmora::ReadCodes(
            {data ? &pixel : nullptr, width, height, PixelFormat::RGB, stride}, With(engine));
        QCOMPARE(result.status, status);
        QVERIFY(!result.error.empty());
    }
}

void TestRead::stagesChooseAttempts_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QString>("image");
    QTest::addColumn<Stages>("stages");
    QTest::addColumn<QString>("symbology"); // empty: nothing is read
    QTest::addColumn<QString>("attempt");

    const QString micro = dir.filePath("micro.png");
    // A Micro QR version 3 symbol at 6 pixels a module, with a 4-module margin.
    Qrencode("MICRO", {"-M", "-v", "3", "-s", "6", "-m", "4"}).save(micro);
    const QString light = dir.filePath("light.png");
    QImage negative = Qrencode("light on dark", {"-s", "6", "-m", "4"});
    // Turned into light modules on a dark ground.
    negative.invertPixels();
    negative.save(light);

    const Stages all = Stages::Default();
    for (const Engine engine : {Engine::QrFirst, Engine::ReaderOnly}) {
        const char* name = engine == Engine::QrFirst ? "qr-first" : "reader";
        // An empty symbology means NothingFound is expected, and an empty attempt leaves the
        // attempt unchecked.
        QTest::addRow("%s: none", name) << engine << twoCodes << Stages::None() << ""
                                        << "";
        // With only the plain stage the QR code is still read, and by the attempt named first.
        QTest::addRow("%s: plain read alone", name)
            << engine << twoCodes << Stages(Stage::Plain) << "QR-Code"
            << "first";
        QTest::addRow("%s: micro qr", name) << engine << micro << all << "Micro QR"
                                            << "";
        // Leaving the MicroQr stage out must leave the Micro QR symbol unread, just as removing
        // Inverted does for the light-on-dark code.
        QTest::addRow("%s: micro qr left out", name)
            << engine << micro << all.without(Stage::MicroQr) << ""
            << "";
        QTest::addRow("%s: light on dark", name) << engine << light << all << "QR-Code"
                                                 << "";
        QTest::addRow("%s: light on dark, not inverted", name)
            << engine << light << all.without(Stage::Inverted) << ""
            << "";
    }
}

void TestRead::stagesChooseAttempts()
{
    QFETCH(Engine, engine);
    QFETCH(QString, image);
    QFETCH(Stages, stages);
    QFETCH(QString, symbology);
    QFETCH(QString, attempt);
    ReadOptions options = With(engine);
    options.stages = stages;
    const ReadResult result = quelmora::ReadCodesInFile(PathOf(image), options);
    if (symbology.isEmpty()) {
        QCOMPARE(result.status, ReadStatus::NothingFound);
        return;
    }
    QCOMPARE(result.status, ReadStatus::Decoded);
    // Only the first code is checked.
    QCOMPARE(QString::fromStdString(result.codes.front().symbology), symbology);
    if (!attempt.isEmpty())
        QCOMPARE(QString::fromStdString(result.codes.front().attempt), attempt);
}

void TestRead::windowRowsFallsBackToTheReader()
{
    // Under WindowRows both codes come from zbar, in zbar's own order, hence the sorted compare.
    const ReadResult zbar = quelmora::ReadCodesInFile(PathOf(twoCodes), With(Engine::WindowRows));
    QCOMPARE(zbar.status, ReadStatus::Decoded);
    QCOMPARE(SortedTextsOf(zbar), QStringList({"left code", "right code"}));
    for (const quelmora::Code& code : zbar.codes)
        QCOMPARE(code.decoder, std::string("zbar"));

    // zbar told not to read QR codes: the reader reads them.
    ReadOptions options = With(Engine::ZbarOnly);
    options.zbarSettings = {"qrcode.enable=0"};
    // On its own, ZbarOnly with this setting finds nothing.
    QCOMPARE(quelmora::ReadCodesInFile(PathOf(twoCodes), options).status, ReadStatus::NothingFound);
    options.engine = Engine::WindowRows;
    const ReadResult reader = quelmora::ReadCodesInFile(PathOf(twoCodes), options);
    QCOMPARE(reader.status, ReadStatus::Decoded);
    // Compared unsorted: the reader gives the left code before the right one.
    QCOMPARE(TextsOf(reader), QStringList({"left code", "right code"}));
    for (const quelmora::Code& code : reader.codes)
        QCOMPARE(code.decoder, std::string("zxing"));
}

void TestRead::maxFramesLeavesPagesOut()
{
    const QString document = dir.filePath("pages.tif");
    // Two pages with one code each, at 4 pixels a module with qrencode's default margin.
    FrameFiles::Tiff(document, {GreyOf(Qrencode("page one", {"-s", "4"})),
                                GreyOf(Qrencode("page two", {"-s", "4"}))});
    for (const Engine engine : {Engine::QrFirst, Engine::ZbarOnly}) {
        ReadOptions options = With(engine);
        const ReadResult whole = quelmora::ReadCodesInFile(PathOf(document), options);
        // Texts come page by page, and the last code is marked page 2.
        QCOMPARE(TextsOf(whole), QStringList({"page one", "page two"}));
        QCOMPARE(whole.codes.back().page, 2);
        QVERIFY(whole.leftOut.empty());

        // With at most one frame, page two is skipped, the status is still Decoded, and leftOut
        // says which frames went unread and why.
        options.maxFrames = 1;
        const ReadResult first = quelmora::ReadCodesInFile(PathOf(document), options);
        QCOMPARE(first.status, ReadStatus::Decoded);
        QCOMPARE(TextsOf(first), QStringList({"page one"}));
        QCOMPARE(QString::fromStdString(first.leftOut),
                 QString("frames 2 and on left out: at most 1 frames"));
    }
}

QTEST_GUILESS_MAIN(TestRead)
#include "tst_read.moc"
