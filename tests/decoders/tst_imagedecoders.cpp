// SPDX-License-Identifier: Apache-2.0
// The decoding library against the two tools built on it and against
// Debian's zbarimg, image by image, and the tools' handling of failed writes.

#include "ImageDecoders.h"
#include "ToolOutput.h"
#include "ToolRuns.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ToolRuns;

namespace
{
// Our tool ends each symbol's line with CR LF where zbarimg on Linux writes LF
// alone (the data here holds no LF of its own).
QByteArray WithCrLf(QByteArray out)
{
    return out.replace("\n", "\r\n");
}
} // namespace

class TestImageDecoders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_images;
    QTemporaryDir m_readerFolder;
    QStringList m_names;

    QString image(const QString& name) const { return m_images.filePath(name); }

    // Each case an image name; made once for all tests.
    bool qr(const QString& name, const QByteArray& data, const QStringList& extra = {})
    {
        m_names << name;
        return Make(QStringLiteral("qrencode"),
                    QStringList{QStringLiteral("-o"), image(name), QStringLiteral("-s"),
                                QStringLiteral("4")} +
                        extra,
                    data);
    }
    bool convert(const QStringList& args, const QString& name)
    {
        m_names << name;
        return Make(QStringLiteral("convert"), args + QStringList{image(name)});
    }

private slots:
    void initTestCase();
    void toolsAndLibraryAgree_data();
    void toolsAndLibraryAgree();
    void repeatedCallsKeepNothingBetweenImages();
    void textModeConvertsAsZbarimgDoes_data();
    void textModeConvertsAsZbarimgDoes();
    void readerTurnsAJpegAsItsExifSays();
    void barcodeToolReportsAFailedWrite();
    void readerLeavesNoResultWhenWritingFails();
};

void TestImageDecoders::initTestCase()
{
    QVERIFY(m_images.isValid() && m_readerFolder.isValid());
    QVERIFY(qr(QStringLiteral("code.png"), "Quelmora decoders"));
    QVERIFY(qr(QStringLiteral("second.png"), "second code"));
    // Bytes that are not UTF-8 come out raw with -Sqrcode.binary.
    QVERIFY(qr(QStringLiteral("latin1.png"), "caf\xe9 cr\xe8me", {QStringLiteral("-8")}));
    QVERIFY(qr(QStringLiteral("transparent.png"), "on clear",
               {QStringLiteral("--background=FFFFFF00")}));
    for (const char* format : {"jpg", "gif", "bmp", "tif", "webp", "pgm", "ppm", "pbm"})
        QVERIFY(convert({image(QStringLiteral("code.png"))},
                        QStringLiteral("code.") + QLatin1String(format)));
    QVERIFY(convert(
        {image(QStringLiteral("code.png")), QStringLiteral("-colorspace"), QStringLiteral("CMYK")},
        QStringLiteral("cmyk.jpg")));
    QVERIFY(convert({image(QStringLiteral("code.png")), QStringLiteral("-fill"),
                     QStringLiteral("#3050c0"), QStringLiteral("-opaque"), QStringLiteral("black")},
                    QStringLiteral("coloured.png")));
    QVERIFY(convert({image(QStringLiteral("code.png")), image(QStringLiteral("second.png")),
                     QStringLiteral("+append")},
                    QStringLiteral("two codes.png")));
    // zbarimg reads every frame; the reader the first.
    QVERIFY(convert({image(QStringLiteral("code.png")), image(QStringLiteral("second.png"))},
                    QStringLiteral("two frames.gif")));
    QVERIFY(convert({image(QStringLiteral("code.png")), image(QStringLiteral("second.png"))},
                    QStringLiteral("two pages.tif")));
    QVERIFY(convert({image(QStringLiteral("code.png")), QStringLiteral("-negate")},
                    QStringLiteral("inverted.png")));
    QVERIFY(convert({QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"),
                     QStringLiteral("160x120"), QStringLiteral("xc:gray"), QStringLiteral("+noise"),
                     QStringLiteral("Random")},
                    QStringLiteral("noise.png")));
    QFile text(image(QStringLiteral("text.png")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not an image\n") > 0);
    text.close();
    m_names << QStringLiteral("text.png") << QStringLiteral("missing.png");
}

void TestImageDecoders::toolsAndLibraryAgree_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : m_names)
        QTest::newRow(name.toUtf8().constData()) << name;
}

