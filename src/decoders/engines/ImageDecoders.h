// SPDX-License-Identifier: Apache-2.0
#pragma once

// quelmora-scan's QR-first engine, below the library's entry point (Read.h):
// the answers its worker sends, and the page source its PDF input uses.
// Every call stands alone: nothing is kept from one image to the next.

#include "DecodedCode.h"
#include "ImageFile.h"
#include "PixelImage.h"

#include <quelmora/Read.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace decoders
{

// Which attempts run, by name and whether the attempt is a spare one (for
// measuring).
using ReaderStageFilter = std::function<bool(const std::string& name, bool spare)>;

// quelmora-scan's own engine: QR and Micro QR codes only, each code's data,
// cheapest attempts first. The image is loaded once and its grey copy shared
// by every attempt.
struct QrFirstAnswer {
    quelmora::ReadStatus status = quelmora::ReadStatus::NothingFound;
    std::string error;   // why the image could not be read, if so
    std::string decoder; // "zxing" (the plain read, QR or Micro QR), "reader" (the library's
                         // further passes), "zbar"; empty when nothing was found
    std::vector<std::string> codes;   // in reading order; UTF-8 text, except zbar's:
                                      // its raw data bytes
    std::vector<DecodedCode> details; // the same codes with all that is known of each
    std::string leftOut; // frames or pages the bounds left unread, for people; empty if none
};
// Without microQr, no attempt looks for Micro QR codes: zxing-cpp 1.4's
// Micro QR search aborts the process on some images, which are then read
// again this way.
QrFirstAnswer ReadQrFirst(const std::string& path, bool microQr = true);

// For measuring the engine: every attempt (spare ones included) by name, and
// which attempt decided.
struct QrFirstReport {
    std::string attempt;
    double loadMs = 0;
    double decodeMs = 0;
};
QrFirstAnswer ReadQrFirst(const std::string& path, const ReaderStageFilter& enabled,
                          QrFirstReport* report, bool microQr = true);
// The attempts' names in the order they run (the reader's spare ones skipped
// unless asked for).
std::vector<std::string> QrFirstAttemptNames();

// The same engine on pages another reader renders (a PDF's): `pages` hands
// each page to the sink it is given, and answers as LoadImageFile does.
// Every page is read, as for a TIFF's pages.
using PageSink = std::function<bool(Bitmap& page, int number)>;
struct PageLoad {
    LoadStatus status = LoadStatus::Unreadable;
    std::string error;
    std::string leftOut;
};
QrFirstAnswer ReadQrFirstPages(const std::function<PageLoad(const PageSink&)>& pages,
                               bool microQr = true);
// The engine on an image file's bytes in memory, as ReadQrFirst reads a file.
QrFirstAnswer ReadQrFirstBytes(const std::uint8_t* data, std::size_t size,
                               const ReaderStageFilter& enabled, QrFirstReport* report,
                               bool microQr);
// The engine on the frames `frames` hands its sink; with everyFrame false,
// only up to the first frame that holds a code (an animation's frames mostly
// show the same one).
QrFirstAnswer ReadQrFirstFrames(const std::function<PageLoad(const PageSink&)>& frames,
                                bool everyFrame, const ReaderStageFilter& enabled,
                                QrFirstReport* report, bool microQr);

} // namespace decoders
