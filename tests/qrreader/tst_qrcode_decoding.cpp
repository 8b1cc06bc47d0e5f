// SPDX-License-Identifier: Apache-2.0
// What QRCode decodes and how it leaves the text in Result.dec.

#include "ReaderHarness.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace ReaderHarness;

// Each test runs the real QRCode program on one image in a temporary working folder. A read ends
// with exit code 0 and the text in Result.dec; a failed read ends with exit code 1 and writes no
// file.
class TestQrCodeDecoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesFixtures_data();
    void decodesFixtures();
    void decodesAnEnlargedCrumpledCode();
    void readsThroughHeavyDamage_data();
    void readsThroughHeavyDamage();
    void decodesTextEncodingsAndVariants_data();
    void decodesTextEncodingsAndVariants();
    void joinsSeveralCodesInReadingOrder_data();
    void joinsSeveralCodesInReadingOrder();
    void writesNoFileWhenNothingDecodes();
    void endsNormallyOnADamagedCode_data();
    void endsNormallyOnADamagedCode();
    void replacesAStaleResultFile();
    void leavesAStaleResultFileAloneWhenNothingDecodes();
    void decodesALargeImageWithinTheLimit();

private:
    // Decodes `image` in a fresh working folder; checks that the reader
    // succeeded and left nothing but Result.dec; returns its bytes.
    QByteArray decodeToResult(const QString& image);

    TestEnvironment m_env;
};

void TestQrCodeDecoding::initTestCase()
{
    // A failing check in initTestCase stops the whole run, so a missing reader is reported once,
    // with its path, and not as a failure in every test.
    QVERIFY2(QFileInfo(ReaderPath()).isExecutable(), qPrintable(ReaderPath()));
}

QByteArray TestQrCodeDecoding::decodeToResult(const QString& image)
{
    // A fresh folder holds nothing else, so the Entries check sees only what the reader itself
    // left there.
    QTemporaryDir cwd;
    const Run run = Decode(image, cwd.path());
    // QVERIFY and QCOMPARE return from the enclosing function, which needs a void return type, so
    // they sit in a lambda. On failure only the lambda returns, the test is marked failed, and the
    // method still returns Result.dec's bytes, or an empty array if the file cannot be opened.
    [&] {
        QVERIFY2(run.finished, "the reader did not end");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Entries(cwd.path()), QStringList{QStringLiteral("Result.dec")});
    }();
    return ReadAll(cwd.filePath(QStringLiteral("Result.dec")));
}

void TestQrCodeDecoding::decodesFixtures_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("attempt");
    // The attempt column names the stage that the reader reports as the one that read the image;
    // "-" stands for the stage name "none".
    QTest::addColumn<QString>("expected");

    // Plain ASCII, line ends inside the data, Japanese and Chinese byte and
    // Kanji segments, control characters, a long text, JPEG, a dense version
    // 40 symbol; then images zbar gives up on and only a later attempt of the
    // reader reads: light-on-dark, small and soft, bent, crumpled.
    for (const Fixture& fixture : ReadFixtures())
        QTest::newRow(qPrintable(fixture.image))
            << FixturePath(fixture.image) << fixture.decoder << fixture.attempt << fixture.expected;
}

// Each image shows what it is made for: the decoder meant to read it does,
// through the attempt named, and zbar does not read those left to the reader.
void TestQrCodeDecoding::decodesFixtures()
{
    QFETCH(QString, image);
    QFETCH(QString, decoder);
    QFETCH(QString, attempt);
    QFETCH(QString, expected);

    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    QVERIFY2(!zbarimg.isEmpty(), "zbarimg is not installed");
    QProcess zbar;
    zbar.start(zbarimg, {QStringLiteral("--nodbus"), QStringLiteral("-q"),
                         QStringLiteral("-Sqrcode.binary"), image});
    QVERIFY(zbar.waitForFinished(60000));
    // zbarimg must succeed exactly when the row names zbar, so every image meant for the reader,
    // or for no decoder, must really defeat zbar.
    QCOMPARE(zbar.exitCode() == 0, decoder == QLatin1String("zbar"));

    QTemporaryDir cwd;
    // QProcess passes this process's environment to the reader it starts, so setting the variable
    // here turns on the stage report for this one run. It is unset again straight after so that
    // later tests run without it.
    qputenv("QUELMORA_QRCODE_REPORT", "1");
    const Run run = Decode(image, cwd.path());
    qunsetenv("QUELMORA_QRCODE_REPORT");
    QVERIFY2(run.finished, "the reader did not end");
    // The trailing space keeps one stage name from matching a longer one: "stage=own-grid " does
    // not match "stage=own-grid-denoised ".
    QVERIFY2(run.err.contains(
                 "stage=" + (attempt == QLatin1String("-") ? "none" : attempt.toUtf8()) + ' '),
             run.err.constData());
    if (decoder == QLatin1String("none")) {
        // An image that no decoder reads must give exit code 1 and leave the folder empty: no
        // Result.dec and no temporary files.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(Entries(cwd.path()), QStringList());
        return;
    }
    QCOMPARE(run.exitCode, 0);
    const QByteArray result = ReadAll(cwd.filePath(QStringLiteral("Result.dec")));
    QCOMPARE(QString::fromUtf8(result), expected);
    // The string comparison shows a readable difference on failure. The byte comparison also
    // requires the file to hold exactly the UTF-8 encoding of the expected text, so bytes that
    // fromUtf8 would turn into replacement characters cannot pass.
    QCOMPARE(result, expected.toUtf8());
}

