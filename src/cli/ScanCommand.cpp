// SPDX-License-Identifier: Apache-2.0
#include "ScanCommand.h"

#include "BatchScan.h"
#include "ConsoleStatusLine.h"
#include "ConsoleUiServices.h"
#include "InputSource.h"
#include "MessageChannel.h"
#include "OutputTarget.h"
#include "PerImageToolsScan.h"
#include "ResultWriter.h"
#include "ResumedOutput.h"
#include "Stats.h"
#include "StopHandlers.h"
#include "StopSignal.h"
#include "TerminalLine.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The decoders the window runs inherit standard error and chatter on it
// ("scanned 1 barcode symbols..."). Our own messages keep the real stream
// through a copy; the children get /dev/null.
FILE* QuietChildrenKeepMessages()
{
    const int copy = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    FILE* messages = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
    if (!messages || null < 0 || ::dup2(null, STDERR_FILENO) < 0) {
        if (messages)
            std::fclose(messages);
        else if (copy >= 0)
            ::close(copy);
        if (null >= 0)
            ::close(null);
        return stderr;
    }
    ::close(null);
    return messages;
}

int ProcessorCount()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
}

// The worker program lies beside this one (also when this one is reached
// through a link on the PATH).
QByteArray WorkerProgram()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    const QByteArray self = n > 0 ? QByteArray(path, int(n)) : QByteArray();
    return self.left(self.lastIndexOf('/') + 1) + "quelmora-scan-worker";
}

QString ImageCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 image") : QStringLiteral("%1 images").arg(n);
}

