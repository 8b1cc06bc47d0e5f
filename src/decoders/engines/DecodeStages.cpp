// SPDX-License-Identifier: Apache-2.0
#include "DecodeStages.h"

#include "AbortGuard.h"
#include "GreyField.h"
#include "GridReader.h"
#include "ImageVariants.h"
#include "QrEvidence.h"
#include "ZxingVersion.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{

using ZXing::Binarizer;

using Source = StageSource;

using SharedCopy = const GreyImage& (*)(const Source&);

struct Stage {
    const char* name;
    // The copy it reads: one that other attempts share, else one made for it.
    SharedCopy shared = nullptr;
    std::function<GreyImage(const Source&)> made = {};
    Binarizer binarizer = Binarizer::LocalAverage;
    bool pure = false;
    bool spare = false;
    // Reads the copy through the own grid search instead of zxing's detector,
    // and only where the copy shows a finder-like mark.
    bool grid = false;
    // Runs only where ShowsFinderMarks() finds a mark.
    bool costly = false;
    // Its copy, a shared one, is one of those ShowsFinderMarks() looks at.
    bool evidence = false;
    // Reads light codes on dark.
    bool lightOnDark = false;
};

int ShortSide(const GreyImage& image)
{
    return std::min(image.width, image.height);
}

// Above this many pixels (a page scan, a photo) evidence is looked for on
// fewer copies.
constexpr std::int64_t LargeEvidencePixels = 1'500'000;

// Large images gain from being shrunk, which evens out noise.
constexpr int LargeImageSide = 1200;

GreyImage IfSmall(const Source& s, double factor, bool smooth)
{
    return s.isSmall() ? Scaled(s.grey(), factor, smooth) : GreyImage();
}

// The copies attempts share, each made once per image.
const GreyImage& Grey(const Source& s)
{
    return s.grey();
}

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

const GreyImage& GridSmoothed(const Source& s)
{
    return s.copy("grid-smoothed",
                  [](const Source& s) { return GaussianBlurred(GridSized(s), 1.0); });
}

const GreyImage& GridSharpened(const Source& s)
{
    return s.copy("grid-sharpened",
                  [](const Source& s) { return UnsharpMasked(GridSized(s), 5, 2.0); });
}

// Smoothed, then sharpened: noise and blur together.
const GreyImage& GridBandpass(const Source& s)
{
    return s.copy("grid-bandpass",
                  [](const Source& s) { return UnsharpMasked(GridSmoothed(s), 5, 2.0); });
}

// Heavy noise leaves the finders' rings broken after the light smoothing.
const GreyImage& GridDenoised(const Source& s)
{
    return s.copy("grid-denoised",
                  [](const Source& s) { return GaussianBlurred(GridSized(s), 1.5); });
}

// Blurred modules of a few pixels: sharpening at the original size lifts the
// noise as much as the modules. A quarter larger reads more of them than
// twice as large, at a fraction of the cost.
const GreyImage& GridEnlarged(const Source& s)
{
    return s.copy("grid-enlarged", [](const Source& s) {
        const GreyImage larger = IfSmall(s, 1.25, true);
        return larger.isNull() ? larger : UnsharpMasked(larger, 5, 2.0);
    });
}

// Blur of most of a module fills the finders' light ring past what one
// sharpening brings back; a second, twice as wide, does.
const GreyImage& GridDeblurred(const Source& s)
{
    return s.copy("grid-deblurred",
                  [](const Source& s) { return UnsharpMasked(GridSharpened(s), 10, 2.0); });
}

// The same at half the widths, for modules of a few pixels.
const GreyImage& GridDeblurredFine(const Source& s)
{
    return s.copy("grid-deblurred-fine", [](const Source& s) {
        return UnsharpMasked(UnsharpMasked(GridSized(s), 3, 2.0), 6, 2.0);
    });
}

