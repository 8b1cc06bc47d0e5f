// SPDX-License-Identifier: Apache-2.0
#include "DebugOptions.h"

#include <algorithm>
#include <cstdlib>

DebugOptions DebugOptions::FromEnvironment()
{
    DebugOptions options;
    const char* report = std::getenv("QUELMORA_QRCODE_REPORT");
    const char* stages = std::getenv("QUELMORA_QRCODE_STAGES");
    // Any non-empty value turns the report on, "0" included.
    options.report = report && *report;
    options.onlyStages = stages ? stages : "";
    return options;
}

bool DebugOptions::stageEnabled(const std::string& name, bool spare) const
{
    // With no list, ordinary attempts run and spare ones do not.
    if (onlyStages.empty())
        return !spare;
    // Commas on both sides match only whole names: in ",ab,c," the name "b" is not found.
    return ("," + onlyStages + ",").find("," + name + ",") != std::string::npos;
}

bool DebugOptions::namesUnknownStage(const std::vector<std::string>& known) const
{
    std::size_t start = 0;
    while (start <= onlyStages.size() && !onlyStages.empty()) {
        // When no comma remains, end is clamped to the size so the last name is checked too; an
        // empty piece such as in "a,,b" is looked up as an empty name.
        const std::size_t end = std::min(onlyStages.find(',', start), onlyStages.size());
        const std::string name = onlyStages.substr(start, end - start);
        if (std::find(known.begin(), known.end(), name) == known.end())
            return true;
        start = end + 1;
    }
    return false;
}
