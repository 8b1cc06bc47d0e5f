// quelmora-scan: the scan run of Quelmora from the command line.

#include "AppError.h"
#include "CommandLine.h"
#include "ConsoleStatusLine.h"
#include "ConsoleUiServices.h"
#include "FormContext.h"
#include "InputCollection.h"
#include "MemoryViews.h"
#include "ResultsOutput.h"
#include "decoding/ScanRun.h"
#include "results/ResultsText.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
enum ExitStatus { AllDecoded = 0, SomeFailed = 1, UsageError = 2, OutputFailed = 3 };

FILE* g_messages = stderr;

void printError(const QString& text)
{
    std::fputs(("quelmora-scan: " + text + "\n").toLocal8Bit().constData(), g_messages);
    std::fflush(g_messages);
}

// The decoders inherit standard error and chatter on it ("scanned 1 barcode
// symbols..."). Our own messages keep the real stream through a copy; the
// children get /dev/null.
FILE* quietChildrenKeepMessages()
{
    const int copy = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (copy < 0 || null < 0) {
        if (copy >= 0)
            ::close(copy);
        if (null >= 0)
            ::close(null);
        return stderr;
    }
    ::fcntl(copy, F_SETFD, FD_CLOEXEC);
    FILE* messages = ::fdopen(copy, "w");
    if (!messages || ::dup2(null, STDERR_FILENO) < 0) {
        if (messages)
            std::fclose(messages);
        else
            ::close(copy);
        ::close(null);
        return stderr;
    }
    ::close(null);
    return messages;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);

    ScanOptions options;
    QString error;
    switch (ParseCommandLine(QCoreApplication::arguments(), options, error)) {
    case CommandLineVerdict::Help:
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return AllDecoded;
    case CommandLineVerdict::UsageError:
        printError(error + "\nTry 'quelmora-scan --help'.");
        return UsageError;
    case CommandLineVerdict::Scan:
        break;
    }

    // The QR reader's method makes the program folder the current one, so
    // every path is made absolute before the scan.
    QString outputPath;
    if (!options.outputPath.isEmpty()) {
        outputPath = QDir::current().absoluteFilePath(options.outputPath);
        if (!CanWriteBeside(outputPath, error)) {
            printError(error);
            return OutputFailed;
        }
    }

    g_messages = quietChildrenKeepMessages();
    ConsoleStatusLine bar(g_messages);
    ConsoleUiServices ui(g_messages, &bar);
    MemoryForm memory(ui);
    // Progress goes to the console rather than to the memory bar.
    FormContext form = memory.with(bar);

    const bool collected = CollectInputs(ui, memory.images, options.inputs, options.extension);

    ScanRun run;
    run.PushButton2_Click(form);
    const ScanSummary& summary = run.lastSummary();
    if (summary.images == 0)
        return UsageError;

    QString text;
    try {
        text = ResultsTextLayout(ui, memory.results);
    } catch (const AppError& e) {
        printError(e.description());
        return OutputFailed;
    }
    if (!WriteResults(text, outputPath, error)) {
        printError(error);
        return OutputFailed;
    }
    return collected && summary.decoded == summary.images ? AllDecoded : SomeFailed;
}
