// SPDX-License-Identifier: Apache-2.0
// quelmora-scan: Quelmora's QR decoding from the command line.

#include "CommandLine.h"
#include "LibraryVersions.h"
#include "QuelmoraVersion.h"
#include "ScanCommand.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    ScanOptions options;
    QString error;
    // Help, version and usage errors are answered before any QCoreApplication exists.
    switch (ParseCommandLine(argc, argv, options, error)) {
    case CommandLineVerdict::Help:
        std::fputs(UsageText().toUtf8().constData(), stdout);
        // A failed flush turns success into ExitOutputFailed, so output lost to a closed or full
        // standard output is reported.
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

    // Only the scan path builds the application object, and it lives for the whole of RunScan.
    QCoreApplication app(argc, argv);
    return RunScan(options);
}