void TestImageDecoders::toolsAndLibraryAgree()
{
    QFETCH(QString, name);
    const QString path = image(name);
    const std::string bytes = QFile::encodeName(path).toStdString();

    const Outcome debian = RunBarcodeTool(QStringLiteral("/usr/bin/zbarimg"), path);
    const Outcome tool = RunBarcodeTool(QStringLiteral(QUELMORA_BARCODE_TOOL), path);
    const decoders::ZbarAnswer zbar = decoders::ScanWithZbar(bytes);
    // What Debian's zbarimg reads, ours reads the same, with the same status.
    // It may read more: zbarimg takes the ink of a CMYK JPEG for its colours.
    if (debian.status != 4 || name != QLatin1String("cmyk.jpg")) {
        QCOMPARE(tool.out, WithCrLf(debian.out));
        QCOMPARE(tool.status, debian.status);
    }
    QCOMPARE(QByteArray::fromStdString(zbar.output), tool.out);
    QCOMPARE(zbar.status, tool.status);

    const Outcome reader = RunReader(path, m_readerFolder.path());
    const decoders::ReaderAnswer answer = decoders::ReadWithReader(bytes);
    QCOMPARE(QByteArray::fromStdString(answer.text), reader.out);
    QCOMPARE(answer.status, reader.status);
    QCOMPARE(answer.error.empty(), answer.status <= 1);

    // What each must find, so that agreeing on nothing cannot pass.
    if (name.startsWith(QLatin1String("code.")) || name == QLatin1String("cmyk.jpg") ||
        name == QLatin1String("coloured.png")) {
        QCOMPARE(tool.out, QByteArray("QR-Code:Quelmora decoders\r\n"));
        QCOMPARE(reader.out, QByteArray("Quelmora decoders"));
    } else if (name == QLatin1String("latin1.png")) {
        QCOMPARE(tool.out, QByteArray("QR-Code:caf\xe9 cr\xe8me\r\n"));
        QCOMPARE(reader.out, QByteArray("caf\xc3\xa9 cr\xc3\xa8me"));
    } else if (name == QLatin1String("two codes.png")) {
        QCOMPARE(reader.out, QByteArray("Quelmora decoders\r\nsecond code"));
        QCOMPARE(tool.out.count('\n'), 2);
    } else if (name == QLatin1String("two frames.gif") || name == QLatin1String("two pages.tif")) {
        QCOMPARE(tool.out, QByteArray("QR-Code:Quelmora decoders\r\nQR-Code:second code\r\n"));
        QCOMPARE(reader.out, QByteArray("Quelmora decoders"));
    } else if (name == QLatin1String("inverted.png")) {
        QCOMPARE(tool.status, 4);
        QCOMPARE(reader.out, QByteArray("Quelmora decoders"));
    } else if (name == QLatin1String("noise.png")) {
        QCOMPARE(tool.status, 4);
        QCOMPARE(reader.status, 1);
    } else if (name == QLatin1String("text.png") || name == QLatin1String("missing.png")) {
        QCOMPARE(tool.status, 1);
        QCOMPARE(reader.status, 3);
    }
}

void TestImageDecoders::repeatedCallsKeepNothingBetweenImages()
{
    // The batch engine calls both thousands of times in one process: every
    // answer must be what the first call gave, in any order.
    std::vector<decoders::ZbarAnswer> zbar;
    std::vector<decoders::ReaderAnswer> reader;
    for (const QString& name : m_names) {
        const std::string path = QFile::encodeName(image(name)).toStdString();
        zbar.push_back(decoders::ScanWithZbar(path));
        reader.push_back(decoders::ReadWithReader(path));
    }
    for (int round = 0; round < 2; ++round)
        for (int i = int(m_names.size()) - 1; i >= 0; --i) {
            const std::string path = QFile::encodeName(image(m_names[i])).toStdString();
            const decoders::ZbarAnswer z = decoders::ScanWithZbar(path);
            const decoders::ReaderAnswer r = decoders::ReadWithReader(path);
            QCOMPARE(z.status, zbar[i].status);
            QCOMPARE(z.output, zbar[i].output);
            QCOMPARE(r.status, reader[i].status);
            QCOMPARE(r.text, reader[i].text);
        }
}

