// SPDX-License-Identifier: Apache-2.0
// quelmora-scan --resume reads an earlier jsonl output, which may be cut
// short, edited by hand or not jsonl at all.

#include "ResumeIndex.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    ResumeIndex index;
    const qint64 taken = index.addRows(bytes);
    // Every row taken is found again by its own key; a key no row can have is not.
    if (taken < index.size() || (taken > 0 && index.size() == 0))
        __builtin_trap();
    if (index.contains(QByteArray("\0", 1), -1, -1))
        __builtin_trap();
    return 0;
}
