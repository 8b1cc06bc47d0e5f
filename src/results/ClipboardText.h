// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class ResultsView;
class UiServices;

// The rows to copy as column-aligned text: every cell but the last padded with
// spaces to its column's widest text (over all rows, copied or not) and followed
// by a tab; the line's trailing tab and spaces trimmed; CR LF after every line.
// Takes the marked rows, or every row when none is marked. No title line.
// Lets events run before every row and cell. Throws AppError when the list
// cannot be read.
QString ClipboardTextLayout(UiServices& ui, const ResultsView& results);

// Puts ClipboardTextLayout's text on the clipboard; leaves the clipboard alone
// when the list has no rows. Clipboard failures never leave it.
void CopyResultsToClipboard(UiServices& ui, const ResultsView& results);

// Empties the clipboard, up to 1000 attempts; never fails outward.
void ClearClipboardWithRetry(UiServices& ui);

// Places text on the clipboard, up to 1000 attempts; true when one succeeded.
// format 0 is the platform's plain text; the Windows text format codes
// (1, 7, 13) mean the same here, and no other format can hold a text.
// Never fails outward.
bool SetClipboardTextWithRetry(UiServices& ui, const QString& text, int format = 0);
