// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDateTime>
#include <QString>

class SpreadsheetWorksheet;

// "Quelmora Results 2026-12-16 23-05-12.xlsx" in folder; with " (2)", " (3)"...
// before the extension for the later ones of the same second.
QString WorkbookFileName(const QString& folder, const QDateTime& when, int counter = 1);

// Writes the sheet as a new .xlsx file in folder, named by WorkbookFileName
// with the first counter whose file does not exist yet; an existing file is
// never replaced. Every value is written as a text. Returns the path.
// Throws AppError (and leaves no file behind) when the file cannot be written.
QString WriteNewWorkbookFile(const SpreadsheetWorksheet& sheet, const QString& folder,
                             const QDateTime& when);
