// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

namespace
{

struct Reader {
    FileBytes file;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > reader->file.size - reader->at)
        png_error(png, "file ends inside the image");
    std::memcpy(out, reader->file.data + reader->at, length);
    reader->at += length;
}

void Quiet(png_structp, png_const_charp) {}

// Whether a tRNS chunk makes anything see-through. QR encoders write one for
// their two-colour palette with both entries opaque, which is no alpha at all.
bool HasTransparency(png_structp png, png_infop info, int colorType)
{
    if (!png_get_valid(png, info, PNG_INFO_tRNS))
        return false;
    if (colorType != PNG_COLOR_TYPE_PALETTE)
        return true; // a colour key
    png_bytep alphas = nullptr;
    int count = 0;
    if (!png_get_tRNS(png, info, &alphas, &count, nullptr) || !alphas)
        return true;
    for (int i = 0; i < count; ++i)
        if (alphas[i] != 0xff)
            return true;
    return false;
}

// The palette's greys by index when every entry is a grey; indices past its
// end read as black, as libpng's own expansion reads them.
bool GreysOf(png_structp png, png_infop info, std::array<std::uint8_t, 256>& greys)
{
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &palette, &count) || count > 256)
        return false;
    for (int i = 0; i < count; ++i) {
        if (palette[i].red != palette[i].green || palette[i].red != palette[i].blue)
            return false;
        greys[std::size_t(i)] = palette[i].red;
    }
    return true;
}

// Back to the jump point, without the message libpng would print.
void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

} // namespace

LoadedImage DecodePng(FileBytes file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!png)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: out of memory");
    png_infop info = png_create_info_struct(png);
    Reader reader{file};
    // Filled before the jump point and only touched after it by the code
    // that runs once: libpng's errors come back here through longjmp.
    LoadedImage* result = new LoadedImage;
    std::vector<png_bytep>* rows = new std::vector<png_bytep>;
    std::unique_ptr<std::uint8_t[]>* spare = new std::unique_ptr<std::uint8_t[]>;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        delete rows;
        delete spare;
        delete result;
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable PNG");
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    // Our own size check below answers "too large", not libpng.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, 64 * 1024 * 1024);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!SizeAccepted(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete rows;
        delete spare;
        delete result;
        return TooLarge(width, height);
    }
    const int colorType = png_get_color_type(png, info);
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || HasTransparency(png, info, colorType);
    // A palette of greys only (what QR encoders write) is read as indices and
    // mapped to its greys: the same values as through full colour, at a
    // quarter of the memory and without the conversion back to grey.
    std::array<std::uint8_t, 256> greys{};
    const bool greyPalette =
        colorType == PNG_COLOR_TYPE_PALETTE && !alpha && GreysOf(png, info, greys);
    const bool grey = (!(colorType & PNG_COLOR_MASK_COLOR) && !alpha) || greyPalette;
    // Stored values as they are, no gamma: as the other image readers do.
    if (greyPalette)
        png_set_packing(png);
    else
        png_set_expand(png);
    png_set_scale_16(png);
    if (!grey) {
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    Bitmap& bitmap = result->frames.emplace_back();
    bitmap.width = int(width);
    bitmap.height = int(height);
    bitmap.channels = grey ? 1 : 4;
    bitmap.hasAlpha = alpha;
    const std::size_t size = std::size_t(width) * height * bitmap.channels;
    const std::size_t stride = std::size_t(width) * bitmap.channels;
    // A large picture is read into memory nothing touches before libpng
    // writes it, so that a short file claiming one is refused at once.
    std::uint8_t* out = nullptr;
    if (std::int64_t(width) * height > MaxTruncatedPixels) {
        spare->reset(new (std::nothrow) std::uint8_t[size]);
        if (!*spare)
            png_error(png, "out of memory");
        out = spare->get();
    } else {
        bitmap.pixels.resize(size);
        out = bitmap.pixels.data();
    }
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = out + std::size_t(y) * stride;
    png_read_image(png, rows->data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (greyPalette)
        for (std::size_t i = 0; i < size; ++i)
            out[i] = greys[out[i]];
    if (*spare)
        bitmap.pixels.assign(out, out + size);
    delete rows;
    delete spare;
    result->status = LoadStatus::Loaded;
    LoadedImage loaded = std::move(*result);
    delete result;
    return loaded;
}
