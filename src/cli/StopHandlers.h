// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

// quelmora-scan's handlers of SIGINT, SIGTERM and SIGHUP. Until the scan
// begins, a stop signal ends the program at once (removing the new results
// file): reading the earlier results, an image on standard input or opening
// a FIFO may wait for ever, and nothing has been written yet. Once it has
// begun, the run stops at its next step and ends as a stopped run.
// SIGPIPE and SIGXFSZ are ignored: a write then fails and is reported.
void InstallStopHandlers();
// Where "interrupted" is said when the program ends at once.
void SetStopMessagesDescriptor(int fd);
// The new results file, removed when a stop signal ends the program at once.
void RemoveOnStop(const QByteArray& path);
void KeepOnStop();
// The scan has begun: a stop signal no longer ends the program at once.
void StopHandlersLetRunEnd();
