// SPDX-License-Identifier: Apache-2.0
#include "CommandLine.h"

#include <cstring>

namespace
{
// Every option, once: its long name, its letter (0: none) and whether it
// takes a value. Letters may be bundled as getopt bundles them ("-qj2",
// "-q0o FILE"); a long option's value follows '=' or comes as the next
// argument.
struct OptionSpec {
    const char* name;
    char letter;
    bool takesValue;
};
const OptionSpec kOptions[] = {
    {"--help", 'h', false},
    {"--version", 'V', false},
    {"--quiet", 'q', false},
    {"--progress", 0, false},
    {"--stats", 0, false},
    {"--null", '0', false},
    {"--files-from", 0, true},
    {"--ext", 0, true},
    {"--exclude", 'E', true},
    {"--no-hidden", 0, false},
    {"--max-depth", 0, true},
    {"--follow", 0, false},
    {"--output", 'o', true},
    {"--format", 0, true},
    {"--one-row-per-code", 0, false},
    {"--csv-for-spreadsheets", 0, false},
    {"--no-code-ok", 0, false},
    {"--jobs", 'j', true},
    {"--image-limit", 0, true},
    {"--pdf-dpi", 0, true},
    {"--per-image-tools", 0, false},
    {"--window-rows", 0, false},
    {"--shard", 0, true},
    {"--resume", 0, true},
};

const OptionSpec* optionNamed(const QByteArray& name)
{
    for (const OptionSpec& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

const OptionSpec* optionWithLetter(char letter)
{
    for (const OptionSpec& option : kOptions)
        if (option.letter != 0 && option.letter == letter)
            return &option;
    return nullptr;
}

// "png", ".png", "*.png" and lists of them, "png,jpg"; "*" stands for every file.
bool addExtensions(const QByteArray& value, QStringList& extensions, bool& everything,
                   QString& error)
{
    for (QString ext : QString::fromLocal8Bit(value).split(QLatin1Char(','))) {
        ext = ext.trimmed();
        if (ext == QLatin1String("*") || ext == QLatin1String("*.*")) {
            everything = true;
            continue;
        }
        if (ext.startsWith(QLatin1String("*.")))
            ext.remove(0, 2);
        else if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        if (ext.isEmpty() || ext.contains(QLatin1Char('/'))) {
            error = QStringLiteral("--ext needs extensions such as png or png,jpg (* for every "
                                   "file), not '%1'.")
                        .arg(QString::fromLocal8Bit(value));
            return false;
        }
        if (!extensions.contains(ext, Qt::CaseInsensitive))
            extensions << ext;
    }
    return true;
}

// "K/N", 1 <= K <= N.
bool toShard(const QByteArray& value, int& shard, int& shards)
{
    const QList<QByteArray> parts = value.split('/');
    bool okShard = false;
    bool okShards = false;
    if (parts.size() == 2) {
        shard = parts[0].toInt(&okShard);
        shards = parts[1].toInt(&okShards);
    }
    return okShard && okShards && shards >= 1 && shards <= 1000000 && shard >= 1 && shard <= shards;
}

bool toNumber(const QByteArray& value, int low, int high, int& number)
{
    bool ok = false;
    number = value.toInt(&ok);
    return ok && number >= low && number <= high;
}
} // namespace

CommandLineVerdict ParseCommandLine(int argc, char* argv[], ScanOptions& options, QString& error)
{
    bool everyFile = false;
    bool optionsEnded = false;
    bool outputGiven = false;
    int stdinUses = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (optionsEnded || arg == "-" || !arg.startsWith('-')) {
            if (arg.isEmpty()) {
                // An empty name would otherwise stand for the current folder.
                error = QStringLiteral("An empty name is neither a file nor a folder.");
                return CommandLineVerdict::UsageError;
            }
            const bool list = arg == "-" && !optionsEnded;
            if (list)
                ++stdinUses;
            options.inputs << ScanOptions::Input{arg, list, list};
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The options of this argument with their values: "--name=value",
        // "--name value", or letters "-qj2", "-o FILE", "-oFILE".
        struct Given {
            const OptionSpec* option;
            QByteArray value;
        };
        QList<Given> given;
        const auto valueFromNext = [&](const OptionSpec* option, const QString& spelled) {
            if (i + 1 >= argc) {
                error = QStringLiteral("%1 needs a value.").arg(spelled);
                return false;
            }
            given << Given{option, QByteArray(argv[++i])};
            return true;
        };
        if (arg.startsWith("--")) {
            const int eq = arg.indexOf('=');
            const QByteArray spelled = eq > 0 ? arg.left(eq) : arg;
            const OptionSpec* option = optionNamed(spelled);
            if (!option) {
                error = QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(spelled));
                return CommandLineVerdict::UsageError;
            }
            if (eq > 0 && !option->takesValue) {
                error = QStringLiteral("%1 takes no value.").arg(QString::fromLocal8Bit(spelled));
                return CommandLineVerdict::UsageError;
            }
            if (eq > 0)
                given << Given{option, arg.mid(eq + 1)};
            else if (!option->takesValue)
                given << Given{option, QByteArray()};
            else if (!valueFromNext(option, QString::fromLocal8Bit(spelled)))
                return CommandLineVerdict::UsageError;
        } else {
            for (int k = 1; k < arg.size(); ++k) {
                const OptionSpec* option = optionWithLetter(arg.at(k));
                const QString spelled = QStringLiteral("-%1").arg(QLatin1Char(arg.at(k)));
                if (!option) {
                    error = QStringLiteral("unknown option %1").arg(spelled);
                    return CommandLineVerdict::UsageError;
                }
                if (!option->takesValue) {
                    given << Given{option, QByteArray()};
                } else if (k + 1 < arg.size()) {
                    given << Given{option, arg.mid(k + 1)}; // the rest is its value
                    break;
                } else if (!valueFromNext(option, spelled)) {
                    return CommandLineVerdict::UsageError;
                }
            }
        }
        for (const Given& one : given) {
            const QByteArray name(one.option->name);
            const QByteArray& value = one.value;
            if (name == "--help")
                return CommandLineVerdict::Help;
            if (name == "--version")
                return CommandLineVerdict::Version;
            if (name == "--quiet") {
                options.quiet = true;
            } else if (name == "--progress") {
                options.forceProgress = true;
            } else if (name == "--stats") {
                options.stats = true;
            } else if (name == "--no-code-ok") {
                options.noCodeOk = true;
            } else if (name == "--exclude") {
                if (value.isEmpty()) {
                    error = QStringLiteral("--exclude needs a pattern such as '*.bak' or 'old/*'.");
                    return CommandLineVerdict::UsageError;
                }
                options.excludes << value;
            } else if (name == "--null") {
                options.nulSeparated = true;
            } else if (name == "--per-image-tools") {
                options.perImageTools = true;
                options.windowRows = true;
            } else if (name == "--window-rows") {
                options.windowRows = true;
            } else if (name == "--output") {
                if (outputGiven || value.isEmpty()) {
                    error = outputGiven ? QStringLiteral("--output may be given once.")
                                        : QStringLiteral("--output needs a file name.");
                    return CommandLineVerdict::UsageError;
                }
                outputGiven = true;
                options.outputPath = value;
            } else if (name == "--format") {
                if (value == "text")
                    options.format = OutputFormat::Text;
                else if (value == "jsonl")
                    options.format = OutputFormat::Jsonl;
                else if (value == "csv")
                    options.format = OutputFormat::Csv;
                else if (value == "tsv")
                    options.format = OutputFormat::Tsv;
                else {
                    error = QStringLiteral("--format is one of text, jsonl, csv, tsv; not '%1'.")
                                .arg(QString::fromLocal8Bit(value));
                    return CommandLineVerdict::UsageError;
                }
            } else if (name == "--ext") {
                if (!addExtensions(value, options.extensions, everyFile, error))
                    return CommandLineVerdict::UsageError;
            } else if (name == "--files-from") {
                if (value.isEmpty()) {
                    error =
                        QStringLiteral("--files-from needs a file name (- for standard input).");
                    return CommandLineVerdict::UsageError;
                }
                if (value == "-")
                    ++stdinUses;
                options.inputs << ScanOptions::Input{value, true, false};
            } else if (name == "--jobs") {
                if (!toNumber(value, 1, 1024, options.jobs)) {
                    error = QStringLiteral("--jobs needs a number from 1 to 1024.");
                    return CommandLineVerdict::UsageError;
                }
            } else if (name == "--image-limit") {
                if (!toNumber(value, 1, 86400, options.imageLimitSeconds)) {
                    error = QStringLiteral("--image-limit needs seconds, from 1 to 86400.");
                    return CommandLineVerdict::UsageError;
                }
            } else if (name == "--pdf-dpi") {
                if (!toNumber(value, 10, 1200, options.pdfDpi)) {
                    error = QStringLiteral("--pdf-dpi needs dots per inch, from 10 to 1200.");
                    return CommandLineVerdict::UsageError;
                }
            } else if (name == "--no-hidden") {
                options.noHidden = true;
            } else if (name == "--follow") {
                options.follow = true;
            } else if (name == "--max-depth") {
                if (!toNumber(value, 1, 100000, options.maxDepth)) {
                    error = QStringLiteral("--max-depth needs a number of levels, 1 or more.");
                    return CommandLineVerdict::UsageError;
                }
            } else if (name == "--one-row-per-code") {
                options.oneRowPerCode = true;
            } else if (name == "--csv-for-spreadsheets") {
                options.csvForSpreadsheets = true;
            } else if (name == "--shard") {
                if (!toShard(value, options.shard, options.shards)) {
                    error = QStringLiteral("--shard needs K/N, the share K of N (1 <= K <= N), not "
                                           "'%1'.")
                                .arg(QString::fromLocal8Bit(value));
                    return CommandLineVerdict::UsageError;
                }
            } else if (name == "--resume") {
                if (value.isEmpty()) {
                    error = QStringLiteral("--resume needs the file of an earlier jsonl output.");
                    return CommandLineVerdict::UsageError;
                }
                options.resumePath = value;
            }
        }
    }
    if (everyFile)
        options.extensions.clear();
    if (stdinUses > 1) {
        error = QStringLiteral("Standard input can be read once: give '-' or "
                               "'--files-from -', not both.");
        return CommandLineVerdict::UsageError;
    }
    if (options.inputs.isEmpty()) {
        error = QStringLiteral("No image files or folders given.");
        return CommandLineVerdict::UsageError;
    }
    return CommandLineVerdict::Scan;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: quelmora-scan [OPTION]... IMAGE_OR_FOLDER...\n"
        "       quelmora-scan [OPTION]... --files-from LIST\n"
        "\n"
        "Reads the QR and Micro QR codes of image files and prints each code's data.\n"
        "Folders are searched with all their subfolders. Images are decoded in\n"
        "parallel by worker processes that share one queue; the results keep the\n"
        "order of the input.\n"
        "\n"
        "Two engines give the rows:\n"
        "  default            QR codes first: zxing-cpp's reader, then Quelmora's own\n"
        "                     further passes, then zbar's QR decoder, each image loaded\n"
        "                     once; the decoder column says which one read it (zxing,\n"
        "                     reader, zbar). Each code's exact data: in the row's text\n"
        "                     (text, csv, tsv) a backslash, tab, carriage return and\n"
        "                     line feed in a code are written \\\\, \\t, \\r and \\n, and\n"
        "                     several codes in one image are joined by \" \\| \", so\n"
        "                     each image keeps one line; jsonl's symbols hold the data\n"
        "                     unchanged. The costly passes run only where the image\n"
        "                     shows a QR code's corners (finders, separators, timing),\n"
        "                     and their work is bounded per image by its size, counted\n"
        "                     in lookups, not time: rows do not depend on the machine\n"
        "                     or its load; an image costs at most about 2 s of CPU.\n"
        "  --window-rows      The rows of the window's \"Start Scanning\", byte for\n"
        "                     byte: zbar with every symbology first (its text with\n"
        "                     line breaks and tabs as blanks), then Quelmora's QR\n"
        "                     reader for what zbar cannot read. The window follows its\n"
        "                     barcode tool's text; scripts that want QR data, fast,\n"
        "                     use the default.\n"
        "\n"
        "Input:\n"
        "  IMAGE              Scanned whatever its name (dot-files too). Patterns are\n"
        "                     the shell's to expand: a quoted 'imgs/*.png' is looked\n"
        "                     for as a file of that name.\n"
        "  FOLDER             Searched with all its subfolders: every regular file\n"
        "                     with a matching extension, dot-files, dot-folders and\n"
        "                     names that are not UTF-8 included; level by level, each\n"
        "                     folder's files sorted by name.\n"
        "  -                  Read image paths from standard input, one per line; when\n"
        "                     standard input holds an image (PNG, JPEG, GIF, BMP, WebP,\n"
        "                     TIFF, PNM) instead, scan it as one image named '-'\n"
        "                     (512 MiB at most, as for any image file).\n"
        "  --files-from LIST  Read image paths from the file LIST (- for standard\n"
        "                     input), one per line (a CR before the LF is dropped).\n"
        "                     A line holding a NUL is refused; a line longer than a\n"
        "                     path can be (4095 bytes) ends the list.\n"
        "  -0, --null         Paths in lists are separated by NUL (find -print0).\n"
        "  --ext EXT[,EXT]    In folders, take only files ending in .EXT (png, .png\n"
        "                     and *.png all mean *.png; letter case is ignored). May be\n"
        "                     repeated; * takes every file, the default. Files named\n"
        "                     directly are always taken.\n"
        "  -E, --exclude PATTERN\n"
        "                     In folders, leave out files and folders matching the glob\n"
        "                     PATTERN (as fd -E): without a /, by name at any depth\n"
        "                     ('*.bak', 'thumbs'); with a /, by the path below the\n"
        "                     folder searched ('old/*.png'; '/tmp' for the top level\n"
        "                     only); ending in /, folders only ('thumbs/'). May be\n"
        "                     repeated.\n"
        "  --no-hidden        In folders, leave out dot-files and dot-folders (says on\n"
        "                     standard error how many).\n"
        "  --max-depth N      In folders, go N levels deep at most (1: the folder's\n"
        "                     own files).\n"
        "  --follow           In folders, enter links to folders (a folder is never\n"
        "                     entered twice).\n"
        "\n"
        "Sharing a batch out:\n"
        "  --shard K/N        Scan share K of N (1 <= K <= N) of the images: an image\n"
        "                     belongs to one share by a fixed hash of its absolute,\n"
        "                     lexically cleaned path (./a.png, a.png and\n"
        "                     ../here/a.png agree; links are not resolved), so N\n"
        "                     runs over the same input, from any folder and on\n"
        "                     machines that mount it at the same place, scan every\n"
        "                     image once between them.\n"
        "  --resume FILE      Pass over the images that FILE, the jsonl output of an\n"
        "                     earlier run, already holds with the same path, size and\n"
        "                     modification time (images that failed or were missing\n"
        "                     are scanned again; a line over 4 MiB is no such\n"
        "                     output and stops the run). Append the new rows to\n"
        "                     FILE with >> FILE: a last line that a killed run\n"
        "                     left cut short is removed from FILE first (its image\n"
        "                     is scanned again), so FILE stays valid jsonl.\n"
        "\n"
        "Output:\n"
        "  -o, --output FILE  Write the results to FILE instead of standard output. A\n"
        "                     regular FILE is replaced only once the results are\n"
        "                     complete and safely written; a FIFO or device is written\n"
        "                     to directly and never replaced.\n"
        "  --format FORMAT    text (default): the layout of \"Save Results As Text\":\n"
        "                       a title line, then per image its file name (its full\n"
        "                       path when not decoded) and its text, tab-separated,\n"
        "                       lines ending in CR LF.\n"
        "                     jsonl: one JSON object per image and line (outputs\n"
        "                       concatenate): path (as given), status (decoded,\n"
        "                       no-code, missing, unreadable, error), decoder (zxing,\n"
        "                       reader, zbar or null), text (the row's text), symbols (each\n"
        "                       code's exact data), size and mtime_ns (the file's\n"
        "                       size and modification time), error (why, if any).\n"
        "                       A path that is not valid UTF-8 also comes as path_base64.\n"
        "                     csv: RFC 4180, columns path, status, decoder, text, data;\n"
        "                       data is each code's exact data, several codes in one\n"
        "                       image joined by a line feed.\n"
        "                     tsv: the same columns; tab, line feed, carriage return\n"
        "                       and backslash in a value written as \\t \\n \\r \\\\.\n"
        "  --stats            At the end, the images per status, the time taken and\n"
        "                     the images per second: on standard error (also with\n"
        "                     -q), or with --format jsonl as the output's last\n"
        "                     record, {\"stats\":{...}}.\n"
        "  --one-row-per-code In csv and tsv, an image with several codes gets a row\n"
        "                     per code, each with its own data.\n"
        "  --csv-for-spreadsheets\n"
        "                     In csv and tsv, a cell that starts with =, +, -, @ (or\n"
        "                     their full-width forms, also after blanks), tab or CR\n"
        "                     gets a ' before it, so a spreadsheet shows it\n"
        "                     rather than running it as a formula (a code's data is\n"
        "                     written by whoever printed the code). Without it the\n"
        "                     cells are exact, for scripts.\n"
        "  On a terminal, control characters in names and texts are shown escaped\n"
        "  (\\n, \\t, \\x1b, bidi controls as \\u202e); files and pipes get them\n"
        "  unchanged. When the reader of\n"
        "  standard output goes away (quelmora-scan ... | head -1), the scan stops at\n"
        "  once, quietly, with status 0.\n"
        "\n"
        "Decoding:\n"
        "  -j, --jobs N       Decode with N worker processes (default: one per\n"
        "                     processor).\n"
        "  --image-limit SECONDS\n"
        "                     Time and processor limit of one image (default 60); a\n"
        "                     decoder that exceeds it or crashes costs that image\n"
        "                     only: it is named on standard error and counts as an\n"
        "                     error.\n"
        "  --pdf-dpi N        Render each page of a PDF file at N dots per inch\n"
        "                     (default 300) and read it like an image. The pages of\n"
        "                     one file share one image's pixel budget: pages past it\n"
        "                     are left out, and the row's error says which.\n"
        "  --per-image-tools  Run the window's scan run instead: one barcode tool and\n"
        "                     one QR reader process per image, one image at a time.\n"
        "                     Slow; the same rows as --window-rows, which it implies.\n"
        "\n"
        "Messages:\n"
        "  --progress         Show progress on standard error even when it is not a\n"
        "                     terminal (shown on a terminal by default, but not\n"
        "                     with TERM=dumb). Rows written to the same terminal\n"
        "                     are printed above it.\n"
        "  -q, --quiet        Show nothing on standard error but errors.\n"
        "  -V, --version      Show the version and the libraries it was built with.\n"
        "  -h, --help         Show this text.\n"
        "  --no-code-ok       Images without a code count as success in the exit\n"
        "                     status (for job runners that take 1 as a failure).\n"
        "  --                 Take every later argument as a file or folder.\n"
        "Options of one letter may be bundled: -qj2 is -q -j 2.\n"
        "\n"
        "Exit status (the first that applies, in this order):\n"
        "  2  usage error (no image files or folders given, a list or the resume\n"
        "     file that cannot be read)\n"
        "  3  the results could not be written completely (an existing FILE is kept\n"
        "     as it was)\n"
        "  5  a decoder failed on an image (crashed, or exceeded the image limit), or\n"
        "     an error report was shown\n"
        "  4  some files were missing, could not be read or were not images, or a\n"
        "     folder could not be searched\n"
        "  1  some images held no code that could be read (0 with --no-code-ok), or\n"
        "     no image file was found at all (as ripgrep says 1 when nothing\n"
        "     matched)\n"
        "  0  every image was decoded (also when --shard or --resume left nothing\n"
        "     to do)\n"
        "  130  interrupted (SIGINT, Ctrl-C); 143 for SIGTERM, 129 for SIGHUP: a\n"
        "       stop signal ends the run at any point, also while reading input\n");
}
