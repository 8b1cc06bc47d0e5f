// SPDX-License-Identifier: Apache-2.0
#include "ImageListWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace
{
int buttonsOf(Qt::MouseButtons buttons)
{
    int result = 0;
    if (buttons & Qt::LeftButton)
        result |= 1;
    if (buttons & Qt::RightButton)
        result |= 2;
    if (buttons & Qt::MiddleButton)
        result |= 4;
    return result;
}

int shiftOf(Qt::KeyboardModifiers modifiers)
{
    int result = 0;
    if (modifiers & Qt::ShiftModifier)
        result |= 1;
    if (modifiers & Qt::ControlModifier)
        result |= 2;
    if (modifiers & Qt::AltModifier)
        result |= 4;
    return result;
}
} // namespace

ImageListWidget::ImageListWidget(QWidget* parent) : QTreeWidget(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    // Moving entries is done by the handlers; the list itself starts no drag.
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    // While the button is held the handlers alone move entries, select and
    // scroll: a view that scrolled by itself near its edges would bring other
    // entries under the pointer and shuffle them.
    setAutoScroll(false);
}

// Only a press (or a key) selects: with the button held the selection stays
// where the handlers put it, and a release selects nothing either.
QItemSelectionModel::SelectionFlags ImageListWidget::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const
{
    if (event &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
}

int ImageListWidget::virtualKeyCode(int qtKey)
{
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey; // same numbers as the virtual keys
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

void ImageListWidget::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    emit MouseDown(buttonsOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
    if (QTreeWidgetItem* item = itemAt(at))
        emit ItemClick(indexOfTopLevelItem(item) + 1);
}

void ImageListWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pointerRule)
        m_pointerRule();
    QTreeWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    emit MouseMove(buttonsOf(event->buttons()), shiftOf(event->modifiers()), at.x(), at.y());
}

void ImageListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    emit MouseUp(buttonsOf(event->button()), shiftOf(event->modifiers()), at.x(), at.y());
}

void ImageListWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit DblClick();
}

void ImageListWidget::keyPressEvent(QKeyEvent* event)
{
    emit KeyDown(virtualKeyCode(event->key()), shiftOf(event->modifiers()));
    const QModelIndex before = currentIndex();
    QTreeWidget::keyPressEvent(event);
    // Without the view's own scrolling, the entry a key moves to is brought
    // into view here.
    if (currentIndex().isValid() && currentIndex() != before)
        scrollTo(currentIndex());
}

bool ImageListWidget::offerDrag(QDragMoveEvent* event)
{
    int effect = DropCopy;
    emit OLEDragOver(event->mimeData(), &effect);
    if (effect == DropNone) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void ImageListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    offerDrag(event);
}

void ImageListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    offerDrag(event);
}

void ImageListWidget::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit OLEDragDrop(event->mimeData());
}
