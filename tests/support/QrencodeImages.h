// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "PixelImage.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

// A QImage as the decoders' grey image.
inline GreyImage GreyOf(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    GreyImage out(grey.width(), grey.height());
    for (int y = 0; y < grey.height(); ++y)
        std::copy_n(grey.constScanLine(y), grey.width(), out.row(y));
    return out;
}

// qrencode's code of `data` with `options` (size, version, level...), grey.
inline GreyImage QrencodeGrey(const QByteArray& data, const QStringList& options)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("code.png");
    QProcess qrencode;
    qrencode.start("qrencode", QStringList(options) << "-o" << path);
    qrencode.write(data);
    qrencode.closeWriteChannel();
    if (!qrencode.waitForFinished(30000) || qrencode.exitCode() != 0)
        qFatal("qrencode failed");
    return GreyOf(QImage(path));
}
