// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LoadedImage.h"
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
