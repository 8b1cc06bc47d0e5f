// SPDX-License-Identifier: Apache-2.0
// quelmora-scan: Quelmora's QR decoding from the command line.

#include "BatchScan.h"
#include "CommandLine.h"
#include "ConsoleStatusLine.h"
#include "ConsoleUiServices.h"
#include "InputSource.h"
#include "LibraryVersions.h"
#include "MessageChannel.h"
#include "OutputTarget.h"
#include "PerImageToolsScan.h"
#include "QuelmoraVersion.h"
#include "ResultWriter.h"
#include "ResumeIndex.h"
#include "Stats.h"
#include "StopSignal.h"
#include "TerminalLine.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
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

// Standard output appends to the results being resumed (>> FILE) and a killed
// run cut their last line short: that line is dropped, so the file stays
// valid jsonl (its image was not taken from it and is scanned again). A last
// line that is a whole row without its line end gets the line end instead.
// Returns what to write first.
QByteArray MendCutLastLine(const QByteArray& resumed)
{
    struct stat out {
    };
    struct stat in {
    };
    const int fd = ::open(resumed.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    QByteArray lead;
    if (::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(fd, &in) == 0 && out.st_dev == in.st_dev &&
        out.st_ino == in.st_ino && in.st_size > 0) {
        // The start of the last line: after the last line end. A "line"
        // longer than any row is no cut row: it is left alone.
        const off_t longestRow = ResumeIndex::MaxLine;
        off_t start = in.st_size;
        bool cut = false;
        char chunk[65536];
        while (start > 0 && in.st_size - start <= longestRow) {
            const off_t from = std::max<off_t>(0, start - off_t(sizeof chunk));
            const ssize_t n = ::pread(fd, chunk, size_t(start - from), from);
            if (n != start - from)
                break;
            if (start == in.st_size && chunk[n - 1] == '\n')
                break; // ends in a line end: nothing to mend
            cut = true;
            const void* end = ::memrchr(chunk, '\n', size_t(n));
            if (end) {
                start = from + (static_cast<const char*>(end) - chunk) + 1;
                break;
            }
            start = from;
        }
        if (cut && in.st_size - start > longestRow) {
            lead = "\n";
        } else if (cut) {
            QByteArray last(int(in.st_size - start), '\0');
            const bool read = ::pread(fd, last.data(), size_t(last.size()), start) == last.size();
            QJsonParseError parsed{};
            const bool whole = QJsonDocument::fromJson(last, &parsed).isObject();
            const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
            if (read && !whole && flags >= 0 && (flags & O_APPEND) &&
                ::ftruncate(STDOUT_FILENO, start) == 0)
                lead.clear();
            else
                lead = "\n"; // not appending, or it cannot be cut: the line stays one of its own
        }
    }
    ::close(fd);
    return lead;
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

int main(int argc, char* argv[])
{
    ScanOptions options;
    QString error;
    switch (ParseCommandLine(argc, argv, options, error)) {
    case CommandLineVerdict::Help:
        std::fputs(UsageText().toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? ExitAllDecoded : ExitOutputFailed;
    case CommandLineVerdict::Version:
        // The libraries it was built with, as ripgrep and ZXingReader name theirs.
        std::fputs(("quelmora-scan " QUELMORA_VERSION "\nQt " QT_VERSION_STR " (running " +
                    QByteArray(qVersion()) + ")\n" +
                    QByteArray::fromStdString(DecodingLibraryVersions()))
                       .constData(),
                   stdout);
        return std::fflush(stdout) == 0 ? ExitAllDecoded : ExitOutputFailed;
    case CommandLineVerdict::UsageError:
        std::fputs(
            ("quelmora-scan: " + error + "\nTry 'quelmora-scan --help'.\n").toUtf8().constData(),
            stderr);
        return ExitUsage;
    case CommandLineVerdict::Scan:
        break;
    }

    QCoreApplication app(argc, argv);
    ScanStats stats; // its clock counts the workers' start too
    InstallStopHandlers();
    FILE* stream = QuietChildrenKeepMessages();
    g_messagesFd = fileno(stream);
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
    if (temporary.size() < int(sizeof g_temporary))
        std::memcpy(g_temporary, temporary.constData(), size_t(temporary.size()) + 1);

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
        g_endAtOnce = 0;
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
    g_temporary[0] = '\0';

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
