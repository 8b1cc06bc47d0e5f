// SPDX-License-Identifier: Apache-2.0
#include "ImageFormats.h"
#include "ImageLimits.h"
#include "LazyLibrary.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

// giflib, opened when the first GIF comes (LazyLibrary.h).
struct GifLibrary {
    // Each pointer has the type of the gif_lib.h function it is named after, so every call through
    // it is checked against that header; Gif() fills them, and they may be called only when loaded
    // is true.
    decltype(&::DGifOpen) DGifOpen = nullptr;
    decltype(&::DGifCloseFile) DGifCloseFile = nullptr;
    decltype(&::DGifGetRecordType) DGifGetRecordType = nullptr;
    decltype(&::DGifGetExtension) DGifGetExtension = nullptr;
    decltype(&::DGifExtensionToGCB) DGifExtensionToGCB = nullptr;
    decltype(&::DGifGetExtensionNext) DGifGetExtensionNext = nullptr;
    decltype(&::DGifGetImageDesc) DGifGetImageDesc = nullptr;
    decltype(&::DGifGetLine) DGifGetLine = nullptr;
    // True only when the library opened and all eight names resolved; the chain of && stops at the
    // first name that fails, leaving the pointers after it null.
    bool loaded = false;
};

const GifLibrary& Gif()
{
    // A function-local static is built once, on the first call, even when threads race to it, so
    // libgif is opened at most once per process; a failed open is not retried, and every later GIF
    // sees the same missing library.
    static const GifLibrary library = [] {
        GifLibrary l;
        // The handle is neither kept nor closed here, so the resolved pointers stay usable for the
        // rest of the process.
        if (void* handle = OpenLibrary("libgif.so.7"))
            l.loaded = ResolveInto(handle, "DGifOpen", l.DGifOpen) &&
                       ResolveInto(handle, "DGifCloseFile", l.DGifCloseFile) &&
                       ResolveInto(handle, "DGifGetRecordType", l.DGifGetRecordType) &&
                       ResolveInto(handle, "DGifGetExtension", l.DGifGetExtension) &&
                       ResolveInto(handle, "DGifExtensionToGCB", l.DGifExtensionToGCB) &&
                       ResolveInto(handle, "DGifGetExtensionNext", l.DGifGetExtensionNext) &&
                       ResolveInto(handle, "DGifGetImageDesc", l.DGifGetImageDesc) &&
                       ResolveInto(handle, "DGifGetLine", l.DGifGetLine);
        return l;
    }();
    return library;
}

// The cursor that giflib's read callback moves through the in-memory file; at starts at 0 and
// never passes file.size.
struct Reader {
    FileBytes file;
    std::size_t at = 0;
};

// giflib's input callback: it copies up to length bytes from the cursor and returns how many it
// copied. Near the end that count is smaller, for example 10 bytes left and 16 asked gives 10, and
// after that every call gives 0, which is how the end of the data reaches giflib.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(std::size_t(length), reader->file.size - reader->at);
    std::memcpy(out, reader->file.data + reader->at, n);
    reader->at += n;
    return int(n);
}

// The unique_ptr deleter: DGifCloseFile releases what DGifOpen made, and its error code is
// dropped. It calls through Gif(), which holds a non-null pointer only after the loaded check has
// passed.
struct CloseGif {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        Gif().DGifCloseFile(gif, &error);
    }
};

// Rows in the order an interlaced frame stores them.
std::vector<int> RowOrder(int height, bool interlaced)
{
    // Each row appears exactly once in either order, so the size is known ahead.
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // The four interlace passes: every 8th row from 0, every 8th from 4, every 4th from 2, then
    // every 2nd from 1. For height 10 the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < height; y += step)
            order.push_back(y);
    return order;
}

LoadedImage Unreadable()
{
    return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: not a readable GIF");
}

} // namespace

LoadedImage DecodeGif(FileBytes file, Frames frames)
{
    // The work is done by DecodeGifFrames; which of the frames handed to the sink are kept is
    // decided by CollectFrames and frames. The lambda holds file by reference, so it has to run
    // within this call.
    return CollectFrames(frames,
                         [&](const FrameSink& sink) { return DecodeGifFrames(file, sink); });
}

