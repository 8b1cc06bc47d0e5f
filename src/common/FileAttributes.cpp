// SPDX-License-Identifier: Apache-2.0
#include "FileAttributes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>

int FileAttributesOf(const QString& path)
{
    return FileAttributesOf(QFile::encodeName(path));
}

int FileAttributesOf(const QByteArray& native)
{
    return FileAttributesAt(AT_FDCWD, native);
}

int FileAttributesAt(int dirFd, const QByteArray& native)
{
    // The path itself is examined first, without following a link, so that a link is reported as a
    // link.
    struct stat link {
    };
    // An empty path or an absent entry gives -1. A dangling link still passes here, because the
    // link itself exists.
    if (native.isEmpty() || ::fstatat(dirFd, native.constData(), &link, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    int attributes = 0;
    // The target starts as the entry's own stat, so anything that is not a link is classified from
    // that one call.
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
    // Only the owner's write bit counts, taken from the link's target when there is one. A 0444
    // regular file gives ReadOnly | Archive = 33.
    if (!(target.st_mode & S_IWUSR))
        attributes |= Attribute::ReadOnly;
    QByteArray name = native;
    // Trailing slashes go before the last name is taken, so "a/.cache/" counts as hidden. "/"
    // stays "/", its last name is empty, and it gets no Hidden.
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf('/') + 1);
    if (name.startsWith('.') && name != "." && name != "..")
        attributes |= Attribute::Hidden;
    return attributes;
}
