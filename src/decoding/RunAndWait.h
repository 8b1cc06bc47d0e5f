#pragma once

#include <QString>
#include <QStringList>

class StatusLine;
class UiServices;

// Starts a program (path + argument list, no shell) and waits until it ends,
// letting window events run between polling passes. While it waits on a bar,
// a waiting counter appears on the bar's text from pass 50 on and the bar
// moves a little every 150 passes. Returns the exit code, or a negative number
// at once (bar untouched) when the program cannot be started.
// passMs is the length of one polling pass; an ended child is noticed at once.
int RunAndWait(UiServices& ui, const QString& program, const QStringList& arguments,
               int showMode, StatusLine* bar, const QString& baseText, int startValue,
               int itemCount, int passMs = 100);
