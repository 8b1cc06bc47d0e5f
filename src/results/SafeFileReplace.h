// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Writes text + CR LF in the locale's encoding, the bytes WriteTextFile writes,
// but into a temporary file beside path that replaces path only once it is
// complete. A failure (disk full, no permission) leaves an existing file as it
// was and no partial file behind. An existing file keeps its permissions.
// Every byte is flushed and synced before the replacement. The error text
// names the file and the system's reason. Throws AppError.
void ReplaceTextFile(const QString& text, const QString& path);
