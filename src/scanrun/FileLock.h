// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class UiServices;

// An advisory lock (flock) on an existing file or folder, held while the
// object lives. Copies of the program running at once share the working files
// of the temporary and program folders; the lock keeps them from using those
// files at the same time. Nothing is created: a missing path is not locked.
class FileLock
{
public:
    enum class Target { File, Folder };
    enum class Kind { Shared, Exclusive };

    // Waits until the lock is had, letting window events run between short
    // pauses, so the window stays alive and can still be closed. Without a
    // lock to be had (missing path, a file system without locks) it returns
    // at once and holds nothing.
    FileLock(UiServices& ui, const QString& path, Target target, Kind kind, int pauseMs = 20);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }

    // Gives the lock up, then takes it exclusively if nobody else holds it
    // now; never waits. True when it is now exclusive. On false the lock is
    // gone. Also false when none was held.
    bool tryExclusive();

    // Ends the lock early.
    void release();

private:
    int m_fd = -1;
};
