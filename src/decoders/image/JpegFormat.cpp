// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"
#include "LazyLibrary.h"

#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace
{

// libjpeg, opened when the first JPEG comes (LazyLibrary.h).
struct JpegLibrary {
    // Each pointer is filled from the shared library by Jpeg(), and DecodeJpeg calls libjpeg
    // through these pointers rather than the linked symbols.
    decltype(&::jpeg_std_error) jpeg_std_error = nullptr;
    decltype(&::jpeg_CreateDecompress) jpeg_CreateDecompress = nullptr;
    decltype(&::jpeg_destroy_decompress) jpeg_destroy_decompress = nullptr;
    decltype(&::jpeg_mem_src) jpeg_mem_src = nullptr;
    decltype(&::jpeg_save_markers) jpeg_save_markers = nullptr;
    decltype(&::jpeg_read_header) jpeg_read_header = nullptr;
    decltype(&::jpeg_start_decompress) jpeg_start_decompress = nullptr;
    decltype(&::jpeg_read_scanlines) jpeg_read_scanlines = nullptr;
    decltype(&::jpeg_abort_decompress) jpeg_abort_decompress = nullptr;
    // True only when the library opened and every symbol resolved; the && chain stops at the first
    // missing name, leaving the later pointers null.
    bool loaded = false;
};

const JpegLibrary& Jpeg()
{
    // A function-local static: the lambda runs once, on the first JPEG, and every later call gets
    // the same result, a failed load included.
    static const JpegLibrary library = [] {
        JpegLibrary l;
        if (void* handle = OpenLibrary("libjpeg.so.62"))
            l.loaded = ResolveInto(handle, "jpeg_std_error", l.jpeg_std_error) &&
                       ResolveInto(handle, "jpeg_CreateDecompress", l.jpeg_CreateDecompress) &&
                       ResolveInto(handle, "jpeg_destroy_decompress", l.jpeg_destroy_decompress) &&
                       ResolveInto(handle, "jpeg_mem_src", l.jpeg_mem_src) &&
                       ResolveInto(handle, "jpeg_save_markers", l.jpeg_save_markers) &&
                       ResolveInto(handle, "jpeg_read_header", l.jpeg_read_header) &&
                       ResolveInto(handle, "jpeg_start_decompress", l.jpeg_start_decompress) &&
                       ResolveInto(handle, "jpeg_read_scanlines", l.jpeg_read_scanlines) &&
                       ResolveInto(handle, "jpeg_abort_decompress", l.jpeg_abort_decompress);
        return l;
    }();
    return library;
}

// A progressive file may repeat scans without end; real ones have a dozen.
constexpr int MaxScans = 200;

// `base` must come first: libjpeg holds `cinfo->err` as a pointer to it, and Fail and NoteWarnings
// cast that pointer back to the whole struct.
struct ErrorJump {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool endedEarly = false;
};

// Stands in for libjpeg's error_exit, which must not return: it jumps back to the setjmp in
// DecodeJpeg, which frees everything and answers "not a readable JPEG".
void Fail(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

// libjpeg reports warnings with level -1; only the two that mean the data stopped early are
// remembered, for DecodeJpeg's size check, and nothing is printed.
void NoteWarnings(j_common_ptr cinfo, int level)
{
    auto* error = reinterpret_cast<ErrorJump*>(cinfo->err);
    if (level < 0 &&
        (error->base.msg_code == JWRN_JPEG_EOF || error->base.msg_code == JWRN_HIT_MARKER))
        error->endedEarly = true;
}

// Called by libjpeg as decoding goes on; once the scan number passes MaxScans it fails as on
// broken data, which bounds the work a crafted progressive file can cause.
void CountScans(j_common_ptr cinfo)
{
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > MaxScans)
        Fail(cinfo);
}

// Photoshop writes CMYK inverted, and so do nearly all others now.
void CmykToRgba(const std::uint8_t* cmyk, std::uint8_t* rgba, int width)
{
    // Each stored value times K/255, rounded, gives the colour. For example C=200, K=128:
    // (200*128+127)/255 = 25727/255 = 100. Alpha is always opaque.
    for (int x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
        const int k = cmyk[3];
        rgba[0] = std::uint8_t((cmyk[0] * k + 127) / 255);
        rgba[1] = std::uint8_t((cmyk[1] * k + 127) / 255);
        rgba[2] = std::uint8_t((cmyk[2] * k + 127) / 255);
        rgba[3] = 255;
    }
}

// The Orientation tag (0x0112) of IFD0 in an APP1 "Exif" block; 1 if none.
int ExifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        const JOCTET* d = m->data;
        const std::size_t n = m->data_length;
        // 14 bytes is the "Exif\0\0" prefix plus the 8-byte TIFF header (byte order, magic, offset
        // of IFD0). Only the first Exif block is read, since every path past this returns.
        if (m->marker != JPEG_APP0 + 1 || n < 14 || std::memcmp(d, "Exif\0\0", 6) != 0)
            continue;
        const JOCTET* tiff = d + 6;
        const std::size_t size = n - 6;
        // "II" means little-endian; anything else is read as big-endian.
        const bool little = tiff[0] == 'I';
        auto u16 = [&](std::size_t at) -> unsigned {
            return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
        };
        auto u32 = [&](std::size_t at) -> std::size_t {
            return little ? std::size_t(u16(at)) | std::size_t(u16(at + 2)) << 16
                          : std::size_t(u16(at)) << 16 | u16(at + 2);
        };
        // The IFD0 offset counts from the start of the TIFF header. The checks against `size` keep
        // every read inside the saved block.
        const std::size_t ifd = u32(4);
        if (ifd + 2 > size)
            return 1;
        const unsigned entries = u16(ifd);
        for (unsigned i = 0; i < entries; ++i) {
            // Entries are 12 bytes: tag, type, count, then the value field, whose first two bytes
            // hold a SHORT such as the orientation.
            const std::size_t at = ifd + 2 + std::size_t(i) * 12;
            if (at + 12 > size)
                return 1;
            if (u16(at) == 0x0112) {
                const unsigned value = u16(at + 8);
                return value >= 1 && value <= 8 ? int(value) : 1;
            }
        }
        return 1;
    }
    return 1;
}

} // namespace

