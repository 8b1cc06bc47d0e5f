// SPDX-License-Identifier: Apache-2.0
#include "SafeFileReplace.h"

#include "AppError.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace
{
// The name as a person can read it in a message: a NUL would end the text.
QString shownName(QString path)
{
    return path.replace(QChar(0), QStringLiteral("\\0"));
}

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why)
{
    throw AppError(QStringLiteral("%1 '%2': %3").arg(what, shownName(path), why));
}

// Qt's text for the failure, unless it has none worth showing.
QString reasonOf(const QSaveFile& file, int error)
{
    const QString text = file.errorString();
    if (error != 0 && (text.isEmpty() || text == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(strerror(error));
    return text;
}
} // namespace

void ReplaceTextFile(const QString& text, const QString& path)
{
    // The system takes no name with a NUL in it; Qt would only say "Unknown error".
    if (path.contains(QChar(0)))
        fail(QStringLiteral("Cannot create"), path,
             QStringLiteral("a file name cannot contain a NUL character"));
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create"), path, reasonOf(file, errno));
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    // Every byte must be on the disk before the new file takes the old one's
    // place: commit() alone can report success after a buffered write failed
    // (a full disk, a file-size limit), which would put an empty or cut file
    // in place of a good one.
    errno = 0;
    const bool complete = file.write(bytes) == bytes.size() && file.flush();
    if (complete && ::fsync(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        fail(QStringLiteral("Cannot write"), path, QString::fromLocal8Bit(strerror(error)));
    }
    if (!complete) {
        const QString why = reasonOf(file, errno);
        file.cancelWriting();
        fail(QStringLiteral("Cannot write"), path, why);
    }
    // All is written: what can fail now is giving the file its name.
    errno = 0;
    if (!file.commit())
        fail(QStringLiteral("Cannot create"), path, reasonOf(file, errno));
}
