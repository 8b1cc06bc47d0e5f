// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FinderPatterns.h"
#include "GreyField.h"

#include "Geometry.h"

#include <optional>

// How much a triple of finder-like marks looks like the corners of one QR
// code, checked on the grey image in the triple's own orientation: each
// mark's concentric squares (a dark 3x3 centre, a light ring, a dark ring),
// their contrast, and the timing patterns that run between the finders.
struct TripleCheck {
    double contrast = 0;           // grey levels between the finders' light and dark
    double finderAgreement = 0;    // worst finder's share of its modules in place
    double separatorAgreement = 0; // share of the separators facing the code light
    double timingAgreement = 0;    // the better timing line's share in place
};
// With `inverted`, the code is light on dark.
TripleCheck CheckTriple(const GreyField& field, const FinderTriple& triple, bool inverted = false);

// Whether the check says "QR code": strict enough that paper, noise, text
// and photo texture rarely pass, loose enough for the blurred, noisy and
// damaged codes the costly attempts read.
bool LooksLikeQrCode(const TripleCheck& check);

// Where `field` shows a QR code's corners, dark on light (or, with
// `inverted`, light on dark, from the same binarizations flipped): the bounds
// of the best triple that passes LooksLikeQrCode, in the field's pixels.
std::optional<Rect> QrCodeEvidence(const GreyField& field, bool inverted);

// Whether `field` shows a Micro QR code's corner: one finder pattern, light
// separators on two adjacent sides and the timing patterns that run from it
// along the code's top row and left column, in any of four turns. Dark on
// light only, as zxing-cpp's Micro QR reader reads them.
bool MicroQrCodeEvidence(const GreyField& field);
