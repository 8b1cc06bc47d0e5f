// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

// A folder tree in a temporary folder, built from paths relative to its root.
class TreeFixture
{
public:
    TreeFixture() { QVERIFY(m_dir.isValid()); }
    ~TreeFixture()
    {
        // Folders a test closed must open again, or the clean-up cannot remove them.
        for (const QByteArray& folder : std::as_const(m_closed))
            ::chmod(folder.constData(), 0755);
        // Qt cannot name what is not UTF-8, so those go first, by their bytes.
        for (auto it = m_raw.crbegin(); it != m_raw.crend(); ++it)
            ::remove(it->constData());
    }

    QString root() const { return m_dir.path(); }
    QString path(const QString& relative) const { return m_dir.path() + '/' + relative; }

    // Makes the file and every folder above it.
    QString file(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString full = path(relative);
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QFile out(full);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot make %s", qPrintable(full));
        out.write(bytes);
        return full;
    }
    // A file whose name is given as raw bytes (not necessarily UTF-8).
    void rawFile(const QByteArray& relative)
    {
        const QByteArray full = QFile::encodeName(root()) + '/' + relative;
        FILE* out = ::fopen(full.constData(), "w");
        if (!out)
            qFatal("cannot make raw file");
        ::fclose(out);
        m_raw << full;
    }
    QString folder(const QString& relative)
    {
        QDir().mkpath(path(relative));
        return path(relative);
    }
    void rawFolder(const QByteArray& relative)
    {
        const QByteArray full = QFile::encodeName(root()) + '/' + relative;
        if (::mkdir(full.constData(), 0755) != 0)
            qFatal("cannot make raw folder");
        m_raw << full;
    }
    void link(const QString& relative, const QString& target)
    {
        if (::symlink(QFile::encodeName(target).constData(),
                      QFile::encodeName(path(relative)).constData()) != 0)
            qFatal("cannot make link");
    }
    void fifo(const QString& relative)
    {
        if (::mkfifo(QFile::encodeName(path(relative)).constData(), 0644) != 0)
            qFatal("cannot make fifo");
    }
    void close(const QString& relative)
    {
        const QByteArray native = QFile::encodeName(path(relative));
        ::chmod(native.constData(), 0);
        m_closed << native;
    }
    void chmod(const QString& relative, mode_t mode)
    {
        ::chmod(QFile::encodeName(path(relative)).constData(), mode);
    }

    // Entry texts with the root replaced by "R", for readable comparisons.
    QStringList relative(const QStringList& entries) const
    {
        QStringList result;
        for (const QString& entry : entries)
            result << (entry.startsWith(root() + '/') ? "R" + entry.mid(root().size()) : entry);
        return result;
    }

private:
    QTemporaryDir m_dir;
    QList<QByteArray> m_closed;
    QList<QByteArray> m_raw;
};

#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>

// Root opens every folder whatever its mode. While one of these lives, the
// calling thread gives up the two capabilities that allow it, so a closed
// folder refuses root as it refuses anyone. Does nothing for other users.
class ObeyFolderModes
{
public:
    ObeyFolderModes()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_saved, sizeof reduced);
        reduced[0].effective &= ~(CAP_TO_MASK(CAP_DAC_OVERRIDE) | CAP_TO_MASK(CAP_DAC_READ_SEARCH));
        m_dropped = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~ObeyFolderModes()
    {
        if (m_dropped)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    ObeyFolderModes(const ObeyFolderModes&) = delete;
    ObeyFolderModes& operator=(const ObeyFolderModes&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};
