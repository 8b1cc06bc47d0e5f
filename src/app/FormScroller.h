// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QScrollBar;
class QWidget;

// Lets the user reach every control of a fixed-size window on a screen too
// small for it: the window shrinks to the room there is and two scroll bars
// move its controls, which stay the window's own children (so the pointer
// rules, the skin and the tab order see the window they always saw). Where
// the window fits it keeps its size and shows no bar.
class FormScroller : public QObject
{
public:
    FormScroller(QWidget& window, QSize designSize);

    // Sizes the window for a client area of at most room.
    void fitInto(QSize room);

    QScrollBar* verticalBar() const { return m_vertical; }
    QScrollBar* horizontalBar() const { return m_horizontal; }
    // How far the controls are moved up and left.
    QPoint offset() const { return m_offset; }
    // Scrolls so that the control (a descendant of the window) is in view.
    void ensureVisible(QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollTo(QPoint offset);

    QWidget& m_window;
    QSize m_design;
    QScrollBar* m_vertical;
    QScrollBar* m_horizontal;
    QPoint m_offset;
};