void TestImageDecoders::textModeConvertsAsZbarimgDoes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("Latin-1 bytes")
        << QByteArray("caf\xe9 cr\xe8me") << "-8" << QByteArray("caf\xc3\xa9 cr\xc3\xa8me");
    QTest::newRow("Shift_JIS kanji") << QByteArray("\x93\xfa\x96\x7b\x8c\xea") << "-k"
                                     << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
}

void TestImageDecoders::textModeConvertsAsZbarimgDoes()
{
    // Without qrcode.binary zbar converts the text itself, through the
    // converters it opens only when it needs them.
    QFETCH(QByteArray, data);
    QFETCH(QString, mode);
    QFETCH(QByteArray, utf8);
    const QString path = m_images.filePath(QStringLiteral("text mode %1.png").arg(mode));
    QVERIFY(Make(QStringLiteral("qrencode"), {mode, QStringLiteral("-o"), path}, data));
    const Outcome debian = RunProgram(QStringLiteral("/usr/bin/zbarimg"),
                                      {QStringLiteral("--nodbus"), path}, QDir::tempPath());
    const Outcome tool = RunProgram(QStringLiteral(QUELMORA_BARCODE_TOOL),
                                    {QStringLiteral("--nodbus"), path}, QDir::tempPath());
    QCOMPARE(debian.out, QByteArray("QR-Code:") + utf8 + '\n');
    QCOMPARE(tool.out, WithCrLf(debian.out));
    const decoders::ZbarAnswer answer =
        decoders::ScanWithZbar(QFile::encodeName(path).toStdString(), {});
    QCOMPARE(QByteArray::fromStdString(answer.output), tool.out);
}

void TestImageDecoders::readerTurnsAJpegAsItsExifSays()
{
    // Two codes side by side, stored turned a quarter left, with EXIF
    // orientation 6 ("turn right to show"): read in the order a viewer shows.
    const QString stored = m_images.filePath(QStringLiteral("turned.jpg"));
    QVERIFY(Make(QStringLiteral("convert"),
                 {image(QStringLiteral("two codes.png")), QStringLiteral("-rotate"),
                  QStringLiteral("-90"), stored}));
    QFile file(stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray jpeg = file.readAll();
    file.close();
    const QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    jpeg.insert(2, app1);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
    file.close();

    const Outcome reader = RunReader(stored, m_readerFolder.path());
    QCOMPARE(reader.out, QByteArray("Quelmora decoders\r\nsecond code"));
    // zbarimg does not turn images; ours neither, and both read both codes.
    const Outcome debian = RunBarcodeTool(QStringLiteral("/usr/bin/zbarimg"), stored);
    QCOMPARE(RunBarcodeTool(QStringLiteral(QUELMORA_BARCODE_TOOL), stored).out,
             WithCrLf(debian.out));
    QCOMPARE(debian.out.count('\n'), 2);
}

void TestImageDecoders::barcodeToolReportsAFailedWrite()
{
    // A full disk under the script's "> Result.dec": the scan must be able to
    // tell a cut-off text from a whole one.
    QProcess tool;
    tool.setStandardOutputFile(QStringLiteral("/dev/full"));
    tool.start(QStringLiteral(QUELMORA_BARCODE_TOOL),
               {QStringLiteral("--nodbus"), QStringLiteral("-Sqrcode.binary"),
                image(QStringLiteral("code.png"))});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    // Not 1, which the scan reads as an image that could not be read.
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY(tool.readAllStandardError().contains("cannot write"));
}

void TestImageDecoders::readerLeavesNoResultWhenWritingFails()
{
    // A file-size limit of 512 bytes, below the 1,500 the code holds.
    const QString big = m_images.filePath(QStringLiteral("long code.png"));
    QVERIFY(Make(QStringLiteral("qrencode"), {QStringLiteral("-o"), big}, QByteArray(1500, 'q')));
    QTemporaryDir folder;
    QFile stale(folder.filePath(QStringLiteral("Result.dec")));
    QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("old") == 3);
    stale.close();
    QProcess reader;
    reader.setWorkingDirectory(folder.path());
    reader.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("ulimit -f 1; exec \"$0\" \"$1\" \"$2\""),
                  QStringLiteral(QUELMORA_READER), QStringLiteral("type=decode"),
                  QStringLiteral("output=") + big});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 5);
    QVERIFY(reader.readAllStandardError().contains("Result.dec"));
    // Neither a cut-off result nor the old one, nor a temporary file.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TestImageDecoders)
#include "tst_imagedecoders.moc"
