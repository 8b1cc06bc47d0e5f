// SPDX-License-Identifier: Apache-2.0
#include "DecodeStages.h"

#include "AbortGuard.h"
#include "GridReader.h"
#include "ImageVariants.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

using ZXing::Binarizer;

struct Source {
    const Bitmap& original;
    const GreyImage& grey;
};

struct Stage {
    const char* name;
    // An empty image means the attempt does not apply to this source.
    std::function<GreyImage(const Source&)> variant;
    Binarizer binarizer = Binarizer::LocalAverage;
    bool pure = false;
    bool spare = false;
    // Reads the variant its own way instead of through zxing's detector.
    std::vector<FoundCode> (*reader)(const GreyImage&) = nullptr;
};

int ShortSide(const GreyImage& image)
{
    return std::min(image.width, image.height);
}

// Small images gain from being enlarged: zxing's finder search needs a few
// pixels per module; large ones from being shrunk, which evens out noise.
constexpr int SmallImageSide = 600;
constexpr int LargeImageSide = 1200;

GreyImage Grey(const Source& s)
{
    return s.grey;
}

// The own grid search works pixel by pixel; on a photo of many megapixels a
// smaller copy keeps it quick and still gives modules a few pixels each.
GreyImage AtMostPixels(const GreyImage& grey, double pixels)
{
    const double have = double(grey.width) * grey.height;
    return have > pixels ? Scaled(grey, std::sqrt(pixels / have), true) : grey;
}
GreyImage IfSmall(const GreyImage& grey, double factor, bool smooth)
{
    return ShortSide(grey) < SmallImageSide ? Scaled(grey, factor, smooth) : GreyImage();
}

