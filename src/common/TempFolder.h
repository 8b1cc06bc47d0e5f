// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The temporary folder, read anew at every call: TEMP when set and not empty,
// else the per-user folder (cache location + "/tmp", mode 0700). The program
// runs tools it writes there, so no other local user may be able to swap what
// lies in it or in any folder above it:
// - every folder from "/" down must belong to root or us and be closed to
//   others' writes unless sticky; a link on the way is followed only when it
//   is ours or root's;
// - a folder others can write (sticky, then): its private subfolder
//   "quelmora-UID" (mode 0700, ours, not a link);
// - anything else, that subfolder taken by someone else, or a folder on a
//   noexec mount: the per-user folder instead, without a word.
// The folder comes back as "/proc/self/fd/N", a descriptor held open for the
// program's life: every path built on it names the folder that was checked,
// whatever happens to its name later. TEMP is walked as the kernel walks it
// (a ".." after a link leads to the parent of the link's target), and what
// is used is what was checked. A TEMP that is missing or no folder, in a
// folder only we or root can add to, is kept, by the name the walk found
// (no link or ".." up to the missing name): what fails there is reported
// where it fails. Throws AppError when the per-user folder itself
// cannot be had.
QString TempFolder();

// The per-user folder: created on demand with mode 0700; checked the same way
// and to be ours, not a link. Throws AppError.
QString PerUserTempFolder();

// A new, empty folder of its own (mode 0700) for one call, in TempFolder(), or
// in the per-user folder when the temporary folder cannot hold it. The caller
// removes it. Throws AppError when neither can.
QString CreatePrivateFolder(const QString& prefix);

// Removes such a folder with all it holds; a link inside is removed, never
// followed. Quiet: what cannot be removed stays.
void RemovePrivateFolder(const QString& folder);
