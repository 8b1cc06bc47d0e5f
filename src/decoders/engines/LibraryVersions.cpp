// SPDX-License-Identifier: Apache-2.0
#include "LibraryVersions.h"

#include "LazyLibrary.h"
#include "ZxingVersion.h"

#include <cstdio> // jpeglib.h needs FILE
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffvers.h>
#include <webp/decode.h>
#include <zbar.h>

#define QUELMORA_TEXT_OF(x) #x
#define QUELMORA_TEXT(x) QUELMORA_TEXT_OF(x)

std::string DecodingLibraryVersions()
{
    std::string text = "zxing-cpp " QUELMORA_TEXT(ZXING_VERSION_MAJOR) "." QUELMORA_TEXT(
        ZXING_VERSION_MINOR) "." QUELMORA_TEXT(ZXING_VERSION_PATCH) "\n";
    // Linked in statically: what runs is what the build took.
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    zbar::zbar_version(&major, &minor, &patch);
    text += "zbar " + std::to_string(major) + '.' + std::to_string(minor) + '.' +
            std::to_string(patch) + " (static)\n";
    text += "libpng " PNG_LIBPNG_VER_STRING "\n";
#ifdef LIBJPEG_TURBO_VERSION
    text += "libjpeg-turbo " QUELMORA_TEXT(LIBJPEG_TURBO_VERSION) "\n";
#else
    text += "libjpeg " QUELMORA_TEXT(JPEG_LIB_VERSION) "\n";
#endif
    text += "giflib " QUELMORA_TEXT(GIFLIB_MAJOR) "." QUELMORA_TEXT(GIFLIB_MINOR) "." QUELMORA_TEXT(
        GIFLIB_RELEASE) "\n";
    // libwebp names no release in its headers, and is opened only when a
    // WebP image comes: the one that would be opened says its own.
    int (*webpVersion)() = nullptr;
    if (void* handle = OpenLibrary("libwebp.so.7");
        handle && ResolveInto(handle, "WebPGetDecoderVersion", webpVersion)) {
        const int webp = webpVersion();
        text += "libwebp " + std::to_string((webp >> 16) & 0xff) + '.' +
                std::to_string((webp >> 8) & 0xff) + '.' + std::to_string(webp & 0xff) + "\n";
    } else {
        text += "libwebp missing\n";
    }
#ifdef TIFFLIB_MAJOR_VERSION
    text += "libtiff " QUELMORA_TEXT(TIFFLIB_MAJOR_VERSION) "." QUELMORA_TEXT(
        TIFFLIB_MINOR_VERSION) "." QUELMORA_TEXT(TIFFLIB_MICRO_VERSION) "\n";
#else
    text += "libtiff " QUELMORA_TEXT(TIFFLIB_VERSION) "\n";
#endif
    return text;
}
