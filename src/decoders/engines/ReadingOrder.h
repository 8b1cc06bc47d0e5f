// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodeStages.h"

#include <string>
#include <vector>

// Orders codes as a page is read: rows from top to bottom, each row from left
// to right. Codes whose vertical extents mostly overlap share a row.
void SortInReadingOrder(std::vector<FoundCode>& codes);

// The texts in reading order, joined by CR LF, with no line end after the last.
std::string JoinInReadingOrder(std::vector<FoundCode> codes);
