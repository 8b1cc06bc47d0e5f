// SPDX-License-Identifier: Apache-2.0
#pragma once

// The two decoders of a scan, as functions: what the barcode tool and the QR
// reader each answer for one image file, without starting either program.
// Every call stands alone: nothing is kept from one image to the next.

#include "DecodedCode.h"
#include "PixelImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace decoders
{

struct ZbarAnswer {
    int status; // the exit status our barcode tool gives for this image (zbarimg's statuses)
    std::string output; // exactly what the barcode tool writes on stdout: per symbol "QR-Code:" +
                        // raw data bytes + "\r\n"; empty when none
};
// path: file-system bytes, taken as they are. Scans as the scan's own command
// line sets zbar up (-Sqrcode.binary).
ZbarAnswer ScanWithZbar(const std::string& path);
// The same with the given zbar settings ("qrcode.binary", "qrcode.enable=0",
// ...), each as after zbarimg's -S. Status 1 names a setting zbar refuses or
// an image that cannot be read; `error`, when given, then says why. With
// `raw`, each symbol's data has no "Type:" before it (zbarimg's --raw).
ZbarAnswer ScanWithZbar(const std::string& path, const std::vector<std::string>& settings,
                        std::string* error = nullptr, bool raw = false);

// The same for an image file's bytes already in memory.
ZbarAnswer ScanBytesWithZbar(const std::uint8_t* data, std::size_t size,
                             const std::vector<std::string>& settings);

struct ReaderAnswer {
    int status;       // QRCode's exit status for this image (0 decoded, 1 nothing found, 3
                      // unreadable, 4 too large, ...)
    std::string text; // exactly the bytes QRCode writes into Result.dec; empty when nothing decoded
    std::string error;                // what QRCode would print on stderr, if anything
    std::vector<std::string> symbols; // each code's own data, in the order of text
};
ReaderAnswer ReadWithReader(const std::string& path);

// For measuring the reader: which attempts run (by name, and whether the
// attempt is a spare one), and what happened.
using ReaderStageFilter = std::function<bool(const std::string& name, bool spare)>;
struct ReaderReport {
    std::string stage; // the attempt that decided; empty when none found a code
    double loadMs = 0;
    double decodeMs = 0;
};
ReaderAnswer ReadWithReader(const std::string& path, const ReaderStageFilter& enabled,
                            ReaderReport* report);
// The attempts' names in the order they run, spare ones last.
std::vector<std::string> ReaderStageNames();

// quelmora-scan's own engine: QR and Micro QR codes only, each code's data,
// cheapest attempts first. The image is loaded once and its grey copy shared
// by every attempt.
struct QrFirstAnswer {
    int status = 1;      // ExitDecoded, ExitNothingFound, or the loader's status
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
    int status = 0; // ExitDecoded when the pages could be read
    std::string error;
    std::string leftOut;
};
QrFirstAnswer ReadQrFirstPages(const std::function<PageLoad(const PageSink&)>& pages,
                               bool microQr = true);

} // namespace decoders
