#pragma once

#include "PixelImage.h"
#include "ReaderExitCodes.h"

#include <string>
#include <vector>

enum class Frames { First, All };

struct LoadedImage {
    ExitCode status = ExitUnreadable; // ExitDecoded means "loaded"
    std::string error;                // why not, for people
    std::vector<Bitmap> frames;       // at least one when loaded
};

// Reads the image at `path` (file-system bytes, taken as they are): the first
// frame, or every frame and page of an animation or a multi-page file. Only
// regular files are read; folders, FIFOs and devices are refused without
// ever blocking on them. Formats: PNG, JPEG, GIF, BMP, WebP, TIFF, PBM, PGM,
// PPM.
LoadedImage LoadImageFile(const std::string& path, Frames frames);
