#include "ImageFormats.h"
#include "ImageLimits.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

namespace
{

std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

// stb_image reads missing pixel data of an uncompressed BMP as black; the
// file's size says whether the rows it claims are there.
bool BmpEndsEarly(FileBytes file, std::int64_t width, std::int64_t height)
{
    if (file.size < 34 || file.data[0] != 'B' || file.data[1] != 'M')
        return false;
    const std::uint32_t offset = Le32(file.data + 10);
    const int bits = file.data[28] | file.data[29] << 8;
    const std::uint32_t compression = Le32(file.data + 30);
    if (Le32(file.data + 14) < 40 || (compression != 0 && compression != 3))
        return false;
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    return std::int64_t(offset) + stride * height > std::int64_t(file.size);
}

} // namespace

LoadedImage DecodeSimpleFormat(FileBytes file)
{
    if (file.size > std::size_t(INT_MAX))
        return LoadFailure(ExitTooLarge, "the file is too large for its format");
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data);
    const int length = int(file.size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return LoadFailure(ExitUnreadable, "cannot decode the image: not a readable BMP or PNM");
    if (!SizeAccepted(width, height))
        return TooLarge(width, height);
    if (std::int64_t(width) * height > MaxTruncatedPixels && BmpEndsEarly(file, width, height))
        return LoadFailure(ExitUnreadable,
                           "cannot decode the image: the file ends inside a large image");
    const bool grey = channels == 1;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, grey ? 1 : 4);
    if (!pixels)
        return LoadFailure(ExitUnreadable,
                           std::string("cannot decode the image: ") + stbi_failure_reason());
    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = width;
    bitmap.height = height;
    bitmap.channels = grey ? 1 : 4;
    bitmap.hasAlpha = channels == 2 || channels == 4;
    bitmap.pixels.assign(pixels, pixels + std::size_t(width) * height * bitmap.channels);
    stbi_image_free(pixels);
    result.status = ExitDecoded;
    return result;
}
