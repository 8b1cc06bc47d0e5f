// SPDX-License-Identifier: Apache-2.0
#include "OutputTarget.h"

#include "SharedFolder.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
constexpr int BufferSize = 1 << 16;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Shown(const QByteArray& path)
{
    return QFile::decodeName(path);
}

bool WriteAll(int fd, const char* data, qsizetype size, int& error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Buffered writing to a descriptor; a failure sticks.
class DescriptorTarget : public OutputTarget
{
public:
    DescriptorTarget(int fd, QString name) : m_fd(fd), m_name(std::move(name)) {}

    bool write(const QByteArray& bytes) override
    {
        if (!m_error.isEmpty())
            return false;
        m_buffer += bytes;
        return m_buffer.size() < BufferSize || flushBuffer();
    }
    bool isTerminal() const override { return ::isatty(m_fd) == 1; }
    bool flush() override { return flushBuffer(); }

protected:
    bool flushBuffer()
    {
        if (!m_error.isEmpty())
            return false;
        int error = 0;
        if (!WriteAll(m_fd, m_buffer.constData(), m_buffer.size(), error)) {
            fail(error);
            return false;
        }
        m_buffer.clear();
        return true;
    }
    void fail(int error)
    {
        m_errorNumber = error;
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_name, SystemError(error));
    }
    // Closes the descriptor once; a failed close (a late write error on some
    // file systems) is a failed write.
    bool closeDescriptor()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            fail(errno);
            return false;
        }
        return true;
    }

    int m_fd;
    QString m_name;
    QByteArray m_buffer;
};

class StandardOutput : public DescriptorTarget
{
public:
    StandardOutput() : DescriptorTarget(STDOUT_FILENO, QStringLiteral("the results")) {}
    bool finish() override { return flushBuffer(); }
    void abandon() override { flushBuffer(); }
};

// A FIFO or device: what is written goes straight in.
class DirectTarget : public DescriptorTarget
{
public:
    DirectTarget(int fd, const QByteArray& path) : DescriptorTarget(fd, "'" + Shown(path) + "'") {}
    ~DirectTarget() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool finish() override { return flushBuffer() && closeDescriptor(); }
    void abandon() override {}
};

// A regular file, replaced only when complete: the new file is made in the
// target's folder, reached through a descriptor held from the start, and put
// in place by a rename within that folder. Whatever lies at the name then is
// replaced as a name, never followed.
class ReplacedFile : public DescriptorTarget
{
public:
    ReplacedFile(int folder, int fd, const QByteArray& temporary, const QByteArray& name,
                 const QByteArray& shownName, const struct stat* old)
        : DescriptorTarget(fd, "'" + Shown(shownName) + "'"), m_folder(folder),
          m_temporary(temporary), m_name(name)
    {
        // The new file keeps the old one's permissions and, where allowed,
        // its owner; a new name gets what the umask leaves of 0666.
        if (old) {
            ::fchmod(fd, old->st_mode & 07777);
            if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
                // Not the owner: the file becomes ours, as any editor's would.
            }
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
        }
    }
    ~ReplacedFile() override
    {
        abandon();
        ::close(m_folder);
    }
    // Through the folder's descriptor, so that the signal handler removes
    // the very file made here.
    QByteArray temporaryPath() const override
    {
        return "/proc/self/fd/" + QByteArray::number(m_folder) + '/' + m_temporary;
    }

    bool finish() override
    {
        if (!flushBuffer())
            return false;
        if (::fsync(m_fd) != 0 && errno != EINVAL) {
            fail(errno);
            return false;
        }
        if (!closeDescriptor())
            return false;
        if (::renameat(m_folder, m_temporary.constData(), m_folder, m_name.constData()) != 0) {
            fail(errno);
            return false;
        }
        m_temporary.clear();
        return true;
    }
    void abandon() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_temporary.isEmpty()) {
            ::unlinkat(m_folder, m_temporary.constData(), 0);
            m_temporary.clear();
        }
    }

private:
    int m_folder;
    QByteArray m_temporary;
    QByteArray m_name;
};

QByteArray FolderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Whether the folder open at fd is shared and sticky, and the entry neither
// ours nor its owner's: the kernel's protected_symlinks, protected_fifos and
// protected_regular rules, followed whatever the system is set to.
bool PlantedByAnotherIn(int folder, const struct stat& entry)
{
    struct stat st {
    };
    if (::fstat(folder, &st) != 0 || !SharedStickyFolder(st))
        return false;
    return entry.st_uid != ::geteuid() && entry.st_uid != st.st_uid;
}

