// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodeStages.h"

#include <string>
#include <vector>

// The QR reader's passes on one frame: the first attempt that reads a code
// decides, the rest of the image is then read alike; light codes on a dark
// ground where nothing was read. The codes come in reading order; `attempt`,
// when given, names the deciding attempt (empty when none read a code).
std::vector<FoundCode> ReaderFrameCodes(const Bitmap& frame, const StageFilter& enabled,
                                        CodeKinds kinds, std::string* attempt);

// The attempts' names in the order they run, spare ones last.
std::vector<std::string> ReaderAttemptNames();
