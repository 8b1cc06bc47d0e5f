#pragma once

#include <QString>

// The temporary folder, read anew at every call: TEMP when set and not empty,
// else the per-user folder (cache location + "/tmp", mode 0700). The program
// runs tools it writes there, so no other local user may be able to swap what
// lies in it:
// - a folder of our own (or root's) that others cannot write: as it is;
// - a folder others can write: only when it has the sticky bit and belongs to
//   root or us, and then its private subfolder "quelmora-UID" (mode 0700,
//   ours, not a link);
// - anything else, or that subfolder taken by someone else: the per-user
//   folder instead, without a word.
// A TEMP that is no folder at all is kept: what fails there is reported where
// it fails. Throws AppError when the per-user folder itself cannot be had.
QString TempFolder();

// The per-user folder: created on demand with mode 0700; checked, with the
// folder open and no link followed, to be a folder of ours. Throws AppError.
QString PerUserTempFolder();

// A new, empty folder of its own (mode 0700) for one call, in TempFolder(), or
// in the per-user folder when the temporary folder cannot hold it. The caller
// removes it. Throws AppError when neither can.
QString CreatePrivateFolder(const QString& prefix);
