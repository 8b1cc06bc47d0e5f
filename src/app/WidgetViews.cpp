// SPDX-License-Identifier: Apache-2.0
#include "WidgetViews.h"

#include "AppError.h"
#include "LiteralProgressBar.h"

#include <QHeaderView>
#include <QPixmap>
#include <QTreeWidget>
#include <cmath>

namespace
{
// Positions and columns seen by callers are 1-based; any value outside 1..count ends here with
// SubscriptOutOfRange.
[[noreturn]] void outOfRange()
{
    throw AppError(QStringLiteral("Index out of bounds"), ErrorNumber::SubscriptOutOfRange);
}

// For example, with 3 items position 3 gives topLevelItem(2), while 0 or 4 throws.
QTreeWidgetItem* entryAt(const QTreeWidget& tree, int position)
{
    if (position < 1 || position > tree.topLevelItemCount())
        outOfRange();
    return tree.topLevelItem(position - 1);
}

// Callers subtract 1 after this check to get Qt's 0-based column.
void checkColumn(const QTreeWidget& tree, int column)
{
    if (column < 1 || column > tree.columnCount())
        outOfRange();
}
} // namespace

int TreeImageList::count() const
{
    return m_tree.topLevelItemCount();
}

QString TreeImageList::text(int position) const
{
    return entryAt(m_tree, position)->text(0);
}

void TreeImageList::setText(int position, const QString& text)
{
    entryAt(m_tree, position)->setText(0, text);
}

void TreeImageList::append(const QString& text)
{
    // The text goes in column 0, the only column this list reads or writes.
    m_tree.addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
}

void TreeImageList::remove(int position)
{
    delete entryAt(m_tree, position); // an item leaves its list when deleted
}

void TreeImageList::clear()
{
    m_tree.clear();
}

int TreeImageList::selected() const
{
    const QList<QTreeWidgetItem*> items = m_tree.selectedItems();
    // 0 means nothing is selected; otherwise it is the first selected item's 1-based position.
    return items.isEmpty() ? 0 : m_tree.indexOfTopLevelItem(items.first()) + 1;
}

void TreeImageList::setSelected(int position)
{
    // Position 0 clears the selection, mirroring the 0 that selected() returns.
    if (position == 0) {
        m_tree.clearSelection();
        return;
    }
    m_tree.setCurrentItem(entryAt(m_tree, position));
}

TreeResultsList::TreeResultsList(QTreeWidget& tree) : m_tree(tree)
{
    m_showTimer.setSingleShot(true);
    // The single-shot timer shows held rows once, after the rest of an interval.
    m_showTimer.callOnTimeout([this] { showHeldRows(); });
}

TreeResultsList::~TreeResultsList()
{
    // Held rows are not yet in the tree, so the tree does not own them and they are deleted here.
    qDeleteAll(m_held);
}

QTreeWidgetItem* TreeResultsList::row(int position) const
{
    const int shown = m_tree.topLevelItemCount();
    if (position < 1 || position > shown + m_held.size())
        outOfRange();
    // Held rows are numbered after the shown ones. For example, with 5 shown and 2 held, position
    // 7 is m_held.at(1).
    return position <= shown ? m_tree.topLevelItem(position - 1) : m_held.at(position - shown - 1);
}

int TreeResultsList::columnCount() const
{
    return m_tree.columnCount();
}

QString TreeResultsList::columnTitle(int column) const
{
    checkColumn(m_tree, column);
    return m_tree.headerItem()->text(column - 1);
}

int TreeResultsList::rowCount() const
{
    return m_tree.topLevelItemCount() + int(m_held.size());
}

QString TreeResultsList::cell(int position, int column) const
{
    QTreeWidgetItem* item = row(position);
    checkColumn(m_tree, column);
    return item->text(column - 1);
}

bool TreeResultsList::checked(int position) const
{
    return row(position)->checkState(0) == Qt::Checked;
}

int TreeResultsList::appendRow(const QString& text)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
    item->setCheckState(0, Qt::Unchecked);
    m_held.append(item);
    // The position is read after the row is held, so it counts the new row.
    const int position = rowCount();
    // Rows are shown at once when there is no busy callback, the window is not busy, nothing has
    // been shown yet, or ShowEveryMs has passed. Otherwise a timer shows them after the rest of
    // that interval, and it is not restarted if it is already running.
    if (!m_busy || !m_busy() || !m_sinceShown.isValid() || m_sinceShown.elapsed() >= ShowEveryMs)
        showHeldRows();
    else if (!m_showTimer.isActive())
        m_showTimer.start(int(qMax<qint64>(0, ShowEveryMs - m_sinceShown.elapsed())));
    return position;
}

