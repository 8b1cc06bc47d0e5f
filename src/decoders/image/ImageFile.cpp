// SPDX-License-Identifier: Apache-2.0
#include "ImageFile.h"

#include "ImageFormat.h"
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Reads the whole file through a descriptor that names a regular file. Opens
// without blocking (a FIFO with no writer would otherwise hang us) and checks
// the type on the descriptor itself, so the file cannot be swapped between
// the check and the read.
LoadedImage ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // O_CLOEXEC keeps the descriptor out of any child process, and O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal if one is named.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return LoadFailure(LoadStatus::Unreadable,
                           std::string("cannot open the image: ") + std::strerror(errno));
    struct stat info {
    };
    // info is zero-initialised, so when fstat fails S_ISDIR is false and the message given is the
    // one for no regular file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return LoadFailure(LoadStatus::Unreadable, folder ? "the path names a folder, not an image"
                                                          : "the path names no regular file");
    }
    // The empty file is refused here, before any decoder sees zero bytes.
    if (info.st_size == 0) {
        ::close(fd);
        return LoadFailure(LoadStatus::Unreadable, "the file is empty");
    }
    // The size is checked before bytes is resized, so the buffer never grows beyond
    // MaxImageFileBytes, which is 512 MiB.
    if (info.st_size > MaxImageFileBytes) {
        ::close(fd);
        return LoadFailure(LoadStatus::TooLarge, "the file has more than " +
                                                     std::to_string(MaxImageFileBytes) + " bytes");
    }
    bytes.resize(std::size_t(info.st_size));
    std::size_t have = 0;
    // read may return fewer bytes than were asked for, so the loop goes on until the stat size is
    // reached. A call that a signal interrupts (EINTR) is simply tried again.
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return LoadFailure(LoadStatus::Unreadable,
                               std::string("cannot read the image: ") + std::strerror(error));
        }
        if (got == 0)
            break; // shrank while we read: decode what there is
        have += std::size_t(got);
    }
    ::close(fd);
    // When the file shrank, only the bytes actually read are kept. A file that grew is read only
    // up to the size fstat gave.
    bytes.resize(have);
    LoadedImage ok;
    ok.status = LoadStatus::Loaded;
    return ok;
}

} // namespace

Bitmap Oriented(const Bitmap& image, int exifOrientation)
{
    // Orientation 1 and any value outside 2..8 return an unchanged copy.
    if (exifOrientation < 2 || exifOrientation > 8)
        return image;
    // Orientations 5 to 8 transpose the picture, so width and height trade places.
    const bool swapped = exifOrientation >= 5;
    const int w = image.width, h = image.height, c = image.channels;
    Bitmap out;
    out.width = swapped ? h : w;
    out.height = swapped ? w : h;
    out.channels = c;
    out.hasAlpha = image.hasAlpha;
    out.pixels.resize(image.pixels.size());
    // Each destination pixel is filled once, from the source pixel that the orientation maps to
    // it. Example with orientation 6 and a 4 × 2 image: the output is 2 × 4, and its top-left
    // pixel (0, 0) takes source (0, 1), the bottom-left one.
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width; ++x, dst += c) {
            int sx = x, sy = y;
            switch (exifOrientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x, sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y, sy = x;
                break;
            case 6:
                sx = y, sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y, sy = h - 1 - x;
                break;
            case 8:
                sx = w - 1 - y, sy = x;
                break;
            }
            std::memcpy(dst, image.row(sy) + std::size_t(sx) * c, std::size_t(c));
        }
    }
    return out;
}

LoadedImage LoadImageFile(const std::string& path, Frames frames, Orientation orientation)
{
    std::vector<std::uint8_t> bytes;
    // bytes owns the file's data and outlives the decoding that reads it on the next call.
    LoadedImage read = ReadRegularFile(path, bytes);
    if (read.status != LoadStatus::Loaded)
        return read;
    return LoadImageBytes(bytes.data(), bytes.size(), frames, orientation);
}

bool IsPagedFormat(const std::uint8_t* data, std::size_t size)
{
    return ImageFormatOf(data, size) == ImageFormat::Tiff;
}

LoadedImage ReadImageFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    return ReadRegularFile(path, bytes);
}

LoadedImage LoadImageFramesOfBytes(const std::uint8_t* data, std::size_t size,
                                   Orientation orientation, const FrameSink& sink)
{
    const FileBytes file{data, size};
    // Only the formats of one picture carry an EXIF orientation.
    const ImageFormat format = ImageFormatOf(data, size);
    // GIF and TIFF stream their frames to the sink themselves. Every other format is decoded as
    // one picture, with the orientation applied, and handed over as frame 1.
    if (format == ImageFormat::Gif)
        return DecodeGifFrames(file, sink);
    if (format == ImageFormat::Tiff)
        return DecodeTiffFrames(file, sink);
    LoadedImage one = LoadImageBytes(data, size, Frames::First, orientation);
    if (one.status == LoadStatus::Loaded) {
        // The sink's answer is not needed, as there is only this one frame. The frame is cleared
        // so that the answer holds no frames, as it does from the streaming decoders.
        sink(one.frames.front(), 1);
        one.frames.clear();
    }
    return one;
}

LoadedImage LoadImageBytes(const std::uint8_t* data, std::size_t size, Frames frames,
                           Orientation orientation)
{
    const FileBytes file{data, size};
    LoadedImage result;
    switch (ImageFormatOf(data, size)) {
    case ImageFormat::Png:
        result = DecodePng(file);
        break;
    case ImageFormat::Jpeg:
        result = DecodeJpeg(file);
        break;
    case ImageFormat::Gif:
        result = DecodeGif(file, frames);
        break;
    case ImageFormat::WebP:
        result = DecodeWebp(file);
        break;
    case ImageFormat::Tiff:
        result = DecodeTiff(file, frames);
        break;
    case ImageFormat::Bmp:
        result = DecodeBmp(file);
        break;
    case ImageFormat::Pnm:
        result = DecodePnm(file);
        break;
    case ImageFormat::Unknown:
        return LoadFailure(LoadStatus::Unreadable, "not an image in a known format");
    }
    // A decoder that reports success but yields no frame is turned into a failure here.
    if (result.status == LoadStatus::Loaded && result.frames.empty())
        return LoadFailure(LoadStatus::Unreadable, "the image holds no picture");
    // Only AsShown applies the EXIF orientation, and only when it differs from 1. AsStored returns
    // the pixels in the order the file stores them.
    if (orientation == Orientation::AsShown && result.exifOrientation != 1)
        for (Bitmap& frame : result.frames)
            frame = Oriented(frame, result.exifOrientation);
    return result;
}
