// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ImageFile.h"
#include "ImageLimits.h"

#include <cstdlib>

// What every loaded image must hold, whatever the bytes were: sizes within
// our bounds and exactly as many samples as they say. Every sample is read,
// so that a short buffer shows up under AddressSanitizer.
inline void CheckImage(const LoadedImage& image)
{
    if (image.status != LoadStatus::Loaded) {
        if (!image.frames.empty() && image.status != LoadStatus::Unreadable &&
            image.status != LoadStatus::TooLarge)
            std::abort();
        return;
    }
    if (image.frames.empty())
        std::abort();
    // All frames together within one image's bounds.
    if (image.frames.size() > std::size_t(MaxFrames))
        std::abort();
    std::int64_t pixels = 0;
    unsigned sum = 0;
    for (const Bitmap& frame : image.frames) {
        pixels += std::int64_t(frame.width) * frame.height;
        if (pixels > MaxAllFramesPixels)
            std::abort();
        if (!SizeAccepted(frame.width, frame.height) ||
            (frame.channels != 1 && frame.channels != 4) ||
            frame.pixels.size() != std::size_t(frame.width) * frame.height * frame.channels)
            std::abort();
        for (std::uint8_t v : frame.pixels)
            sum += v;
    }
    // Keeps the reads from being optimised away.
    volatile unsigned keep = sum;
    (void)keep;
}
