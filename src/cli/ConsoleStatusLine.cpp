// SPDX-License-Identifier: Apache-2.0
#include "ConsoleStatusLine.h"

#include "TerminalLine.h"

#include <QByteArray>
#include <algorithm>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{
// Asks the terminal for its width; when the ioctl fails, as on a pipe, or reports zero columns, 80
// is used.
int terminalColumns(int fd)
{
    struct winsize size {
    };
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
} // namespace

ConsoleStatusLine::ConsoleStatusLine(FILE* stream, bool show)
    : m_stream(stream), m_terminal(show && CanRedrawLine(fileno(stream)))
{
}

void ConsoleStatusLine::setValue(double value)
{
    m_value = value;
    redraw();
}

void ConsoleStatusLine::setText(const QString& text)
{
    m_text = text;
    // "Progress Bar" is the idle text: setting it erases the shown line instead of drawing it.
    if (text == QLatin1String("Progress Bar"))
        clearLine();
    else
        redraw();
}

void ConsoleStatusLine::clearLine()
{
    if (!m_terminal || !m_lineShown)
        return;
    // Carriage return goes to column 0 and ESC [K erases to the end of the line.
    std::fputs("\r\033[K", m_stream);
    std::fflush(m_stream);
    m_lineShown = false;
}

void ConsoleStatusLine::redraw()
{
    if (!m_terminal || m_text == QLatin1String("Progress Bar"))
        return;
    // The value is clamped and truncated: 99.9 shows as " 99", 150 as "100", 5 as "  5".
    const int percent = static_cast<int>(std::clamp(m_value, 0.0, 100.0));
    QString line = QStringLiteral("[%1%] ").arg(percent, 3) + m_text;
    // A file name may hold line breaks or escape characters; keep the
    // terminal's line intact.
    for (QChar& c : line)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('?');
    // One column is kept free, so a line that fills the width does not move the cursor onto the
    // next row.
    const int columns = terminalColumns(fileno(m_stream)) - 1;
    if (line.size() > columns)
        line = line.left(std::max(columns, 0));
    // An unchanged line is not written again, so frequent setValue calls with the same percent
    // cost no output.
    if (m_lineShown && line == m_shownLine)
        return;
    std::fputs("\r\033[K", m_stream);
    std::fputs(line.toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    m_lineShown = true;
    m_shownLine = line;
}
