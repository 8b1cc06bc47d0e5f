// SPDX-License-Identifier: Apache-2.0
#include "FinderPatterns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace
{

using Runs = std::array<int, 5>;

// Dark-light-dark-light-dark in the ratio 1:1:3:1:1, loosely: print and
// perspective stretch the parts unevenly.
bool LooksLikeFinder(const Runs& runs)
{
    const int total = runs[0] + runs[1] + runs[2] + runs[3] + runs[4];
    if (total < 7)
        return false;
    // Each outer part within 0.7 of a seventh of the total from a seventh,
    // the centre within three times that from three sevenths: in whole
    // numbers, times 70, as this runs for every run of every scan line.
    const int tolerance = 7 * total;
    auto near = [&](int run, int sevenths) {
        return std::abs(70 * run - 10 * sevenths * total) < sevenths * tolerance;
    };
    return near(runs[0], 1) && near(runs[1], 1) && near(runs[3], 1) && near(runs[4], 1) &&
           near(runs[2], 3);
}

// Walks from pixel (x, y), inside the centre square, both ways along
// (dx, dy). Returns the offset of the centre square's middle from (x, y), in
// pixels, and the pattern's whole size; size 0 when the profile fails.
struct Profile {
    double center = 0;
    int size = 0;
};

Profile CrossCheck(const BitImage& image, int x, int y, int dx, int dy, int maxRun)
{
    auto inside = [&](int px, int py) {
        return px >= 0 && py >= 0 && px < image.width && py < image.height;
    };
    if (!inside(x, y) || !image.dark(x, y))
        return {};
    // Counts pixels of one colour from (px, py) on, stepping by (sx, sy).
    auto run = [&](int& px, int& py, int sx, int sy, bool dark) {
        int n = 0;
        while (inside(px, py) && image.dark(px, py) == dark && n <= maxRun) {
            ++n;
            px += sx, py += sy;
        }
        return n;
    };
    int px = x, py = y;
    const int centreBack = run(px, py, -dx, -dy, true);
    const int lightBack = run(px, py, -dx, -dy, false);
    const int darkBack = run(px, py, -dx, -dy, true);
    px = x + dx, py = y + dy;
    const int centreFwd = run(px, py, dx, dy, true);
    const int lightFwd = run(px, py, dx, dy, false);
    const int darkFwd = run(px, py, dx, dy, true);
    const Runs runs{darkBack, lightBack, centreBack + centreFwd, lightFwd, darkFwd};
    for (int r : runs)
        if (r == 0 || r > maxRun)
            return {};
    if (!LooksLikeFinder(runs))
        return {};
    return {(centreFwd - centreBack + 1) / 2.0, runs[0] + runs[1] + runs[2] + runs[3] + runs[4]};
}

// The candidates found so far, by the cell of the plane their centre lies in,
// so that a new mark is compared with its neighbours only: photos and pages
// of text show thousands of marks.
class CandidateIndex
{
public:
    explicit CandidateIndex(std::vector<FinderCandidate>& found) : m_found(found)
    {
        for (int i = 0; i < int(found.size()); ++i)
            cellOf(found[i].center).push_back(i);
    }

    // Merges the mark into the first earlier candidate it matches, as a
    // linear search through them would, or adds it.
    void merge(PointF center, double moduleSize)
    {
        // A match lies within twice its own module size, which is under
        // twice the new one's: within 4 of the new one's modules.
        const double reach = 4 * moduleSize;
        const long x0 = key(center.x() - reach), x1 = key(center.x() + reach);
        const long y0 = key(center.y() - reach), y1 = key(center.y() + reach);
        int first = -1;
        for (long cy = y0; cy <= y1; ++cy)
            for (long cx = x0; cx <= x1; ++cx) {
                const auto it = m_cells.find(pack(cx, cy));
                if (it == m_cells.end())
                    continue;
                for (int i : it->second) {
                    if (first >= 0 && i > first)
                        continue;
                    const FinderCandidate& c = m_found[std::size_t(i)];
                    const PointF d = c.center - center;
                    if (d.x() * d.x() + d.y() * d.y() < 4 * c.moduleSize * c.moduleSize &&
                        moduleSize < 2 * c.moduleSize && c.moduleSize < 2 * moduleSize)
                        first = i;
                }
            }
        if (first < 0) {
            m_found.push_back({center, moduleSize, 1});
            cellOf(center).push_back(int(m_found.size()) - 1);
            return;
        }
        FinderCandidate& c = m_found[std::size_t(first)];
        std::vector<int>& before = cellOf(c.center);
        c.center = (c.center * c.hits + center) / (c.hits + 1);
        c.moduleSize = (c.moduleSize * c.hits + moduleSize) / (c.hits + 1);
        ++c.hits;
        std::vector<int>& after = cellOf(c.center);
        if (&before != &after) {
            before.erase(std::find(before.begin(), before.end(), first));
            after.push_back(first);
        }
    }

private:
    static constexpr double CellSide = 16;
    static long key(double coordinate) { return long(std::floor(coordinate / CellSide)); }
    static unsigned long long pack(long cx, long cy)
    {
        return (static_cast<unsigned long long>(cx) << 32) ^
               (static_cast<unsigned long long>(cy) & 0xffffffffULL);
    }
    std::vector<int>& cellOf(PointF p) { return m_cells[pack(key(p.x()), key(p.y()))]; }

    std::vector<FinderCandidate>& m_found;
    std::unordered_map<unsigned long long, std::vector<int>> m_cells;
};

} // namespace

