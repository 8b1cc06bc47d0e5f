// SPDX-License-Identifier: Apache-2.0
#include "ResumedOutput.h"

#include "ResumeIndex.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray MendCutLastLine(const QByteArray& resumed)
{
    struct stat out {
    };
    struct stat in {
    };
    const int fd = ::open(resumed.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray lead;
    if (::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(fd, &in) == 0 && out.st_dev == in.st_dev &&
        out.st_ino == in.st_ino && in.st_size > 0) {
        // The start of the last line: after the last line end. A "line"
        // longer than any row is no cut row: it is left alone.
        const off_t longestRow = ResumeIndex::MaxLine;
        off_t start = in.st_size;
        bool cut = false;
        char chunk[65536];
        while (start > 0 && in.st_size - start <= longestRow) {
            const off_t from = std::max<off_t>(0, start - off_t(sizeof chunk));
            const ssize_t n = ::pread(fd, chunk, size_t(start - from), from);
            if (n != start - from)
                break;
            if (start == in.st_size && chunk[n - 1] == '\n')
                break; // ends in a line end: nothing to mend
            cut = true;
            const void* end = ::memrchr(chunk, '\n', size_t(n));
            if (end) {
                start = from + (static_cast<const char*>(end) - chunk) + 1;
                break;
            }
            start = from;
        }
        if (cut && in.st_size - start > longestRow) {
            lead = "\n";
        } else if (cut) {
            QByteArray last(int(in.st_size - start), '\0');
            const bool read = ::pread(fd, last.data(), size_t(last.size()), start) == last.size();
            QJsonParseError parsed{};
            const bool whole = QJsonDocument::fromJson(last, &parsed).isObject();
            const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
            if (read && !whole && flags >= 0 && (flags & O_APPEND) &&
                ::ftruncate(STDOUT_FILENO, start) == 0)
                lead.clear();
            else
                lead = "\n"; // not appending, or it cannot be cut: the line stays one of its own
        }
    }
    ::close(fd);
    return lead;
}
