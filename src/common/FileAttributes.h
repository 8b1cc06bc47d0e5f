// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Attribute numbers as the program has always counted them, mapped onto POSIX:
// read-only = the owner cannot write; hidden = the name begins with ".";
// system = neither a regular file nor a folder (device, FIFO, socket);
// folder; archive = a regular file; reparse point = a symbolic link.
namespace Attribute
{
constexpr int ReadOnly = 1;
constexpr int Hidden = 2;
constexpr int System = 4;
constexpr int Folder = 16;
constexpr int Archive = 32;
constexpr int ReparsePoint = 1024;
} // namespace Attribute

// The attribute number of a path; -1 when it cannot be read (missing path).
int FileAttributesOf(const QString& path);
// The same for a path given as the file system's bytes.
int FileAttributesOf(const QByteArray& nativePath);
// The same for a path taken relative to the open folder dirFd (AT_FDCWD: as
// FileAttributesOf).
int FileAttributesAt(int dirFd, const QByteArray& nativePath);
