// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <unistd.h>

// Runs the real QRCode program and makes the images it reads.
namespace ReaderHarness
{

inline QString ReaderPath()
{
    return QStringLiteral(QUELMORA_PROGRAM_DIR "/QRCode");
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the reader in `cwd`, the folder it writes Result.dec into. A reader
// that does not end within the timeout is killed and reported unfinished.
// With asPlainUser, a reader started by root loses root's power to ignore file
// permissions, so unreadable files and closed folders refuse it as they would
// refuse a user.
inline Run RunReader(const QStringList& args, const QString& cwd, int timeoutMs = 60000,
                     bool asPlainUser = false)
{
    QProcess process;
    process.setWorkingDirectory(cwd);
    if (asPlainUser && ::geteuid() == 0)
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                                  ReaderPath()} +
                          args);
    else
        process.start(ReaderPath(), args);
    Run run;
    if (!process.waitForStarted(10000))
        return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline Run Decode(const QString& imagePath, const QString& cwd, bool asPlainUser = false)
{
    return RunReader({QStringLiteral("type=decode"), QStringLiteral("output=") + imagePath}, cwd,
                     60000, asPlainUser);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Everything in a folder, hidden files included: the reader must leave no
// temporary file behind.
inline QStringList Entries(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A QR code image made by qrencode from raw bytes (so any encoding can be
// tried), `scale` pixels per module.
inline bool MakeQr(const QString& path, const QByteArray& data, const QStringList& extraArgs = {},
                   int scale = 4)
{
    QProcess qrencode;
    qrencode.start(
        QStringLiteral("qrencode"),
        QStringList{QStringLiteral("-o"), path, QStringLiteral("-s"), QString::number(scale)}
            << extraArgs);
    if (!qrencode.waitForStarted(10000))
        return false;
    qrencode.write(data);
    qrencode.closeWriteChannel();
    return qrencode.waitForFinished(30000) && qrencode.exitCode() == 0 && QFile::exists(path);
}

} // namespace ReaderHarness
