// SPDX-License-Identifier: Apache-2.0
// quelmora-scan's reader of path lists ("-", --files-from, -0): bytes from
// anywhere (a pipe, /dev/zero, a file named by mistake), in reads of any size.

#include "ListLines.h"

#include <QList>
#include <cstddef>
#include <cstdint>

namespace
{
struct Taken {
    QList<QByteArray> entries;
    QList<qint64> refused; // lines with a NUL
    qint64 cutAt = 0;      // the line that was too long
    bool operator==(const Taken& other) const
    {
        return entries == other.entries && refused == other.refused && cutAt == other.cutAt;
    }
};

// Reads the bytes in pieces of the given sizes (cycled), as read() may hand
// them over.
Taken Read(const QByteArray& bytes, bool nul, const QByteArray& pieces)
{
    ListLines list(nul);
    Taken taken;
    qsizetype at = 0;
    for (qsizetype step = 0;; ++step) {
        QByteArray entry;
        const ListLines::Take what = list.take(entry);
        if (what == ListLines::Take::Done)
            return taken;
        if (what == ListLines::Take::Entry) {
            const char separator = nul ? '\0' : '\n';
            if (entry.isEmpty() || entry.size() > ListLines::MaxEntry ||
                entry.contains(separator) || (!nul && entry.contains('\0')))
                __builtin_trap();
            taken.entries << entry;
        } else if (what == ListLines::Take::HasNul) {
            taken.refused << list.line();
        } else if (what == ListLines::Take::TooLong) {
            taken.cutAt = list.line();
        } else if (at >= bytes.size()) {
            list.end();
        } else {
            const qsizetype size =
                pieces.isEmpty() ? bytes.size() : 1 + quint8(pieces[step % pieces.size()]) * 64;
            list.add(bytes.constData() + at, std::min(size, bytes.size() - at));
            at += size;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the separator and how many bytes of piece sizes follow.
    const bool nul = data[0] & 1;
    const size_t pieceCount = std::min<size_t>(data[0] >> 1, size - 1);
    const QByteArray pieces(reinterpret_cast<const char*>(data) + 1, int(pieceCount));
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1 + pieceCount,
                           int(size - 1 - pieceCount));
    // However the bytes arrive, the same entries come out.
    if (!(Read(bytes, nul, pieces) == Read(bytes, nul, QByteArray())))
        __builtin_trap();
    return 0;
}
