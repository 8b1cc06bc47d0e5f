// SPDX-License-Identifier: Apache-2.0
#include "DecoderMethods.h"

#include "AppError.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "FileLock.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "RoundHalfEven.h"
#include "RunAndWait.h"
#include "ShellQuote.h"
#include "ToolResultText.h"
#include "ToolStatus.h"

namespace
{
// --nodbus: our tool never uses D-Bus, but any zbarimg put in its place would
// otherwise announce every decoded text on the system bus. -Sqrcode.binary: QR
// data comes as raw bytes, and we choose the character set ourselves (zbar's
// own guess garbles accented text).
const QString ToolOptions = QStringLiteral(" --nodbus -Sqrcode.binary ");

// A path in the temporary folder, which is read anew for every path.
QString InTemp(const char* literal)
{
    return TempFolder() + QLatin1String(literal);
}

// The tool's path to lock, or "" when the temporary folder cannot be had
// (already reported).
QString ToolToLock()
{
    try {
        return InTemp("/zbarimg");
    } catch (const AppError&) {
        return QString();
    }
}
} // namespace

QString DecodeZbar(FormContext& form, const QString& path)
{
    StatementTrap trap(form.ui, LocationTag::DecodeZbar);
    QString T, E, B, A, L, C, S, result;
    bool written = false;
    int status = StatusUnknown;

    // Each path below reads the folder again. A folder that cannot be had
    // at all was reported by the scan where it writes the tool, which is
    // then missing, and a missing tool gives the empty text without a
    // message: a box for every image would only repeat that report. Nothing
    // is run or deleted.
    try {
        T = TempFolder();
    } catch (const AppError& error) {
        ReportToolNotRun(form, path, BarcodeToolStatus, error.description());
        return result;
    }
    trap.run(102, [&] { E = ShellQuoted(InTemp("/zbarimg")); });
    trap.run(104, [&] { B = InTemp("/zbar.sh"); });
    // Other copies of the program use the same script and result file: one
    // call at a time, from before the old result goes until the script is
    // gone. A missing tool is not locked; it cannot run anyway.
    FileLock callLock(form.ui, ToolToLock(), FileLock::Target::File, FileLock::Kind::Exclusive);
    trap.run(106, [&] { DeleteFileQuietly(form.ui, InTemp("/Result.dec")); });
    trap.run(108, [&] {
        A = ShellQuoted(path) + QStringLiteral(" > ") + ShellQuoted(InTemp("/Result.dec"));
    });
    // The script's line ends with CR LF; the closing comment keeps the CR out
    // of the result file's name.
    trap.run(110, [&] { L = E + ToolOptions + A + QStringLiteral(" #"); });
    trap.run(112, [&] { DeleteFileQuietly(form.ui, B); });
    trap.run(114, [&] {
        WriteTextFile(L, B);
        written = true;
    });
    trap.run(116, [&] { C = B; });
    // Only the script this call has just written is run: one that could not
    // be replaced may hold anything.
    trap.run(118, [&] {
        if (!written)
            return;
        StatusLine& bar = form.ProgressBar1;
        status = RunAndWait(form.ui, QStringLiteral("/bin/sh"), {C}, 0, &bar, bar.text(),
                            static_cast<int>(RoundHalfEven(bar.value())), form.ListView1.count(),
                            100, QString(), form.limits);
    });
    ReportToolTrouble(form, path, BarcodeToolStatus, status);
    if (trap.test(120, [&] { return !PlainFileExists(InTemp("/Result.dec")); })) {
        trap.run(134, [&] { result.clear(); });
    } else {
        trap.run(122, [&] { S = ReadToolResult(InTemp("/Result.dec")); });
        // A tool that did not end with its success status (killed, or its
        // output could not be written) may have left a result cut short:
        // never taken.
        if (trap.test(124, [&] {
                return S.isEmpty() || S == QStringLiteral("empty file") ||
                       !ToolSucceeded(BarcodeToolStatus, status);
            })) {
            trap.run(130, [&] { result.clear(); });
        } else {
            if (form.toolTrouble)
                form.toolTrouble->taken(path, "zbar", S);
            trap.run(126, [&] { S = ToolResultLine(S); });
            trap.run(128, [&] { result = S; });
        }
        trap.run(132, [&] { DeleteFileQuietly(form.ui, InTemp("/Result.dec")); });
    }
    trap.run(136, [&] { DeleteFileQuietly(form.ui, B); });
    return result;
}
