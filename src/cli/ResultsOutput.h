#pragma once

#include <QString>

// Writes the results text followed by CR LF in the locale's encoding, as the
// window's text export does. To a file, the text goes to a temporary file
// beside it that then replaces it, so a failure never leaves a truncated file.
// An empty path means standard output. False on failure, with error set.
bool WriteResults(const QString& text, const QString& path, QString& error);

// Whether a file could be created at path, asked before a long scan.
bool CanWriteBeside(const QString& path, QString& error);
