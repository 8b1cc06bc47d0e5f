// SPDX-License-Identifier: Apache-2.0
// A user of the decoding library sees its public header and nothing else:
// this compiles against the library target alone, and reads a code through
// it.
#include <quelmora/Read.h>

#include <cstdio>
#include <vector>

#if __has_include("ImageFile.h") || __has_include("DecodeStages.h") ||                             \
                                                  __has_include("GridReader.h") ||                 \
                                                                __has_include("ToolOutput.h")
#error "the library's own headers reach its users"
#endif

int main()
{
    // A blank page: read, no code in it.
    const std::vector<std::uint8_t> white(64 * 48, 255);
    const quelmora::ReadResult result =
        quelmora::ReadCodes({white.data(), 64, 48, quelmora::PixelFormat::Grey, 0});
    if (result.status != quelmora::ReadStatus::NothingFound) {
        std::fprintf(stderr, "status %d: %s\n", int(result.status), result.error.c_str());
        return 1;
    }
    return 0;
}
