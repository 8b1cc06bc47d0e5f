#include "FileAttributes.h"

#include <QFile>
#include <sys/stat.h>

int FileAttributesOf(const QString& path)
{
    return FileAttributesOf(QFile::encodeName(path));
}

int FileAttributesOf(const QByteArray& native)
{
    struct stat link {};
    if (native.isEmpty() || ::lstat(native.constData(), &link) != 0)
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
    QByteArray name = native;
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf('/') + 1);
    if (name.startsWith('.') && name != "." && name != "..")
        attributes |= Attribute::Hidden;
    return attributes;
}
