#include "SafeFileReplace.h"

#include "AppError.h"

#include <QSaveFile>

namespace
{
[[noreturn]] void fail(const QString& what, const QString& path, const QSaveFile& file)
{
    throw AppError(QStringLiteral("%1 '%2': %3").arg(what, path, file.errorString()));
}
} // namespace

void ReplaceTextFile(const QString& text, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create"), path, file);
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
    if (file.write(bytes) != bytes.size())
        fail(QStringLiteral("Cannot write"), path, file); // the destructor discards it
    if (!file.commit())
        fail(QStringLiteral("Cannot write"), path, file);
}
