#include "PathRoutines.h"

#include "FileAttributes.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString NormalizeBackslashes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        result.append(text.at(i));
        if (text.at(i) == QLatin1Char('/') && i + 1 < text.size() &&
            text.at(i + 1) == QLatin1Char('/'))
            ++i;
    }
    return result;
}

bool HasUnsupportedChar(const QString& name)
{
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' ||
            code == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

bool IsFolder(const QString& path)
{
    const int attributes = FileAttributesOf(path);
    return attributes >= 0 && (attributes & Attribute::Folder) != 0;
}

bool IsExistingFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // Only regular files are opened at all: opening a FIFO could block and
    // opening a device can have side effects (a tape rewinds, a modem hangs up).
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The open is the readability test. O_NONBLOCK and the second look guard
    // against the name being swapped for something else in between.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}
