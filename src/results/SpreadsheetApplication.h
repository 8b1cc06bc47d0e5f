// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "SpreadsheetOpener.h"

#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class SettingsStore;
class UiServices;
class SpreadsheetWorksheet;

// The spreadsheet program as the export drives it, one automation step per
// call. The workbook is held in memory; making the application visible writes
// it to a new .xlsx file in the user's documents folder and opens it in the
// spreadsheet program, which then belongs to the user. Every step throws
// AppError on failure.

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

class SpreadsheetWorkbook
{
public:
    SpreadsheetWorksheet& ActiveSheet() { return m_sheet; }
    bool written = false;

private:
    SpreadsheetWorksheet m_sheet;
};

class SpreadsheetWorkbooks
{
public:
    SpreadsheetWorkbook& add();
    int count() const { return int(m_books.size()); }
    SpreadsheetWorkbook& item(int position) { return *m_books.at(position - 1); }

private:
    std::vector<std::unique_ptr<SpreadsheetWorkbook>> m_books;
};

class SpreadsheetApplication
{
public:
    // Succeeds when a spreadsheet program is available to show the workbook.
    static std::unique_ptr<SpreadsheetApplication> create(UiServices& ui,
                                                          const SettingsStore& settings);

    SpreadsheetWorkbooks& Workbooks() { return m_workbooks; }
    // Visible = true: writes every workbook not yet shown to a new file and opens it.
    void setVisible(bool visible);
    bool Visible() const { return m_visible; }
    // The files written so far, in order.
    const QStringList& writtenFiles() const { return m_files; }

private:
    SpreadsheetApplication(UiServices& ui, SpreadsheetOpener opener)
        : m_ui(ui), m_opener(std::move(opener))
    {
    }

    UiServices& m_ui;
    SpreadsheetOpener m_opener;
    SpreadsheetWorkbooks m_workbooks;
    QStringList m_files;
    bool m_visible = false;
};
