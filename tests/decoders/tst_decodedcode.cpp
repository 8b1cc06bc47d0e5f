// SPDX-License-Identifier: Apache-2.0
// What each decoder hands up besides a code's text: its exact bytes and the
// character set they were read with, its corners, version and level, on
// codes made by qrencode where all of these are known.

#include "DecodeStages.h"
#include "GridReader.h"
#include "ImageVariants.h"
#include "QrencodeImages.h"
#include "ZbarQrCodes.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace
{

// qrencode's code of these bytes, 4 pixels a module with 4 modules of margin.
GreyImage Code(const QByteArray& bytes, int version, char level)
{
    return QrencodeGrey(
        bytes, {"-8", "-v", QString::number(version), "-l", QString(level), "-s", "4", "-m", "4"});
}

// zxing-cpp's writer names the character set with an ECI (qrencode cannot).
GreyImage CodeWithEci(const std::string& utf8)
{
    const ZXing::BitMatrix modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                         .setEncoding(ZXing::CharacterSet::UTF8)
                                         .setMargin(4)
                                         .encode(utf8, 0, 0);
    GreyImage grey(modules.width() * 4, modules.height() * 4);
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            grey.row(y)[x] = modules.get(x / 4, y / 4) ? 0 : 255;
    return grey;
}

using Decoder = std::function<std::vector<FoundCode>(const GreyImage&)>;

// The first corner more than 3 pixels from where it should be, said for the
// failure message; empty when each is near its place.
QString CornerAwayFrom(const DecodedCode& code, const int (&expected)[4][2])
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(code.corners[i].x - expected[i][0]) > 3 ||
            std::abs(code.corners[i].y - expected[i][1]) > 3)
            return QStringLiteral("corner %1 at %2,%3")
                .arg(i)
                .arg(code.corners[i].x)
                .arg(code.corners[i].y);
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Decoder)

class TestDecodedCode : public QObject
{
    Q_OBJECT

private slots:
    void factsOfEachDecoder_data();
    void factsOfEachDecoder();
    void mirroredSymbolsCorners();
    void eciNamedBySymbol();
    void versionOfDataCodewords();
};

void TestDecodedCode::factsOfEachDecoder_data()
{
    QTest::addColumn<Decoder>("decode");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<bool>("knowsVersion"); // zbar names neither version nor level

    const Decoder zxing = [](const GreyImage& grey) {
        const Bitmap none;
        return DecodeQrCodes(StageSource(none, grey),
                             [](const std::string& stage, bool) { return stage == "first"; })
            .codes;
    };
    const Decoder ownGrid = [](const GreyImage& grey) { return ReadThroughOwnGrid(grey); };
    const Decoder zbar = [](const GreyImage& grey) { return ZbarQrCodes(grey); };
    const QByteArray latin1("\xE9t\xE9"), utf8("\xC3\xA9t\xC3\xA9");
    for (const auto& [name, decode, knows] :
         {std::tuple{"zxing", zxing, true}, {"own grid", ownGrid, true}, {"zbar", zbar, false}}) {
        QTest::addRow("%s, Latin-1", name) << decode << latin1 << QByteArray("ISO-8859-1") << knows;
        QTest::addRow("%s, UTF-8", name) << decode << utf8 << QByteArray("UTF-8") << knows;
    }
}

// The same text from different bytes stays apart; the corners are the
// symbol's (25 modules of 4 pixels from 16, 16), top-left first, clockwise.
void TestDecodedCode::factsOfEachDecoder()
{
    QFETCH(Decoder, decode);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoding);
    QFETCH(bool, knowsVersion);
    const std::vector<FoundCode> codes = decode(Code(bytes, 2, 'H'));
    QCOMPARE(codes.size(), std::size_t(1));
    const DecodedCode& code = codes.front().detail;
    QCOMPARE(QByteArray::fromStdString(code.bytes), bytes);
    QCOMPARE(QByteArray::fromStdString(code.textEncoding), encoding);
    QCOMPARE(code.eci, -1);
    QVERIFY(code.isText);
    QCOMPARE(code.version, knowsVersion ? 2 : 0);
    QCOMPARE(QByteArray::fromStdString(code.ecLevel), QByteArray(knowsVersion ? "H" : ""));
    QVERIFY(code.hasCorners);
    const int expected[4][2] = {{16, 16}, {116, 16}, {116, 116}, {16, 116}};
    const QString wrong = CornerAwayFrom(code, expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A mirrored code (which zxing-cpp 1.4 does not read) gives its corners
// top-left, top-right, ... as it reads, in the picture the other way round.
void TestDecodedCode::mirroredSymbolsCorners()
{
    GreyImage grey = Code("mirrored", 2, 'H');
    for (int y = 0; y < grey.height; ++y)
        std::reverse(grey.row(y), grey.row(y) + grey.width);
    const std::vector<FoundCode> codes = ReadThroughOwnGrid(grey);
    QCOMPARE(codes.size(), std::size_t(1));
    QCOMPARE(codes.front().text, std::string("mirrored"));
    const DecodedCode& code = codes.front().detail;
    const int expected[4][2] = {{116, 16}, {16, 16}, {16, 116}, {116, 116}};
    const QString wrong = CornerAwayFrom(code, expected);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A code that names its character set is read with it, and says which.
void TestDecodedCode::eciNamedBySymbol()
{
    const GreyImage grey = CodeWithEci("\xC3\xA9t\xC3\xA9");
    const Bitmap none;
    const std::vector<FoundCode> zxing =
        DecodeQrCodes(StageSource(none, grey), [](const std::string& stage, bool) {
            return stage == "first";
        }).codes;
    const std::vector<FoundCode> ownGrid = ReadThroughOwnGrid(grey);
    for (const std::vector<FoundCode>* codes : {&zxing, &ownGrid}) {
        QCOMPARE(codes->size(), std::size_t(1));
        const DecodedCode& code = codes->front().detail;
        QCOMPARE(code.eci, 26);
        QCOMPARE(QByteArray::fromStdString(code.textEncoding), QByteArray("UTF-8"));
        QCOMPARE(QByteArray::fromStdString(code.bytes), QByteArray("\xC3\xA9t\xC3\xA9"));
        QCOMPARE(QString::fromStdString(codes->front().text), QString::fromUtf8("été"));
    }
}

void TestDecodedCode::versionOfDataCodewords()
{
    // ISO/IEC 18004's table at its ends and for Micro QR.
    QCOMPARE(QrVersionOfDataCodewords(19, "L", false), 1);
    QCOMPARE(QrVersionOfDataCodewords(9, "H", false), 1);
    QCOMPARE(QrVersionOfDataCodewords(62, "Q", false), 5);
    QCOMPARE(QrVersionOfDataCodewords(2956, "L", false), 40);
    QCOMPARE(QrVersionOfDataCodewords(20, "L", false), 0);
    QCOMPARE(QrVersionOfDataCodewords(19, "", false), 0);
    QCOMPARE(QrVersionOfDataCodewords(9, "M", true), 3);
    QCOMPARE(QrVersionOfDataCodewords(10, "Q", true), 4);
}

QTEST_GUILESS_MAIN(TestDecodedCode)
#include "tst_decodedcode.moc"
