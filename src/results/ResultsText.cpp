// SPDX-License-Identifier: Apache-2.0
#include "ResultsText.h"

#include "SafeFileReplace.h"
#include "UiServices.h"
#include "Views.h"

namespace
{
const QChar Tab = QLatin1Char('\t');
const QString LineEnd = QStringLiteral("\r\n");
} // namespace

QString ResultsTextLayout(UiServices& ui, const ResultsView& results)
{
    QString text;
    // Bounds are taken once: a list emptied while events run makes the next
    // read fail instead of quietly producing a shorter file.
    const int columns = results.columnCount();
    for (int c = 1; c <= columns; ++c) {
        ui.pumpEvents();
        if (!results.cell(1, c).isEmpty())
            text += results.columnTitle(c) + Tab;
    }
    text += LineEnd;

    const int rows = results.rowCount();
    for (int r = 1; r <= rows; ++r) {
        ui.pumpEvents();
        for (int c = 1; c <= columns; ++c) {
            ui.pumpEvents();
            const QString value = results.cell(r, c);
            if (!value.isEmpty())
                text += value + Tab;
        }
        text += LineEnd;
    }
    return text;
}

void SaveResultsAsText(UiServices& ui, const ResultsView& results, const QString& path)
{
    ReplaceTextFile(ResultsTextLayout(ui, results), path);
}