bool SameFile(const QByteArray& a, const QByteArray& b)
{
    struct stat first {
    };
    struct stat second {
    };
    return ::stat(a.constData(), &first) == 0 && ::stat(b.constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Standard output's reader left (`quelmora-scan ... | head -1`): the run
// ends quietly with success, as ripgrep's does, and its workers with it.
bool ReaderWentAway(const OutputTarget& output, bool toStandardOutput)
{
    return toStandardOutput && output.errorNumber() == EPIPE;
}

int ExitStatusOf(const BatchCounts& counts, int errorReports, int inputFailures, bool noCodeOk)
{
    if (counts.errors > 0 || counts.decoderFailures > 0 || errorReports > 0)
        return ExitDecoderFailure;
    if (counts.missing > 0 || inputFailures > 0)
        return ExitSomeMissing;
    if (counts.noCode > 0 && !noCodeOk)
        return ExitSomeWithoutCode;
    return ExitAllDecoded;
}
} // namespace

int RunScan(const ScanOptions& options)
{
    QString error;
    ScanStats stats; // its clock counts the workers' start too
    InstallStopHandlers();
    FILE* stream = QuietChildrenKeepMessages();
    SetStopMessagesDescriptor(fileno(stream));
    const bool quiet = options.quiet;
    const bool showProgress = !quiet && (options.forceProgress || CanRedrawLine(fileno(stream)));
    MessageChannel messages(stream, showProgress && !options.perImageTools, quiet);
    ConsoleStatusLine bar(stream, showProgress && options.perImageTools);
    ConsoleUiServices ui(messages, &bar);

    std::unique_ptr<BatchEngine> engine;
    if (!options.perImageTools) {
        BatchSettings settings;
        settings.workers = options.jobs > 0 ? options.jobs : ProcessorCount();
        settings.imageLimitSeconds = options.imageLimitSeconds;
        settings.pdfDpi = options.pdfDpi;
        settings.workerProgram = WorkerProgram();
        settings.windowRows = options.windowRows;
        // For the tests of worker replacement: a small share shows it.
        const int share = qEnvironmentVariableIntValue("QUELMORA_SCAN_WORKER_IMAGES");
        if (share > 0)
            settings.imagesPerWorker = share;
        engine = std::make_unique<BatchEngine>(settings, messages);
    }

    if (!options.resumePath.isEmpty() && !options.outputPath.isEmpty() &&
        SameFile(options.resumePath, options.outputPath)) {
        messages.error(QStringLiteral("--output would replace the results that --resume reads; "
                                      "append to them instead (>> FILE)"));
        return ExitUsage;
    }
    InputSource source(options, ui, messages);
    if (!source.ready())
        return ExitUsage;
    messages.setTakenCounter([&source] { return source.takenSoFar(); });
    std::unique_ptr<OutputTarget> output = OutputTarget::open(options.outputPath, error);
    if (!output) {
        messages.error(error);
        return ExitOutputFailed;
    }
    const QByteArray temporary = output->temporaryPath();
    RemoveOnStop(temporary);

    ResultWriter writer(options.format, output->isTerminal(), ui);
    writer.setOneRowPerCode(options.oneRowPerCode);
    writer.setForSpreadsheets(options.csvForSpreadsheets);
    // Appended to the results it resumes: a line a kill cut short is
    // dropped first (or, where it cannot be, stays a line of its own).
    bool started = false;
    const QByteArray lead = options.outputPath.isEmpty() && !options.resumePath.isEmpty()
                                ? MendCutLastLine(options.resumePath)
                                : QByteArray();
    const QByteArray stdinImage = source.standardInputImage();
    const bool toStandardOutput = options.outputPath.isEmpty();
    const bool rowsOnMessagesTerminal =
        toStandardOutput && SameTerminal(STDOUT_FILENO, fileno(stream));
    const auto deliver = [&](const ImageOutcome& given) {
        ImageOutcome outcome = given;
        FileStamp stamp;
        if (source.takeStamp(outcome.path, stamp)) {
            outcome.size = stamp.size;
            outcome.mtimeNs = stamp.mtimeNs;
        }
        if (!stdinImage.isEmpty() && outcome.path == stdinImage) {
            // The image on standard input is named "-", as zbarimg names it.
            outcome.path = outcome.rowName = "-";
            outcome.size = outcome.mtimeNs = -1;
        }
        stats.count(outcome.status);
        QByteArray bytes = started ? QByteArray() : lead + writer.header();
        started = true;
        if (rowsOnMessagesTerminal)
            messages.makeWayForRow();
        // Rows reach a reader of standard output as they come, and a reader
        // that went away is noticed at once.
        const bool written =
            output->write(bytes + writer.row(outcome)) && (!toStandardOutput || output->flush());
        if (rowsOnMessagesTerminal)
            messages.restoreAfterRow();
        return written;
    };

    BatchCounts counts;
    BatchEnd end = BatchEnd::Complete;
    if (options.perImageTools) {
        end = RunPerImageToolsScan(source, ui, bar, messages, deliver, counts,
                                   options.imageLimitSeconds);
    } else {
        StopHandlersLetRunEnd();
        // A signal that came while the engine was being set up.
        if (StopSignalReceived())
            RequestBatchStop();
        end = engine->run(source, deliver, counts);
    }
    messages.clearProgress();
    // A stop signal while a list was read ends the list early: that run
    // is no complete one.
    if (end == BatchEnd::Complete && StopSignalReceived())
        end = BatchEnd::Interrupted;

    switch (end) {
    case BatchEnd::Complete:
        break;
    case BatchEnd::OutputFailed:
        if (ReaderWentAway(*output, toStandardOutput))
            return ExitAllDecoded;
        messages.error(output->error());
        output->abandon();
        return ExitOutputFailed;
    case BatchEnd::Interrupted:
        output->abandon();
        messages.error(QStringLiteral("interrupted"));
        return InterruptedStatus();
    case BatchEnd::WorkersFailed:
        output->abandon();
        messages.error(QStringLiteral("the decoding workers could not be run"));
        return ExitDecoderFailure;
    }

    if (counts.images == 0 && !source.filtered()) {
        output->abandon();
        if (options.stats)
            messages.lines(stats.text());
        // Every image named was refused (and said so).
        if (counts.errors > 0)
            return ExitDecoderFailure;
        // Folders without a matching file were named already; as ripgrep
        // and fd searching nothing, a search that found nothing is no error.
        if (source.failures() > 0)
            return ExitSomeMissing;
        if (!source.saidNothingFound())
            messages.error(QStringLiteral("no image files found"));
        return ExitSomeWithoutCode;
    }
    if (!started)
        output->write(lead + writer.header()); // a failure shows in finish()
    stats.setPassedOver(source.resumed());
    const bool statsInOutput = options.stats && options.format == OutputFormat::Jsonl;
    if (!output->write(writer.footer() + (statsInOutput ? stats.jsonRecord() : QByteArray())) ||
        !output->finish()) {
        if (ReaderWentAway(*output, toStandardOutput))
            return ExitAllDecoded;
        messages.error(output->error() + QStringLiteral("; nothing was replaced"));
        output->abandon();
        return ExitOutputFailed;
    }
    KeepOnStop();

    if (ui.errorReports() > 0)
        messages.error(
            QStringLiteral("%1 error report(s) were shown; see above").arg(ui.errorReports()));
    if (source.resumed() > 0)
        messages.note(QStringLiteral("passed over %1 already in '%2'")
                          .arg(ImageCount(source.resumed()), messages.shown(options.resumePath)));
    if (showProgress)
        messages.note(QStringLiteral("%1: %2 decoded, %3 without a code, %4 missing or "
                                     "unreadable, %5 decoder failures")
                          .arg(ImageCount(counts.images))
                          .arg(counts.decoded)
                          .arg(counts.noCode)
                          .arg(counts.missing)
                          .arg(counts.errors));
    if (options.stats && !statsInOutput)
        messages.lines(stats.text());
    return ExitStatusOf(counts, ui.errorReports(), source.failures(), options.noCodeOk);
}
