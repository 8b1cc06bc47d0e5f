// SPDX-License-Identifier: Apache-2.0
#include "ListLines.h"

void ListLines::add(const char* data, qsizetype size)
{
    if (m_cut)
        return;
    // What was taken goes, so the buffer holds one entry and a chunk at most.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
    }
    m_buffer.append(data, size);
}

ListLines::Take ListLines::check(QByteArray& entry)
{
    if (entry.size() > MaxEntry) {
        m_cut = true;
        return Take::TooLong;
    }
    if (m_separator == '\n' && entry.contains('\0'))
        return Take::HasNul;
    return Take::Entry;
}

ListLines::Take ListLines::take(QByteArray& entry)
{
    for (;;) {
        if (m_cut)
            return Take::Done;
        const qsizetype end = m_buffer.indexOf(m_separator, m_scanned);
        if (end < 0) {
            m_scanned = m_buffer.size();
            // The CR of a CR LF line end may still come before its LF.
            if (m_buffer.size() - m_start > MaxEntry + 1) {
                ++m_line;
                m_cut = true;
                return Take::TooLong;
            }
            if (!m_ended)
                return Take::More;
            if (m_start == m_buffer.size())
                return Take::Done;
        }
        const qsizetype stop = end < 0 ? m_buffer.size() : end;
        entry = m_buffer.mid(m_start, stop - m_start);
        m_start = m_scanned = stop + (end < 0 ? 0 : 1);
        ++m_line;
        // A list written on Windows ends its lines with CR LF.
        if (m_separator == '\n' && entry.endsWith('\r'))
            entry.chop(1);
        if (!entry.isEmpty())
            return check(entry);
    }
}
