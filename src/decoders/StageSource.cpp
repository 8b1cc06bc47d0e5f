// SPDX-License-Identifier: Apache-2.0
#include "DecodeStages.h"

#include "FinderPatterns.h"
#include "GreyField.h"

#include <algorithm>

namespace
{

// An image whose shorter side is below this many pixels counts as small.
constexpr int SmallImageSide = 600;

// Looks for marks as the grid search does, in the two binarizations it uses.
bool HasFinderMarks(const GreyImage& grey)
{
    if (grey.isNull())
        return false;
    const GreyField field(grey);
    std::vector<FinderCandidate> found;
    // The global Otsu threshold is tried first, and the local threshold only when it finds
    // nothing.
    FindFinderCandidates(GlobalThreshold(field, field.otsuThreshold()), found);
    if (!found.empty())
        return true;
    // The window is an eighth of the shorter side, but at least 10. For example, a 400x300 image
    // gives 37.
    FindFinderCandidates(LocalThreshold(field, std::max(10, std::min(grey.width, grey.height) / 8)),
                         found);
    return !found.empty();
}

} // namespace

StageSource::StageSource(const Bitmap& original, const GreyImage& grey)
    : m_original(original), m_grey(grey)
{
}

bool StageSource::isSmall() const
{
    return std::min(m_grey.width, m_grey.height) < SmallImageSide;
}

// Each key is made once, and later calls return the stored image whatever `make` they pass.
const GreyImage& StageSource::copy(const std::string& key, const Maker& make) const
{
    auto it = m_copies.find(key);
    if (it == m_copies.end())
        it = m_copies.emplace(key, make(*this)).first;
    return it->second;
}

// The finder-mark answer is stored per key too, and is built on the same stored copy.
bool StageSource::showsFinderMarks(const std::string& key, const Maker& make) const
{
    auto it = m_marks.find(key);
    if (it == m_marks.end())
        it = m_marks.emplace(key, HasFinderMarks(copy(key, make))).first;
    return it->second;
}
