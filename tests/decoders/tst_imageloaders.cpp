// SPDX-License-Identifier: Apache-2.0
// The image loaders on files cut short, on the portable any-maps in all
// their forms, and on tiled TIFF: every pixel comes from the file or is
// white, whatever the process held before.

#include "ImageDecoders.h"
#include "ImageFile.h"
#include "ImageFormat.h"
#include "ToolOutput.h"
#include "ToolRuns.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace ToolRuns;

namespace
{

// Returns the whole file, or an empty array when it cannot be opened, so a missing file shows up
// as a failed comparison further on rather than as an error here.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opens for writing and every byte is written; the cut-page test uses it
// to replace a page with its own first third.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Decodes bytes held in memory, by default only the first frame; the cut-file test asks for all
// frames so that each frame of both loads is compared.
LoadedImage Load(const QByteArray& bytes, Frames frames = Frames::First)
{
    return LoadImageBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          std::size_t(bytes.size()), frames);
}

// Leaves freed blocks of about `size` bytes filled with `value` on the heap,
// where a loader that does not write every pixel would pick them up.
void LitterHeap(std::size_t size, std::uint8_t value)
{
    // Keeps every block alive until the function returns, so all of them are allocated together
    // and then freed together.
    std::vector<std::vector<std::uint8_t>> blocks;
    // Block sizes around the pixel buffer size, each 64 bytes longer; for size 1000 they are 1064,
    // 4064, 3064, 814 and 564, because size / 4 * 3 divides first.
    for (std::size_t n : {size, size * 4, size * 3, size / 4 * 3, size / 2})
        blocks.emplace_back(n + 64, value);
}

// The path in the local 8-bit file name encoding, since the loader and decoder functions take a
// std::string.
std::string Path(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Writes the low 16 bits of `value` least significant byte first at `at`, so 0x012a becomes 2a
// then 01; callers write only inside the zero-filled header they sized beforehand.
void Put16(QByteArray& out, int at, unsigned value)
{
    out[at] = char(value & 0xff);
    out[at + 1] = char(value >> 8 & 0xff);
}

// Low half first, then high half, which puts all 32 bits in little-endian order to match the "II"
// byte-order mark.
void Put32(QByteArray& out, int at, std::uint32_t value)
{
    Put16(out, at, value & 0xffff);
    Put16(out, at + 2, value >> 16);
}

// An uncompressed grey TIFF with its directory before the pixels (libtiff
// writes it after them, so a cut file of its own would lose it): in strips
// of 8 rows, or in tiles of `tile` pixels whose edge tiles hang over. Takes
// the first sample of each pixel.
QByteArray TiffDirectoryFirst(const Bitmap& image, int tile)
{
    // Worked example: width 100, height 70 and tile 48 give 3 tiles across, 2 down, 6 pieces and
    // 10 directory entries.
    const int w = image.width, h = image.height;
    // Tiles across, rounded up; strips always span the full width, so there is one column of them.
    const int across = tile ? (w + tile - 1) / tile : 1;
    // Tiles down, rounded up, or strips of 8 rows: height 70 gives 9 strips, the last one 6 rows
    // tall.
    const int down = tile ? (h + tile - 1) / tile : (h + 7) / 8;
    // The piece count sets the length of both the offset list and the byte count list.
    const int pieces = across * down;
    // TIFF tags with their values: width, length, 8 bits per sample, compression 1 (none),
    // photometric 1 (black is zero) and one sample per pixel.
    std::vector<std::pair<unsigned, std::uint32_t>> fields = {{256, w}, {257, h}, {258, 8},
                                                              {259, 1}, {262, 1}, {277, 1}};
    // Tiles add tile width, tile length, tile offsets and tile byte counts; strips add strip
    // offsets, 8 rows per strip and strip byte counts. The zero values of the list tags are never
    // written, since the loop below puts list positions in their place.
    if (tile)
        fields.insert(fields.end(), {{322, tile}, {323, tile}, {324, 0}, {325, 0}});
    else
        fields.insert(fields.end(), {{273, 0}, {278, 8}, {279, 0}});
    // The directory is a two-byte entry count, 12 bytes per entry and a four-byte next-directory
    // offset, which stays zero so the file has a single directory; 10 entries make 126 bytes.
    const int ifdSize = 2 + 12 * int(fields.size()) + 4;
    // Both lists follow the directory, which starts at 8: for 10 entries and 6 tiles the offsets
    // begin at 134, the counts at 158, and the pixels at 182.
    const int offsetsAt = 8 + ifdSize, countsAt = offsetsAt + 4 * pieces;
    int dataAt = countsAt + 4 * pieces;
    // The header, directory and lists are zero-filled; pixel data is then appended behind them.
    QByteArray out(dataAt, '\0');
    // "II" marks little-endian order; 42 is the low byte of the magic number, whose high byte is
    // already zero from the fill.
    out[0] = 'I', out[1] = 'I', out[2] = 42;
    // The first directory starts at 8, right after the 8-byte header.
    Put32(out, 4, 8);
    Put16(out, 8, unsigned(fields.size()));
    // Each 12-byte entry is tag, type, value count and value or offset, in that order.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int at = 10 + 12 * int(i);
        const auto [tag, value] = fields[i];
        // The four list tags carry one value per piece, stored out of line in the lists.
        const bool list = tag == 273 || tag == 279 || tag == 324 || tag == 325;
        Put16(out, at, tag);
        // Type 4 (LONG) for the lists, width and height, type 3 (SHORT) otherwise; a SHORT lands
        // in the first two bytes of the value field because Put32 writes the low half first.
        Put16(out, at + 2, list || tag == 256 || tag == 257 ? 4 : 3);
        Put32(out, at + 4, list ? pieces : 1);
        // Offset tags point at the offset list and count tags at the count list; every other tag
        // carries its value inline.
        Put32(out, at + 8, tag == 273 || tag == 324 ? offsetsAt : list ? countsAt : value);
    }
    for (int p = 0; p < pieces; ++p) {
        // Tiles are numbered row by row: with 3 across, piece 4 starts at x 48, y 48. Strip p
        // starts at row 8p.
        const int x0 = tile ? p % across * tile : 0, y0 = tile ? p / across * tile : p * 8;
        // Tiles keep their full size even where they hang over the edge; only the last strip is
        // cut down to the rows that are left.
        const int pw = tile ? tile : w, ph = tile ? tile : std::min(8, h - y0);
        // Zero-filled, so the overhanging parts of edge tiles stay 0.
        QByteArray piece(pw * ph, '\0');
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                if (x0 + x < w && y0 + y < h)
                    piece[y * pw + x] = char(image.row(y0 + y)[(x0 + x) * image.channels]);
        // Each piece's offset is the current end of the buffer, so pieces follow the lists in
        // order; its byte count is pw * ph.
        Put32(out, offsetsAt + 4 * p, std::uint32_t(out.size()));
        Put32(out, countsAt + 4 * p, std::uint32_t(piece.size()));
        out += piece;
    }
    return out;
}

} // namespace

