// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FoundCode.h"
#include "Geometry.h"
#include "PixelImage.h"
#include "WorkBudget.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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

// The image the attempts start from, with the copies of it that attempts
// make (enlarged, smoothed, sharpened), each made once, when first asked for.
// Holds references: the image and its grey copy must outlive it.
class StageSource
{
public:
    using Maker = std::function<GreyImage(const StageSource&)>;

    StageSource(const Bitmap& original, const GreyImage& grey);

    const Bitmap& original() const { return m_original; }
    const GreyImage& grey() const { return m_grey; }
    // Under 600 pixels on its short side: zxing's finder search needs a few
    // pixels per module, so enlarged copies are worth reading.
    bool isSmall() const;
    // The copy `make` makes, kept under `key` for the attempts that share it.
    const GreyImage& copy(const std::string& key, const Maker& make) const;
    // Whether `copy` shows anything with the profile of a finder pattern
    // (dark-light-dark-light-dark at 1:1:3:1:1, across and down) in the
    // binarizations the grid search reads; the answer is kept under `key`.
    bool showsFinderMarks(const std::string& key, const GreyImage& copy) const;

    // What the image shows of a QR code's structure, looked for once.
    struct Evidence {
        bool darkOnLight = false;
        bool lightOnDark = false;
        Rect region; // in the grey image's pixels
        bool any() const { return darkOnLight || lightOnDark; }
    };
    using EvidenceFinder = std::function<Evidence(const StageSource&)>;
    const Evidence& evidence(const EvidenceFinder& find) const;
    // Shared by the image's grid searches.
    WorkBudget& gridBudget() const { return m_gridBudget; }

private:
    const Bitmap& m_original;
    const GreyImage& m_grey;
    mutable std::map<std::string, GreyImage> m_copies;
    mutable std::map<std::string, bool> m_marks;
    mutable std::optional<Evidence> m_evidence;
    mutable WorkBudget m_gridBudget;
};

// The copy the named attempt reads, where attempts share it (made once per
// source); null for an attempt that makes a copy of its own.
const GreyImage* SharedStageCopy(const StageSource& source, const std::string& attempt);

// Whether any copy the grid search starts from shows three finder patterns
// laid out as one QR code's corners, with the code's concentric squares,
// contrast and timing patterns (QrEvidence.h). Without them neither the grid
// search nor zbar can place a code, and on the measured sets zxing's costly
// reads found none the quick ones missed: those attempts are skipped, so
// that paper, noise, text and photos cost little more than the quick reads.
bool ShowsFinderMarks(const StageSource& source);
// Whether the image (on the grid search's copy) shows a Micro QR code's
// corner (QrEvidence.h).
bool ShowsMicroQrMarks(const StageSource& source);
// The same evidence, looked for once per image and shared.
const StageSource::Evidence& EvidenceOf(const StageSource& source);

// The same on a source whose shared copies outlive one call, so that
// attempts outside this list share them.
DecodeOutcome DecodeQrCodes(const StageSource& source, const StageFilter& enabled,
                            CodeKinds kinds = CodeKinds::QrAndMicroQr);
