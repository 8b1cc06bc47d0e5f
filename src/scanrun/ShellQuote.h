// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The text as one word of a POSIX shell line: in single quotes, each ' inside
// written as '\''. Nothing in it can change what the shell runs.
inline QString ShellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}
