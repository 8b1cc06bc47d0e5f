// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

class StatusLine;
class UiServices;
struct RunLimits;

// What RunAndWait returns when it ended the program itself: it ran past the
// limits' time, or the limits asked the run to stop (then a program is not
// even started).
constexpr int StatusTimedOut = -2;
constexpr int StatusStopped = -3;

// Starts a program (path + argument list, no shell) and waits until it ends,
// letting window events run between polling passes. While it waits on a bar,
// a waiting counter appears on the bar's text from pass 50 on and the bar
// moves a little every 150 passes. Returns the exit code (128 + signal number
// when a signal ended it), or at once, bar untouched, the start error's number
// plus -2147221504 when the program cannot be started. A program without "/"
// is looked up on PATH. The show mode is checked but there is no window to show.
// passMs is the length of one polling pass; an ended child is noticed at once.
// A working folder, when given, is the child's current folder from its start.
// Without limits the child is never killed; a failure passing out of the
// event pump leaves it running, to be reaped in the background. With limits,
// the child and all it started are killed when its time is up or a stop is
// asked for.
int RunAndWait(UiServices& ui, const QString& program, const QStringList& arguments, int showMode,
               StatusLine* bar, const QString& baseText, int startValue, int itemCount,
               int passMs = 100, const QString& workingFolder = QString(),
               const RunLimits* limits = nullptr);
