// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "PixelImage.h"
#include "ReaderExitCodes.h"

#include <cstddef>
#include <cstdint>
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

// The bitmap turned and mirrored as EXIF orientation 1..8 asks.
Bitmap Oriented(const Bitmap& image, int exifOrientation);
