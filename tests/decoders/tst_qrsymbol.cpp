// SPDX-License-Identifier: Apache-2.0
// The reader's own QR decoding of sampled modules: Reed-Solomon with
// erasures, format bits, the data segments, and whole symbols made by qrencode.

#include "QrDataSegments.h"
#include "QrLayout.h"
#include "QrSymbolDecoder.h"
#include "ReedSolomon.h"
#include "SymbolLevels.h"

#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <numeric>

namespace
{

// Appends `ecCount` check codewords to `data` (generator roots 1, a, a^2, ...).
std::vector<std::uint8_t> Encoded(std::vector<std::uint8_t> data, int ecCount)
{
    // Multiplies in GF(256) by shift and add. Each set bit of b xors in the current a, and a is
    // doubled and reduced by 0x11d whenever bit 7 is set, so it stays below 256. Example: 0x80
    // times 2 doubles to 0x100, which reduces to 0x1d.
    auto mul = [](int a, int b) {
        int product = 0;
        for (; b; b >>= 1, a = (a << 1) ^ (a & 0x80 ? 0x11d : 0))
            if (b & 1)
                product ^= a;
        return product & 0xff;
    };
    std::vector<int> generator{1};
    // Builds the generator as the product of (x - root) for roots 1, 2, 4 and so on, each root
    // being the previous one times 2. Coefficients run highest degree first and generator[0] stays
    // 1; minus is xor here, so ecCount = 1 gives {1, 1}.
    for (int i = 0, root = 1; i < ecCount; ++i, root = mul(root, 2)) {
        std::vector<int> next(generator.size() + 1, 0);
        for (std::size_t j = 0; j < generator.size(); ++j) {
            next[j] ^= generator[j];
            next[j + 1] ^= mul(generator[j], root);
        }
        generator = next;
    }
    // Divides data times x^ecCount by the generator, kept as a shift register. Each step's factor
    // is the byte xored with the leading remainder, which is shifted out, and factor times the
    // generator (its leading 1 skipped) is xored in. The remainder goes after the data, so the
    // data bytes stay as given, and ecCount 0 returns them unchanged.
    std::vector<int> remainder(ecCount, 0);
    for (std::uint8_t byte : data) {
        const int factor = byte ^ remainder[0];
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        for (int j = 0; j < ecCount; ++j)
            remainder[j] ^= mul(generator[j + 1], factor);
    }
    data.insert(data.end(), remainder.begin(), remainder.end());
    return data;
}

// The modules of a symbol qrencode makes, as sure samples.
SampledSymbol Encode(const QByteArray& text, const QStringList& options)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("code.png"));
    QProcess qrencode;
    // With one pixel per module (-s 1) and no quiet zone (-m 0), the PNG's width is the module
    // count and pixel (x, y) is module (x, y); the text goes in on standard input.
    qrencode.start(QStringLiteral("qrencode"),
                   QStringList{QStringLiteral("-s"), QStringLiteral("1"), QStringLiteral("-m"),
                               QStringLiteral("0"), QStringLiteral("-o"), png} +
                       options);
    qrencode.write(text);
    qrencode.closeWriteChannel();
    // A failure, or a run longer than 30 seconds, yields an empty SampledSymbol, and callers test
    // its size.
    if (!qrencode.waitForFinished(30000) || qrencode.exitCode() != 0)
        return {};
    const QImage image(png);
    SampledSymbol symbol{image.width(), {}};
    // Samples are full strength, +1 for dark and -1 for light; the sign gives the colour, and
    // erasesUnsureCodewords uses a smaller magnitude for modules the sampler is unsure of.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            symbol.darkness.push_back(qGray(image.pixel(x, y)) < 128 ? 1.0f : -1.0f);
    return symbol;
}

std::vector<std::uint8_t> Bits(const QByteArray& binary)
{
    // Packs the characters most significant bit first and zero-pads the last byte, so "0100" gives
    // 0x40. Any character but '1' counts as a 0 bit, so spaces have to be stripped beforehand.
    std::vector<std::uint8_t> bytes((binary.size() + 7) / 8, 0);
    for (int i = 0; i < binary.size(); ++i)
        if (binary[i] == '1')
            bytes[i / 8] |= std::uint8_t(0x80 >> (i % 8));
    return bytes;
}

} // namespace