// QtTest runs each private slot as a test, and a slot whose name ends in _data supplies rows to
// the slot of the same name. m_dir holds every file the tests generate, for the whole run.
class TestImageLoaders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A path inside the shared temporary directory; code.png is shared between tests, while the
    // other names differ from test to test.
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Hands the arguments unchanged to Make under the name convert; the last argument is the
    // output file.
    bool convert(const QStringList& args) { return Make(QStringLiteral("convert"), args); }

private slots:
    void initTestCase();
    void cutFilesGetNoStalePixels_data();
    void cutFilesGetNoStalePixels();
    void cutPageNeverGetsThePreviousPagesText_data();
    void cutPageNeverGetsThePreviousPagesText();
    void anyMapsDecode_data();
    void anyMapsDecode();
    void anyMapPixels_data();
    void anyMapPixels();
    void formatFromFirstBytes_data();
    void formatFromFirstBytes();
    void tiledGreyAlphaTiffReadsItsEdgeTiles();
    void palettePngsKeepTheirValues_data();
    void palettePngsKeepTheirValues();
    void opaqueTransparencyChunkIsNoAlpha();
};

// Runs before every test and makes code.png at module size 6; the cut-file, cut-page and any-map
// tests convert it and expect the text "Quelmora loaders" back.
void TestImageLoaders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(Make(QStringLiteral("qrencode"),
                 {QStringLiteral("-o"), file(QStringLiteral("code.png")), QStringLiteral("-s"),
                  QStringLiteral("6")},
                 "Quelmora loaders"));
}

