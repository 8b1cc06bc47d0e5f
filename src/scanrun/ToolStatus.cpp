// SPDX-License-Identifier: Apache-2.0
#include "ToolStatus.h"

#include "BarcodeToolExitCodes.h"
#include "FormContext.h"
#include "ReaderExitCodes.h"
#include "RunAndWait.h"
#include "RunLimits.h"

#include <cstring>
#include <iterator>

namespace
{
// A start failure comes back from RunAndWait as its errno plus this base.
constexpr int StartErrorBase = -2147221504;

// Statuses that mean only "nothing decoded": a run ending with one of these is neither taken as an
// answer nor reported. The barcode tool's output-write failure is left out, so it is reported as
// trouble.
const int BarcodeToolNormal[] = {zbartool::ExitError, zbartool::ExitNothingFound};
const int ReaderNormal[] = {reader::ExitNothingFound, reader::ExitUnreadable, reader::ExitTooLarge};

// Picks the message by status range, checking the timeout first so it is never read as a start
// failure or an exit status.
QString troubleText(const ToolStatusRules& rules, int status, const RunLimits* limits)
{
    const QString tool = QLatin1String(rules.toolName);
    if (status == StatusTimedOut)
        return QStringLiteral("%1 did not finish within %2 s and was stopped")
            .arg(tool)
            .arg(limits ? limits->toolSeconds : 0);
    // Negative statuses from StartErrorBase up to -1 carry an errno on top of the base. For
    // example, -2147221502 gives errno 2. ToolTroubleText filters out StatusUnknown (-1) before
    // this point.
    if (status >= StartErrorBase && status < 0)
        return QStringLiteral("%1 could not be started: %2")
            .arg(tool, QString::fromLocal8Bit(strerror(status - StartErrorBase)));
    // Statuses 129 to 192 are read as 128 plus a signal number, as a shell reports them. For
    // example, 137 gives signal 9.
    if (status > 128 && status < 128 + 65)
        return QStringLiteral("%1 was ended by signal %2 (%3); its result is not used")
            .arg(tool)
            .arg(status - 128)
            .arg(QString::fromLocal8Bit(strsignal(status - 128)));
    return QStringLiteral("%1 failed with exit status %2; its result is not used")
        .arg(tool)
        .arg(status);
}
} // namespace

// The count comes from std::size, so the list and its count cannot drift apart.
const ToolStatusRules BarcodeToolStatus{"the barcode tool", zbartool::ExitFound, BarcodeToolNormal,
                                        int(std::size(BarcodeToolNormal))};
const ToolStatusRules ReaderStatus{"the QR reader", reader::ExitDecoded, ReaderNormal,
                                   int(std::size(ReaderNormal))};

// Only the exact success status counts; a normal "nothing decoded" status also gives false.
bool ToolSucceeded(const ToolStatusRules& rules, int status)
{
    return status == rules.success;
}

QString ToolTroubleText(const ToolStatusRules& rules, int status, const RunLimits* limits)
{
    // A run that was asked to stop is no tool's trouble.
    if (status == StatusUnknown || status == StatusStopped || status == rules.success)
        return QString();
    // A linear search through the normal statuses; a match means nothing to report.
    for (int i = 0; i < rules.normalCount; ++i)
        if (status == rules.normal[i])
            return QString();
    return troubleText(rules, status, limits);
}

void ReportToolTrouble(FormContext& form, const QString& imagePath, const ToolStatusRules& rules,
                       int status)
{
    if (!form.toolTrouble)
        return;
    // form.limits may be null, and then a timeout message gives 0 seconds.
    const QString trouble = ToolTroubleText(rules, status, form.limits);
    if (!trouble.isEmpty())
        form.toolTrouble->report(imagePath, trouble);
}

// Unlike ReportToolTrouble, this reports with no status check whenever a receiver exists.
void ReportToolNotRun(FormContext& form, const QString& imagePath, const ToolStatusRules& rules,
                      const QString& why)
{
    if (form.toolTrouble)
        form.toolTrouble->report(imagePath,
                                 QStringLiteral("%1 cannot run: %2").arg(rules.toolName, why));
}
