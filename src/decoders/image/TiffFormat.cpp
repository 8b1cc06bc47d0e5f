// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <tiffio.h>

#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace
{

// libtiff brings six more libraries (Lerc, zstd, lzma, JBIG, ...) that every
// start would load; it is loaded only when a TIFF file comes.
struct TiffLibrary {
    decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) openOptionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) setMaxSingleMemAlloc = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) setErrorHandler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) setWarningHandler = nullptr;
    decltype(&TIFFClientOpenExt) clientOpen = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFGetFieldDefaulted) getFieldDefaulted = nullptr;
    decltype(&TIFFRGBAImageOK) rgbaImageOk = nullptr;
    decltype(&TIFFRGBAImageBegin) rgbaImageBegin = nullptr;
    decltype(&TIFFRGBAImageGet) rgbaImageGet = nullptr;
    decltype(&TIFFRGBAImageEnd) rgbaImageEnd = nullptr;
    decltype(&TIFFIsTiled) isTiled = nullptr;
    decltype(&TIFFReadDirectory) readDirectory = nullptr;
    bool loaded = false;
};

template <typename Function> bool Resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

// Loaded once per process and kept: the handle is never closed.
const TiffLibrary& Tiff()
{
    static const TiffLibrary library = [] {
        TiffLibrary l;
        void* handle = ::dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return l;
        l.loaded = Resolve(handle, "TIFFOpenOptionsAlloc", l.openOptionsAlloc) &&
                   Resolve(handle, "TIFFOpenOptionsFree", l.openOptionsFree) &&
                   Resolve(handle, "TIFFOpenOptionsSetMaxSingleMemAlloc", l.setMaxSingleMemAlloc) &&
                   Resolve(handle, "TIFFOpenOptionsSetErrorHandlerExtR", l.setErrorHandler) &&
                   Resolve(handle, "TIFFOpenOptionsSetWarningHandlerExtR", l.setWarningHandler) &&
                   Resolve(handle, "TIFFClientOpenExt", l.clientOpen) &&
                   Resolve(handle, "TIFFClose", l.close) &&
                   Resolve(handle, "TIFFGetField", l.getField) &&
                   Resolve(handle, "TIFFGetFieldDefaulted", l.getFieldDefaulted) &&
                   Resolve(handle, "TIFFRGBAImageOK", l.rgbaImageOk) &&
                   Resolve(handle, "TIFFRGBAImageBegin", l.rgbaImageBegin) &&
                   Resolve(handle, "TIFFRGBAImageGet", l.rgbaImageGet) &&
                   Resolve(handle, "TIFFRGBAImageEnd", l.rgbaImageEnd) &&
                   Resolve(handle, "TIFFIsTiled", l.isTiled) &&
                   Resolve(handle, "TIFFReadDirectory", l.readDirectory);
        return l;
    }();
    return library;
}

struct Reader {
    FileBytes file;
    toff_t at = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t out, tsize_t length)
{
    auto* reader = static_cast<Reader*>(handle);
    if (reader->at >= reader->file.size || length <= 0)
        return 0;
    const std::size_t n =
        std::min<std::size_t>(std::size_t(length), reader->file.size - reader->at);
    std::memcpy(out, reader->file.data + reader->at, n);
    reader->at += n;
    return tsize_t(n);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t)
{
    return -1;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* reader = static_cast<Reader*>(handle);
    const toff_t base = whence == SEEK_CUR   ? reader->at
                        : whence == SEEK_END ? reader->file.size
                                             : 0;
    reader->at = base + offset;
    return reader->at;
}
int CloseProc(thandle_t)
{
    return 0;
}
toff_t SizeProc(thandle_t handle)
{
    return static_cast<Reader*>(handle)->file.size;
}
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing to print
}

struct CloseTiff {
    void operator()(TIFF* tiff) const { Tiff().close(tiff); }
};

LoadedImage Unreadable()
{
    return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable TIFF");
}

// Real images have at most a handful of samples a pixel of at most 16 bits
// each, and 64 bits is the most any photometric reading takes; beyond that a
// strip's size is how hostile files ask for gigabytes.
bool PlausibleSamples(TIFF* tiff)
{
    std::uint16_t samples = 1, bits = 1;
    Tiff().getFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Tiff().getFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    return samples >= 1 && samples <= 8 && bits >= 1 && bits <= 64 && samples * bits <= 256;
}

