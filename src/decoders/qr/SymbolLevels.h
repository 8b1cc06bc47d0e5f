// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "QrSymbolDecoder.h"

#include <vector>

// Darkness of each module against the symbol's own light and dark levels,
// instead of against the mean of its surroundings: that mean drifts with the
// share of dark modules nearby, enough to flip modules when noise leaves
// little margin. The two levels are fitted as planes over the symbol to the
// fixed modules (`known`: 1 dark, 0 light, -1 data), so an even gradient of
// light is followed. `grey` holds each module's mean grey level, row by row.
// Returns an empty symbol when the fixed modules do not fix both planes.
SampledSymbol AgainstFittedLevels(const std::vector<double>& grey, int size,
                                  const std::vector<signed char>& known);
