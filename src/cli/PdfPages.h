// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ImageDecoders.h"

#include <cstddef>
#include <cstdint>
#include <string>

// PDF files as pages for the QR-first engine: each page rendered in grey by
// Debian's poppler at the chosen resolution, one at a time, the pages of one
// file together within one image's pixel budget (FrameBudget).

// Whether the file starts as a PDF does ("%PDF-" within its first 1024
// bytes, where readers look for it).
bool IsPdfFile(const std::string& path);
bool IsPdfBytes(const std::uint8_t* data, std::size_t size);

decoders::PageLoad RenderPdfPages(const std::string& path, int dpi, const decoders::PageSink& sink);
decoders::PageLoad RenderPdfBytes(const std::uint8_t* data, std::size_t size, int dpi,
                                  const decoders::PageSink& sink);
