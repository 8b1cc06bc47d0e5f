// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <vector>

// Switches for measuring the reader, read from the environment and left out
// of --help on purpose: the scan run never sets them.
//   QUELMORA_QRCODE_STAGES=a,b,...  run only the named attempts (spare ones too)
//   QUELMORA_QRCODE_REPORT=1        print the deciding attempt and timings on stderr
struct DebugOptions {
    static DebugOptions FromEnvironment();

    // Without QUELMORA_QRCODE_STAGES every attempt but the spare ones runs.
    bool stageEnabled(const std::string& name, bool spare) const;
    // True when QUELMORA_QRCODE_STAGES names an attempt that does not exist.
    bool namesUnknownStage(const std::vector<std::string>& known) const;

    bool report = false;
    std::string onlyStages; // comma-separated; empty = all
};
