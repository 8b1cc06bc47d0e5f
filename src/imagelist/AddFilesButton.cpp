// SPDX-License-Identifier: Apache-2.0
#include "AddFilesButton.h"

#include "AppError.h"
#include "ErrorReport.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "PathRoutines.h"

void PushButton1_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::AddFiles));
    CommonDialog& dialog = form.CommonDialog1;
    trap.run(100, [&] { dialog.FileName = QString(); });
    trap.run(102, [&] { dialog.Flags = 2621953; });
    trap.run(104, [&] {
        dialog.DialogTitle =
            QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
    });
    trap.run(106, [&] {
        dialog.Filter =
            QStringLiteral("All Pictures (*.bmp;*.jpg;*.gif;*.png)|*.bmp;*.jpg;*.gif;*.png");
    });
    // A too-small buffer means the selection did not fit, so the user is pointed to the "Add All"
    // button and nothing is added. Any other failure is reported under 108, and the handler goes
    // on to test FileName.
    try {
        dialog.ShowOpen(form.ui);
    } catch (const AppError& e) {
        if (e.number() == ErrorNumber::DialogBufferTooSmall) {
            form.ui.messageBox(QStringLiteral("You've selected too many files to add.\r\r"
                                              "Please try adding via the \"Add All\" button."));
            return;
        }
        trap.report(e.description(), 108);
    } catch (const std::exception& e) {
        trap.report(QString::fromLocal8Bit(e.what()), 108);
    }
    // This is also reached after a reported dialog failure, and an empty name ends the handler
    // there.
    if (trap.test(110, [&] { return dialog.FileName.isEmpty(); }))
        return;
    // One chosen file comes as its full path; several as the folder, then
    // each name, separated by NUL.
    QStringList pieces;
    trap.run(112, [&] { pieces = dialog.FileName.split(QChar(0), Qt::KeepEmptyParts); });
    // A single piece is already a full path, so it is appended as it came, without
    // NormalizeBackslashes.
    if (trap.test(114, [&] { return pieces.size() == 1; })) {
        QString piece;
        trap.run(116, [&] { piece = pieces.at(0); });
        trap.run(118, [&] { form.ListView1.append(piece); });
        return;
    }
    // A non-empty name splits into at least one piece, and a single piece has returned above, so
    // here pieces[0] is the folder.
    if (!trap.test(120, [&] { return pieces.size() > 1; }))
        return;
    int first = 1, last = 0;
    trap.run(122, [&] { first = 1; });
    // Example: "/pics", NUL, "a.png", NUL, "b.png" gives the pieces /pics, a.png and b.png. The
    // loop then runs i from 1 to 2 and appends /pics/a.png and /pics/b.png in the dialog's order.
    trap.run(124, [&] { last = pieces.size() - 1; });
    for (int i = first; i <= last; ++i) { // 126, 134
        QString joined, normalized;
        trap.run(128, [&] { joined = pieces.at(0) + QLatin1Char('/') + pieces.at(i); });
        // A folder at the top ("/") would otherwise give "//name".
        trap.run(130, [&] { normalized = NormalizeBackslashes(joined); });
        trap.run(132, [&] { form.ListView1.append(normalized); });
    }
}
