// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

enum class OutputFormat { Text, Jsonl, Csv, Tsv };

// What the user asked quelmora-scan to do. Paths are kept as the bytes given:
// a name need not be valid UTF-8.
struct ScanOptions {
    // Image files and folders, and lists of paths, in the order given.
    struct Input {
        QByteArray value;
        bool isList = false;     // "-" or --files-from: a file of paths ("-": standard input)
        bool mayBeImage = false; // "-": standard input may hold an image's bytes instead
    };
    QList<Input> inputs;
    bool nulSeparated = false;  // lists are separated by NUL rather than line ends
    QStringList extensions;     // without dot; empty: every file
    QList<QByteArray> excludes; // glob patterns of names or paths left out of folder walks
    QByteArray outputPath;      // empty: standard output
    OutputFormat format = OutputFormat::Text;
    int jobs = 0; // 0: one per processor
    int imageLimitSeconds = 60;
    int pdfDpi = 300; // each page of a PDF rendered at this resolution
    bool perImageTools = false;
    bool windowRows = false;    // the window's rows (--per-image-tools gives them too)
    bool forceProgress = false; // also when standard error is not a terminal
    bool quiet = false;         // nothing on standard error but errors; wins over progress
    bool stats = false;         // a summary at the end: on standard error, or jsonl's last record
    bool noCodeOk = false;      // images without a code leave the exit status 0

    // Folder walks.
    bool noHidden = false; // leave out dot-files and dot-folders
    int maxDepth = -1;     // -1: no limit; 1: the folder's own files only
    bool follow = false;   // enter links to folders

    // csv and tsv.
    bool oneRowPerCode = false;
    bool csvForSpreadsheets = false; // cells that a spreadsheet would run as formulas are defused

    // Share K of N (1-based); N 0: every image.
    int shard = 0;
    int shards = 0;
    QByteArray resumePath; // an earlier jsonl output whose images are skipped
};
