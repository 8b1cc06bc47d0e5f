// SPDX-License-Identifier: Apache-2.0
// DecodeZbar over the QR sample set: how many results equal the expected
// text, with the charset mend (the method itself) and without it (zbarimg's
// own charset guess, turned into one line the same way), and whether any
// wrong result is a correct text read in the wrong character set.
#include "BenchUi.h"
#include "FileHelpers.h"
#include "MemoryViews.h"
#include "ProgramPaths.h"
#include "SampleManifest.h"
#include "scanrun/BarcodeToolFiles.h"
#include "scanrun/CustomResource.h"
#include "scanrun/DecoderMethods.h"
#include "scanrun/ToolResultText.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
// Each set is tried both as the encoding of the expected text and as a misreading of those bytes.
// That gives up to 56 ordered pairs.
const char* const Charsets[] = {"UTF-8", "Shift_JIS", "ISO-8859-1", "windows-1252",
                                "Big5",  "GB18030",   "EUC-JP",     "EUC-KR"};

// The order is the order in which classify tests. The values index counts and OutcomeNames, and
// OutcomeCount sizes the tables, so the five names must stay in step with the five outcomes.
enum Outcome { Correct, Nothing, Mojibake, SameSkeleton, OtherWrong, OutcomeCount };
const char* const OutcomeNames[] = {"correct", "nothing decoded", "mojibake of the expected text",
                                    "other wrong, same ASCII skeleton", "other wrong"};

// What the method makes of a text the tool wrote as one symbol.
QString asResult(const QString& symbolText)
{
    return ToolResultLine(symbolText + QStringLiteral("\r\n"));
}

// Keeps only characters below 128, so texts that differ only in non-ASCII characters match: "café"
// and "cafÃ©" both give "caf".
QString asciiSkeleton(const QString& text)
{
    QString skeleton;
    for (QChar c : text)
        if (c.unicode() < 128)
            skeleton += c;
    return skeleton;
}

// Skips any set that can't encode the expected text. It decodes the bytes in every other set and
// compares after the same one-line treatment the tool's output gets, returning at the first match.
bool isMojibake(const QString& result, const QString& expected)
{
    for (const char* from : Charsets) {
        QStringEncoder encoder(from, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(expected);
        if (!encoder.isValid() || encoder.hasError())
            continue;
        for (const char* to : Charsets) {
            if (qstrcmp(from, to) == 0)
                continue;
            QStringDecoder decoder(to, QStringConverter::Flag::Stateless);
            const QString reread = decoder.decode(bytes);
            if (decoder.isValid() && asResult(reread) == result)
                return true;
        }
    }
    return false;
}

Outcome classify(const QString& result, const QString& expected)
{
    // The expected text goes through the same line treatment as the results, so that treatment
    // alone never makes a result wrong.
    const QString wanted = asResult(expected);
    if (result == wanted)
        return Correct;
    if (result.isEmpty())
        return Nothing;
    // Tested before the ASCII skeleton, so a result that would pass both tests is counted as
    // mojibake, the narrower label.
    if (isMojibake(result, expected))
        return Mojibake;
    if (asciiSkeleton(result) == asciiSkeleton(wanted))
        return SameSkeleton;
    return OtherWrong;
}

// zbarimg with its own charset guess (UTF-8 output), read like the method reads.
QString withoutMend(const QString& image)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::SeparateChannels);
    tool.setStandardErrorFile(QProcess::nullDevice());
    // Runs zbarimg straight from the PATH with stderr discarded. It waits with no time limit.
    tool.start(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), image});
    tool.waitForFinished(-1);
    const QByteArray bytes = tool.readAllStandardOutput();
    // No output maps to an empty string, which classify counts as nothing decoded.
    if (bytes.isEmpty())
        return QString();
    // Converted to CRLF line ends first, so both modes reach ToolResultLine in the same form.
    return ToolResultLine(WithCrLfLineEnds(QString::fromUtf8(bytes)));
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString samples =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUELMORA_QR_SAMPLES_DIR);
    QTemporaryDir temp;
    // Points TEMP at a fresh directory, which QTemporaryDir removes when main returns.
    qputenv("TEMP", QFile::encodeName(temp.path()));
    BenchUi ui;
    // Each listed tool file is written from its resource, with its executable flag, before any
    // image is decoded.
    for (const BarcodeToolFile& file : BarcodeToolFiles)
        WriteResourceFile(ui, LoadCustomResource(file.resourceId), TempFolder() + file.literal,
                          file.executable);

    MemoryForm memory(ui);

    const QList<SampleText> list = ReadSampleManifest(samples);
    // An empty manifest stops here, which also keeps total from being zero in the shares below.
    if (list.isEmpty()) {
        std::fprintf(stderr, "no samples listed in %s/manifest.tsv\n", qPrintable(samples));
        return 1;
    }
    // The first index is the mode: 0 is with mend (DecodeZbar), 1 is without (plain zbarimg). This
    // order matches got and modes.
    int counts[2][OutcomeCount] = {};
    QStringList wrong[2];
    const int total = int(list.size());
    for (const SampleText& sample : list) {
        const QString image = samples + QLatin1Char('/') + sample.image;
        const QString got[2] = {DecodeZbar(memory.form, image), withoutMend(image)};
        for (int m = 0; m < 2; ++m) {
            const Outcome outcome = classify(got[m], sample.expected);
            ++counts[m][outcome];
            // Lists only non-empty wrong results, with each result cut to 70 characters.
            if (outcome != Correct && outcome != Nothing)
                wrong[m] << QStringLiteral("  %1 [%2]: %3")
                                .arg(sample.image, OutcomeNames[outcome], got[m].left(70));
        }
    }

    std::printf("DecodeZbar on %d images with a text expectation (%s)\n", total,
                qPrintable(samples));
    std::printf("%-36s %12s %16s\n", "", "with mend", "without mend");
    for (int o = 0; o < OutcomeCount; ++o)
        std::printf("%-36s %12d %16d\n", OutcomeNames[o], counts[0][o], counts[1][o]);
    // The correct count over all samples: for example, 45 of 50 prints 0.900.
    std::printf("%-36s %12.3f %16.3f\n", "share correct", double(counts[0][Correct]) / total,
                double(counts[1][Correct]) / total);
    const char* const modes[] = {"with mend", "without mend"};
    for (int m = 0; m < 2; ++m) {
        std::printf("\nwrong results %s:\n", modes[m]);
        for (const QString& line : wrong[m])
            std::printf("%s\n", qPrintable(line));
    }
    // Counts the boxes BenchUi gathered over the whole run, from writing the tool files through
    // every decode.
    std::printf("\nerror reports: %lld\n", static_cast<long long>(ui.boxes.size()));
    return 0;
}