class TestQrSymbol : public QObject
{
    Q_OBJECT

private slots:
    void correctsUpToTheLimit_data();
    void correctsUpToTheLimit();
    void readsFormatBitsThroughDamage_data();
    void readsFormatBitsThroughDamage();
    void parsesDataSegments_data();
    void parsesDataSegments();
    void decodesWholeSymbols_data();
    void decodesWholeSymbols();
    void erasesUnsureCodewords();
    void followsTheSymbolsOwnLevels();
};

void TestQrSymbol::correctsUpToTheLimit_data()
{
    QTest::addColumn<int>("dataCount");
    QTest::addColumn<int>("ecCount");
    QTest::addColumn<int>("errors");
    QTest::addColumn<int>("erasures");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<bool>("corrects");

    // A row corrects when 2 errors + erasures fits in ecCount - reserve. Seven checks fix 3 errors
    // (6) but not 4 (8). 2*10 + 10 = 30 fits 30 checks, and 31 does not. With a reserve of 10, 2*5
    // + 10 = 20 fits and 2*6 + 10 = 22 does not.
    QTest::newRow("clean") << 19 << 7 << 0 << 0 << 0 << true;
    QTest::newRow("errors at the limit") << 19 << 7 << 3 << 0 << 0 << true;
    QTest::newRow("one error too many") << 19 << 7 << 4 << 0 << 0 << false;
    QTest::newRow("erasures only, all checks") << 16 << 10 << 0 << 10 << 0 << true;
    QTest::newRow("errors and erasures at the limit") << 15 << 30 << 10 << 10 << 0 << true;
    QTest::newRow("one erasure too many") << 15 << 30 << 10 << 11 << 0 << false;
    // 225 + 30 = 255 codewords, the longest block this field allows, with 2*7 + 16 = 30.
    QTest::newRow("long block") << 225 << 30 << 7 << 16 << 0 << true;
    QTest::newRow("within the reserve") << 15 << 30 << 5 << 10 << 10 << true;
    QTest::newRow("into the reserve") << 15 << 30 << 6 << 10 << 10 << false;
}

// Random blocks with random errors at random places: what is within reach
// comes back exactly, what is beyond it is refused, never mistaken.
void TestQrSymbol::correctsUpToTheLimit()
{
    QFETCH(int, dataCount);
    QFETCH(int, ecCount);
    QFETCH(int, errors);
    QFETCH(int, erasures);
    QFETCH(int, reserve);
    QFETCH(bool, corrects);

    QRandomGenerator random(dataCount * 1000 + errors * 10 + erasures);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::uint8_t> data(dataCount);
        for (auto& byte : data)
            byte = std::uint8_t(random.bounded(256));
        const std::vector<std::uint8_t> original = Encoded(data, ecCount);
        std::vector<int> places(original.size());
        std::iota(places.begin(), places.end(), 0);
        // A shuffled list of distinct positions: the first ones (as many as errors) get errors,
        // and the next ones (as many as erasures) are the erased places.
        std::shuffle(places.begin(), places.end(), random);
        std::vector<std::uint8_t> damaged = original;
        // Xoring with a value from 1 to 255 always changes the byte.
        for (int i = 0; i < errors + erasures; ++i)
            damaged[places[i]] ^= std::uint8_t(1 + random.bounded(255));
        // Some erased codewords happen to be right, as in a real image.
        if (erasures > 1)
            damaged[places[errors]] = original[places[errors]];
        const std::vector<int> erased(places.begin() + errors, places.begin() + errors + erasures);
        // A negative return is read as refusal; otherwise it is the number of codewords changed.
        const int changed = CorrectBlock(damaged, ecCount, erased, reserve);
        // In rows that cannot be corrected, even an exact recovery fails the else branch: the
        // block must be refused or left differing from the original.
        if (corrects) {
            QCOMPARE(damaged, original);
            // The erased codeword that was put back needs no change, hence one less when erasures
            // > 1.
            QCOMPARE(changed, errors + erasures - (erasures > 1));
        } else {
            // Beyond reach a block may look like another codeword, but is
            // never passed off as this one.
            QVERIFY(changed < 0 || damaged != original);
        }
    }
}

