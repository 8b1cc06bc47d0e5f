// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Collapses doubled separators: pairs of "/" become one, scanning from the
// left without overlap ("a///b" -> "a//b"). There are no network paths, so a
// leading run of separators is collapsed the same way ("//a.png" -> "/a.png").
QString NormalizeBackslashes(const QString& text);

// True when a folder name holds a character the program does not walk into:
// below 32, from 127 to 159, "?", or U+FFFD (a byte that is not valid UTF-8).
bool HasUnsupportedChar(const QString& name);

// True when the path names a folder (a link to a folder counts); never fails.
bool IsFolder(const QString& path);

// True when the path is an existing regular file that could be opened for
// reading. Folders, FIFOs, sockets and devices give false; nothing is opened,
// so the test can neither block nor disturb a device. Never fails.
bool IsExistingFile(const QString& path);
