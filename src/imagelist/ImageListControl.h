// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Views.h"

#include <QImage>
#include <QList>
#include <QString>

// What moving an entry by dragging needs of the list control ListView1
// beyond its entries. The window adapts its list widget to it; tests use the
// memory form below.
class ImageListControl
{
public:
    virtual ~ImageListControl() = default;
    // Position of the entry at x, y of the list's item area; 0 when none.
    virtual int entryAt(int x, int y) const = 0;
    // Scrolls the list so that the entry at position is in view.
    virtual void scrollIntoView(int position) = 0;
    // Gives the list its own pointer with the picture of the file (a cursor
    // or icon file); false, and the pointer unchanged, when it cannot be loaded.
    virtual bool setPointerPicture(const QString& file) = 0;
    // Gives the list back its standard pointer, the arrow (the list then shows
    // the window's pointer again, so the hourglass while busy).
    virtual void setArrowPointer() = 0;
    // Pressing and moving on the list no longer starts a drag out of it.
    virtual void setManualDragSource() = 0;
    // The pointer's vertical position on the screen, in screen pixels.
    virtual int pointerScreenY() const = 0;
};

// In-memory form: entries stacked in rows of rowHeight from y = 0; the
// pointer's screen position is whatever the test sets.
class MemoryImageListControl : public ImageListControl
{
public:
    explicit MemoryImageListControl(const ImageListView& list) : m_list(list) {}

    int rowHeight = 20;
    int screenY = 330;
    QList<int> scrolledTo;
    QString pointerPicture; // empty: the arrow
    bool manualDragSource = false;

    int entryAt(int, int y) const override
    {
        const int position = y >= 0 ? y / rowHeight + 1 : 0;
        return position <= m_list.count() ? position : 0;
    }
    void scrollIntoView(int position) override { scrolledTo << position; }
    bool setPointerPicture(const QString& file) override
    {
        if (QImage(file).isNull())
            return false;
        pointerPicture = file;
        return true;
    }
    void setArrowPointer() override { pointerPicture.clear(); }
    void setManualDragSource() override { manualDragSource = true; }
    int pointerScreenY() const override { return screenY; }

private:
    const ImageListView& m_list;
};
