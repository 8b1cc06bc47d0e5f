// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FoundCode.h"

#include "PixelImage.h"

#include <vector>

class WorkBudget;

// The reader's own way to a symbol's modules, for codes that zxing finds no
// grid in: paper that is curved, crumpled or seen through a lens. It finds the
// three finder patterns itself, maps the module grid through them and the
// alignment patterns, bends the grid locally until module centres sit where
// the image is most clearly dark or light, then decodes the sampled modules
// itself, correcting unsure ones as erasures. Stops when `budget` (shared by
// the image's attempts; without one, its own for the image's size) runs out.
std::vector<FoundCode> ReadThroughOwnGrid(const GreyImage& grey, WorkBudget* budget = nullptr);
