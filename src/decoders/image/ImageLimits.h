// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>

// What the decoders accept, checked from each format's header before any
// pixel is decoded: a few bytes of header can otherwise claim gigabytes.
constexpr std::int64_t MaxImagePixels = 60'000'000;
// A longer side holds no code a reader could find in a useful time; strips of
// a million pixels were a way to stall the decoders for minutes.
constexpr int MaxImageSide = 30'000;
// Image files larger than this are refused before they are read.
constexpr std::int64_t MaxImageFileBytes = 512LL * 1024 * 1024;
// The frames of an animation or the pages of a document together: past
// either bound the rest are left out (and said so), so a file of a few
// megabytes cannot ask for a thousand images' worth of decoding.
constexpr std::int64_t MaxAllFramesPixels = MaxImagePixels;
constexpr int MaxFrames = 1000;
// The most memory a format library may ask for in one piece while decoding.
constexpr std::int64_t MaxDecoderAllocation = 512LL * 1024 * 1024;

// A file whose pixel data ends early is read as far as it goes, the rest left
// blank, unless it claims more pixels than this: then the made-up rest would
// cost seconds of decoding, and a few bytes claiming a large picture is what
// hostile files look like.
constexpr std::int64_t MaxTruncatedPixels = 4'000'000;

// True when an image of this size may be decoded.
inline bool SizeAccepted(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= MaxImageSide && height <= MaxImageSide &&
           width * height <= MaxImagePixels;
}
