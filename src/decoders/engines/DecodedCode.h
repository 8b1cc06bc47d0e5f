// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <array>
#include <string>

// One code as a decoder found it, with the facts a caller needs to tell two
// codes apart that read as the same text: its exact bytes, how they were
// taken as text, where it sits, and who read it. Plain values only, so the
// record crosses the worker pipe and can later be handed out as it is.
struct DecodedCode {
    struct Point {
        int x = 0;
        int y = 0;
    };

    std::string bytes;        // the data bytes the symbol holds, as stored (byte mode unconverted)
    std::string text;         // UTF-8; the row's text comes from it
    bool isText = true;       // false when the bytes hold control characters no text would
    std::string textEncoding; // the character set the bytes were read with, e.g. "ISO-8859-1"
    int eci = -1;             // the ECI designator the symbol names, -1 when none
    // Top-left, top-right, bottom-right, bottom-left of the symbol as it
    // reads, in the pixels of the page or frame it was found on.
    std::array<Point, 4> corners{};
    bool hasCorners = false;
    bool microQr = false;
    int version = 0;     // 1-40, or 1-4 for Micro QR; 0 when unknown
    std::string ecLevel; // "L", "M", "Q", "H"; empty when unknown
    std::string decoder; // "zxing", "reader" or "zbar"
    std::string attempt; // the attempt that read it
    int page = 1;        // the frame or page, from 1
};

// How a symbol's bytes read as text: the character set named by its ECI when
// it has one, else the guess zxing-cpp makes.
struct CodeTextFacts {
    std::string encoding;
    bool isText = true;
};
CodeTextFacts TextFactsOf(const std::string& bytes, int eci);

// zbar's bytes read as the barcode tool's rows read them: UTF-8 when valid,
// else Shift_JIS when valid, else ISO-8859-1. Sets text and textEncoding.
void ReadAsToolText(DecodedCode& code);

// The version a symbol of this many data codewords at this level has; 0 when
// none has.
int QrVersionOfDataCodewords(int dataCodewords, const std::string& ecLevel, bool microQr);
