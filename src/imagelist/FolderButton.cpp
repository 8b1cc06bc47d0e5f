// SPDX-License-Identifier: Apache-2.0
#include "FolderButton.h"

#include "ErrorReport.h"
#include "FolderCollection.h"
#include "FormContext.h"
#include "LocationTags.h"

namespace
{
const QString ExtensionKey = QStringLiteral("Extension");
const QString LastFolderKey = QStringLiteral("LastFolder");
} // namespace

QString SelectFolder(UiServices& ui, const QString& title, const QString& start)
{
    return ui.browseForFolder(title, start);
}

void PushButton3_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::FolderCollection));
    QString extension, answer, folder;
    // The extension used last prefills the box, or "*" when none has been stored.
    trap.run(100, [&] { extension = form.settings.read(ExtensionKey, QStringLiteral("*")); });
    trap.run(100, [&] {
        answer = form.ui.inputBox(QStringLiteral("Enter file extension to load:\r\r(* for all "
                                                 "files, txt for all txt files, doc for all "
                                                 "doc files, etc.)"),
                                  extension);
    });
    // Only a non-empty answer replaces the remembered extension, and an empty one ends the handler
    // just below.
    trap.run(100, [&] {
        if (!answer.isEmpty())
            form.settings.write(ExtensionKey, answer);
    });
    if (trap.test(102, [&] { return answer.isEmpty(); }))
        return;
    QString lastFolder;
    // The folder picked last preselects the browser, and an empty start preselects none.
    trap.run(104, [&] { lastFolder = form.settings.read(LastFolderKey, QString()); });
    trap.run(104, [&] {
        folder = SelectFolder(form.ui, QStringLiteral("Please select folder:"), lastFolder);
    });
    if (trap.test(106, [&] { return folder.isEmpty(); }))
        return;
    QString picked;
    trap.run(333, [&] { picked = folder; });
    // The folder is remembered before the walk, so the next browse starts here even when adding
    // fails.
    trap.run(334, [&] { form.settings.write(LastFolderKey, picked); });
    trap.run(108, [&] { form.pointer.setPointer(Pointer::Hourglass); });
    // The answer becomes the pattern, so "png" gives "*.png" and "*" gives "*.*". Under this trap
    // each failing step of the walk is reported and the walk goes on, so the pointer is still set
    // back at 130.
    AddFolderTree(form.ui, form.ListView1, folder, QStringLiteral("*.") + answer, &trap);
    trap.run(130, [&] { form.pointer.setPointer(Pointer::Default); });
}
