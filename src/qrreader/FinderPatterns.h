#pragma once

#include "GreyField.h"

#include <QPointF>

#include <vector>

// The three corner squares of a QR code, found by their 1:1:3:1:1 profile
// across and down, without any help from zxing.
struct FinderCandidate {
    QPointF center;
    double moduleSize = 0; // pixels
    int hits = 0;          // scan lines that crossed it
};

std::vector<FinderCandidate> FindFinderCandidates(const BitImage& dark);

// Three candidates laid out as the corners of one code: top-left at the right
// angle, top-right and bottom-left so that the code reads unmirrored.
struct FinderTriple {
    QPointF topLeft, topRight, bottomLeft;
    double moduleSize = 0;
};

// The most plausible triples first, at most `limit`.
std::vector<FinderTriple> PlausibleTriples(std::vector<FinderCandidate> candidates, int limit);
