// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Geometry.h"
#include "PixelImage.h"

#include <functional>
#include <string>
#include <vector>

struct FoundCode {
    std::string text; // UTF-8
    Rect bounds;      // in the coordinates of the loaded image
};

struct DecodeOutcome {
    std::vector<FoundCode> codes; // empty when no attempt found anything
    std::string stage;            // the attempt that found them
};

// The attempts in the order they run, spare ones last. The first is the
// plain read; the others run only while nothing has been found.
std::vector<std::string> DecodeStageNames();

// Decides whether an attempt runs, from its name and whether it is spare.
using StageFilter = std::function<bool(const std::string& name, bool spare)>;

// Runs the attempts that `enabled` accepts until one finds a code.
DecodeOutcome DecodeQrCodes(const Bitmap& image, const StageFilter& enabled);
// Which codes zxing-cpp's reader looks for. Where its Micro QR search breaks
// an assertion (zxing-cpp 1.4, on some damaged codes and pages of text), the
// attempt looks for QR codes alone.
enum class CodeKinds { QrAndMicroQr, QrOnly, MicroQrOnly };

// The same on the grey copy of `image` the caller already made, so that
// attempts outside this list share it.
DecodeOutcome DecodeQrCodes(const Bitmap& image, const GreyImage& grey,
                            const StageFilter& enabled,
                            CodeKinds kinds = CodeKinds::QrAndMicroQr);
