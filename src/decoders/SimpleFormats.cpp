/*
 * Decodes the formats stb_image handles, plus P1 and P4 portable bitmaps through a small parser of
 * its own, each into a single-frame LoadedImage. Dimensions are read and checked against the size
 * limits before any pixel buffer is allocated. A large image whose file is too short to hold its
 * pixels is refused rather than padded. stb_image decodes only after stbi_info_from_memory has
 * accepted the header.
 */
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstring>

namespace
{

std::uint32_t Le32(const std::uint8_t* p)
{
    // Little-endian 32-bit read. The top byte is widened to uint32 first, so shifting a value of
    // 128 or more into bit 31 cannot overflow int.
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

// stb_image reads missing pixel data of an uncompressed BMP as black; the
// file's size says whether the rows it claims are there.
bool BmpEndsEarly(FileBytes file, std::int64_t width, std::int64_t height)
{
    // Thirty-four bytes reach the end of the compression field at offset 30. Files without the BM
    // signature are not judged here.
    if (file.size < 34 || file.data[0] != 'B' || file.data[1] != 'M')
        return false;
    const std::uint32_t offset = Le32(file.data + 10);
    const int bits = file.data[28] | file.data[29] << 8;
    const std::uint32_t compression = Le32(file.data + 30);
    // Headers shorter than 40 bytes keep their fields elsewhere. Compressed data other than types
    // 0 and 3 has no fixed row size, so neither case can be measured.
    if (Le32(file.data + 14) < 40 || (compression != 0 && compression != 3))
        return false;
    // Rows are padded to whole 4-byte words. For example, width 10 at 24 bits gives (240 + 31) /
    // 32 * 4 = 32 bytes a row.
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    return std::int64_t(offset) + stride * height > std::int64_t(file.size);
}

// Portable bitmaps (P1 text, P4 binary), which stb_image does not read: one
// bit a pixel, 1 black.
class BitmapParser
{
public:
    // Parsing starts at offset 2, just past the two-byte magic number.
    explicit BitmapParser(FileBytes file) : m_file(file), m_at(2) {}

    // The next number of the header, skipping blanks and comments; -1 if none.
    std::int64_t number()
    {
        skipBlanks();
        std::int64_t value = -1;
        // Reading digits stops once the value reaches 2^40, so it cannot overflow. A -1 result
        // means no digit was found.
        while (m_at < m_file.size && m_file.data[m_at] >= '0' && m_file.data[m_at] <= '9' &&
               value < (std::int64_t(1) << 40))
            value = (value < 0 ? 0 : value * 10) + (m_file.data[m_at++] - '0');
        return value;
    }
    void skipBlanks()
    {
        while (m_at < m_file.size) {
            const std::uint8_t c = m_file.data[m_at];
            // A comment runs to the end of its line, and the newline is then skipped as a blank on
            // the next pass.
            if (c == '#')
                while (m_at < m_file.size && m_file.data[m_at] != '\n')
                    ++m_at;
            else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                ++m_at;
            else
                return;
        }
    }
    // Fills the pixels; false when the file ends first.
    bool pixels(bool binary, Bitmap& bitmap)
    {
        if (binary) {
            // Exactly one byte is skipped, whatever it is, because binary pixel data may begin
            // with a byte that looks like a blank.
            ++m_at; // the single blank after the header
            const std::size_t stride = (std::size_t(bitmap.width) + 7) / 8;
            // The check divides rather than multiplying stride by height, so it cannot overflow.
            // `m_at` exceeds the size when the header ends exactly at the end of the file.
            if (m_at > m_file.size || (m_file.size - m_at) / stride < std::size_t(bitmap.height))
                return false;
            for (int y = 0; y < bitmap.height; ++y) {
                const std::uint8_t* row = m_file.data + m_at + y * stride;
                std::uint8_t* out = bitmap.row(y);
                for (int x = 0; x < bitmap.width; ++x)
                    out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
            }
            return true;
        }
        for (std::uint8_t& out : bitmap.pixels) {
            skipBlanks();
            if (m_at >= m_file.size)
                return false;
            // Any character other than '1' is white. Skipping blanks before each pixel lets digits
            // be packed together with no separators.
            out = m_file.data[m_at++] == '1' ? 0 : 255;
        }
        return true;
    }

private:
    FileBytes m_file;
    std::size_t m_at;
};

LoadedImage DecodePortableBitmap(FileBytes file)
{
    BitmapParser parser(file);
    const std::int64_t width = parser.number(), height = parser.number();
    if (width <= 0 || height <= 0)
        return LoadFailure(ExitUnreadable, "cannot decode the image: not a readable PBM");
    if (!SizeAccepted(width, height))
        return TooLarge(width, height);
    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = int(width);
    bitmap.height = int(height);
    bitmap.channels = 1;
    // A text or binary bitmap needs at least w*h/8 bytes. A large image in a shorter file is
    // refused before its buffer is allocated.
    if (width * height > MaxTruncatedPixels && file.size < std::size_t(width * height / 8))
        return LoadFailure(ExitUnreadable,
                           "cannot decode the image: the file ends inside a large image");
    // Pixels start white, so pixels missing from a truncated small image stay white.
    bitmap.pixels.assign(std::size_t(width) * height, 255);
    // A truncated file is still accepted for images of at most MaxTruncatedPixels pixels.
    if (!parser.pixels(file.data[1] == '4', bitmap) && width * height > MaxTruncatedPixels)
        return LoadFailure(ExitUnreadable,
                           "cannot decode the image: the file ends inside a large image");
    result.status = ExitDecoded;
    return result;
}

} // namespace

LoadedImage DecodeSimpleFormat(FileBytes file)
{
    if (file.size > 2 && file.data[0] == 'P' && (file.data[1] == '1' || file.data[1] == '4'))
        return DecodePortableBitmap(file);
    // stb_image takes the length as an int.
    if (file.size > std::size_t(INT_MAX))
        return LoadFailure(ExitTooLarge, "the file is too large for its format");
    const auto* data = reinterpret_cast<const stbi_uc*>(file.data);
    const int length = int(file.size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels))
        return LoadFailure(ExitUnreadable, "cannot decode the image: not a readable BMP or PNM");
    if (!SizeAccepted(width, height))
        return TooLarge(width, height);
    // A truncated BMP is refused only when the image is large; a small one is left to stb_image.
    if (std::int64_t(width) * height > MaxTruncatedPixels && BmpEndsEarly(file, width, height))
        return LoadFailure(ExitUnreadable,
                           "cannot decode the image: the file ends inside a large image");
    const bool grey = channels == 1;
    // Only one-channel images stay grey. Grey with alpha (2 channels) and RGB are expanded to 4
    // channels.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, grey ? 1 : 4);
    if (!pixels)
        return LoadFailure(ExitUnreadable,
                           std::string("cannot decode the image: ") + stbi_failure_reason());
    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = width;
    bitmap.height = height;
    bitmap.channels = grey ? 1 : 4;
    // `channels` still holds the file's own channel count, so 2 and 4 mean the file carries alpha.
    bitmap.hasAlpha = channels == 2 || channels == 4;
    bitmap.pixels.assign(pixels, pixels + std::size_t(width) * height * bitmap.channels);
    stbi_image_free(pixels);
    result.status = ExitDecoded;
    return result;
}