LoadedImage DecodeGifFrames(FileBytes file, const FrameSink& sink)
{
    // Without giflib every GIF fails with this message, and none of the null function pointers is
    // called.
    if (!Gif().loaded)
        return LoadFailure(LoadStatus::Unreadable, "cannot decode the image: giflib is missing");
    Reader reader{file};
    int error = 0;
    // DGifOpen keeps a pointer to reader as its user data. reader is declared before gif, so it is
    // destroyed after gif has been closed.
    std::unique_ptr<GifFileType, CloseGif> gif(Gif().DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif)
        return Unreadable();
    // The logical screen size comes from the header and is checked before any frame is read; each
    // frame's own size is checked again as it comes.
    if (!SizeAccepted(gif->SWidth, gif->SHeight))
        return TooLarge(gif->SWidth, gif->SHeight);

    LoadedImage result;
    FrameBudget budget;
    // Set by the latest graphics control extension. It applies only to the image that follows and
    // is reset after that frame.
    int transparent = NO_TRANSPARENT_COLOR;
    std::vector<GifByteType> indices;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        // A read error ends the loop, and the frames already handed to the sink are kept; if there
        // were none, the end of the function reports the file as unreadable.
        if (Gif().DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            break; // what was read so far stands, as other readers show it
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (Gif().DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                break;
            // block[0] is the length byte of the first sub-block and block + 1 is its data, which
            // is the form DGifExtensionToGCB takes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block) {
                GraphicsControlBlock control{};
                if (Gif().DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            // The remaining sub-blocks of every extension, wanted or not, are read until giflib
            // returns a null block, so that the next record type is read from the right byte.
            bool broken = false;
            while (block && !broken)
                broken = Gif().DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR;
            if (broken)
                break;
            continue;
        }
        // Any other record type is skipped, and the loop reads the next one.
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (Gif().DGifGetImageDesc(gif.get()) == GIF_ERROR)
            break;
        const GifImageDesc& desc = gif->Image;
        if (!SizeAccepted(desc.Width, desc.Height))
            return TooLarge(desc.Width, desc.Height);
        // When the budget for all frames together refuses this frame, decoding stops and the
        // frames before it stand.
        if (!budget.admit(desc.Width, desc.Height, "frames", result))
            break;
        // An LZW code stands for at most 4096 pixels and takes at least three
        // bits: fewer bytes than that left cannot hold a large frame, and
        // giflib would spend seconds on what it makes up.
        const std::int64_t pixels = std::int64_t(desc.Width) * desc.Height;
        // Worked example: 100 bytes left can hold at most 800 / 3 = 266 codes, which is 266 × 4096
        // = 1,089,536 pixels, so a 5,000 × 1,000 frame is refused at once. 10,000 bytes left allow
        // about 109 million pixels, so the same frame passes. Frames of up to MaxTruncatedPixels
        // skip this test.
        if (pixels > MaxTruncatedPixels &&
            std::int64_t(file.size - reader.at) * 8 / 3 * 4096 < pixels)
            return LoadFailure(LoadStatus::Unreadable,
                               "cannot decode the image: the file ends inside a large image");
        // A frame's own colour table takes the place of the global one. Both may be null; that
        // case is drawn black below.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // The index buffer is reused from frame to frame, and it is zeroed and resized to this
        // frame's pixel count each time.
        indices.assign(std::size_t(desc.Width) * desc.Height, 0);
        // Rows the file ends before stay white, not the colour of index 0.
        std::vector<bool> given(std::size_t(desc.Height), false);
        bool complete = true;
        // Rows are read in storage order, so each DGifGetLine fills the row it belongs to; given
        // records which rows actually arrived.
        for (int y : RowOrder(desc.Height, desc.Interlace)) {
            if (Gif().DGifGetLine(gif.get(), indices.data() + std::size_t(y) * desc.Width,
                                  desc.Width) == GIF_ERROR) {
                complete = false;
                break;
            }
            given[std::size_t(y)] = true;
        }
        // A cut-off frame is kept, with its missing rows white, only when it is small. A large one
        // turns the whole answer into a failure, although earlier frames have already gone to the
        // sink.
        if (!complete && pixels > MaxTruncatedPixels)
            return LoadFailure(LoadStatus::Unreadable,
                               "cannot decode the image: the file ends inside a large image");
        Bitmap bitmap;
        bitmap.width = desc.Width;
        bitmap.height = desc.Height;
        // Set whenever a transparent index was declared, whether or not any pixel of the frame
        // uses it.
        bitmap.hasAlpha = transparent != NO_TRANSPARENT_COLOR;
        bitmap.pixels.resize(indices.size() * 4);
        std::uint8_t* out = bitmap.pixels.data();
        const GifByteType* index = indices.data();
        for (int y = 0; y < desc.Height; ++y) {
            if (!given[std::size_t(y)]) {
                std::fill_n(out, std::size_t(desc.Width) * 4, std::uint8_t(255));
                out += std::size_t(desc.Width) * 4;
                index += desc.Width;
                continue;
            }
            for (int x = 0; x < desc.Width; ++x, ++index) {
                // An index past the end of the colour table, or a frame with no table at all,
                // gives black, so Colors is never read out of range.
                const bool known = map && *index < map->ColorCount;
                const GifColorType colour = known ? map->Colors[*index] : GifColorType{0, 0, 0};
                *out++ = colour.Red;
                *out++ = colour.Green;
                *out++ = colour.Blue;
                *out++ = *index == transparent ? 0 : 255;
            }
        }
        // The transparency of one control block covers only the frame it comes before.
        transparent = NO_TRANSPARENT_COLOR;
        // The sink can ask to stop, and a truncated frame is the last one, because the file ends
        // inside it.
        if (!sink(bitmap, budget.taken()) || !complete)
            break;
    }
    // No frame admitted, for example when the terminator or an error comes before any image,
    // counts as an unreadable file. Otherwise the status is Loaded even though result itself holds
    // no frames, because they went to the sink.
    if (budget.taken() == 0)
        return Unreadable();
    result.status = LoadStatus::Loaded;
    return result;
}
