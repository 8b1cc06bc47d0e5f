// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <csignal>

// Bounds on the tools a scan run starts, for a caller that cannot wait for
// ever (the command-line tool). The window sets none: its user can close it.
struct RunLimits {
    // Wall time each tool may take before it is killed; 0: no limit.
    int toolSeconds = 0;
    // Set, from a signal handler, to end the run: the running tool is
    // killed, no further one starts and the run cleans up as at its end.
    const volatile std::sig_atomic_t* stop = nullptr;

    bool stopRequested() const { return stop && *stop; }
};
