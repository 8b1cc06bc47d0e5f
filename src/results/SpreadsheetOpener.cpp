// SPDX-License-Identifier: Apache-2.0
#include "SpreadsheetOpener.h"

#include "AppError.h"
#include "SettingsStore.h"
#include "UiServices.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace
{
// The type that xdg-mime is asked about for a default program.
const QString XlsxMimeType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// A path names that file; a bare name is looked up on PATH. "" when not runnable.
QString runnable(const QString& program)
{
    // A name without a slash is looked up on PATH, and an empty result means it was not found.
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    // A path must name an executable regular file; a relative one such as "./calc" comes back as
    // an absolute path, so it does not depend on a later working folder.
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// True only when xdg-mime exists, exits normally with code 0 within the time limit, and prints a
// non-empty program name.
bool desktopHasXlsxDefault()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), XlsxMimeType});
    // A query answers at once; one that hangs must not freeze the window.
    if (!query.waitForFinished(5000)) {
        // After a kill, a short wait lets the process end before QProcess is destroyed.
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
           !query.readAllStandardOutput().trimmed().isEmpty();
}

// An empty path yields a Kind::None opener. That is how a variable or setting naming nothing
// runnable ends the search without trying anything else.
SpreadsheetOpener program(const QString& path, const QStringList& arguments = {})
{
    SpreadsheetOpener opener;
    if (!path.isEmpty()) {
        opener.kind = SpreadsheetOpener::Kind::Program;
        opener.program = path;
        opener.arguments = arguments;
    }
    return opener;
}
} // namespace

SpreadsheetOpener FindSpreadsheetOpener(const SettingsStore& settings)
{
    const QString chosen = qEnvironmentVariable(SpreadsheetOpenerVariable);
    // Even when the chosen program is not runnable, the result is returned here, and the setting
    // and LibreOffice are never consulted.
    if (!chosen.isEmpty())
        return program(runnable(chosen));
    const QString configured = settings.read(QLatin1String(SpreadsheetOpenerSetting), QString());
    if (!configured.isEmpty())
        return program(runnable(configured));
    // soffice is tried before libreoffice; the first one found wins.
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString office = QStandardPaths::findExecutable(QLatin1String(name));
        if (!office.isEmpty())
            return program(office, {QStringLiteral("--calc")});
    }
    SpreadsheetOpener opener;
    // A desktop opener has no program; OpenWorkbook hands the file's URL to the UI layer instead.
    if (desktopHasXlsxDefault())
        opener.kind = SpreadsheetOpener::Kind::Desktop;
    return opener;
}

void OpenWorkbook(UiServices& ui, const SpreadsheetOpener& opener, const QString& path)
{
    switch (opener.kind) {
    case SpreadsheetOpener::Kind::Program: {
        // The path goes after the opener's own arguments, as in "soffice --calc <path>".
        if (!QProcess::startDetached(opener.program, opener.arguments + QStringList{path}))
            throw AppError(
                QStringLiteral("Cannot start '%1' to show '%2'.").arg(opener.program, path));
        return;
    }
    case SpreadsheetOpener::Kind::Desktop:
        if (!ui.openUrl(QUrl::fromLocalFile(path)))
            throw AppError(QStringLiteral("The desktop cannot show '%1'.").arg(path));
        return;
    // None leaves the switch and reaches the throw below, so an opener that is not available
    // always fails here.
    case SpreadsheetOpener::Kind::None:
        break;
    }
    throw AppError(QStringLiteral("No spreadsheet program was found to show the workbook."));
}
