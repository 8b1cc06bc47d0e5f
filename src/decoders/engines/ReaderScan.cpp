// SPDX-License-Identifier: Apache-2.0
#include "ReaderPasses.h"

#include "ImageVariants.h"
#include "LightCodes.h"
#include "ReadingOrder.h"
#include "RemainingCodes.h"

std::vector<FoundCode> ReaderFrameCodes(const Bitmap& frame, const StageFilter& enabled,
                                        CodeKinds kinds, std::string* attempt)
{
    // The grey image is made once here, and every attempt below reads it through the same source.
    const GreyImage grey = ToLuminance(frame);
    const StageSource source(frame, grey);
    DecodeOutcome outcome = DecodeQrCodes(source, enabled, kinds);
    // The codes are copied out because `outcome.stage` is still needed for `attempt` below.
    std::vector<FoundCode> codes = outcome.codes;
    if (!codes.empty()) {
        // The search for further codes runs only after a dark-on-light attempt has read something.
        codes = WithRemainingCodes(source, std::move(codes), enabled);
    } else if (enabled(NegatedAttempt, false)) {
        codes = DecodeLightCodes(source, enabled, kinds);
        // The stage changes only when a light code was read, so a failed light pass leaves
        // `outcome.stage` as the dark attempts left it.
        if (!codes.empty())
            outcome.stage = NegatedAttempt;
    }
    if (attempt)
        *attempt = outcome.stage;
    // Sorting comes last, so codes added by either branch fall into reading order too.
    SortInReadingOrder(codes);
    return codes;
}

std::vector<std::string> ReaderAttemptNames()
{
    std::vector<std::string> names = DecodeStageNames();
    // Appended after `DecodeStageNames()`, so the light-code attempt is always the last name.
    names.emplace_back(NegatedAttempt);
    return names;
}
