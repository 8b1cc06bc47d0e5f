// SPDX-License-Identifier: Apache-2.0
// QRCode: reads the QR codes in one image and leaves their text in
// "Result.dec" in the current folder, for the scan run of Quelmora.

#include "DebugOptions.h"
#include "ImageDecoders.h"
#include "ReaderExitCodes.h"
#include "ResultFile.h"
#include "ToolLimits.h"
#include "ToolOutput.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Printed on stdout for --help and on stderr with a usage error.
const char HelpText[] =
    "Usage: QRCode type=decode output=IMAGE\n"
    "\n"
    "Reads the QR codes (and Micro QR codes) in IMAGE and writes their text,\n"
    "UTF-8, into the file \"Result.dec\" in the current folder. The texts of several\n"
    "codes follow in reading order (top to bottom, then left to right), separated by\n"
    "CR LF, with no line end after the last. When nothing is decoded, no file is\n"
    "written. Everything after \"output=\" is the image path, as it stands.\n"
    "\n"
    "Image formats: PNG, JPEG, GIF, BMP, WebP, TIFF, PBM, PGM and PPM; of an\n"
    "animated or multi-page image, the first frame. Images above 60 megapixels or\n"
    "with a side above 30000 pixels are refused.\n"
    "\n"
    "Exit status:\n"
    "  0  decoded; Result.dec written\n"
    "  1  the image was read but holds no QR code with text\n"
    "  2  usage error (this text is printed)\n"
    "  3  the image cannot be read: missing, a folder or other non-regular file,\n"
    "     empty, unreadable, or not an image\n"
    "  4  the image is too large, or reading it took more than a minute of CPU\n"
    "  5  Result.dec cannot be written; no Result.dec is left\n";

const char OutputPrefix[] = "output=";

} // namespace

int main(int argc, char* argv[])
{
    // The raw bytes, before anything decodes them: a file name need not be
    // valid in the locale's encoding.
    const std::string typeArg = argc > 1 ? argv[1] : "";
    const std::string outputArg = argc > 2 ? argv[2] : "";
    // Help is given only when it is the sole argument, with status 0; any extra argument makes it
    // a usage error.
    if (argc == 2 && (typeArg == "--help" || typeArg == "-h")) {
        std::fputs(HelpText, stdout);
        return reader::ExitDecoded;
    }
    const std::size_t prefixLength = std::strlen(OutputPrefix);
    // Needs exactly two arguments: "type=decode" exactly, then "output=" followed by at least one
    // byte, so "output=" alone is refused.
    if (argc != 3 || typeArg != "type=decode" ||
        outputArg.compare(0, prefixLength, OutputPrefix) != 0 || outputArg.size() == prefixLength) {
        std::fputs(HelpText, stderr);
        return reader::ExitUsage;
    }
    // The rest is the path as it stands, spaces and further '=' included.
    const std::string imagePath = outputArg.substr(prefixLength);

    const DebugOptions debug = DebugOptions::FromEnvironment();
    // An unknown stage name stops the run before the image is touched, and the known names are
    // listed instead.
    if (debug.namesUnknownStage(decoders::ReaderStageNames())) {
        std::string list;
        for (const std::string& name : decoders::ReaderStageNames())
            list += " " + name;
        std::fprintf(stderr, "QRCode-stages:%s\n", list.c_str());
        return reader::ExitUsage;
    }

    // Applied only after the arguments pass, and before any image work; it is given ExitTooLarge,
    // the status the help ties to large images and CPU time.
    ApplyToolLimits(reader::ExitTooLarge);
    decoders::ReaderReport report;
    // The lambda lets the reader ask, stage by stage, whether the debug settings allow that
    // attempt.
    const decoders::ReaderAnswer answer = decoders::ReadWithReader(
        imagePath,
        [&](const std::string& name, bool spare) { return debug.stageEnabled(name, spare); },
        &report);
    // Printed before the status check, so failed reads are reported too; "none" stands for no
    // deciding stage.
    if (debug.report)
        std::fprintf(stderr, "QRCode-report: stage=%s load_ms=%.3f decode_ms=%.3f\n",
                     report.stage.empty() ? "none" : report.stage.c_str(), report.loadMs,
                     report.decodeMs);
    // The reader's text goes out as it is; no line end is added here.
    if (!answer.error.empty())
        std::fputs(answer.error.c_str(), stderr);
    // Any other status goes back unchanged, and no Result.dec is written.
    if (answer.status != reader::ExitDecoded)
        return answer.status;

    std::string error;
    if (!WriteResultFile(answer.text, &error)) {
        std::fprintf(stderr, "QRCode: cannot write Result.dec: %s\n", error.c_str());
        return reader::ExitCannotWrite;
    }
    return reader::ExitDecoded;
}
