// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The folder that holds the program's executable, without a trailing "/".
QString ProgramFolder();
// Tests and tools point the program at another folder; empty restores the default.
void SetProgramFolder(const QString& folder);

// TempFolder() and its kin.
#include "TempFolder.h"
