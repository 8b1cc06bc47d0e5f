#pragma once

#include <QString>
#include <QStringList>

// What the user asked quelmora-scan to do.
struct ScanOptions {
    QStringList inputs; // image files and folders, as given
    QString extension;  // as typed for --ext; "*" when not given
    QString outputPath; // empty: standard output
};

enum class CommandLineVerdict { Scan, Help, UsageError };

// Reads the arguments (the program name first). On a usage error, error says why.
CommandLineVerdict ParseCommandLine(const QStringList& arguments, ScanOptions& options,
                                    QString& error);

// The text --help prints.
QString UsageText();
