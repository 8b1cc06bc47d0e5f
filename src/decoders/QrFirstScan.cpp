// SPDX-License-Identifier: Apache-2.0
#include "ImageDecoders.h"

#include "AbortGuard.h"
#include "DecodeStages.h"
#include "ImageFile.h"
#include "ImageVariants.h"
#include "ReadingOrder.h"
#include "ZbarQrCodes.h"

#include <chrono>

namespace
{
constexpr const char* ZbarAttempt = "zbar-qr";
constexpr const char* PlainRead = "first";
// The plain read again, for Micro QR codes alone: most images hold a QR code,
// which the plain read finds quicker without the Micro QR search.
constexpr const char* MicroQrRead = "micro-qr";

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// zbar comes last: on the measured sets it adds codes only where the
// reader's passes gave up, and costs more than most of them.
std::vector<std::string> Attempts()
{
    std::vector<std::string> names = DecodeStageNames();
    names.insert(names.begin() + 1, MicroQrRead);
    names.emplace_back(ZbarAttempt);
    return names;
}

std::string DecoderOf(const std::string& attempt)
{
    if (attempt == ZbarAttempt)
        return "zbar";
    return attempt == PlainRead || attempt == MicroQrRead ? "zxing" : "reader";
}

// The first attempt that finds a code in this frame decides it.
std::string DecodeFrame(const Bitmap& frame, const decoders::ReaderStageFilter& enabled,
                        bool microQr, std::vector<FoundCode>& codes)
{
    const GreyImage grey = ToLuminance(frame);
    const StageSource source(frame, grey);
    const AbortableAttempts attempts;
    for (const std::string& name : Attempts()) {
        std::vector<FoundCode> found;
        if (name == ZbarAttempt) {
            // zbar places a QR code by its finder patterns too.
            if (!enabled(name, false) || !ShowsFinderMarks(source))
                continue;
            found = ZbarQrCodes(grey);
        } else if (name == MicroQrRead) {
            // A full read of the image, which most images (those without any
            // code) would pay for nothing: only where one shows.
            if (!microQr || !enabled(name, false) || !ShowsMicroQrMarks(source))
                continue;
            found = DecodeQrCodes(
                        source, [&](const std::string& stage, bool) { return stage == PlainRead; },
                        CodeKinds::MicroQrOnly)
                        .codes;
        } else {
            const CodeKinds kinds =
                name == PlainRead || !microQr ? CodeKinds::QrOnly : CodeKinds::QrAndMicroQr;
            found = DecodeQrCodes(
                        source,
                        [&](const std::string& stage, bool spare) {
                            return stage == name && enabled(stage, spare);
                        },
                        kinds)
                        .codes;
        }
        if (!found.empty()) {
            codes.insert(codes.end(), found.begin(), found.end());
            return name;
        }
    }
    return std::string();
}
} // namespace

namespace decoders
{

QrFirstAnswer ReadQrFirst(const std::string& path, bool microQr)
{
    return ReadQrFirst(
        path, [](const std::string&, bool spare) { return !spare; }, nullptr, microQr);
}

QrFirstAnswer ReadQrFirst(const std::string& path, const ReaderStageFilter& enabled,
                          QrFirstReport* report, bool microQr)
{
    auto start = std::chrono::steady_clock::now();
    QrFirstAnswer answer;
    // Every frame and page, as zbar's way reads them; turned as shown, as
    // the reader's way reads them.
    const LoadedImage loaded = LoadImageFile(path, Frames::All, Orientation::AsShown);
    if (loaded.status != ExitDecoded) {
        answer.status = loaded.status;
        answer.error = loaded.error;
        return answer;
    }
    if (report)
        report->loadMs = MillisecondsSince(start);

    start = std::chrono::steady_clock::now();
    std::vector<FoundCode> all;
    for (const Bitmap& frame : loaded.frames) {
        std::vector<FoundCode> codes;
        const std::string attempt = DecodeFrame(frame, enabled, microQr, codes);
        if (attempt.empty())
            continue;
        if (answer.decoder.empty()) {
            answer.decoder = DecoderOf(attempt);
            if (report)
                report->attempt = attempt;
        }
        SortInReadingOrder(codes);
        all.insert(all.end(), codes.begin(), codes.end());
    }
    if (report)
        report->decodeMs = MillisecondsSince(start);
    for (FoundCode& code : all)
        answer.codes.push_back(std::move(code.text));
    answer.status = answer.codes.empty() ? ExitNothingFound : ExitDecoded;
    return answer;
}

std::vector<std::string> QrFirstAttemptNames()
{
    return Attempts();
}

} // namespace decoders
