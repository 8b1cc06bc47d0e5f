// SPDX-License-Identifier: Apache-2.0
#include "SpreadsheetApplication.h"

#include "AppError.h"
#include "WorkbookFile.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

namespace
{
// Returns the documents folder, creating it when needed, and throws when it is unknown or cannot
// be made, the latter with PathNotFound.
QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        throw AppError(QStringLiteral("The documents folder is not known."));
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("Cannot create the documents folder '%1'.").arg(folder),
                       ErrorNumber::PathNotFound);
    return folder;
}
} // namespace

SpreadsheetWorkbook& SpreadsheetWorkbooks::add()
{
    // Each book lives on the heap, so the returned reference stays valid as more are added.
    m_books.push_back(std::make_unique<SpreadsheetWorkbook>());
    return *m_books.back();
}

std::unique_ptr<SpreadsheetApplication>
SpreadsheetApplication::create(UiServices& ui, const SettingsStore& settings)
{
    SpreadsheetOpener opener = FindSpreadsheetOpener(settings);
    // Without a spreadsheet program, nothing is created and the caller gets the error.
    if (!opener.available())
        throw AppError(QStringLiteral("No spreadsheet program was found to show the workbook."));
    return std::unique_ptr<SpreadsheetApplication>(new SpreadsheetApplication(ui, opener));
}

void SpreadsheetApplication::setVisible(bool visible)
{
    m_visible = visible;
    // Hiding only records the flag.
    if (!visible)
        return;
    // Books are numbered from 1. A book is written once, so showing again adds no second file.
    for (int n = 1; n <= m_workbooks.count(); ++n) {
        SpreadsheetWorkbook& book = m_workbooks.item(n);
        if (book.written)
            continue;
        // If the folder lookup throws, this book stays unwritten; earlier books in the loop keep
        // their mark.
        const QString path = WriteNewWorkbookFile(book.ActiveSheet(), documentsFolder(),
                                                  QDateTime::currentDateTime());
        // The mark is set before opening, so a failed open does not make the next show write the
        // file again.
        book.written = true;
        m_files << path;
        OpenWorkbook(m_ui, m_opener, path);
    }
}
