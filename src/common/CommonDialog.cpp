// SPDX-License-Identifier: Apache-2.0
#include "CommonDialog.h"

#include "AppError.h"
#include "UiServices.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace
{
bool liesIn(const QString& path, const QString& folder)
{
    // A path lies in a folder when it starts with it and goes on past a slash: /a/bc does not lie
    // in /a/b, and neither does the folder itself.
    if (path.size() <= folder.size() || !path.startsWith(folder))
        return false;
    // A folder already ending in a slash, such as /, needs no slash after it.
    return folder.endsWith(QLatin1Char('/')) || path.at(folder.size()) == QLatin1Char('/');
}

// The deepest folder that holds every one of the paths: the folder of them
// all when they share one.
QString sharedFolder(const QStringList& paths)
{
    // Starts at the first path's folder and climbs one parent at a time until each path lies in
    // it; /x/a/1.png and /x/b/2.png give /x.
    QString folder = QFileInfo(paths.first()).path();
    for (const QString& path : paths) {
        while (!liesIn(path, folder)) {
            const QString parent = QFileInfo(folder).path();
            // QFileInfo returns the same path when no parent is left, as at /, which ends the
            // climb.
            if (parent == folder)
                return folder;
            folder = parent;
        }
    }
    return folder;
}
} // namespace

QString CommonDialog::qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // A trailing "(...)" is dropped from each description, because the patterns are added back in
    // Qt's form and would otherwise show twice.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    // Description and patterns are taken in pairs; an odd last part, such as the empty one after a
    // trailing '|', is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

QString CommonDialog::shownName(const QString& fileName)
{
    return fileName.section(QChar(0), 0, 0);
}

bool CommonDialog::ShowOpen(UiServices& ui)
{
    FileDialogRequest request;
    request.title = DialogTitle;
    request.qtFilter = qtFilter(Filter);
    request.initialName = shownName(FileName);
    request.multiSelect = (Flags & AllowMultiselect) != 0;
    const QStringList chosen = ui.openFileDialog(request);
    if (chosen.isEmpty())
        return false;
    QString text;
    if (chosen.size() == 1) {
        text = chosen.first();
    } else {
        const QString folder = sharedFolder(chosen);
        // Skips the separating slash as well, unless the folder already ends in one, as / does.
        const int skip = folder.endsWith(QLatin1Char('/')) ? folder.size() : folder.size() + 1;
        text = folder;
        for (const QString& path : chosen)
            text += QChar(0) + path.mid(skip);
    }
    // The check comes before FileName is set, so on overflow FileName stays unchanged.
    if (text.size() > MaxFileSize)
        throw AppError(QStringLiteral("The FileName buffer is too small to store the selected "
                                      "file name(s)."),
                       ErrorNumber::DialogBufferTooSmall);
    FileName = text;
    return true;
}

bool CommonDialog::ShowSave(UiServices& ui)
{
    FileDialogRequest request;
    request.title = DialogTitle;
    request.qtFilter = qtFilter(Filter);
    request.initialName = shownName(FileName);
    const QString chosen = ui.saveFileDialog(request);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}
