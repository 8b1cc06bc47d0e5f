// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

// Standard error of quelmora-scan: messages, and the progress line
// "[i/N] rate, time left" that is redrawn in place on a terminal that can
// (see TerminalLine.h), and is a line per state elsewhere. Names and
// texts in messages are escaped when the stream is a terminal.
class MessageChannel
{
public:
    MessageChannel(FILE* stream, bool progress, bool quiet);

    bool isTerminal() const { return m_terminal; }
    bool quiet() const { return m_quiet; }

    // "quelmora-scan: " + text, on a line of its own.
    void error(const QString& text);
    // A name or text for a message: escaped on a terminal, else as it is.
    QString shown(const QByteArray& bytes) const;
    // Not shown with -q.
    void note(const QString& text);
    // Lines as they are, without the program's name (--stats; shown with -q).
    void lines(const QString& text);

    // How many images were taken from the input so far, shown while their
    // total is not known yet.
    void setTakenCounter(std::function<qint64()> counter) { m_taken = std::move(counter); }

    // done of total (total < 0: not known yet); redrawn at most ten times a second.
    void progress(qint64 done, qint64 total, bool force = false);
    void clearProgress();
    // Rows go to the same terminal: the progress line makes way for a row
    // and is drawn again below it, so rows never run into it.
    void makeWayForRow();
    void restoreAfterRow();

private:
    void put(const QByteArray& line);

    FILE* m_stream;
    bool m_terminal;
    bool m_redraw; // in place, with "\r\033[K"
    bool m_progress;
    bool m_quiet;
    bool m_lineShown = false;
    bool m_madeWay = false;
    QByteArray m_line; // the progress line last drawn
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
    std::function<qint64()> m_taken;
};
