// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "LoadedImage.h"

#include <cstddef>
#include <cstdint>

// One decoder per format family, each working on the whole file in memory.
// Each checks the size its header claims (SizeAccepted) before it allocates
// pixels, and answers LoadStatus::TooLarge when the check fails.
struct FileBytes {
    const std::uint8_t* data;
    std::size_t size;
};

LoadedImage DecodePng(FileBytes file);
LoadedImage DecodeJpeg(FileBytes file);
LoadedImage DecodeGif(FileBytes file, Frames frames);
LoadedImage DecodeGifFrames(FileBytes file, const FrameSink& sink);
LoadedImage DecodeWebp(FileBytes file);
LoadedImage DecodeTiff(FileBytes file, Frames frames);
LoadedImage DecodeTiffFrames(FileBytes file, const FrameSink& sink);
LoadedImage DecodeBmp(FileBytes file);
// The portable any-maps (PBM, PGM, PPM), plain and raw.
LoadedImage DecodePnm(FileBytes file);
