// SPDX-License-Identifier: Apache-2.0
#include "CursorFile.h"

#include "AppError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace
{
// Icon directory header of three 16-bit words (reserved, type, image count), followed by 16-byte
// entries.
constexpr int DirectorySize = 6;
constexpr int EntrySize = 16;
constexpr quint16 IconType = 1;
constexpr quint16 CursorType = 2;

// Little-endian 16-bit read; the caller must keep at + 1 inside bytes.
quint16 word(const QByteArray& bytes, int at)
{
    return static_cast<quint16>(static_cast<quint8>(bytes.at(at)) |
                                (static_cast<quint8>(bytes.at(at + 1)) << 8));
}

[[noreturn]] void unreadable(const QString& path, const QString& why)
{
    throw AppError(QStringLiteral("Invalid picture: %1 (%2)").arg(path, why), 481);
}
} // namespace

QCursor LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, file.errorString());
    const QByteArray bytes = file.readAll();
    // Needs a whole header and at least one entry, and the reserved first word must be zero.
    if (bytes.size() < DirectorySize + EntrySize || word(bytes, 0) != 0)
        unreadable(path, QStringLiteral("not a cursor file"));
    const quint16 type = word(bytes, 2);
    // A count of zero images is refused, as is any type other than icon or cursor.
    if ((type != IconType && type != CursorType) || word(bytes, 4) == 0)
        unreadable(path, QStringLiteral("not a cursor file"));

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        unreadable(path, reader.errorString());

    // The first entry is the image the reader returned; for a cursor its
    // planes and bit-count fields hold the hot spot.
    int hotX = image.width() / 2;
    int hotY = image.height() / 2;
    if (type == CursorType) {
        // In a cursor entry the words at offsets 4 and 6 hold the hot spot's x and y; they are
        // clamped into the image, so x 40 on a 32-pixel-wide image becomes 31.
        hotX = qBound(0, int(word(bytes, DirectorySize + 4)), image.width() - 1);
        hotY = qBound(0, int(word(bytes, DirectorySize + 6)), image.height() - 1);
    }
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
