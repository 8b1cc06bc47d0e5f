// SPDX-License-Identifier: Apache-2.0
// A program of someone else's over the installed library: prints what
// ReadCodesInFile finds in each image named, one line per code.
#include <quelmora/Read.h>

#include <cstdio>
#include <string>

// Runs ReadCodesInFile on each command-line argument in turn. A file whose status is not Decoded
// prints its status number and error text and counts as a failure. Otherwise each code found gets
// one tab-separated line: symbology, text, its bytes as two-digit lowercase hex, version,
// error-correction level, then every corner as x,y. The exit status is 1 if any file failed and 0
// otherwise, which includes running with no arguments.
int main(int argc, char** argv)
{
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const quelmora::ReadResult result = quelmora::ReadCodesInFile(argv[i]);
        if (result.status != quelmora::ReadStatus::Decoded) {
            std::printf("%s: not decoded (%d): %s\n", argv[i], int(result.status),
                        result.error.c_str());
            ++failures;
            continue;
        }
        for (const quelmora::Code& code : result.codes) {
            std::string hex;
            for (unsigned char byte : code.bytes) {
                char digits[3];
                std::snprintf(digits, sizeof digits, "%02x", byte);
                hex += digits;
            }
            std::printf("%s\t%s\t%s\tversion %d\tlevel %s", code.symbology.c_str(),
                        code.text.c_str(), hex.c_str(), code.version, code.ecLevel.c_str());
            for (const quelmora::Point& corner : code.position)
                std::printf("\t%d,%d", corner.x, corner.y);
            std::printf("\n");
        }
    }
    return failures == 0 ? 0 : 1;
}
