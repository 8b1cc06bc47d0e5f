// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <dirent.h>
#include <vector>

// One entry of a folder: its name as the file system holds it (bytes, which
// need not be valid UTF-8) and the type the listing gave (DT_REG, DT_DIR,
// DT_LNK, ...; DT_UNKNOWN when the file system gives none).
struct DirectoryEntry {
    QByteArray name;
    unsigned char type = DT_UNKNOWN;
};

// Reads the entries of one folder through a descriptor, so that the caller
// can look at each entry relative to the folder that listed it (fstatat,
// openat, unlinkat) and nothing renamed meanwhile changes which folder that
// is. "." and ".." are never given. Quiet: failures are kept in error().
class DirectoryReader
{
public:
    // Opens path relative to the open folder dirFd (AT_FDCWD: the path as
    // any path). extraFlags go to openat beside O_RDONLY, O_DIRECTORY and
    // O_CLOEXEC, e.g. O_NOFOLLOW or O_NONBLOCK.
    DirectoryReader(int dirFd, const QByteArray& path, int extraFlags = 0);
    // Reads the folder open as openFolder through a copy of that descriptor;
    // openFolder stays open and the caller's.
    explicit DirectoryReader(int openFolder);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    // errno of the failure to open or to read the folder; 0 when none.
    int error() const { return m_error; }
    // The folder's descriptor while open, else -1.
    int fd() const;

    // The next entry in the file system's order; false at the end or when
    // reading fails (error() then tells why).
    bool next(DirectoryEntry& entry);
    // The entries not read yet, sorted by the bytes of their names, so that
    // what is done with them does not depend on the order the file system
    // keeps.
    std::vector<DirectoryEntry> sortedEntries();

private:
    void adopt(int fd);

    DIR* m_dir = nullptr;
    int m_error = 0;
};
