#include "FileAttributes.h"

#include <QFile>
#include <sys/stat.h>

int FileAttributesOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (path.isEmpty() || ::lstat(native.constData(), &link) != 0)
        return -1;
    int attributes = 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        attributes |= Attribute::ReparsePoint;
        // A dangling link keeps only its own marks.
        if (::stat(native.constData(), &target) != 0)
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