void TestQrCodeDecoding::decodesAnEnlargedCrumpledCode()
{
    // Ten times larger: the attempts still find it within the time a scan allows.
    QTemporaryDir copies;
    const QImage original(FixturePath(QStringLiteral("crumpled.png")));
    QVERIFY(!original.isNull());
    const QString image = copies.filePath(QStringLiteral("enlarged.png"));
    // QImage::scaled defaults to fast transformation, so each source pixel becomes a plain 10 × 10
    // block with no smoothing added.
    QVERIFY(original.scaled(original.size() * 10).save(image));
    QCOMPARE(QString::fromUtf8(decodeToResult(image)), FixtureText(QStringLiteral("crumpled.png")));
}

void TestQrCodeDecoding::readsThroughHeavyDamage_data()
{
    // A row passes only if the named stage is the one reported, so a code read by any other stage
    // fails the row as well.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("expected");

    // Damaged codes from bench/damage_rate/make_set.py that only the own grid
    // reads, through the attempt named, once it samples each module over its
    // central area and against the symbol's own light and dark levels.
    QTest::newRow("heavy Gaussian noise") << "noise-heavy.png"
                                          << "own-grid-denoised"
                                          << "WINDOW COPPER RIVER SIGNAL";
    QTest::newRow("blur of 0.7 module") << "blur-deblurred.png"
                                        << "own-grid-deblurred"
                                        << "NORTH STONE RIVER LABEL DELTA VIOLET SIGNAL";
    QTest::newRow("blur of 0.7 module on 4 px modules") << "blur-small-modules.png"
                                                        << "own-grid-deblurred-fine"
                                                        << "North violet delta.";
    QTest::newRow("blur of most of a 3 px module, noise") << "blur-heavy-enlarged.png"
                                                          << "own-grid-enlarged"
                                                          << "004619334016228148409";
    QTest::newRow("blur of 0.7 module on 3 px modules, noise") << "blur-heavy-small-modules.png"
                                                               << "own-grid-deblurred-fine"
                                                               << "4894744244";
    QTest::newRow("modules of 1.5 px, noise") << "tiny-noisy.png"
                                              << "own-grid"
                                              << "Harbour garden lantern.";
    QTest::newRow("modules of 1.6 px, soft") << "small-soft.png"
                                             << "own-grid"
                                             << "2149112930492065147729036452997514431158780255478";
    QTest::newRow("perspective, blur, noise, low contrast, JPEG 30")
        << "combined-damage.jpg"
        << "own-grid-bandpass"
        << "https://www.window.example/north/lantern?id=44666";
}

void TestQrCodeDecoding::readsThroughHeavyDamage()
{
    QFETCH(QString, fixture);
    QFETCH(QString, attempt);
    QFETCH(QString, expected);

    QTemporaryDir cwd;
    qputenv("QUELMORA_QRCODE_REPORT", "1");
    const Run run = Decode(
        QStringLiteral(QUELMORA_SOURCE_DIR "/tests/qrreader/fixtures/") + fixture, cwd.path());
    qunsetenv("QUELMORA_QRCODE_REPORT");
    QVERIFY2(run.finished, "the reader did not end");
    // The stage report line on stderr must name exactly this attempt, followed by a space.
    QVERIFY2(run.err.contains("stage=" + attempt.toUtf8() + ' '), run.err.constData());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(ReadAll(cwd.filePath(QStringLiteral("Result.dec")))), expected);
}