void TestImageLoaders::cutFilesGetNoStalePixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    // Whether the part the file holds is kept (the rest white), or the file
    // refused as a whole (PNG: libpng refuses it).
    QTest::addColumn<bool>("keepsPart");
    // PNG rows expect the cut file to be refused, so only the status is checked.
    QTest::newRow("PNG") << "cut.png" << QStringList() << false;
    QTest::newRow("interlaced PNG")
        << "cut-interlaced.png" << QStringList{"-interlace", "PNG"} << false;
    QTest::newRow("WebP") << "cut.webp" << QStringList{"-define", "webp:lossless=true"} << true;
    QTest::newRow("JPEG") << "cut.jpg" << QStringList() << true;
    QTest::newRow("GIF") << "cut.gif" << QStringList() << true;
    QTest::newRow("interlaced GIF")
        << "cut-interlaced.gif" << QStringList{"-interlace", "GIF"} << true;
    // The two TIFF rows are not made by convert; the test builds them with TiffDirectoryFirst, so
    // their options stay empty.
    QTest::newRow("TIFF strips") << "cut.tif" << QStringList() << true;
    QTest::newRow("TIFF tiles") << "cut-tiles.tif" << QStringList() << true;
    QTest::newRow("BMP bottom-up") << "cut.bmp" << QStringList() << true;
    QTest::newRow("PBM") << "cut.pbm" << QStringList() << true;
    QTest::newRow("PGM") << "cut.pgm" << QStringList() << true;
    // A 16-bit sample depth, so the cut falls inside two-byte samples.
    QTest::newRow("16-bit PGM") << "cut-16.pgm" << QStringList{"-depth", "16"} << true;
    QTest::newRow("PPM") << "cut.ppm" << QStringList() << true;
    // No compression makes convert write the plain text form.
    QTest::newRow("plain PGM") << "cut-plain.pgm" << QStringList{"-compress", "none"} << true;
    QTest::newRow("plain PPM") << "cut-plain.ppm" << QStringList{"-compress", "none"} << true;
}

void TestImageLoaders::cutFilesGetNoStalePixels()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(bool, keepsPart);
    QByteArray whole;
    // TIFF is written here with the directory before the pixels, so the directory survives the
    // cut: tile size 48 for the tile row, strips otherwise.
    if (name.endsWith(QLatin1String(".tif"))) {
        const LoadedImage code =
            LoadImageFile(Path(file(QStringLiteral("code.png"))), Frames::First);
        whole =
            TiffDirectoryFirst(code.frames.front(), name.contains(QLatin1String("tiles")) ? 48 : 0);
    } else {
        QVERIFY(convert(QStringList{file(QStringLiteral("code.png"))} + options +
                        QStringList{file(name)}));
        whole = ReadAll(file(name));
    }
    // The uncut file must load; its frame gives the reference size, and its pixel buffer size sets
    // the size of the heap litter.
    const LoadedImage full = Load(whole);
    QCOMPARE(int(full.status), int(LoadStatus::Loaded));
    const Bitmap& fullFrame = full.frames.front();
    const std::size_t size = fullFrame.pixels.size();
    // Keeps the first third, rounding down: a 3001-byte file keeps 1000 bytes.
    const QByteArray cut = whole.left(whole.size() / 3);

    // Whatever the heap held, the same pixels.
    LitterHeap(size, 0);
    // The first load follows litter of zeros.
    const LoadedImage first = Load(cut, Frames::All);
    // The second load follows litter of 0x5a, so any pixel taken from memory the loader never
    // wrote could differ between the two loads.
    LitterHeap(size, 0x5a);
    const LoadedImage second = Load(cut, Frames::All);
    // Status and frame count must match as well as the pixels.
    QCOMPARE(int(first.status), int(second.status));
    QCOMPARE(first.frames.size(), second.frames.size());
    for (std::size_t i = 0; i < first.frames.size(); ++i)
        QVERIFY(first.frames[i].pixels == second.frames[i].pixels);

    // Formats that refuse a cut file stop here, once the status is confirmed.
    if (!keepsPart) {
        QCOMPARE(int(first.status), int(LoadStatus::Unreadable));
        return;
    }
    QCOMPARE(int(first.status), int(LoadStatus::Loaded));
    const Bitmap& frame = first.frames.front();
    // A kept part still yields a frame of the full width and height.
    QCOMPARE(frame.width, fullFrame.width);
    QCOMPARE(frame.height, fullFrame.height);
    // Two thirds of the file are missing: most rows are made up, and they
    // are white (JPEG's decoder makes them grey itself, as other readers
    // show them).
    const std::uint8_t madeUp =
        name.endsWith(QLatin1String(".jpg")) ? frame.row(frame.height - 1)[0] : 255;
    int blank = 0;
    // Counts rows made wholly of the fill value; in a four-channel frame every fourth byte is
    // alpha and must be 255 instead.
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.row(y);
        const std::size_t n = std::size_t(frame.width) * frame.channels;
        bool allBlank = true;
        // Stops at the first byte that does not match.
        for (std::size_t i = 0; i < n && allBlank; ++i)
            allBlank = frame.channels == 4 && i % 4 == 3 ? row[i] == 255 : row[i] == madeUp;
        blank += allBlank;
    }
    // A strict majority: a frame 70 rows tall needs 36 blank rows.
    QVERIFY2(blank > frame.height / 2,
             qPrintable(QStringLiteral("%1 of %2 rows blank").arg(blank).arg(frame.height)));
}

