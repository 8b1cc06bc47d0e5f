// SPDX-License-Identifier: Apache-2.0
#pragma once

// The entry points of Read.h with what only the project's own programs and
// measurements need: attempts chosen by name, and where the time went.

#include "ImageDecoders.h"

#include <quelmora/Read.h>

#include <string>

namespace decoders
{

struct ReadReport {
    std::string attempt; // the attempt that decided; empty when none read a code
    double loadMs = 0;
    double decodeMs = 0;
};

// The attempts `stages` lets run, by name.
ReaderStageFilter StageFilterOf(quelmora::Stages stages);

// As ReadCodesInFile, with `enabled` choosing the attempts instead of
// options.stages (whose MicroQr still says whether Micro QR codes are looked
// for); `report` may be null.
quelmora::ReadResult ReadFileWith(const std::string& path, const quelmora::ReadOptions& options,
                                  const ReaderStageFilter& enabled, ReadReport* report);

} // namespace decoders
