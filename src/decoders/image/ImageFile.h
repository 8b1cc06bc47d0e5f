// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ImageLimits.h"
#include "PixelImage.h"
#include "ReaderExitCodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Frames { First, All };
// As the file stores the pixels (zbarimg's way), or turned as its EXIF
// orientation says a viewer shows it (the reader's way, as Qt did).
enum class Orientation { AsStored, AsShown };

struct LoadedImage {
    ExitCode status = ExitUnreadable; // ExitDecoded means "loaded"
    std::string error;                // why not, for people
    std::vector<Bitmap> frames;       // at least one when loaded
    int exifOrientation = 1;          // 1..8, from a JPEG's EXIF block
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

// Reads the image at `path` (file-system bytes, taken as they are): the first
// frame, or every frame and page of an animation or a multi-page file. Only
// regular files are read; folders, FIFOs and devices are refused without
// ever blocking on them. Formats: PNG, JPEG, GIF, BMP, WebP, TIFF, PBM, PGM,
// PPM.
LoadedImage LoadImageFile(const std::string& path, Frames frames,
                          Orientation orientation = Orientation::AsStored);

// The same for an image already in memory (what a fuzzer or a caller holding
// the bytes hands in).
LoadedImage LoadImageBytes(const std::uint8_t* data, std::size_t size, Frames frames,
                           Orientation orientation = Orientation::AsStored);

// Reads the whole regular file at `path` into `bytes`, as LoadImageFile does
// first; the answer says why not (it holds no frames).
LoadedImage ReadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Hands each frame or page to `sink` as it is decoded, one at a time, within
// the bounds on all frames together. The answer holds no frames: its status,
// why not, and what was left out.
LoadedImage LoadImageFramesOfBytes(const std::uint8_t* data, std::size_t size,
                                   Orientation orientation, const FrameSink& sink);
// Whether the file's bytes are a document of pages (TIFF) rather than one
// picture or an animation.
bool IsPagedFormat(const std::uint8_t* data, std::size_t size);

// The bitmap turned and mirrored as EXIF orientation 1..8 asks.
Bitmap Oriented(const Bitmap& image, int exifOrientation);
