// SPDX-License-Identifier: Apache-2.0
#include "ImageDecoders.h"

#include "DecodeStages.h"
#include "ImageFile.h"
#include "ImageVariants.h"
#include "LightCodes.h"
#include "ReadingOrder.h"
#include "RemainingCodes.h"

#include <chrono>

namespace
{

// Elapsed time in milliseconds since `start`, measured on the steady clock so that changes to the
// system clock cannot make it jump or go negative.
double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace

namespace decoders
{

ReaderAnswer ReadWithReader(const std::string& path)
{
    // The default filter runs every attempt that is not marked spare, and asks for no report.
    return ReadWithReader(
        path, [](const std::string&, bool spare) { return !spare; }, nullptr);
}

ReaderAnswer ReadWithReader(const std::string& path, const ReaderStageFilter& enabled,
                            ReaderReport* report)
{
    auto start = std::chrono::steady_clock::now();
    // Only the first frame is loaded, so a multi-page file is read by its first page alone.
    const LoadedImage loaded = LoadImageFile(path, Frames::First, Orientation::AsShown);
    // A load failure passes on the loader's own status, with its error text prefixed by "QRCode:
    // ".
    if (loaded.status != ExitDecoded)
        return {loaded.status, {}, "QRCode: " + loaded.error + "\n", {}};
    if (report)
        report->loadMs = MillisecondsSince(start);

    start = std::chrono::steady_clock::now();
    const Bitmap& frame = loaded.frames.front();
    const GreyImage grey = ToLuminance(frame);
    const StageSource source(frame, grey);
    DecodeOutcome outcome = DecodeQrCodes(source, enabled);
    std::vector<FoundCode> codes = outcome.codes;
    // When the main stages found codes, the remaining codes are looked for. Only when they found
    // none, and the negated attempt is enabled as a non-spare attempt, are light codes tried. The
    // stage is renamed only if that attempt finds something.
    if (!codes.empty()) {
        codes = WithRemainingCodes(source, std::move(codes), enabled);
    } else if (enabled(NegatedAttempt, false)) {
        codes = DecodeLightCodes(source, enabled);
        if (!codes.empty())
            outcome.stage = NegatedAttempt;
    }
    if (report) {
        report->decodeMs = MillisecondsSince(start);
        report->stage = outcome.stage;
    }
    SortInReadingOrder(codes);
    // Joined as JoinInReadingOrder joins them; the codes also kept apart,
    // since a code's own data may hold CR LF.
    std::string text;
    std::vector<std::string> symbols;
    for (const FoundCode& code : codes) {
        if (!text.empty())
            text += "\r\n";
        text += code.text;
        symbols.push_back(code.text);
    }
    // Codes whose text is all empty leave `text` empty, so they count as nothing found.
    if (text.empty())
        return {ExitNothingFound, {}, {}, {}};
    return {ExitDecoded, std::move(text), {}, std::move(symbols)};
}

std::vector<std::string> ReaderStageNames()
{
    // The negated attempt is listed after every decode stage name.
    std::vector<std::string> names = DecodeStageNames();
    names.emplace_back(NegatedAttempt);
    return names;
}

} // namespace decoders
