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

// A regular file, replaced only when complete.
class ReplacedFile : public DescriptorTarget
{
public:
    ReplacedFile(int fd, const QByteArray& temporary, const QByteArray& target,
                 const struct stat* old)
        : DescriptorTarget(fd, "'" + Shown(target) + "'"), m_temporary(temporary), m_target(target)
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
    ~ReplacedFile() override { abandon(); }
    QByteArray temporaryPath() const override { return m_temporary; }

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
        if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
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
            ::unlink(m_temporary.constData());
            m_temporary.clear();
        }
    }

private:
    QByteArray m_temporary;
    QByteArray m_target;
};

QByteArray FolderOf(const QByteArray& path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// The kernel's protected_symlinks, protected_fifos and protected_regular
// rules, followed whatever the system is set to: in a shared sticky folder,
// a link, FIFO or regular file is used only when it is ours or the folder
// owner's.
bool PlantedByAnother(const struct stat& entry, const QByteArray& folder)
{
    struct stat st {
    };
    if (::stat(folder.constData(), &st) != 0 || !SharedStickyFolder(st))
        return false;
    return entry.st_uid != ::geteuid() && entry.st_uid != st.st_uid;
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

// A FIFO or regular file that another user left in a shared folder.
QString CheckEntry(const QByteArray& path, const struct stat& st)
{
    if (!S_ISFIFO(st.st_mode) && !S_ISREG(st.st_mode))
        return QString();
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return QString(); // no name in a folder (a pipe behind /dev/stdout)
    if (!PlantedByAnother(st, FolderOf(QByteArray(resolved))))
        return QString();
    return QStringLiteral("'%1' belongs to another user and lies in a shared folder; it is "
                          "left alone")
        .arg(Shown(QByteArray(resolved)));
}
} // namespace

std::unique_ptr<OutputTarget> OutputTarget::open(const QByteArray& path, QString& error)
{
    if (path.isEmpty())
        return std::make_unique<StandardOutput>();

    QString refusal = CheckLinks(path);
    struct stat st {
    };
    const bool exists = ::stat(path.constData(), &st) == 0;
    if (refusal.isEmpty() && exists)
        refusal = CheckEntry(path, st);
    if (!refusal.isEmpty()) {
        error = QStringLiteral("Cannot write '%1': %2").arg(Shown(path), refusal);
        return nullptr;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = QStringLiteral("'%1' is a folder").arg(Shown(path));
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // Never replaced: as root, "-o /dev/null" must leave /dev/null a device.
        // What is opened must be what was checked.
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = QStringLiteral("Cannot write '%1': %2").arg(Shown(path), SystemError(errno));
            return nullptr;
        }
        struct stat opened {
        };
        if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
            ::close(fd);
            error = QStringLiteral("Cannot write '%1': it changed while it was opened")
                        .arg(Shown(path));
            return nullptr;
        }
        return std::make_unique<DirectTarget>(fd, path);
    }
    // A link to a regular file: the file it names is replaced, the link stays.
    // A link to nothing is itself replaced.
    QByteArray target = path;
    if (exists) {
        char resolved[PATH_MAX];
        if (::realpath(path.constData(), resolved))
            target = QByteArray(resolved);
    }
    const QByteArray folder = FolderOf(target);
    // A short name of its own: the target's name may already be as long as a
    // name can be.
    QByteArray temporary = folder + "/.quelmora-scan.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("Cannot create files in '%1': %2")
                    .arg(Shown(folder), SystemError(errno));
        return nullptr;
    }
    return std::make_unique<ReplacedFile>(fd, temporary, target, exists ? &st : nullptr);
}
