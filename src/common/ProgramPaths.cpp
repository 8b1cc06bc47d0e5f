// SPDX-License-Identifier: Apache-2.0
#include "ProgramPaths.h"

#include <QCoreApplication>

namespace
{
// Empty means no override, and ProgramFolder then asks Qt on each call.
QString g_programFolder;

// Keeps a lone "/": "/opt/app//" becomes "/opt/app", while "/" stays "/".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QString ProgramFolder()
{
    if (!g_programFolder.isEmpty())
        return g_programFolder;
    return withoutTrailingSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder)
{
    g_programFolder = withoutTrailingSlash(folder);
}
