#include "ImageLoading.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

LoadedImage Failure(ExitCode status, const QString& error)
{
    LoadedImage result;
    result.status = status;
    result.error = error;
    return result;
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Opens without blocking (a FIFO with no writer would otherwise hang us) and
// checks the type on the descriptor itself, so the file cannot be swapped
// between the check and the read.
int OpenRegularFile(const QByteArray& path, QString* error, qint64* size)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the image: ") + SystemError(errno);
        return -1;
    }
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = S_ISDIR(info.st_mode) ? QStringLiteral("the path names a folder, not an image")
                                       : QStringLiteral("the path names no regular file");
        ::close(fd);
        return -1;
    }
    *size = info.st_size;
    return fd;
}

} // namespace

LoadedImage LoadImageSafely(const QByteArray& path)
{
    QString error;
    qint64 size = 0;
    const int fd = OpenRegularFile(path, &error, &size);
    if (fd < 0)
        return Failure(ExitUnreadable, error);
    if (size == 0) {
        ::close(fd);
        return Failure(ExitUnreadable, QStringLiteral("the file is empty"));
    }

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failure(ExitUnreadable,
                       QStringLiteral("cannot read the image: ") + file.errorString());
    }

    // The pixel check below needs a size from the header. Where a format
    // gives none, Qt's own allocation limit holds the decoder to the same
    // pixel budget at up to 8 bytes a pixel (16-bit RGBA).
    QImageReader::setAllocationLimit(int(MaxImagePixels * 8 / (1024 * 1024)) + 16);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return Failure(ExitUnreadable, QStringLiteral("not an image in a known format"));

    const QSize claimed = reader.size();
    if (claimed.isValid() && qint64(claimed.width()) * claimed.height() > MaxImagePixels)
        return Failure(ExitTooLarge, QStringLiteral("the image has %1 x %2 pixels, more than %3")
                                         .arg(claimed.width())
                                         .arg(claimed.height())
                                         .arg(MaxImagePixels));

    LoadedImage result;
    if (!reader.read(&result.image) || result.image.isNull())
        return Failure(ExitUnreadable,
                       QStringLiteral("cannot decode the image: ") + reader.errorString());
    if (qint64(result.image.width()) * result.image.height() > MaxImagePixels)
        return Failure(ExitTooLarge,
                       QStringLiteral("the image has more than %1 pixels").arg(MaxImagePixels));
    result.status = ExitDecoded;
    return result;
}
