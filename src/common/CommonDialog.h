// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class UiServices;

// The window's one file dialog, shared by adding images and saving results.
// Its properties persist between showings, as the program relies on.
class CommonDialog
{
public:
    QString FileName;
    long Flags = 0;
    QString DialogTitle;
    QString Filter; // "Description|*.a;*.b|Description|*.c|"
    int MaxFileSize = 30000;

    // Shows an open dialog. With several files chosen, FileName becomes the
    // folder, NUL, and the names each followed by NUL but the last. Files
    // from different folders (typed as full paths) are given as the folder
    // they all lie in and their paths below it, so that folder + "/" + name
    // is each one's own path. Returns false when cancelled (FileName then
    // unchanged). Throws AppError 20476 when the text would not fit in
    // MaxFileSize characters.
    bool ShowOpen(UiServices& ui);
    // Shows a save dialog proposing FileName as a dialog shows it; false
    // when cancelled.
    bool ShowSave(UiServices& ui);

    // What a dialog's name box shows of a name: the text before its first
    // NUL, so the folder of a multiple selection.
    static QString shownName(const QString& fileName);

    static constexpr long AllowMultiselect = 0x200;

    // "A (*.a;*.b)|*.a;*.b|B|*.c|" -> "A (*.a *.b);;B (*.c)"
    static QString qtFilter(const QString& filter);
};
