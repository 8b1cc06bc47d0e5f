// SPDX-License-Identifier: Apache-2.0
#include "ImageDecoders.h"

#include "ImageFile.h"

#include <zbar.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace zbar;

namespace
{

// The grey levels zbarimg hands zbar: ImageMagick's pixel intensity (Rec. 709
// luma of the stored values, alpha ignored), rounded to 8 bits.
std::vector<std::uint8_t> Intensity(const Bitmap& image)
{
    if (image.channels == 1)
        return image.pixels;
    std::vector<std::uint8_t> grey(std::size_t(image.width) * image.height);
    const std::uint8_t* src = image.pixels.data();
    for (std::uint8_t& out : grey) {
        const double luma = 0.212656 * src[0] + 0.715158 * src[1] + 0.072186 * src[2];
        out = std::uint8_t(std::min(255.0, std::floor(luma + 0.5)));
        src += 4;
    }
    return grey;
}

struct DestroyScanner {
    void operator()(zbar_image_scanner_t* s) const { zbar_image_scanner_destroy(s); }
};
struct DestroyImage {
    void operator()(zbar_image_t* i) const { zbar_image_destroy(i); }
};

// zbarimg's statuses.
constexpr int ZbarFound = 0;
constexpr int ZbarError = 1;
constexpr int ZbarNothingFound = 4;

// Appends what zbarimg prints for the symbols zbar finds in one frame.
int ScanFrame(zbar_image_scanner_t* scanner, const Bitmap& frame, bool raw, std::string& output)
{
    std::vector<std::uint8_t> grey = Intensity(frame);
    std::unique_ptr<zbar_image_t, DestroyImage> image(zbar_image_create());
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(frame.width), unsigned(frame.height));
    zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
    zbar_scan_image(scanner, image.get());
    int found = 0;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        const zbar_symbol_type_t type = zbar_symbol_get_type(symbol);
        if (type == ZBAR_PARTIAL)
            continue;
        if (!raw) {
            output += zbar_get_symbol_name(type);
            output += ':';
        }
        output.append(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
        // The line ends of zbarimg's text mode on Windows, written only here:
        // a reader can then tell the end of a symbol from a LF in its data.
        output += "\r\n";
        ++found;
    }
    return found;
}

// Sets zbar up before loading, so that a refused setting is told before an
// unreadable image, as zbarimg does.
decoders::ZbarAnswer ScanLoaded(const std::function<LoadedImage()>& load,
                                const std::vector<std::string>& settings, std::string* error,
                                bool raw)
{
    std::unique_ptr<zbar_image_scanner_t, DestroyScanner> scanner(zbar_image_scanner_create());
    zbar_image_scanner_request_dbus(scanner.get(), 0);
    for (const std::string& setting : settings)
        if (zbar_image_scanner_parse_config(scanner.get(), setting.c_str()) != 0) {
            if (error)
                *error = "invalid configuration setting: " + setting;
            return {ZbarError, {}};
        }

    // zbarimg reads every frame and page, and so does this.
    const LoadedImage loaded = load();
    if (loaded.status != ExitDecoded) {
        if (error)
            *error = loaded.error;
        return {ZbarError, {}};
    }
    decoders::ZbarAnswer answer{ZbarNothingFound, {}};
    int found = 0;
    for (const Bitmap& frame : loaded.frames)
        found += ScanFrame(scanner.get(), frame, raw, answer.output);
    if (found > 0)
        answer.status = ZbarFound;
    return answer;
}

} // namespace

namespace decoders
{

ZbarAnswer ScanWithZbar(const std::string& path)
{
    return ScanWithZbar(path, {"qrcode.binary"});
}

ZbarAnswer ScanWithZbar(const std::string& path, const std::vector<std::string>& settings,
                        std::string* error, bool raw)
{
    return ScanLoaded([&] { return LoadImageFile(path, Frames::All); }, settings, error, raw);
}

ZbarAnswer ScanBytesWithZbar(const std::uint8_t* data, std::size_t size,
                             const std::vector<std::string>& settings)
{
    return ScanLoaded([&] { return LoadImageBytes(data, size, Frames::All); }, settings, nullptr,
                      false);
}

} // namespace decoders
