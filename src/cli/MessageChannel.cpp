// SPDX-License-Identifier: Apache-2.0
#include "MessageChannel.h"

#include "PathBytes.h"
#include "TerminalLine.h"

#include <QList>

#include <unistd.h>

// m_terminal decides whether names are escaped, while m_redraw separately decides whether progress
// is redrawn in place, so the two can differ.
MessageChannel::MessageChannel(FILE* stream, bool progress, bool quiet)
    : m_stream(stream), m_terminal(::isatty(fileno(stream)) == 1),
      m_redraw(CanRedrawLine(fileno(stream))), m_progress(progress), m_quiet(quiet)
{
    // The clock starts at construction, so both the throttle in progress() and the
    // images-per-second rate measure from here.
    m_clock.start();
}

QString MessageChannel::shown(const QByteArray& bytes) const
{
    // Not UTF-8: the bytes would be lost in a text, so they are shown escaped.
    if (m_terminal || !IsValidUtf8(bytes))
        return QString::fromUtf8(EscapedForTerminal(bytes));
    return QString::fromUtf8(bytes);
}

void MessageChannel::put(const QByteArray& line)
{
    // Taking down a shown progress line first makes the message start at the line's beginning
    // rather than after the progress text; the line comes back only with the next progress() call.
    clearProgress();
    std::fwrite(line.constData(), 1, size_t(line.size()), m_stream);
    std::fflush(m_stream);
}

void MessageChannel::error(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (m_terminal) {
        // Keep the message's own line breaks; escape everything else.
        QList<QByteArray> lines = bytes.split('\n');
        for (QByteArray& line : lines)
            line = EscapedForTerminal(line);
        bytes = lines.join('\n');
    }
    // Only the first line carries the program's prefix; later lines of a multi-line message start
    // bare.
    put("quelmora-scan: " + bytes + "\n");
}

void MessageChannel::note(const QString& text)
{
    if (!m_quiet)
        error(text);
}

void MessageChannel::lines(const QString& text)
{
    put(text.toUtf8() + '\n');
}

void MessageChannel::clearProgress()
{
    if (!m_lineShown)
        return;
    // With redraw the progress text is erased in place, leaving the cursor at column 0 for
    // whatever is written next.
    std::fputs(m_redraw ? "\r\033[K" : "\n", m_stream);
    std::fflush(m_stream);
    m_lineShown = false;
}

void MessageChannel::makeWayForRow()
{
    if (!m_lineShown)
        return;
    clearProgress();
    // m_madeWay is set only when a line was really taken down, so restoreAfterRow() redraws
    // nothing after a row that never displaced it.
    m_madeWay = true;
}

void MessageChannel::restoreAfterRow()
{
    if (!m_madeWay)
        return;
    m_madeWay = false;
    // m_line holds the last text drawn, so the restored line repeats it unchanged until the next
    // progress() draw.
    std::fputs(m_line.constData(), m_stream);
    std::fflush(m_stream);
    m_lineShown = true;
}

void MessageChannel::progress(qint64 done, qint64 total, bool force)
{
    // A zero count is drawn only when forced, so no "[0/N]" line appears at the start.
    if (!m_progress || m_quiet || (done == 0 && !force))
        return;
    const qint64 now = m_clock.elapsed();
    // Unforced draws are throttled to 100 ms apart when redrawing and 1000 ms otherwise, so a file
    // receives at most one line a second; forced draws bypass this and restart the interval.
    if (!force && m_lastDraw >= 0 && now - m_lastDraw < (m_redraw ? 100 : 1000))
        return;
    m_lastDraw = now;
    const double seconds = now / 1000.0;
    const double rate = seconds > 0 ? done / seconds : 0;
    QString line;
    if (total >= 0)
        line = QStringLiteral("[%1/%2]").arg(done).arg(total);
    else if (m_taken)
        line = QStringLiteral("[%1/%2 so far]").arg(done).arg(m_taken());
    else
        line = QStringLiteral("[%1/?]").arg(done);
    line += QStringLiteral(" %1 images/s").arg(rate, 0, 'f', 1);
    if (total >= 0 && rate > 0) {
        // Time left is the remaining count over the rate, rounded: total 500, done 100, 20
        // images/s gives 400/20 = 20 s, shown as "0:20 left".
        const qint64 left = qint64((total - done) / rate + 0.5);
        line +=
            QStringLiteral(", %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
    }
    // On a terminal the line is redrawn in place; elsewhere (--progress into a
    // file) each state is a line of its own.
    if (m_redraw) {
        m_line = line.toUtf8();
        std::fputs("\r\033[K", m_stream);
        std::fputs(m_line.constData(), m_stream);
        m_lineShown = true;
        m_madeWay = false;
    } else {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), m_stream);
    }
    std::fflush(m_stream);
}