void TestImageLoaders::cutPageNeverGetsThePreviousPagesText_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("PGM") << "pgm";
    QTest::newRow("PPM") << "ppm";
}

void TestImageLoaders::cutPageNeverGetsThePreviousPagesText()
{
    // Two pages of one size: the first with its code at the foot, the second
    // with its own at the head, cut after a third. What the second file does
    // not hold is exactly where the first page's code was.
    QFETCH(QString, extension);
    // Both pages share one extension, so a row tests PGM or PPM throughout.
    const QString first = file(QStringLiteral("first.") + extension);
    const QString second = file(QStringLiteral("second.") + extension);
    const QString code2 = file(QStringLiteral("code2.png"));
    // The second page's code carries different text, so reading the wrong page's pixels shows in
    // the output.
    QVERIFY(Make(QStringLiteral("qrencode"),
                 {QStringLiteral("-o"), code2, QStringLiteral("-s"), QStringLiteral("6")},
                 "second page"));
    // For each page, convert puts its code on a white 240 x 800 canvas: at the foot of the first
    // page, at the head of the second.
    for (const auto& [page, code, gravity] :
         {std::tuple{first, file(QStringLiteral("code.png")), QStringLiteral("south")},
          std::tuple{second, code2, QStringLiteral("north")}})
        QVERIFY(convert({QStringLiteral("-size"), QStringLiteral("240x800"),
                         QStringLiteral("xc:white"), code, QStringLiteral("-gravity"), gravity,
                         QStringLiteral("-composite"), page}));
    // The second page is cut in place: it keeps its code near the top and loses the lower two
    // thirds, where the first page's code sat.
    const QByteArray whole = ReadAll(second);
    QVERIFY(WriteAll(second, whole.left(whole.size() / 3)));

    // In one process, as a worker reads them.
    for (int round = 0; round < 3; ++round) {
        // Three rounds, each reading the second page right after the first, so pixels left over
        // from the first page would show up as the wrong text.
        QCOMPARE(decoders::ReadWithReader(Path(first)).text, std::string("Quelmora loaders"));
        QCOMPARE(decoders::ReadWithReader(Path(second)).text, std::string("second page"));
        // The zbar path ends its line with "\r\n".
        QCOMPARE(decoders::ScanWithZbar(Path(first)).output,
                 std::string("QR-Code:Quelmora loaders\r\n"));
        QCOMPARE(decoders::ScanWithZbar(Path(second)).output,
                 std::string("QR-Code:second page\r\n"));
    }

    // And through the command line with one worker.
    QProcess scan;
    // QUELMORA_SCAN names the scanner to run; -j1 makes it use one worker, so both files pass
    // through the same one in turn.
    scan.start(QStringLiteral(QUELMORA_SCAN), {QStringLiteral("-j1"), QStringLiteral("--format"),
                                               QStringLiteral("tsv"), first, second});
    // Waits up to 120 seconds; a scan that has not finished by then fails the test.
    QVERIFY(scan.waitForFinished(120000));
    const QList<QByteArray> lines = scan.readAllStandardOutput().split('\n');
    int rows = 0;
    for (const QByteArray& line : lines) {
        // Looks only at lines naming the second file; the first file's path does not contain the
        // second's.
        if (line.contains(QFile::encodeName(second).constData())) {
            ++rows;
            QVERIFY2(line.contains("second page") && !line.contains("Quelmora loaders"),
                     line.constData());
        }
    }
    // Exactly one line for the second file.
    QCOMPARE(rows, 1);
}

void TestImageLoaders::anyMapsDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    // P1 to P3 are the plain text forms, which convert writes with compression off; P4 to P6 are
    // the binary forms.
    QTest::newRow("P1 plain bitmap") << "plain.pbm" << QStringList{"-compress", "none"};
    QTest::newRow("P2 plain grey") << "plain.pgm" << QStringList{"-compress", "none"};
    QTest::newRow("P3 plain colour") << "plain.ppm" << QStringList{"-compress", "none"};
    QTest::newRow("P4 bitmap") << "raw.pbm" << QStringList();
    QTest::newRow("P5 grey") << "raw.pgm" << QStringList();
    QTest::newRow("P6 colour") << "raw.ppm" << QStringList();
    // A depth of 16 gives two-byte samples.
    QTest::newRow("P5 16-bit grey") << "raw16.pgm" << QStringList{"-depth", "16"};
    QTest::newRow("P6 16-bit colour") << "raw16.ppm" << QStringList{"-depth", "16"};
    QTest::newRow("P3 16-bit plain colour")
        << "plain16.ppm" << QStringList{"-depth", "16", "-compress", "none"};
}

