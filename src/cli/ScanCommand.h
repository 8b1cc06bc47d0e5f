// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CommandLine.h"

// quelmora-scan's scan as the options ask for it: the input, the engine,
// the output and the messages. Returns the exit status (ExitStatus). Runs
// within a QCoreApplication.
int RunScan(const ScanOptions& options);
