// SPDX-License-Identifier: Apache-2.0
#include "RunAndWait.h"

#include "ChildProcess.h"
#include "RoundHalfEven.h"
#include "RunLimits.h"
#include "UiServices.h"
#include "Views.h"

#include <QElapsedTimer>

namespace
{
// A start failure comes back as its error number plus this base, a negative number.
constexpr int StartErrorBase = -2147221504;

// The window style the program would be shown with. Tools run here have no
// window to show, so the value is checked and otherwise unused.
int EffectiveShowMode(int showMode)
{
    return showMode < 0 || showMode > 6 ? 6 : showMode;
}

QString WaitingText(const QString& baseText, int counter)
{
    return baseText + (baseText.isEmpty() ? QString() : QStringLiteral(", ")) +
           QStringLiteral("Please wait.. ") + QString::number(counter);
}

// Moves the bar one step further every 150 passes, never beyond one image's
// share of the bar above where the wait began (less one step).
void StepBar(StatusLine& bar, int counter, int startValue, int itemCount)
{
    if (itemCount == 0)
        return;
    const double step = RoundHalfEven(100.0 / itemCount / 10.0);
    const double cap = RoundHalfEven(100.0 / itemCount + startValue - step);
    const double value = (counter / 150) * step + startValue;
    bar.setValue(value < cap ? value : cap);
}
} // namespace

int RunAndWait(UiServices& ui, const QString& program, const QStringList& arguments, int showMode,
               StatusLine* bar, const QString& baseText, int startValue, int itemCount, int passMs,
               const QString& workingFolder, const RunLimits* limits)
{
    static_cast<void>(EffectiveShowMode(showMode));

    if (limits && limits->stopRequested())
        return StatusStopped;
    ChildProcess child;
    if (const int error = child.start(program, arguments, workingFolder, limits != nullptr))
        return StartErrorBase + error;
    QElapsedTimer clock;
    clock.start();
    int endedByUs = 0;

    int t = 0;
    for (;;) {
        bool running = !child.ended();
        ui.pumpEvents();
        // Instead of sleeping through the pass, wait for the child's end: it
        // is noticed at once, while a running child still gets passes of passMs.
        if (running)
            running = !child.waitForEnd(passMs);
        if (running && limits) {
            if (limits->stopRequested())
                endedByUs = StatusStopped;
            else if (limits->toolSeconds > 0 && clock.elapsed() >= limits->toolSeconds * 1000LL)
                endedByUs = StatusTimedOut;
            if (endedByUs) {
                child.kill();
                running = false;
            }
        }
        if (bar) {
            ui.pumpEvents();
            ++t;
            if (t >= 50) {
                ui.pumpEvents();
                bar->setText(WaitingText(baseText, t - 50));
                if ((t - 50) % 150 == 0)
                    StepBar(*bar, t - 50, startValue, itemCount);
                ui.pumpEvents();
            }
            ui.pumpEvents();
        }
        ui.pumpEvents();
        if (!running)
            break;
    }

    if (bar)
        bar->setText(baseText.isEmpty() ? QStringLiteral("Progress Bar") : baseText);
    return endedByUs ? endedByUs : child.exitCode();
}
