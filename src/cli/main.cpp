// quelmora-scan: the scan run of Quelmora from the command line.

#include "AppError.h"
#include "CommandLine.h"
#include "CommonDialog.h"
#include "ConsoleStatusLine.h"
#include "ConsoleUiServices.h"
#include "FormContext.h"
#include "InputCollection.h"
#include "MemoryViews.h"
#include "ResultsOutput.h"
#include "ResultsText.h"
#include "ScanRun.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace
{
enum ExitStatus { AllDecoded = 0, SomeFailed = 1, UsageError = 2, OutputFailed = 3 };

void printError(const QString& text)
{
    std::fputs(("quelmora-scan: " + text + "\n").toLocal8Bit().constData(), stderr);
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

    ConsoleStatusLine bar(stderr);
    ConsoleUiServices ui(&bar);
    SettingsStore settings;
    MemoryImageList images;
    MemoryResultsList results;
    MemoryPointer pointer;
    CommonDialog dialog;
    FormContext form{ui, settings, images, results, bar, pointer, dialog};

    const bool collected = CollectInputs(ui, images, options.inputs, options.extension);

    ScanRun run;
    run.PushButton2_Click(form);
    const ScanSummary& summary = run.lastSummary();
    if (summary.images == 0)
        return UsageError;

    QString text;
    try {
        text = ResultsTextLayout(ui, results);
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
