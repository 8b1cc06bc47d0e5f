// SPDX-License-Identifier: Apache-2.0
#include "LoadedImage.h"

// The frame count is checked first. Pixels are added only when the frame fits, so a refused frame
// leaves the budget unchanged. For example, a limit of 100 with 60 taken refuses a 50x1 frame,
// since 110 > 100; after one frame it writes "frames 2 and on left out: ...".
bool FrameBudget::admit(std::int64_t width, std::int64_t height, const char* what,
                        LoadedImage& result)
{
    const bool tooMany = m_frames >= MaxFrames;
    if (!tooMany && m_pixels + width * height <= m_allPixels) {
        m_pixels += width * height;
        ++m_frames;
        return true;
    }
    result.leftOut = std::string(what) + " " + std::to_string(m_frames + 1) +
                     " and on left out: the " + what + " of one file together may have at most " +
                     (tooMany ? std::to_string(MaxFrames) + " " + what
                              : std::to_string(m_allPixels) + " pixels");
    return false;
}

LoadedImage CollectFrames(Frames frames, const std::function<LoadedImage(const FrameSink&)>& decode)
{
    std::vector<Bitmap> kept;
    // Every frame handed out is kept; returning false after the first one under Frames::First
    // stops the decoder there.
    LoadedImage result = decode([&](Bitmap& frame, int) {
        kept.push_back(std::move(frame));
        return frames == Frames::All;
    });
    // Frames are taken only on success; on failure the kept ones are dropped.
    if (result.status == LoadStatus::Loaded)
        result.frames = std::move(kept);
    return result;
}

LoadedImage LoadFailure(LoadStatus status, std::string error)
{
    LoadedImage result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

LoadedImage TooLarge(std::int64_t width, std::int64_t height)
{
    return LoadFailure(LoadStatus::TooLarge,
                       "the image has " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than " + std::to_string(MaxImagePixels) +
                           " or a side above " + std::to_string(MaxImageSide));
}
