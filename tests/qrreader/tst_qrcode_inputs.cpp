// SPDX-License-Identifier: Apache-2.0
// How QRCode treats its command line and inputs it cannot read.

#include "ReaderHarness.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace ReaderHarness;

namespace
{

// Writes the most significant byte first, so 13 becomes 00 00 00 0D. This is the byte order PNG
// uses for chunk lengths, image dimensions and CRCs.
QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

// Writes the least significant byte first, as BMP header fields need it, so 40 becomes 28 00 00
// 00.
QByteArray LittleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// Computes the reflected CRC-32 with polynomial 0xedb88320, the checksum that ends each PNG chunk.
// It starts from all ones, processes one bit per inner step and inverts the result at the end. The
// mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
// is XORed in only on a set bit, without a branch.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length field counts only the data, and the CRC covers type plus data but not the length. An
// IHDR chunk with 13 data bytes therefore takes 4 + 4 + 13 + 4 = 25 bytes.
QByteArray PngChunk(const QByteArray& type, const QByteArray& data)
{
    return BigEndian32(quint32(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A well-formed PNG header that claims width x height pixels, with a few
// bytes of image data: what a hostile or broken file may look like.
QByteArray PngClaiming(quint32 width, quint32 height)
{
    // Width and height take 8 of IHDR's 13 data bytes, and the five fixed bytes on the next line
    // complete it.
    QByteArray ihdr = BigEndian32(width) + BigEndian32(height);
    ihdr += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    // Signature, then IHDR, then an IDAT of a few fixed bytes, far fewer than the claimed pixels,
    // then an empty IEND. Every chunk carries a correct CRC, so only the claimed size makes the
    // file unusable.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + PngChunk("IEND", {});
}

// Builds a 14-byte file header, a 40-byte info header (4 + 4 + 4 + 2 + 2 + 24 zero bytes) and 64
// bytes of 0x7f pixels. The size field is 14 + 40 + 64 = 118 and the pixel offset is 54. At 10000
// x 10000 and 24 bits the claimed pixels would need 300,000,000 bytes against the 64 present.
QByteArray BmpClaiming(quint32 width, quint32 height)
{
    QByteArray info = LittleEndian32(40) + LittleEndian32(width) + LittleEndian32(height);
    info += QByteArray("\x01\x00\x18\x00", 4) + QByteArray(24, '\0'); // 1 plane, 24 bits
    return QByteArray("BM") + LittleEndian32(14 + 40 + 64) + LittleEndian32(0) +
           LittleEndian32(14 + 40) + info + QByteArray(64, '\x7f');
}

} // namespace

// Each slot runs the reader through the ReaderHarness helpers inside a fresh QTemporaryDir. It
// then checks the returned Run: whether the reader finished, its exit code, its stdout and stderr,
// and the files left in the folder.
class TestQrCodeInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesInputsItCannotRead_data();
    void refusesInputsItCannotRead();
    void refusesAFileItMayNotRead();
    void rejectsOtherCommandLines_data();
    void rejectsOtherCommandLines();
    void explainsItselfWithHelp();
    void takesThePathVerbatim_data();
    void takesThePathVerbatim();
    void reportsAResultFileItCannotWrite_data();
    void reportsAResultFileItCannotWrite();

private:
    TestEnvironment m_env;
    // Bytes of the chinese.png fixture, read once in initTestCase. The truncated-input and
    // unreadable-file cases reuse them.
    QByteArray m_samplePng;
};

// Stops the whole run at once if the reader is not executable (the message names its path) or the
// fixture cannot be read. Every later case depends on both.
void TestQrCodeInputs::initTestCase()
{
    QVERIFY2(QFileInfo(ReaderPath()).isExecutable(), qPrintable(ReaderPath()));
    m_samplePng = ReadAll(FixturePath(QStringLiteral("chinese.png")));
    QVERIFY(!m_samplePng.isEmpty());
}

// Exit 3 covers inputs that cannot be opened or decoded. Exit 4 covers images whose header
// declares too many pixels, and the 8000 x 8000 row shows that 64 megapixels already counts as too
// many.
void TestQrCodeInputs::refusesInputsItCannotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expectedExit");

    QTest::newRow("empty file") << "empty" << 3;
    QTest::newRow("truncated PNG") << "truncated" << 3;
    QTest::newRow("text named .png") << "text" << 3;
    QTest::newRow("PNG claiming 100000 x 100000") << "huge-png" << 4;
    QTest::newRow("PNG claiming 8000 x 8000") << "large-png" << 4;
    QTest::newRow("BMP claiming 10000 x 10000") << "huge-bmp" << 4;
    QTest::newRow("missing file") << "missing" << 3;
    QTest::newRow("folder") << "folder" << 3;
    QTest::newRow("FIFO with no writer") << "fifo" << 3;
    QTest::newRow("dangling symbolic link") << "dangling" << 3;
    QTest::newRow("character device") << "device" << 3;
}

// The input is always named input.png, so the extension never tells the cases apart. The "missing"
// kind creates nothing, and the "device" kind swaps the path for /dev/zero, which never ends.
void TestQrCodeInputs::refusesInputsItCannotRead()
{
    QFETCH(QString, kind);
    QFETCH(int, expectedExit);

    QTemporaryDir dir;
    QString input = dir.filePath(QStringLiteral("input.png"));
    if (kind == QLatin1String("empty"))
        QVERIFY(WriteAll(input, {}));
    else if (kind == QLatin1String("truncated"))
        QVERIFY(WriteAll(input, m_samplePng.left(m_samplePng.size() / 2)));
    else if (kind == QLatin1String("text"))
        QVERIFY(WriteAll(input, "This is not an image, only a few words.\n"));
    else if (kind == QLatin1String("huge-png"))
        QVERIFY(WriteAll(input, PngClaiming(100000, 100000)));
    else if (kind == QLatin1String("large-png"))
        QVERIFY(WriteAll(input, PngClaiming(8000, 8000))); // 64 megapixels
    else if (kind == QLatin1String("huge-bmp"))
        QVERIFY(WriteAll(input, BmpClaiming(10000, 10000)));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("input.png")));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(input).constData(), 0600), 0);
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.png")), input));
    else if (kind == QLatin1String("device"))
        input = QStringLiteral("/dev/zero");
    // Taken after the input exists, so the final comparison proves that a refused input leaves no
    // Result.dec or other new entry behind.
    const QStringList before = Entries(dir.path());

    const Run run = Decode(input, dir.path());
    // Checked before the exit code because a reader that had to be stopped has no meaningful exit
    // code. A FIFO with no writer blocks a plain open for reading.
    QVERIFY2(run.finished, "the reader hung");
    QCOMPARE(run.exitCode, expectedExit);
    // Besides the exit code, the reader must also write something on stderr.
    QVERIFY2(!run.err.isEmpty(), "the reader gave no reason");
    QCOMPARE(Entries(dir.path()), before);
}

