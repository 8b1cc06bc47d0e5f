// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

// Paths as the file system's bytes: a name on the command line need not be
// valid UTF-8, and it must reach the file system unchanged.

// The path made absolute against the current folder and cleaned as
// QDir::cleanPath cleans it ("a//b/./c/../d" -> "a/b/d", no trailing "/").
QByteArray AbsoluteCleanPath(const QByteArray& path);

// The bytes after the last "/": FileNameOf of the bytes.
QByteArray FileNameOfBytes(const QByteArray& path);

bool IsValidUtf8(const QByteArray& bytes);

// Control characters shown visibly, for a terminal: C0 and DEL as \n, \t, \r or
// \xHH, C1 as \u0080..\u009f, a byte that is not valid UTF-8 as \xHH.
QByteArray EscapedForTerminal(const QByteArray& bytes);
