// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"
#include "LazyLibrary.h"

#include <webp/decode.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{

// libwebp, opened when the first WebP comes (LazyLibrary.h).
struct WebpLibrary {
    // Each field has the name of the libwebp function it points to, so the calls below read like
    // direct libwebp calls; `loaded` becomes true only when every pointer resolves.
    decltype(&::WebPGetFeaturesInternal) WebPGetFeaturesInternal = nullptr;
    decltype(&::WebPINewRGB) WebPINewRGB = nullptr;
    decltype(&::WebPIUpdate) WebPIUpdate = nullptr;
    decltype(&::WebPIDecGetRGB) WebPIDecGetRGB = nullptr;
    decltype(&::WebPIDelete) WebPIDelete = nullptr;
    bool loaded = false;
};

// The static local is set up once per process on first use. If the library or any one symbol is
// missing, `loaded` stays false and every WebP is refused.
const WebpLibrary& Webp()
{
    static const WebpLibrary library = [] {
        WebpLibrary l;
        // The && chain stops at the first symbol that does not resolve.
        if (void* handle = OpenLibrary("libwebp.so.7"))
            l.loaded = ResolveInto(handle, "WebPGetFeaturesInternal", l.WebPGetFeaturesInternal) &&
                       ResolveInto(handle, "WebPINewRGB", l.WebPINewRGB) &&
                       ResolveInto(handle, "WebPIUpdate", l.WebPIUpdate) &&
                       ResolveInto(handle, "WebPIDecGetRGB", l.WebPIDecGetRGB) &&
                       ResolveInto(handle, "WebPIDelete", l.WebPIDelete);
        return l;
    }();
    return library;
}

// Lets unique_ptr free the incremental decoder on every return path below.
struct DeleteDecoder {
    void operator()(WebPIDecoder* decoder) const { Webp().WebPIDelete(decoder); }
};

} // namespace

LoadedImage DecodeWebp(FileBytes file)
{
    if (!Webp().loaded)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: libwebp is missing");
    WebPBitstreamFeatures features{};
    // Reads only the header, so the size and alpha flag are known and checked before any pixel
    // memory is allocated.
    if (Webp().WebPGetFeaturesInternal(file.data, file.size, &features, WEBP_DECODER_ABI_VERSION) !=
        VP8_STATUS_OK)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable WebP");
    if (!SizeAccepted(features.width, features.height))
        return TooLarge(features.width, features.height);
    if (features.has_animation)
        return LoadFailure(LoadStatus::Unreadable,
                           "cannot decode the image: animated WebP is not read");

    // Four bytes a pixel for MODE_RGBA, with rows packed without padding. A 100×50 image gives
    // stride 400 and size 20000.
    const std::size_t stride = std::size_t(features.width) * 4;
    const std::size_t size = stride * std::size_t(features.height);
    // The product is taken in 64 bits so that a wide, tall header cannot overflow int.
    const bool large = std::int64_t(features.width) * features.height > MaxTruncatedPixels;
    LoadedImage result;
    Bitmap& bitmap = result.frames.emplace_back();
    bitmap.width = features.width;
    bitmap.height = features.height;
    bitmap.hasAlpha = features.has_alpha != 0;
    // A large picture goes into memory that is not touched before the
    // decoder writes it, so that a short file claiming one is refused at
    // once, as libwebp's one-call decoder would instead make up every row.
    std::unique_ptr<std::uint8_t[]> spare;
    std::uint8_t* out = nullptr;
    if (large) {
        // nothrow, so a failed allocation returns TooLarge instead of throwing.
        spare.reset(new (std::nothrow) std::uint8_t[size]);
        if (!spare)
            return LoadFailure(LoadStatus::TooLarge, "cannot decode the image: out of memory");
        out = spare.get();
    } else {
        bitmap.pixels.resize(size);
        out = bitmap.pixels.data();
    }
    // The decoder writes into `out`, which `spare` or the bitmap owns. It is declared after
    // `spare`, so it is destroyed first and never outlives its buffer.
    std::unique_ptr<WebPIDecoder, DeleteDecoder> decoder(
        Webp().WebPINewRGB(MODE_RGBA, out, size, int(stride)));
    if (!decoder)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: out of memory");
    // The whole file goes in one update. SUSPENDED means the data ran out before the picture was
    // complete.
    const VP8StatusCode status = Webp().WebPIUpdate(decoder.get(), file.data, file.size);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable WebP");
    if (status == VP8_STATUS_SUSPENDED) {
        if (large)
            return LoadFailure(LoadStatus::Unreadable,
                               "cannot decode the image: the file ends inside a large image");
        // Rows the file ends before stay white.
        int rows = 0;
        // Gives the number of rows decoded so far; a null result counts as none.
        if (!Webp().WebPIDecGetRGB(decoder.get(), &rows, nullptr, nullptr, nullptr))
            rows = 0;
        // The clamp keeps the memset inside the buffer. With height 50 and rows 30, rows 30 to 49
        // are set to 255: 20 × stride bytes.
        rows = std::clamp(rows, 0, bitmap.height);
        std::memset(bitmap.row(rows), 255, std::size_t(bitmap.height - rows) * stride);
    }
    // The large picture reaches the bitmap only after a complete decode.
    if (large)
        bitmap.pixels.assign(out, out + size);
    result.status = LoadStatus::Loaded;
    return result;
}
