// SPDX-License-Identifier: Apache-2.0
#include "QrEvidence.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{

// The thresholds, chosen on seeded sets of damaged codes and of pictures
// without a code (bench/qr_engine/gate_rate.py) and checked on others. The
// contrast floor (grey levels between a finder's dark and light parts) is
// low, as printed codes photographed in poor light reach little more; the
// structure below is what keeps paper grain, noise and text out.
constexpr double MinContrast = 8;
// The shares of modules in place. Noise and text reach about 0.6 on each
// (what made them finder-like marks in the first place puts some in place)
// but not on all three; blurred, noisy, perspective and round-eyed codes
// reach 0.55 to 0.8 on the weakest one and more on the others.
constexpr double MinFinderAgreement = 0.55;
constexpr double MinSeparatorAgreement = 0.65;
constexpr double MinTimingAgreement = 0.7;
constexpr double MinAgreementSum = 2.1;
// Blur of small modules flattens the timing patterns first: finders and
// separators this clear pass without them.
constexpr double ClearContrast = 30;
constexpr double ClearFinders = 0.85;
constexpr double ClearSeparators = 0.9;
// Marks a triple is looked for among: the best crossed first.
constexpr int MarksConsidered = 16;
constexpr int TriplesChecked = 24;
// A Micro QR code has one finder: among the best crossed marks, one whose
// separators and timing patterns are in place at 22 of their 24 points.
constexpr int MicroMarksConsidered = 32;
constexpr int MinMicroAgreement = 22;

double Length(PointF p)
{
    return std::hypot(p.x(), p.y());
}

struct Frame {
    PointF across, down; // one module along the code's rows and columns
};

// The grid search's binarizations (the global one at radius 0, local ones
// otherwise). The local ones hold a contrast floor: a pixel counts as dark
// only when it is a few levels darker than its surroundings (with
// `inverted`, lighter), so that paper grain and sensor noise leave few marks
// to look at. Otsu's split is where the histogram parts: on a picture of pure
// black and white it is 0 itself, and no margin may move it.
BitImage EvidenceThreshold(const GreyField& field, int radius, bool inverted)
{
    return radius == 0 ? GlobalThreshold(field, field.otsuThreshold(), inverted)
                       : LocalThreshold(field, radius, inverted);
}

} // namespace

