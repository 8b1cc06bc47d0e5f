#pragma once

#include "ExitCodes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Images above this many pixels are refused before they are decoded: a few
// bytes of header can otherwise claim gigabytes of pixels.
constexpr qint64 MaxImagePixels = 60'000'000;

struct LoadedImage {
    ExitCode status = ExitUnreadable; // ExitDecoded means "loaded"
    QImage image;
    QString error;
};

// Reads the first frame of the image at `path` (file-system bytes, taken as
// they are). Only regular files are read; folders, FIFOs and devices are
// refused without ever blocking on them.
LoadedImage LoadImageSafely(const QByteArray& path);
