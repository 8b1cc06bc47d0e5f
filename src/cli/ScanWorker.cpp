// SPDX-License-Identifier: Apache-2.0
// quelmora-scan-worker: decodes images for quelmora-scan, many in one
// process. Arguments: the processor-time limit of one step in seconds, and
// the resolution PDF pages are rendered at.

#include "WorkerService.h"

#include <algorithm>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const int limitSeconds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 60;
    const int pdfDpi = argc >= 3 ? std::clamp(std::atoi(argv[2]), 10, 1200) : 300;
    return ServeScanRequests(limitSeconds, pdfDpi);
}