LoadedImage DecodeJpeg(FileBytes file)
{
    const JpegLibrary& jpeg = Jpeg();
    // Without libjpeg the answer is "unreadable", not a crash.
    if (!jpeg.loaded)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: libjpeg is missing");
    jpeg_decompress_struct cinfo{};
    ErrorJump error{};
    jpeg_progress_mgr progress{};
    cinfo.err = jpeg.jpeg_std_error(&error.base);
    error.base.error_exit = Fail;
    error.base.emit_message = NoteWarnings;
    // Outlives the jump: set before it, read after it.
    LoadedImage* result = new LoadedImage;
    std::vector<std::uint8_t>* cmykRow = new std::vector<std::uint8_t>;
    // Nonzero only when Fail jumps back from one of the libjpeg calls below.
    if (setjmp(error.jump)) {
        jpeg.jpeg_destroy_decompress(&cinfo);
        delete cmykRow;
        delete result;
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable JPEG");
    }
    jpeg.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    // Caps libjpeg's own allocations.
    cinfo.mem->max_memory_to_use = MaxDecoderAllocation;
    progress.progress_monitor = CountScans;
    cinfo.progress = &progress;
    jpeg.jpeg_mem_src(&cinfo, file.data, static_cast<unsigned long>(file.size));
    // Keeps APP1 blocks of up to 0xffff bytes so the Exif orientation can be read once the header
    // is parsed.
    jpeg.jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg.jpeg_read_header(&cinfo, TRUE);
    result->exifOrientation = ExifOrientation(cinfo.marker_list);
    // Checked after the header but before start_decompress, so a huge claimed size is refused
    // before any pixel memory is allocated.
    if (!SizeAccepted(cinfo.image_width, cinfo.image_height)) {
        const LoadedImage refusal = TooLarge(cinfo.image_width, cinfo.image_height);
        jpeg.jpeg_destroy_decompress(&cinfo);
        delete cmykRow;
        delete result;
        return refusal;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // YCCK asked for as CMYK is converted by libjpeg. JCS_EXT_RGBA writes four bytes a pixel with
    // alpha 255, straight into the 4-channel bitmap.
    cinfo.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
    jpeg.jpeg_start_decompress(&cinfo);

    Bitmap& bitmap = result->frames.emplace_back();
    bitmap.width = int(cinfo.output_width);
    bitmap.height = int(cinfo.output_height);
    bitmap.channels = grey ? 1 : 4;
    bitmap.pixels.resize(std::size_t(bitmap.width) * bitmap.height * bitmap.channels);
    if (cmyk)
        cmykRow->resize(std::size_t(bitmap.width) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        // CMYK rows go through a one-row buffer and are converted below; others land directly in
        // the bitmap.
        JSAMPROW row = cmyk ? cmykRow->data() : bitmap.row(y);
        if (jpeg.jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        // A short file is kept when the picture is small, but refused once it holds more than
        // MaxTruncatedPixels.
        if (error.endedEarly && std::int64_t(bitmap.width) * bitmap.height > MaxTruncatedPixels) {
            jpeg.jpeg_destroy_decompress(&cinfo);
            delete cmykRow;
            delete result;
            return LoadFailure(LoadStatus::Unreadable,
                               "cannot decode the image: the file ends inside a large image");
        }
        if (cmyk)
            CmykToRgba(cmykRow->data(), bitmap.row(y), bitmap.width);
    }
    // A file that ends early leaves the rest grey, as other readers show it
    // (libjpeg makes those rows up); rows it gave up on stay white. No need
    // to read past the last row.
    const std::size_t done = std::size_t(cinfo.output_scanline);
    if (done < std::size_t(bitmap.height))
        std::memset(bitmap.row(int(done)), 255,
                    (std::size_t(bitmap.height) - done) * bitmap.width * bitmap.channels);
    // Abort rather than finish, which would want every row read.
    jpeg.jpeg_abort_decompress(&cinfo);
    jpeg.jpeg_destroy_decompress(&cinfo);
    delete cmykRow;
    result->status = LoadStatus::Loaded;
    // Moved out of the heap object before it is freed.
    LoadedImage out = std::move(*result);
    delete result;
    return out;
}
