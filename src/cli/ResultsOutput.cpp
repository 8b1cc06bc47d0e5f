/*
 * Writes the results text either to standard output, with CR LF appended in the locale's encoding,
 * or into a file through ReplaceTextFile, turning both kinds of failure into an error string.
 * CanWriteBeside checks a target path before the scan writes there.
 */
#include "ResultsOutput.h"

#include "AppError.h"
#include "results/SafeFileReplace.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteResults(const QString& text, const QString& path, QString& error)
{
    if (path.isEmpty()) {
        const QByteArray bytes = (text + QStringLiteral("\r\n")).toLocal8Bit();
        // fflush is checked as well, so a failure held back in stdout's buffer (a full disk, say)
        // is reported here rather than lost at exit.
        if (std::fwrite(bytes.constData(), 1, bytes.size(), stdout) !=
                static_cast<size_t>(bytes.size()) ||
            std::fflush(stdout) != 0) {
            error = QStringLiteral("Cannot write the results: %1")
                        .arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        return true;
    }
    try {
        ReplaceTextFile(text, path);
    } catch (const AppError& e) {
        error = e.description();
        return false;
    }
    return true;
}

bool CanWriteBeside(const QString& path, QString& error)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (target.isDir()) {
        error = QStringLiteral("'%1' is a folder").arg(path);
        return false;
    }
    if (!folder.isDir() || !folder.isWritable()) {
        error = QStringLiteral("Cannot create files in '%1'").arg(folder.filePath());
        return false;
    }
    return true;
}
