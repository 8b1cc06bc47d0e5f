// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Views.h"
#include "imagelist/ImageListControl.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <functional>

class LiteralProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The window's widgets seen through the views the handlers work on.

class TreeImageList : public ImageListView
{
public:
    explicit TreeImageList(QTreeWidget& tree) : m_tree(tree) {}
    int count() const override;
    QString text(int position) const override;
    void setText(int position, const QString& text) override;
    void append(const QString& text) override;
    void remove(int position) override;
    void clear() override;
    int selected() const override;
    void setSelected(int position) override;

private:
    QTreeWidget& m_tree;
};

// Every row carries a check box, unticked when the row is added; only the
// user ticks them.
//
// The tree lays out all its rows again after every insertion, so a scan that
// adds a row per image would slow as the list grows. While the window is
// busy, rows are held back and handed to the tree together at most every
// ShowEveryMs, and all at once when the window is no longer busy; the held
// rows are read, written and cleared here like the others.
class TreeResultsList : public ResultsView
{
public:
    static constexpr int ShowEveryMs = 200;

    explicit TreeResultsList(QTreeWidget& tree);
    ~TreeResultsList() override;
    int columnCount() const override;
    QString columnTitle(int column) const override;
    int rowCount() const override;
    QString cell(int row, int column) const override;
    bool checked(int row) const override;
    int appendRow(const QString& text) override;
    void setCell(int row, int column, const QString& text) override;
    void setRowImage(int row, const QString& path) override;
    void clear() override;

    // Where a row keeps the full path of its image (on its first cell).
    static constexpr int ImagePathRole = Qt::UserRole + 1;

    void holdRowsWhile(std::function<bool()> busy) { m_busy = std::move(busy); }
    void showHeldRows();

private:
    QTreeWidgetItem* row(int position) const;

    QTreeWidget& m_tree;
    std::function<bool()> m_busy;
    QList<QTreeWidgetItem*> m_held;
    QElapsedTimer m_sinceShown;
    QTimer m_showTimer;
};

// The header of a list: columns are added one by one, widths in twips.
class ListColumns
{
public:
    virtual ~ListColumns() = default;
    virtual void add(const QString& title) = 0;
    virtual void setWidth(int column, int twips) = 0; // column from 1
};

class TreeColumns : public ListColumns
{
public:
    explicit TreeColumns(QTreeWidget& tree) : m_tree(tree) {}
    void add(const QString& title) override;
    void setWidth(int column, int twips) override;

private:
    QTreeWidget& m_tree;
};

class ProgressBarStatus : public StatusLine
{
public:
    explicit ProgressBarStatus(LiteralProgressBar& bar) : m_bar(bar) {}
    double value() const override { return m_value; }
    void setValue(double value) override;
    QString text() const override;
    void setText(const QString& text) override;

private:
    LiteralProgressBar& m_bar;
    double m_value = 0;
};

// The window's pointer: arrow, hourglass (the busy state) or the custom
// pointer, which is the hand from the cursor file when one was loaded.
class WindowPointer : public PointerState
{
public:
    explicit WindowPointer(QWidget& window);
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override;

    void setCustomCursor(const QCursor& cursor);
    QCursor customCursor() const { return m_custom; }
    // Called when the busy state ends.
    void whenIdle(std::function<void()> call) { m_whenIdle = std::move(call); }

private:
    void show();

    QWidget& m_window;
    std::function<void()> m_whenIdle;
    Pointer m_pointer = Pointer::Default;
    QCursor m_custom;
};

// Twips to pixels at 15 twips per pixel, as the layout counts them.
constexpr int PixelsFromTwips(int twips)
{
    return twips / 15;
}

// What moving an entry by dragging needs of ListView1's widget.
class TreeImageListControl : public ImageListControl
{
public:
    explicit TreeImageListControl(QTreeWidget& tree) : m_tree(tree) {}
    int entryAt(int x, int y) const override;
    void scrollIntoView(int position) override;
    bool setPointerPicture(const QString& file) override;
    void setArrowPointer() override;
    void setManualDragSource() override;
    int pointerScreenY() const override;

private:
    QTreeWidget& m_tree;
};
