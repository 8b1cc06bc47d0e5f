// SPDX-License-Identifier: Apache-2.0
#include "FileHelpers.h"

#include "AppError.h"
#include "FileAttributes.h"
#include "UiServices.h"

#include <QFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError(const QString& what, const QString& path, int error)
{
    return QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(strerror(error)));
}

int errorNumberOf(int error)
{
    if (error == EACCES || error == EPERM)
        return ErrorNumber::PermissionDenied;
    if (error == ENOENT || error == ENOTDIR)
        return ErrorNumber::PathNotFound;
    return 0;
}
} // namespace

bool FileExists(const QString& path)
{
    struct stat st {
    };
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

bool PlainFileExists(const QString& path)
{
    return PlainFileExists(QFile::encodeName(path));
}

bool PlainFileExists(const QByteArray& nativePath)
{
    const int attributes = FileAttributesOf(nativePath);
    if (attributes < 0)
        return false;
    return !(attributes & (Attribute::Folder | Attribute::Hidden | Attribute::System));
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void DeleteFileQuietly(UiServices& ui, const QString& path)
{
    ui.pumpEvents();
    if (path.isEmpty())
        return;
    // One try only. The forced second try exists for read-only files, which
    // on Linux go anyway: removing a name needs permission on its folder,
    // never on the file. What makes this try fail (a folder, no right to
    // change the folder, a read-only file system) no second try can mend,
    // and changing permissions first would follow a link to its target or
    // take the enter right from a folder. A failure is ignored: quiet helper.
    ::unlink(QFile::encodeName(path).constData());
}

QString ReadWholeFile(const QString& path)
{
    return ReadWholeFile(path, nullptr);
}

QString ReadWholeFile(const QString& path, QString (*decodeBytes)(const QByteArray&))
{
    if (!FileExists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(systemError(QStringLiteral("Cannot open"), path, errno),
                       errorNumberOf(errno));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()));
    return WholeFileText(bytes, decodeBytes);
}

QString WholeFileText(const QByteArray& bytes, QString (*decodeBytes)(const QByteArray&))
{
    if (bytes.isEmpty())
        return QStringLiteral("empty file");
    const auto first = static_cast<unsigned char>(bytes.at(0));
    if (first == 0xFF || first == 0xFE) {
        QString text;
        text.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(
                QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes.at(i)) |
                                            static_cast<unsigned char>(bytes.at(i + 1)) << 8)));
        return text;
    }
    return decodeBytes ? decodeBytes(bytes) : QString::fromLocal8Bit(bytes);
}

void WriteTextFile(const QString& text, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(systemError(QStringLiteral("Cannot create"), path, errno),
                       errorNumberOf(errno));
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw AppError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
    file.close();
}

void WriteResourceFile(UiServices& ui, const QByteArray& bytes, const QString& path,
                       bool executable)
{
    ui.pumpEvents();
    if (FileExists(path))
        return;
    // Written under a private name and linked into place complete: a copy of
    // the program starting at the same moment never runs a half-written tool,
    // and whichever links second finds the file there and leaves it be.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw AppError(QStringLiteral("Cannot create '%1': %2").arg(path, file.errorString()),
                       ErrorNumber::PermissionDenied);
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw AppError(QStringLiteral("Cannot write '%1': %2").arg(path, file.errorString()));
    if (executable)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    const QByteArray from = QFile::encodeName(file.fileName());
    const QByteArray to = QFile::encodeName(path);
    if (::link(from.constData(), to.constData()) == 0 || errno == EEXIST)
        return;
    // A file system without hard links: a plain rename, whose only risk is
    // replacing an identical file written in the same instant.
    const int linkError = errno;
    if ((linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOSYS) ||
        ::rename(from.constData(), to.constData()) != 0)
        throw AppError(systemError(QStringLiteral("Cannot create"), path, linkError),
                       errorNumberOf(linkError));
    file.setAutoRemove(false);
}
