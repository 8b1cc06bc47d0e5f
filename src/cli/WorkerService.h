// SPDX-License-Identifier: Apache-2.0
#pragma once

// The decoding worker's service: reads requests on standard input and
// answers on standard output (WorkerProtocol.h) until its input ends, with
// the decoding library; no Qt, so a worker starts in a few milliseconds.
//
// Each step runs under a processor-time limit of its own (limitSeconds) and
// the whole worker under an address-space limit, so a runaway decode ends
// this worker, which quelmora-scan replaces, rather than stalling the batch
// or the machine. Returns the worker's exit status.
int ServeScanRequests(int limitSeconds, int pdfDpi);
