// SPDX-License-Identifier: Apache-2.0
// Format sniffing and dispatch, every frame, turned as EXIF says.
#include "CheckImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckImage(LoadImageBytes(data, size, Frames::All, Orientation::AsShown));
    return 0;
}
