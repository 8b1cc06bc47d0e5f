// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"

namespace
{

bool IsBlank(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

// The portable any-maps, plain (P1-P3) and raw (P4-P6): P1/P4 one bit a
// pixel with 1 black, P2/P5 grey, P3/P6 red, green, blue; samples up to
// 65535, two bytes big-endian in the raw forms when the maximum is above 255.
class PnmReader
{
public:
    explicit PnmReader(FileBytes file) : m_file(file) {}

    // A header number after blanks and comments; -1 when none. Stops growing
    // far beyond any size we accept, so it cannot overflow.
    std::int64_t headerNumber()
    {
        skipBlanksAndComments();
        if (m_at >= m_file.size || !IsDigit(m_file.data[m_at]))
            return -1;
        std::int64_t value = 0;
        while (m_at < m_file.size && IsDigit(m_file.data[m_at])) {
            if (value < (std::int64_t(1) << 40))
                value = value * 10 + (m_file.data[m_at] - '0');
            ++m_at;
        }
        return value;
    }

    // The one blank that ends the header of a raw form.
    bool endOfHeader()
    {
        if (m_at >= m_file.size || !IsBlank(m_file.data[m_at]))
            return false;
        ++m_at;
        return true;
    }

    // A plain-form sample; false at the end of the file or on anything that
    // is not a number. P1 packs its digits without blanks, so each is one.
    bool plainSample(bool bitDigit, std::uint32_t& value)
    {
        skipBlanksAndComments();
        if (m_at >= m_file.size || !IsDigit(m_file.data[m_at]))
            return false;
        if (bitDigit) {
            value = m_file.data[m_at++] - '0';
            return value <= 1;
        }
        value = 0;
        while (m_at < m_file.size && IsDigit(m_file.data[m_at])) {
            if (value <= 65535)
                value = value * 10 + (m_file.data[m_at] - '0');
            ++m_at;
        }
        return true;
    }

    std::size_t remaining() const { return m_file.size - m_at; }
    const std::uint8_t* here() const { return m_file.data + m_at; }

private:
    void skipBlanksAndComments()
    {
        while (m_at < m_file.size) {
            if (m_file.data[m_at] == '#') {
                while (m_at < m_file.size && m_file.data[m_at] != '\n' && m_file.data[m_at] != '\r')
                    ++m_at;
            } else if (IsBlank(m_file.data[m_at])) {
                ++m_at;
            } else {
                return;
            }
        }
    }

    FileBytes m_file;
    std::size_t m_at = 2; // after the magic number
};

LoadedImage Unreadable()
{
    return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable PNM");
}

LoadedImage EndsInsideLargeImage()
{
    return LoadFailure(LoadStatus::Unreadable,
                       "cannot decode the image: the file ends inside a large image");
}

} // namespace

LoadedImage DecodePnm(FileBytes file)
{
    if (file.size < 3 || file.data[0] != 'P' || file.data[1] < '1' || file.data[1] > '6')
        return Unreadable();
    const int kind = file.data[1] - '0';
    const bool raw = kind >= 4;
    const bool bits = kind == 1 || kind == 4;
    const int samplesPerPixel = kind == 3 || kind == 6 ? 3 : 1;

    PnmReader reader(file);
    const std::int64_t width = reader.headerNumber();
    const std::int64_t height = reader.headerNumber();
    const std::int64_t maxval = bits ? 1 : reader.headerNumber();
    if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535)
        return Unreadable();
    if (!SizeAccepted(width, height))
        return TooLarge(width, height);
    if (raw && !reader.endOfHeader())
        return Unreadable();

    // The least the pixel data takes: raw as stored, plain one digit a bit
    // or a digit and a blank a sample. Knowing it before allocating lets a
    // short header claiming a large picture be refused at once.
    const std::int64_t samples = width * height * samplesPerPixel;
    const std::int64_t bytesPerSample = maxval > 255 ? 2 : 1;
    const std::int64_t needed = kind == 4   ? (width + 7) / 8 * height
                                : raw       ? samples * bytesPerSample
                                : kind == 1 ? samples
                                            : samples * 2 - 1;
    const bool complete = std::int64_t(reader.remaining()) >= needed;
    if (!complete && width * height > MaxTruncatedPixels)
        return EndsInsideLargeImage();

    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = int(width);
    bitmap.height = int(height);
    bitmap.channels = samplesPerPixel == 3 ? 4 : 1;
    // What the file does not give stays white.
    bitmap.pixels.assign(std::size_t(width) * std::size_t(height) * bitmap.channels, 255);

    const auto level = [maxval](std::uint32_t value) {
        if (value >= maxval)
            return std::uint8_t(255);
        return std::uint8_t((value * 255 + std::uint32_t(maxval) / 2) / std::uint32_t(maxval));
    };
    // Where sample i of the picture goes.
    const auto store = [&bitmap, samplesPerPixel](std::int64_t i, std::uint8_t value) {
        if (samplesPerPixel == 1)
            bitmap.pixels[std::size_t(i)] = value;
        else
            bitmap.pixels[std::size_t(i / 3 * 4 + i % 3)] = value;
    };

    if (kind == 4) {
        const std::size_t stride = (std::size_t(width) + 7) / 8;
        const std::size_t rows = std::min<std::size_t>(reader.remaining() / stride, height);
        for (std::size_t y = 0; y < rows; ++y) {
            const std::uint8_t* in = reader.here() + y * stride;
            std::uint8_t* out = bitmap.row(int(y));
            for (std::int64_t x = 0; x < width; ++x)
                out[x] = (in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
    } else if (raw) {
        const std::int64_t given =
            std::min<std::int64_t>(samples, std::int64_t(reader.remaining()) / bytesPerSample);
        const std::uint8_t* in = reader.here();
        for (std::int64_t i = 0; i < given; ++i, in += bytesPerSample)
            store(i, level(bytesPerSample == 2 ? std::uint32_t(in[0] << 8 | in[1]) : in[0]));
    } else {
        std::uint32_t value = 0;
        for (std::int64_t i = 0; i < samples && reader.plainSample(bits, value); ++i)
            store(i, bits ? (value ? 0 : 255) : level(value));
    }
    result.status = LoadStatus::Loaded;
    return result;
}
