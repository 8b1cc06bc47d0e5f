// SPDX-License-Identifier: Apache-2.0
#pragma once

// Animations and multi-page TIFFs of grey frames, written with giflib and
// libtiff (ImageMagick takes minutes for large GIFs). Tests using this link
// GIF::GIF and libtiff.

#include "PixelImage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <vector>

namespace FrameFiles
{

inline int AppendToBuffer(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// An animation of grey frames, each at the top-left of a screen as large as
// the largest (ImageMagick takes minutes for large ones).
inline QByteArray Gif(const std::vector<GreyImage>& frames)
{
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToBuffer, &error);
    int width = 0, height = 0;
    for (const GreyImage& frame : frames)
        width = std::max(width, frame.width), height = std::max(height, frame.height);
    ColorMapObject* greys = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        greys->Colors[i] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 255, greys) == GIF_OK;
    for (const GreyImage& frame : frames) {
        ok = ok && EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < frame.height; ++y)
            ok = EGifPutLine(gif, const_cast<GifPixelType*>(frame.row(y)), frame.width) == GIF_OK;
    }
    GifFreeMapObject(greys);
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok)
        qFatal("cannot make the GIF");
    return bytes;
}

inline void Tiff(const QString& path, const std::vector<GreyImage>& pages)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    bool ok = tiff != nullptr;
    for (const GreyImage& page : pages) {
        ok = ok && TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width) &&
             TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height) &&
             TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
             TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
             TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
             TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
             TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        for (int y = 0; ok && y < page.height; ++y)
            ok = TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(page.row(y)), y) == 1;
        ok = ok && TIFFWriteDirectory(tiff);
    }
    if (tiff)
        TIFFClose(tiff);
    if (!ok)
        qFatal("cannot make the TIFF");
}

} // namespace FrameFiles
