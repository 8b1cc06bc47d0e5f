// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodeStages.h"
#include "PixelImage.h"

#include <vector>

// The QR codes zbar finds in a grey image, with its QR decoder alone: its
// linear-barcode decoders would otherwise hunt through every line of text on
// a page. Each code's text is its raw data bytes (zbar's character-set guess
// for byte data is wrong too often to keep).
std::vector<FoundCode> ZbarQrCodes(const GreyImage& grey);
