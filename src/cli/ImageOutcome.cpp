// SPDX-License-Identifier: Apache-2.0
#include "ImageOutcome.h"

#include "FileHelpers.h"
#include "ImageFile.h"
#include "PathBytes.h"
#include "ReaderExitCodes.h"
#include "ResultFields.h"
#include "scanrun/ScanRun.h"
#include "scanrun/ToolResultText.h"
#include "scanrun/ToolStatus.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
// Both decoder methods take an empty result and a result file of no byte
// (read as "empty file") as nothing decoded.
bool NothingDecoded(const QString& text)
{
    return text.isEmpty() || text == QLatin1String("empty file");
}
} // namespace

const char* StatusName(ImageOutcome::Status status)
{
    switch (status) {
    case ImageOutcome::Status::Decoded:
        return ResultField::Decoded;
    case ImageOutcome::Status::NoCode:
        return ResultField::NoCode;
    case ImageOutcome::Status::Missing:
        return ResultField::Missing;
    case ImageOutcome::Status::Unreadable:
        return ResultField::Unreadable;
    case ImageOutcome::Status::Error:
        break;
    }
    return ResultField::Failed;
}

QString ZbarResultText(int status, const QByteArray& output)
{
    if (!ToolSucceeded(BarcodeToolStatus, status))
        return QString();
    // The method reads a result file the shell's redirection always creates,
    // so no output at all reads as "empty file".
    const QString text = ToolResultOfBytes(output);
    return NothingDecoded(text) ? QString() : ToolResultLine(text);
}

QString ReaderResultText(int status, const QByteArray& text)
{
    // The reader leaves a result file only when it decoded something.
    if (!ToolSucceeded(ReaderStatus, status) || text.isEmpty())
        return QString();
    const QString whole = WholeFileText(text);
    return NothingDecoded(whole) ? QString() : whole;
}

namespace
{
// The length of zbar's name of a symbology and its ":" at output[at], 0
// when none starts there. The window's run lets zbar find every symbology.
qsizetype SymbologyPrefix(const QByteArray& output, qsizetype at)
{
    static const char* const names[] = {
        "QR-Code:", "SQ-Code:", "EAN-2:",   "EAN-5:",     "EAN-8:", "EAN-13:",  "UPC-E:",
        "UPC-A:",   "ISBN-10:", "ISBN-13:", "COMPOSITE:", "I2/5:",  "DataBar:", "DataBar-Exp:",
        "Codabar:", "CODE-39:", "CODE-93:", "CODE-128:",  "PDF417:"};
    for (const char* name : names) {
        const qsizetype length = qstrlen(name);
        if (output.size() - at >= length &&
            std::memcmp(output.constData() + at, name, size_t(length)) == 0)
            return length;
    }
    return 0;
}
} // namespace

QList<QString> ZbarSymbols(const QByteArray& output)
{
    QList<QString> symbols;
    qsizetype start = SymbologyPrefix(output, 0);
    if (start == 0)
        return symbols;
    // CR LF from our tool; a bare LF from a tool that writes no CR. Each code
    // starts on a line of its own with its symbology's name: a line break
    // followed by anything else is part of the code's own data.
    const QByteArray lineEnd = output.endsWith("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    for (;;) {
        qsizetype next = output.indexOf(lineEnd, start);
        qsizetype prefix = 0;
        while (next >= 0 && (prefix = SymbologyPrefix(output, next + lineEnd.size())) == 0)
            next = output.indexOf(lineEnd, next + 1);
        QByteArray data = output.mid(start, next < 0 ? -1 : next - start);
        if (next < 0 && data.endsWith(lineEnd))
            data.chop(lineEnd.size());
        symbols << DecodeToolBytes(data);
        if (next < 0)
            break;
        start = next + lineEnd.size() + prefix;
    }
    return symbols;
}

QList<QString> ReaderSymbols(const QString& text)
{
    return text.isEmpty() ? QList<QString>() : text.split(QStringLiteral("\r\n"));
}

QString OneLineText(const QList<QString>& symbols)
{
    QString line;
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        if (i > 0)
            line += QStringLiteral(" \\| ");
        for (const QChar c : symbols.at(i)) {
            switch (c.unicode()) {
            case '\\':
                line += QStringLiteral("\\\\");
                break;
            case '\t':
                line += QStringLiteral("\\t");
                break;
            case '\r':
                line += QStringLiteral("\\r");
                break;
            case '\n':
                line += QStringLiteral("\\n");
                break;
            default:
                line += c;
            }
        }
    }
    return line;
}

void SetScanRow(ImageOutcome& outcome, const QString& decodedText)
{
    switch (outcome.status) {
    case ImageOutcome::Status::Missing:
        outcome.rowName = outcome.path;
        outcome.rowText = ScanRun::NotFoundText;
        return;
    case ImageOutcome::Status::Decoded:
        outcome.rowName = FileNameOfBytes(outcome.path);
        outcome.rowText = decodedText;
        return;
    case ImageOutcome::Status::NoCode:
    case ImageOutcome::Status::Unreadable:
    case ImageOutcome::Status::Error:
        outcome.rowName = outcome.path;
        outcome.rowText = ScanRun::HintText;
        return;
    }
}

bool IsScannableFile(const QByteArray& path)
{
    struct stat st {
    };
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString MissingFileMessage(const QString& shownName, const QByteArray& path)
{
    struct stat st {
    };
    // A folder is "not present", as the window's own test of a file says.
    if (!path.isEmpty() && ::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
        const char* kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                           : S_ISCHR(st.st_mode)  ? "a character device"
                           : S_ISBLK(st.st_mode)  ? "a block device"
                           : S_ISSOCK(st.st_mode) ? "a socket"
                                                  : "something else";
        return shownName + QStringLiteral(": not a regular file (%1)").arg(QLatin1String(kind));
    }
    if (shownName.contains(QLatin1Char('*')) || shownName.contains(QLatin1Char('?')) ||
        shownName.contains(QLatin1Char('[')))
        return shownName + QStringLiteral(": no such file (a pattern? the shell expands "
                                          "patterns; quote nothing)");
    return shownName + QStringLiteral(": File Not Found.");
}

bool ReaderCouldNotLoad(int status)
{
    return status == reader::ExitUnreadable || status == reader::ExitTooLarge;
}

QString ReasonNotLoaded(const QByteArray& path)
{
    const LoadedImage loaded =
        LoadImageFile(path.toStdString(), Frames::First, Orientation::AsShown);
    if (loaded.status == LoadStatus::Loaded || loaded.error.empty())
        return QStringLiteral("not an image that can be read");
    return QString::fromStdString(loaded.error);
}
