#include "FileAttributes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

int FileAttributesOf(const QString& path)
{
    return FileAttributesAt(AT_FDCWD, path);
}

int FileAttributesAt(int dirFd, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat link {
    };
    if (path.isEmpty() || ::fstatat(dirFd, native.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    int attributes = 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        attributes |= Attribute::ReparsePoint;
        // A dangling link keeps only its own marks.
        if (::fstatat(dirFd, native.constData(), &target, 0) != 0)
            target = link;
    }
    if (S_ISDIR(target.st_mode))
        attributes |= Attribute::Folder;
    else if (S_ISREG(target.st_mode))
        attributes |= Attribute::Archive;
    else if (!S_ISLNK(target.st_mode))
        attributes |= Attribute::System;
    if (!(target.st_mode & S_IWUSR))
        attributes |= Attribute::ReadOnly;
    QString name = path;
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") &&
        name != QLatin1String(".."))
        attributes |= Attribute::Hidden;
    return attributes;
}
