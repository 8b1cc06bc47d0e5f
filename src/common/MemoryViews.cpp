// SPDX-License-Identifier: Apache-2.0
#include "MemoryViews.h"

#include "AppError.h"

namespace
{
// Every bad position in these views throws this same AppError with SubscriptOutOfRange, so callers
// meet one error kind.
[[noreturn]] void outOfRange()
{
    throw AppError(QStringLiteral("Index out of bounds"), ErrorNumber::SubscriptOutOfRange);
}
} // namespace

// Positions are 1-based: position 1 is m_entries[0]. Both 0 and count() + 1 throw.
QString MemoryImageList::text(int position) const
{
    if (position < 1 || position > m_entries.size())
        outOfRange();
    return m_entries.at(position - 1);
}

void MemoryImageList::setText(int position, const QString& text)
{
    if (position < 1 || position > m_entries.size())
        outOfRange();
    m_entries[position - 1] = text;
}

// A selection past the new end is pulled back. With 3 entries and 3 selected, any removal leaves 2
// selected, and removing the only entry leaves 0.
void MemoryImageList::remove(int position)
{
    if (position < 1 || position > m_entries.size())
        outOfRange();
    m_entries.removeAt(position - 1);
    if (m_selected > m_entries.size())
        m_selected = m_entries.size();
}

QString MemoryResultsList::columnTitle(int column) const
{
    if (column < 1 || column > m_titles.size())
        outOfRange();
    return m_titles.at(column - 1);
}

void MemoryResultsList::checkRow(int row) const
{
    if (row < 1 || row > m_rows.size())
        outOfRange();
}

// A row can hold fewer cells than there are titles. A column within the titles but past the row's
// cells reads as empty text rather than throwing.
QString MemoryResultsList::cell(int row, int column) const
{
    checkRow(row);
    if (column < 1 || column > m_titles.size())
        outOfRange();
    const QStringList& cells = m_rows.at(row - 1).cells;
    return column <= cells.size() ? cells.at(column - 1) : QString();
}

bool MemoryResultsList::checked(int row) const
{
    checkRow(row);
    return m_rows.at(row - 1).checked;
}

// A new row holds only its first cell and starts unchecked. The returned number is the new row
// count, which is the row's 1-based position for setCell.
int MemoryResultsList::appendRow(const QString& text)
{
    m_rows.append(Row{{text}, false});
    return m_rows.size();
}

void MemoryResultsList::setCell(int row, int column, const QString& text)
{
    checkRow(row);
    if (column < 1 || column > m_titles.size())
        outOfRange();
    QStringList& cells = m_rows[row - 1].cells;
    // The row is padded with empty cells up to the column. Setting column 3 on a one-cell row
    // leaves column 2 empty.
    while (cells.size() < column)
        cells.append(QString());
    cells[column - 1] = text;
}

void MemoryResultsList::setChecked(int row, bool checked)
{
    checkRow(row);
    m_rows[row - 1].checked = checked;
}