void TestImageLoaders::anyMapsDecode()
{
    // As ImageMagick writes them, and as zbarimg (which reads through
    // ImageMagick) and both our tools read them.
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    const QString path = file(name);
    // Turns the shared code image into the form this row names.
    QVERIFY(convert(QStringList{file(QStringLiteral("code.png"))} + options + QStringList{path}));
    // Ours ends the symbol's line as the Windows tool's text mode does.
    QCOMPARE(RunBarcodeTool(QStringLiteral("/usr/bin/zbarimg"), path).out,
             QByteArray("QR-Code:Quelmora loaders\n"));
    // The project's barcode tool must give the same symbol line as zbarimg.
    QCOMPARE(RunBarcodeTool(QStringLiteral(QUELMORA_BARCODE_TOOL), path).out,
             QByteArray("QR-Code:Quelmora loaders\r\n"));
    // The reader gets its own folder, and its output must be exactly the text with no line end.
    QTemporaryDir readerFolder;
    QCOMPARE(RunReader(path, readerFolder.path()).out, QByteArray("Quelmora loaders"));
}

void TestImageLoaders::anyMapPixels_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    // A pixel is one grey byte, or four bytes for colour.
    QTest::addColumn<QByteArray>("pixels"); // grey, or red, green, blue, alpha

    // One white colour pixel, alpha included.
    const QByteArray white4(4, '\xff');
    // In P1, 1 is black and 0 is white, and digits may run together: "0110" gives white, black,
    // black, white.
    QTest::newRow("P1 digits packed, comment")
        << QByteArray("P1\n# two by two\n2 2\n0110") << int(LoadStatus::Loaded)
        << QByteArray("\xff\x00\x00\xff", 4);
    // Only the first digit arrives, so the first pixel is black and the other three are white.
    QTest::newRow("P1 cut short: the rest white")
        << QByteArray("P1 2 2\n1") << int(LoadStatus::Loaded) << QByteArray("\x00\xff\xff\xff", 4);
    // Samples are scaled from 0..maxval to 0..255: 1 of 4 gives 0x40 (63.75 rounded), 4 gives 255,
    // and 9, above maxval, is clamped to 255.
    QTest::newRow("P2 maxval 4, scaled and clamped")
        << QByteArray("P2 2 2 4\n0 1\n4 9") << int(LoadStatus::Loaded)
        << QByteArray("\x00\x40\xff\xff", 4);
    // A comment may sit between any two numbers and runs to the end of its line.
    QTest::newRow("P2 comment between numbers")
        << QByteArray("P2 2 1 255 # note\n7\n#x\n8") << int(LoadStatus::Loaded)
        << QByteArray("\x07\x08", 2);
    // Colour pixels come out as four bytes with alpha 255; the "x" stops reading, so the second
    // pixel is white even though numbers follow.
    QTest::newRow("P3 stops at garbage")
        << QByteArray("P3 2 1 255 1 2 3 x 5 6") << int(LoadStatus::Loaded)
        << QByteArray("\x01\x02\x03\xff", 4) + white4;
    // P4 pads each row to whole bytes: 0xa0 gives 1, 0, 1 for row one and 0x40 gives 0, 1, 0 for
    // row two, with 1 as black.
    QTest::newRow("P4 padded rows") << QByteArray("P4 3 2\n\xa0\x40", 9) << int(LoadStatus::Loaded)
                                    << QByteArray("\x00\xff\x00\xff\x00\xff", 6);
    QTest::newRow("P5 8-bit") << QByteArray("P5 2 1 255\n\x10\x80") << int(LoadStatus::Loaded)
                              << QByteArray("\x10\x80", 2);
    // Two-byte samples are big-endian and the high byte is kept: 0xffff gives 0xff, 0x8000 gives
    // 0x80, 0x0001 gives 0x00.
    QTest::newRow("P5 16-bit big-endian")
        << QByteArray("P5 3 1 65535\n\xff\xff\x80\x00\x00\x01", 19) << int(LoadStatus::Loaded)
        << QByteArray("\xff\x80\x00", 3);
    // 0x1234 gives 0x12; the lone 0x56 is half a sample, so that pixel is white.
    QTest::newRow("P5 half a sample at the end")
        << QByteArray("P5 2 1 65535\n\x12\x34\x56", 16) << int(LoadStatus::Loaded)
        << QByteArray("\x12\xff", 2);
    // Whole samples are kept even when their pixel is cut: the second pixel has red 4 and 255 for
    // the rest.
    QTest::newRow("P6 one pixel then the end")
        << QByteArray("P6 2 1 255\n\x01\x02\x03\x04", 15) << int(LoadStatus::Loaded)
        << QByteArray("\x01\x02\x03\xff\x04\xff\xff\xff", 8);
    // A header with no pixels still loads, as one white pixel.
    QTest::newRow("P6 header only")
        << QByteArray("P6\n1 1\n255\n") << int(LoadStatus::Loaded) << white4;
    // The header must end with a blank after maxval.
    QTest::newRow("no blank after maxval")
        << QByteArray("P5 1 1 255") << int(LoadStatus::Unreadable) << QByteArray();
    // Only maxvals from 1 to 65535 are accepted.
    QTest::newRow("maxval 0") << QByteArray("P5 1 1 0\n\x00", 10) << int(LoadStatus::Unreadable)
                              << QByteArray();
    QTest::newRow("maxval 65536") << QByteArray("P5 1 1 65536\n\x00\x00", 15)
                                  << int(LoadStatus::Unreadable) << QByteArray();
    QTest::newRow("width 0") << QByteArray("P5 0 1 255\n") << int(LoadStatus::Unreadable)
                             << QByteArray();
    QTest::newRow("no height") << QByteArray("P2 4 # x") << int(LoadStatus::Unreadable)
                               << QByteArray();
    // A number too long to hold is reported as TooLarge rather than Unreadable.
    QTest::newRow("digits without end") << QByteArray("P5 99999999999999999999 1 255\n")
                                        << int(LoadStatus::TooLarge) << QByteArray();
    // A width of 40000 is over the loader's limit even for a one-bit map.
    QTest::newRow("wider than allowed")
        << QByteArray("P4 40000 1\n") << int(LoadStatus::TooLarge) << QByteArray();
    // Short headers claiming a large picture, with no pixels: refused before
    // any pixel memory is taken.
    QTest::newRow("P6 7000x7000, no data")
        << QByteArray("P6\n7000 7000\n255\n") << int(LoadStatus::Unreadable) << QByteArray();
    QTest::newRow("P6 7000x7000 16-bit, no data")
        << QByteArray("P6\n7000 7000\n65535\n") << int(LoadStatus::Unreadable) << QByteArray();
    QTest::newRow("P3 7000x7000, no data")
        << QByteArray("P3 7000 7000 255\n1 2 3") << int(LoadStatus::Unreadable) << QByteArray();
    QTest::newRow("P1 7000x7000, no data")
        << QByteArray("P1 7000 7000\n") << int(LoadStatus::Unreadable) << QByteArray();
}

