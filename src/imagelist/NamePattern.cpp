// SPDX-License-Identifier: Apache-2.0
#include "NamePattern.h"

#include <algorithm>

namespace
{
bool sameLetter(QChar a, QChar b)
{
    // The direct comparison settles most characters; case folding then lets letters match in
    // either case, so "A" matches "a".
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool isWildcard(QChar c)
{
    return c == QLatin1Char('*') || c == QLatin1Char('?');
}
} // namespace

NamePattern::NamePattern(const QString& pattern) : m_pattern(pattern)
{
    // The two patterns a collection nearly always uses get a fast path.
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
        m_kind = Kind::Everything;
    } else if (pattern.startsWith(QLatin1Char('*')) && pattern.size() > 1 &&
               !pattern.endsWith(QLatin1String(".*")) &&
               std::none_of(pattern.begin() + 1, pattern.end(), isWildcard)) {
        m_kind = Kind::Suffix;
        m_suffix = pattern.mid(1);
    }
}

bool NamePattern::matches(const QString& name) const
{
    switch (m_kind) {
    case Kind::Everything:
        return true;
    case Kind::Suffix:
        // Example: the pattern "*.png" keeps ".png", which then also accepts "Photo.PNG".
        return name.endsWith(m_suffix, Qt::CaseInsensitive);
    case Kind::General:
        break;
    }
    if (globMatch(m_pattern, name))
        return true;
    // Second chance for dotless names. For the pattern "readme.*" and the name "readme", the first
    // match fails on the missing dot, and "readme" then matches the chopped pattern.
    return m_pattern.endsWith(QLatin1String(".*")) && !name.contains(QLatin1Char('.')) &&
           globMatch(m_pattern.chopped(2), name);
}

// Iterative matcher with one backtracking point per "*": linear in practice
// and never recursive, whatever the user types.
bool NamePattern::globMatch(const QString& pattern, const QString& name)
{
    // starP is the last "*" seen and starN is the name position from which that star's run is
    // counted; starP is -1 until a star is met.
    int p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern.at(p) == QLatin1Char('?') || sameLetter(pattern.at(p), name.at(n)))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Backtrack: the last "*" takes one more name character, and the pattern resumes just
            // after it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}
