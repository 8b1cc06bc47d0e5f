#pragma once

#include <QString>

// The folder that holds the program's executable, without a trailing "/".
QString ProgramFolder();
// Tests and tools point the program at another folder; empty restores the default.
void SetProgramFolder(const QString& folder);

// The temporary folder, read anew at every call: TEMP when set and not empty,
// else a per-user folder in the cache location. A folder other users can write
// to is never used directly: the program works in a private subfolder
// "quelmora-UID" of it (mode 0700), since it runs tools it finds there.
// Throws AppError when no safe folder can be had.
QString TempFolder();
