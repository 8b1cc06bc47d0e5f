// SPDX-License-Identifier: Apache-2.0
#include "ResumeIndex.h"

#include "ResultFields.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// For path /a/b.png, size 1200 and mtime 5, the key is "1200 5 /a/b.png". The numbers hold no
// space, so the first two spaces always end them, whatever bytes the path holds.
QByteArray ResumeIndex::key(const QByteArray& path, qint64 size, qint64 mtimeNs)
{
    // The sizes first: a path may hold any byte.
    return QByteArray::number(size) + ' ' + QByteArray::number(mtimeNs) + ' ' + path;
}

bool ResumeIndex::addRow(const QByteArray& line)
{
    if (!line.startsWith('{'))
        return false;
    QJsonParseError parsed{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject row = document.object();
    const QString status = row.value(QLatin1String(ResultField::Status)).toString();
    // Missing and error rows are refused here, so those images are scanned again.
    if (status != QLatin1String(ResultField::Decoded) &&
        status != QLatin1String(ResultField::NoCode) &&
        status != QLatin1String(ResultField::Unreadable))
        return false;
    // Whole numbers, read exactly (nanosecond times are beyond a double's
    // 53 bits).
    const qint64 size = row.value(QLatin1String(ResultField::Size)).toInteger(-1);
    const qint64 mtime = row.value(QLatin1String(ResultField::MtimeNs)).toInteger(-1);
    // toInteger(-1) gives -1 when the field is absent or not a whole number, so rows written
    // without size and mtime are never taken.
    if (size < 0 || mtime < 0)
        return false;
    QByteArray path;
    const QJsonValue base64 = row.value(QLatin1String(ResultField::PathBase64));
    // path_base64 is preferred over path because it holds the exact bytes of a name that is not
    // UTF-8, which path's text cannot give back.
    if (base64.isString()) {
        const auto decoded = QByteArray::fromBase64Encoding(
            base64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // A base64 text with bad characters refuses the whole row rather than keying a wrong path.
        if (!decoded)
            return false;
        path = *decoded;
    } else if (row.value(QLatin1String(ResultField::Path)).isString()) {
        path = row.value(QLatin1String(ResultField::Path)).toString().toUtf8();
    } else {
        return false;
    }
    m_keys.insert(key(path, size, mtime));
    return true;
}

qint64 ResumeIndex::addRows(const QByteArray& bytes)
{
    qint64 taken = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // Empty lines and lines that are not complete rows count nothing; a final line feed ends
        // the loop without an empty row.
        taken += addRow(bytes.mid(start, end - start)) ? 1 : 0;
        start = end + 1;
    }
    return taken;
}

bool ResumeIndex::load(const QByteArray& path, QString& error)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Line by line, so an output of millions of rows costs its index only.
    QByteArray pending;
    char chunk[1 << 16];
    for (;;) {
        // EINTR retries the read; any other error closes the file and fails the load.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // Only the new bytes are searched: a long line costs its length once.
        const void* lastEnd = ::memrchr(chunk, '\n', size_t(n));
        // With no line end in this chunk, the whole chunk extends the pending line.
        if (!lastEnd) {
            pending.append(chunk, int(n));
        } else {
            const qsizetype head = static_cast<const char*>(lastEnd) - chunk;
            pending.append(chunk, int(head));
            // All complete lines so far are handed over at once; the bytes after the chunk's last
            // line feed start the next pending line.
            addRows(pending);
            pending = QByteArray(chunk + head + 1, int(n - head - 1));
        }
        // Checked after each chunk, so memory stays within MaxLine plus one chunk; the descriptor
        // is closed before this return as well.
        if (pending.size() > MaxLine) {
            ::close(fd);
            error = QStringLiteral("a line is longer than %1 KiB, more than any row of "
                                   "quelmora-scan's jsonl output holds")
                        .arg(MaxLine >> 10);
            return false;
        }
    }
    ::close(fd);
    // A last line without its line end is a row cut short, unless it parses whole.
    addRow(pending);
    return true;
}

bool ResumeIndex::contains(const QByteArray& path, qint64 size, qint64 mtimeNs) const
{
    return m_keys.contains(key(path, size, mtimeNs));
}
