// SPDX-License-Identifier: Apache-2.0
#include "LightCodes.h"

#include "FinderPatterns.h"
#include "GreyField.h"
#include "ImageVariants.h"
#include "RemainingCodes.h"

#include <algorithm>

std::vector<FoundCode> DecodeLightCodes(const StageSource& source, const StageFilter& enabled,
                                        CodeKinds kinds)
{
    if (!MostlyDark(source.grey()))
        return {};
    const GreyImage negated = Inverted(source.grey());
    const Bitmap negatedBitmap = AsBitmap(negated);
    const StageSource negatedSource(negatedBitmap, negated, source.gridBudget());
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
