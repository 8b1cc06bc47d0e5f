// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

// The images an earlier jsonl output of quelmora-scan already holds, by path
// (as given), size and modification time, so a resumed run skips exactly
// those that are unchanged. Rows of images whose decoder failed or that were
// missing are not taken: they get another try.
class ResumeIndex
{
public:
    // The longest line read: a row holds a path and the data of an image's
    // codes, far less than this; more is no output of ours (an endless
    // stream such as /dev/zero, a file named by mistake).
    static constexpr qsizetype MaxLine = 4 << 20;

    // Reads the rows of a jsonl file. False (error set) when it cannot be
    // read or holds a line longer than MaxLine; a line that is no complete row (the cut-off last
    // line of a run that was killed, or anything else) is passed over.
    bool load(const QByteArray& path, QString& error);
    // The same for bytes already in memory; returns how many rows were taken.
    qint64 addRows(const QByteArray& bytes);
    // One line, without its line end; true when it was taken.
    bool addRow(const QByteArray& line);

    bool contains(const QByteArray& path, qint64 size, qint64 mtimeNs) const;
    qint64 size() const { return m_keys.size(); }

private:
    static QByteArray key(const QByteArray& path, qint64 size, qint64 mtimeNs);
    QSet<QByteArray> m_keys;
};
