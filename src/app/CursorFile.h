// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QCursor>
#include <QString>

// Loads a Windows cursor (.cur) or icon (.ico) file as a pointer. A cursor
// file's hot spot is taken from its header; an icon's is its centre.
// Throws AppError when the file cannot be read as such a picture.
QCursor LoadCursorFile(const QString& path);
