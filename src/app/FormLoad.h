// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <functional>

class ListColumns;
class SettingsStore;
class UiServices;

// The pieces the start-up sequence works on. The window supplies the real
// ones (MainWindow::formLoadSteps); tests swap single pieces for failing or
// recording ones.
struct FormLoadSteps {
    UiServices& ui;
    SettingsStore& settings;
    std::function<void()> applySkin;                            // 100
    std::function<void(const QString& caption)> setCaption;     // 102
    std::function<void()> setIcon;                              // 102
    std::function<void(const QString& path)> loadCustomPointer; // 106
    // The record of the sample images (RecordSampleFiles), run at 110 and
    // again at 130 while the "Snapshot" setting is empty. When not set, the
    // setting is still read and nothing is recorded.
    std::function<void()> recordSampleFiles;
    ListColumns& imageListColumns; // ListView1, 132 and 134
    ListColumns& resultsColumns;   // ListView2, 136 to 142
};

// The start-up sequence of the window, run before it is shown. Every step
// runs under the error trap, so a failing step is reported and the sequence
// goes on with the next one.
void RunFormLoad(FormLoadSteps& steps);
