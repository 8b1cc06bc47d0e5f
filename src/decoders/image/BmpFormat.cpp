// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <climits>
#include <cstring>

// stb_image's BMP reader, compiled here rather than taken from Debian's
// prebuilt libstb: that way our sanitizers and fuzzers see the code that
// parses the bytes. Only BMP: the any-maps have a reader of our own.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace
{

std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// The pixel rows of an uncompressed BMP (the only kind stb_image reads) that
// the file holds in full, and whether they run top-down; -1 rows when the
// header is not one we can measure.
struct StoredRows {
    std::int64_t complete = -1;
    bool topDown = false;
};

StoredRows RowsInFile(FileBytes file, std::int64_t width, std::int64_t height)
{
    StoredRows rows;
    if (file.size < 26)
        return rows;
    const std::uint32_t offset = Le32(file.data + 10);
    const std::uint32_t headerSize = Le32(file.data + 14);
    int bits = 0;
    if (headerSize == 12) {
        bits = Le16(file.data + 24);
    } else if (headerSize >= 40 && file.size >= 34) {
        bits = Le16(file.data + 28);
        const std::uint32_t compression = Le32(file.data + 30);
        if (compression != 0 && compression != 3)
            return rows;
        rows.topDown = std::int32_t(Le32(file.data + 22)) < 0;
    } else {
        return rows;
    }
    if (bits <= 0 || bits > 32)
        return rows;
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    rows.complete = offset >= file.size ? 0 : std::int64_t(file.size - offset) / stride;
    rows.complete = std::min(rows.complete, height);
    return rows;
}

LoadedImage EndsInsideLargeImage()
{
    return LoadFailure(LoadStatus::Unreadable,
                       "cannot decode the image: the file ends inside a large image");
}

} // namespace

LoadedImage DecodeBmp(FileBytes file)
{
    if (file.size > std::size_t(INT_MAX))
        return LoadFailure(LoadStatus::TooLarge, "the file is too large for its format");
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data);
    const int length = int(file.size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable BMP");
    if (!SizeAccepted(width, height))
        return TooLarge(width, height);
    const StoredRows rows = RowsInFile(file, width, height);
    const bool truncated = rows.complete >= 0 && rows.complete < height;
    if (truncated && std::int64_t(width) * height > MaxTruncatedPixels)
        return EndsInsideLargeImage();
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable BMP");
    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = width;
    bitmap.height = height;
    bitmap.channels = 4;
    bitmap.hasAlpha = channels == 4;
    bitmap.pixels.assign(pixels, pixels + std::size_t(width) * height * 4);
    stbi_image_free(pixels);
    // stb_image reads bytes past the end as zeros: the rows the file does not
    // hold are white instead, as in every other format.
    if (truncated) {
        const int missing = height - int(rows.complete);
        const int first = rows.topDown ? height - missing : 0;
        std::memset(bitmap.row(first), 255, std::size_t(missing) * width * 4);
    }
    result.status = LoadStatus::Loaded;
    return result;
}
