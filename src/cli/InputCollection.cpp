/*
 * Turns each command-line input into entries of the image list: a path that is not a folder is
 * appended as it stands, while a folder's tree is searched with the extension pattern, and a
 * failed search is reported through ui without stopping the remaining inputs.
 */
#include "InputCollection.h"

#include "AppError.h"
#include "UiServices.h"
#include "Views.h"
#include "imagelist/FolderCollection.h"

#include <QDir>
#include <QFileInfo>

bool CollectInputs(UiServices& ui, ImageListView& list, const QStringList& inputs,
                   const QString& extension)
{
    bool complete = true;
    const QString pattern = QStringLiteral("*.") + extension;
    for (const QString& input : inputs) {
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(input));
        if (!QFileInfo(path).isDir()) {
            list.append(path);
            continue;
        }
        try {
            AddFolderTree(ui, list, path, pattern);
        } catch (const AppError& e) {
            ui.messageBox(QStringLiteral("Cannot search '%1': %2").arg(path, e.description()));
            complete = false;
        }
    }
    return complete;
}
