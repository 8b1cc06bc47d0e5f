#pragma once

// The two decoders of a scan, as functions: what the barcode tool and the QR
// reader each answer for one image file, without starting either program.
// Every call stands alone: nothing is kept from one image to the next.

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
                        // raw data bytes + "\n"; empty when none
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
    std::string error; // what QRCode would print on stderr, if anything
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

} // namespace decoders
