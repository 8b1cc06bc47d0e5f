// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

// Writes a file by the bytes of its name, which need not be UTF-8.
inline void writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        qFatal("cannot write %s", path.constData());
    ::close(fd);
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a tool that makes test images; the test cannot go on without them.
inline void runTool(const QString& program, const QStringList& arguments,
                    const QByteArray& input = {})
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
}

// A QR code of text; light on dark when inverted, which zbar does not read.
inline void makeCode(const QString& path, const QByteArray& text, bool inverted = false)
{
    runTool("qrencode", {"-s", "4", "-o", path + ".tmp.png"}, text);
    runTool("convert", {path + ".tmp.png", inverted ? "-negate" : "+repage", path});
    QFile::remove(path + ".tmp.png");
}
