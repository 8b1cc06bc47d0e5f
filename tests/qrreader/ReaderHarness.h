#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

// Runs the real QRCode program and makes the images it reads.
namespace ReaderHarness
{

inline QString ReaderPath()
{
    return QStringLiteral(QUELMORA_PROGRAM_DIR "/QRCode");
}
inline QString SamplesDir()
{
    return QStringLiteral(QUELMORA_QR_SAMPLES_DIR);
}

struct Run {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the reader in `cwd`, the folder it writes Result.dec into. A reader
// that does not end within the timeout is killed and reported unfinished.
inline Run RunReader(const QStringList& args, const QString& cwd, int timeoutMs = 60000)
{
    QProcess process;
    process.setWorkingDirectory(cwd);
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

inline Run Decode(const QString& imagePath, const QString& cwd)
{
    return RunReader({QStringLiteral("type=decode"), QStringLiteral("output=") + imagePath}, cwd);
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

inline QString Unescape(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            const QString mapped = next == QLatin1Char('n')    ? QStringLiteral("\n")
                                   : next == QLatin1Char('r')  ? QStringLiteral("\r")
                                   : next == QLatin1Char('t')  ? QStringLiteral("\t")
                                   : next == QLatin1Char('\\') ? QStringLiteral("\\")
                                                               : QString();
            if (!mapped.isEmpty()) {
                out += mapped;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Expected texts of the sample images, by path relative to the samples folder.
inline QHash<QString, QString> SampleExpectations()
{
    QHash<QString, QString> expected;
    QFile manifest(SamplesDir() + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        return expected;
    manifest.readLine(); // header
    while (!manifest.atEnd()) {
        QByteArray line = manifest.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3 && fields[1] == "text")
            expected.insert(
                QString::fromUtf8(fields[0]),
                Unescape(QString::fromUtf8(line.mid(fields[0].size() + fields[1].size() + 2))));
    }
    return expected;
}

} // namespace ReaderHarness