void TestQrSymbol::readsFormatBitsThroughDamage_data()
{
    QTest::addColumn<QList<int>>("firstCopyFlips"); // bit numbers flipped
    QTest::addColumn<QList<int>>("secondCopyFlips");
    QTest::addColumn<bool>("reads");

    QTest::newRow("clean") << QList<int>{} << QList<int>{} << true;
    QTest::newRow("three bits off in one copy") << QList<int>{0, 7, 14} << QList<int>{} << true;
    QTest::newRow("first copy lost, second fine")
        << QList<int>{0, 2, 4, 6, 8, 10, 12} << QList<int>{} << true;
    QTest::newRow("both copies four bits off")
        << QList<int>{1, 5, 9, 13} << QList<int>{0, 3, 8, 11} << false;
}

void TestQrSymbol::readsFormatBitsThroughDamage()
{
    QFETCH(QList<int>, firstCopyFlips);
    QFETCH(QList<int>, secondCopyFlips);
    QFETCH(bool, reads);

    // qrencode -l Q: level Q; its mask is read off the clean symbol.
    const SampledSymbol symbol = Encode("FORMAT", {QStringLiteral("-l"), QStringLiteral("Q")});
    // Version 1, 21 modules a side.
    QCOMPARE(symbol.size, 21);
    const int n = symbol.size;
    std::vector<bool> dark(symbol.darkness.size());
    for (std::size_t i = 0; i < dark.size(); ++i)
        dark[i] = symbol.darkness[i] > 0;
    const std::optional<FormatInfo> clean = ReadFormatInfo(dark, n);
    QVERIFY(clean);
    QCOMPARE(clean->level, EcLevel::Q);
    QCOMPARE(clean->distance, 0);

    // Where the encoder writes bit i of each copy.
    auto first = [&](int i) {
        // Gives bit i of the first copy as (x, y). Bits 0 to 5 run down column 8, bits 6 and 7
        // step over row 6 to rows 7 and 8, and bit 8 sits at (7, 8). Bits 9 to 14 run left along
        // row 8 from x = 5 to x = 0, skipping column 6.
        return i <= 5   ? std::pair{8, i}
               : i == 6 ? std::pair{8, 7}
               : i == 7 ? std::pair{8, 8}
               : i == 8 ? std::pair{7, 8}
                        : std::pair{14 - i, 8};
    };
    // In the second copy, bits 0 to 7 run left along row 8 from x = n - 1, and bits 8 to 14 run
    // down column 8 from y = n - 7; with n = 21 that is y = 14 to 20.
    auto second = [&](int i) { return i < 8 ? std::pair{n - 1 - i, 8} : std::pair{8, n - 15 + i}; };
    for (int i : firstCopyFlips) {
        const auto [x, y] = first(i);
        dark[std::size_t(y) * n + x] = !dark[std::size_t(y) * n + x];
    }
    for (int i : secondCopyFlips) {
        const auto [x, y] = second(i);
        dark[std::size_t(y) * n + x] = !dark[std::size_t(y) * n + x];
    }
    const std::optional<FormatInfo> read = ReadFormatInfo(dark, n);
    QCOMPARE(bool(read), reads);
    if (reads) {
        // Only level and mask are compared, since the distance can be nonzero after damage.
        QCOMPARE(read->level, clean->level);
        QCOMPARE(read->mask, clean->mask);
    }
}