// The owner gets only write permission, so opening the file for reading fails. The result is exit
// 3, and no Result.dec appears beside it.
void TestQrCodeInputs::refusesAFileItMayNotRead()
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("secret.png"));
    QVERIFY(WriteAll(input, m_samplePng));
    QVERIFY(QFile::setPermissions(input, QFileDevice::WriteOwner));

    const Run run = Decode(input, dir.path(), true);
    QCOMPARE(run.exitCode, 3);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Result.dec"))));
}

// The only accepted form is exactly two arguments, type=decode followed by output=PATH, where PATH
// is the image to read, as the usage text's output=IMAGE says. Each row breaks one rule of that
// form, and each uses a real image, so the refusal can come only from the arguments.
void TestQrCodeInputs::rejectsOtherCommandLines_data()
{
    QTest::addColumn<QStringList>("args");
    const QString image = FixturePath(QStringLiteral("plain.webp"));
    const QString output = QStringLiteral("output=") + image;

    QTest::newRow("no arguments") << QStringList();
    QTest::newRow("type only") << QStringList{QStringLiteral("type=decode")};
    QTest::newRow("swapped") << QStringList{output, QStringLiteral("type=decode")};
    QTest::newRow("other type") << QStringList{QStringLiteral("type=encode"), output};
    QTest::newRow("upper case") << QStringList{QStringLiteral("TYPE=decode"), output};
    QTest::newRow("input= instead of output=")
        << QStringList{QStringLiteral("type=decode"), QStringLiteral("input=") + image};
    QTest::newRow("empty path") << QStringList{QStringLiteral("type=decode"),
                                               QStringLiteral("output=")};
    QTest::newRow("extra argument")
        << QStringList{QStringLiteral("type=decode"), output, QStringLiteral("x")};
}

