// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <sys/stat.h>

// A folder other users may add names to, kept from removing others' names
// only by its sticky bit (/tmp): what another user left there may be a trap.
inline bool SharedStickyFolder(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}
