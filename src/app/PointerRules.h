// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QHash>
#include <QObject>

class PointerState;
class QWidget;

// Where the pointer moved, as far as the pointer rules care.
enum class PointerArea { FreeArea, List, Button };

// Over buttons the custom pointer, elsewhere the arrow; while the window is
// busy (hourglass) nothing changes.
void ApplyPointerRule(PointerState& pointer, PointerArea area);

// Applies the rules on pointer moves over the widgets it watches. Mouse
// tracking is switched on for them, so moves arrive without a pressed button.
class PointerRules : public QObject
{
    Q_OBJECT
public:
    PointerRules(QWidget& window, PointerState& pointer);

    // The window's own surface counts as free area; moves that reach it from
    // a child (which let them pass) are not free-area moves.
    void watch(QWidget& widget, PointerArea area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    PointerState& m_pointer;
    QHash<QObject*, PointerArea> m_areas;
};
