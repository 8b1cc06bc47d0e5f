// SPDX-License-Identifier: Apache-2.0
#include "LightCodes.h"

#include "FinderPatterns.h"
#include "GreyField.h"
#include "ImageVariants.h"
#include "RemainingCodes.h"

#include <algorithm>

bool MostlyDark(const GreyImage& grey)
{
    if (grey.isNull())
        return false;
    const int threshold = OtsuThreshold(grey);
    const auto dark = std::count_if(grey.pixels.begin(), grey.pixels.end(),
                                    [&](std::uint8_t v) { return v <= threshold; });
    // Over half by a margin: a light code's ground and quiet zone with half
    // its modules make 55 to 75 in a hundred; noise and gradients split at
    // half, and would run every attempt again for nothing.
    return 100 * std::size_t(dark) > 53 * grey.pixels.size();
}

std::vector<FoundCode> DecodeLightCodes(const StageSource& source, const StageFilter& enabled,
                                        CodeKinds kinds)
{
    if (!MostlyDark(source.grey()))
        return {};
    const GreyImage negated = Inverted(source.grey());
    const Bitmap negatedBitmap = AsBitmap(negated);
    const StageSource negatedSource(negatedBitmap, negated);
    // Every attempt again costs as much as the first time round: only where
    // the negated image shows three finder-like marks at least.
    const GreyImage* plain = SharedStageCopy(negatedSource, "own-grid");
    if (!plain || FinderCandidatesIn(GreyField(*plain)).size() < 3)
        return {};
    const StageFilter filter = [&](const std::string& stage, bool spare) {
        return stage != "inverted" && enabled(stage, spare);
    };
    std::vector<FoundCode> codes = DecodeQrCodes(negatedSource, filter, kinds).codes;
    if (codes.empty())
        return codes;
    return WithRemainingCodes(negatedSource, std::move(codes), filter);
}
