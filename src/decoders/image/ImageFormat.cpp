// SPDX-License-Identifier: Apache-2.0
#include "ImageFormat.h"

#include <cstring>

namespace
{

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t length,
                std::size_t at = 0)
{
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

} // namespace

ImageFormat ImageFormatOf(const std::uint8_t* data, std::size_t size)
{
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return ImageFormat::Png;
    if (StartsWith(data, size, "\xff\xd8\xff", 3))
        return ImageFormat::Jpeg;
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        return ImageFormat::Gif;
    if (StartsWith(data, size, "RIFF", 4) && StartsWith(data, size, "WEBP", 4, 8))
        return ImageFormat::WebP;
    // 42 in the byte order the first two bytes name.
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        return ImageFormat::Tiff;
    if (StartsWith(data, size, "BM", 2))
        return ImageFormat::Bmp;
    // "P1" to "P6", then white space or a comment, as netpbm reads them.
    if (size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6' &&
        std::memchr(" \t\r\n\v\f#", data[2], 7))
        return ImageFormat::Pnm;
    return ImageFormat::Unknown;
}
