// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FakeUiServices.h"
#include "FormLoad.h"
#include "MainWindow.h"

#include <QTest>
#include <memory>

// The window as the program starts it: its load steps run, then shown (in
// the screen's centre when asked). False when it never became visible.
inline bool ShowLoadedWindow(std::unique_ptr<MainWindow>& window, FakeUiServices& ui,
                             bool centred = false)
{
    window = std::make_unique<MainWindow>(&ui);
    FormLoadSteps steps = window->formLoadSteps();
    RunFormLoad(steps);
    if (centred)
        window->centreOnScreen();
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}
