// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "DecodedCode.h"
#include "PixelImage.h"

#include <memory>
#include <string>
#include <vector>

// A symbol as zbar reads it: its symbology's name as zbarimg prints it
// ("QR-Code", "EAN-13", ...) and the code (bytes, their text as the barcode
// tool's rows read them, corners where zbar gives four).
struct ZbarSymbol {
    std::string symbology;
    DecodedCode code;
};

// zbar's scanner as zbarimg sets it up: every symbology, then the settings
// given, never D-Bus.
class ZbarScanner
{
public:
    ZbarScanner();
    ~ZbarScanner();
    ZbarScanner(const ZbarScanner&) = delete;
    ZbarScanner& operator=(const ZbarScanner&) = delete;

    // Applies each setting as after zbarimg's -S; false, and why, at the
    // first one zbar refuses.
    bool configure(const std::vector<std::string>& settings, std::string* error);
    // The symbols of one frame, in zbar's order (partial ones left out).
    std::vector<ZbarSymbol> scan(const Bitmap& frame, int page);

private:
    struct Scanner;
    std::unique_ptr<Scanner> m_scanner;
};
