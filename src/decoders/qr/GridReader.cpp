// SPDX-License-Identifier: Apache-2.0
#include "GridReader.h"

#include "BlurEqualiser.h"
#include "FinderPatterns.h"
#include "GreyField.h"
#include "Homography.h"
#include "QrLayout.h"
#include "QrSymbolDecoder.h"
#include "SymbolLevels.h"
#include "WorkBudget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace
{

// Bounds the work on images full of finder-like texture.
constexpr int MaxTriples = 6;
// The module lookups one image's grid searches may make together, counted
// rather than timed so that an image reads the same on any machine under any
// load: about a second's worth on an idle desktop at most, and on a small
// image some hundreds per pixel (finder-like texture in a 70x70 image then
// costs a tenth of a second, not seconds). Blurred codes of 110 px need
// about 500 per pixel, of 300 px 18 million lookups.
constexpr std::int64_t MostLookups = 25'000'000;
constexpr std::int64_t LookupsPerPixel = 800;
constexpr std::int64_t FewestLookups = 1'000'000;
// Below this share of fixed parts in place, a mapping is not worth refining.
constexpr double MinAgreement = 0.7;
// Weight of the smoothness of the bent grid against the sharpness of its
// samples; measured on crumpled codes, anything from 0.3 to 20 works.
constexpr double BendPenalty = 3;
// How far from a module's centre it is sampled, in modules: its central
// area, where neighbours bleed in least.
constexpr double CentralReach = 0.2;

// What the symbol's fixed parts say each module must be: 1 dark, 0 light,
// -1 unknown (data, format and version information).
std::vector<signed char> FunctionPattern(int version)
{
    const int n = DimensionOf(version);
    std::vector<signed char> known(std::size_t(n) * n, -1);
    auto set = [&](int x, int y, int value) {
        if (x >= 0 && y >= 0 && x < n && y < n)
            known[std::size_t(y) * n + x] = static_cast<signed char>(value);
    };
    for (const auto& [fx, fy] : {std::pair{0, 0}, std::pair{n - 7, 0}, std::pair{0, n - 7}})
        for (int dy = -1; dy <= 7; ++dy)
            for (int dx = -1; dx <= 7; ++dx) {
                const int ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
                set(fx + dx, fy + dy, ring == 4 ? 0 : ring != 2);
            }
    for (int i = 8; i < n - 8; ++i) {
        set(i, 6, i % 2 == 0);
        set(6, i, i % 2 == 0);
    }
    const std::vector<int> centres = AlignmentPositions(version);
    for (int cy : centres)
        for (int cx : centres) {
            if ((cx == 6 && cy == 6) || (cx == 6 && cy == n - 7) || (cx == n - 7 && cy == 6))
                continue;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    set(8, n - 8, 1);
    return known;
}

// Module coordinates (u, v), module (i, j) centred on (i + 0.5, j + 0.5),
// to image pixels: a projective map plus a coarse mesh of corrections.
class ModuleMapping
{
public:
    ModuleMapping(int dimension, const Homography& base, double spacing)
        : m_base(base), m_spacing(spacing), m_nodes(int(std::ceil(dimension / spacing)) + 1),
          m_offsets(std::size_t(m_nodes) * m_nodes, PointF(0, 0))
    {
    }

    PointF map(double u, double v) const { return m_base.map(PointF(u, v)) + correction(u, v); }
    const Homography& base() const { return m_base; }
    void setBase(const Homography& base) { m_base = base; }
    int nodes() const { return m_nodes; }
    double spacing() const { return m_spacing; }
    PointF& offset(int i, int j) { return m_offsets[std::size_t(j) * m_nodes + i]; }

    // Sets every node's correction by inverse-distance weighting of the
    // residuals at the given module points.
    void interpolate(const std::vector<std::pair<PointF, PointF>>& residuals)
    {
        for (int j = 0; j < m_nodes; ++j)
            for (int i = 0; i < m_nodes; ++i) {
                const PointF node(i * m_spacing, j * m_spacing);
                PointF sum(0, 0);
                double weights = 0;
                for (const auto& [at, residual] : residuals) {
                    const PointF d = at - node;
                    const double w = 1.0 / (d.x() * d.x() + d.y() * d.y() + 1.0);
                    sum += residual * w;
                    weights += w;
                }
                offset(i, j) = weights > 0 ? sum / weights : PointF(0, 0);
            }
    }

private:
    PointF correction(double u, double v) const
    {
        const double fu = std::clamp(u / m_spacing, 0.0, m_nodes - 1.001);
        const double fv = std::clamp(v / m_spacing, 0.0, m_nodes - 1.001);
        const int i = int(fu), j = int(fv);
        const double a = fu - i, b = fv - j;
        auto at = [&](int x, int y) { return m_offsets[std::size_t(y) * m_nodes + x]; };
        return (at(i, j) * (1 - a) + at(i + 1, j) * a) * (1 - b) +
               (at(i, j + 1) * (1 - a) + at(i + 1, j + 1) * a) * b;
    }

    Homography m_base;
    double m_spacing;
    int m_nodes;
    std::vector<PointF> m_offsets;
};

class SymbolFit
{
public:
    SymbolFit(const GreyField& field, const FinderTriple& finders, int version, WorkBudget& budget)
        : m_field(&field), m_budget(&budget), m_finders(finders), m_version(version),
          m_n(DimensionOf(version)), m_known(FunctionPattern(version)),
          m_radius(std::max(2, int(finders.moduleSize * 2.5)))
    {
    }

    std::optional<ModuleMapping> initialMapping() const;
    // Moves the corners of the projective map until the whole symbol's
    // modules, each averaged over its central area, sit on clear dark or
    // light: through heavy noise the finders place them a fraction of a
    // module off, and single pixels are too noisy to bend the grid by.
    void fitCorners(ModuleMapping& mapping) const;
    // Bends the mapping until module centres sit on clear dark or light;
    // stops early, leaving it part bent, when the budget runs out.
    void refine(ModuleMapping& mapping) const;
    // Each module's darkness over its central area, against the local mean
    // and against the symbol's fitted levels.
    std::vector<SampledSymbol> sample(const ModuleMapping& mapping) const;
    // The share of the fixed parts (finders, timing, alignment) the mapping
    // finds in their colours: near 1 on a real symbol, near 0.5 on noise.
    double functionAgreement(const ModuleMapping& mapping) const;
    double finderAgreement(const ModuleMapping& mapping) const;
    int dimension() const { return m_n; }
    const std::vector<signed char>& known() const { return m_known; }

private:
    // How clearly dark (positive) the image is at a point; each look is
    // charged to the image's budget.
    double darkness(PointF p) const
    {
        m_budget->spend(1);
        return m_field->localMean(p, m_radius) - m_field->sample(p);
    }
    double moduleScore(const ModuleMapping& mapping, int x, int y) const
    {
        const double d = darkness(mapping.map(x + 0.5, y + 0.5));
        const signed char known = m_known[std::size_t(y) * m_n + x];
        return known < 0 ? std::abs(d) : known ? d : -d;
    }
    double regionScore(const ModuleMapping& mapping, int x0, int y0, int x1, int y1) const;
    // Adds the fixed modules of the square at (x0, y0) found in their colours.
    void countAgreement(const ModuleMapping& mapping, int x0, int y0, int size, int& agree,
                        int& total) const;
    std::optional<PointF> findAlignment(const ModuleMapping& mapping, int cx, int cy,
                                        double searchModules) const;

    const GreyField* m_field;
    WorkBudget* m_budget;
    FinderTriple m_finders;
    int m_version;
    int m_n;
    std::vector<signed char> m_known;
    int m_radius;
};

std::optional<ModuleMapping> SymbolFit::initialMapping() const
{
    const double n = m_n;
    const PointF tl = m_finders.topLeft, tr = m_finders.topRight, bl = m_finders.bottomLeft;
    const std::array<PointF, 4> modules{PointF(3.5, 3.5), PointF(n - 3.5, 3.5),
                                        PointF(3.5, n - 3.5), PointF(n - 3.5, n - 3.5)};
    const auto affine = Homography::FromQuads(modules, {tl, tr, bl, tr + bl - tl});
    if (!affine)
        return std::nullopt;
    const double spacing = std::clamp(n / 8.0, 3.0, 8.0);
    ModuleMapping mapping(m_n, *affine, spacing);
    if (m_version < 2)
        return mapping;
    // Finder-like specks in noise make triples by the dozen; the finders
    // themselves, which the affine map places well, sort them out before the
    // costly search for alignment patterns.
    if (finderAgreement(mapping) < MinAgreement)
        return std::nullopt;

    // The alignment pattern nearest the bottom-right corner fixes perspective.
    const int last = m_n - 7;
    if (const auto found = findAlignment(mapping, last, last, 4)) {
        const std::array<PointF, 4> withAlignment{modules[0], modules[1], modules[2],
                                                  PointF(last + 0.5, last + 0.5)};
        if (const auto h = Homography::FromQuads(withAlignment, {tl, tr, bl, *found}))
            mapping = ModuleMapping(m_n, *h, spacing);
    }

    // The others, nearest the known corner first, each placed from those
    // already found.
    std::vector<std::pair<int, int>> pending;
    const std::vector<int> centres = AlignmentPositions(m_version);
    for (int cy : centres)
        for (int cx : centres)
            if (!((cx == 6 && cy == 6) || (cx == 6 && cy == last) || (cx == last && cy == 6) ||
                  (cx == last && cy == last)))
                pending.emplace_back(cx, cy);
    std::sort(pending.begin(), pending.end(),
              [](auto a, auto b) { return a.first + a.second < b.first + b.second; });
    std::vector<std::pair<PointF, PointF>> residuals{{modules[0], PointF()},
                                                     {modules[1], PointF()},
                                                     {modules[2], PointF()},
                                                     {PointF(last + 0.5, last + 0.5), PointF()}};
    const ModuleMapping plain = mapping;
    for (const auto& [cx, cy] : pending) {
        if (m_budget->exhausted())
            return std::nullopt;
        const auto found = findAlignment(mapping, cx, cy, 2.5);
        if (!found)
            continue;
        residuals.emplace_back(PointF(cx + 0.5, cy + 0.5), *found - plain.map(cx + 0.5, cy + 0.5));
        mapping.interpolate(residuals);
    }
    return mapping;
}

std::optional<PointF> SymbolFit::findAlignment(const ModuleMapping& mapping, int cx, int cy,
                                               double searchModules) const
{
    const PointF predicted = mapping.map(cx + 0.5, cy + 0.5);
    const PointF ex = mapping.map(cx + 1.5, cy + 0.5) - predicted;
    const PointF ey = mapping.map(cx + 0.5, cy + 1.5) - predicted;
    const double module = std::sqrt((std::hypot(ex.x(), ex.y()) * std::hypot(ey.x(), ey.y())));
    const int reach = int(std::ceil(searchModules * module));
    double bestScore = -1e18;
    PointF best;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const PointF q = predicted + PointF(dx, dy);
            double score = 0;
            for (int v = -2; v <= 2; ++v)
                for (int u = -2; u <= 2; ++u) {
                    const double d = darkness(q + ex * u + ey * v);
                    score += std::max(std::abs(u), std::abs(v)) == 1 ? -d : d;
                }
            score -= 0.05 * (dx * dx + dy * dy) / module; // prefer the prediction on ties
            if (score > bestScore) {
                bestScore = score;
                best = q;
            }
        }
    int agree = 0;
    for (int v = -2; v <= 2; ++v)
        for (int u = -2; u <= 2; ++u) {
            const bool dark = darkness(best + ex * u + ey * v) > 0;
            agree += dark == (std::max(std::abs(u), std::abs(v)) != 1);
        }
    if (agree < 21)
        return std::nullopt;
    return best;
}

double SymbolFit::regionScore(const ModuleMapping& mapping, int x0, int y0, int x1, int y1) const
{
    double score = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            score += moduleScore(mapping, x, y);
    return score;
}

void SymbolFit::refine(ModuleMapping& mapping) const
{
    const double s = mapping.spacing();
    const double module = m_finders.moduleSize;
    // A coarse search, then a fine one around its result; each node moves at
    // most 0.4 + 0.16 module from where the alignment patterns put it.
    for (double step : {0.1 * module, 0.04 * module}) {
        for (int j = 0; j < mapping.nodes() && !m_budget->exhausted(); ++j)
            for (int i = 0; i < mapping.nodes(); ++i) {
                // The modules this node moves.
                const int x0 = std::max(0, int(std::floor((i - 1) * s)));
                const int x1 = std::min(m_n, int(std::ceil((i + 1) * s)));
                const int y0 = std::max(0, int(std::floor((j - 1) * s)));
                const int y1 = std::min(m_n, int(std::ceil((j + 1) * s)));
                if (x1 <= x0 || y1 <= y0)
                    continue;
                const double area = double(x1 - x0) * (y1 - y0);
                const PointF start = mapping.offset(i, j);
                PointF best = start;
                double bestScore = -1e18;
                for (int dy = -4; dy <= 4; ++dy)
                    for (int dx = -4; dx <= 4; ++dx) {
                        mapping.offset(i, j) = start + PointF(dx * step, dy * step);
                        // Paper bends smoothly: a node may not stray far from
                        // its neighbours, or it fits itself to noise.
                        double bend = 0;
                        for (auto [ni, nj] :
                             {std::pair{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1}}) {
                            if (ni < 0 || nj < 0 || ni >= mapping.nodes() || nj >= mapping.nodes())
                                continue;
                            const PointF d = mapping.offset(i, j) - mapping.offset(ni, nj);
                            bend += (d.x() * d.x() + d.y() * d.y()) / (module * module);
                        }
                        const double score =
                            regionScore(mapping, x0, y0, x1, y1) - BendPenalty * bend * area;
                        if (score > bestScore) {
                            bestScore = score;
                            best = mapping.offset(i, j);
                        }
                    }
                mapping.offset(i, j) = best;
            }
    }
}

void SymbolFit::fitCorners(ModuleMapping& mapping) const
{
    const double n = m_n;
    const std::array<PointF, 4> modules{PointF(3.5, 3.5), PointF(n - 3.5, 3.5),
                                        PointF(3.5, n - 3.5), PointF(n - 3.5, n - 3.5)};
    std::array<PointF, 4> corners;
    for (int k = 0; k < 4; ++k)
        corners[k] = mapping.base().map(modules[k]);
    constexpr double Area[] = {-0.2, 0, 0.2};
    auto score = [&](const Homography& base) {
        mapping.setBase(base);
        double total = 0;
        for (int y = 0; y < m_n; ++y)
            for (int x = 0; x < m_n; ++x) {
                double d = 0;
                for (double dv : Area)
                    for (double du : Area)
                        d += darkness(mapping.map(x + 0.5 + du, y + 0.5 + dv));
                const signed char known = m_known[std::size_t(y) * m_n + x];
                total += known < 0 ? std::abs(d) : known ? d : -d;
            }
        return total;
    };
    const Homography start = mapping.base();
    double best = score(start);
    Homography bestBase = start;
    for (double step : {0.3, 0.15, 0.07}) {
        const double pixels = step * m_finders.moduleSize;
        // Two rounds a step: on finder-like texture with no symbol the
        // corners would otherwise wander as long as the budget lasts.
        bool moved = true;
        for (int round = 0; round < 2 && moved && !m_budget->exhausted(); ++round) {
            moved = false;
            for (int k = 0; k < 4 && !m_budget->exhausted(); ++k)
                for (const PointF& d : {PointF(pixels, 0), PointF(-pixels, 0), PointF(0, pixels),
                                        PointF(0, -pixels)}) {
                    std::array<PointF, 4> tried = corners;
                    tried[k] += d;
                    const auto h = Homography::FromQuads(modules, tried);
                    if (!h)
                        continue;
                    const double s = score(*h);
                    if (s > best) {
                        best = s;
                        bestBase = *h;
                        corners = tried;
                        moved = true;
                    }
                }
        }
    }
    mapping.setBase(bestBase);
}

void SymbolFit::countAgreement(const ModuleMapping& mapping, int x0, int y0, int size, int& agree,
                               int& total) const
{
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x) {
            const signed char known = m_known[std::size_t(y) * m_n + x];
            if (known < 0)
                continue;
            ++total;
            agree += (darkness(mapping.map(x + 0.5, y + 0.5)) > 0) == bool(known);
        }
}

