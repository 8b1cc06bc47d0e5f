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

// The bidi controls: marks (U+200E, U+200F, U+061C), embeddings and
// overrides (U+202A..U+202E) and isolates (U+2066..U+2069).
inline bool IsBidiControl(char16_t u)
{
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

// Control characters shown visibly, for a terminal: C0 and DEL as \n, \t, \r or
// \xHH, C1 as \u0080..\u009f, bidi controls as \u202e and the like, a byte
// that is not valid UTF-8 as \xHH.
QByteArray EscapedForTerminal(const QByteArray& bytes);
