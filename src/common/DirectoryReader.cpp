// SPDX-License-Identifier: Apache-2.0
#include "DirectoryReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

DirectoryReader::DirectoryReader(int dirFd, const QByteArray& path, int extraFlags)
{
    // O_DIRECTORY makes the open fail on anything that is not a folder, leaving errno in m_error.
    adopt(::openat(dirFd, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags));
}

DirectoryReader::DirectoryReader(int openFolder)
{
    // The copy belongs to this reader and is closed with it, while openFolder stays the caller's.
    adopt(::fcntl(openFolder, F_DUPFD_CLOEXEC, 0));
    // The copy shares its read position with openFolder: start at the top
    // whatever the caller read before.
    if (m_dir)
        ::rewinddir(m_dir);
}

DirectoryReader::~DirectoryReader()
{
    if (m_dir)
        ::closedir(m_dir);
}

void DirectoryReader::adopt(int fd)
{
    if (fd < 0) {
        // errno is saved at once, before a later call can change it.
        m_error = errno;
        return;
    }
    m_dir = ::fdopendir(fd);
    if (!m_dir) {
        m_error = errno;
        ::close(fd);
    }
}

int DirectoryReader::fd() const
{
    return m_dir ? ::dirfd(m_dir) : -1;
}

bool DirectoryReader::next(DirectoryEntry& entry)
{
    if (!m_dir)
        return false;
    for (;;) {
        // readdir returns null both at the end and on failure, so errno is cleared first; m_error
        // is then 0 at a plain end.
        errno = 0;
        const dirent* found = ::readdir(m_dir);
        if (!found) {
            m_error = errno;
            return false;
        }
        const char* name = found->d_name;
        // Only "." and ".." are skipped; other names starting with a dot are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entry.name = QByteArray(name);
        entry.type = found->d_type;
        return true;
    }
}

std::vector<DirectoryEntry> DirectoryReader::sortedEntries()
{
    std::vector<DirectoryEntry> entries;
    DirectoryEntry entry;
    while (next(entry))
        entries.push_back(std::move(entry));
    // QByteArray compares bytes, so the order follows byte values and not the locale: "B" sorts
    // before "a".
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}
