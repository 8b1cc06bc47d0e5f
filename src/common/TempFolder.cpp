// SPDX-License-Identifier: Apache-2.0
#include "TempFolder.h"

#include "AppError.h"
#include "DirectoryReader.h"
#include "SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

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

bool trustedOwner(uid_t uid)
{
    return uid == ::geteuid() || uid == 0;
}

bool othersMayWrite(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// "" when no other user can change what the folder holds, bar the names
// they own themselves in a sticky folder; otherwise why they can.
QString whyOthersCanChange(const struct stat& st)
{
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (!trustedOwner(st.st_uid))
        return QStringLiteral("owned by another user");
    if (othersMayWrite(st) && !(st.st_mode & S_ISVTX))
        return QStringLiteral("writable by other users");
    return QString();
}

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

struct Walk {
    enum Kind { Open, Missing, Untrusted } kind = Untrusted;
    Descriptor folder;
    struct stat st {
    };
    QString why;
    QByteArray path; // the folder's own name, no link in it
    QByteArray rest; // Missing: the names from the missing one on
};

// Opens the folder from "/" one name at a time (O_PATH: a folder we may
// only pass through is enough), following no link except
// one of ours or root's, and checks each folder on the way: a folder above
// ours that another user could change lets them swap everything below it.
// ".." is taken as the kernel takes it, from the folder reached so far: after
// a link, that is the parent of the link's target, not of the link.
// Missing: a name on the way is absent (or no folder), in a folder only we
// or root can add names to, so nobody else can make it meanwhile.
void walkTo(const QString& path, Walk& walk)
{
    QString absolute = path;
    if (QDir::isRelativePath(absolute))
        absolute = QDir::currentPath() + QLatin1Char('/') + absolute;
    QList<QByteArray> pending = QFile::encodeName(absolute).split('/');
    const auto openRoot = [&] {
        walk.folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        walk.path.clear();
        if (walk.folder.get() < 0 || ::fstat(walk.folder.get(), &walk.st) != 0)
            walk.why = systemText(errno);
        else
            walk.why = whyOthersCanChange(walk.st);
        return walk.why.isEmpty();
    };
    walk.kind = Walk::Untrusted;
    if (!openRoot())
        return;
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        const int next = ::openat(walk.folder.get(), name.constData(),
                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            struct stat entry {
            };
            const bool found =
                ::fstatat(walk.folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
            if (found && S_ISLNK(entry.st_mode)) {
                // Only its owner (or the folder's) can replace a link here.
                if (!trustedOwner(entry.st_uid)) {
                    walk.why = QStringLiteral("a link made by another user");
                    return;
                }
                char target[PATH_MAX];
                const ssize_t n =
                    ::readlinkat(walk.folder.get(), name.constData(), target, sizeof target);
                if (n <= 0 || n >= ssize_t(sizeof target) || ++links > 40) {
                    walk.why = systemText(n < 0 ? errno : ELOOP);
                    return;
                }
                const QByteArray text(target, int(n));
                pending = text.split('/') + pending;
                if (text.startsWith('/') && !openRoot())
                    return;
                continue;
            }
            if (found || error == ENOENT) {
                if (SharedStickyFolder(walk.st)) {
                    walk.why = found ? QStringLiteral("not a folder")
                                     : QStringLiteral("missing in a folder shared by all users");
                    return;
                }
                walk.kind = Walk::Missing;
                walk.rest = (QList<QByteArray>{name} + pending).join('/');
                return;
            }
            walk.why = systemText(error);
            return;
        }
        walk.folder.reset(next);
        if (name == "..")
            walk.path.truncate(std::max(0, int(walk.path.lastIndexOf('/'))));
        else
            walk.path += '/' + name;
        if (::fstat(next, &walk.st) != 0) {
            walk.why = systemText(errno);
            return;
        }
        walk.why = whyOthersCanChange(walk.st);
        if (!walk.why.isEmpty())
            return;
    }
    walk.kind = Walk::Open;
}

// Folders chosen so far, each held open for the program's life: a path
// built on "/proc/self/fd/N" names the very folder that was checked, never
// whatever its name leads to later. Never closed, since paths handed out
// may still be in use.
std::mutex g_heldMutex;
std::map<std::pair<dev_t, ino_t>, int> g_held;

QString held(Descriptor& folder, const struct stat& st, const QByteArray& name)
{
    const std::lock_guard<std::mutex> lock(g_heldMutex);
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    auto found = g_held.find(key);
    if (found == g_held.end())
        found = g_held.emplace(key, folder.release()).first;
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(found->second);
    struct stat seen {
    };
    if (::stat(QFile::encodeName(path).constData(), &seen) == 0 && seen.st_dev == st.st_dev &&
        seen.st_ino == st.st_ino)
        return path;
    // No /proc, or it is closed to us (a process that changed its user is
    // not dumpable): the name, which no other user can change either.
    return name.isEmpty() ? QStringLiteral("/") : QFile::decodeName(name);
}

bool noexec(int fd)
{
    struct statvfs fs {
    };
    return ::fstatvfs(fd, &fs) == 0 && (fs.f_flag & ST_NOEXEC) != 0;
}

// Takes the open folder's subfolder of ours (mode 0700, not a link),
// making it when missing. "" when it is ours; otherwise why not.
QString claimSubfolder(Walk& walk, const QByteArray& name)
{
    if (::mkdirat(walk.folder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
        return systemText(errno);
    Descriptor sub(::openat(walk.folder.get(), name.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (sub.get() < 0) {
        const int error = errno;
        struct stat entry {
        };
        if (::fstatat(walk.folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(entry.st_mode))
            return S_ISLNK(entry.st_mode) ? QStringLiteral("a symbolic link")
                                          : QStringLiteral("not a folder");
        return systemText(error);
    }
    struct stat st {
    };
    if (::fstat(sub.get(), &st) != 0)
        return systemText(errno);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("owned by another user");
    if ((st.st_mode & 0077) != 0 && ::fchmod(sub.get(), 0700) != 0)
        return systemText(errno);
    st.st_mode &= ~0077;
    walk.folder.reset(sub.release());
    walk.st = st;
    walk.path += '/' + name;
    return QString();
}

void removeContents(int folder)
{
    DirectoryReader reader(folder);
    DirectoryEntry entry;
    while (reader.next(entry)) {
        const char* name = entry.name.constData();
        if (::unlinkat(folder, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        Descriptor sub(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.get() >= 0) {
            removeContents(sub.get());
            ::unlinkat(folder, name, AT_REMOVEDIR);
        }
    }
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
    Walk walk;
    walkTo(cache, walk);
    QString why = walk.why;
    if (walk.kind == Walk::Open)
        why = claimSubfolder(walk, "tmp");
    else if (walk.kind == Walk::Missing)
        why = QStringLiteral("cannot be made");
    if (!why.isEmpty())
        throw AppError(QStringLiteral("Unsafe temporary folder '%1': %2").arg(folder, why),
                       ErrorNumber::PermissionDenied);
    return held(walk.folder, walk.st, walk.path);
}

QString TempFolder()
{
    const QString configured = withoutTrailingSlash(qEnvironmentVariable("TEMP"));
    if (configured.isEmpty())
        return PerUserTempFolder();
    Walk walk;
    walkTo(configured, walk);
    // Missing, where only we or root could make it: kept, so that what
    // fails there is reported where it fails. By the name the walk found,
    // never the text given, whose ".." after a link the kernel takes
    // elsewhere.
    if (walk.kind == Walk::Missing)
        return QFile::decodeName(walk.path + '/' + walk.rest);
    if (walk.kind != Walk::Open)
        return PerUserTempFolder();
    // In a sticky folder nobody else can rename or remove what is ours.
    if (othersMayWrite(walk.st) &&
        !claimSubfolder(walk, "quelmora-" + QByteArray::number(::getuid())).isEmpty())
        return PerUserTempFolder();
    // The tool cannot run from a noexec mount.
    if (noexec(walk.folder.get()))
        return PerUserTempFolder();
    return held(walk.folder, walk.st, walk.path);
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

void RemovePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    Descriptor opened(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (opened.get() < 0)
        return;
    removeContents(opened.get());
    ::rmdir(path.constData());
}
