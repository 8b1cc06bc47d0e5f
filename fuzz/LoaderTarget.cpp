// SPDX-License-Identifier: Apache-2.0
// One image loader on any bytes; the build picks which (FUZZ_PNG, ...).
#include "CheckImage.h"
#include "ImageFormats.h"

// Which loader runs is fixed at build time. Whatever it returns must pass CheckImage.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FileBytes file{data, size};
#if defined(FUZZ_PNG)
    CheckImage(DecodePng(file));
#elif defined(FUZZ_JPEG)
    CheckImage(DecodeJpeg(file));
#elif defined(FUZZ_GIF)
    // GIF and TIFF are asked for all frames, so the frame-count and all-frames pixel bounds in
    // CheckImage are exercised too.
    CheckImage(DecodeGif(file, Frames::All));
#elif defined(FUZZ_WEBP)
    CheckImage(DecodeWebp(file));
#elif defined(FUZZ_TIFF)
    CheckImage(DecodeTiff(file, Frames::All));
#elif defined(FUZZ_BMP)
    CheckImage(DecodeBmp(file));
#elif defined(FUZZ_PNM)
    // Only inputs of at least three bytes starting with P1 to P6 reach the PNM loader. The rest
    // are skipped.
    if (size >= 3 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6')
        CheckImage(DecodePnm(file));
#else
#error "say which loader: FUZZ_PNG, FUZZ_JPEG, ..."
#endif
    return 0;
}
