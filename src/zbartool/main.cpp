// SPDX-License-Identifier: Apache-2.0
// The barcode tool a scan writes into its temporary folder and runs through
// its script: zbar's own decoder on the scan's image loading, with zbarimg's
// command line, output and exit statuses. It never talks to D-Bus and never
// opens a window.

#include "BarcodeToolExitCodes.h"
#include "ImageDecoders.h"
#include "ToolLimits.h"
#include "ToolOutput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char Usage[] = "usage: zbarimg [options] <image>...\n"
                     "\n"
                     "scan and decode bar codes from one or more image files\n"
                     "(PNG, JPEG, GIF, BMP, WebP, TIFF, PBM, PGM, PPM)\n"
                     "\n"
                     "options:\n"
                     "    -h, --help      display this help text\n"
                     "    --version       display version information and exit\n"
                     "    -q, --quiet     minimal output, only print decoded symbol data\n"
                     "    --raw           output decoded symbol data without symbology prefix\n"
                     "    --nodbus        accepted; this tool never uses D-Bus\n"
                     "    -S<CONFIG>[=<VALUE>], --set <CONFIG>[=<VALUE>]\n"
                     "                    set decoder/scanner <CONFIG> to <VALUE> (or 1)\n"
                     "\n";

int UsageError(const char* message, const char* argument)
{
    std::fprintf(stderr, "%s%s\n\n%s", message, argument ? argument : "", Usage);
    return zbartool::ExitError;
}

bool Write(const std::string& bytes)
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

} // namespace

int main(int argc, char* argv[])
{
    // A file-size limit on the output would end us by a signal; as a failed
    // write it gives the error status instead.
    std::signal(SIGXFSZ, SIG_IGN);

    // Settings apply to the images after them, as with zbarimg.
    struct Step {
        bool isImage;
        std::string text;
    };
    std::vector<Step> steps;
    bool raw = false;
    bool imagesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (imagesOnly || arg.size() < 2 || arg[0] != '-') {
            steps.push_back({true, arg});
        } else if (arg == "--") {
            imagesOnly = true;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return zbartool::ExitFound;
        } else if (arg == "--version") {
            std::puts("0.23.92");
            return zbartool::ExitFound;
        } else if (arg == "--set" || arg == "-S") {
            if (++i >= argc)
                return UsageError("ERROR: need argument for option: ", arg.c_str());
            steps.push_back({false, argv[i]});
        } else if (arg.compare(0, 6, "--set=") == 0) {
            steps.push_back({false, arg.substr(6)});
        } else if (arg.compare(0, 2, "-S") == 0) {
            steps.push_back({false, arg.substr(2)});
        } else if (arg == "--raw") {
            raw = true;
        } else if (arg == "--noxml" || arg == "--nodbus" || arg == "--nodisplay" || arg == "-D" ||
                   arg == "-q" || arg == "--quiet" || arg == "-v" || arg == "--verbose" ||
                   arg.compare(0, 10, "--verbose=") == 0) {
            // Nothing to do: this tool shows nothing, tells no bus, prints no
            // statistics.
        } else {
            return UsageError("ERROR: unknown option: ", arg.c_str());
        }
    }
    std::vector<std::string> settings;
    int images = 0;
    for (const Step& step : steps)
        images += step.isImage;
    if (images == 0)
        return UsageError("ERROR: specify image file(s) to scan", nullptr);

    ApplyToolLimits(zbartool::ExitError);
    bool anyMissed = false;
    for (const Step& step : steps) {
        if (!step.isImage) {
            settings.push_back(step.text);
            continue;
        }
        std::string error;
        const decoders::ZbarAnswer answer =
            decoders::ScanWithZbar(step.text, settings, &error, raw);
        if (answer.status == zbartool::ExitError) {
            std::fflush(stdout);
            std::fprintf(stderr, "ERROR: %s: %s\n", step.text.c_str(), error.c_str());
            return zbartool::ExitError;
        }
        anyMissed = anyMissed || answer.output.empty();
        if (!Write(answer.output) || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "ERROR: cannot write the decoded data: %s\n",
                         std::strerror(errno));
            return zbartool::ExitOutputFailed;
        }
    }
    if (std::ferror(stdout) || std::fclose(stdout) != 0)
        return zbartool::ExitOutputFailed;
    return anyMissed ? zbartool::ExitNothingFound : zbartool::ExitFound;
}
