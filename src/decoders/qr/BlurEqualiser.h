// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "QrSymbolDecoder.h"

#include <vector>

// Undoes blur on a sampled symbol: with the blur spread over a module's
// neighbours, a lone light module among dark ones samples dark. The spread is
// measured on the modules whose colour the symbol fixes (`known`: 1 dark,
// 0 light, -1 data), then each data module's own share is solved for.
// Returns the symbol unchanged when the fixed modules say nothing usable.
SampledSymbol Equalised(const SampledSymbol& symbol, const std::vector<signed char>& known);
