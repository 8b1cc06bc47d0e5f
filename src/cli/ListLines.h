// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <climits>

// The paths of a list (--files-from, "-"), taken as its bytes come: one a
// line (a CR before the line feed is dropped, empty lines are passed over),
// or with -0 one per NUL. An entry is a path, so one longer than a path can
// be ends the list (an endless stream such as /dev/zero is no list, and is
// never held in memory); in a list of lines, a line holding a NUL, which no
// path holds, is refused rather than read as some other name.
class ListLines
{
public:
    static constexpr int MaxEntry = PATH_MAX - 1;

    enum class Take {
        Entry,   // entry holds the next path
        More,    // the bytes so far hold no whole entry: add more, or end()
        HasNul,  // line() holds a NUL: passed over
        TooLong, // line() is longer than MaxEntry: the list ends here
        Done,    // nothing more
    };

    explicit ListLines(bool nulSeparated) : m_separator(nulSeparated ? '\0' : '\n') {}

    void add(const char* data, qsizetype size);
    // No more bytes will come: what is left is the last entry.
    void end() { m_ended = true; }
    Take take(QByteArray& entry);
    // The number of the line (or -0 entry) last taken or refused, from 1.
    qint64 line() const { return m_line; }

private:
    Take check(QByteArray& entry);

    char m_separator;
    QByteArray m_buffer;
    qsizetype m_start = 0;   // where the next entry begins in m_buffer
    qsizetype m_scanned = 0; // m_buffer up to here holds no separator after m_start
    qint64 m_line = 0;
    bool m_ended = false;
    bool m_cut = false;
};
