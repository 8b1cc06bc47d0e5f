// SPDX-License-Identifier: Apache-2.0
#include "ZbarQrCodes.h"

#include <zbar.h>

#include <algorithm>
#include <memory>

using namespace zbar;

namespace
{
// These deleters let `unique_ptr` destroy the scanner and the image on every return path.
struct DestroyScanner {
    void operator()(zbar_image_scanner_t* s) const { zbar_image_scanner_destroy(s); }
};
struct DestroyImage {
    void operator()(zbar_image_t* i) const { zbar_image_destroy(i); }
};

// The smallest upright rectangle holding all of zbar's location points, starting from point 0. A
// symbol with no points gives an empty `Rect`.
Rect BoundsOf(const zbar_symbol_t* symbol)
{
    const unsigned corners = zbar_symbol_get_loc_size(symbol);
    if (corners == 0)
        return Rect();
    int left = zbar_symbol_get_loc_x(symbol, 0), right = left;
    int top = zbar_symbol_get_loc_y(symbol, 0), bottom = top;
    for (unsigned i = 1; i < corners; ++i) {
        left = std::min(left, zbar_symbol_get_loc_x(symbol, i));
        right = std::max(right, zbar_symbol_get_loc_x(symbol, i));
        top = std::min(top, zbar_symbol_get_loc_y(symbol, i));
        bottom = std::max(bottom, zbar_symbol_get_loc_y(symbol, i));
    }
    return Rect(PointF(left, top), PointF(right, bottom));
}
} // namespace

std::vector<FoundCode> ZbarQrCodes(const GreyImage& grey)
{
    // A new scanner is made for each call, so no setting carries over from one image to the next.
    std::unique_ptr<zbar_image_scanner_t, DestroyScanner> scanner(zbar_image_scanner_create());
    zbar_image_scanner_request_dbus(scanner.get(), 0);
    // `ZBAR_NONE` turns every symbology off first, and only after that is QR turned back on. In
    // the reverse order QR would end up off as well.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // With binary set, zbar hands back the data bytes unconverted.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);

    std::unique_ptr<zbar_image_t, DestroyImage> image(zbar_image_create());
    // Y800 is 8-bit grey, one byte per pixel, which is the layout of `grey.pixels`.
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(grey.width), unsigned(grey.height));
    // zbar only reads the pixels; the image does not outlive this call.
    zbar_image_set_data(image.get(), grey.pixels.data(), grey.pixels.size(), nullptr);
    // The results are attached to `image`, so they are read below before it is destroyed.
    zbar_scan_image(scanner.get(), image.get());

    std::vector<FoundCode> codes;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        // Only QR symbols are kept, whatever else the scanner reports.
        if (zbar_symbol_get_type(symbol) != ZBAR_QRCODE)
            continue;
        // The length comes from zbar, so data with zero bytes in it is kept whole.
        const unsigned length = zbar_symbol_get_data_length(symbol);
        // An empty code says nothing, as with the other attempts.
        if (length == 0)
            continue;
        FoundCode& code = codes.emplace_back(
            FoundCode{std::string(zbar_symbol_get_data(symbol), length), BoundsOf(symbol)});
        // `bytes` holds the raw data before `ReadAsToolText` works on the detail.
        code.detail.bytes = code.text;
        ReadAsToolText(code.detail);
        // zbar names no version or level: they stay unknown.
        if (zbar_symbol_get_loc_size(symbol) == 4) {
            // zbar goes round the symbol from its top-left corner the other way.
            static const unsigned order[] = {0, 3, 2, 1};
            // Corner i takes zbar's point `order[i]`: corner 0 is zbar's point 0, corner 1 is its
            // point 3, corner 3 is its point 1. This reverses the direction around the symbol.
            for (std::size_t i = 0; i < 4; ++i)
                code.detail.corners[i] = {zbar_symbol_get_loc_x(symbol, order[i]),
                                          zbar_symbol_get_loc_y(symbol, order[i])};
            // Corners are marked present only when zbar gave exactly four points.
            code.detail.hasCorners = true;
        }
    }
    // The codes come in the order zbar lists its symbols.
    return codes;
}
