// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodedCode.h"
#include "Geometry.h"

#include <string>

// A code as an attempt found it, before it is handed on.
struct FoundCode {
    std::string text; // UTF-8
    Rect bounds;      // in the coordinates of the loaded image
    // What else the decoder knows of it (bytes, corners, version, level);
    // its text, decoder, attempt and page are set by whoever hands it on.
    DecodedCode detail = {};
};
