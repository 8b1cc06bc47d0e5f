#include "ProgramPaths.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString g_programFolder;

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

[[noreturn]] void refuse(const QString& folder, const QString& why)
{
    throw AppError(QStringLiteral("Unsafe temporary folder '%1': %2").arg(folder, why),
                   ErrorNumber::PermissionDenied);
}

// Makes sure the private subfolder exists, is a real folder, is ours and is
// closed to others.
QString privateSubfolder(const QString& shared)
{
    const QString folder = withoutTrailingSlash(shared) + QStringLiteral("/quelmora-") +
                           QString::number(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        refuse(folder, QString::fromLocal8Bit(strerror(errno)));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        refuse(folder, QString::fromLocal8Bit(strerror(errno)));
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode))
        refuse(folder, QStringLiteral("not a folder"));
    if (st.st_uid != ::getuid())
        refuse(folder, QStringLiteral("owned by another user"));
    if ((st.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0)
        refuse(folder, QString::fromLocal8Bit(strerror(errno)));
    return folder;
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

QString TempFolder()
{
    QString folder = qEnvironmentVariable("TEMP");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                 QStringLiteral("/tmp");
        QDir().mkpath(folder);
    }
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return privateSubfolder(folder);
    return folder;
}
