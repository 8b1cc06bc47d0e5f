// SPDX-License-Identifier: Apache-2.0
#include "AppTitle.h"

namespace
{
constexpr int MaxTitleLength = 40;
}

QString AppTitleFrom(const QString& displayName)
{
    QString title = displayName;
    // Always cuts once: "QR Code Batch" becomes "QR Code", already within 40, so the loop stops.
    do {
        const int space = title.lastIndexOf(QLatin1Char(' '));
        // No space, or only a leading one, leaves nothing to cut.
        if (space <= 0)
            return title.left(MaxTitleLength);
        title.truncate(space);
    } while (title.size() > MaxTitleLength);
    return title;
}
