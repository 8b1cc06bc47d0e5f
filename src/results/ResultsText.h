// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class ResultsView;
class UiServices;

// The results list as tab-separated text, exactly as the results file holds it
// before the file's own closing CR LF: a title line with the title of every
// column whose first-row cell is not empty, then one line per row with every
// non-empty cell followed by a tab; each line ends in CR LF. Empty cells add
// nothing, not even their tab. Lets events run before every title and cell.
// Throws AppError when the list cannot be read, e.g. when it has no rows.
QString ResultsTextLayout(UiServices& ui, const ResultsView& results);

// Writes ResultsTextLayout's text plus CR LF to path. An existing file is
// replaced only once the new one is complete. Throws AppError.
void SaveResultsAsText(UiServices& ui, const ResultsView& results, const QString& path);