// Each row's bytes go straight to the loader, so no files are involved.
void TestImageLoaders::anyMapPixels()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QByteArray, pixels);
    const LoadedImage image = Load(bytes);
    QCOMPARE(int(image.status), status);
    // A refused input stops after its status is checked.
    if (status != int(LoadStatus::Loaded))
        return;
    QCOMPARE(image.frames.size(), std::size_t(1));
    const Bitmap& frame = image.frames.front();
    // Compares the whole pixel buffer byte for byte, so channel count and row layout count too.
    QCOMPARE(
        QByteArray(reinterpret_cast<const char*>(frame.pixels.data()), int(frame.pixels.size())),
        pixels);
}

void TestImageLoaders::tiledGreyAlphaTiffReadsItsEdgeTiles()
{
    // 100 x 70 pixels in tiles of 32 x 32: the last column and row of tiles
    // hang over the picture's edge. Each pixel must come out as stored.
    const QString source = file(QStringLiteral("gradient.png"));
    const QString tiled = file(QStringLiteral("tiled.tif"));
    // Builds a grey gradient with alpha set to 80% at 8 bits per sample, written as PNG as the
    // reference.
    QVERIFY(convert({QStringLiteral("-size"),
                     QStringLiteral("100x70"),
                     QStringLiteral("gradient:black-white"),
                     QStringLiteral("-rotate"),
                     QStringLiteral("90"),
                     QStringLiteral("-resize"),
                     QStringLiteral("100x70!"),
                     QStringLiteral("-colorspace"),
                     QStringLiteral("Gray"),
                     QStringLiteral("-alpha"),
                     QStringLiteral("set"),
                     QStringLiteral("-channel"),
                     QStringLiteral("A"),
                     QStringLiteral("-evaluate"),
                     QStringLiteral("set"),
                     QStringLiteral("80%"),
                     QStringLiteral("+channel"),
                     QStringLiteral("-depth"),
                     QStringLiteral("8"),
                     source}));
    // The same picture as an uncompressed TIFF in 32 x 32 tiles: 4 across cover 128 columns and 3
    // down cover 96 rows, overhanging by 28 and 26.
    QVERIFY(convert({source, QStringLiteral("-define"), QStringLiteral("tiff:tile-geometry=32x32"),
                     QStringLiteral("-compress"), QStringLiteral("none"), tiled}));
    // The reference goes through the PNG loader, so both sides come from loaders under test.
    const LoadedImage expected = LoadImageFile(Path(source), Frames::First);
    const LoadedImage got = LoadImageFile(Path(tiled), Frames::First);
    QCOMPARE(int(expected.status), int(LoadStatus::Loaded));
    QCOMPARE(int(got.status), int(LoadStatus::Loaded));
    const Bitmap& a = expected.frames.front();
    const Bitmap& b = got.frames.front();
    QCOMPARE(b.width, 100);
    QCOMPARE(b.height, 70);
    // The TIFF's alpha must survive.
    QVERIFY(b.hasAlpha);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The reference grey is the first byte of a one-channel pixel, or of a four-channel
            // pixel otherwise.
            const std::uint8_t grey = a.channels == 1 ? a.row(y)[x] : a.row(y)[x * 4];
            // The tiled result is read as four bytes per pixel; red, green and blue must each
            // equal the reference grey, and alpha is not compared.
            const std::uint8_t* p = b.row(y) + std::size_t(x) * 4;
            if (p[0] != grey || p[1] != grey || p[2] != grey)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, stored %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(p[0])
                                     .arg(grey)));
        }
}

