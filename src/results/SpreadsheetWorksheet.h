// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QVector>
#include <vector>

class SpreadsheetWorksheet;

// The worksheet of a workbook held in memory, as the export fills it and as
// the workbook file is written from it. Every step throws AppError on
// failure.

// A cell fetched from a worksheet (Cells(row, column)).
class SpreadsheetCell
{
public:
    SpreadsheetCell(SpreadsheetWorksheet& sheet, int row, int column)
        : m_sheet(&sheet), m_row(row), m_column(column)
    {
    }
    // The Value property; the text is always stored as text, never as a formula or number.
    void setValue(const QString& text);

private:
    SpreadsheetWorksheet* m_sheet;
    int m_row;
    int m_column;
};

// All columns of a worksheet (Columns).
class SpreadsheetColumns
{
public:
    explicit SpreadsheetColumns(SpreadsheetWorksheet& sheet) : m_sheet(&sheet) {}
    // Sizes every column that holds text to its longest line, in characters.
    void AutoFit();

private:
    SpreadsheetWorksheet* m_sheet;
};

class SpreadsheetWorksheet
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767; // characters a cell holds
    static constexpr double MaxColumnWidth = 255;

    // Cells(row, column) = text: addresses the cell and gives it its value at once.
    void setCells(int row, int column, const QString& text);
    SpreadsheetCell Cells(int row, int column);
    SpreadsheetColumns Columns() { return SpreadsheetColumns(*this); }

    // What the sheet holds, for writing it out. Positions from 1.
    int rowCount() const { return int(m_rows.size()); }
    int columnCount(int row) const { return int(m_rows.at(row - 1).size()); }
    const QString& text(int row, int column) const { return m_rows.at(row - 1).at(column - 1); }
    // 0 where AutoFit found nothing to size: the program's standard width.
    const QVector<double>& columnWidths() const { return m_widths; }

private:
    friend class SpreadsheetCell;
    friend class SpreadsheetColumns;
    static void checkPosition(int row, int column);
    void store(int row, int column, const QString& text);
    void autoFit();

    std::vector<std::vector<QString>> m_rows;
    QVector<double> m_widths;
};
