// SPDX-License-Identifier: Apache-2.0
#include "FormScroller.h"

#include "ScrollBarContrast.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>

FormScroller::FormScroller(QWidget& window, QSize designSize)
    : QObject(&window), m_window(window), m_design(designSize),
      m_vertical(new QScrollBar(Qt::Vertical, &window)),
      m_horizontal(new QScrollBar(Qt::Horizontal, &window))
{
    // The style's thumbs are white on a light grey track, hard to make out.
    // The window owns the style, and deletes it after the bars.
    auto* contrast = new ScrollBarContrast();
    contrast->setParent(&window);
    for (QScrollBar* bar : {m_vertical, m_horizontal}) {
        bar->setObjectName(bar == m_vertical ? QStringLiteral("FormVerticalBar")
                                             : QStringLiteral("FormHorizontalBar"));
        // Screen readers tell the two bars apart by what they move.
        bar->setAccessibleName(bar == m_vertical ? QStringLiteral("Scroll the window up or down")
                                                 : QStringLiteral("Scroll the window sideways"));
        bar->setAccessibleDescription(
            bar == m_vertical
                ? QStringLiteral("Brings the controls above or below into view on a small screen")
                : QStringLiteral("Brings the controls left or right into view on a small screen"));
        bar->setStyle(contrast);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setSingleStep(20);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this,
                [this] { scrollTo(QPoint(m_horizontal->value(), m_vertical->value())); });
    }
    // A wheel turned over the free area or over a control that does not
    // scroll itself reaches the window.
    window.installEventFilter(this);
    // Tabbing to a control out of view brings it in, as in a scroll area;
    // a click does not move what was clicked.
    for (QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control != m_vertical && control != m_horizontal)
            control->installEventFilter(this);
}

void FormScroller::fitInto(QSize room)
{
    const int extent =
        m_window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_vertical);
    bool across = m_design.width() > room.width();
    bool down = m_design.height() > room.height();
    // One bar takes room from the other direction.
    if (down && !across)
        across = m_design.width() + extent > room.width();
    if (across && !down)
        down = m_design.height() + extent > room.height();
    // The size as asked, not as the window reports it: a created window that
    // is not shown yet may report its new size only later.
    const QSize size = QSize(qMin(room.width(), m_design.width() + (down ? extent : 0)),
                             qMin(room.height(), m_design.height() + (across ? extent : 0)))
                           .expandedTo(QSize(2 * extent, 2 * extent));
    m_window.setFixedSize(size);
    const int viewWidth = size.width() - (down ? extent : 0);
    const int viewHeight = size.height() - (across ? extent : 0);

    m_vertical->setGeometry(viewWidth, 0, extent, viewHeight);
    m_vertical->setRange(0, qMax(0, m_design.height() - viewHeight));
    m_vertical->setPageStep(qMax(1, viewHeight));
    m_vertical->setVisible(down);
    m_horizontal->setGeometry(0, viewHeight, viewWidth, extent);
    m_horizontal->setRange(0, qMax(0, m_design.width() - viewWidth));
    m_horizontal->setPageStep(qMax(1, viewWidth));
    m_horizontal->setVisible(across);
    m_vertical->raise();
    m_horizontal->raise();
    // Where the window fits, both ranges are empty and the controls go back.
    scrollTo(QPoint(m_horizontal->value(), m_vertical->value()));
}

void FormScroller::scrollTo(QPoint offset)
{
    const QPoint delta = offset - m_offset;
    if (delta.isNull())
        return;
    m_offset = offset;
    for (QWidget* control : m_window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control != m_vertical && control != m_horizontal && !control->isWindow())
            control->move(control->pos() - delta);
}

void FormScroller::ensureVisible(QWidget& control)
{
    if (m_vertical->isHidden() && m_horizontal->isHidden())
        return;
    const QRect shown(control.mapTo(&m_window, QPoint(0, 0)), control.size());
    const QRect view(0, 0, m_vertical->isHidden() ? m_window.width() : m_vertical->x(),
                     m_horizontal->isHidden() ? m_window.height() : m_horizontal->y());
    // The far edge into view first, then the near one, so that a control
    // larger than the view shows its top left.
    auto shift = [](int nearEdge, int farEdge, int viewEnd) {
        const int past = qMax(0, farEdge - viewEnd);
        return nearEdge - past < 0 ? nearEdge : past;
    };
    const QPoint offset = m_offset + QPoint(shift(shown.left(), shown.right(), view.right()),
                                            shift(shown.top(), shown.bottom(), view.bottom()));
    m_horizontal->setValue(offset.x());
    m_vertical->setValue(offset.y());
}

bool FormScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        QScrollBar* bar = qAbs(angle.x()) > qAbs(angle.y()) ? m_horizontal : m_vertical;
        if (!bar->isHidden()) {
            QCoreApplication::sendEvent(bar, event);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && watched != &m_window) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            ensureVisible(*static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}
