#include "OutputTarget.h"

#include <QFile>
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
} // namespace

std::unique_ptr<OutputTarget> OutputTarget::open(const QByteArray& path, QString& error)
{
    if (path.isEmpty())
        return std::make_unique<StandardOutput>();

    QByteArray target = path;
    struct stat st {
    };
    bool exists = ::stat(path.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = QStringLiteral("'%1' is a folder").arg(Shown(path));
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // Never replaced: as root, "-o /dev/null" must leave /dev/null a device.
        const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = QStringLiteral("Cannot write '%1': %2").arg(Shown(path), SystemError(errno));
            return nullptr;
        }
        return std::make_unique<DirectTarget>(fd, path);
    }
    // A link to a regular file: the file it names is replaced, the link stays.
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