// The attempts the reader makes, in order, each on a copy of the grey image.
// Those marked `spare` read codes on the samples, but none that the others
// miss; they run only when named in QUELMORA_QRCODE_STAGES, so that the
// measurement can be repeated.
const std::vector<Stage>& Stages()
{
    constexpr bool spare = true, grid = true, costly = true, evidence = true;
    constexpr Binarizer local = Binarizer::LocalAverage, global = Binarizer::GlobalHistogram;
    static const std::vector<Stage> stages = {
        {"first", Grey},
        // Light on dark and the global threshold read codes the first read
        // misses only where the evidence shows a code.
        {"inverted", nullptr, [](const Source& s) { return Inverted(s.grey()); }, local, false,
         false, false, costly, false, true},
        {"global-histogram", Grey, {}, global, false, false, false, costly},
        {"upscale2-smooth", Enlarged, {}, local, false, false, false, costly},
        {"upscale2-global", Enlarged, {}, global, false, false, false, costly},
        // Halving averages away sensor noise of large photos.
        {"downscale", nullptr,
         [](const Source& s) {
             return ShortSide(s.grey()) > LargeImageSide ? Scaled(s.grey(), 0.5, true)
                                                         : GreyImage();
         }},
        // A light code on a transparent background vanishes when laid on white.
        {"alpha-on-black", nullptr,
         [](const Source& s) {
             return s.original().hasAlpha ? Inverted(ToLuminance(s.original(), Backdrop::Black))
                                          : GreyImage();
         }},
        // The grid search's plain, smoothed, sharpened, smoothed-then-
        // sharpened, denoised and enlarged copies are where
        // ShowsFinderMarks() looks: between them they show the corners of
        // nearly every code the costly attempts read on the measured sets.
        {"own-grid", GridSized, {}, local, false, false, grid, costly, evidence},
        {"own-grid-smoothed", GridSmoothed, {}, local, false, false, grid, costly, evidence},
        {"own-grid-sharpened", GridSharpened, {}, local, false, false, grid, costly, evidence},
        {"own-grid-bandpass", GridBandpass, {}, local, false, false, grid, costly, evidence},
        {"own-grid-denoised", GridDenoised, {}, local, false, false, grid, costly, evidence},
        {"own-grid-deblurred", GridDeblurred, {}, local, false, false, grid, costly},
        {"own-grid-deblurred-fine", GridDeblurredFine, {}, local, false, false, grid, costly},
        {"own-grid-enlarged", GridEnlarged, {}, local, false, false, grid, costly, evidence},
        {"blurred", nullptr, [](const Source& s) { return Blurred(s.grey()); }, local, false,
         spare},
        {"sharpened", nullptr, [](const Source& s) { return Sharpened(s.grey()); }, local, false,
         spare},
        {"contrast-global", nullptr, [](const Source& s) { return ContrastStretched(s.grey()); },
         global, false, spare},
        {"fixed-threshold", Grey, {}, Binarizer::FixedThreshold, false, spare},
        {"pure", Grey, {}, Binarizer::FixedThreshold, true, spare},
        {"upscale2", nullptr, [](const Source& s) { return IfSmall(s, 2, false); }, local, false,
         spare},
        {"upscale3-smooth", nullptr, [](const Source& s) { return IfSmall(s, 3, true); }, local,
         false, spare},
        {"blurred-global", nullptr, [](const Source& s) { return Blurred(s.grey()); }, global,
         false, spare},
        {"contrast", nullptr, [](const Source& s) { return ContrastStretched(s.grey()); }, local,
         false, spare},
    };
    return stages;
}

