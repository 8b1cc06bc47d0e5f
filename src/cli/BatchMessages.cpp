// SPDX-License-Identifier: Apache-2.0
#include "BatchMessages.h"

#include <csignal>
#include <cstring>

namespace BatchMessages
{
QString CannotBeRead(const QString& name, const QString& reason)
{
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the name is not
    // substituted again.
    return QStringLiteral("%1: cannot be read: %2").arg(name, reason);
}

QString Trouble(const QString& name, const QString& what)
{
    // Joined rather than formatted, so a "%1" in either string stays as written.
    return name + QStringLiteral(": ") + what;
}

QString CannotStartWorker(const QByteArray& program)
{
    return QStringLiteral("cannot start a decoding worker (%1)")
        .arg(QString::fromLocal8Bit(program));
}

QString WorkerEnd(int signal, int exitCode, int limitSeconds)
{
    // SIGXCPU is the signal sent when the processor-time limit is passed, so it is reported as a
    // limit, not a crash.
    if (signal == SIGXCPU)
        return QStringLiteral("ran past the processor-time limit of %1 s").arg(limitSeconds);
    if (signal != 0)
        return QStringLiteral("crashed (%1)").arg(QString::fromLocal8Bit(strsignal(signal)));
    return QStringLiteral("ended unexpectedly (exit status %1)").arg(exitCode);
}

QString WorkerLate(int limitSeconds)
{
    return QStringLiteral("did not finish within %1 s").arg(limitSeconds);
}

bool WorkerCrashed(int signal)
{
    // Same split as WorkerEnd: 0 and SIGXCPU are not faults.
    return signal != 0 && signal != SIGXCPU;
}
} // namespace BatchMessages
