// SPDX-License-Identifier: Apache-2.0
#include "ScrollBarContrast.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <cmath>

namespace
{
double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// A margin over the minimum, so that rounding and anti-aliased edges keep it.
constexpr double Aimed = ScrollBarContrast::MinimumContrast + 0.5;
} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor ScrollBarContrast::thumbFor(const QColor& track, bool active)
{
    // A light track gets a darker thumb, a dark one (a dark colour scheme)
    // a lighter thumb; the hue stays the track's.
    const bool darken = luminance(track) > 0.18;
    const double aimed = active ? Aimed + 1.0 : Aimed;
    QColor thumb = track.toHsl();
    for (int step = 0; step < 100 && ContrastRatio(thumb, track) < aimed; ++step) {
        const int lightness = thumb.lightness() + (darken ? -4 : 4);
        thumb.setHsl(thumb.hslHue(), thumb.hslSaturation(), qBound(0, lightness, 255));
    }
    return thumb.toRgb();
}

void ScrollBarContrast::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar || bar->minimum == bar->maximum)
        return;
    const QRect groove = subControlRect(control, bar, SC_ScrollBarGroove, widget);
    const QRect slider = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    const QColor track = bar->palette.color(QPalette::Button);
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                        (bar->state & (QStyle::State_MouseOver | QStyle::State_Sunken));
    painter->save();
    painter->fillRect(groove, track);
    // A pixel of track around the thumb keeps its edge clear.
    painter->fillRect(slider.adjusted(1, 1, -1, -1), thumbFor(track, active));
    painter->restore();
}
