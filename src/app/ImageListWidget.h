// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QTreeWidget>
#include <functional>

class QMimeData;

// The image list ListView1. Its mouse, key and drag events are offered as
// signals for the image-list handlers, in the units the handlers expect:
// button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x and y in
// the coordinates of the list's item area (what itemAt() takes); key codes
// as the Windows virtual-key numbers (Delete is 46).
class ImageListWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // Drop effects of OLEDragOver: a handler sets *effect to DropNone to refuse.
    enum DropEffect { DropNone = 0, DropCopy = 1 };

    explicit ImageListWidget(QWidget* parent = nullptr);

    // Runs first on every pointer move over the list: the window's pointer rule.
    void setPointerRule(std::function<void()> rule) { m_pointerRule = std::move(rule); }

    // The virtual-key number of a Qt key; 0 when it has none.
    static int virtualKeyCode(int qtKey);

signals:
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    // Position from 1 of the entry pressed on; follows MouseDown, after the
    // list has selected that entry.
    void ItemClick(int position);
    void KeyDown(int keyCode, int shift);
    void DblClick();
    // Raised when a drag enters or moves over the list; *effect starts as DropCopy.
    void OLEDragOver(const QMimeData* data, int* effect);
    void OLEDragDrop(const QMimeData* data);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool offerDrag(QDragMoveEvent* event);

    std::function<void()> m_pointerRule;
};
