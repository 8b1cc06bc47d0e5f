// SPDX-License-Identifier: Apache-2.0
#include "ReadingOrder.h"

#include <algorithm>

namespace
{

// Two extents share a row when their overlap is more than half the shorter height. For example,
// with tops 0 and 60, bottoms 100 and 160 and heights near 100, the overlap is 40 and 80 is not
// more than 100, so they are separate rows. Disjoint extents give a negative overlap and never
// match.
bool SameRow(const Rect& rowHead, const Rect& code)
{
    const int overlap =
        std::min(rowHead.bottom(), code.bottom()) - std::max(rowHead.top(), code.top());
    return overlap * 2 > std::min(rowHead.height(), code.height());
}

} // namespace

void SortInReadingOrder(std::vector<FoundCode>& codes)
{
    // Sorting by top first makes each row start at its highest code, and the stable sort keeps the
    // input order for equal tops.
    std::stable_sort(codes.begin(), codes.end(), [](const FoundCode& a, const FoundCode& b) {
        return a.bounds.top() < b.bounds.top();
    });
    auto rowStart = codes.begin();
    while (rowStart != codes.end()) {
        const Rect head = rowStart->bounds;
        // Each code is compared with the row's first code, not the previous one, so slightly lower
        // codes cannot drift a row downward. The row ends at the first code that fails.
        auto rowEnd = std::find_if(rowStart + 1, codes.end(),
                                   [&](const FoundCode& c) { return !SameRow(head, c.bounds); });
        std::stable_sort(rowStart, rowEnd, [](const FoundCode& a, const FoundCode& b) {
            return a.bounds.left() < b.bounds.left();
        });
        rowStart = rowEnd;
    }
}

std::string JoinInReadingOrder(std::vector<FoundCode> codes)
{
    // `codes` is taken by value, so the caller's vector keeps its order.
    SortInReadingOrder(codes);
    std::string joined;
    for (const FoundCode& code : codes) {
        if (!joined.empty())
            joined += "\r\n";
        joined += code.text;
    }
    return joined;
}
