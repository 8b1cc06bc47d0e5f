// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ImageOutcome.h"

#include <QByteArray>
#include <functional>
#include <memory>

class InputSource;
class MessageChannel;

struct BatchSettings {
    int workers = 1;
    int imageLimitSeconds = 60;
    int pdfDpi = 300;
    QByteArray workerProgram; // quelmora-scan-worker
    // The window's rows (zbar with every symbology, then the reader) rather
    // than the QR-first engine's codes.
    bool windowRows = false;
    // zbar leaks a little on some damaged images: a worker is replaced after
    // this many images, before that can add up.
    int imagesPerWorker = 1000;
};

struct BatchCounts {
    qint64 images = 0;
    qint64 decoded = 0;
    qint64 noCode = 0;
    qint64 missing = 0;         // not present, or present but not readable
    qint64 errors = 0;          // not decoded after a decoder crashed or ran past the limit
    qint64 decoderFailures = 0; // every such failure, also when the other decoder then read it
};

enum class BatchEnd { Complete, OutputFailed, Interrupted, WorkersFailed };

using DeliverOutcome = std::function<bool(const ImageOutcome&)>;

// Decodes images in worker processes, several at a time, and hands each
// outcome on in input order as soon as all before it are out; only a bounded
// window of images is in flight or waiting, however many there are. Workers
// take images from one shared queue as they finish, and an idle worker takes
// over an image still waiting behind a slow one. A
// worker that crashes or runs past the image limit costs that image only: it
// is named on messages, the worker is replaced, and when the barcode tool's
// way was what failed, the reader's way still gets its turn, as in the
// window.
class BatchEngine
{
public:
    // Starts the workers at once, so they load while the input is gathered.
    BatchEngine(const BatchSettings& settings, MessageChannel& messages);
    ~BatchEngine();

    // deliver returns false to stop (the output failed).
    BatchEnd run(InputSource& source, const DeliverOutcome& deliver, BatchCounts& counts);

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
};

// Set from a signal handler: stop as soon as possible.
void RequestBatchStop();
