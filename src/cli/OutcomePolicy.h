// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ImageOutcome.h"
#include "WorkerProtocol.h"

#include <QStringList>

// The batch engine's rules, without processes or I/O: from a worker's reply
// to an image (or the worker's failure on it) to the image's row, status and
// messages, or to what to ask next.

// An image as far as it has come.
struct ImageInFlight {
    QByteArray given;  // as the user gave it
    QByteArray path;   // absolute, as listed
    QString shownName; // for messages (MessageChannel::shown)
    WorkerProtocol::Step step = WorkerProtocol::QrFirst;
    QString failure;       // what went wrong in an earlier attempt at this image
    bool inReader = false; // zbar's answer is in; the reader's is due
};

struct OutcomeStep {
    enum class Next {
        Deliver,     // outcome is the image's
        AwaitReader, // the same worker goes on with the reader's way
        Ask,         // ask a worker again, for step
        Ignore,      // no answer to this image
    };
    Next next = Next::Ignore;
    ImageOutcome outcome;                                // with Deliver
    WorkerProtocol::Step step = WorkerProtocol::QrFirst; // with Ask
    QString failure;                                     // the image's failure text from now on
    QStringList messages;                                // errors to say, in this order
    int decoderFailures = 0;                             // decoder failures to count
};

OutcomeStep OutcomeOfReply(const ImageInFlight& image, const WorkerProtocol::Reply& reply);

// The worker ended, or ran past the limit, while it had the image.
// crashed: it died of a fault of its own; reason: why, for people.
OutcomeStep OutcomeOfWorkerFailure(const ImageInFlight& image, const QString& reason, bool crashed);
