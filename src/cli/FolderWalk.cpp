// SPDX-License-Identifier: Apache-2.0
#include "FolderWalk.h"

#include "DirectoryReader.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder is known by device and inode, so the same folder reached again by another path or a
// link is recognized.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// Both numbers feed the hash, since inodes repeat across devices.
size_t qHash(const FolderId& id, size_t seed = 0)
{
    return ::qHash(quint64(id.device), seed) ^ ::qHash(quint64(id.inode), seed);
}

// One folder waiting in the breadth-first queue.
struct Pending {
    QByteArray path;
    QByteArray below; // the path below the folder given: "" for it, else "sub/"
    int depth;        // of the files inside: 1 for the folder given
};

QByteArray Reason(int error)
{
    return QByteArray(std::strerror(error));
}
} // namespace

bool HasWantedExtension(const QByteArray& name, const QStringList& extensions)
{
    // No extensions means every name matches.
    if (extensions.isEmpty())
        return true;
    for (const QString& ext : extensions) {
        const QByteArray suffix = '.' + ext.toUtf8();
        // The name must be longer than the suffix: "a.PNG" matches "png" through the ignored case,
        // but a file named just ".png" does not.
        if (name.size() > suffix.size() &&
            name.right(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsExcluded(const QByteArray& name, const QByteArray& below, bool folder,
                const QList<QByteArray>& patterns)
{
    for (const QByteArray& pattern : patterns) {
        QByteArray glob = pattern;
        // "name/" stands for folders only, as in fd and .gitignore.
        const bool foldersOnly = glob.size() > 1 && glob.endsWith('/');
        if (foldersOnly && !folder)
            continue;
        while (glob.size() > 1 && glob.endsWith('/'))
            glob.chop(1);
        if (!glob.contains('/')) {
            if (::fnmatch(glob.constData(), name.constData(), 0) == 0)
                return true;
            continue;
        }
        if (glob.startsWith('/'))
            glob.remove(0, 1);
        if (::fnmatch(glob.constData(), below.constData(), FNM_PATHNAME) == 0)
            return true;
    }
    return false;
}

// Trailing slashes are trimmed but a lone "/" is kept, so "pics/" yields "pics/a.png" and "/"
// yields "/a.png".
FolderWalkResult WalkFolder(const QByteArray& folder, const FolderWalkRules& rules)
{
    FolderWalkResult result;
    QByteArray top = folder;
    while (top.size() > 1 && top.endsWith('/'))
        top.chop(1);
    QSet<FolderId> entered;
    std::deque<Pending> pending{{top, QByteArray(), 1}};
    // A FIFO queue makes the walk breadth-first: all of one level's folders are read before any
    // below them.
    while (!pending.empty()) {
        const Pending here = std::move(pending.front());
        pending.pop_front();
        DirectoryReader reader(AT_FDCWD, here.path);
        struct stat st {
        };
        if (!reader.isOpen() || ::fstat(reader.fd(), &st) != 0) {
            // When the folder opened, fstat failed and set errno; otherwise the reader's own error
            // gives the reason.
            result.failures << here.path + ": " + Reason(reader.isOpen() ? errno : reader.error());
            continue;
        }
        // A link back to an ancestor (or the same folder reached twice)
        // would otherwise make the walk run on until the path limit.
        const FolderId id{st.st_dev, st.st_ino};
        if (entered.contains(id))
            continue;
        entered.insert(id);
        const int fd = reader.fd();
        // At the root the prefix is just "/", avoiding names like "//a.png".
        const QByteArray prefix = here.path == "/" ? QByteArray("/") : here.path + '/';
        QList<QByteArray> files;
        QList<QByteArray> folders;
        DirectoryEntry entry;
        while (reader.next(entry)) {
            const QByteArray& name = entry.name;
            struct stat item {
            };
            if (::fstatat(fd, name.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
                // Gone between the listing and the look: nothing to scan.
                if (errno != ENOENT)
                    result.failures << prefix + name + ": " + Reason(errno);
                continue;
            }
            const bool isLink = S_ISLNK(item.st_mode);
            // A link is followed only to learn what it points at; a dangling link is dropped
            // without a failure.
            if (isLink && ::fstatat(fd, name.constData(), &item, 0) != 0)
                continue; // a dangling link names nothing to scan
            const bool hidden = name.startsWith('.');
            // Excludes are tested before the type rules, and for a link the folder flag comes from
            // its target.
            if (!rules.excludes.isEmpty() &&
                IsExcluded(name, here.below + name, S_ISDIR(item.st_mode), rules.excludes))
                continue;
            if (S_ISDIR(item.st_mode)) {
                // Depth counts the folder being read, so with maxDepth 1 the top folder's
                // subfolders are never entered.
                if ((isLink && !rules.follow) ||
                    (rules.maxDepth >= 0 && here.depth >= rules.maxDepth))
                    continue;
                if (hidden && rules.noHidden) {
                    ++result.hiddenLeftOut;
                    continue;
                }
                folders << name;
            } else if (S_ISREG(item.st_mode) && HasWantedExtension(name, rules.extensions)) {
                // A hidden file is only counted as left out when it would otherwise have been
                // taken, so files with other extensions do not raise the count.
                if (hidden && rules.noHidden) {
                    ++result.hiddenLeftOut;
                    continue;
                }
                files << name;
            }
            // FIFOs, sockets and devices hold no image to read (and a FIFO
            // would block the decoder).
        }
        // A read error mid-listing is reported, but the entries read before it are still used.
        if (reader.error() != 0)
            result.failures << here.path + ": " + Reason(reader.error());
        // Both lists are sorted by bytes; queuing the subfolders sorted keeps the order of the
        // whole walk independent of the directory's own order.
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        for (const QByteArray& name : files)
            result.files << prefix + name;
        for (const QByteArray& name : folders)
            pending.push_back({prefix + name, here.below + name + '/', here.depth + 1});
    }
    return result;
}
