// SPDX-License-Identifier: Apache-2.0
// The reader's way: the loaded image through every attempt, the spare ones
// too, then the texts in reading order.
#include "CheckImage.h"
#include "DecodeStages.h"
#include "ReadingOrder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LoadedImage image = LoadImageBytes(data, size, Frames::First, Orientation::AsShown);
    CheckImage(image);
    // Large blank pictures cost the attempts seconds and tell nothing new.
    if (image.status != ExitDecoded ||
        std::int64_t(image.frames.front().width) * image.frames.front().height > 1 << 20)
        return 0;
    const DecodeOutcome outcome =
        DecodeQrCodes(image.frames.front(), [](const std::string&, bool) { return true; });
    volatile std::size_t length = JoinInReadingOrder(outcome.codes).size();
    (void)length;
    return 0;
}
