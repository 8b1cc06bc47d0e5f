// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

// The decoding libraries this build was made with, one "name version" per
// line: zxing-cpp, zbar, and the image libraries (for --version and bug
// reports; a reading difference often comes down to one of them).
std::string DecodingLibraryVersions();
