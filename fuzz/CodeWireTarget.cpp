// SPDX-License-Identifier: Apache-2.0
// The per-code records of the worker pipe: whatever the bytes, reading stops
// within them, and what was read writes back as the same bytes.
#include "CodeWire.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    std::vector<DecodedCode> codes;
    const bool whole = CodeWire::TakeCodes(bytes, at, codes);
    if (at > bytes.size())
        std::abort();
    if (whole) {
        std::string again;
        CodeWire::AppendCodes(again, codes);
        if (again != bytes.substr(0, at))
            std::abort();
    }
    return 0;
}
