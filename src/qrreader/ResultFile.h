// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// Writes Result.dec in the current folder. The bytes go to a temporary file
// beside it that replaces Result.dec only once every write and the close have
// succeeded, so a reader never sees half a result and a failed write (a full
// disk, a file-size limit) leaves no result file at all. No sync: the file
// lives for one scan step, and a crash loses only a result that is read again.
// Returns false with a reason when that fails.
bool WriteResultFile(const std::string& bytes, std::string* error);
