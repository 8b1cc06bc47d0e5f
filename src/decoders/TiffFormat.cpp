/*
 * Decodes TIFF from memory, with libtiff reading through callbacks over the FileBytes buffer, an
 * allocation cap, and silenced messages. Each directory is checked for size and a plausible sample
 * layout, then converted to RGBA oriented top-left. Either the first page or every page is read.
 * Reading stops at the first page that cannot be converted, and the pages read before it are kept.
 */
#include "ImageFormats.h"
#include "ImageLimits.h"

#include <tiffio.h>

#include <cstring>
#include <memory>

namespace
{

// The read cursor that the callbacks share through libtiff's handle.
struct Reader {
    FileBytes file;
    toff_t at = 0;
};

tsize_t ReadProc(thandle_t handle, tdata_t out, tsize_t length)
{
    auto* reader = static_cast<Reader*>(handle);
    // Reading at or past the end, or asking for no bytes, returns 0.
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
    // Writes are always refused.
    return -1;
}
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* reader = static_cast<Reader*>(handle);
    // Any other `whence` is taken as from the start. The position is not bounded here, and
    // ReadProc returns nothing past the end.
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
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

LoadedImage Unreadable()
{
    return LoadFailure(ExitUnreadable, "cannot decode the image: not a readable TIFF");
}

// Real images have at most a handful of samples a pixel of at most 16 bits
// each, and 64 bits is the most any photometric reading takes; beyond that a
// strip's size is how hostile files ask for gigabytes.
bool PlausibleSamples(TIFF* tiff)
{
    std::uint16_t samples = 1, bits = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    // For example, 4 samples of 16 bits (64) pass, while 8 samples of 64 bits (512) are refused.
    return samples >= 1 && samples <= 8 && bits >= 1 && bits <= 64 && samples * bits <= 256;
}

} // namespace

LoadedImage DecodeTiff(FileBytes file, Frames frames)
{
    Reader reader{file};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxDecoderAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // Mode "rm" opens read-only with memory mapping turned off.
    std::unique_ptr<TIFF, CloseTiff> tiff(TIFFClientOpenExt("image", "rm", &reader, ReadProc,
                                                            WriteProc, SeekProc, CloseProc,
                                                            SizeProc, nullptr, nullptr, options));
    // The options are only needed during the open call, so they are freed right after it.
    TIFFOpenOptionsFree(options);
    if (!tiff)
        return Unreadable();

    LoadedImage result;
    do {
        std::uint32_t width = 0, height = 0;
        TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
        // A page that is too large fails the whole file, even when earlier pages were read.
        if (!SizeAccepted(width, height))
            return TooLarge(width, height);
        char message[1024] = "";
        // A page libtiff cannot convert ends the loop, and earlier frames are kept.
        if (!PlausibleSamples(tiff.get()) || !TIFFRGBAImageOK(tiff.get(), message))
            break;
        Bitmap& bitmap = result.frames.emplace_back();
        bitmap.width = int(width);
        bitmap.height = int(height);
        std::uint16_t extra = 0;
        std::uint16_t* extraTypes = nullptr;
        bitmap.hasAlpha =
            TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes) && extra > 0;
        bitmap.pixels.resize(std::size_t(width) * height * 4);
        // Each pixel as R, G, B, A bytes in memory: the little-endian ABGR
        // words libtiff fills.
        if (!TIFFReadRGBAImageOriented(tiff.get(), width, height,
                                       reinterpret_cast<std::uint32_t*>(bitmap.pixels.data()),
                                       ORIENTATION_TOPLEFT, 0)) {
            // A failed conversion drops the partly filled frame.
            result.frames.pop_back();
            break;
        }
        if (frames == Frames::First)
            break;
    } while (TIFFReadDirectory(tiff.get()));
    // The result is unreadable only when no page was read.
    if (result.frames.empty())
        return Unreadable();
    result.status = ExitDecoded;
    return result;
}
