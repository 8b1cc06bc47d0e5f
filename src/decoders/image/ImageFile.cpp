// SPDX-License-Identifier: Apache-2.0
#include "ImageFile.h"

#include "ImageFormats.h"
#include "ImageLimits.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool StartsWith(FileBytes file, const char* magic, std::size_t at = 0)
{
    const std::size_t n = std::strlen(magic);
    return file.size >= at + n && std::memcmp(file.data + at, magic, n) == 0;
}

// Reads the whole file through a descriptor that names a regular file. Opens
// without blocking (a FIFO with no writer would otherwise hang us) and checks
// the type on the descriptor itself, so the file cannot be swapped between
// the check and the read.
LoadedImage ReadRegularFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return LoadFailure(ExitUnreadable,
                           std::string("cannot open the image: ") + std::strerror(errno));
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return LoadFailure(ExitUnreadable, folder ? "the path names a folder, not an image"
                                                  : "the path names no regular file");
    }
    if (info.st_size == 0) {
        ::close(fd);
        return LoadFailure(ExitUnreadable, "the file is empty");
    }
    if (info.st_size > MaxImageFileBytes) {
        ::close(fd);
        return LoadFailure(ExitTooLarge, "the file has more than " +
                                             std::to_string(MaxImageFileBytes) + " bytes");
    }
    bytes.resize(std::size_t(info.st_size));
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return LoadFailure(ExitUnreadable,
                               std::string("cannot read the image: ") + std::strerror(error));
        }
        if (got == 0)
            break; // shrank while we read: decode what there is
        have += std::size_t(got);
    }
    ::close(fd);
    bytes.resize(have);
    LoadedImage ok;
    ok.status = ExitDecoded;
    return ok;
}

} // namespace

bool FrameBudget::admit(std::int64_t width, std::int64_t height, const char* what,
                        LoadedImage& result)
{
    const bool tooMany = m_frames >= MaxFrames;
    if (!tooMany && m_pixels + width * height <= m_allPixels) {
        m_pixels += width * height;
        ++m_frames;
        return true;
    }
    result.leftOut = std::string(what) + " " + std::to_string(m_frames + 1) +
                     " and on left out: the " + what + " of one file together may have at most " +
                     (tooMany ? std::to_string(MaxFrames) + " " + what
                              : std::to_string(m_allPixels) + " pixels");
    return false;
}

LoadedImage CollectFrames(Frames frames, const std::function<LoadedImage(const FrameSink&)>& decode)
{
    std::vector<Bitmap> kept;
    LoadedImage result = decode([&](Bitmap& frame, int) {
        kept.push_back(std::move(frame));
        return frames == Frames::All;
    });
    if (result.status == ExitDecoded)
        result.frames = std::move(kept);
    return result;
}

LoadedImage LoadFailure(ExitCode status, std::string error)
{
    LoadedImage result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

LoadedImage TooLarge(std::int64_t width, std::int64_t height)
{
    return LoadFailure(ExitTooLarge, "the image has " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels, more than " +
                                         std::to_string(MaxImagePixels) + " or a side above " +
                                         std::to_string(MaxImageSide));
}

Bitmap Oriented(const Bitmap& image, int exifOrientation)
{
    if (exifOrientation < 2 || exifOrientation > 8)
        return image;
    const bool swapped = exifOrientation >= 5;
    const int w = image.width, h = image.height, c = image.channels;
    Bitmap out;
    out.width = swapped ? h : w;
    out.height = swapped ? w : h;
    out.channels = c;
    out.hasAlpha = image.hasAlpha;
    out.pixels.resize(image.pixels.size());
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
    LoadedImage read = ReadRegularFile(path, bytes);
    if (read.status != ExitDecoded)
        return read;
    return LoadImageBytes(bytes.data(), bytes.size(), frames, orientation);
}

bool IsPagedFormat(const std::uint8_t* data, std::size_t size)
{
    const FileBytes file{data, size};
    return StartsWith(file, "II*") ||
           (StartsWith(file, "MM") && size > 3 && data[2] == 0 && data[3] == 42);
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
    if (StartsWith(file, "GIF87a") || StartsWith(file, "GIF89a"))
        return DecodeGifFrames(file, sink);
    if (IsPagedFormat(data, size))
        return DecodeTiffFrames(file, sink);
    LoadedImage one = LoadImageBytes(data, size, Frames::First, orientation);
    if (one.status == ExitDecoded) {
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
    if (StartsWith(file, "\x89PNG\r\n\x1a\n"))
        result = DecodePng(file);
    else if (StartsWith(file, "\xff\xd8\xff"))
        result = DecodeJpeg(file);
    else if (StartsWith(file, "GIF87a") || StartsWith(file, "GIF89a"))
        result = DecodeGif(file, frames);
    else if (StartsWith(file, "RIFF") && StartsWith(file, "WEBP", 8))
        result = DecodeWebp(file);
    else if (IsPagedFormat(data, size))
        result = DecodeTiff(file, frames);
    else if (StartsWith(file, "BM"))
        result = DecodeBmp(file);
    else if (size > 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '6')
        result = DecodePnm(file);
    else
        return LoadFailure(ExitUnreadable, "not an image in a known format");
    if (result.status == ExitDecoded && result.frames.empty())
        return LoadFailure(ExitUnreadable, "the image holds no picture");
    if (orientation == Orientation::AsShown && result.exifOrientation != 1)
        for (Bitmap& frame : result.frames)
            frame = Oriented(frame, result.exifOrientation);
    return result;
}
