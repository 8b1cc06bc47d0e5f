// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodeStages.h"

#include <vector>

// An image may hold several codes, and the attempt that reads one often
// misses the others (smaller, damaged, another contrast). Where the image
// shows finder triples that no code read so far covers, each is read again
// on a crop around it, the codes already read painted over, through the
// attempts `enabled` accepts. Returns `found` with the new codes added:
// none twice, none where a read code already sits, and of a code drawn
// inside another only the inner one.
std::vector<FoundCode> WithRemainingCodes(const StageSource& source, std::vector<FoundCode> found,
                                          const StageFilter& enabled);
