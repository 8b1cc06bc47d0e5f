// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

class UiServices;

// The program's small file helpers. Paths use "/" as the separator.

// True when the path's modification time can be read; never fails.
bool FileExists(const QString& path);
// True for an existing file that is neither a folder, hidden nor system.
bool PlainFileExists(const QString& path);
// The same for a path given as the file system's bytes, which need not be
// valid UTF-8 (a name from the command line).
bool PlainFileExists(const QByteArray& nativePath);
// The text after the last "/"; the whole text when there is none.
QString FileNameOf(const QString& path);
// Lets events run, deletes the one file (changing nothing else); never fails.
void DeleteFileQuietly(UiServices& ui, const QString& path);
// "" when the file is missing, "empty file" for a 0-byte file, UTF-16LE when the
// first byte is 0xFF or 0xFE (the mark stays), else the locale's 8-bit encoding.
// Throws AppError.
QString ReadWholeFile(const QString& path);
// The same, with the 8-bit bytes decoded by decodeBytes instead of the locale.
QString ReadWholeFile(const QString& path, QString (*decodeBytes)(const QByteArray&));
// ReadWholeFile's text for bytes already read: "empty file" for no byte,
// UTF-16LE after a first byte of 0xFF or 0xFE, else decodeBytes (the locale's
// encoding when not given).
QString WholeFileText(const QByteArray& bytes, QString (*decodeBytes)(const QByteArray&) = nullptr);
// Creates or empties the file and writes text + CR LF. Throws AppError.
void WriteTextFile(const QString& text, const QString& path);
// Lets events run; leaves an existing file alone; otherwise writes the bytes.
// Throws AppError.
void WriteResourceFile(UiServices& ui, const QByteArray& bytes, const QString& path,
                       bool executable = false);