TripleCheck CheckTriple(const GreyField& field, const FinderTriple& t, bool inverted)
{
    const double legAcross = Length(t.topRight - t.topLeft);
    const double legDown = Length(t.bottomLeft - t.topLeft);
    if (legAcross <= 0 || legDown <= 0 || t.moduleSize <= 0)
        return {};
    const PointF unitAcross = (t.topRight - t.topLeft) / legAcross;
    const PointF unitDown = (t.bottomLeft - t.topLeft) / legDown;
    auto grey = [&](PointF p) {
        const double v = field.sample(p);
        return inverted ? 255 - v : v;
    };
    auto inside = [&](PointF p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < field.width() && p.y() < field.height();
    };

    // The finders' modules against their known colours: the 3x3 centre and
    // the rings where they cross it (the rings' corners are left out, which
    // round finder eyes leave light). Each finder against its own levels, as
    // light falls unevenly; the contrast is the weakest finder's.
    const Frame finderFrame{unitAcross * t.moduleSize, unitDown * t.moduleSize};
    const std::array<PointF, 3> centres{t.topLeft, t.topRight, t.bottomLeft};
    TripleCheck check;
    check.contrast = 255;
    check.finderAgreement = 1;
    std::array<double, 3> middles{};
    for (int f = 0; f < 3; ++f) {
        std::vector<std::pair<double, bool>> samples;
        double darkSum = 0, lightSum = 0;
        int darks = 0, lights = 0;
        for (int v = -3; v <= 3; ++v)
            for (int u = -3; u <= 3; ++u) {
                if (std::abs(u) >= 2 && std::abs(v) >= 2)
                    continue;
                const PointF p = centres[f] + finderFrame.across * u + finderFrame.down * v;
                if (!inside(p))
                    return {};
                const bool dark = std::max(std::abs(u), std::abs(v)) != 2;
                const double g = grey(p);
                samples.emplace_back(g, dark);
                (dark ? darkSum : lightSum) += g;
                ++(dark ? darks : lights);
            }
        const double darkLevel = darkSum / darks, lightLevel = lightSum / lights;
        check.contrast = std::min(check.contrast, lightLevel - darkLevel);
        middles[f] = (darkLevel + lightLevel) / 2;
        int agree = 0;
        for (const auto& [g, dark] : samples)
            agree += (g < middles[f]) == dark;
        check.finderAgreement = std::min(check.finderAgreement, double(agree) / samples.size());
    }
    if (check.contrast <= 0)
        return check;

    // The light separator on the finders' sides that face the code: there
    // whatever the quiet zone holds.
    {
        int agree = 0, total = 0;
        const std::array<std::pair<int, int>, 3> inward{std::pair{1, 1}, {-1, 1}, {1, -1}};
        for (int f = 0; f < 3; ++f) {
            const auto [su, sv] = inward[f];
            for (int k = -3; k <= 4; ++k)
                for (const PointF& offset :
                     {finderFrame.across * (4 * su) + finderFrame.down * (k * sv),
                      finderFrame.across * (k * su) + finderFrame.down * (4 * sv)}) {
                    const PointF p = centres[f] + offset;
                    if (!inside(p))
                        return {};
                    agree += grey(p) >= middles[f];
                    ++total;
                }
        }
        check.separatorAgreement = double(agree) / total;
    }

    // Row 6 from the top-left finder to the top-right one, and column 6 down
    // to the bottom-left one: dark and light in turn, each module against
    // its two neighbours (blur flattens the pattern, uneven light shifts it,
    // neither turns it over). The module count between the finders is
    // 4 * version + 10; the nearest versions to what the finders' size says
    // are tried.
    auto timing = [&](PointF from, double leg, PointF along, PointF aside) {
        const double modules = leg / t.moduleSize;
        const int nearest = int(std::lround((modules - 10) / 4));
        double best = 0;
        std::vector<double> g;
        for (int version = std::max(1, nearest - 1); version <= std::min(40, nearest + 1);
             ++version) {
            const int between = 4 * version + 10;
            const double step = leg / between;
            // From the top-left finder's centre (module 3) to module 6 aside:
            // columns 7 (the separator) to n - 8, dark on even ones.
            g.clear();
            for (int k = 4; k <= between - 4; ++k) {
                const PointF p = from + along * (k * step) + aside * (3 * step);
                if (!inside(p))
                    return 0.0;
                g.push_back(grey(p));
            }
            int agree = 0, total = 0;
            for (std::size_t i = 1; i + 1 < g.size(); ++i) {
                const bool dark = (i + 4 + 3) % 2 == 0;
                agree += (2 * g[i] < g[i - 1] + g[i + 1]) == dark;
                ++total;
            }
            best = std::max(best, total ? double(agree) / total : 0.0);
        }
        return best;
    };
    check.timingAgreement = std::max(timing(t.topLeft, legAcross, unitAcross, unitDown),
                                     timing(t.topLeft, legDown, unitDown, unitAcross));
    return check;
}

bool LooksLikeQrCode(const TripleCheck& check)
{
    if (check.contrast >= ClearContrast && check.finderAgreement >= ClearFinders &&
        check.separatorAgreement >= ClearSeparators)
        return true;
    return check.contrast >= MinContrast && check.finderAgreement >= MinFinderAgreement &&
           check.separatorAgreement >= MinSeparatorAgreement &&
           check.timingAgreement >= MinTimingAgreement &&
           check.finderAgreement + check.separatorAgreement + check.timingAgreement >=
               MinAgreementSum;
}