// A rejected command line must give exit 2, the usage line on stderr and an untouched working
// folder.
void TestQrCodeInputs::rejectsOtherCommandLines()
{
    QFETCH(QStringList, args);
    QTemporaryDir dir;
    const Run run = RunReader(args, dir.path());
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("Usage: QRCode type=decode output=IMAGE"));
    QVERIFY(Entries(dir.path()).isEmpty());
}

// Help exits 0 and names Result.dec. It must explain every exit code from 0 to 5 on its own line,
// written as newline, two spaces, the code, two spaces, for example "\n  3  ".
void TestQrCodeInputs::explainsItselfWithHelp()
{
    QTemporaryDir dir;
    const Run run = RunReader({QStringLiteral("--help")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("Result.dec"));
    for (int code = 0; code <= 5; ++code)
        QVERIFY2(run.out.contains("\n  " + QByteArray::number(code) + "  "),
                 qPrintable(QStringLiteral("exit code %1 not explained").arg(code)));
    QVERIFY(Entries(dir.path()).isEmpty());
}

// The folder and file names hold characters that a shell, a percent expander or an option parser
// would act on. The last row passes folder/name relative to the working folder.
void TestQrCodeInputs::takesThePathVerbatim_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");

    QTest::newRow("spaces") << "my images"
                            << "a b  c.png" << false;
    QTest::newRow("quotes") << "it's"
                            << "say \"cheese\".png" << false;
    QTest::newRow("percent") << "100%"
                             << "%p%%20%PATH%.png" << false;
    QTest::newRow("dollar and backticks") << "$HOME"
                                          << "$(id) `id` ${PATH}.png" << false;
    QTest::newRow("shell punctuation") << "a;b&c|d"
                                       << "<x>*?.png" << false;
    QTest::newRow("newline") << "line\nbreak"
                             << "two\nlines.png" << false;
    QTest::newRow("leading dash and equals") << "-dir"
                                             << "--output=x.png" << false;
    QTest::newRow("non-ASCII") << "Bilder \u00fc"
                               << "\u65e5\u672c \u00e9t\u00e9.png" << false;
    QTest::newRow("relative to the working folder") << "sub dir"
                                                    << "code.png" << true;
}

// The QR code holds the payload "verbatim" at the unusual path. Result.dec in the folder given to
// Decode must then hold exactly that payload, which shows the path reached the reader unaltered.
void TestQrCodeInputs::takesThePathVerbatim()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, relative);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString relativePath = folder + QLatin1Char('/') + name;
    QVERIFY(MakeQr(dir.filePath(relativePath), "verbatim"));

    // The relative form resolves only against dir, the folder passed to Decode.
    const Run run = Decode(relative ? relativePath : dir.filePath(relativePath), dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ReadAll(dir.filePath(QStringLiteral("Result.dec"))), QByteArray("verbatim"));
}

// There are two ways Result.dec can be unwritable: a folder already stands at that name, or the
// folder has read and execute permission but no write permission.
void TestQrCodeInputs::reportsAResultFileItCannotWrite_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("Result.dec is a folder") << false;
    QTest::newRow("folder not writable") << true;
}

void TestQrCodeInputs::reportsAResultFileItCannotWrite()
{
    QFETCH(bool, readOnlyFolder);

    QTemporaryDir images, cwd;
    const QString image = images.filePath(QStringLiteral("code.png"));
    QVERIFY(MakeQr(image, "unwritten"));
    if (readOnlyFolder)
        QVERIFY(QFile::setPermissions(cwd.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    else
        QVERIFY(QDir(cwd.path()).mkdir(QStringLiteral("Result.dec")));
    // Taken after the setup, so a folder named Result.dec is part of the expected entries.
    const QStringList before = Entries(cwd.path());

    const Run run = Decode(image, cwd.path(), true);
    // Write permission comes back before any QCOMPARE, because a failing comparison returns from
    // the slot at once and would leave QTemporaryDir unable to remove the folder.
    QFile::setPermissions(cwd.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Exit 5 is reserved for a result file the reader cannot write, and stderr must name
    // Result.dec.
    QCOMPARE(run.exitCode, 5);
    QVERIFY(run.err.contains("Result.dec"));
    QCOMPARE(Entries(cwd.path()), before);
}

QTEST_GUILESS_MAIN(TestQrCodeInputs)
#include "tst_qrcode_inputs.moc"
