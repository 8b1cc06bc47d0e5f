#pragma once

// The worker mode of quelmora-scan: reads image requests on standard input,
// decodes each in this process with the decoding library, answers on standard
// output (WorkerProtocol), until standard input ends. Each image runs under a
// processor-time limit of limitSeconds and the whole worker under an
// address-space limit, so a runaway decode ends this worker, which the main
// process replaces, rather than stalling the batch or the machine. Returns the
// process's exit status.
int RunBatchWorker(int limitSeconds);
