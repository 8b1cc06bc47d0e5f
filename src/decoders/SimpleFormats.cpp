#include "ImageFormats.h"
#include "ImageLimits.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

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
