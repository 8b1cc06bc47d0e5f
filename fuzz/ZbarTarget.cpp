// SPDX-License-Identifier: Apache-2.0
// zbar's way, as the barcode tool scans a file's bytes.
#include "ImageDecoders.h"
#include "ToolOutput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const decoders::ZbarAnswer answer = decoders::ScanBytesWithZbar(data, size, {"qrcode.binary"});
    // zbarimg's statuses: found, error (unreadable), nothing found.
    if (answer.status != 0 && answer.status != 1 && answer.status != 4)
        std::abort();
    if ((answer.status == 0) == answer.output.empty())
        std::abort();
    return 0;
}