void TestQrCodeDecoding::decodesTextEncodingsAndVariants_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("qrencodeArgs");
    QTest::addColumn<QString>("format"); // file suffix the image is saved as
    QTest::addColumn<QString>("expected");

    // qrencode's -8 option puts the whole input into one 8-bit byte segment, and -k puts it in
    // Kanji mode. The UTF-8 and ISO-8859-1 rows store different bytes but expect the same text.
    const QString accented = QStringLiteral("Il \u00e9tait une fois, \u00e0 No\u00ebl");
    QTest::newRow("UTF-8 bytes") << accented.toUtf8() << QStringList{QStringLiteral("-8")} << "png"
                                 << accented;
    QTest::newRow("ISO-8859-1 bytes")
        << accented.toLatin1() << QStringList{QStringLiteral("-8")} << "png" << accented;
    // "日本語" in Shift_JIS, once as Kanji segments and once as plain bytes.
    const QByteArray shiftJis("\x93\xfa\x96\x7b\x8c\xea");
    const QString japanese = QStringLiteral("\u65e5\u672c\u8a9e");
    QTest::newRow("Shift_JIS kanji")
        << shiftJis << QStringList{QStringLiteral("-k")} << "png" << japanese;
    QTest::newRow("Shift_JIS bytes")
        << shiftJis << QStringList{QStringLiteral("-8")} << "png" << japanese;
    // qrencode's -M option makes a Micro QR symbol.
    QTest::newRow("Micro QR") << QByteArray("MICRO1") << QStringList{QStringLiteral("-M")} << "png"
                              << QStringLiteral("MICRO1");
    // The last two hex digits are alpha, so 00 gives a fully transparent background behind dark
    // modules.
    QTest::newRow("dark code on transparent")
        << QByteArray("clear") << QStringList{QStringLiteral("--background=FFFFFF00")} << "png"
        << QStringLiteral("clear");
    // White modules on a transparent black background: the reader is expected to read a light code
    // on a see-through page too.
    QTest::newRow("light code on transparent")
        << QByteArray("light")
        << QStringList{QStringLiteral("--foreground=FFFFFF"),
                       QStringLiteral("--background=00000000")}
        << "png" << QStringLiteral("light");
    // The code of each of these rows is made as PNG and then converted to the named format in the
    // test method.
    for (const char* format : {"bmp", "jpg", "gif", "tif", "webp"})
        QTest::newRow(format) << QByteArray("format ") + format << QStringList() << format
                              << QStringLiteral("format ") + QLatin1String(format);
}

void TestQrCodeDecoding::decodesTextEncodingsAndVariants()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, qrencodeArgs);
    QFETCH(QString, format);
    QFETCH(QString, expected);

    QTemporaryDir images;
    const QString png = images.filePath(QStringLiteral("code.png"));
    QVERIFY(MakeQr(png, data, qrencodeArgs));
    QString image = png;
    if (format != QLatin1String("png")) {
        image = images.filePath(QStringLiteral("code.") + format);
        if (format == QLatin1String("gif")) { // Qt writes no GIF
            QProcess convert;
            convert.start(QStringLiteral("convert"), {png, image});
            QVERIFY(convert.waitForFinished(30000) && convert.exitCode() == 0);
        } else {
            // QImage::save picks the format from the file suffix. Whether TIFF and WebP can be
            // written depends on the Qt image format plugins that are installed, and a failed save
            // fails the row.
            QVERIFY(QImage(png).save(image));
        }
    }
    // Result.dec is compared as UTF-8 bytes, whatever encoding the code itself carried.
    QCOMPARE(decodeToResult(image), expected.toUtf8());
}

void TestQrCodeDecoding::joinsSeveralCodesInReadingOrder_data()
{
    // Points are the top-left corners of the codes in list order, so the first is "A". Each code
    // holds one character at 8 px per module, giving (21 modules plus qrencode's default margin of
    // 4 on each side) × 8 = 232 px, so none of them overlap.
    QTest::addColumn<QList<QPoint>>("positions"); // of the codes "A", "B", ...
    QTest::addColumn<QString>("expected");

    // Codes of one row need not be level; reading goes by rows, then columns.
    QTest::newRow("row, right one higher")
        << QList<QPoint>{{20, 60}, {320, 30}} << QStringLiteral("A\r\nB");
    QTest::newRow("row, listed right to left")
        << QList<QPoint>{{320, 20}, {20, 50}} << QStringLiteral("B\r\nA");
    QTest::newRow("column") << QList<QPoint>{{40, 340}, {20, 20}} << QStringLiteral("B\r\nA");
    // Top row: D at y 20 and C at y 40 read left to right, D then C. Bottom row: B at x 20, then A
    // at x 330.
    QTest::newRow("two rows of two") << QList<QPoint>{{330, 340}, {20, 320}, {340, 40}, {30, 20}}
                                     << QStringLiteral("D\r\nC\r\nB\r\nA");
}