std::optional<Rect> QrCodeEvidence(const GreyField& field, bool inverted)
{
    const int shortSide = std::min(field.width(), field.height());
    if (shortSide < 21)
        return std::nullopt;
    std::vector<FinderCandidate> candidates;
    auto look = [&](const BitImage& bits) -> std::optional<Rect> {
        // Every other scan line: a finder is at least 7 pixels high.
        FindFinderCandidates(bits, candidates, 2);
        for (const FinderTriple& t : PlausibleTriples(candidates, TriplesChecked, MarksConsidered))
            if (LooksLikeQrCode(CheckTriple(field, t, inverted))) {
                const PointF far = t.topRight + t.bottomLeft - t.topLeft;
                const double pad = 5 * t.moduleSize;
                const double left =
                    std::min({t.topLeft.x(), t.topRight.x(), t.bottomLeft.x(), far.x()}) - pad;
                const double right =
                    std::max({t.topLeft.x(), t.topRight.x(), t.bottomLeft.x(), far.x()}) + pad;
                const double top =
                    std::min({t.topLeft.y(), t.topRight.y(), t.bottomLeft.y(), far.y()}) - pad;
                const double bottom =
                    std::max({t.topLeft.y(), t.topRight.y(), t.bottomLeft.y(), far.y()}) + pad;
                return Rect(PointF(std::max(0.0, left), std::max(0.0, top)),
                            PointF(std::min(right, field.width() - 1.0),
                                   std::min(bottom, field.height() - 1.0)));
            }
        return std::nullopt;
    };
    // The grid search's global binarization and its tighter local one: on
    // the measured sets the wider local one adds no code the two miss.
    if (auto found = look(EvidenceThreshold(field, 0, inverted)))
        return found;
    return look(EvidenceThreshold(field, std::max(4, shortSide / 16), inverted));
}

bool MicroQrFinderAmong(const GreyField& field, std::vector<FinderCandidate>& candidates);

bool MicroQrCodeEvidence(const GreyField& field)
{
    const int shortSide = std::min(field.width(), field.height());
    if (shortSide < 11)
        return false;
    // Each binarization's marks apart: a tight window's marks of a large
    // finder, merged with the global one's, would skew its module size.
    for (int radius : {0, std::max(4, shortSide / 16)}) {
        std::vector<FinderCandidate> candidates;
        FindFinderCandidates(EvidenceThreshold(field, radius, false), candidates, 2);
        if (MicroQrFinderAmong(field, candidates))
            return true;
    }
    return false;
}

bool MicroQrFinderAmong(const GreyField& field, std::vector<FinderCandidate>& candidates)
{
    std::sort(candidates.begin(), candidates.end(),
              [](const FinderCandidate& a, const FinderCandidate& b) { return a.hits > b.hits; });
    if (int(candidates.size()) > MicroMarksConsidered)
        candidates.resize(MicroMarksConsidered);
    for (const FinderCandidate& c : candidates) {
        const double m = c.moduleSize;
        auto at = [&](double u, double v) { return c.center + PointF(u * m, v * m); };
        auto inside = [&](PointF p) {
            return p.x() >= 0 && p.y() >= 0 && p.x() < field.width() && p.y() < field.height();
        };
        // The finder's levels from its centre and light ring, along the
        // axes its profile was found on.
        double dark = 0, light = 0;
        int darks = 0, lights = 0;
        bool clipped = false;
        for (int v = -3; v <= 3 && !clipped; ++v)
            for (int u = -3; u <= 3; ++u) {
                if (std::abs(u) >= 2 && std::abs(v) >= 2)
                    continue;
                const PointF p = at(u, v);
                if (!inside(p)) {
                    clipped = true;
                    break;
                }
                const bool isDark = std::max(std::abs(u), std::abs(v)) != 2;
                (isDark ? dark : light) += field.sample(p);
                ++(isDark ? darks : lights);
            }
        if (clipped || light / lights - dark / darks < MinContrast)
            continue;
        const double middle = (dark / darks + light / lights) / 2;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                // The separator on the code's side, then the timing row and
                // column: modules 7 (light) to 10 (dark on even ones) of the
                // smallest code, from the finder's centre at module 3.
                int agree = 0, total = 0;
                for (int k = -3; k <= 4; ++k)
                    for (const PointF& p : {at(4 * sx, k * sy), at(k * sx, 4 * sy)}) {
                        if (!inside(p))
                            continue;
                        agree += field.sample(p) >= middle;
                        ++total;
                    }
                for (int k = 4; k <= 7; ++k) {
                    const bool isDark = (k + 3) % 2 == 0;
                    for (const PointF& p : {at(k * sx, -3 * sy), at(-3 * sx, k * sy)}) {
                        if (!inside(p))
                            continue;
                        agree += (field.sample(p) < middle) == isDark;
                        ++total;
                    }
                }
                if (total == 24 && agree >= MinMicroAgreement)
                    return true;
            }
    }
    return false;
}
