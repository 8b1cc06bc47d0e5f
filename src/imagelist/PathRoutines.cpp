// SPDX-License-Identifier: Apache-2.0
#include "PathRoutines.h"

#include "FileAttributes.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

QString NormalizeBackslashes(const QString& text)
{
    if (!text.contains(QLatin1String("//")))
        return text;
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
    struct stat st = {};
    // The question is whether the file could be opened for reading, and the
    // system answers it without opening anything: a FIFO cannot block us and
    // a device is never touched (opening some has side effects).
    return ::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(native.constData(), R_OK) == 0;
}
