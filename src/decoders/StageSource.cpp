// SPDX-License-Identifier: Apache-2.0
#include "DecodeStages.h"

#include "FinderPatterns.h"
#include "GreyField.h"
#include "ImageVariants.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int SmallImageSide = 600;
constexpr double GridPixels = 3e6;

// Looks for marks as the grid search does, in the two binarizations it uses.
bool HasFinderMarks(const GreyImage& grey)
{
    const GreyField field(grey);
    std::vector<FinderCandidate> found;
    FindFinderCandidates(GlobalThreshold(field, field.otsuThreshold()), found);
    if (!found.empty())
        return true;
    FindFinderCandidates(LocalThreshold(field, std::max(10, std::min(grey.width, grey.height) / 8)),
                         found);
    return !found.empty();
}

} // namespace

StageSource::StageSource(const Bitmap& original, const GreyImage& grey)
    : m_original(original), m_grey(grey)
{
}

const GreyImage& StageSource::shared(const char* key, const std::function<GreyImage()>& make) const
{
    auto it = m_copies.find(key);
    if (it == m_copies.end())
        it = m_copies.emplace(key, make()).first;
    return it->second;
}

bool StageSource::isSmall() const
{
    return std::min(m_grey.width, m_grey.height) < SmallImageSide;
}

const GreyImage& StageSource::enlarged() const
{
    return shared("enlarged", [&] { return isSmall() ? Scaled(m_grey, 2, true) : GreyImage(); });
}

const GreyImage& StageSource::gridSized() const
{
    return shared("grid", [&] {
        const double pixels = double(m_grey.width) * m_grey.height;
        return pixels > GridPixels ? Scaled(m_grey, std::sqrt(GridPixels / pixels), true) : m_grey;
    });
}

const GreyImage& StageSource::gridSmoothed() const
{
    return shared("grid-smoothed", [&] { return GaussianBlurred(gridSized(), 1.0); });
}

const GreyImage& StageSource::gridSharpened() const
{
    return shared("grid-sharpened", [&] { return UnsharpMasked(gridSized(), 5, 2.0); });
}

bool StageSource::hasFinderMarks() const
{
    if (!m_finderMarks) {
        // Cheapest copy first: one mark anywhere is enough.
        m_finderMarks = HasFinderMarks(gridSized()) || HasFinderMarks(gridSmoothed()) ||
                        HasFinderMarks(gridSharpened());
    }
    return *m_finderMarks;
}