double SymbolFit::functionAgreement(const ModuleMapping& mapping) const
{
    int agree = 0, total = 0;
    countAgreement(mapping, 0, 0, m_n, agree, total);
    return total ? double(agree) / total : 0;
}

double SymbolFit::finderAgreement(const ModuleMapping& mapping) const
{
    int agree = 0, total = 0;
    for (const auto& [x0, y0] : {std::pair{0, 0}, std::pair{m_n - 8, 0}, std::pair{0, m_n - 8}})
        countAgreement(mapping, x0, y0, 8, agree, total);
    return total ? double(agree) / total : 0;
}

std::vector<SampledSymbol> SymbolFit::sample(const ModuleMapping& mapping) const
{
    SampledSymbol local{m_n, std::vector<float>(std::size_t(m_n) * m_n)};
    std::vector<double> grey(local.darkness.size());
    // Points about a pixel apart: through noise the mean of every pixel of
    // the area says more than a few of them.
    const int steps = std::max(2, int(std::ceil(2 * CentralReach * m_finders.moduleSize)));
    for (int y = 0; y < m_n; ++y)
        for (int x = 0; x < m_n; ++x) {
            double dark = 0, level = 0;
            for (int j = 0; j <= steps; ++j)
                for (int i = 0; i <= steps; ++i) {
                    const PointF p = mapping.map(x + 0.5 + CentralReach * (2.0 * i / steps - 1),
                                                 y + 0.5 + CentralReach * (2.0 * j / steps - 1));
                    dark += darkness(p);
                    level += m_field->sample(p);
                }
            const int points = (steps + 1) * (steps + 1);
            local.darkness[std::size_t(y) * m_n + x] = float(dark / points);
            grey[std::size_t(y) * m_n + x] = level / points;
        }
    std::vector<SampledSymbol> samples{std::move(local)};
    if (SampledSymbol levels = AgainstFittedLevels(grey, m_n, m_known); levels.size > 0)
        samples.push_back(std::move(levels));
    return samples;
}

