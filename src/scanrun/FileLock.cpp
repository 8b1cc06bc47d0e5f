// SPDX-License-Identifier: Apache-2.0
#include "FileLock.h"

#include "UiServices.h"

#include <QFile>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
int lockOnce(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

void pause(int ms)
{
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
} // namespace

FileLock::FileLock(UiServices& ui, const QString& path, Target target, Kind kind, int pauseMs)
{
    // Close-on-exec: a decoder started while the lock is held must not keep
    // it after we let go. Non-blocking, so a FIFO in the file's place cannot
    // hold the open.
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NOCTTY | (target == Target::Folder ? O_DIRECTORY : O_NONBLOCK);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return;
    const int operation = kind == Kind::Shared ? LOCK_SH : LOCK_EX;
    // Polled rather than blocking, so window events keep running meanwhile.
    for (;;) {
        const int error = lockOnce(fd, operation);
        if (error == 0) {
            m_fd = fd;
            return;
        }
        if (error != EWOULDBLOCK) {
            // A file system without locks (ENOLCK, EINVAL, ...): the copies
            // then work as they always have, unguarded; that is no error.
            ::close(fd);
            return;
        }
        ui.pumpEvents();
        pause(pauseMs);
    }
}

FileLock::~FileLock()
{
    release();
}

bool FileLock::tryExclusive()
{
    if (m_fd < 0)
        return false;
    // Turning a shared lock into an exclusive one is not atomic anyway; giving
    // it up first means that of two holders trying at once, one succeeds.
    lockOnce(m_fd, LOCK_UN);
    if (lockOnce(m_fd, LOCK_EX) == 0)
        return true;
    release();
    return false;
}

void FileLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
