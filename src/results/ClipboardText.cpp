// SPDX-License-Identifier: Apache-2.0
#include "ClipboardText.h"

#include "UiServices.h"
#include "Views.h"

#include <QVector>

namespace
{
// Bounds both clipboard retries.
constexpr int ClipboardAttempts = 1000;

// An exception from an attempt counts as a plain failure, so the retry loop keeps going instead of
// passing it on.
template <class F> bool attemptQuietly(F&& attempt)
{
    try {
        return attempt();
    } catch (...) {
        return false;
    }
}

// Stops at the first success; after 1000 failures it answers false.
template <class F> bool retry(F&& attempt)
{
    bool done = false;
    for (int n = 0; n < ClipboardAttempts && !done; ++n)
        done = attemptQuietly(attempt);
    return done;
}

// Rows and columns here are numbered from 1.
bool anyRowMarked(const ResultsView& results, int rows)
{
    for (int r = 1; r <= rows; ++r)
        if (results.checked(r))
            return true;
    return false;
}
} // namespace

QString ClipboardTextLayout(UiServices& ui, const ResultsView& results)
{
    const int rows = results.rowCount();
    const int columns = results.columnCount();
    QVector<int> widths(columns, 0);
    // The first pass measures every row, including those not copied, so widths stay the same
    // whatever is marked.
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            ui.pumpEvents();
            widths[c - 1] = qMax(widths[c - 1], int(results.cell(r, c).size()));
        }
    }

    // Nothing in the program marks rows, and the user may not have either:
    // then the whole list is what the user means to copy.
    const bool copyAll = !anyRowMarked(results, rows);
    QString text;
    for (int r = 1; r <= rows; ++r) {
        ui.pumpEvents();
        // Once any row is marked, unmarked rows are left out.
        if (!copyAll && !results.checked(r))
            continue;
        for (int c = 1; c <= columns; ++c) {
            ui.pumpEvents();
            const QString value = results.cell(r, c);
            text += value;
            // A cell that grew since the width pass gets no padding.
            if (widths.at(c - 1) >= value.size())
                text += QString(widths.at(c - 1) - value.size(), QLatin1Char(' '));
            text += QLatin1Char('\t');
        }
        // Removes only the tab after the last cell; with no columns, no tab was added.
        if (columns > 0)
            text.chop(1);
        // Cells "ab" and "c" with widths 3 and 4 give "ab \tc   \t"; the chop and this trim leave
        // "ab \tc".
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
        text += QStringLiteral("\r\n");
    }
    return text;
}

void CopyResultsToClipboard(UiServices& ui, const ResultsView& results)
{
    // An empty list leaves the clipboard as it was.
    if (results.rowCount() == 0)
        return;
    const QString text = ClipboardTextLayout(ui, results);
    // The clipboard is cleared first; the answer of the set call is not used.
    ClearClipboardWithRetry(ui);
    SetClipboardTextWithRetry(ui, text, 0);
}

void ClearClipboardWithRetry(UiServices& ui)
{
    retry([&] { return ui.clearClipboard(); });
}

bool SetClipboardTextWithRetry(UiServices& ui, const QString& text, int format)
{
    // Any other format code is refused before a single attempt.
    constexpr int WindowsText = 1, WindowsOemText = 7, WindowsUnicodeText = 13;
    if (format != 0 && format != WindowsText && format != WindowsOemText &&
        format != WindowsUnicodeText)
        return false;
    return retry([&] { return ui.setClipboardText(text); });
}
