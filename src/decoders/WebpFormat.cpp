/*
 * Decodes one still WebP image into a single RGBA frame. The bitstream features are read first, so
 * the size is checked before the pixel buffer is allocated.
 */
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <webp/decode.h>

LoadedImage DecodeWebp(FileBytes file)
{
    WebPBitstreamFeatures features{};
    if (WebPGetFeatures(file.data, file.size, &features) != VP8_STATUS_OK)
        return LoadFailure(ExitUnreadable, "cannot decode the image: not a readable WebP");
    if (!SizeAccepted(features.width, features.height))
        return TooLarge(features.width, features.height);
    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = features.width;
    bitmap.height = features.height;
    bitmap.hasAlpha = features.has_alpha != 0;
    bitmap.pixels.resize(std::size_t(bitmap.width) * bitmap.height * 4);
    // Pixels are decoded straight into the frame, with a stride of four bytes a pixel. When
    // decoding fails, the animation flag chooses the message.
    if (!WebPDecodeRGBAInto(file.data, file.size, bitmap.pixels.data(), bitmap.pixels.size(),
                            bitmap.width * 4))
        return LoadFailure(ExitUnreadable,
                           features.has_animation
                               ? "cannot decode the image: animated WebP is not read"
                               : "cannot decode the image: not a readable WebP");
    result.status = ExitDecoded;
    return result;
}
