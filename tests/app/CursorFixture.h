// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

// Writes a Windows cursor file: a 32 x 32 picture with a red disc and the
// given hot spot. Qt writes icon files; a cursor file differs only in the
// type field and in the hot spot kept in the first directory entry.
inline bool WriteCursorFile(const QString& path, int hotX, int hotY)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((x - 16) * (x - 16) + (y - 16) * (y - 16) < 100)
                image.setPixelColor(x, y, Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "ico").write(image))
        return false;
    QByteArray bytes = buffer.data();
    qToLittleEndian<quint16>(2, bytes.data() + 2);
    qToLittleEndian<quint16>(hotX, bytes.data() + 6 + 4);
    qToLittleEndian<quint16>(hotY, bytes.data() + 6 + 6);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
