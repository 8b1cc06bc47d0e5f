// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "SpreadsheetOpener.h"
#include "SpreadsheetWorksheet.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class SettingsStore;
class UiServices;

// The spreadsheet program as the export drives it, one automation step per
// call. The workbook is held in memory; making the application visible writes
// it to a new .xlsx file in the user's documents folder and opens it in the
// spreadsheet program, which then belongs to the user. Every step throws
// AppError on failure.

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
