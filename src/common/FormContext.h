// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CommonDialog.h"
#include "SettingsStore.h"
#include "ToolTrouble.h"
#include "UiServices.h"
#include "Views.h"

struct RunLimits;

// What the window's event handlers work on: the UI services, the settings,
// and the window's controls as views. The window builds one from its widgets;
// tests and the command-line tool build one from the memory forms.
struct FormContext {
    UiServices& ui;
    SettingsStore& settings;
    ImageListView& ListView1;
    ResultsView& ListView2;
    StatusLine& ProgressBar1;
    PointerState& pointer;
    CommonDialog& CommonDialog1;
    // Where the decoders tell of a tool that did not end well; none in the
    // window, which shows such an image as one that did not decode.
    ToolTrouble* toolTrouble = nullptr;
    // Bounds on the decoders' tools; none in the window.
    const RunLimits* limits = nullptr;
};
