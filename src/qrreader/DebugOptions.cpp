#include "DebugOptions.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>

DebugOptions DebugOptions::FromEnvironment()
{
    DebugOptions options;
    options.report = !qEnvironmentVariableIsEmpty("QUELMORA_QRCODE_REPORT");
    options.onlyStages = qgetenv("QUELMORA_QRCODE_STAGES").toStdString();
    return options;
}

bool DebugOptions::stageEnabled(const std::string& name, bool spare) const
{
    if (onlyStages.empty())
        return !spare;
    return ("," + onlyStages + ",").find("," + name + ",") != std::string::npos;
}

bool DebugOptions::namesUnknownStage(const std::vector<std::string>& known) const
{
    std::size_t start = 0;
    while (start <= onlyStages.size() && !onlyStages.empty()) {
        const std::size_t end = std::min(onlyStages.find(',', start), onlyStages.size());
        const std::string name = onlyStages.substr(start, end - start);
        if (std::find(known.begin(), known.end(), name) == known.end())
            return true;
        start = end + 1;
    }
    return false;
}