QuelmoraZxing::ReaderOptions HintsFor(const Stage& stage, CodeKinds kinds)
{
    QuelmoraZxing::ReaderOptions hints;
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
#if ZXING_VERSION_MAJOR >= 2
    // zxing-cpp 2 also tries the inverted image in every read; here the
    // library's own light-on-dark pass does that, so each read keeps its
    // name and cost with either release.
    hints.setTryInvert(false);
    // Its default text writes control characters as "<ESC>", "<BEL>"...;
    // codes' data stays exact.
    hints.setTextMode(ZXing::TextMode::Plain);
#endif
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

// The ECI a result names, from zxing's ECI-marked bytes ("\\000026...").
int EciOf(const ZXing::Result& result)
{
    if (!result.hasECI())
        return -1;
    const ZXing::ByteArray marked = result.bytesECI();
    const std::string text(marked.begin(), marked.end());
    const std::size_t at = text.find('\\');
    if (at == std::string::npos || text.size() < at + 7)
        return -1;
    int value = 0;
    for (std::size_t i = at + 1; i <= at + 6; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

DecodedCode DetailOf(const ZXing::Result& result)
{
    DecodedCode code;
    code.bytes.assign(result.bytes().begin(), result.bytes().end());
    code.eci = EciOf(result);
    const CodeTextFacts facts = TextFactsOf(code.bytes, code.eci);
    code.textEncoding = facts.encoding;
    code.isText = facts.isText;
    for (int i = 0; i < 4; ++i)
        code.corners[std::size_t(i)] = {result.position()[i].x, result.position()[i].y};
    code.hasCorners = true;
    code.microQr = result.format() == ZXing::BarcodeFormat::MicroQRCode;
    code.ecLevel = result.ecLevel();
    // zxing-cpp 1.4 names no version; its data codewords, with the level, do.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    code.version =
        QrVersionOfDataCodewords(int(result.rawBytes().size()), code.ecLevel, code.microQr);
#pragma GCC diagnostic pop
    return code;
}

std::vector<FoundCode> Read(const GreyImage& grey, const Stage& stage, CodeKinds kinds)
{
    const ZXing::ImageView view(grey.pixels.data(), grey.width, grey.height,
                                ZXing::ImageFormat::Lum);
    const QuelmoraZxing::ReaderOptions hints = HintsFor(stage, kinds);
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
        found.push_back({result.text(), BoundsOf(result.position()), DetailOf(result)});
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
    const GreyImage grey = ToLuminance(image);
    return DecodeQrCodes(StageSource(image, grey), enabled);
}

const GreyImage* SharedStageCopy(const StageSource& source, const std::string& attempt)
{
    for (const Stage& stage : Stages())
        if (stage.shared && attempt == stage.name)
            return &stage.shared(source);
    return nullptr;
}

const StageSource::Evidence& EvidenceOf(const StageSource& source)
{
    return source.evidence([](const StageSource& s) {
        StageSource::Evidence found;
        auto take = [&](const Rect& region, const GreyImage& copy) {
            const double back = double(s.grey().width) / copy.width;
            found.region = Rect(PointF(region.left() * back, region.top() * back),
                                PointF(region.right() * back, region.bottom() * back));
        };
        // On page scans and photos each copy costs as much as a quick read:
        // the plain and sharpened ones only, which show the corners of
        // printed codes, even slightly blurred ones.
        const GreyImage& sized = GridSized(s);
        const bool large = std::int64_t(sized.width) * sized.height > LargeEvidencePixels;
        // The plain copy both ways first: it costs no copy to make, and a
        // light code on dark shows there without the dark-on-light search
        // through every other copy first.
        {
            const GreyField field(sized);
            if (const std::optional<Rect> region = QrCodeEvidence(field, false)) {
                found.darkOnLight = true;
                take(*region, sized);
                return found;
            }
            if (const std::optional<Rect> region = QrCodeEvidence(field, true)) {
                found.lightOnDark = true;
                take(*region, sized);
                return found;
            }
        }
        // The other copies in stage order, cheapest first: one code
        // anywhere is enough.
        for (const Stage& stage : Stages()) {
            if (!stage.evidence || stage.shared == GridSized)
                continue;
            if (large && stage.shared != GridSharpened)
                continue;
            const GreyImage& copy = stage.shared(s);
            if (copy.isNull())
                continue;
            if (const std::optional<Rect> region = QrCodeEvidence(GreyField(copy), false)) {
                found.darkOnLight = true;
                take(*region, copy);
                return found;
            }
        }
        return found;
    });
}

bool ShowsMicroQrMarks(const StageSource& source)
{
    // On the grid search's copy: a photo's full size would cost more than
    // the read it decides on.
    return MicroQrCodeEvidence(GreyField(GridSized(source)));
}

bool ShowsFinderMarks(const StageSource& source)
{
    return EvidenceOf(source).any();
}

namespace
{

// Positions in the loaded image's pixels, for the reading order.
std::vector<FoundCode> Placed(std::vector<FoundCode> codes, const GreyImage& grey,
                              const GreyImage& variant, const char* stage)
{
    const double scaleBack = double(grey.width) / variant.width;
    for (FoundCode& code : codes) {
        code.bounds = Rect(
            PointF(int(code.bounds.left() * scaleBack), int(code.bounds.top() * scaleBack)),
            PointF(int(code.bounds.right() * scaleBack), int(code.bounds.bottom() * scaleBack)));
        for (DecodedCode::Point& corner : code.detail.corners)
            corner = {int(std::lround(corner.x * scaleBack)),
                      int(std::lround(corner.y * scaleBack))};
        code.detail.attempt = stage;
    }
    return codes;
}

} // namespace

DecodeOutcome DecodeQrCodes(const StageSource& source, const StageFilter& enabled, CodeKinds kinds)
{
    const AbortableAttempts attempts;
    const GreyImage& grey = source.grey();
    const std::vector<Stage>& stages = Stages();
    // The grid searches of the image's copies, which run together when the
    // first of them comes.
    struct GridCopy {
        const Stage* stage;
        const GreyImage* variant;
        OwnGridSearch search;
    };
    std::deque<GreyImage> made;
    std::deque<GridCopy> grids;
    bool gridsDone = false;
    for (const Stage& stage : stages) {
        if (!enabled(stage.name, stage.spare))
            continue;
        // zxing's light-on-dark read costs no more than the plain one: where
        // the image is mostly dark, as a light code's ground and quiet zone
        // make it, it reads without waiting for the finders' evidence.
        if (stage.costly && !(stage.lightOnDark && MostlyDark(grey)) && !ShowsFinderMarks(source))
            continue;
        if (stage.grid && gridsDone)
            continue;
        if (!stage.grid) {
            GreyImage own;
            const GreyImage& variant =
                stage.shared ? stage.shared(source) : (own = stage.made(source));
            if (variant.isNull())
                continue;
            std::vector<FoundCode> codes = Read(variant, stage, kinds);
            if (!codes.empty())
                return {Placed(std::move(codes), grey, variant, stage.name), stage.name};
            continue;
        }
        // Every copy's grid where its finders put it before any copy's
        // costly fitting: a copy late in the list that reads the code
        // cheaply is not starved of the image's budget by earlier ones.
        gridsDone = true;
        for (const Stage& other : stages) {
            if (!other.grid || !enabled(other.name, other.spare))
                continue;
            const GreyImage& variant =
                other.shared ? other.shared(source) : made.emplace_back(other.made(source));
            // The grid search has nothing to start from in a copy without marks.
            if (variant.isNull() || !source.showsFinderMarks(other.name, variant))
                continue;
            // Sharpening a picture of pure black and white changes nothing:
            // the same pixels would take the same steps again.
            if (std::any_of(grids.begin(), grids.end(), [&](const GridCopy& earlier) {
                    return earlier.variant->width == variant.width &&
                           earlier.variant->pixels == variant.pixels;
                }))
                continue;
            grids.push_back({&other, &variant, OwnGridSearch(variant, source.gridBudget())});
        }
        const auto& phases = OwnGridSearch::Phases;
        for (std::size_t phase = 0; phase < phases.size(); ++phase)
            for (GridCopy& copy : grids) {
                std::vector<FoundCode> codes = copy.search.run(phases[phase]);
                if (codes.empty())
                    continue;
                // The copy that read a code reads the rest of its triples
                // through every phase, as it would alone.
                for (std::size_t later = phase + 1; later < phases.size(); ++later)
                    for (FoundCode& code : copy.search.run(phases[later]))
                        codes.push_back(std::move(code));
                return {Placed(std::move(codes), grey, *copy.variant, copy.stage->name),
                        copy.stage->name};
            }
        grids.clear();
    }
    return {};
}
