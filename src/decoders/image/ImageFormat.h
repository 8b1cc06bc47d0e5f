// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>

// The image formats the loaders read, told by the file's first bytes alone.
enum class ImageFormat { Unknown, Png, Jpeg, Gif, WebP, Tiff, Bmp, Pnm };

// The format whose signature `data` starts with; Unknown when none (also for
// bytes too few to hold one).
ImageFormat ImageFormatOf(const std::uint8_t* data, std::size_t size);
