// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// Work left for the costly attempts on one image, counted in grey-value
// lookups rather than time, so that an image reads the same on any machine,
// under any load and in sanitizer builds.
class WorkBudget
{
public:
    explicit WorkBudget(std::int64_t lookups) : m_left(lookups), m_granted(lookups) {}
    void spend(std::int64_t lookups) { m_left -= lookups; }
    bool exhausted() const { return m_left <= 0; }
    std::int64_t spent() const { return m_granted - m_left; }

private:
    std::int64_t m_left;
    std::int64_t m_granted;
};

// The budget for an image of `pixels` pixels: in proportion to its size, so
// that a small image costs milliseconds however much finder-like texture it
// shows, and at most about a second's worth on a large one.
std::int64_t OwnGridBudgetFor(std::int64_t pixels);
