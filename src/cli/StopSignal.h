// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <csignal>

// The signal that asked quelmora-scan to stop (SIGINT, SIGTERM, SIGHUP), 0
// while none did: noted by the signal handler, looked at wherever the run
// may wait (reading a list, waiting for the workers).
inline volatile sig_atomic_t g_stopSignal = 0;

inline void NoteStopSignal(int signal)
{
    g_stopSignal = signal;
}

inline int StopSignalReceived()
{
    return g_stopSignal;
}

// A run ended by a signal ends as the shell reports one: 128 + its number
// (130 for Ctrl-C, 143 for SIGTERM).
inline int InterruptedStatus()
{
    return 128 + (g_stopSignal ? int(g_stopSignal) : SIGINT);
}
