// SPDX-License-Identifier: Apache-2.0
#include "PointerRules.h"

#include "Views.h"

#include <QMouseEvent>
#include <QWidget>

// While busy() holds, the pointer is left as it is. Otherwise only PointerArea::Button gets the
// custom pointer, and both FreeArea and List get the arrow.
void ApplyPointerRule(PointerState& pointer, PointerArea area)
{
    if (pointer.busy())
        return;
    pointer.setPointer(area == PointerArea::Button ? Pointer::Custom : Pointer::Default);
}

PointerRules::PointerRules(QWidget& window, PointerState& pointer)
    : QObject(&window), m_window(window), m_pointer(pointer)
{
    // The window itself is watched as free area, so moves over its bare surface bring back the
    // arrow.
    watch(window, PointerArea::FreeArea);
}

void PointerRules::watch(QWidget& widget, PointerArea area)
{
    m_areas.insert(&widget, area);
    widget.setMouseTracking(true);
    widget.installEventFilter(this);
    // A destroyed widget is dropped from the map, so its address is not kept as a key.
    connect(&widget, &QObject::destroyed, this, [this](QObject* gone) { m_areas.remove(gone); });
}

bool PointerRules::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        const auto found = m_areas.constFind(watched);
        if (found != m_areas.constEnd()) {
            const auto* move = static_cast<QMouseEvent*>(event);
            // A move that reaches the window over a point where a child sits was passed on by that
            // child, so it changes nothing.
            const bool passedOnByChild =
                watched == &m_window && m_window.childAt(move->position().toPoint()) != nullptr;
            if (!passedOnByChild)
                ApplyPointerRule(m_pointer, found.value());
        }
    }
    // The filter never consumes the move; every watched widget still gets it.
    return QObject::eventFilter(watched, event);
}
