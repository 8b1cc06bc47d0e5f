// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <functional>

// Standard error of quelmora-scan: messages, and the progress line
// "[i/N] rate, time left" that is redrawn in place on a terminal. Names and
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

    // How many images were taken from the input so far, shown while their
    // total is not known yet.
    void setTakenCounter(std::function<qint64()> counter) { m_taken = std::move(counter); }

    // done of total (total < 0: not known yet); redrawn at most ten times a second.
    void progress(qint64 done, qint64 total, bool force = false);
    void clearProgress();

private:
    void put(const QByteArray& line);

    FILE* m_stream;
    bool m_terminal;
    bool m_progress;
    bool m_quiet;
    bool m_lineShown = false;
    QElapsedTimer m_clock;
    qint64 m_lastDraw = -1;
    std::function<qint64()> m_taken;
};
