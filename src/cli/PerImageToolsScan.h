// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "BatchScan.h"

#include <functional>

class ConsoleUiServices;
class InputSource;
class MessageChannel;
class ConsoleStatusLine;

// --per-image-tools: the window's own scan run ("Start Scanning") over the
// images, one barcode tool and one QR reader process per image, one image at
// a time; its rows are then handed to deliver in order. Names that are not valid
// UTF-8 cannot travel through the window's text paths: they are named on
// messages and counted as errors rather than scanned under a wrong name.
// Each tool may take imageLimitSeconds; one that takes longer (or is stopped)
// is killed and its image counts as an error, as in the worker mode.
// Returns Complete, OutputFailed when deliver failed, or Interrupted.
BatchEnd RunPerImageToolsScan(InputSource& source, ConsoleUiServices& ui, ConsoleStatusLine& bar,
                              MessageChannel& messages,
                              const std::function<bool(const ImageOutcome&)>& deliver,
                              BatchCounts& counts, int imageLimitSeconds);

// For a signal handler: asks the scan to stop. Its running tool is killed and
// the run removes its files as at its end. False when no scan has begun (then
// nothing of it needs removing).
bool StopPerImageToolsScan();
