// SPDX-License-Identifier: Apache-2.0
#include "ImageDecoders.h"

#include "AbortGuard.h"
#include "DecodeStages.h"
#include "ImageFile.h"
#include "ImageVariants.h"
#include "LightCodes.h"
#include "ReadingOrder.h"
#include "RemainingCodes.h"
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
    names.emplace_back(NegatedAttempt);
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
        } else if (name == NegatedAttempt) {
            if (!enabled(name, false))
                continue;
            found = DecodeLightCodes(source, enabled,
                                     microQr ? CodeKinds::QrAndMicroQr : CodeKinds::QrOnly);
            // Its own further codes are read already, on the negated image.
            if (!found.empty()) {
                codes.insert(codes.end(), found.begin(), found.end());
                return name;
            }
            continue;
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
            // The rest of the image through the reader's attempts alike,
            // whichever attempt read the first code.
            found = WithRemainingCodes(
                source, std::move(found),
                [&](const std::string& stage, bool spare) { return enabled(stage, spare); });
            codes.insert(codes.end(), found.begin(), found.end());
            return name;
        }
    }
    return std::string();
}
// Reads one frame or page and adds its codes, in reading order, to the answer.
std::string DecodeInto(decoders::QrFirstAnswer& answer, const Bitmap& frame, int page,
                       const decoders::ReaderStageFilter& enabled, bool microQr)
{
    std::vector<FoundCode> codes;
    const std::string attempt = DecodeFrame(frame, enabled, microQr, codes);
    if (attempt.empty())
        return attempt;
    const std::string decoder = DecoderOf(attempt);
    if (answer.decoder.empty())
        answer.decoder = decoder;
    SortInReadingOrder(codes);
    for (FoundCode& code : codes) {
        DecodedCode detail = std::move(code.detail);
        // zbar's text is read from its bytes as the rows read them.
        if (attempt != ZbarAttempt)
            detail.text = code.text;
        detail.decoder = decoder;
        // The Micro QR read is the plain read, for Micro QR codes.
        if (attempt == ZbarAttempt || attempt == MicroQrRead || detail.attempt.empty())
            detail.attempt = attempt;
        detail.page = page;
        answer.codes.push_back(std::move(code.text));
        answer.details.push_back(std::move(detail));
    }
    return attempt;
}

decoders::QrFirstAnswer Finished(decoders::QrFirstAnswer& answer, LoadStatus status,
                                 const std::string& error, const std::string& leftOut)
{
    answer.leftOut = leftOut;
    // A file whose later frames break still gives the codes of the first ones.
    if (status != LoadStatus::Loaded && answer.codes.empty()) {
        answer.status = status == LoadStatus::TooLarge ? quelmora::ReadStatus::TooLarge
                                                       : quelmora::ReadStatus::Unreadable;
        answer.error = error;
        return std::move(answer);
    }
    answer.status =
        answer.codes.empty() ? quelmora::ReadStatus::NothingFound : quelmora::ReadStatus::Decoded;
    return std::move(answer);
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
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> bytes;
    const LoadedImage read = ReadImageFile(path, bytes);
    if (read.status != LoadStatus::Loaded) {
        QrFirstAnswer answer;
        return Finished(answer, read.status, read.error, {});
    }
    const double readMs = MillisecondsSince(start);
    QrFirstAnswer answer = ReadQrFirstBytes(bytes.data(), bytes.size(), enabled, report, microQr);
    if (report)
        report->loadMs += readMs;
    return answer;
}

QrFirstAnswer ReadQrFirstBytes(const std::uint8_t* data, std::size_t size,
                               const ReaderStageFilter& enabled, QrFirstReport* report,
                               bool microQr)
{
    // Frames one at a time, turned as shown (the reader's way): each page of
    // a document is read, an animation only up to the first frame that
    // holds a code, since its frames mostly show the same one.
    return ReadQrFirstFrames(
        [&](const PageSink& sink) {
            const LoadedImage loaded =
                LoadImageFramesOfBytes(data, size, Orientation::AsShown, sink);
            return PageLoad{loaded.status, loaded.error, loaded.leftOut};
        },
        IsPagedFormat(data, size), enabled, report, microQr);
}

QrFirstAnswer ReadQrFirstFrames(const std::function<PageLoad(const PageSink&)>& frames,
                                bool everyFrame, const ReaderStageFilter& enabled,
                                QrFirstReport* report, bool microQr)
{
    const auto start = std::chrono::steady_clock::now();
    double decodeMs = 0;
    QrFirstAnswer answer;
    const PageLoad loaded = frames([&](Bitmap& frame, int page) {
        if (page == 1 && report)
            report->loadMs = MillisecondsSince(start);
        const auto decodeStart = std::chrono::steady_clock::now();
        const std::string attempt = DecodeInto(answer, frame, page, enabled, microQr);
        if (report && report->attempt.empty())
            report->attempt = attempt;
        decodeMs += MillisecondsSince(decodeStart);
        return everyFrame || answer.codes.empty();
    });
    if (report)
        report->decodeMs = decodeMs;
    return Finished(answer, loaded.status, loaded.error, loaded.leftOut);
}

QrFirstAnswer ReadQrFirstPages(const std::function<PageLoad(const PageSink&)>& pages, bool microQr)
{
    return ReadQrFirstFrames(
        pages, true, [](const std::string&, bool spare) { return !spare; }, nullptr, microQr);
}

std::vector<std::string> QrFirstAttemptNames()
{
    return Attempts();
}

} // namespace decoders
