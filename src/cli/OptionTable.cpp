// SPDX-License-Identifier: Apache-2.0
#include "OptionTable.h"

#include <QStringList>

namespace
{
// Pairs a section with its heading and optional closing prose; OptionsHelp() visits sections only
// through kSections, so an option whose section is not listed here never appears in --help.
struct SectionText {
    OptionSection section;
    const char* title;
    const char* after; // lines that close the section, or nullptr
};

// The order of these rows is the order of the sections in --help.
const SectionText kSections[] = {
    {OptionSection::Engines, "Two engines give the rows:", nullptr},
    {OptionSection::Input, "Input:", nullptr},
    {OptionSection::Sharing, "Sharing a batch out:", nullptr},
    {OptionSection::Output, "Output:",
     "  On a terminal, control characters in names and texts are shown escaped\n"
     "  (\\n, \\t, \\x1b, bidi controls as \\u202e); files and pipes get them\n"
     "  unchanged. When the reader of\n"
     "  standard output goes away (quelmora-scan ... | head -1), the scan stops at\n"
     "  once, quietly, with status 0.\n"},
    {OptionSection::Decoding, "Decoding:", nullptr},
    {OptionSection::Messages,
     "Messages:", "Options of one letter may be bundled: -qj2 is -q -j 2.\n"},
};

// "png", ".png", "*.png" and lists of them, "png,jpg"; "*" stands for every file.
bool addExtensions(const QByteArray& value, QStringList& extensions, bool& everything,
                   QString& error)
{
    // The value is decoded with the local 8-bit codec, split on commas and each piece trimmed, so
    // "*.PNG, .jpg" yields "PNG" and "jpg".
    for (QString ext : QString::fromLocal8Bit(value).split(QLatin1Char(','))) {
        ext = ext.trimmed();
        // "*" adds no extension; it only sets everything, and the other pieces of the same value
        // are still added, so "*,png" sets the flag and stores "png".
        if (ext == QLatin1String("*") || ext == QLatin1String("*.*")) {
            everything = true;
            continue;
        }
        if (ext.startsWith(QLatin1String("*.")))
            ext.remove(0, 2);
        else if (ext.startsWith(QLatin1Char('.')))
            ext.remove(0, 1);
        // An empty piece, as in "png,," or a bare ".", is refused, and so is any piece holding a
        // slash.
        if (ext.isEmpty() || ext.contains(QLatin1Char('/'))) {
            error = QStringLiteral("--ext needs extensions such as png or png,jpg (* for every "
                                   "file), not '%1'.")
                        .arg(QString::fromLocal8Bit(value));
            // Failing at the first bad piece leaves the pieces before it already added to the
            // list.
            return false;
        }
        // Duplicates are dropped regardless of letter case and the first spelling is kept:
        // "png,PNG" stores only "png".
        if (!extensions.contains(ext, Qt::CaseInsensitive))
            extensions << ext;
    }
    return true;
}

// "K/N", 1 <= K <= N.
bool toShard(const QByteArray& value, int& shard, int& shards)
{
    // "2/5" gives shard 2 of 5; a value with no slash or with two slashes has other than two parts
    // and fails.
    const QList<QByteArray> parts = value.split('/');
    bool okShard = false;
    bool okShards = false;
    if (parts.size() == 2) {
        shard = parts[0].toInt(&okShard);
        shards = parts[1].toInt(&okShards);
    }
    // Both numbers must parse, and the share must lie in 1..shards with shards at most 1000000, so
    // "0/3" and "4/3" are refused.
    return okShard && okShards && shards >= 1 && shards <= 1000000 && shard >= 1 && shard <= shards;
}

bool toNumber(const QByteArray& value, int low, int high, int& number)
{
    bool ok = false;
    // toInt() reports failure both for text that is not a number and for a value outside int's
    // range.
    number = value.toInt(&ok);
    return ok && number >= low && number <= high;
}

// The pointer to a bool member is a template argument, so each Flag<&ScanOptions::x> is its own
// plain function that converts to OptionApply; the value is ignored.
template <bool ScanOptions::*flag> OptionTook Flag(const QByteArray&, OptionParse& parse, QString&)
{
    parse.options.*flag = true;
    return OptionTook::Go;
}

OptionTook SetExclude(const QByteArray& value, OptionParse& parse, QString& error)
{
    if (value.isEmpty()) {
        error = QStringLiteral("--exclude needs a pattern such as '*.bak' or 'old/*'.");
        return OptionTook::Error;
    }
    // Each --exclude appends, so repeated patterns accumulate in command-line order.
    parse.options.excludes << value;
    return OptionTook::Go;
}

OptionTook SetPerImageTools(const QByteArray&, OptionParse& parse, QString&)
{
    parse.options.perImageTools = true;
    // Setting windowRows here means a later --window-rows changes nothing, and no option clears it
    // again.
    parse.options.windowRows = true;
    return OptionTook::Go;
}

OptionTook SetOutput(const QByteArray& value, OptionParse& parse, QString& error)
{
    // A second --output is refused even when it names the same file, and this check comes before
    // the emptiness check, so an empty second value reports "given once".
    if (parse.outputGiven || value.isEmpty()) {
        error = parse.outputGiven ? QStringLiteral("--output may be given once.")
                                  : QStringLiteral("--output needs a file name.");
        return OptionTook::Error;
    }
    parse.outputGiven = true;
    parse.options.outputPath = value;
    return OptionTook::Go;
}

OptionTook SetFormat(const QByteArray& value, OptionParse& parse, QString& error)
{
    static const struct {
        const char* name;
        OutputFormat format;
    } formats[] = {{"text", OutputFormat::Text},
                   {"jsonl", OutputFormat::Jsonl},
                   {"csv", OutputFormat::Csv},
                   {"tsv", OutputFormat::Tsv}};
    // Names match exactly and case-sensitively, so "JSONL" is refused.
    for (const auto& format : formats)
        if (value == format.name) {
            parse.options.format = format.format;
            return OptionTook::Go;
        }
    error = QStringLiteral("--format is one of text, jsonl, csv, tsv; not '%1'.")
                .arg(QString::fromLocal8Bit(value));
    return OptionTook::Error;
}

OptionTook SetExt(const QByteArray& value, OptionParse& parse, QString& error)
{
    // The "every file" answer goes to parse.everyFile, not to the options, for the caller to
    // combine with the extension list.
    return addExtensions(value, parse.options.extensions, parse.everyFile, error)
               ? OptionTook::Go
               : OptionTook::Error;
}

OptionTook SetFilesFrom(const QByteArray& value, OptionParse& parse, QString& error)
{
    if (value.isEmpty()) {
        error = QStringLiteral("--files-from needs a file name (- for standard input).");
        return OptionTook::Error;
    }
    // Each --files-from - counts once in stdinUses, so the parse records how many readers standard
    // input would have.
    if (value == "-")
        ++parse.stdinUses;
    parse.options.inputs << ScanOptions::Input{value, true, false};
    return OptionTook::Go;
}

// The parsed number is written to the target even when it is out of range; only the return value
// tells the caller to stop.
OptionTook Number(const QByteArray& value, int low, int high, int& number, const char* error,
                  QString& errorText)
{
    if (toNumber(value, low, high, number))
        return OptionTook::Go;
    errorText = QString::fromLatin1(error);
    return OptionTook::Error;
}

OptionTook SetJobs(const QByteArray& value, OptionParse& parse, QString& error)
{
    return Number(value, 1, 1024, parse.options.jobs, "--jobs needs a number from 1 to 1024.",
                  error);
}

OptionTook SetImageLimit(const QByteArray& value, OptionParse& parse, QString& error)
{
    return Number(value, 1, 86400, parse.options.imageLimitSeconds,
                  "--image-limit needs seconds, from 1 to 86400.", error);
}

OptionTook SetPdfDpi(const QByteArray& value, OptionParse& parse, QString& error)
{
    return Number(value, 10, 1200, parse.options.pdfDpi,
                  "--pdf-dpi needs dots per inch, from 10 to 1200.", error);
}

OptionTook SetMaxDepth(const QByteArray& value, OptionParse& parse, QString& error)
{
    return Number(value, 1, 100000, parse.options.maxDepth,
                  "--max-depth needs a number of levels, 1 or more.", error);
}

OptionTook SetShard(const QByteArray& value, OptionParse& parse, QString& error)
{
    if (toShard(value, parse.options.shard, parse.options.shards))
        return OptionTook::Go;
    error = QStringLiteral("--shard needs K/N, the share K of N (1 <= K <= N), not '%1'.")
                .arg(QString::fromLocal8Bit(value));
    return OptionTook::Error;
}

OptionTook SetResume(const QByteArray& value, OptionParse& parse, QString& error)
{
    if (value.isEmpty()) {
        error = QStringLiteral("--resume needs the file of an earlier jsonl output.");
        return OptionTook::Error;
    }
    parse.options.resumePath = value;
    return OptionTook::Go;
}

// Within each section, rows appear in --help in this order; rows with a null apply are help text
// for operands and the default engine, and lookups never return them.
const OptionRow kOptions[] = {
    {"default", 0, nullptr, OptionSection::Engines,
     "QR codes first: zxing-cpp's reader, then Quelmora's own\n"
     "further passes, then zbar's QR decoder, each image loaded\n"
     "once; the decoder column says which one read it (zxing,\n"
     "reader, zbar). Each code's exact data: in the row's text\n"
     "(text, csv, tsv) a backslash, tab, carriage return and\n"
     "line feed in a code are written \\\\, \\t, \\r and \\n, and\n"
     "several codes in one image are joined by \" \\| \", so\n"
     "each image keeps one line; jsonl's symbols hold the data\n"
     "unchanged. The costly passes run only where the image\n"
     "shows a QR code's corners (finders, separators, timing),\n"
     "and their work is bounded per image by its size, counted\n"
     "in lookups, not time: rows do not depend on the machine\n"
     "or its load; an image costs at most about 2 s of CPU.",
     nullptr},
    {"--window-rows", 0, nullptr, OptionSection::Engines,
     "The rows of the window's \"Start Scanning\", byte for\n"
     "byte: zbar with every symbology first (its text with\n"
     "line breaks and tabs as blanks), then Quelmora's QR\n"
     "reader for what zbar cannot read. The window follows its\n"
     "barcode tool's text; scripts that want QR data, fast,\n"
     "use the default.",
     Flag<&ScanOptions::windowRows>},
    {"IMAGE", 0, nullptr, OptionSection::Input,
     "Scanned whatever its name (dot-files too). Patterns are\n"
     "the shell's to expand: a quoted 'imgs/*.png' is looked\n"
     "for as a file of that name.",
     nullptr},
    {"FOLDER", 0, nullptr, OptionSection::Input,
     "Searched with all its subfolders: every regular file\n"
     "with a matching extension, dot-files, dot-folders and\n"
     "names that are not UTF-8 included; level by level, each\n"
     "folder's files sorted by name.",
     nullptr},
    {"-", 0, nullptr, OptionSection::Input,
     "Read image paths from standard input, one per line; when\n"
     "standard input holds an image (PNG, JPEG, GIF, BMP, WebP,\n"
     "TIFF, PNM) instead, scan it as one image named '-'\n"
     "(512 MiB at most, as for any image file).",
     nullptr},
    {"--files-from", 0, "LIST", OptionSection::Input,
     "Read image paths from the file LIST (- for standard\n"
     "input), one per line (a CR before the LF is dropped).\n"
     "A line holding a NUL is refused; a line longer than a\n"
     "path can be (4095 bytes) ends the list.",
     SetFilesFrom},
    {"--null", '0', nullptr, OptionSection::Input,
     "Paths in lists are separated by NUL (find -print0).", Flag<&ScanOptions::nulSeparated>},
    {"--ext", 0, "EXT[,EXT]", OptionSection::Input,
     "In folders, take only files ending in .EXT (png, .png\n"
     "and *.png all mean *.png; letter case is ignored). May be\n"
     "repeated; * takes every file, the default. Files named\n"
     "directly are always taken.",
     SetExt},
    {"--exclude", 'E', "PATTERN", OptionSection::Input,
     "In folders, leave out files and folders matching the glob\n"
     "PATTERN (as fd -E): without a /, by name at any depth\n"
     "('*.bak', 'thumbs'); with a /, by the path below the\n"
     "folder searched ('old/*.png'; '/tmp' for the top level\n"
     "only); ending in /, folders only ('thumbs/'). May be\n"
     "repeated.",
     SetExclude},
    {"--no-hidden", 0, nullptr, OptionSection::Input,
     "In folders, leave out dot-files and dot-folders (says on\n"
     "standard error how many).",
     Flag<&ScanOptions::noHidden>},
    {"--max-depth", 0, "N", OptionSection::Input,
     "In folders, go N levels deep at most (1: the folder's\n"
     "own files).",
     SetMaxDepth},
    {"--follow", 0, nullptr, OptionSection::Input,
     "In folders, enter links to folders (a folder is never\n"
     "entered twice).",
     Flag<&ScanOptions::follow>},
    {"--shard", 0, "K/N", OptionSection::Sharing,
     "Scan share K of N (1 <= K <= N) of the images: an image\n"
     "belongs to one share by a fixed hash of its absolute,\n"
     "lexically cleaned path (./a.png, a.png and\n"
     "../here/a.png agree; links are not resolved), so N\n"
     "runs over the same input, from any folder and on\n"
     "machines that mount it at the same place, scan every\n"
     "image once between them.",
     SetShard},
    {"--resume", 0, "FILE", OptionSection::Sharing,
     "Pass over the images that FILE, the jsonl output of an\n"
     "earlier run, already holds with the same path, size and\n"
     "modification time (images that failed or were missing\n"
     "are scanned again; a line over 4 MiB is no such\n"
     "output and stops the run). Append the new rows to\n"
     "FILE with >> FILE: a last line that a killed run\n"
     "left cut short is removed from FILE first (its image\n"
     "is scanned again), so FILE stays valid jsonl.",
     SetResume},
    {"--output", 'o', "FILE", OptionSection::Output,
     "Write the results to FILE instead of standard output. A\n"
     "regular FILE is replaced only once the results are\n"
     "complete and safely written; a FIFO or device is written\n"
     "to directly and never replaced.",
     SetOutput},
    {"--format", 0, "FORMAT", OptionSection::Output,
     "text (default): the layout of \"Save Results As Text\":\n"
     "  a title line, then per image its file name (its full\n"
     "  path when not decoded) and its text, tab-separated,\n"
     "  lines ending in CR LF.\n"
     "jsonl: one JSON object per image and line (outputs\n"
     "  concatenate): path (as given), status (decoded,\n"
     "  no-code, missing, unreadable, error), decoder (zxing,\n"
     "  reader, zbar or null), text (the row's text), symbols (each\n"
     "  code's exact data), size and mtime_ns (the file's\n"
     "  size and modification time), error (why, if any).\n"
     "  A path that is not valid UTF-8 also comes as path_base64.\n"
     "csv: RFC 4180, columns path, status, decoder, text, data;\n"
     "  data is each code's exact data, several codes in one\n"
     "  image joined by a line feed.\n"
     "tsv: the same columns; tab, line feed, carriage return\n"
     "  and backslash in a value written as \\t \\n \\r \\\\.",
     SetFormat},
    {"--stats", 0, nullptr, OptionSection::Output,
     "At the end, the images per status, the time taken and\n"
     "the images per second: on standard error (also with\n"
     "-q), or with --format jsonl as the output's last\n"
     "record, {\"stats\":{...}}.",
     Flag<&ScanOptions::stats>},
    {"--one-row-per-code", 0, nullptr, OptionSection::Output,
     "In csv and tsv, an image with several codes gets a row\n"
     "per code, each with its own data.",
     Flag<&ScanOptions::oneRowPerCode>},
    {"--csv-for-spreadsheets", 0, nullptr, OptionSection::Output,
     "In csv and tsv, a cell that starts with =, +, -, @ (or\n"
     "their full-width forms, also after blanks), tab or CR\n"
     "gets a ' before it, so a spreadsheet shows it\n"
     "rather than running it as a formula (a code's data is\n"
     "written by whoever printed the code). Without it the\n"
     "cells are exact, for scripts.",
     Flag<&ScanOptions::csvForSpreadsheets>},
    {"--jobs", 'j', "N", OptionSection::Decoding,
     "Decode with N worker processes (default: one per\n"
     "processor).",
     SetJobs},
    {"--image-limit", 0, "SECONDS", OptionSection::Decoding,
     "Time and processor limit of one image (default 60); a\n"
     "decoder that exceeds it or crashes costs that image\n"
     "only: it is named on standard error and counts as an\n"
     "error.",
     SetImageLimit},
    {"--pdf-dpi", 0, "N", OptionSection::Decoding,
     "Render each page of a PDF file at N dots per inch\n"
     "(default 300) and read it like an image. The pages of\n"
     "one file share one image's pixel budget: pages past it\n"
     "are left out, and the row's error says which.",
     SetPdfDpi},
    {"--per-image-tools", 0, nullptr, OptionSection::Decoding,
     "Run the window's scan run instead: one barcode tool and\n"
     "one QR reader process per image, one image at a time.\n"
     "Slow; the same rows as --window-rows, which it implies.",
     SetPerImageTools},
    {"--progress", 0, nullptr, OptionSection::Messages,
     "Show progress on standard error even when it is not a\n"
     "terminal (shown on a terminal by default, but not\n"
     "with TERM=dumb). Rows written to the same terminal\n"
     "are printed above it.",
     Flag<&ScanOptions::forceProgress>},
    {"--quiet", 'q', nullptr, OptionSection::Messages, "Show nothing on standard error but errors.",
     Flag<&ScanOptions::quiet>},
    {"--version", 'V', nullptr, OptionSection::Messages,
     "Show the version and the libraries it was built with.",
     [](const QByteArray&, OptionParse&, QString&) { return OptionTook::Version; }},
    {"--help", 'h', nullptr, OptionSection::Messages, "Show this text.",
     [](const QByteArray&, OptionParse&, QString&) { return OptionTook::Help; }},
    {"--no-code-ok", 0, nullptr, OptionSection::Messages,
     "Images without a code count as success in the exit\n"
     "status (for job runners that take 1 as a failure).",
     Flag<&ScanOptions::noCodeOk>},
    {"--", 0, nullptr, OptionSection::Messages, "Take every later argument as a file or folder.",
     nullptr},
};

// "  -o, --output FILE  Write the results...": the help from the 22nd
// column, after the spelled option when that leaves a blank, else on the
// lines below it.
QString HelpEntry(const OptionRow& row)
{
    // Help text starts at the 22nd column, that is, after 21 characters.
    constexpr int HelpColumn = 21;
    QString spelled = row.letter ? QStringLiteral("-%1, ").arg(QLatin1Char(row.letter)) : QString();
    spelled += QLatin1String(row.name);
    if (row.value)
        spelled += QLatin1Char(' ') + QLatin1String(row.value);
    QString entry = QStringLiteral("  ") + spelled;
    const QString indent(HelpColumn, QLatin1Char(' '));
    // "  -o, --output FILE" is 19 characters and is padded to 21 before its help; at 21 or more,
    // as with "  --csv-for-spreadsheets", no blank would remain, so the help moves to the next
    // line.
    if (entry.size() < HelpColumn)
        entry += QString(HelpColumn - entry.size(), QLatin1Char(' '));
    else
        entry += QLatin1Char('\n') + indent;
    const QStringList lines = QString::fromUtf8(row.help).split(QLatin1Char('\n'));
    // Help lines are stored without indent, so every line after the first gets the 21-space indent
    // here.
    entry += lines.join(QLatin1Char('\n') + indent);
    return entry + QLatin1Char('\n');
}
} // namespace

const OptionRow* OptionNamed(const QByteArray& name)
{
    // The search is linear, and rows without apply are skipped, so asking for "IMAGE", "-", "--"
    // or "default" yields nullptr.
    for (const OptionRow& option : kOptions)
        if (option.apply && name == option.name)
            return &option;
    return nullptr;
}

const OptionRow* OptionWithLetter(char letter)
{
    for (const OptionRow& option : kOptions)
        if (option.apply && option.letter != 0 && option.letter == letter)
            return &option;
    return nullptr;
}

QString OptionsHelp()
{
    QString text;
    for (const SectionText& section : kSections) {
        // Each section opens with a blank line and then its title, so the help starts with a blank
        // line.
        text += QStringLiteral("\n") + QLatin1String(section.title) + QLatin1Char('\n');
        for (const OptionRow& row : kOptions)
            if (row.section == section.section)
                text += HelpEntry(row);
        // The closing text follows the section's last option and must carry its own line ends.
        if (section.after)
            text += QLatin1String(section.after);
    }
    return text;
}