// libtiff 4.5 puts a greyscale tile that hangs over the right edge with its
// rows out of step: it skips the unused rest of each tile row as if there
// were one 8-bit sample a pixel, so grey with alpha (two samples) and 16-bit
// grey come out scrambled there. These do what its own routines do, with the
// skip measured in samples.
void PutGreyTile8(TIFFRGBAImage* img, std::uint32_t* cp, std::uint32_t, std::uint32_t,
                  std::uint32_t w, std::uint32_t h, std::int32_t fromskew, std::int32_t toskew,
                  unsigned char* pp)
{
    const int samples = img->samplesperpixel;
    const bool alpha = img->alpha && samples == 2;
    for (; h > 0; --h) {
        for (std::uint32_t x = w; x > 0; --x, pp += samples) {
            const std::uint32_t grey = img->BWmap[*pp][0];
            *cp++ = alpha ? (grey & 0x00ffffffu) | std::uint32_t(pp[1]) << 24 : grey;
        }
        cp += toskew;
        pp += std::ptrdiff_t(fromskew) * samples;
    }
}

void PutGreyTile16(TIFFRGBAImage* img, std::uint32_t* cp, std::uint32_t, std::uint32_t,
                   std::uint32_t w, std::uint32_t h, std::int32_t fromskew, std::int32_t toskew,
                   unsigned char* pp)
{
    const int samples = img->samplesperpixel;
    for (; h > 0; --h) {
        for (std::uint32_t x = w; x > 0; --x, pp += 2 * samples) {
            std::uint16_t value;
            std::memcpy(&value, pp, sizeof value);
            *cp++ = img->BWmap[value >> 8][0];
        }
        cp += toskew;
        pp += std::ptrdiff_t(fromskew) * samples * 2;
    }
}

// The whole page as RGBA words, top row first; false when a strip or tile
// cannot be read (the rows before it are kept).
bool ReadRgba(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint32_t* raster)
{
    const TiffLibrary& lib = Tiff();
    TIFFRGBAImage image{};
    char message[1024] = "";
    // Stopping at the first strip or tile that cannot be read: otherwise
    // libtiff goes on and puts the previous one's pixels in its place.
    if (!lib.rgbaImageBegin(&image, tiff, 1, message))
        return false;
    image.req_orientation = ORIENTATION_TOPLEFT;
    const bool grey =
        image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && image.isContig && lib.isTiled(tiff) && image.BWmap) {
        if (image.bitspersample == 8)
            image.put.contig = PutGreyTile8;
        else if (image.bitspersample == 16)
            image.put.contig = PutGreyTile16;
    }
    const int ok = lib.rgbaImageGet(&image, raster, width, height);
    lib.rgbaImageEnd(&image);
    return ok != 0;
}

} // namespace

LoadedImage DecodeTiff(FileBytes file, Frames frames)
{
    return CollectFrames(frames,
                         [&](const FrameSink& sink) { return DecodeTiffFrames(file, sink); });
}

LoadedImage DecodeTiffFrames(FileBytes file, const FrameSink& sink)
{
    const TiffLibrary& lib = Tiff();
    if (!lib.loaded)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: libtiff is missing");
    Reader reader{file};
    TIFFOpenOptions* options = lib.openOptionsAlloc();
    lib.setMaxSingleMemAlloc(options, MaxDecoderAllocation);
    lib.setErrorHandler(options, Quiet, nullptr);
    lib.setWarningHandler(options, Quiet, nullptr);
    std::unique_ptr<TIFF, CloseTiff> tiff(lib.clientOpen("image", "rm", &reader, ReadProc,
                                                         WriteProc, SeekProc, CloseProc, SizeProc,
                                                         nullptr, nullptr, options));
    lib.openOptionsFree(options);
    if (!tiff)
        return Unreadable();

    LoadedImage result;
    FrameBudget budget;
    do {
        std::uint32_t width = 0, height = 0;
        lib.getField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        lib.getField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
        if (!SizeAccepted(width, height))
            return TooLarge(width, height);
        char message[1024] = "";
        if (!PlausibleSamples(tiff.get()) || !lib.rgbaImageOk(tiff.get(), message))
            break;
        if (!budget.admit(width, height, "pages", result))
            break;
        Bitmap bitmap;
        bitmap.width = int(width);
        bitmap.height = int(height);
        std::uint16_t extra = 0;
        std::uint16_t* extraTypes = nullptr;
        bitmap.hasAlpha =
            lib.getField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0;
        // Each pixel as R, G, B, A bytes in memory: the little-endian ABGR
        // words libtiff fills. What it does not fill stays white.
        bitmap.pixels.assign(std::size_t(width) * height * 4, 255);
        if (!ReadRgba(tiff.get(), width, height,
                      reinterpret_cast<std::uint32_t*>(bitmap.pixels.data()))) {
            // Keep what was read, as for the other formats, unless the made-up
            // rest is large.
            if (std::int64_t(width) * height <= MaxTruncatedPixels)
                sink(bitmap, budget.taken());
            else if (budget.taken() == 1)
                return Unreadable();
            break;
        }
        if (!sink(bitmap, budget.taken()))
            break;
    } while (lib.readDirectory(tiff.get()));
    if (budget.taken() == 0)
        return Unreadable();
    result.status = LoadStatus::Loaded;
    return result;
}
