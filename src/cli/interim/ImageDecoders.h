#pragma once

// Stand-in for the decoding library until it is part of the build: the same
// interface, answered by running the barcode tool and the QR reader once per
// image. Only the batch worker of quelmora-scan uses it.

#include <string>

namespace decoders
{
struct ZbarAnswer {
    int status;         // the barcode tool's exit status (0 symbols found, 4 none, others errors)
    std::string output; // what the tool writes on standard output
};
ZbarAnswer ScanWithZbar(const std::string& path);

struct ReaderAnswer {
    int status;        // the reader's exit status (0 decoded, 1 nothing found, 3 unreadable, ...)
    std::string text;  // the bytes the reader writes into its result file
    std::string error; // what the reader prints on standard error
};
ReaderAnswer ReadWithReader(const std::string& path);
} // namespace decoders