void TreeResultsList::showHeldRows()
{
    m_showTimer.stop();
    // The clock restarts even when nothing is held, so the next append while busy waits a full
    // interval.
    m_sinceShown.start();
    if (m_held.isEmpty())
        return;
    // The tree takes the items, so the held list is emptied and they are not deleted twice.
    m_tree.addTopLevelItems(m_held);
    m_held.clear();
}

void TreeResultsList::setCell(int position, int column, const QString& text)
{
    QTreeWidgetItem* item = row(position);
    checkColumn(m_tree, column);
    item->setText(column - 1, text);
}

void TreeResultsList::setRowImage(int position, const QString& path)
{
    row(position)->setData(0, ImagePathRole, path);
}

void TreeResultsList::clear()
{
    m_showTimer.stop();
    // Held rows are not in the tree, so m_tree.clear() would not delete them.
    qDeleteAll(m_held);
    m_held.clear();
    m_tree.clear();
}

void TreeColumns::add(const QString& title)
{
    // The new column goes at the end; the title is set at its 0-based index.
    const int column = m_tree.columnCount();
    m_tree.setColumnCount(column + 1);
    m_tree.headerItem()->setText(column, title);
}

void TreeColumns::setWidth(int column, int twips)
{
    checkColumn(m_tree, column);
    m_tree.setColumnWidth(column - 1, PixelsFromTwips(twips));
}

void ProgressBarStatus::setValue(double value)
{
    // The raw value is kept, and the bar gets a clamped, truncated integer: 150 gives 100, -5
    // gives 0, NaN gives 0, and 42.9 gives 42.
    m_value = value;
    // Out-of-range values fill (or empty) the bar rather than being refused.
    const double shown = std::isnan(value) ? 0.0 : qBound(0.0, value, 100.0);
    m_bar.setValue(static_cast<int>(shown));
}

QString ProgressBarStatus::text() const
{
    return m_bar.text();
}

void ProgressBarStatus::setText(const QString& text)
{
    m_bar.setText(text);
}

WindowPointer::WindowPointer(QWidget& window) : m_window(window), m_custom(Qt::PointingHandCursor)
{
}

void WindowPointer::setPointer(Pointer pointer)
{
    // Setting the same pointer again returns early, so m_whenIdle is not called a second time.
    if (pointer == m_pointer)
        return;
    // busy() is read before the change, so m_whenIdle runs only on a change away from a busy
    // pointer.
    const bool wasBusy = busy();
    m_pointer = pointer;
    show();
    if (wasBusy && m_whenIdle)
        m_whenIdle();
}

void WindowPointer::setCustomCursor(const QCursor& cursor)
{
    m_custom = cursor;
    // A new custom cursor is applied at once only while it is the one shown; otherwise it waits
    // for setPointer.
    if (m_pointer == Pointer::Custom)
        show();
}

void WindowPointer::show()
{
    switch (m_pointer) {
    case Pointer::Default:
        // Unsetting, rather than setting an arrow, lets the window take its parent's or the
        // default cursor.
        m_window.unsetCursor();
        break;
    case Pointer::Hourglass:
        m_window.setCursor(Qt::WaitCursor);
        break;
    case Pointer::Custom:
        m_window.setCursor(m_custom);
        break;
    }
}

int TreeImageListControl::entryAt(int x, int y) const
{
    // The view also finds rows scrolled out of sight for points beyond its
    // item area (below it, up in the header); there the pointer is over none.
    if (!m_tree.viewport()->rect().contains(x, y))
        return 0;
    QTreeWidgetItem* item = m_tree.itemAt(x, y);
    // The result is a 1-based position, or 0 when no row is under the point.
    return item ? m_tree.indexOfTopLevelItem(item) + 1 : 0;
}

void TreeImageListControl::scrollIntoView(int position)
{
    // Position 0 or one past the end gives topLevelItem a bad index, which yields null, so nothing
    // scrolls.
    if (QTreeWidgetItem* item = m_tree.topLevelItem(position - 1))
        m_tree.scrollToItem(item);
}

bool TreeImageListControl::setPointerPicture(const QString& file)
{
    const QPixmap picture(file);
    // A file that cannot be read as a picture leaves the current pointer as it is.
    if (picture.isNull())
        return false;
    // The cursor is set on the viewport, so the header keeps its own pointer.
    m_tree.viewport()->setCursor(QCursor(picture));
    return true;
}

void TreeImageListControl::setArrowPointer()
{
    m_tree.viewport()->unsetCursor();
}

void TreeImageListControl::setManualDragSource()
{
    // Qt's built-in drag is turned off so that dragging is driven by the list's own handlers.
    m_tree.setDragEnabled(false);
}

int TreeImageListControl::pointerScreenY() const
{
    // This is a global screen coordinate, not one relative to the list.
    return QCursor::pos().y();
}