void TestImageLoaders::palettePngsKeepTheirValues_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<QVector<QRgb>>("palette");
    QTest::addColumn<int>("channels");
    // A one-bit black and white palette must load as a single grey channel.
    QTest::newRow("two greys, one bit")
        << QImage::Format_Mono << QVector<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)} << 1;
    QVector<QRgb> greys;
    // 200 greys, from 255 down to 56.
    for (int i = 0; i < 200; ++i)
        greys.append(qRgb(255 - i, 255 - i, 255 - i));
    QTest::newRow("many greys") << QImage::Format_Indexed8 << greys << 1;
    // One colour entry forces four channels.
    QTest::newRow("a colour among greys")
        << QImage::Format_Indexed8
        << QVector<QRgb>{qRgb(0, 0, 0), qRgb(200, 30, 30), qRgb(255, 255, 255)} << 4;
    // A transparent entry forces four channels even though every entry is grey.
    QTest::newRow("a transparent grey")
        << QImage::Format_Indexed8
        << QVector<QRgb>{qRgba(0, 0, 0, 255), qRgba(128, 128, 128, 0), qRgb(255, 255, 255)} << 4;
}

void TestImageLoaders::palettePngsKeepTheirValues()
{
    QFETCH(QImage::Format, format);
    QFETCH(QVector<QRgb>, palette);
    QFETCH(int, channels);
    // 37 x 11, an odd width, so packed rows do not end on a byte boundary.
    QImage image(37, 11, format);
    image.setColorTable(palette);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x * 7 + y * 3) % palette.size()));
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is written to memory and never to disk.
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));

    const LoadedImage loaded = Load(png);
    QCOMPARE(int(loaded.status), int(LoadStatus::Loaded));
    const Bitmap& bitmap = loaded.frames.front();
    QCOMPARE(bitmap.channels, channels);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb want = image.pixel(x, y);
            const std::uint8_t* got = bitmap.row(y) + x * channels;
            // A grey pixel is compared with the red of the expected colour, since every grey entry
            // has equal red, green and blue.
            if (channels == 1) {
                QCOMPARE(int(got[0]), qRed(want));
            } else {
                // Colour pixels are compared as red, green, blue and alpha together.
                QCOMPARE(QColor::fromRgba(qRgba(got[0], got[1], got[2], got[3])),
                         QColor::fromRgba(want));
            }
        }
}

void TestImageLoaders::opaqueTransparencyChunkIsNoAlpha()
{
    // qrencode writes its black and white palette with a tRNS chunk that
    // keeps both entries opaque: a grey image, not one with alpha.
    const QString code = file(QStringLiteral("qrencode.png"));
    // The default module size this time, and the third argument is the text "opaque".
    QVERIFY(Make(QStringLiteral("qrencode"), {QStringLiteral("-o"), code}, "opaque"));
    // Checks that the file really has a tRNS chunk; without one the test would prove nothing.
    QVERIFY(ReadAll(code).contains("tRNS"));
    const LoadedImage loaded = LoadImageFile(Path(code), Frames::First);
    QCOMPARE(int(loaded.status), int(LoadStatus::Loaded));
    const Bitmap& bitmap = loaded.frames.front();
    QCOMPARE(bitmap.channels, 1);
    QVERIFY(!bitmap.hasAlpha);
    // Only black and white may appear.
    QVERIFY(std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(),
                        [](std::uint8_t v) { return v == 0 || v == 255; }));
    // At least some black, so a wholly white result fails.
    QVERIFY(std::count(bitmap.pixels.begin(), bitmap.pixels.end(), 0) > 0);
}

