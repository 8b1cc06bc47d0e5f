#pragma once

#include <QByteArray>
#include <QString>

// Writes Result.dec in the current folder. The bytes go to a temporary file
// beside it that replaces Result.dec only once complete, so a reader never
// sees half a result. Returns false with a reason when that fails.
bool WriteResultFile(const QByteArray& bytes, QString* error);
