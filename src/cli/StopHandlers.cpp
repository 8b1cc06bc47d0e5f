// SPDX-License-Identifier: Apache-2.0
#include "StopHandlers.h"

#include "BatchScan.h"
#include "PerImageToolsScan.h"
#include "StopSignal.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
// The new results file, removed by the signal handler when the scan has not
// begun yet (or is --per-image-tools' and has not begun).
char g_temporary[PATH_MAX];
// Until the scan begins, a stop signal ends the program at once: reading the
// earlier results, an image on standard input or opening a FIFO may wait for
// ever, and nothing has been written yet.
volatile sig_atomic_t g_endAtOnce = 1;
int g_messagesFd = STDERR_FILENO;

void OnStopSignal(int signal)
{
    NoteStopSignal(signal);
    RequestBatchStop();
    if (g_endAtOnce && !StopPerImageToolsScan()) {
        if (g_temporary[0])
            ::unlink(g_temporary);
        static const char said[] = "quelmora-scan: interrupted\n";
        if (::write(g_messagesFd, said, sizeof said - 1) < 0) {
            // Nowhere left to say it; the status says it.
        }
        ::_exit(InterruptedStatus());
    }
}
} // namespace

void InstallStopHandlers()
{
    struct sigaction action {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the batch's wait ends at once.
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // A closed pipe or a file-size limit makes a write fail, which is then
    // reported, rather than ending the program without a word.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

void SetStopMessagesDescriptor(int fd)
{
    g_messagesFd = fd;
}

void RemoveOnStop(const QByteArray& path)
{
    if (path.size() < int(sizeof g_temporary))
        std::memcpy(g_temporary, path.constData(), size_t(path.size()) + 1);
}

void KeepOnStop()
{
    g_temporary[0] = '\0';
}

void StopHandlersLetRunEnd()
{
    g_endAtOnce = 0;
}
