// SPDX-License-Identifier: Apache-2.0
#include "ResultsButtons.h"

#include "ErrorReport.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "ResultsText.h"

void PushButton7_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::SaveResultsText));
    CommonDialog& dialog = form.CommonDialog1;
    // The same flags as the image dialog: no overwrite prompt among them.
    trap.run(106, [&] { dialog.Flags = 2621953; });
    trap.run(108, [&] { dialog.DialogTitle = QStringLiteral("Save List"); });
    trap.run(110, [&] {
        dialog.Filter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
    });
    // The shared dialog still holds its last name (perhaps an image the open
    // dialog returned), so only the answer of ShowSave tells a cancel apart.
    bool chosen = false;
    trap.run(112, [&] { chosen = dialog.ShowSave(form.ui); });
    QString path;
    trap.run(114, [&] { path = dialog.FileName; });
    if (trap.test(116, [&] { return !chosen || path.isEmpty(); }))
        return;
    trap.run(118, [&] { form.pointer.setPointer(Pointer::Hourglass); });
    trap.run(120, [&] { SaveResultsAsText(form.ui, form.ListView2, path); });
    trap.run(122, [&] { form.pointer.setPointer(Pointer::Default); });
}
