// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Geometry.h"
#include "PixelImage.h"

#include <functional>
#include <map>
#include <optional>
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

// The image the attempts start from, with the copies of it that several
// attempts share (an enlarged or smoothed one), each made when first asked
// for. Holds references: the image and its grey copy must outlive it.
class StageSource
{
public:
    StageSource(const Bitmap& original, const GreyImage& grey);

    const Bitmap& original() const { return m_original; }
    const GreyImage& grey() const { return m_grey; }
    // Under 600 pixels on its short side: zxing's finder search needs a few
    // pixels per module, so enlarged copies are worth reading.
    bool isSmall() const;
    // Twice the size, smoothly, when the image is small (else empty).
    const GreyImage& enlarged() const;
    // At most about 3 megapixels: the grid search works pixel by pixel.
    const GreyImage& gridSized() const;
    // That copy smoothed (Gaussian, sigma 1 pixel), which evens out noise,
    // and sharpened (unsharp mask), which brings back blurred edges.
    const GreyImage& gridSmoothed() const;
    const GreyImage& gridSharpened() const;
    // Whether anything in the image has the profile of a finder pattern
    // (dark-light-dark-light-dark at 1:1:3:1:1, across and down), plainly,
    // smoothed or sharpened. Without one neither our grid search nor zbar can place
    // a code, and zxing finds none the cheap attempts missed on the measured
    // sets: the costly attempts are skipped.
    bool hasFinderMarks() const;

private:
    const GreyImage& shared(const char* key, const std::function<GreyImage()>& make) const;

    const Bitmap& m_original;
    const GreyImage& m_grey;
    mutable std::map<std::string, GreyImage> m_copies;
    mutable std::optional<bool> m_finderMarks;
};

// The same on the grey copy of `image` the caller already made, so that
// attempts outside this list share it.
DecodeOutcome DecodeQrCodes(const Bitmap& image, const GreyImage& grey, const StageFilter& enabled,
                            CodeKinds kinds = CodeKinds::QrAndMicroQr);
// The same on a source whose shared copies outlive one call.
DecodeOutcome DecodeQrCodes(const StageSource& source, const StageFilter& enabled,
                            CodeKinds kinds = CodeKinds::QrAndMicroQr);
