// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "GreyField.h"

#include "Geometry.h"

#include <vector>

// The three corner squares of a QR code, found by their 1:1:3:1:1 profile
// across and down, without any help from zxing.
struct FinderCandidate {
    PointF center;
    double moduleSize = 0; // pixels
    int hits = 0;          // scan lines that crossed it
};

// Adds the candidates found in `dark` to `found`, merging those it has;
// scan lines `rowStep` apart (each mark is checked down as well).
void FindFinderCandidates(const BitImage& dark, std::vector<FinderCandidate>& found,
                          int rowStep = 1);

// The candidates in the binarizations the grid search reads: one global
// threshold (Otsu) and two local ones, a wide window and a tight one. With
// `firstFound`, stops after the first binarization that shows any.
std::vector<FinderCandidate> FinderCandidatesIn(const GreyField& field, bool firstFound = false);

// Three candidates laid out as the corners of one code: top-left at the right
// angle, top-right and bottom-left so that the code reads unmirrored.
struct FinderTriple {
    PointF topLeft, topRight, bottomLeft;
    double moduleSize = 0;
};

// The most plausible triples first, at most `limit`, no two on the same spot,
// among the `marks` candidates crossed by the most scan lines.
std::vector<FinderTriple> PlausibleTriples(std::vector<FinderCandidate> candidates, int limit,
                                           int marks = 12);
