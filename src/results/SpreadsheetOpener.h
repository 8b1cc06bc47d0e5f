// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

class SettingsStore;
class UiServices;

// The program that shows a finished workbook to the user.
struct SpreadsheetOpener {
    enum class Kind { None, Program, Desktop };
    Kind kind = Kind::None;
    QString program;       // Program: the executable
    QStringList arguments; // Program: arguments before the workbook's path

    bool available() const { return kind != Kind::None; }
};

// The environment variable and setting that name the opener program. It gets
// the workbook's path as its only argument. When set but not found, there is
// no opener: nothing else is tried.
constexpr const char* SpreadsheetOpenerVariable = "QUELMORA_SPREADSHEET_OPENER";
constexpr const char* SpreadsheetOpenerSetting = "SpreadsheetOpener";

// The environment variable, else the setting, else LibreOffice ("soffice" or
// "libreoffice" on PATH, with "--calc"), else the desktop's default program for
// .xlsx files (as xdg-mime reports it); Kind::None when there is none.
SpreadsheetOpener FindSpreadsheetOpener(const SettingsStore& settings);

// Starts the opener on the workbook, detached and without a shell, so the file
// name reaches it as one argument whatever it holds. Throws AppError.
void OpenWorkbook(UiServices& ui, const SpreadsheetOpener& opener, const QString& path);
