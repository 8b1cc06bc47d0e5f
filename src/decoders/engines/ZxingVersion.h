// SPDX-License-Identifier: Apache-2.0
#pragma once

// zxing-cpp 1.4 (Debian 12) and 2.x (Debian 13) alike: the version macros,
// and the reader's options under the name each release gives them.
#if __has_include(<ZXing/Version.h>)
#include <ZXing/Version.h> // 2.3 on; ZXVersion.h there only warns that it is old
#else
#include <ZXing/ZXVersion.h>
#endif

#if ZXING_VERSION_MAJOR > 2 || (ZXING_VERSION_MAJOR == 2 && ZXING_VERSION_MINOR >= 2)
#include <ZXing/ReaderOptions.h>
namespace QuelmoraZxing
{
using ReaderOptions = ZXing::ReaderOptions;
}
#else
#include <ZXing/DecodeHints.h>
namespace QuelmoraZxing
{
// Renamed ReaderOptions in 2.2, where the old name is deprecated.
using ReaderOptions = ZXing::DecodeHints;
} // namespace QuelmoraZxing
#endif