void FindFinderCandidates(const BitImage& image, std::vector<FinderCandidate>& found, int rowStep)
{
    CandidateIndex index(found);
    std::vector<std::pair<int, int>> runs; // start, length; colours alternate
    for (int y = 0; y < image.height; y += rowStep) {
        runs.clear();
        const std::uint8_t* row = image.bits.data() + std::size_t(y) * image.width;
        for (int x = 0; x < image.width;) {
            const std::uint8_t colour = row[x];
            int end = x + 1;
            while (end < image.width && row[end] == colour)
                ++end;
            runs.emplace_back(x, end - x);
            x = end;
        }
        const std::size_t firstDark = image.width > 0 && image.dark(0, y) ? 0 : 1;
        for (std::size_t i = firstDark; i + 4 < runs.size(); i += 2) {
            const Runs lengths{runs[i].second, runs[i + 1].second, runs[i + 2].second,
                               runs[i + 3].second, runs[i + 4].second};
            if (!LooksLikeFinder(lengths))
                continue;
            const int total = lengths[0] + lengths[1] + lengths[2] + lengths[3] + lengths[4];
            const int cx = runs[i + 2].first + runs[i + 2].second / 2;
            const Profile down = CrossCheck(image, cx, y, 0, 1, total);
            if (down.size == 0 || down.size > 2 * total || 2 * down.size < total)
                continue;
            const int cy = int(std::lround(y + down.center));
            const Profile across = CrossCheck(image, cx, cy, 1, 0, 2 * total);
            if (across.size == 0)
                continue;
            index.merge(PointF(cx + across.center + 0.5, y + down.center + 0.5),
                        (across.size + down.size) / 14.0);
        }
    }
}

std::vector<FinderCandidate> FinderCandidatesIn(const GreyField& field, bool firstFound)
{
    std::vector<FinderCandidate> candidates;
    FindFinderCandidates(GlobalThreshold(field, field.otsuThreshold()), candidates);
    const int shortSide = std::min(field.width(), field.height());
    if (firstFound && !candidates.empty())
        return candidates;
    FindFinderCandidates(LocalThreshold(field, std::max(10, shortSide / 8)), candidates);
    if (firstFound && !candidates.empty())
        return candidates;
    // A tighter window keeps the finders' rings apart where low contrast,
    // blur and uneven light merge them in the wider one.
    FindFinderCandidates(LocalThreshold(field, std::max(4, shortSide / 16)), candidates);
    return candidates;
}

