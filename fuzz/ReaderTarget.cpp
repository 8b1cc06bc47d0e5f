// SPDX-License-Identifier: Apache-2.0
// The reader's way: the loaded image through every attempt, the spare ones
// too, then the further codes beside those read (or, with none read, the
// negated image's), then the texts in reading order.
#include "CheckImage.h"
#include "DecodeStages.h"
#include "ImageVariants.h"
#include "LightCodes.h"
#include "ReadingOrder.h"
#include "RemainingCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const LoadedImage image = LoadImageBytes(data, size, Frames::First, Orientation::AsShown);
    CheckImage(image);
    // Large blank pictures cost the attempts seconds and tell nothing new.
    if (image.status != LoadStatus::Loaded ||
        std::int64_t(image.frames.front().width) * image.frames.front().height > 1 << 20)
        return 0;
    const StageFilter all = [](const std::string&, bool) { return true; };
    const GreyImage grey = ToLuminance(image.frames.front());
    const StageSource source(image.frames.front(), grey);
    std::vector<FoundCode> codes = DecodeQrCodes(source, all).codes;
    codes = codes.empty() ? DecodeLightCodes(source, all)
                          : WithRemainingCodes(source, std::move(codes), all);
    volatile std::size_t length = JoinInReadingOrder(codes).size();
    (void)length;
    return 0;
}