void TestQrCodeDecoding::joinsSeveralCodesInReadingOrder()
{
    QFETCH(QList<QPoint>, positions);
    QFETCH(QString, expected);

    QTemporaryDir images;
    // 680 px leaves room for a 232 px code placed at 340: 340 + 232 = 572.
    QImage canvas(680, 680, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    for (int i = 0; i < positions.size(); ++i) {
        const QString name = QString(QChar('A' + i));
        const QString path = images.filePath(name + QStringLiteral(".png"));
        QVERIFY(MakeQr(path, name.toLatin1(), {}, 8));
        painter.drawImage(positions[i], QImage(path));
    }
    // Painting is ended before the canvas is saved.
    painter.end();
    const QString image = images.filePath(QStringLiteral("several.png"));
    QVERIFY(canvas.save(image));

    QCOMPARE(QString::fromUtf8(decodeToResult(image)), expected);
}

void TestQrCodeDecoding::writesNoFileWhenNothingDecodes()
{
    QTemporaryDir dir;
    QImage gradient(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x * 255 / 400, y * 255 / 300, 128));
    const QString image = dir.filePath(QStringLiteral("gradient.png"));
    QVERIFY(gradient.save(image));

    const Run run = Decode(image, dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 1);
    // The image is the only entry: no Result.dec and no temporary file.
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("gradient.png")});
}

void TestQrCodeDecoding::endsNormallyOnADamagedCode_data()
{
    QTest::addColumn<QString>("fixture");
    // Null where any answer but a crash will do.
    QTest::addColumn<QByteArray>("text");

    // The grid reader's redrawn symbol once broke zxing-cpp's pure-image
    // detector; the others break an assertion in its Micro QR search, the
    // page next to a QR code that must still be read.
    QTest::newRow("redrawn symbol") << "abort-repro.png" << QByteArray();
    QTest::newRow("Micro QR search") << "abort-micro-search.pgm" << QByteArray();
    QTest::newRow("Micro QR search on a page")
        << "abort-micro-search-page.png" << QByteArray("INV-407095;22429.78 EUR");
}

void TestQrCodeDecoding::endsNormallyOnADamagedCode()
{
    QFETCH(QString, fixture);
    QFETCH(QByteArray, text);

    QTemporaryDir dir;
    const QString image = QStringLiteral(QUELMORA_SOURCE_DIR "/tests/qrreader/fixtures/") + fixture;
    const Run run = Decode(image, dir.path());
    QVERIFY2(run.finished, "the reader did not end");
    // -1: ended by a signal. zxing-cpp's assertion message would be on stderr.
    QVERIFY2(run.exitCode == 0 || run.exitCode == 1, run.err.constData());
    // The stage report is off in this test, so any stderr output at all fails the row.
    QCOMPARE(run.err, QByteArray());
    if (!text.isNull()) {
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Result.dec"))), text);
    }
}

void TestQrCodeDecoding::replacesAStaleResultFile()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("code.png"));
    // "fresh" is far shorter than the stale text, so if any of the old content were left behind,
    // the exact comparison below would catch it.
    QVERIFY(MakeQr(image, "fresh"));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("Result.dec")), "a much longer stale result\r\n"));

    const Run run = Decode(image, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Result.dec"))), QByteArray("fresh"));
    // QDir::Name sorts with case sensitivity, so "Result.dec" ("R") comes before "code.png" ("c").
    QCOMPARE(Entries(dir.path()),
             (QStringList{QStringLiteral("Result.dec"), QStringLiteral("code.png")}));
}

void TestQrCodeDecoding::leavesAStaleResultFileAloneWhenNothingDecodes()
{
    // Removing it is the caller's part; the reader only ever writes a result.
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("blank.png"));
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // A plain white 200 × 200 image holds no code.
    QVERIFY(blank.save(image));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("Result.dec")), "stale"));

    const Run run = Decode(image, dir.path());
    QCOMPARE(run.exitCode, 1);
    // Exit code 1, and the earlier file keeps its exact bytes.
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Result.dec"))), QByteArray("stale"));
}

void TestQrCodeDecoding::decodesALargeImageWithinTheLimit()
{
    // 7000 x 7000 = 49 megapixels, below the 60 megapixel limit.
    QTemporaryDir dir;
    const QString code = dir.filePath(QStringLiteral("code.png"));
    // "large" fits the smallest symbol: 29 modules × 12 px = 348 px, which sits inside the canvas
    // from (4100, 5200) to (4448, 5548).
    QVERIFY(MakeQr(code, "large", {}, 12));
    QImage canvas(7000, 7000, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(4100, 5200), QImage(code));
    painter.end();
    const QString image = dir.filePath(QStringLiteral("large.png"));
    QVERIFY(canvas.save(image));
    // The 7000 × 7000 RGB32 canvas takes 4 bytes per pixel, 196 000 000 bytes in all, and is freed
    // before the reader runs.
    canvas = QImage();

    QCOMPARE(decodeToResult(image), QByteArray("large"));
}

QTEST_GUILESS_MAIN(TestQrCodeDecoding)
#include "tst_qrcode_decoding.moc"
