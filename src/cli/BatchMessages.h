// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

// What the batch engine says on standard error about an image or a worker
// (without the program's name, which the message channel adds). Names are
// as shown (MessageChannel::shown).
namespace BatchMessages
{
// "NAME: cannot be read: REASON".
QString CannotBeRead(const QString& name, const QString& reason);
// "NAME: WHAT", a decoder's trouble with the image.
QString Trouble(const QString& name, const QString& what);
QString CannotStartWorker(const QByteArray& program);

// Why a worker ended while it had an image: "crashed (Segmentation fault)", ...
// signal: the one that ended it (0: none); exitCode: its status otherwise.
QString WorkerEnd(int signal, int exitCode, int limitSeconds);
// The worker ran past the image's time limit and was ended.
QString WorkerLate(int limitSeconds);
// Whether the worker's end came from a fault of its own rather than a limit.
bool WorkerCrashed(int signal);
} // namespace BatchMessages
