// SPDX-License-Identifier: Apache-2.0
#include "RemainingCodes.h"

#include "FinderPatterns.h"
#include "GreyField.h"
#include "ImageVariants.h"

#include <algorithm>
#include <cmath>

namespace
{

// Each costs a crop's attempts; more triples than this outside the read
// codes are texture, not codes.
constexpr int MostTriples = 8;
// Around a triple's corners: the quiet zone and some slack for a grid the
// finders place a little off.
constexpr double MarginModules = 8;

bool Inside(PointF p, const Rect& r, double slack)
{
    return p.x() >= r.left() - slack && p.x() <= r.right() + slack && p.y() >= r.top() - slack &&
           p.y() <= r.bottom() + slack;
}

bool Covered(PointF p, const std::vector<FoundCode>& codes, double slack)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&](const FoundCode& c) { return Inside(p, c.bounds, slack); });
}

// Another code's finder centre lies 3.5 modules inside it, and a quiet zone
// of a module at least parts the two: a mark nearer a read code is part of
// that code or of what borders it (a table's lines, a block beside it).
constexpr double NearestFinder = 4;

// Pages and photos are searched at this many pixels at most.
constexpr double MostEvidencePixels = 1.5e6;

// The image, or a copy of a large one shrunk by skipping pixels: a smoothed
// one costs more than the search itself.
const GreyImage& EvidenceCopy(const StageSource& source)
{
    const GreyImage& grey = source.grey();
    const double have = double(grey.width) * grey.height;
    if (have <= MostEvidencePixels)
        return grey;
    return source.copy("further-codes", [have](const StageSource& s) {
        return Scaled(s.grey(), std::sqrt(MostEvidencePixels / have), false);
    });
}

constexpr double AllThresholdsPixels = 1e6;

// Timing patterns: most of their modules alternate where expected, with
// some contrast between them.
constexpr double MinAlternation = 0.75;
constexpr int MinTimingContrast = 24;

// The smallest code the reader reads: 21 modules of 1.5 pixels.
constexpr int SmallestCode = 32;

// One code with only its quiet zone around it, as most images hold: no
// other code fits beside it, and looking for one would cost more than the
// read itself.
bool NoRoomBeside(const std::vector<FoundCode>& found, int width, int height)
{
    if (found.size() != 1)
        return false;
    const Rect& r = found.front().bounds;
    return r.left() < SmallestCode && width - 1 - r.right() < SmallestCode &&
           r.top() < SmallestCode && height - 1 - r.bottom() < SmallestCode;
}

// The share of `count` points from `start`, a module apart along `step`,
// that alternate dark and light as a timing pattern does (the first dark),
// against the split between the darkest and lightest of them.
double Alternation(const GreyImage& grey, PointF start, PointF step, int count)
{
    std::vector<int> values;
    for (int k = 0; k < count; ++k) {
        const PointF p = start + step * k;
        const int x = int(p.x()), y = int(p.y());
        if (x < 0 || y < 0 || x >= grey.width || y >= grey.height)
            return 0;
        values.push_back(grey.at(x, y));
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    if (*high - *low < MinTimingContrast)
        return 0;
    const int split = (*low + *high) / 2;
    int agree = 0;
    for (int k = 0; k < count; ++k)
        agree += (values[k] < split) == (k % 2 == 0);
    return double(agree) / count;
}

// Whether the row and column between the triple's finders alternate as a
// code's timing patterns do: three modules in from the finders' centres,
// from the eighth module to the eighth from the end. The finders' sizes say
// only roughly how many modules lie between them (blur and noise widen or
// narrow their rings), so the versions around that are tried.
bool ShowsTimingPatterns(const GreyImage& grey, const FinderTriple& t)
{
    const PointF across = t.topRight - t.topLeft, down = t.bottomLeft - t.topLeft;
    const double lengthAcross = std::hypot(across.x(), across.y());
    const double lengthDown = std::hypot(down.x(), down.y());
    // Finder centres are 3.5 modules in from the edges: n - 7 modules apart.
    const double modules = (lengthAcross + lengthDown) / 2 / t.moduleSize + 7;
    const int nearest = int(std::lround((modules - 17) / 4));
    for (int version = std::max(1, nearest - 2); version <= std::min(40, nearest + 2); ++version) {
        const int n = 17 + 4 * version;
        const PointF stepAcross = across / (n - 7), stepDown = down / (n - 7);
        // Module centres: the timing row is row 6, the finder centre row 3.
        const PointF row = t.topLeft + stepDown * 3 + stepAcross * 5;
        const PointF column = t.topLeft + stepAcross * 3 + stepDown * 5;
        if (Alternation(grey, row, stepAcross, n - 16) >= MinAlternation &&
            Alternation(grey, column, stepDown, n - 16) >= MinAlternation)
            return true;
    }
    return false;
}

// The crop a triple's code lies in, in the grey image's pixels.
Rect CropAround(const FinderTriple& t, double scale, int width, int height)
{
    const PointF br = t.topRight + t.bottomLeft - t.topLeft;
    const double pad = (3.5 + MarginModules) * t.moduleSize;
    const double left = std::min({t.topLeft.x(), t.topRight.x(), t.bottomLeft.x(), br.x()}) - pad;
    const double right = std::max({t.topLeft.x(), t.topRight.x(), t.bottomLeft.x(), br.x()}) + pad;
    const double top = std::min({t.topLeft.y(), t.topRight.y(), t.bottomLeft.y(), br.y()}) - pad;
    const double bottom = std::max({t.topLeft.y(), t.topRight.y(), t.bottomLeft.y(), br.y()}) + pad;
    return Rect(PointF(std::clamp(int(left * scale), 0, width - 1),
                       std::clamp(int(top * scale), 0, height - 1)),
                PointF(std::clamp(int(std::ceil(right * scale)), 0, width - 1),
                       std::clamp(int(std::ceil(bottom * scale)), 0, height - 1)));
}

// The crop with every code read so far painted in its light level, so that
// its finders and edges do not confuse the attempts on the one beside it.
GreyImage MaskedCrop(const GreyImage& grey, const Rect& crop, const std::vector<FoundCode>& codes)
{
    GreyImage out(crop.width(), crop.height());
    for (int y = 0; y < out.height; ++y)
        std::copy_n(grey.row(crop.top() + y) + crop.left(), out.width, out.row(y));
    std::vector<std::uint8_t> sorted = out.pixels;
    const auto light = sorted.begin() + std::ptrdiff_t(sorted.size() * 9 / 10);
    std::nth_element(sorted.begin(), light, sorted.end());
    for (const FoundCode& code : codes) {
        if (!code.bounds.intersects(crop))
            continue;
        const int x0 = std::max(code.bounds.left(), crop.left()) - crop.left();
        const int x1 = std::min(code.bounds.right(), crop.right()) - crop.left();
        const int y0 = std::max(code.bounds.top(), crop.top()) - crop.top();
        const int y1 = std::min(code.bounds.bottom(), crop.bottom()) - crop.top();
        for (int y = y0; y <= y1; ++y)
            std::fill(out.row(y) + x0, out.row(y) + x1 + 1, *light);
    }
    return out;
}

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() &&
           inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}