void TestQrSymbol::parsesDataSegments_data()
{
    QTest::addColumn<QByteArray>("bits"); // '0' and '1', the rest ignored
    QTest::addColumn<int>("version");
    // In the numeric row, three digits take 10 bits, two take 7 and one takes 4: 0001111011 is 123
    // and 0101101 is 45, and the second segment, with a count of 4, gives 007 in 10 bits and then
    // 4.
    QTest::addColumn<QString>("expected"); // empty: refused

    // Mode, count, then the data; a terminator or the end of the symbol.
    QTest::newRow("numeric, leading zeros kept")
        << QByteArray("0001 0000000101 0001111011 0101101 0001 0000000100 0000000111 0100 0000")
        << 1 << "123450074";
    // An alphanumeric pair is 45 times the first value plus the second, in 11 bits, and a single
    // takes 6 bits: 462 = 45*10 + 12 gives AC, and 41 gives '-'.
    QTest::newRow("alphanumeric pair and single")
        << QByteArray("0010 000000011 00111001110 101001 0000") << 1 << "AC-";
    QTest::newRow("bytes, Latin-1 guessed")
        << QByteArray("0100 00000100 01100011 01100001 01100110 11101001 0000") << 1
        << QStringLiteral("caf\u00e9");
    // ECI designators are 8 bits here: 00011010 is 26, and in the next row 00010100 is 20.
    QTest::newRow("ECI 26 then UTF-8 bytes")
        << QByteArray("0111 00011010 0100 00000010 11000011 10101001 0000") << 1
        << QStringLiteral("\u00e9");
    QTest::newRow("ECI 20 then Shift_JIS bytes")
        << QByteArray("0111 00010100 0100 00000010 10010011 11111010 0000") << 1
        << QStringLiteral("\u65e5");
    QTest::newRow("kanji") << QByteArray("1000 00000001 0110110011111 0000") << 1
                           << QStringLiteral("\u70b9");
    // Byte counts take 8 bits below version 10 and 16 bits from version 10 on.
    QTest::newRow("count field widens from version 10")
        << QByteArray("0100 0000000000000001 01000001 0000") << 10 << "A";
    // Mode 0101 comes first, then alphanumeric data: pair 1 gives 01, and the single 38 is '%',
    // which comes out as the group separator 0x1d.
    QTest::newRow("GS1 group separator")
        << QByteArray("0101 0010 000000011 00000000001 100110 0000") << 1
        << QStringLiteral("01\x1d");
    // Only two of the four terminator bits are left, and the text still reads.
    QTest::newRow("terminator cut short by the symbol's end")
        << QByteArray("0100 00000001 01000001 00") << 1 << "A";
    QTest::newRow("unknown mode") << QByteArray("0110 00000001 01000001 0000") << 1 << QString();
    QTest::newRow("count beyond the data")
        << QByteArray("0100 00000101 01000001 0000") << 1 << QString();
    // 1111101000 is 1000, which no three digits can be.
    QTest::newRow("three digits over 999")
        << QByteArray("0001 0000000011 1111101000 0000") << 1 << QString();
}

void TestQrSymbol::parsesDataSegments()
{
    QFETCH(QByteArray, bits);
    QFETCH(int, version);
    QFETCH(QString, expected);
    // Spaces must go before Bits, which would otherwise count them as zero bits.
    bits.replace(' ', "");
    const std::optional<std::string> text = DecodeDataSegments(Bits(bits), version);
    // An empty expected string stands for refusal, so no row can expect empty text.
    if (expected.isEmpty()) {
        QVERIFY(!text);
        return;
    }
    QVERIFY(text);
    QCOMPARE(QString::fromStdString(*text), expected);
}

void TestQrSymbol::decodesWholeSymbols_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");

    const QString accented = QStringLiteral("d\u00e9j\u00e0 vu");
    QTest::newRow("numeric 1-H") << QByteArray("0123456789") << QStringList{"-l", "H"}
                                 << "0123456789";
    QTest::newRow("UTF-8 bytes 3-L")
        << accented.toUtf8().repeated(5) << QStringList{"-8"} << accented.repeated(5);
    QTest::newRow("kanji 5-Q") << QByteArray("\x93\xfa\x96\x7b\x8c\xea").repeated(8)
                               << QStringList{"-k", "-l", "Q"}
                               << QStringLiteral("\u65e5\u672c\u8a9e").repeated(8);
    // Versions with version bits, uneven block lengths, the largest symbol.
    for (const auto& [version, level] : {std::pair{7, "M"}, {13, "L"}, {22, "H"}, {40, "Q"}})
        QTest::newRow(qPrintable(QStringLiteral("version %1-%2").arg(version).arg(level)))
            << QByteArray("QUELMORA ") << QStringList{"-v", QString::number(version), "-l", level}
            << "QUELMORA ";
}

void TestQrSymbol::decodesWholeSymbols()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    const SampledSymbol symbol = Encode(text, options);
    // A size of 0 means qrencode could not run or failed.
    QVERIFY2(symbol.size > 0, "qrencode failed");
    const std::optional<std::string> read = DecodeSampledSymbol(symbol);
    QVERIFY(read);
    QCOMPARE(QString::fromStdString(*read), expected);
}

