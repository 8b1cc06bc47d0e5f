// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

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
