#include "TempFolder.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

// Checks, on the open folder itself (no link followed, so nothing can be
// swapped between check and answer), that the path is a folder of ours, and
// closes it to others. "" when it is; otherwise why not.
QString claimOwnFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st {
        };
        if ((error == ELOOP || error == ENOTDIR) &&
            ::lstat(QFile::encodeName(folder).constData(), &st) == 0)
            return S_ISLNK(st.st_mode) ? QStringLiteral("a symbolic link")
                                       : QStringLiteral("not a folder");
        return systemText(error);
    }
    QString why;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0)
        why = systemText(errno);
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("owned by another user");
    else if ((st.st_mode & 0077) != 0 && ::fchmod(fd, 0700) != 0)
        why = systemText(errno);
    ::close(fd);
    return why;
}

// Creates the folder (mode 0700) unless it is there, then claims it.
QString makeOwnFolder(const QString& folder)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return systemText(errno);
    return claimOwnFolder(folder);
}
} // namespace

QString PerUserTempFolder()
{
    const QString cache =
        withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    const QString folder = cache + QStringLiteral("/tmp");
    // The cache location's own parents lie in the user's home: created as
    // any program creates them.
    QDir().mkpath(cache);
    const QString why = makeOwnFolder(folder);
    if (!why.isEmpty())
        throw AppError(QStringLiteral("Unsafe temporary folder '%1': %2").arg(folder, why),
                       ErrorNumber::PermissionDenied);
    return folder;
}

QString TempFolder()
{
    const QString configured = withoutTrailingSlash(qEnvironmentVariable("TEMP"));
    if (configured.isEmpty())
        return PerUserTempFolder();
    struct stat st {
    };
    if (::stat(QFile::encodeName(configured).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return configured;
    // The owner of a folder may rename anything in it, sticky bit or not.
    const bool trustedOwner = st.st_uid == ::geteuid() || st.st_uid == 0;
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (trustedOwner && !othersWrite)
        return configured;
    // In a sticky folder nobody else can rename or remove what is ours; in
    // any other folder others can write, our subfolder could be swapped
    // between a check and a use.
    if (trustedOwner && (st.st_mode & S_ISVTX) != 0) {
        const QString own = configured + QStringLiteral("/quelmora-") + QString::number(::getuid());
        if (makeOwnFolder(own).isEmpty())
            return own;
    }
    return PerUserTempFolder();
}

QString CreatePrivateFolder(const QString& prefix)
{
    const auto createIn = [&](const QString& parent) {
        QByteArray name = QFile::encodeName(parent + QLatin1Char('/') + prefix) + "XXXXXX";
        return ::mkdtemp(name.data()) ? QFile::decodeName(name) : QString();
    };
    QString why;
    try {
        const QString temp = TempFolder();
        const QString folder = createIn(temp);
        if (!folder.isEmpty())
            return folder;
        why = QStringLiteral("'%1': %2").arg(temp, systemText(errno));
    } catch (const AppError& error) {
        why = error.description();
    }
    // A temporary folder that cannot hold it (missing, full, not writable):
    // the per-user folder still can.
    const QString fallback = PerUserTempFolder();
    const QString folder = createIn(fallback);
    if (folder.isEmpty())
        throw AppError(QStringLiteral("Cannot create a working folder in '%1': %2 (and %3)")
                           .arg(fallback, systemText(errno), why),
                       ErrorNumber::PermissionDenied);
    return folder;
}
