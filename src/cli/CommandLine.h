// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ScanOptions.h"

#include <QString>

enum class CommandLineVerdict { Scan, Help, Version, UsageError };

// Reads argv (the program name first). On a usage error, error says why.
CommandLineVerdict ParseCommandLine(int argc, char* argv[], ScanOptions& options, QString& error);

// The text --help prints.
QString UsageText();

// Names of the statuses, for messages and help.
enum ExitStatus {
    ExitAllDecoded = 0,
    ExitSomeWithoutCode = 1,
    ExitUsage = 2,
    ExitOutputFailed = 3,
    ExitSomeMissing = 4,
    ExitDecoderFailure = 5,
    ExitInterrupted = 130,
};