// A code drawn inside another one's modules: the outer one only carries
// it (its own text says as much), the inner one is what is meant.
void DropCarriers(std::vector<FoundCode>& codes)
{
    std::vector<FoundCode> kept;
    for (const FoundCode& code : codes)
        if (std::none_of(codes.begin(), codes.end(), [&](const FoundCode& other) {
                return &other != &code && Contains(code.bounds, other.bounds) &&
                       !Contains(other.bounds, code.bounds);
            }))
            kept.push_back(code);
    codes = std::move(kept);
}

bool SameCode(const FoundCode& a, const FoundCode& b)
{
    return a.text == b.text && a.bounds.intersects(b.bounds);
}

} // namespace

std::vector<FoundCode> WithRemainingCodes(const StageSource& source, std::vector<FoundCode> found,
                                          const StageFilter& enabled)
{
    const GreyImage& grey = source.grey();
    if (NoRoomBeside(found, grey.width, grey.height)) {
        DropCarriers(found);
        return found;
    }
    const GreyImage* plain = &EvidenceCopy(source);
    if (plain->isNull())
        return found;
    // The evidence copies' pixels to the grey image's; they are all of a size.
    const double scale = double(grey.width) / plain->width;
    std::vector<FinderCandidate> unread;
    auto addUnread = [&](const std::vector<FinderCandidate>& candidates) {
        for (const FinderCandidate& c : candidates)
            if (!Covered(c.center * scale, found, NearestFinder * c.moduleSize * scale))
                unread.push_back(c);
    };
    // Every threshold of the grid search on an image of a few codes; one
    // global threshold on a page or photo, cheap on text too, which shows the
    // finders of any code clear enough to be read beside the first.
    const bool large = double(plain->width) * plain->height > AllThresholdsPixels;
    addUnread(FinderCandidatesIn(GreyField(*plain), large));
    // Blur hides a code's finders in the plain copy where the sharpened one
    // shows them; where the plain one shows any beside the codes read.
    const GreyImage* sharpened = nullptr;
    if (!large && !unread.empty()) {
        sharpened = SharedStageCopy(source, "own-grid-sharpened");
        if (sharpened && sharpened->width == plain->width)
            addUnread(FinderCandidatesIn(GreyField(*sharpened)));
        else
            sharpened = nullptr;
    }
    if (unread.empty()) {
        DropCarriers(found);
        return found;
    }
    for (const FinderTriple& triple : PlausibleTriples(unread, MostTriples)) {
        // Letters and texture make triples too; a code's have its timing
        // patterns between them.
        if (!ShowsTimingPatterns(*plain, triple) &&
            !(sharpened && ShowsTimingPatterns(*sharpened, triple)))
            continue;
        const double module = triple.moduleSize * scale;
        // A code read from an earlier triple may cover this one too.
        if (Covered(triple.topLeft * scale, found, module) &&
            Covered(triple.topRight * scale, found, module) &&
            Covered(triple.bottomLeft * scale, found, module))
            continue;
        const Rect crop = CropAround(triple, scale, grey.width, grey.height);
        if (crop.width() < 21 || crop.height() < 21)
            continue;
        const GreyImage part = MaskedCrop(grey, crop, found);
        const Bitmap partBitmap = AsBitmap(part);
        const StageSource partSource(partBitmap, part);
        for (FoundCode code : DecodeQrCodes(partSource, enabled).codes) {
            code.bounds =
                Rect(PointF(code.bounds.left() + crop.left(), code.bounds.top() + crop.top()),
                     PointF(code.bounds.right() + crop.left(), code.bounds.bottom() + crop.top()));
            if (std::none_of(found.begin(), found.end(),
                             [&](const FoundCode& f) { return SameCode(f, code); }))
                found.push_back(std::move(code));
        }
    }
    DropCarriers(found);
    return found;
}
