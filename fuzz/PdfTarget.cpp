// SPDX-License-Identifier: Apache-2.0
// quelmora-scan's PDF input: poppler opens the bytes, each page is rendered
// (at a low resolution, so runs stay quick: the parsing is the same) and
// handed on within the bounds of one image.
#include "ImageLimits.h"
#include "PdfPages.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int64_t pixels = 0;
    int pages = 0;
    const decoders::PageLoad load = RenderPdfBytes(data, size, 36, [&](Bitmap& page, int number) {
        pixels += std::int64_t(page.width) * page.height;
        if (page.channels != 1 || !SizeAccepted(page.width, page.height) ||
            page.pixels.size() != std::size_t(page.width) * std::size_t(page.height) ||
            number <= pages || pixels > MaxAllFramesPixels)
            std::abort();
        pages = number;
        unsigned sum = 0;
        for (std::uint8_t v : page.pixels)
            sum += v;
        volatile unsigned keep = sum;
        (void)keep;
        return true;
    });
    if ((load.status == LoadStatus::Loaded) != (pages > 0) ||
        (load.status != LoadStatus::Loaded && load.error.empty()))
        std::abort();
    return 0;
}