bool PlantedByAnother(const struct stat& entry, const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool planted = PlantedByAnotherIn(fd, entry);
    ::close(fd);
    return planted;
}

// Follows the path's links by hand, so that the rules above apply to every
// link on the way as the kernel would apply them. "" when none breaks them;
// what the path then leads to is left to the kernel (which also knows /proc's
// links, whose text is no path).
QString CheckLinks(const QByteArray& given)
{
    QList<QByteArray> pending = given.split('/');
    QByteArray done;
    if (!given.startsWith('/')) {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return SystemError(errno);
        done = cwd;
        if (done == "/")
            done.clear();
    }
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            done = done.left(std::max(0, int(done.lastIndexOf('/'))));
            continue;
        }
        const QByteArray folder = done.isEmpty() ? QByteArray("/") : done;
        const QByteArray next = done + '/' + part;
        struct stat st {
        };
        if (::lstat(next.constData(), &st) != 0)
            return QString(); // a new name, or a path that fails where it is used
        if (!S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (PlantedByAnother(st, folder))
            return QStringLiteral("'%1' is a link another user made in a shared folder; it is "
                                  "not followed")
                .arg(Shown(next));
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(next.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size() || ++links > 40)
            return QString(); // the kernel says what is wrong with it
        target.truncate(int(n));
        if (target.startsWith('/'))
            done.clear();
        pending = target.split('/') + pending;
    }
    return QString();
}

// The name a descriptor was opened by, when it has one in a folder.
QByteArray NameOfDescriptor(int fd)
{
    QByteArray name(PATH_MAX, '\0');
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), name.data(), size_t(name.size()));
    if (n <= 0 || n >= name.size() || name.at(0) != '/')
        return QByteArray(); // a pipe behind /dev/stdout, or no /proc
    name.truncate(int(n));
    return name.endsWith(" (deleted)") ? QByteArray() : name;
}

// Where the results go: a name in a folder held open, found one step at a
// time so that each step is checked on what was opened, not on a name.
struct Place {
    int folder = -1;     // the folder holding name
    QByteArray shown;    // the folder's name, for messages
    QByteArray name;     // the entry's name in it
    QByteArray display;  // the whole path, for messages
    bool exists = false; // false: a new name (or a link to nothing)
    struct stat st {
    };               // what lies there, when it exists
    int object = -1; // a FIFO or device reached through a link (O_PATH)

