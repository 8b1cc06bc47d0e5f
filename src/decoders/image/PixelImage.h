// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded image as the loaders hand it out: 8-bit samples, rows packed,
// either one grey channel or four (red, green, blue, alpha).
struct Bitmap {
    int width = 0;
    int height = 0;
    int channels = 4; // 1 or 4
    bool hasAlpha = false;
    std::vector<std::uint8_t> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    const std::uint8_t* row(int y) const
    {
        return pixels.data() + std::size_t(y) * width * channels;
    }
    std::uint8_t* row(int y) { return pixels.data() + std::size_t(y) * width * channels; }
};

// One grey level a pixel, rows packed: what the decoders work on.
struct GreyImage {
    GreyImage() = default;
    GreyImage(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(std::size_t(w) * h, fill)
    {
    }

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    const std::uint8_t* row(int y) const { return pixels.data() + std::size_t(y) * width; }
    std::uint8_t* row(int y) { return pixels.data() + std::size_t(y) * width; }
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A grey image as a one-channel bitmap, for code that starts from a loaded
// image.
inline Bitmap AsBitmap(const GreyImage& grey)
{
    Bitmap bitmap;
    bitmap.width = grey.width;
    bitmap.height = grey.height;
    bitmap.channels = 1;
    bitmap.pixels = grey.pixels;
    return bitmap;
}
