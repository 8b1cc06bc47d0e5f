// SPDX-License-Identifier: Apache-2.0
#include "ResultsButtons.h"

#include "ClipboardText.h"
#include "ErrorReport.h"
#include "FormContext.h"
#include "LocationTags.h"

void PushButton18_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::CopyResults));
    // Each step runs as its own numbered statement of the copy-results location.
    trap.run(106, [&] {
        form.ProgressBar1.setText(QStringLiteral("Copying text to clipboard.. please wait.."));
    });
    // The hourglass covers the copy and the message box, and the default pointer is restored
    // afterwards.
    trap.run(108, [&] { form.pointer.setPointer(Pointer::Hourglass); });
    // Copies the marked rows of ListView2, or all of them when none is marked.
    trap.run(110, [&] { CopyResultsToClipboard(form.ui, form.ListView2); });
    trap.run(112, [&] {
        form.ui.messageBox(
            QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where "
                           "you normally type and press Ctrl+V to paste the clipboard."),
            StylePlain);
    });
    trap.run(114, [&] { form.pointer.setPointer(Pointer::Default); });
    // Puts back the progress bar's resting text.
    trap.run(116, [&] { form.ProgressBar1.setText(QStringLiteral("Progress Bar")); });
}