// A code seen from behind reads mirrored: the same modules across the diagonal.
SampledSymbol Transposed(const SampledSymbol& symbol)
{
    SampledSymbol mirrored = symbol;
    const int n = symbol.size;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            mirrored.darkness[std::size_t(x) * n + y] = symbol.darkness[std::size_t(y) * n + x];
    return mirrored;
}

std::optional<std::string> DecodeModules(const std::vector<SampledSymbol>& samples,
                                         const std::vector<signed char>& known, SymbolFacts* facts)
{
    for (const SampledSymbol& symbol : samples) {
        if (std::optional<std::string> text = DecodeSampledSymbol(symbol, nullptr, facts))
            return text;
        if (std::optional<std::string> text =
                DecodeSampledSymbol(Transposed(symbol), nullptr, facts)) {
            facts->transposed = true;
            return text;
        }
        // The fixed parts sit where they do in either reading, so one evening
        // out serves both.
        const SampledSymbol even = Equalised(symbol, known);
        if (std::optional<std::string> text = DecodeSampledSymbol(even, nullptr, facts))
            return text;
        if (std::optional<std::string> text =
                DecodeSampledSymbol(Transposed(even), nullptr, facts)) {
            facts->transposed = true;
            return text;
        }
    }
    return std::nullopt;
}

