// SPDX-License-Identifier: Apache-2.0
#include "SpreadsheetWorksheet.h"

#include "AppError.h"

namespace
{
// Low surrogates are skipped, so a surrogate pair counts as one character: "a" followed by an
// emoji counts 2, not 3.
int characterCount(const QString& text)
{
    int count = 0;
    for (const QChar ch : text)
        if (!ch.isLowSurrogate())
            ++count;
    return count;
}

// Gives the longest run of characters between line breaks, counting surrogate pairs once:
// "ab\ncde" gives 3. A "\r\n" simply resets the count twice.
int longestLine(const QString& text)
{
    int longest = 0;
    int current = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            current = 0;
        } else if (!ch.isLowSurrogate()) {
            longest = qMax(longest, ++current);
        }
    }
    return longest;
}
} // namespace

// Goes through store, so a value set on a fetched cell gets the same position and length checks as
// setCells.
void SpreadsheetCell::setValue(const QString& text)
{
    m_sheet->store(m_row, m_column, text);
}

void SpreadsheetColumns::AutoFit()
{
    m_sheet->autoFit();
}

void SpreadsheetWorksheet::checkPosition(int row, int column)
{
    // Rows and columns count from 1; zero or a negative value is rejected as well as too large a
    // one.
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        throw AppError(
            QStringLiteral("Cell (%1, %2) is outside the worksheet.").arg(row).arg(column),
            ErrorNumber::SubscriptOutOfRange);
}

void SpreadsheetWorksheet::setCells(int row, int column, const QString& text)
{
    store(row, column, text);
}

SpreadsheetCell SpreadsheetWorksheet::Cells(int row, int column)
{
    // The address is checked at fetch time, so a bad cell fails before any value is given.
    checkPosition(row, column);
    return SpreadsheetCell(*this, row, column);
}

void SpreadsheetWorksheet::store(int row, int column, const QString& text)
{
    checkPosition(row, column);
    // Both checks come before anything grows, so a rejected store leaves the sheet unchanged.
    if (characterCount(text) > MaxTextLength)
        throw AppError(QStringLiteral("The text for cell (%1, %2) is longer than the %3 "
                                      "characters a cell can hold.")
                           .arg(row)
                           .arg(column)
                           .arg(MaxTextLength));
    // Rows are jagged: each row is only as long as its furthest stored column, and the gaps hold
    // empty strings that the writer skips.
    if (int(m_rows.size()) < row)
        m_rows.resize(row);
    std::vector<QString>& cells = m_rows[row - 1];
    if (int(cells.size()) < column)
        cells.resize(column);
    cells[column - 1] = text;
}

void SpreadsheetWorksheet::autoFit()
{
    QVector<int> longest;
    // A column's width is set by its longest line in any row; rows shorter than others simply
    // contribute nothing to the columns they lack.
    for (const std::vector<QString>& cells : m_rows) {
        if (longest.size() < int(cells.size()))
            longest.resize(int(cells.size()));
        for (int c = 0; c < int(cells.size()); ++c)
            longest[c] = qMax(longest[c], longestLine(cells[c]));
    }
    // Recomputed from scratch on each call. A column whose texts are all empty keeps 0, which
    // means the standard width.
    m_widths = QVector<double>(longest.size(), 0);
    // Example: a longest line of 10 gives a width of 11, and one of 300 is capped at 255.
    for (int c = 0; c < longest.size(); ++c)
        if (longest[c] > 0)
            m_widths[c] = qMin(MaxColumnWidth, longest[c] + 1.0); // a little air, like AutoFit
}
