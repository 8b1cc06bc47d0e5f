// QRCode: reads the QR codes in one image and leaves their text in
// "Result.dec" in the current folder, for the scan run of Quelmora.

#include "DebugOptions.h"
#include "DecodeStages.h"
#include "ExitCodes.h"
#include "ImageLoading.h"
#include "ReadingOrder.h"
#include "ResultFile.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>

namespace
{

const char HelpText[] =
    "Usage: QRCode type=decode output=IMAGE\n"
    "\n"
    "Reads the QR codes (and Micro QR codes) in IMAGE and writes their text,\n"
    "UTF-8, into the file \"Result.dec\" in the current folder. The texts of several\n"
    "codes follow in reading order (top to bottom, then left to right), separated by\n"
    "CR LF, with no line end after the last. When nothing is decoded, no file is\n"
    "written. Everything after \"output=\" is the image path, as it stands.\n"
    "\n"
    "Image formats: PNG, JPEG, GIF, BMP, WebP, TIFF and the other formats Qt reads;\n"
    "of an animated or multi-page image, the first frame. Images above 60 megapixels\n"
    "are refused.\n"
    "\n"
    "Exit status:\n"
    "  0  decoded; Result.dec written\n"
    "  1  the image was read but holds no QR code with text\n"
    "  2  usage error (this text is printed)\n"
    "  3  the image cannot be read: missing, a folder or other non-regular file,\n"
    "     empty, unreadable, or not an image\n"
    "  4  the image is too large\n"
    "  5  Result.dec cannot be written\n";

void Complain(const QString& message)
{
    std::fprintf(stderr, "QRCode: %s\n", message.toLocal8Bit().constData());
}

double Milliseconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    // The raw bytes, before anything decodes them: a file name need not be
    // valid in the locale's encoding.
    const QByteArray typeArg = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const QByteArray outputArg = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (argc == 2 && (typeArg == "--help" || typeArg == "-h")) {
        std::fputs(HelpText, stdout);
        return ExitDecoded;
    }
    if (argc != 3 || typeArg != "type=decode" || !outputArg.startsWith("output=") ||
        outputArg.size() == int(sizeof("output=") - 1)) {
        std::fputs(HelpText, stderr);
        return ExitUsage;
    }
    const QByteArray imagePath = outputArg.mid(int(sizeof("output=") - 1));

    const DebugOptions debug = DebugOptions::FromEnvironment();
    if (debug.namesUnknownStage(DecodeStageNames())) {
        std::string list;
        for (const std::string& name : DecodeStageNames())
            list += " " + name;
        std::fprintf(stderr, "QRCode-stages:%s\n", list.c_str());
        return ExitUsage;
    }

    QElapsedTimer timer;
    timer.start();
    const LoadedImage loaded = LoadImageSafely(imagePath);
    if (loaded.status != ExitDecoded) {
        Complain(loaded.error);
        return loaded.status;
    }
    const double loadMs = Milliseconds(timer);

    timer.restart();
    const DecodeOutcome outcome =
        DecodeQrCodes(loaded.image, [&](const std::string& name, bool spare) {
            return debug.stageEnabled(name, spare);
        });
    const double decodeMs = Milliseconds(timer);
    if (debug.report)
        std::fprintf(stderr, "QRCode-report: stage=%s load_ms=%.3f decode_ms=%.3f\n",
                     outcome.stage.empty() ? "none" : outcome.stage.c_str(), loadMs, decodeMs);

    const std::string text = JoinInReadingOrder(outcome.codes);
    if (text.empty())
        return ExitNothingFound;

    QString error;
    if (!WriteResultFile(QByteArray::fromStdString(text), &error)) {
        Complain(QStringLiteral("cannot write Result.dec: ") + error);
        return ExitCannotWrite;
    }
    return ExitDecoded;
}