std::vector<int> CandidateVersions(const FinderTriple& f)
{
    const double across =
        std::hypot(f.topRight.x() - f.topLeft.x(), f.topRight.y() - f.topLeft.y());
    const double down =
        std::hypot(f.bottomLeft.x() - f.topLeft.x(), f.bottomLeft.y() - f.topLeft.y());
    const double modules = (across + down) / 2 / f.moduleSize + 7;
    const int nearest = std::clamp(int(std::lround((modules - 17) / 4)), 1, 40);
    std::vector<int> versions{nearest};
    for (int v : {nearest - 1, nearest + 1})
        if (v >= 1 && v <= 40)
            versions.push_back(v);
    return versions;
}

// The symbol's outer corners through the grid it was read with, and what
// its decoding learnt.
DecodedCode DetailOf(const SymbolFacts& facts, const ModuleMapping& mapping, int n)
{
    DecodedCode code;
    code.bytes = facts.bytes;
    code.eci = facts.eci;
    const CodeTextFacts text = TextFactsOf(code.bytes, code.eci);
    code.textEncoding = text.encoding;
    code.isText = text.isText;
    code.version = facts.version;
    if (facts.ecLevel)
        code.ecLevel = std::string(1, facts.ecLevel);
    // A mirrored symbol reads down its rows: its top-right corner is the
    // grid's bottom-left.
    PointF corners[] = {mapping.map(0, 0), mapping.map(n, 0), mapping.map(n, n), mapping.map(0, n)};
    if (facts.transposed)
        std::swap(corners[1], corners[3]);
    for (int i = 0; i < 4; ++i)
        code.corners[std::size_t(i)] = {int(std::lround(corners[i].x())),
                                        int(std::lround(corners[i].y()))};
    code.hasCorners = true;
    return code;
}

