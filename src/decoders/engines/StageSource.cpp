// SPDX-License-Identifier: Apache-2.0
#include "DecodeStages.h"

#include "FinderPatterns.h"

#include <algorithm>

namespace
{

// `isSmall` compares the shorter side with this.
constexpr int SmallImageSide = 600;

// Looks for marks as the grid search does.
bool HasFinderMarks(const GreyImage& grey)
{
    // A null image counts as showing no marks, and no search is run on it.
    return !grey.isNull() && !FinderCandidatesIn(GreyField(grey), true).empty();
}

} // namespace

StageSource::StageSource(const Bitmap& original, const GreyImage& grey)
    : m_original(original), m_grey(grey),
      m_gridBudget(OwnGridBudgetFor(std::int64_t(grey.width) * grey.height))
{
}

const StageSource::Evidence& StageSource::evidence(const EvidenceFinder& find) const
{
    // Only the first finder runs, and later calls return its result whatever `find` they pass.
    if (!m_evidence)
        m_evidence = find(*this);
    return *m_evidence;
}

bool StageSource::isSmall() const
{
    return std::min(m_grey.width, m_grey.height) < SmallImageSide;
}

const GreyImage& StageSource::copy(const std::string& key, const Maker& make) const
{
    auto it = m_copies.find(key);
    // `make` runs only the first time a key is asked for. Later calls with that key get the stored
    // copy.
    if (it == m_copies.end())
        it = m_copies.emplace(key, make(*this)).first;
    return it->second;
}

bool StageSource::showsFinderMarks(const std::string& key, const GreyImage& copy) const
{
    auto it = m_marks.find(key);
    // The answer is stored per key, so a later call with the same key never looks at its `copy`.
    if (it == m_marks.end())
        it = m_marks.emplace(key, HasFinderMarks(copy)).first;
    return it->second;
}