    ~Place()
    {
        if (folder >= 0)
            ::close(folder);
        if (object >= 0)
            ::close(object);
    }
    bool openFolder(const QByteArray& path)
    {
        if (folder >= 0)
            ::close(folder);
        shown = FolderOf(path);
        name = path.mid(path.lastIndexOf('/') + 1);
        folder = ::open(shown.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return folder >= 0;
    }
};

// Finds where path leads. "" when the place is fine to write; otherwise why
// not. A link at the end is followed only when nobody else can swap it.
QString Locate(const QByteArray& path, Place& place)
{
    QByteArray given = path;
    while (given.size() > 1 && given.endsWith('/'))
        given.chop(1);
    place.display = path;
    if (!place.openFolder(given))
        return QStringLiteral("cannot reach '%1': %2").arg(Shown(place.shown), SystemError(errno));
    for (int links = 0; links <= 40; ++links) {
        if (place.name.isEmpty() || place.name == "." || place.name == "..")
            return QStringLiteral("it is a folder");
        if (::fstatat(place.folder, place.name.constData(), &place.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return SystemError(errno);
            place.exists = false;
            return QString();
        }
        const QByteArray at = place.shown + '/' + place.name;
        if (S_ISDIR(place.st.st_mode))
            return QStringLiteral("it is a folder");
        if (!S_ISLNK(place.st.st_mode)) {
            place.exists = true;
            if ((S_ISREG(place.st.st_mode) || S_ISFIFO(place.st.st_mode)) &&
                PlantedByAnotherIn(place.folder, place.st))
                return QStringLiteral("'%1' belongs to another user and lies in a shared folder; "
                                      "it is left alone")
                    .arg(Shown(at));
            return QString();
        }
        // A link in a shared folder is followed only when it is ours: even
        // the folder's owner could point it elsewhere between our look and
        // our write.
        struct stat folder {
        };
        if (::fstat(place.folder, &folder) == 0 && SharedStickyFolder(folder) &&
            place.st.st_uid != ::geteuid())
            return QStringLiteral("'%1' is a link another user made in a shared folder; it is "
                                  "not followed")
                .arg(Shown(at));
        const int object = ::openat(place.folder, place.name.constData(), O_PATH | O_CLOEXEC);
        if (object < 0) {
            if (errno != ENOENT)
                return SystemError(errno);
            // A link to nothing is itself replaced.
            place.exists = false;
            return QString();
        }
        struct stat st {
        };
        const QByteArray target = NameOfDescriptor(object);
        if (::fstat(object, &st) != 0 || (S_ISREG(st.st_mode) && target.isEmpty())) {
            const int error = errno;
            ::close(object);
            return SystemError(error ? error : ENOENT);
        }
        if (target.isEmpty() || !S_ISREG(st.st_mode)) {
            // A FIFO or device (or a pipe behind /dev/stdout): written to as
            // it was found. The rules for what lies in a shared folder hold
            // for it too.
            place.exists = true;
            place.st = st;
            place.object = object;
            if (S_ISDIR(st.st_mode))
                return QStringLiteral("it is a folder");
            if (!target.isEmpty() && S_ISFIFO(st.st_mode) && PlantedByAnother(st, FolderOf(target)))
                return QStringLiteral("'%1' belongs to another user and lies in a shared folder; "
                                      "it is left alone")
                    .arg(Shown(target));
            return QString();
        }
        // A link to a regular file: the file it names is replaced, the link
        // stays. Its own folder is looked at as the first was.
        ::close(object);
        const QString refusal = CheckLinks(target);
        if (!refusal.isEmpty())
            return refusal;
        place.display = target;
        if (!place.openFolder(target))
            return QStringLiteral("cannot reach '%1': %2")
                .arg(Shown(place.shown), SystemError(errno));
    }
    return SystemError(ELOOP);
}

// A new file of our own in the folder, under a name nobody else can have
// made first.
int CreateTemporary(int folder, QByteArray& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[8];
        if (::getentropy(random, sizeof random) != 0)
            return -1;
        name = ".quelmora-scan.";
        for (const unsigned char r : random)
            name += letters[r % (sizeof letters - 1)];
        const int fd = ::openat(folder, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}
} // namespace

std::unique_ptr<OutputTarget> OutputTarget::open(const QByteArray& path, QString& error)
{
    if (path.isEmpty())
        return std::make_unique<StandardOutput>();

    Place place;
    QString refusal = CheckLinks(path);
    if (refusal.isEmpty())
        refusal = Locate(path, place);
    if (!refusal.isEmpty()) {
        error = refusal == QLatin1String("it is a folder")
                    ? QStringLiteral("'%1' is a folder").arg(Shown(path))
                    : QStringLiteral("Cannot write '%1': %2").arg(Shown(path), refusal);
        return nullptr;
    }
    if (place.exists && !S_ISREG(place.st.st_mode)) {
        // Never replaced: as root, "-o /dev/null" must leave /dev/null a
        // device. What is opened is what was looked at, never a name that
        // may lead elsewhere by now.
        int fd = -1;
        if (place.object >= 0) {
            const QByteArray again = "/proc/self/fd/" + QByteArray::number(place.object);
            fd = ::open(again.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        } else {
            fd = ::openat(place.folder, place.name.constData(),
                          O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
        }
        if (fd < 0) {
            error = QStringLiteral("Cannot write '%1': %2").arg(Shown(path), SystemError(errno));
            return nullptr;
        }
        struct stat opened {
        };
        if (::fstat(fd, &opened) != 0 || opened.st_dev != place.st.st_dev ||
            opened.st_ino != place.st.st_ino || opened.st_uid != place.st.st_uid) {
            ::close(fd);
            error = QStringLiteral("Cannot write '%1': it changed while it was opened")
                        .arg(Shown(path));
            return nullptr;
        }
        return std::make_unique<DirectTarget>(fd, path);
    }
    QByteArray temporary;
    const int fd = CreateTemporary(place.folder, temporary);
    if (fd < 0) {
        error = QStringLiteral("Cannot create files in '%1': %2")
                    .arg(Shown(place.shown), SystemError(errno));
        return nullptr;
    }
    const int folder = std::exchange(place.folder, -1);
    return std::make_unique<ReplacedFile>(folder, fd, temporary, place.name, place.display,
                                          place.exists ? &place.st : nullptr);
}
