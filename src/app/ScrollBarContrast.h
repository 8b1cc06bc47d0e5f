// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QProxyStyle>

// The contrast ratio of two colours as WCAG defines it, from 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// Draws a scroll bar as the style does, then its track in the bar's button
// colour and its thumb in a shade of it that stands out by at least 3:1 (the
// style's own thumb is nearly the track's colour). Hovered and pressed thumbs
// are darker still.
class ScrollBarContrast : public QProxyStyle
{
public:
    static constexpr double MinimumContrast = 3.0;

    using QProxyStyle::QProxyStyle;

    // The thumb colour for a track colour, by the state of the thumb.
    static QColor thumbFor(const QColor& track, bool active);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
};
