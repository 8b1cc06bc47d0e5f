// SPDX-License-Identifier: Apache-2.0
#include "AnyFilesOpenDialog.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <limits>

AnyFilesOpenDialog::AnyFilesOpenDialog(QWidget* parent, const QString& caption, bool multiSelect)
    : QFileDialog(parent, caption)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // The one mode whose Open button takes a name that does not exist; its
    // lists select one file only, so they are widened to several.
    setFileMode(QFileDialog::AnyFile);
    // A selection in the lists is written into the name box, which would cut
    // thousands of names at QLineEdit's default limit of 32,767 characters;
    // the caller's own limit is what must decide.
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setMaxLength(std::numeric_limits<int>::max());
    if (multiSelect) {
        for (const char* name : {"listView", "treeView"}) {
            if (auto* view = findChild<QAbstractItemView*>(QLatin1String(name)))
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
}

// The names of the name box: one name, or several each in double quotes
// ("a.png" "b.png"), as the dialog itself writes a multiple selection there;
// a name without a folder lies in the dialog's folder.
QStringList AnyFilesOpenDialog::typedFiles() const
{
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = edit ? edit->text() : QString();
    QStringList names;
    if (!text.contains(QLatin1Char('"'))) {
        names << text;
    } else {
        const QStringList pieces = text.split(QLatin1Char('"'));
        for (int i = 1; i < pieces.size(); i += 2)
            names << pieces.at(i);
    }
    QStringList paths;
    const QDir folder = directory();
    for (const QString& name : std::as_const(names)) {
        if (!name.isEmpty())
            paths << QDir::cleanPath(folder.absoluteFilePath(name));
    }
    return paths;
}

void AnyFilesOpenDialog::accept()
{
    // What the name box says counts: the list selects only the typed names
    // that exist, and Qt would then drop the others.
    QStringList chosen = typedFiles();
    if (chosen.isEmpty())
        chosen = selectedFiles();
    if (chosen.isEmpty())
        return;
    for (const QString& path : std::as_const(chosen)) {
        if (!QFileInfo(path).isDir())
            continue;
        // A folder among the names opens that folder, as in Qt's own modes.
        setDirectory(path);
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->clear();
        // Typing the folder's name selected it in the lists; left selected,
        // out of sight, it would stand first among the files picked next
        // and keep Open disabled.
        if (auto* view = findChild<QAbstractItemView*>(QStringLiteral("listView")))
            view->selectionModel()->clearSelection();
        return;
    }
    m_chosen = chosen;
    // Qt's AnyFile mode would take the first name only.
    QDialog::accept();
}
