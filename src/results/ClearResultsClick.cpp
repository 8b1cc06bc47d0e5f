// SPDX-License-Identifier: Apache-2.0
#include "ResultsButtons.h"

#include "ErrorReport.h"
#include "FormContext.h"
#include "LocationTags.h"

// Empties the results list inside the trap, as statement 100 of the clear-results location.
void PushButton8_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::ClearResults));
    trap.run(100, [&] { form.ListView2.clear(); });
}
