// SPDX-License-Identifier: Apache-2.0
#pragma once

// What a loader answers: the frames of an image, or why there are none.

#include "ImageLimits.h"
#include "PixelImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Whether an image could be loaded, and if not, why.
enum class LoadStatus {
    Loaded,
    Unreadable, // missing, not a regular file, empty, broken, or not an image
    TooLarge,   // more pixels or bytes than the bounds allow
};

enum class Frames { First, All };
// As the file stores the pixels (zbarimg's way), or turned as its EXIF
// orientation says a viewer shows it (the reader's way, as Qt did).
enum class Orientation { AsStored, AsShown };

struct LoadedImage {
    LoadStatus status = LoadStatus::Unreadable;
    std::string error;          // why not, for people
    std::vector<Bitmap> frames; // at least one when loaded
    int exifOrientation = 1;    // 1..8, from a JPEG's EXIF block
    // The frames or pages the bounds on all frames together left out, for
    // people ("frames 7 and on ..."); empty when none.
    std::string leftOut;
};

// Takes each frame or page as it is decoded, numbered from 1 (the bitmap may
// be moved from); false stops the reading.
using FrameSink = std::function<bool(Bitmap& frame, int page)>;

// Counts the frames of one file against MaxAllFramesPixels and MaxFrames.
class FrameBudget
{
public:
    FrameBudget() = default;
    // All frames together within `allPixels` instead of MaxAllFramesPixels.
    explicit FrameBudget(std::int64_t allPixels) : m_allPixels(allPixels) {}
    // Whether a frame of this size still fits; when not, says what is left
    // out (`what`: "frames" or "pages").
    bool admit(std::int64_t width, std::int64_t height, const char* what, LoadedImage& result);
    int taken() const { return m_frames; }

private:
    std::int64_t m_allPixels = MaxAllFramesPixels;
    std::int64_t m_pixels = 0;
    int m_frames = 0;
};

// Every frame `decode` hands out kept in the answer (the first alone with
// Frames::First).
LoadedImage CollectFrames(Frames frames,
                          const std::function<LoadedImage(const FrameSink&)>& decode);

// Shared answers of the loaders.
LoadedImage LoadFailure(LoadStatus status, std::string error);
LoadedImage TooLarge(std::int64_t width, std::int64_t height);
