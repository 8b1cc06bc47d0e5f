// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// Runs the two tools as the scan does and makes the images they read.
namespace ToolRuns
{

struct Outcome {
    int status = -1; // -1: did not end normally
    QByteArray out;  // stdout (barcode tool) or Result.dec (reader)
};

inline Outcome RunProgram(const QString& program, const QStringList& args, const QString& cwd)
{
    QProcess process;
    process.setWorkingDirectory(cwd);
    process.start(program, args);
    Outcome outcome;
    if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    return outcome;
}

inline Outcome RunBarcodeTool(const QString& tool, const QString& image)
{
    return RunProgram(tool, {QStringLiteral("--nodbus"), QStringLiteral("-Sqrcode.binary"), image},
                      QDir::tempPath());
}

// The reader in a fresh folder of its own; `out` is its Result.dec.
inline Outcome RunReader(const QString& image, const QString& folder)
{
    QFile::remove(folder + QStringLiteral("/Result.dec"));
    Outcome outcome =
        RunProgram(QStringLiteral(QUELMORA_READER),
                   {QStringLiteral("type=decode"), QStringLiteral("output=") + image}, folder);
    QFile result(folder + QStringLiteral("/Result.dec"));
    outcome.out = result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
    return outcome;
}

// Runs a helper program to its end; true when it exits 0.
inline bool Make(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return false;
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace ToolRuns
