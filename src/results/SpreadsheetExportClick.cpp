// SPDX-License-Identifier: Apache-2.0
#include "ResultsButtons.h"

#include "ErrorReport.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "SpreadsheetApplication.h"

namespace
{
// The export's steps under one trap. Once a step fails the export ends there
// with that one report: every later step would fail as well, one box each.
class ExportSteps
{
public:
    // The trap gets the export's location tag, so every report from these steps names the
    // spreadsheet export.
    explicit ExportSteps(UiServices& ui) : m_trap(ui, QLatin1String(LocationTag::SpreadsheetExport))
    {
    }

    // The line number goes to the trap with the statement, so a report names the step that failed;
    // after a failure the statement is skipped without being run.
    template <class F> void run(int line, F&& statement)
    {
        if (!m_failed)
            m_failed = !m_trap.run(line, std::forward<F>(statement));
    }
    // A test that fails ends the export like a failed statement.
    template <class F> bool test(int line, F&& condition)
    {
        // Starts false so that a skipped or failed condition reads as false, and the caller never
        // takes the branch it guards.
        bool answer = false;
        run(line, [&] { answer = condition(); });
        return !m_failed && answer;
    }
    // The loops check this so that they stop once a step has failed, rather than skipping every
    // remaining step one by one.
    bool going() const { return !m_failed; }
    // For the statements that run whatever happened before.
    StatementTrap& trap() { return m_trap; }

private:
    StatementTrap m_trap;
    bool m_failed = false;
};

// Removes every '=' in the text, not only a leading one: "a=b=" becomes "ab".
QString withoutEqualsSigns(QString text)
{
    return text.remove(QLatin1Char('='));
}
} // namespace

// Creating the application is the test; it is released at once, so nothing is written or opened
// here.
bool SaveResultsAsExcelFileIsExcelInstalled(FormContext& form)
{
    bool answer = true;
    try {
        SpreadsheetApplication::create(form.ui, form.settings); // dropped at once
    } catch (...) {
        answer = false;
    }
    // The message box is in its own try so that a failure to show it still lets the function
    // return false.
    if (!answer) {
        try {
            form.ui.messageBox(QStringLiteral("Excel is not installed on this computer. You need "
                                              "to have it installed to use this software without "
                                              "error."),
                               StylePlain);
        } catch (...) {
        }
    }
    return answer;
}

void PushButton13_Click(FormContext& form)
{
    ExportSteps steps(form.ui);
    const ResultsView& list = form.ListView2;

    bool installed = true;
    // When the check fails, the user gets both this function's box and the one below.
    steps.run(100, [&] { installed = SaveResultsAsExcelFileIsExcelInstalled(form); });
    if (!installed) {
        steps.run(176, [&] {
            form.ui.messageBox(QStringLiteral("Excel is not installed on this computer. You need "
                                              "to have it installed to use this feature."),
                               StylePlain);
        });
        return;
    }
    // An empty list ends the export before the pointer changes, so there is nothing to restore.
    if (steps.test(108, [&] { return list.rowCount() == 0; }))
        return;
    steps.run(110, [&] { form.pointer.setPointer(Pointer::Hourglass); });

    // Later steps dereference these pointers unchecked; that holds only because a failed create or
    // add makes every later step skip.
    std::unique_ptr<SpreadsheetApplication> application;
    SpreadsheetWorkbook* workbook = nullptr;
    steps.run(112, [&] { application = SpreadsheetApplication::create(form.ui, form.settings); });
    steps.run(114, [&] { workbook = &application->Workbooks().add(); });

    // Title row: titles packed to the left, only where the first row has a value.
    int i = 0;
    int columns = 0;
    steps.run(116, [&] { i = 1; });
    steps.run(118, [&] { columns = list.columnCount(); });
    for (int c = 1; c <= columns && steps.going(); ++c) {
        // Events are pumped at every column and row so that the window keeps answering during a
        // long export.
        steps.run(120, [&] { form.ui.pumpEvents(); });
        if (steps.test(122, [&] { return c == 1; })) {
            if (steps.test(124, [&] { return !list.cell(1, c).isEmpty(); })) {
                steps.run(126,
                          [&] { workbook->ActiveSheet().setCells(1, i, list.columnTitle(c)); });
                steps.run(128, [&] { ++i; });
            }
        } else if (steps.test(130, [&] { return !list.cell(1, c).isEmpty(); })) {
            steps.run(132, [&] { workbook->ActiveSheet().setCells(1, i, list.columnTitle(c)); });
            steps.run(134, [&] { ++i; });
        }
    }

    // Data rows from sheet row 2, each row's non-empty texts packed to the left.
    int j = 0;
    int rows = 0;
    steps.run(138, [&] { j = 2; });
    steps.run(140, [&] { rows = list.rowCount(); });
    // Each list row takes one sheet row from row 2, even when all its cells are empty, because j
    // advances after the column loop whatever was written.
    for (int r = 1; r <= rows && steps.going(); ++r) {
        steps.run(142, [&] { form.ui.pumpEvents(); });
        steps.run(144, [&] { i = 1; });
        steps.run(146, [&] { columns = list.columnCount(); });
        for (int c = 1; c <= columns && steps.going(); ++c) {
            steps.run(148, [&] { form.ui.pumpEvents(); });
            // A first-column text is written unchanged, while texts in later columns lose their
            // equals signs.
            if (steps.test(150, [&] { return c == 1; })) {
                if (steps.test(152, [&] { return !list.cell(r, c).isEmpty(); })) {
                    steps.run(154, [&] {
                        SpreadsheetCell cell = workbook->ActiveSheet().Cells(j, i);
                        cell.setValue(list.cell(r, c));
                    });
                    steps.run(156, [&] { ++i; });
                }
            } else if (steps.test(158, [&] { return !list.cell(r, c).isEmpty(); })) {
                steps.run(160, [&] {
                    SpreadsheetCell cell = workbook->ActiveSheet().Cells(j, i);
                    cell.setValue(withoutEqualsSigns(list.cell(r, c)));
                });
                steps.run(162, [&] { ++i; });
            }
        }
        steps.run(166, [&] { ++j; });
    }

    // The widths are computed here, after every cell is stored; AutoFit sizes only what the sheet
    // holds when it runs.
    steps.run(170, [&] { workbook->ActiveSheet().Columns().AutoFit(); });
    // Showing the application is what writes the workbook to a file and opens it.
    steps.run(172, [&] { application->setVisible(true); });
    // Runs through the trap directly, outside the skip rule, so that the hourglass set earlier is
    // put back even after a failed step.
    steps.trap().run(174, [&] { form.pointer.setPointer(Pointer::Default); });
}
