// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <algorithm>

// The few plane types the reader needs: a point with real coordinates and a
// rectangle of whole pixels whose right and bottom edges are inclusive.

class PointF
{
public:
    constexpr PointF() = default;
    constexpr PointF(double x, double y) : m_x(x), m_y(y) {}
    constexpr double x() const { return m_x; }
    constexpr double y() const { return m_y; }

    // Accumulates in place; ModuleMapping::interpolate sums weighted residuals through it.
    PointF& operator+=(PointF o)
    {
        m_x += o.m_x, m_y += o.m_y;
        return *this;
    }
    friend constexpr PointF operator+(PointF a, PointF b) { return {a.m_x + b.m_x, a.m_y + b.m_y}; }
    friend constexpr PointF operator-(PointF a, PointF b) { return {a.m_x - b.m_x, a.m_y - b.m_y}; }
    friend constexpr PointF operator*(PointF a, double f) { return {a.m_x * f, a.m_y * f}; }
    friend constexpr PointF operator/(PointF a, double f) { return {a.m_x / f, a.m_y / f}; }

private:
    double m_x = 0;
    double m_y = 0;
};

class Rect
{
public:
    constexpr Rect() = default;
    // From the top-left and the bottom-right pixel, both inside.
    Rect(PointF topLeft, PointF bottomRight)
        : m_left(int(topLeft.x())), m_top(int(topLeft.y())), m_right(int(bottomRight.x())),
          m_bottom(int(bottomRight.y()))
    {
    }
    constexpr int left() const { return m_left; }
    constexpr int top() const { return m_top; }
    constexpr int right() const { return m_right; }
    constexpr int bottom() const { return m_bottom; }
    // Both edges count, so left 2 and right 5 give a width of 4; a default Rect gives 0.
    constexpr int width() const { return m_right - m_left + 1; }
    constexpr int height() const { return m_bottom - m_top + 1; }
    // A default-constructed Rect, with right and bottom at -1, is empty, so it never intersects
    // anything.
    constexpr bool isEmpty() const { return m_left > m_right || m_top > m_bottom; }
    bool intersects(const Rect& o) const
    {
        if (isEmpty() || o.isEmpty())
            return false;
        // Edges are inclusive, so spans 0..5 and 5..9 overlap on column 5 and count as
        // intersecting.
        return std::max(m_left, o.m_left) <= std::min(m_right, o.m_right) &&
               std::max(m_top, o.m_top) <= std::min(m_bottom, o.m_bottom);
    }

private:
    int m_left = 0;
    int m_top = 0;
    // Right and bottom start at -1 rather than 0, so a default Rect covers no pixel instead of
    // one.
    int m_right = -1;
    int m_bottom = -1;
};
