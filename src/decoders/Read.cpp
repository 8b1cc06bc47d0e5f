// SPDX-License-Identifier: Apache-2.0
#include "ReadWith.h"

#include "ImageFile.h"
#include "ImageLimits.h"
#include "ReaderPasses.h"
#include "ZbarScanner.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

using quelmora::Code;
using quelmora::Engine;
using quelmora::ReadOptions;
using quelmora::ReadResult;
using quelmora::ReadStatus;
using quelmora::Stage;

namespace
{

constexpr const char* PlainRead = "first";

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The family each attempt belongs to. A name not listed (a new attempt) counts
// as a filtered copy, so the default set still runs it.
Stage FamilyOf(const std::string& name)
{
    // This maps attempt names to the stage families that the caller's stage set switches on and
    // off.
    static const std::map<std::string, Stage> families = {
        {"first", Stage::Plain},
        {"micro-qr", Stage::MicroQr},
        {"inverted", Stage::Inverted},
        {"negated", Stage::Inverted},
        {"alpha-on-black", Stage::Inverted},
        {"global-histogram", Stage::Thresholds},
        {"fixed-threshold", Stage::Thresholds},
        {"pure", Stage::Thresholds},
        {"contrast-global", Stage::Thresholds},
        {"blurred-global", Stage::Thresholds},
        {"upscale2-smooth", Stage::Scaled},
        {"upscale2-global", Stage::Scaled},
        {"upscale2", Stage::Scaled},
        {"upscale3-smooth", Stage::Scaled},
        {"downscale", Stage::Scaled},
        {"zbar-qr", Stage::Zbar},
    };
    const auto it = families.find(name);
    if (it != families.end())
        return it->second;
    // The first eight characters are compared, so "own-grid" and any name extending it fall into
    // OwnGrid.
    if (name.compare(0, 8, "own-grid") == 0)
        return Stage::OwnGrid;
    return Stage::Filtered;
}

ReadStatus StatusOfLoad(LoadStatus status)
{
    // Every load failure but TooLarge is reported as unreadable.
    return status == LoadStatus::TooLarge ? ReadStatus::TooLarge : ReadStatus::Unreadable;
}

ReadResult Failed(ReadStatus status, std::string error)
{
    // Also used with ReadStatus::Decoded and no error as the "went on fine" signal of ToBitmap and
    // the file reader.
    ReadResult result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

void Finish(ReadResult& result)
{
    // Whether anything was decoded is decided only by the codes gathered.
    result.status = result.codes.empty() ? ReadStatus::NothingFound : ReadStatus::Decoded;
}

Code CodeOf(DecodedCode detail, std::string symbology)
{
    Code code;
    code.bytes = std::move(detail.bytes);
    code.text = std::move(detail.text);
    code.isText = detail.isText;
    code.textEncoding = std::move(detail.textEncoding);
    code.eci = detail.eci;
    for (std::size_t i = 0; i < code.position.size(); ++i)
        code.position[i] = {detail.corners[i].x, detail.corners[i].y};
    // hasPosition says whether the corners just copied mean anything.
    code.hasPosition = detail.hasCorners;
    code.symbology = std::move(symbology);
    code.version = detail.version;
    code.ecLevel = std::move(detail.ecLevel);
    code.decoder = std::move(detail.decoder);
    code.attempt = std::move(detail.attempt);
    code.page = detail.page;
    return code;
}

std::string QrSymbology(const DecodedCode& detail)
{
    return detail.microQr ? "Micro QR" : "QR-Code";
}

// The caller's budgets, which only ever lower the library's own bounds.
class FrameGate
{
public:
    // Budgets are clamped between 0 and the library's own limits, so a negative budget becomes 0
    // and a larger one changes nothing.
    explicit FrameGate(const ReadOptions& options)
        : m_maxPixels(std::clamp<std::int64_t>(options.maxPixels, 0, MaxImagePixels)),
          m_maxFrames(std::clamp(options.maxFrames, 0, MaxFrames))
    {
    }

    // Whether frame `page` may be read. When not: the first frame makes the
    // image too large, a later one leaves the rest out.
    bool admit(std::int64_t width, std::int64_t height, int page, ReadResult& result)
    {
        // Pages count from 1. With maxFrames 2, page 3 is too many; with maxFrames 0, page 1
        // already is.
        const bool tooMany = page > m_maxFrames;
        // Widths and heights are 64-bit here, so the pixel count cannot overflow.
        if (!tooMany && width * height <= m_maxPixels)
            return true;
        // A refused first page makes the whole read TooLarge. A refused later page only sets
        // leftOut, keeping what was read.
        if (page == 1) {
            result.status = ReadStatus::TooLarge;
            result.error = tooMany ? "no frame may be read: at most 0 frames"
                                   : "the image has " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels, more than " +
                                         std::to_string(m_maxPixels);
        } else {
            result.leftOut =
                "frames " + std::to_string(page) + " and on left out: " +
                (tooMany ? "at most " + std::to_string(m_maxFrames) + " frames"
                         : "a frame may have at most " + std::to_string(m_maxPixels) + " pixels");
        }
        return false;
    }

private:
    std::int64_t m_maxPixels;
    int m_maxFrames;
};

// The reader's passes on one frame, its codes as they are handed on.
void ReadFrameWithReader(const Bitmap& frame, int page, const ReadOptions& options,
                         const decoders::ReaderStageFilter& enabled, ReadResult& result,
                         decoders::ReadReport* report)
{
    const auto start = std::chrono::steady_clock::now();
    // Micro QR codes are looked for only when the caller's stages include MicroQr.
    const CodeKinds kinds =
        options.stages.contains(Stage::MicroQr) ? CodeKinds::QrAndMicroQr : CodeKinds::QrOnly;
    std::string attempt;
    std::vector<FoundCode> codes = ReaderFrameCodes(frame, enabled, kinds, &attempt);
    // The plain read is credited to zxing, and every other attempt to the reader.
    const std::string decoder = attempt == PlainRead ? "zxing" : "reader";
    for (FoundCode& found : codes) {
        DecodedCode detail = std::move(found.detail);
        detail.text = std::move(found.text);
        detail.decoder = decoder;
        // A code that names its own attempt keeps it; the rest take the frame's deciding attempt.
        if (detail.attempt.empty())
            detail.attempt = attempt;
        detail.page = page;
        const std::string symbology = QrSymbology(detail);
        result.codes.push_back(CodeOf(std::move(detail), symbology));
    }
    if (report) {
        report->attempt = attempt;
        report->decodeMs = MillisecondsSince(start);
    }
}

void ScanFrameWithZbar(ZbarScanner& scanner, const Bitmap& frame, int page, ReadResult& result)
{
    for (ZbarSymbol& symbol : scanner.scan(frame, page))
        result.codes.push_back(CodeOf(std::move(symbol.code), std::move(symbol.symbology)));
}

ReadResult FromQrFirst(decoders::QrFirstAnswer answer)
{
    ReadResult result;
    result.status = answer.status;
    result.error = std::move(answer.error);
    result.leftOut = std::move(answer.leftOut);
    for (DecodedCode& detail : answer.details) {
        const std::string symbology = QrSymbology(detail);
        result.codes.push_back(CodeOf(std::move(detail), symbology));
    }
    return result;
}

// How an engine gets at the image: a file's bytes, or one frame given.
struct Source {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const Bitmap* frame = nullptr;
};

ReadResult ReadQrFirst(const Source& source, const ReadOptions& options,
                       const decoders::ReaderStageFilter& enabled, decoders::ReadReport* report)
{
    FrameGate gate(options);
    ReadResult gated;
    const auto frames = [&](const decoders::PageSink& sink) {
        const auto admitted = [&](Bitmap& frame, int page) {
            // The sink sees a frame only after the gate admits it. A refusal by either returns
            // false to the loader.
            return gate.admit(frame.width, frame.height, page, gated) && sink(frame, page);
        };
        if (source.frame) {
            // A given frame is copied because the sink takes a modifiable bitmap. It is always
            // page 1, reported as loaded.
            Bitmap frame = *source.frame;
            admitted(frame, 1);
            return decoders::PageLoad{LoadStatus::Loaded, {}, {}};
        }
        const LoadedImage loaded =
            LoadImageFramesOfBytes(source.data, source.size, Orientation::AsShown, admitted);
        return decoders::PageLoad{loaded.status, loaded.error, loaded.leftOut};
    };
    decoders::QrFirstReport qrReport;
    // Every frame is read only for bytes in a paged format; a frame handed in is a single page.
    const bool everyFrame = !source.frame && IsPagedFormat(source.data, source.size);
    ReadResult result = FromQrFirst(
        decoders::ReadQrFirstFrames(frames, everyFrame, enabled, report ? &qrReport : nullptr,
                                    options.stages.contains(Stage::MicroQr)));
    // A first frame refused by the gate makes the answer TooLarge, whatever the reader returned.
    if (gated.status == ReadStatus::TooLarge)
        return gated;
    // The loader's own left-out note wins; the gate's is used only when there is none.
    if (result.leftOut.empty())
        result.leftOut = gated.leftOut;
    if (report)
        *report = {qrReport.attempt, qrReport.loadMs, qrReport.decodeMs};
    return result;
}

ReadResult ReadWithReader(const Source& source, const ReadOptions& options,
                          const decoders::ReaderStageFilter& enabled, decoders::ReadReport* report)
{
    ReadResult result;
    LoadedImage loaded;
    if (!source.frame) {
        loaded = LoadImageBytes(source.data, source.size, Frames::First, Orientation::AsShown);
        // Only the first frame is decoded, so the gate checks it as page 1.
        if (loaded.status != LoadStatus::Loaded)
            return Failed(StatusOfLoad(loaded.status), loaded.error);
    }
    const Bitmap& frame = source.frame ? *source.frame : loaded.frames.front();
    FrameGate gate(options);
    if (!gate.admit(frame.width, frame.height, 1, result))
        return result;
    ReadFrameWithReader(frame, 1, options, enabled, result, report);
    Finish(result);
    return result;
}

// zbarimg reads every frame and page, and so does this.
ReadResult ScanWithZbar(ZbarScanner& scanner, const Source& source, const ReadOptions& options)
{
    ReadResult result;
    FrameGate gate(options);
    if (source.frame) {
        if (!gate.admit(source.frame->width, source.frame->height, 1, result))
            return result;
        ScanFrameWithZbar(scanner, *source.frame, 1, result);
    } else {
        const LoadedImage loaded = LoadImageBytes(source.data, source.size, Frames::All);
        if (loaded.status != LoadStatus::Loaded)
            return Failed(StatusOfLoad(loaded.status), loaded.error);
        result.leftOut = loaded.leftOut;
        for (std::size_t i = 0; i < loaded.frames.size(); ++i) {
            const Bitmap& frame = loaded.frames[i];
            // A refused first frame ends the read as TooLarge. A refused later frame stops the
            // loop, keeping the earlier frames' codes and the leftOut note the gate set.
            if (!gate.admit(frame.width, frame.height, int(i) + 1, result)) {
                if (result.status == ReadStatus::TooLarge)
                    return result;
                break;
            }
            ScanFrameWithZbar(scanner, frame, int(i) + 1, result);
        }
    }
    Finish(result);
    return result;
}

// `readFile` brings the bytes in when a file is read, after zbar's settings
// are checked (a refused setting is told before an unreadable image, as
// zbarimg does).
ReadResult ReadSource(Source source, const std::function<ReadResult(Source&)>& readFile,
                      const ReadOptions& options, const decoders::ReaderStageFilter& enabled,
                      decoders::ReadReport* report)
{
    const auto start = std::chrono::steady_clock::now();
    std::optional<ZbarScanner> scanner;
    // Only engines that use zbar build a scanner. Its settings are checked before any bytes are
    // read, so a bad setting reports InvalidOptions even for an unreadable file.
    if (options.engine == Engine::ZbarOnly || options.engine == Engine::WindowRows) {
        scanner.emplace();
        std::string error;
        if (!scanner->configure(options.zbarSettings, &error))
            return Failed(ReadStatus::InvalidOptions, error);
    }
    if (readFile) {
        ReadResult failed = readFile(source);
        // readFile reports success as Decoded; anything else is returned as it is.
        if (failed.status != ReadStatus::Decoded)
            return failed;
    }
    ReadResult result;
    switch (options.engine) {
    case Engine::QrFirst:
        result = ReadQrFirst(source, options, enabled, report);
        break;
    case Engine::ReaderOnly:
        result = ReadWithReader(source, options, enabled, report);
        break;
    case Engine::ZbarOnly:
        result = ScanWithZbar(*scanner, source, options);
        break;
    case Engine::WindowRows:
        // The reader only where zbar read nothing, as the window's rows.
        result = ScanWithZbar(*scanner, source, options);
        if (result.codes.empty())
            result = ReadWithReader(source, options, enabled, report);
        break;
    }
    // Engines other than QrFirst leave loadMs unset, so it is estimated as the time so far less
    // decoding. That includes the zbar setup and the file read.
    if (report && options.engine != Engine::QrFirst && report->loadMs == 0)
        report->loadMs = MillisecondsSince(start) - report->decodeMs;
    return result;
}

// Indexed by the pixel format's enumerator value, so this order must follow the PixelFormat
// declaration.
const int BytesPerPixel[] = {1, 3, 4, 3, 4};

// The caller's pixels as the loaders hand out a frame: one grey channel, or
// red, green, blue and alpha.
ReadResult ToBitmap(const quelmora::ImageView& image, Bitmap& frame)
{
    const int bytes = BytesPerPixel[int(image.format)];
    const std::int64_t packed = std::int64_t(image.width) * bytes;
    // A row stride of 0 means rows packed back to back.
    const std::int64_t stride = image.rowStride ? image.rowStride : packed;
    if (!image.data || image.width <= 0 || image.height <= 0 || stride < packed)
        return Failed(ReadStatus::InvalidOptions,
                      "the image view holds no pixels, or its row stride is shorter than a row");
    if (!SizeAccepted(image.width, image.height))
        return Failed(ReadStatus::TooLarge, TooLarge(image.width, image.height).error);
    frame.width = image.width;
    frame.height = image.height;
    frame.channels = image.format == quelmora::PixelFormat::Grey ? 1 : 4;
    frame.hasAlpha =
        image.format == quelmora::PixelFormat::RGBA || image.format == quelmora::PixelFormat::BGRA;
    frame.pixels.resize(std::size_t(frame.width) * frame.height * frame.channels);
    const bool bgr =
        image.format == quelmora::PixelFormat::BGR || image.format == quelmora::PixelFormat::BGRA;
    for (int y = 0; y < frame.height; ++y) {
        // The row offset is computed in size_t so large strides times rows do not overflow int.
        const std::uint8_t* in = image.data + std::size_t(y) * std::size_t(stride);
        std::uint8_t* out = frame.row(y);
        if (frame.channels == 1) {
            std::copy_n(in, frame.width, out);
            continue;
        }
        for (int x = 0; x < frame.width; ++x, in += bytes, out += 4) {
            // The BGR formats swap the first and third bytes into red and blue; three-byte pixels
            // get opaque alpha.
            out[0] = in[bgr ? 2 : 0];
            out[1] = in[1];
            out[2] = in[bgr ? 0 : 2];
            out[3] = bytes == 4 ? in[3] : 255;
        }
    }
    // Decoded with no error tells the caller the conversion went through.
    return Failed(ReadStatus::Decoded, {});
}

} // namespace

namespace decoders
{

ReaderStageFilter StageFilterOf(quelmora::Stages stages)
{
    // The stages are captured by value. A spare attempt runs only when its family and Stage::Spare
    // are both in the set.
    return [stages](const std::string& name, bool spare) {
        return stages.contains(FamilyOf(name)) && (!spare || stages.contains(Stage::Spare));
    };
}

quelmora::ReadResult ReadFileWith(const std::string& path, const quelmora::ReadOptions& options,
                                  const ReaderStageFilter& enabled, ReadReport* report)
{
    // The bytes live here, outside the lambda, because the source points into them for the rest of
    // ReadSource.
    std::vector<std::uint8_t> bytes;
    return ReadSource(
        {},
        [&](Source& source) {
            const LoadedImage read = ReadImageFile(path, bytes);
            if (read.status != LoadStatus::Loaded)
                return Failed(StatusOfLoad(read.status), read.error);
            source.data = bytes.data();
            source.size = bytes.size();
            return Failed(ReadStatus::Decoded, {});
        },
        options, enabled, report);
}

} // namespace decoders

namespace quelmora
{

ReadResult ReadCodes(const ImageView& image, const ReadOptions& options)
{
    Bitmap frame;
    ReadResult converted = ToBitmap(image, frame);
    if (converted.status != ReadStatus::Decoded)
        return converted;
    Source source;
    source.frame = &frame;
    // An in-memory frame has no file to read, so no readFile is passed.
    return ReadSource(source, {}, options, decoders::StageFilterOf(options.stages), nullptr);
}

ReadResult ReadCodesInFile(const std::string& path, const ReadOptions& options)
{
    return decoders::ReadFileWith(path, options, decoders::StageFilterOf(options.stages), nullptr);
}

ReadResult ReadCodesInBytes(const std::uint8_t* data, std::size_t size, const ReadOptions& options)
{
    Source source;
    source.data = data;
    source.size = size;
    // The caller's bytes are used in place, so they must stay valid until ReadSource returns.
    return ReadSource(source, {}, options, decoders::StageFilterOf(options.stages), nullptr);
}

} // namespace quelmora
