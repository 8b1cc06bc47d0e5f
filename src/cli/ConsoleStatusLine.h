// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "Views.h"

#include <cstdio>

// The status line of the command-line tool. Keeps value and text like the
// window's bar; when the stream is a terminal that can redraw a line
// (TerminalLine.h) it also redraws them on one line there, and clears that
// line when the bar goes back to "Progress Bar".
class ConsoleStatusLine : public StatusLine
{
public:
    // show: whether progress may be shown at all (not with -q).
    ConsoleStatusLine(FILE* stream, bool show);

    double value() const override { return m_value; }
    void setValue(double value) override;
    QString text() const override { return m_text; }
    void setText(const QString& text) override;

    // Removes the progress line so another line can be printed cleanly.
    void clearLine();

private:
    void redraw();

    FILE* m_stream;
    bool m_terminal;
    bool m_lineShown = false;
    QString m_shownLine;
    double m_value = 0;
    QString m_text = QStringLiteral("Progress Bar");
};