// Damage beyond what blind correction fixes reads when the sampler says which
// modules it was unsure of, and not when it cannot tell.
void TestQrSymbol::erasesUnsureCodewords()
{
    // Version 2-H: one block of 16 data and 28 check codewords, 14 fixable blind.
    SampledSymbol symbol = Encode("ERASURES", {QStringLiteral("-v"), QStringLiteral("2"),
                                               QStringLiteral("-l"), QStringLiteral("H")});
    QCOMPARE(symbol.size, 25);
    // Entry codeword*8 + 3 of this order is taken as one module of that codeword, so each turned
    // module lands in a different codeword.
    const std::vector<int>& order = DataModuleOrder(2);
    SampledSymbol unsure = symbol;
    // 18 codewords with one module each turned: dim in one copy, sure in the other.
    for (int codeword = 0; codeword < 36; codeword += 2) {
        // The loop turns codewords 0, 2, up to 34, 18 in all: more than the 14 that blind
        // correction fixes, but within the 28 checks once they are erased.
        const int module = order[codeword * 8 + 3];
        // The unsure copy gets the wrong colour at a tenth of full strength; the other copy gets
        // it at full strength, so nothing marks those modules.
        unsure.darkness[module] = -0.1f * symbol.darkness[module];
        symbol.darkness[module] = -symbol.darkness[module];
    }
    // Eighteen full-strength errors are beyond blind reach.
    QVERIFY(!DecodeSampledSymbol(symbol));
    SymbolDecodeStats stats;
    const std::optional<std::string> read = DecodeSampledSymbol(unsure, &stats);
    QVERIFY(read);
    QCOMPARE(*read, std::string("ERASURES"));
    // All 18 damaged codewords are counted as corrected.
    QCOMPARE(stats.corrected, 18);
    QVERIFY(stats.erased > 0);
}

// Light falling off across the code, so steeply that light modules on the
// right are darker than dark ones on the left: no single threshold reads the
// symbol, the levels fitted to its finders do.
void TestQrSymbol::followsTheSymbolsOwnLevels()
{
    const SampledSymbol truth =
        Encode("UNDER A GRADIENT", {QStringLiteral("-l"), QStringLiteral("M")});
    QVERIFY2(truth.size > 0, "qrencode failed");
    const int n = truth.size;
    std::vector<double> grey(std::size_t(n) * n);
    std::vector<signed char> finders(grey.size(), -1);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const std::size_t i = std::size_t(y) * n + x;
            const bool dark = truth.darkness[i] > 0;
            // Dark modules fall from 130 at the left to 10 at the right, and light ones from 240
            // to 80.
            grey[i] = dark ? 130 - 120.0 * x / (n - 1) : 240 - 160.0 * x / (n - 1);
            // The 8x8 corners hold each finder with its separator; the bottom-right corner has no
            // finder.
            const bool inFinder =
                (x < 8 || x >= n - 8) && (y < 8 || y >= n - 8) && !(x >= n - 8 && y >= n - 8);
            // The hint is 1 for dark and 0 for light, and stays -1 wherever nothing is known.
            if (inFinder)
                finders[i] = dark;
        }
    SampledSymbol global{n, std::vector<float>(grey.size())};
    const double mean = std::accumulate(grey.begin(), grey.end(), 0.0) / grey.size();
    // Uses one threshold at the mean grey, so darkness is positive for modules darker than the
    // mean.
    std::transform(grey.begin(), grey.end(), global.darkness.begin(),
                   [&](double g) { return float(mean - g); });
    QVERIFY(!DecodeSampledSymbol(global));

    const SampledSymbol levels = AgainstFittedLevels(grey, n, finders);
    QCOMPARE(levels.size, n);
    for (std::size_t i = 0; i < grey.size(); ++i)
        QCOMPARE(levels.darkness[i] > 0, truth.darkness[i] > 0);
    const std::optional<std::string> read = DecodeSampledSymbol(levels);
    QVERIFY(read);
    QCOMPARE(*read, std::string("UNDER A GRADIENT"));

    // Fixed modules of one colour only say nothing of the other level.
    std::vector<signed char> lightOnly(grey.size(), -1);
    // Row 7 and column 7 across the whole symbol are marked light and nothing is marked dark; with
    // no dark reference the fit refuses, returning size 0.
    for (int x = 0; x < n; ++x)
        lightOnly[std::size_t(7) * n + x] = lightOnly[std::size_t(x) * n + 7] = 0;
    QCOMPARE(AgainstFittedLevels(grey, n, lightOnly).size, 0);
}

QTEST_GUILESS_MAIN(TestQrSymbol)
#include "tst_qrsymbol.moc"
