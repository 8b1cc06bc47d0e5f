#include "CommonDialog.h"

#include "AppError.h"
#include "UiServices.h"

#include <QFileInfo>
#include <QRegularExpression>

QString CommonDialog::qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

bool CommonDialog::ShowOpen(UiServices& ui)
{
    FileDialogRequest request;
    request.title = DialogTitle;
    request.qtFilter = qtFilter(Filter);
    request.initialName = FileName;
    request.multiSelect = (Flags & AllowMultiselect) != 0;
    const QStringList chosen = ui.openFileDialog(request);
    if (chosen.isEmpty())
        return false;
    QString text;
    if (chosen.size() == 1) {
        text = chosen.first();
    } else {
        text = QFileInfo(chosen.first()).path();
        for (const QString& path : chosen)
            text += QChar(0) + QFileInfo(path).fileName();
    }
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
    request.initialName = FileName;
    const QString chosen = ui.saveFileDialog(request);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}
