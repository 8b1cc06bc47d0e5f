// What QRCode decodes and how it leaves the text in Result.dec.

#include "ReaderHarness.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace ReaderHarness;

class TestQrCodeDecoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesSampleImages_data();
    void decodesSampleImages();
    void decodesTextEncodingsAndVariants_data();
    void decodesTextEncodingsAndVariants();
    void joinsSeveralCodesInReadingOrder_data();
    void joinsSeveralCodesInReadingOrder();
    void writesNoFileWhenNothingDecodes();
    void replacesAStaleResultFile();
    void leavesAStaleResultFileAloneWhenNothingDecodes();
    void decodesALargeImageWithinTheLimit();

private:
    // Decodes `image` in a fresh working folder; checks that the reader
    // succeeded and left nothing but Result.dec; returns its bytes.
    QByteArray decodeToResult(const QString& image);

    TestEnvironment m_env;
    QHash<QString, QString> m_expected;
};

void TestQrCodeDecoding::initTestCase()
{
    QVERIFY2(QFileInfo(ReaderPath()).isExecutable(), qPrintable(ReaderPath()));
    m_expected = SampleExpectations();
    QVERIFY2(m_expected.size() > 100, "qr-samples manifest not found");
}

QByteArray TestQrCodeDecoding::decodeToResult(const QString& image)
{
    QTemporaryDir cwd;
    const Run run = Decode(image, cwd.path());
    [&] {
        QVERIFY2(run.finished, "the reader did not end");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Entries(cwd.path()), QStringList{QStringLiteral("Result.dec")});
    }();
    return ReadAll(cwd.filePath(QStringLiteral("Result.dec")));
}

void TestQrCodeDecoding::decodesSampleImages_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("enlarge"); // > 1: read an enlarged copy instead

    // Plain ASCII, line ends inside the data, Japanese and Chinese byte and
    // Kanji segments, control characters, JPEG; then images that only a
    // later attempt reads: light-on-dark, small and soft, uneven lighting,
    // crumpled cloth, a dense version 40 symbol.
    for (const char* sample :
         {"qrcode-1/1.webp", "qrcode-1/17.webp", "qrcode-5/16.png", "qrcode-2/10.png",
          "qrcode-2/31.webp", "qrcode-2/30.png", "qrcode-2/33.png", "qrcode-2/#199b.jpg",
          "qrcode-2/qr-inv-1.webp", "qrcode-2/22.webp", "qrcode-2/#258.webp", "qrcode-2/12.webp",
          "qrcode-4/06.webp", "qrcode-2/#1132.webp"})
        QTest::newRow(sample) << QString::fromLatin1(sample) << 1;
    // Large images get their own grid fitted on a smaller copy.
    QTest::newRow("qrcode-4/06.webp ten times larger") << "qrcode-4/06.webp" << 10;
}

void TestQrCodeDecoding::decodesSampleImages()
{
    QFETCH(QString, sample);
    QFETCH(int, enlarge);
    QVERIFY(m_expected.contains(sample));
    QString image = SamplesDir() + QLatin1Char('/') + sample;
    QTemporaryDir copies;
    if (enlarge > 1) {
        const QImage original(image);
        image = copies.filePath(QStringLiteral("enlarged.png"));
        QVERIFY(original.scaled(original.size() * enlarge).save(image));
    }
    const QByteArray result = decodeToResult(image);
    QCOMPARE(QString::fromUtf8(result), m_expected.value(sample));
    QCOMPARE(result, m_expected.value(sample).toUtf8());
}

void TestQrCodeDecoding::decodesTextEncodingsAndVariants_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("qrencodeArgs");
    QTest::addColumn<QString>("format"); // file suffix the image is saved as
    QTest::addColumn<QString>("expected");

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
    QTest::newRow("Micro QR") << QByteArray("MICRO1") << QStringList{QStringLiteral("-M")} << "png"
                              << QStringLiteral("MICRO1");
    QTest::newRow("dark code on transparent")
        << QByteArray("clear") << QStringList{QStringLiteral("--background=FFFFFF00")} << "png"
        << QStringLiteral("clear");
    QTest::newRow("light code on transparent")
        << QByteArray("light")
        << QStringList{QStringLiteral("--foreground=FFFFFF"),
                       QStringLiteral("--background=00000000")}
        << "png" << QStringLiteral("light");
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
            QVERIFY(QImage(png).save(image));
        }
    }
    QCOMPARE(decodeToResult(image), expected.toUtf8());
}

void TestQrCodeDecoding::joinsSeveralCodesInReadingOrder_data()
{
    QTest::addColumn<QList<QPoint>>("positions"); // of the codes "A", "B", ...
    QTest::addColumn<QString>("expected");

    // Codes of one row need not be level; reading goes by rows, then columns.
    QTest::newRow("row, right one higher")
        << QList<QPoint>{{20, 60}, {320, 30}} << QStringLiteral("A\r\nB");
    QTest::newRow("row, listed right to left")
        << QList<QPoint>{{320, 20}, {20, 50}} << QStringLiteral("B\r\nA");
    QTest::newRow("column") << QList<QPoint>{{40, 340}, {20, 20}} << QStringLiteral("B\r\nA");
    QTest::newRow("two rows of two") << QList<QPoint>{{330, 340}, {20, 320}, {340, 40}, {30, 20}}
                                     << QStringLiteral("D\r\nC\r\nB\r\nA");
}

void TestQrCodeDecoding::joinsSeveralCodesInReadingOrder()
{
    QFETCH(QList<QPoint>, positions);
    QFETCH(QString, expected);

    QTemporaryDir images;
    QImage canvas(680, 680, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    for (int i = 0; i < positions.size(); ++i) {
        const QString name = QString(QChar('A' + i));
        const QString path = images.filePath(name + QStringLiteral(".png"));
        QVERIFY(MakeQr(path, name.toLatin1(), {}, 8));
        painter.drawImage(positions[i], QImage(path));
    }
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
    QCOMPARE(Entries(dir.path()), QStringList{QStringLiteral("gradient.png")});
}

void TestQrCodeDecoding::replacesAStaleResultFile()
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("code.png"));
    QVERIFY(MakeQr(image, "fresh"));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("Result.dec")), "a much longer stale result\r\n"));

    const Run run = Decode(image, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Result.dec"))), QByteArray("fresh"));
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
    QVERIFY(blank.save(image));
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("Result.dec")), "stale"));

    const Run run = Decode(image, dir.path());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Result.dec"))), QByteArray("stale"));
}

void TestQrCodeDecoding::decodesALargeImageWithinTheLimit()
{
    // 7000 x 7000 = 49 megapixels, below the 60 megapixel limit.
    QTemporaryDir dir;
    const QString code = dir.filePath(QStringLiteral("code.png"));
    QVERIFY(MakeQr(code, "large", {}, 12));
    QImage canvas(7000, 7000, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(4100, 5200), QImage(code));
    painter.end();
    const QString image = dir.filePath(QStringLiteral("large.png"));
    QVERIFY(canvas.save(image));
    canvas = QImage();

    QCOMPARE(decodeToResult(image), QByteArray("large"));
}

QTEST_GUILESS_MAIN(TestQrCodeDecoding)
#include "tst_qrcode_decoding.moc"