std::vector<FinderTriple> PlausibleTriples(std::vector<FinderCandidate> candidates, int limit,
                                           int marks)
{
    std::sort(candidates.begin(), candidates.end(),
              [](const FinderCandidate& a, const FinderCandidate& b) { return a.hits > b.hits; });
    // Single hits are noise unless the pattern is only a few pixels high.
    candidates.erase(
        std::remove_if(candidates.begin(), candidates.end(),
                       [](const FinderCandidate& c) { return c.hits < 2 && c.moduleSize * 7 > 6; }),
        candidates.end());
    if (int(candidates.size()) > marks)
        candidates.resize(std::size_t(marks));

    struct Scored {
        FinderTriple triple;
        double badness;
    };
    std::vector<Scored> scored;
    const int n = int(candidates.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                std::array<const FinderCandidate*, 3> c{&candidates[i], &candidates[j],
                                                        &candidates[k]};
                const double sizeMin =
                    std::min({c[0]->moduleSize, c[1]->moduleSize, c[2]->moduleSize});
                const double sizeMax =
                    std::max({c[0]->moduleSize, c[1]->moduleSize, c[2]->moduleSize});
                if (sizeMax > 1.8 * sizeMin)
                    continue;
                // The corner opposite the longest side is the top-left one.
                auto dist2 = [](PointF a, PointF b) {
                    const PointF d = a - b;
                    return d.x() * d.x() + d.y() * d.y();
                };
                std::array<double, 3> opposite{dist2(c[1]->center, c[2]->center),
                                               dist2(c[0]->center, c[2]->center),
                                               dist2(c[0]->center, c[1]->center)};
                const int corner =
                    int(std::max_element(opposite.begin(), opposite.end()) - opposite.begin());
                const FinderCandidate* tl = c[corner];
                const FinderCandidate* a = c[(corner + 1) % 3];
                const FinderCandidate* b = c[(corner + 2) % 3];
                const double legA = std::sqrt(dist2(tl->center, a->center));
                const double legB = std::sqrt(dist2(tl->center, b->center));
                const double moduleSize = (tl->moduleSize + a->moduleSize + b->moduleSize) / 3;
                if (std::min(legA, legB) < 10 * moduleSize ||
                    std::max(legA, legB) > 1.6 * std::min(legA, legB))
                    continue;
                const PointF va = a->center - tl->center, vb = b->center - tl->center;
                const double cosine = (va.x() * vb.x() + va.y() * vb.y()) / (legA * legB);
                if (std::abs(cosine) > 0.45) // about 63 to 117 degrees
                    continue;
                // With y pointing down, top-right x bottom-left is positive.
                const bool aIsRight = va.x() * vb.y() - va.y() * vb.x() > 0;
                FinderTriple triple{tl->center, aIsRight ? a->center : b->center,
                                    aIsRight ? b->center : a->center, moduleSize};
                scored.push_back({triple, std::abs(cosine) + std::abs(legA - legB) / (legA + legB) +
                                              (sizeMax - sizeMin) / sizeMax});
            }
    std::sort(scored.begin(), scored.end(),
              [](const Scored& x, const Scored& y) { return x.badness < y.badness; });
    std::vector<FinderTriple> triples;
    auto near = [](PointF a, PointF b, double module) {
        return std::hypot(a.x() - b.x(), a.y() - b.y()) < 2 * module;
    };
    for (const Scored& s : scored) {
        if (int(triples.size()) >= limit)
            break;
        const FinderTriple& t = s.triple;
        const bool seen = std::any_of(triples.begin(), triples.end(), [&](const FinderTriple& o) {
            return near(t.topLeft, o.topLeft, t.moduleSize) &&
                   near(t.topRight, o.topRight, t.moduleSize) &&
                   near(t.bottomLeft, o.bottomLeft, t.moduleSize);
        });
        if (!seen)
            triples.push_back(t);
    }
    return triples;
}
