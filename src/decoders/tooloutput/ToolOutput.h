// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the two tools print for one image, made from what the library read:
// the barcode tool's stdout and exit status (zbarimg's), and QRCode's
// Result.dec and exit status. Used by the tools and by quelmora-scan's
// window-rows engine, which must answer byte for byte as the tools do.

#include "ImageDecoders.h"

#include <quelmora/Read.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace decoders
{

struct ZbarAnswer {
    int status; // the exit status our barcode tool gives for this image (zbarimg's statuses)
    std::string output; // exactly what the barcode tool writes on stdout: per symbol "QR-Code:" +
                        // raw data bytes + "\r\n"; empty when none
};
// With `raw`, each symbol's data has no "Type:" before it (zbarimg's --raw).
// `error`, when given, says why an image could not be scanned (status 1).
ZbarAnswer ZbarToolAnswer(const quelmora::ReadResult& result, bool raw = false,
                          std::string* error = nullptr);

struct ReaderAnswer {
    int status;       // QRCode's exit status for this image (0 decoded, 1 nothing found, 3
                      // unreadable, 4 too large, ...)
    std::string text; // exactly the bytes QRCode writes into Result.dec; empty when nothing decoded
    std::string error;                // what QRCode would print on stderr, if anything
    std::vector<std::string> symbols; // each code's own data, in the order of text
};
ReaderAnswer ReaderToolAnswer(const quelmora::ReadResult& result);
// QRCode's exit status for a result of this status; what quelmora-scan's
// workers answer with, too.
int ReaderExitStatus(quelmora::ReadStatus status);

// The barcode tool's answer for the image file at `path` (file-system bytes,
// taken as they are), zbar set up as the scan's own command line sets it
// (-Sqrcode.binary).
ZbarAnswer ScanWithZbar(const std::string& path);
// The same with the given zbar settings ("qrcode.binary", "qrcode.enable=0",
// ...), each as after zbarimg's -S. Status 1 names a setting zbar refuses or
// an image that cannot be read; `error`, when given, then says why.
ZbarAnswer ScanWithZbar(const std::string& path, const std::vector<std::string>& settings,
                        std::string* error = nullptr, bool raw = false);
// The same for an image file's bytes already in memory.
ZbarAnswer ScanBytesWithZbar(const std::uint8_t* data, std::size_t size,
                             const std::vector<std::string>& settings);

// QRCode's answer for the image file at `path`.
ReaderAnswer ReadWithReader(const std::string& path);
// For measuring the reader: which attempts run, and what happened.
struct ReaderReport {
    std::string stage; // the attempt that decided; empty when none found a code
    double loadMs = 0;
    double decodeMs = 0;
};
ReaderAnswer ReadWithReader(const std::string& path, const ReaderStageFilter& enabled,
                            ReaderReport* report);
// The reader's attempts' names in the order they run, spare ones last.
std::vector<std::string> ReaderStageNames();

} // namespace decoders