// Registers ImageFormat so it can serve as a QTest column and as a QFETCH type.
Q_DECLARE_METATYPE(ImageFormat)

// One signature table for the loaders and for quelmora-scan telling an image
// on standard input from a list of paths.
void TestImageLoaders::formatFromFirstBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ImageFormat>("format");
    // Adds one named row from its bytes and the expected format.
    const auto row = [](const char* name, const QByteArray& bytes, ImageFormat format) {
        QTest::newRow(name) << bytes << format;
    };
    // The full 8-byte PNG signature; the next row drops its last byte.
    row("png", QByteArray("\x89PNG\r\n\x1a\n", 8), ImageFormat::Png);
    row("png cut in its signature", QByteArray("\x89PNG\r\n\x1a", 7), ImageFormat::Unknown);
    row("jpeg", QByteArray("\xff\xd8\xff\xe0"), ImageFormat::Jpeg);
    row("gif87a", "GIF87a", ImageFormat::Gif);
    row("gif89a", "GIF89a", ImageFormat::Gif);
    // Only the 87a and 89a versions count as GIF.
    row("gif90a", "GIF90a", ImageFormat::Unknown);
    // WebP is a RIFF with "WEBP" after the size; a wave file, or a RIFF cut before those four
    // bytes end, is unknown.
    row("webp", QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), ImageFormat::WebP);
    row("riff of a wave", QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), ImageFormat::Unknown);
    row("riff cut short", QByteArray("RIFF\0\0\0\0WEB", 11), ImageFormat::Unknown);
    // Both byte orders, each followed by 42 in that order.
    row("tiff little-endian", QByteArray("II*\0", 4), ImageFormat::Tiff);
    row("tiff big-endian", QByteArray("MM\0*", 4), ImageFormat::Tiff);
    // Not 42 in either byte order (the loaders took these as TIFF before).
    row("II* then not zero", QByteArray("II*\x01", 4), ImageFormat::Unknown);
    row("II* alone", QByteArray("II*", 3), ImageFormat::Unknown);
    // 43 in place of 42 is not accepted.
    row("bigtiff", QByteArray("II+\0", 4), ImageFormat::Unknown);
    // Two bytes suffice for BMP.
    row("bmp", "BM", ImageFormat::Bmp);
    // A digit from 1 to 6 after "P" must be followed by a newline, blank or "#".
    row("pgm, newline", "P5\n", ImageFormat::Pnm);
    row("pbm, blank", "P1 ", ImageFormat::Pnm);
    row("ppm, comment", "P6#", ImageFormat::Pnm);
    // A list of paths may well start with such a name.
    row("P3.png on a line", "P3.png\n", ImageFormat::Unknown);
    // P7 is not among the accepted digits.
    row("P7 (pam)", "P7\n", ImageFormat::Unknown);
    // "P5" with nothing after it lacks the required separator.
    row("P5 alone", "P5", ImageFormat::Unknown);
    row("a pdf", "%PDF-1.7", ImageFormat::Unknown);
    row("nothing", QByteArray(), ImageFormat::Unknown);
}

void TestImageLoaders::formatFromFirstBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ImageFormat, format);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // The sniffer sees exactly the row's bytes, neither more nor fewer.
    QCOMPARE(ImageFormatOf(data, std::size_t(bytes.size())), format);
    // What the loaders cannot place, they say so of, whatever follows.
    if (format == ImageFormat::Unknown) {
        // Adds 64 "x" bytes, so a refusal cannot come merely from the input being short.
        const QByteArray longer = bytes + QByteArray(64, 'x');
        const LoadedImage image =
            LoadImageBytes(reinterpret_cast<const std::uint8_t*>(longer.constData()),
                           std::size_t(longer.size()), Frames::First);
        // The status must be Unreadable and the message exact.
        QCOMPARE(image.status, LoadStatus::Unreadable);
        QCOMPARE(image.error, std::string("not an image in a known format"));
    }
}

QTEST_GUILESS_MAIN(TestImageLoaders)
#include "tst_imageloaders.moc"
