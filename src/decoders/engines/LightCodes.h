// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodeStages.h"

// A light code on a dark, coloured or grey ground. zxing's inverted read
// alone gives up where the ground is not much darker than the code, or the
// code is soft or small; the negated image is then read through every
// attempt, as a dark code on paper is.

// The attempt's name, for reports and for QUELMORA_QRCODE_STAGES.
constexpr const char* NegatedAttempt = "negated";

// Reads the negated image through the attempts `enabled` accepts (the
// inverted read aside: it would read the image itself again), then the
// codes beside the first; none where the image is not mostly dark.
std::vector<FoundCode> DecodeLightCodes(const StageSource& source, const StageFilter& enabled,
                                        CodeKinds kinds = CodeKinds::QrAndMicroQr);
