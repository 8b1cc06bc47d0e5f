// SPDX-License-Identifier: Apache-2.0
#include "FormLoad.h"

#include "AppConfig.h"
#include "AppTitle.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "HomePageDraw.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "SettingsStore.h"
#include "WidgetViews.h"

namespace
{
// The setting's read and the recording both run under the trap with the same line number, so a
// failure in either is reported there.
void RecordSamplesWhileUnrecorded(FormLoadSteps& steps, StatementTrap& trap, int line)
{
    const auto unrecorded = [&] {
        // Read anew on each call: if the recording at 110 filled the setting, the one at 130 does
        // nothing.
        return steps.settings.read(QStringLiteral("Snapshot"), QString()).isEmpty();
    };
    if (trap.test(line, unrecorded) && steps.recordSampleFiles)
        trap.run(line, steps.recordSampleFiles);
}
} // namespace

void RunFormLoad(FormLoadSteps& steps)
{
    // Each number given to run or test is the line a failure is reported with; steps sharing one,
    // such as 102, report alike.
    StatementTrap trap(steps.ui, QLatin1String(LocationTag::FormLoad));
    const QString displayName = QString::fromUtf8(AppConfig::DisplayName);

    trap.run(100, steps.applySkin);
    trap.run(102, [&] { steps.setCaption(displayName); });
    trap.run(102, steps.setIcon);
    trap.run(102, [&] { steps.ui.setApplicationTitle(AppTitleFrom(displayName)); });
    const QString cursorFile = ProgramFolder() + QStringLiteral("/HAND-M.CUR");
    // The existence check itself runs under the trap, at 104.
    if (trap.test(104, [&] { return FileExists(cursorFile); }))
        trap.run(106, [&] { steps.loadCustomPointer(cursorFile); });
    trap.run(108, [&] { OpenHomePageAtRandom(steps.ui); });
    RecordSamplesWhileUnrecorded(steps, trap, 110);
    RecordSamplesWhileUnrecorded(steps, trap, 130);
    trap.run(132, [&] { steps.imageListColumns.add(QStringLiteral("Image File(s)")); });
    // Columns are numbered from 1 here: column 1 is the one added just before.
    trap.run(134, [&] { steps.imageListColumns.setWidth(1, 7000); });
    trap.run(136, [&] { steps.resultsColumns.add(QStringLiteral("Image File")); });
    trap.run(138, [&] { steps.resultsColumns.add(QStringLiteral("Result")); });
    trap.run(140, [&] { steps.resultsColumns.setWidth(1, 2000); });
    trap.run(142, [&] { steps.resultsColumns.setWidth(2, 5000); });
}
