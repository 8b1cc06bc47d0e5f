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
