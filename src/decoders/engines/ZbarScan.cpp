// SPDX-License-Identifier: Apache-2.0
#include "ZbarScanner.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>

using namespace zbar;

namespace
{

// The grey levels zbarimg hands zbar: ImageMagick's pixel intensity (Rec. 709
// luma of the stored values, alpha ignored), rounded to 8 bits.
std::vector<std::uint8_t> Intensity(const Bitmap& image)
{
    // Single-channel images are returned as they are.
    if (image.channels == 1)
        return image.pixels;
    // Any other image is read as four bytes per pixel, and the first three weighted by Rec. 709.
    // The weights sum to 1, so (255,255,255) gives 255. (255,0,0) gives 54.23, which rounds to 54.
    std::vector<std::uint8_t> grey(std::size_t(image.width) * image.height);
    const std::uint8_t* src = image.pixels.data();
    for (std::uint8_t& out : grey) {
        const double luma = 0.212656 * src[0] + 0.715158 * src[1] + 0.072186 * src[2];
        // Adding 0.5 and flooring rounds to the nearest level. The cap keeps a sum that lands just
        // above 255 from wrapping around in the cast.
        out = std::uint8_t(std::min(255.0, std::floor(luma + 0.5)));
        // A step of four skips the fourth byte of each pixel.
        src += 4;
    }
    return grey;
}

struct DestroyImage {
    void operator()(zbar_image_t* i) const { zbar_image_destroy(i); }
};

} // namespace

// The zbar scanner lives inside this struct and is destroyed with it. `ZbarScanner` owns it
// through `m_scanner`.
struct ZbarScanner::Scanner {
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    ~Scanner() { zbar_image_scanner_destroy(scanner); }
};

ZbarScanner::ZbarScanner() : m_scanner(std::make_unique<Scanner>())
{
    // D-Bus is turned off once per scanner, and this holds for every later scan.
    zbar_image_scanner_request_dbus(m_scanner->scanner, 0);
}

// Defined here, where `Scanner` is complete, so that `unique_ptr` can delete it.
ZbarScanner::~ZbarScanner() = default;

bool ZbarScanner::configure(const std::vector<std::string>& settings, std::string* error)
{
    // Settings are applied in order. At the first one zbar rejects, the call stops and returns
    // false, names that setting in `error`, and leaves the earlier settings in place.
    for (const std::string& setting : settings)
        if (zbar_image_scanner_parse_config(m_scanner->scanner, setting.c_str()) != 0) {
            if (error)
                *error = "invalid configuration setting: " + setting;
            return false;
        }
    return true;
}

// Settings made through `configure` stay on the scanner for every scan.
std::vector<ZbarSymbol> ZbarScanner::scan(const Bitmap& frame, int page)
{
    // `grey` is declared before `image`, so it outlives the image that points into it.
    std::vector<std::uint8_t> grey = Intensity(frame);
    std::unique_ptr<zbar_image_t, DestroyImage> image(zbar_image_create());
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(frame.width), unsigned(frame.height));
    zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
    zbar_scan_image(m_scanner->scanner, image.get());
    std::vector<ZbarSymbol> symbols;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        const zbar_symbol_type_t type = zbar_symbol_get_type(symbol);
        // Partial symbols are dropped, and every other type is kept under zbar's name for it.
        if (type == ZBAR_PARTIAL)
            continue;
        ZbarSymbol& found = symbols.emplace_back();
        found.symbology = zbar_get_symbol_name(type);
        DecodedCode& code = found.code;
        // The length comes from zbar, so zero bytes inside the data are kept.
        code.bytes.assign(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
        ReadAsToolText(code);
        code.decoder = "zbar";
        // Decoder and attempt both say "zbar", since this path has no stages of its own.
        code.attempt = "zbar";
        code.page = page;
        // The same reordering as the QR-only reader, applied only when there are exactly four
        // points.
        if (zbar_symbol_get_loc_size(symbol) == 4) {
            // zbar goes round the symbol from its top-left corner the other way.
            static const unsigned order[] = {0, 3, 2, 1};
            for (std::size_t i = 0; i < 4; ++i)
                code.corners[i] = {zbar_symbol_get_loc_x(symbol, order[i]),
                                   zbar_symbol_get_loc_y(symbol, order[i])};
            code.hasCorners = true;
        }
    }
    return symbols;
}
