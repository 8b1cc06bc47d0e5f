// SPDX-License-Identifier: Apache-2.0
// The library's entry point: a file's bytes through the default engine, and
// the same bytes taken as a caller's pixels (a small header naming the
// layout, then the rows), through the reader's passes.
#include <quelmora/Read.h>

#include <cstdlib>
#include <cstring>

namespace
{

void Check(const quelmora::ReadResult& result)
{
    using quelmora::ReadStatus;
    const bool read =
        result.status == ReadStatus::Decoded || result.status == ReadStatus::NothingFound;
    if ((result.status == ReadStatus::Decoded) == result.codes.empty() ||
        read == !result.error.empty())
        std::abort();
    for (const quelmora::Code& code : result.codes)
        if (code.page < 1 || code.symbology.empty() || code.decoder.empty())
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Large pictures cost the attempts seconds and tell nothing new.
    quelmora::ReadOptions options;
    options.maxPixels = 1 << 20;
    Check(quelmora::ReadCodesInBytes(data, size, options));

    // width, height, format, padding: one byte each.
    if (size < 4)
        return 0;
    static const int bytes[] = {1, 3, 4, 3, 4};
    quelmora::ImageView view;
    view.width = data[0];
    view.height = data[1];
    view.format = quelmora::PixelFormat(data[2] % 5);
    const int packed = view.width * bytes[data[2] % 5];
    view.rowStride = data[3] % 8 == 7 ? packed - 1 : packed + data[3] % 8;
    view.data = data + 4;
    // A stride of 0 means rows packed.
    const int stride = view.rowStride ? view.rowStride : packed;
    // The caller's part: the view stays within its pixels.
    if (view.width > 0 && view.height > 0 &&
        std::size_t(stride) * (view.height - 1) + std::size_t(packed) > size - 4)
        return 0;
    options.engine = quelmora::Engine::ReaderOnly;
    const quelmora::ReadResult result = quelmora::ReadCodes(view, options);
    Check(result);
    // A short row or no pixels is the caller's mistake, said so.
    const bool empty = view.width == 0 || view.height == 0 || stride < packed;
    if (empty != (result.status == quelmora::ReadStatus::InvalidOptions))
        std::abort();
    return 0;
}