Rect BoundsOf(const FinderTriple& f)
{
    const PointF br = f.topRight + f.bottomLeft - f.topLeft;
    const double pad = f.moduleSize * 4;
    const double left = std::min({f.topLeft.x(), f.topRight.x(), f.bottomLeft.x(), br.x()}) - pad;
    const double right = std::max({f.topLeft.x(), f.topRight.x(), f.bottomLeft.x(), br.x()}) + pad;
    const double top = std::min({f.topLeft.y(), f.topRight.y(), f.bottomLeft.y(), br.y()}) - pad;
    const double bottom = std::max({f.topLeft.y(), f.topRight.y(), f.bottomLeft.y(), br.y()}) + pad;
    return Rect(PointF(int(left), int(top)), PointF(int(right), int(bottom)));
}

} // namespace

std::int64_t OwnGridBudgetFor(std::int64_t pixels)
{
    return std::clamp(LookupsPerPixel * pixels, FewestLookups, MostLookups);
}

std::vector<FoundCode> ReadThroughOwnGrid(const GreyImage& grey, WorkBudget* shared)
{
    WorkBudget own(OwnGridBudgetFor(std::int64_t(grey.width) * grey.height));
    WorkBudget& budget = shared ? *shared : own;
    if (budget.exhausted())
        return {};
    const GreyField field(grey);
    const std::vector<FinderCandidate> candidates = FinderCandidatesIn(field);

    std::vector<FoundCode> found;
    for (const FinderTriple& triple : PlausibleTriples(candidates, MaxTriples)) {
        const Rect bounds = BoundsOf(triple);
        if (std::any_of(found.begin(), found.end(),
                        [&](const FoundCode& c) { return c.bounds.intersects(bounds); }))
            continue;
        // The version whose fixed parts the image shows best comes first.
        struct Attempt {
            SymbolFit fit;
            ModuleMapping mapping;
            double agreement;
        };
        std::vector<Attempt> attempts;
        for (int version : CandidateVersions(triple)) {
            if (budget.exhausted())
                return found;
            SymbolFit fit(field, triple, version, budget);
            if (std::optional<ModuleMapping> mapping = fit.initialMapping()) {
                const double agreement = fit.functionAgreement(*mapping);
                if (agreement >= MinAgreement)
                    attempts.push_back({std::move(fit), std::move(*mapping), agreement});
            }
        }
        std::sort(attempts.begin(), attempts.end(),
                  [](const Attempt& a, const Attempt& b) { return a.agreement > b.agreement; });
        for (Attempt& attempt : attempts) {
            if (budget.exhausted())
                return found;
            SymbolFacts facts;
            const ModuleMapping* read = &attempt.mapping;
            std::optional<std::string> text =
                DecodeModules(attempt.fit.sample(attempt.mapping), attempt.fit.known(), &facts);
            ModuleMapping fitted = attempt.mapping;
            if (!text) {
                attempt.fit.fitCorners(fitted);
                text = DecodeModules(attempt.fit.sample(fitted), attempt.fit.known(), &facts);
                read = &fitted;
            }
            // Bent from where the finders put it, the grid reads what it
            // read before the corners were fitted.
            if (!text) {
                attempt.fit.refine(attempt.mapping);
                text =
                    DecodeModules(attempt.fit.sample(attempt.mapping), attempt.fit.known(), &facts);
                read = &attempt.mapping;
            }
            if (text) {
                found.push_back(
                    {*text, bounds, DetailOf(facts, *read, DimensionOf(facts.version))});
                break;
            }
        }
    }
    return found;
}