// The attempts the reader makes, in order, each on a copy of the grey image.
// Those marked `spare` read codes on the samples, but none that the others
// miss; they run only when named in QUELMORA_QRCODE_STAGES, so that the
// measurement can be repeated.
const std::vector<Stage>& Stages()
{
    static const std::vector<Stage> stages = {
        {"first", Grey},
        {"inverted", [](const Source& s) { return Inverted(s.grey); }},
        {"global-histogram", Grey, Binarizer::GlobalHistogram},
        {"upscale2-smooth", [](const Source& s) { return IfSmall(s.grey, 2, true); }},
        {"upscale2-global", [](const Source& s) { return IfSmall(s.grey, 2, true); },
         Binarizer::GlobalHistogram},
        // Halving averages away sensor noise of large photos.
        {"downscale",
         [](const Source& s) {
             return ShortSide(s.grey) > LargeImageSide ? Scaled(s.grey, 0.5, true) : GreyImage();
         }},
        // A light code on a transparent background vanishes when laid on white.
        {"alpha-on-black",
         [](const Source& s) {
             return s.original.hasAlpha ? Inverted(ToLuminance(s.original, Backdrop::Black))
                                        : GreyImage();
         }},
        {"own-grid", [](const Source& s) { return AtMostPixels(s.grey, 3e6); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        {"own-grid-smoothed",
         [](const Source& s) { return GaussianBlurred(AtMostPixels(s.grey, 3e6), 1.0); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        {"own-grid-sharpened",
         [](const Source& s) { return UnsharpMasked(AtMostPixels(s.grey, 3e6), 5, 2.0); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},

        {"own-grid-bandpass",
         [](const Source& s) {
             return UnsharpMasked(GaussianBlurred(AtMostPixels(s.grey, 3e6), 1.0), 5, 2.0);
         },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        // Heavy noise leaves the finders' rings broken after the light
        // smoothing above.
        {"own-grid-denoised",
         [](const Source& s) { return GaussianBlurred(AtMostPixels(s.grey, 3e6), 1.5); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        // Blur of most of a module fills the finders' light ring past what
        // one sharpening brings back; a second, twice as wide, does.
        {"own-grid-deblurred",
         [](const Source& s) {
             return UnsharpMasked(UnsharpMasked(AtMostPixels(s.grey, 3e6), 5, 2.0), 10, 2.0);
         },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        // The same at half the widths, for modules of a few pixels.
        {"own-grid-deblurred-fine",
         [](const Source& s) {
             return UnsharpMasked(UnsharpMasked(AtMostPixels(s.grey, 3e6), 3, 2.0), 6, 2.0);
         },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        // Blurred modules of a few pixels: sharpening at the original size
        // lifts the noise as much as the modules. A quarter larger reads
        // more of them than twice as large, at a fraction of the cost.
        {"own-grid-enlarged",
         [](const Source& s) {
             const GreyImage larger = IfSmall(s.grey, 1.25, true);
             return larger.isNull() ? larger : UnsharpMasked(larger, 5, 2.0);
         },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid},
        {"blurred", [](const Source& s) { return Blurred(s.grey); }, Binarizer::LocalAverage, false,
         true},
        {"sharpened", [](const Source& s) { return Sharpened(s.grey); }, Binarizer::LocalAverage,
         false, true},
        {"contrast-global", [](const Source& s) { return ContrastStretched(s.grey); },
         Binarizer::GlobalHistogram, false, true},
        {"fixed-threshold", Grey, Binarizer::FixedThreshold, false, true},
        {"pure", Grey, Binarizer::FixedThreshold, true, true},
        {"upscale2", [](const Source& s) { return IfSmall(s.grey, 2, false); },
         Binarizer::LocalAverage, false, true},
        {"upscale3-smooth", [](const Source& s) { return IfSmall(s.grey, 3, true); },
         Binarizer::LocalAverage, false, true},
        {"blurred-global", [](const Source& s) { return Blurred(s.grey); },
         Binarizer::GlobalHistogram, false, true},
        {"contrast", [](const Source& s) { return ContrastStretched(s.grey); },
         Binarizer::LocalAverage, false, true},
    };
    return stages;
}

ZXing::DecodeHints HintsFor(const Stage& stage, CodeKinds kinds)
{
    ZXing::DecodeHints hints;
    switch (kinds) {
    case CodeKinds::QrAndMicroQr:
        hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode);
        break;
    case CodeKinds::QrOnly:
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        break;
    case CodeKinds::MicroQrOnly:
        hints.setFormats(ZXing::BarcodeFormat::MicroQRCode);
        break;
    }
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    hints.setBinarizer(stage.binarizer);
    hints.setIsPure(stage.pure);
    return hints;
}

Rect BoundsOf(const ZXing::Position& position)
{
    int left = position[0].x, right = left, top = position[0].y, bottom = top;
    for (const auto& corner : position) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    return Rect(PointF(left, top), PointF(right, bottom));
}

std::vector<FoundCode> Read(const GreyImage& grey, const Stage& stage, CodeKinds kinds)
{
    const ZXing::ImageView view(grey.pixels.data(), grey.width, grey.height,
                                ZXing::ImageFormat::Lum);
    const ZXing::DecodeHints hints = HintsFor(stage, kinds);
    ZXing::Results results;
    if (!RunAbortable([&] { results = ZXing::ReadBarcodes(view, hints); })) {
        // The assertions zxing-cpp 1.4 breaks on damaged images sit in its
        // Micro QR search; a QR code on the same image is still read
        // without it.
        return kinds == CodeKinds::QrAndMicroQr ? Read(grey, stage, CodeKinds::QrOnly)
                                                : std::vector<FoundCode>();
    }
    std::vector<FoundCode> found;
    for (const ZXing::Result& result : results) {
        // An empty code says nothing; the caller would take it for no result.
        if (!result.isValid() || result.text().empty())
            continue;
        found.push_back({result.text(), BoundsOf(result.position())});
    }
    return found;
}

} // namespace

std::vector<std::string> DecodeStageNames()
{
    std::vector<std::string> names;
    for (const Stage& stage : Stages())
        names.emplace_back(stage.name);
    return names;
}

DecodeOutcome DecodeQrCodes(const Bitmap& image, const StageFilter& enabled)
{
    return DecodeQrCodes(image, ToLuminance(image), enabled);
}

DecodeOutcome DecodeQrCodes(const Bitmap& image, const GreyImage& grey, const StageFilter& enabled,
                            CodeKinds kinds)
{
    const Source source{image, grey};
    for (const Stage& stage : Stages()) {
        if (!enabled(stage.name, stage.spare))
            continue;
        const GreyImage variant = stage.variant(source);
        if (variant.isNull())
            continue;
        std::vector<FoundCode> codes =
            stage.reader ? stage.reader(variant) : Read(variant, stage, kinds);
        // Positions in the loaded image's pixels, for the reading order.
        const double scaleBack = double(grey.width) / variant.width;
        for (FoundCode& code : codes)
            code.bounds = Rect(
                PointF(int(code.bounds.left() * scaleBack), int(code.bounds.top() * scaleBack)),
                PointF(int(code.bounds.right() * scaleBack),
                       int(code.bounds.bottom() * scaleBack)));
        if (!codes.empty())
            return {std::move(codes), stage.name};
    }
    return {};
}
