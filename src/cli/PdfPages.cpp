// SPDX-License-Identifier: Apache-2.0
#include "PdfPages.h"

#include "ImageFile.h"
#include "ImageLimits.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// The "%PDF-" header is searched for anywhere in the first 1024 bytes, not only at offset 0.
constexpr std::size_t MagicWindow = 1024;

// poppler's complaints about broken files would go to standard error; the
// page's answer says what matters.
void Quiet(const std::string&, void*) {}

decoders::PageLoad Failure(LoadStatus status, std::string error)
{
    decoders::PageLoad load;
    load.status = status;
    load.error = std::move(error);
    return load;
}

// Clamps to 1e12 before llround so that a huge page box still rounds within long long.
std::string PageSize(double width, double height, int dpi)
{
    return std::to_string(std::llround(std::min(width, 1e12))) + " x " +
           std::to_string(std::llround(std::min(height, 1e12))) + " pixels at " +
           std::to_string(dpi) + " dpi";
}
} // namespace

bool IsPdfBytes(const std::uint8_t* data, std::size_t size)
{
    const std::size_t window = std::min(size, MagicWindow);
    const char* start = reinterpret_cast<const char*>(data);
    // "%PDF-" + 5 points past the five header characters. std::search returns the window's end
    // when the header is absent, which includes an empty input.
    return std::search(start, start + window, "%PDF-", "%PDF-" + 5) != start + window;
}

bool IsPdfFile(const std::string& path)
{
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer. The loop reads until the
    // window is full or read returns end of file or an error, and a short start is still tested.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    std::uint8_t start[MagicWindow];
    std::size_t have = 0;
    while (have < sizeof start) {
        const ssize_t got = ::read(fd, start + have, sizeof start - have);
        if (got <= 0)
            break;
        have += std::size_t(got);
    }
    ::close(fd);
    return IsPdfBytes(start, have);
}

decoders::PageLoad RenderPdfPages(const std::string& path, int dpi, const decoders::PageSink& sink)
{
    std::vector<std::uint8_t> bytes;
    // The whole file is read into memory first. A read failure keeps its own status and message.
    const LoadedImage read = ReadImageFile(path, bytes);
    if (read.status != LoadStatus::Loaded)
        return Failure(read.status, read.error);
    return RenderPdfBytes(bytes.data(), bytes.size(), dpi, sink);
}

decoders::PageLoad RenderPdfBytes(const std::uint8_t* data, std::size_t size, int dpi,
                                  const decoders::PageSink& sink)
{
    // Installed on every call, before any parsing.
    poppler::set_debug_error_function(Quiet, nullptr);
    // The size is checked before it is narrowed to int for load_from_raw_data.
    if (size > std::size_t(MaxImageFileBytes))
        return Failure(LoadStatus::TooLarge,
                       "the file has more than " + std::to_string(MaxImageFileBytes) + " bytes");
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(reinterpret_cast<const char*>(data), int(size)));
    if (!document)
        return Failure(LoadStatus::Unreadable, "cannot read the PDF: not a readable PDF file");
    if (document->is_locked())
        return Failure(LoadStatus::Unreadable,
                       "cannot read the PDF: it is encrypted and needs a password");
    const int pages = document->pages();
    if (pages <= 0)
        return Failure(LoadStatus::Unreadable, "cannot read the PDF: it holds no page");

    poppler::page_renderer renderer;
    // Gray8 gives one byte per pixel, which matches channels = 1 and the copy of width bytes per
    // row below.
    renderer.set_image_format(poppler::image::format_gray8);
    // A document is read to its end: its pages are drawn here one at a time
    // and each freed before the next, so memory stays that of one page and
    // the cost grows with the pages as it would with as many image files.
    // Each page keeps one image's bound, the count stays bounded.
    FrameBudget budget(std::int64_t(MaxFrames) * MaxImagePixels);
    LoadedImage note;
    decoders::PageLoad load;
    load.status = LoadStatus::Loaded;
    int rendered = 0;
    std::string unreadable; // the first page that could not be rendered
    for (int index = 0; index < pages; ++index) {
        const int number = index + 1;
        std::unique_ptr<poppler::page> page(document->create_page(index));
        // Each page counts against the budget, read or not, so a page tree
        // of a million broken pages costs no more than a thousand.
        const poppler::rectf box = page ? page->page_rect(poppler::crop_box) : poppler::rectf();
        // Points are turned into pixels at 72 points per inch. An A4 crop box of 595 x 842 points
        // at 300 dpi gives about 2479 x 3508 pixels.
        const double width = box.width() / 72.0 * dpi, height = box.height() / 72.0 * dpi;
        const bool fits = width >= 1 && height >= 1 && width <= MaxImageSide &&
                          height <= MaxImageSide && width * height <= double(MaxImagePixels);
        // Only an oversized first page fails the whole document as too large. Later oversized
        // pages are noted and skipped.
        if (page && !fits && rendered == 0 && index == 0)
            return Failure(LoadStatus::TooLarge,
                           "page 1 of the PDF would have " + PageSize(width, height, dpi) +
                               ", more than " + std::to_string(MaxImagePixels) +
                               " pixels or a side above " + std::to_string(MaxImageSide));
        // A missing or unfit page is admitted as 1 x 1, so it still uses up the frame count. When
        // the budget refuses, its note becomes leftOut and no further page is read.
        if (!budget.admit(fits ? std::int64_t(width) : 1, fits ? std::int64_t(height) : 1, "pages",
                          note)) {
            load.leftOut = note.leftOut;
            break;
        }
        if (!page || !fits) {
            // Only the first page that could not be used is kept for the message.
            if (unreadable.empty())
                unreadable = "page " + std::to_string(number) +
                             (page ? " would have " + PageSize(width, height, dpi) + ", too large"
                                   : " could not be read");
            continue;
        }
        const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
        if (!image.is_valid() || image.format() != poppler::image::format_gray8 ||
            !SizeAccepted(image.width(), image.height())) {
            if (unreadable.empty())
                unreadable = "page " + std::to_string(number) + " could not be rendered";
            continue;
        }
        Bitmap bitmap;
        bitmap.width = image.width();
        bitmap.height = image.height();
        bitmap.channels = 1;
        bitmap.pixels.resize(std::size_t(bitmap.width) * std::size_t(bitmap.height));
        // Rows are copied one at a time because poppler's bytes_per_row may be larger than the
        // width.
        for (int y = 0; y < bitmap.height; ++y)
            std::memcpy(bitmap.row(y),
                        image.const_data() + std::ptrdiff_t(y) * image.bytes_per_row(),
                        std::size_t(bitmap.width));
        ++rendered;
        // The sink returns false to stop early. The pages already rendered still count as a
        // success.
        if (!sink(bitmap, number))
            break;
    }
    // If no page reached the sink, the first reason becomes the failure, or "no page" when none
    // was recorded.
    if (rendered == 0)
        return Failure(LoadStatus::Unreadable,
                       "cannot read the PDF: " + (unreadable.empty() ? "no page" : unreadable));
    if (!unreadable.empty())
        load.leftOut = unreadable + (load.leftOut.empty() ? "" : "; " + load.leftOut);
    return load;
}
