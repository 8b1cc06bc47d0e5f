// SPDX-License-Identifier: Apache-2.0
#include "DecodeStages.h"

#include "AbortGuard.h"
#include "GridReader.h"
#include "ImageVariants.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

namespace
{

using ZXing::Binarizer;

using Source = StageSource;

struct Stage {
    const char* name;
    // An empty image means the attempt does not apply to this source.
    std::function<GreyImage(const Source&)> variant;
    Binarizer binarizer = Binarizer::LocalAverage;
    bool pure = false;
    bool spare = false;
    // Reads the variant its own way instead of through zxing's detector,
    // and only where the variant shows a finder-like mark.
    std::vector<FoundCode> (*reader)(const GreyImage&) = nullptr;
    // Runs only where ShowsFinderMarks() finds a mark.
    bool costly = false;
    // Its variant is one of those ShowsFinderMarks() looks at.
    bool evidence = false;
};

int ShortSide(const GreyImage& image)
{
    return std::min(image.width, image.height);
}

// Large images gain from being shrunk, which evens out noise.
constexpr int LargeImageSide = 1200;

GreyImage Grey(const Source& s)
{
    return s.grey();
}

GreyImage IfSmall(const Source& s, double factor, bool smooth)
{
    return s.isSmall() ? Scaled(s.grey(), factor, smooth) : GreyImage();
}

// The copies several attempts start from, made once per image.
const GreyImage& Enlarged(const Source& s)
{
    return s.copy("enlarged", [](const Source& s) { return IfSmall(s, 2, true); });
}

// The own grid search works pixel by pixel; on a photo of many megapixels a
// smaller copy keeps it quick and still gives modules a few pixels each.
const GreyImage& GridSized(const Source& s)
{
    return s.copy("grid", [](const Source& s) {
        constexpr double most = 3e6;
        const double have = double(s.grey().width) * s.grey().height;
        return have > most ? Scaled(s.grey(), std::sqrt(most / have), true) : s.grey();
    });
}

const GreyImage& GridSharpened(const Source& s)
{
    return s.copy("grid-sharpened",
                  [](const Source& s) { return UnsharpMasked(GridSized(s), 5, 2.0); });
}

const GreyImage& GridSmoothed(const Source& s)
{
    return s.copy("grid-smoothed",
                  [](const Source& s) { return GaussianBlurred(GridSized(s), 1.0); });
}

// The attempts the reader makes, in order, each on a copy of the grey image.
// Those marked `spare` read codes on the samples, but none that the others
// miss; they run only when named in QUELMORA_QRCODE_STAGES, so that the
// measurement can be repeated.
const std::vector<Stage>& Stages()
{
    static const std::vector<Stage> stages = {
        {"first", Grey},
        {"inverted", [](const Source& s) { return Inverted(s.grey()); }},
        {"global-histogram", Grey, Binarizer::GlobalHistogram},
        {"upscale2-smooth", Enlarged, Binarizer::LocalAverage, false, false, nullptr, true},
        {"upscale2-global", Enlarged, Binarizer::GlobalHistogram, false, false, nullptr, true},
        // Halving averages away sensor noise of large photos.
        {"downscale",
         [](const Source& s) {
             return ShortSide(s.grey()) > LargeImageSide ? Scaled(s.grey(), 0.5, true)
                                                         : GreyImage();
         }},
        // A light code on a transparent background vanishes when laid on white.
        {"alpha-on-black",
         [](const Source& s) {
             return s.original().hasAlpha ? Inverted(ToLuminance(s.original(), Backdrop::Black))
                                          : GreyImage();
         }},
        // The grid search's own copies, plain, smoothed and sharpened, are
        // where ShowsFinderMarks() looks.
        {"own-grid", GridSized, Binarizer::LocalAverage, false, false, ReadThroughOwnGrid, true,
         true},
        {"own-grid-smoothed", GridSmoothed, Binarizer::LocalAverage, false, false,
         ReadThroughOwnGrid, true, true},
        {"own-grid-sharpened", GridSharpened, Binarizer::LocalAverage, false, false,
         ReadThroughOwnGrid, true, true},
        {"own-grid-bandpass",
         [](const Source& s) { return UnsharpMasked(GridSmoothed(s), 5, 2.0); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid, true},
        // Heavy noise leaves the finders' rings broken after the light
        // smoothing above.
        {"own-grid-denoised", [](const Source& s) { return GaussianBlurred(GridSized(s), 1.5); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid, true},
        // Blur of most of a module fills the finders' light ring past what
        // one sharpening brings back; a second, twice as wide, does.
        {"own-grid-deblurred",
         [](const Source& s) { return UnsharpMasked(GridSharpened(s), 10, 2.0); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid, true, true},
        // The same at half the widths, for modules of a few pixels.
        {"own-grid-deblurred-fine",
         [](const Source& s) { return UnsharpMasked(UnsharpMasked(GridSized(s), 3, 2.0), 6, 2.0); },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid, true, true},
        // Blurred modules of a few pixels: sharpening at the original size
        // lifts the noise as much as the modules. A quarter larger reads
        // more of them than twice as large, at a fraction of the cost.
        {"own-grid-enlarged",
         [](const Source& s) {
             const GreyImage larger = IfSmall(s, 1.25, true);
             return larger.isNull() ? larger : UnsharpMasked(larger, 5, 2.0);
         },
         Binarizer::LocalAverage, false, false, ReadThroughOwnGrid, true},
        {"blurred", [](const Source& s) { return Blurred(s.grey()); }, Binarizer::LocalAverage,
         false, true},
        {"sharpened", [](const Source& s) { return Sharpened(s.grey()); }, Binarizer::LocalAverage,
         false, true},
        {"contrast-global", [](const Source& s) { return ContrastStretched(s.grey()); },
         Binarizer::GlobalHistogram, false, true},
        {"fixed-threshold", Grey, Binarizer::FixedThreshold, false, true},
        {"pure", Grey, Binarizer::FixedThreshold, true, true},
        {"upscale2", [](const Source& s) { return IfSmall(s, 2, false); }, Binarizer::LocalAverage,
         false, true},
        {"upscale3-smooth", [](const Source& s) { return IfSmall(s, 3, true); },
         Binarizer::LocalAverage, false, true},
        {"blurred-global", [](const Source& s) { return Blurred(s.grey()); },
         Binarizer::GlobalHistogram, false, true},
        {"contrast", [](const Source& s) { return ContrastStretched(s.grey()); },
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
    return DecodeQrCodes(StageSource(image, grey), enabled, kinds);
}

bool ShowsFinderMarks(const StageSource& source)
{
    // In stage order, cheapest copy first: one mark anywhere is enough.
    return std::any_of(Stages().begin(), Stages().end(), [&](const Stage& stage) {
        return stage.evidence && source.showsFinderMarks(stage.name, stage.variant);
    });
}

DecodeOutcome DecodeQrCodes(const StageSource& source, const StageFilter& enabled, CodeKinds kinds)
{
    const AbortableAttempts attempts;
    const GreyImage& grey = source.grey();
    for (const Stage& stage : Stages()) {
        if (!enabled(stage.name, stage.spare))
            continue;
        if (stage.costly && !ShowsFinderMarks(source))
            continue;
        // The grid search has nothing to start from in a copy without marks.
        if (stage.reader && !source.showsFinderMarks(stage.name, stage.variant))
            continue;
        GreyImage made;
        const GreyImage& variant =
            stage.reader ? source.copy(stage.name, stage.variant) : (made = stage.variant(source));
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
