#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

CommandLineVerdict ParseCommandLine(const QStringList& arguments, ScanOptions& options,
                                    QString& error)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption ext(QStringLiteral("ext"), QString(), QStringLiteral("EXT"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(ext);
    parser.addOption(output);

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return CommandLineVerdict::UsageError;
    }
    if (parser.isSet(help))
        return CommandLineVerdict::Help;
    if (parser.values(ext).size() > 1 || parser.values(output).size() > 1) {
        error = QStringLiteral("--ext and --output may each be given once.");
        return CommandLineVerdict::UsageError;
    }

    options.inputs = parser.positionalArguments();
    options.extension = parser.isSet(ext) ? parser.value(ext) : QStringLiteral("*");
    options.outputPath = parser.value(output);
    if (parser.isSet(ext) && options.extension.isEmpty()) {
        error = QStringLiteral("--ext needs an extension, such as png or *.");
        return CommandLineVerdict::UsageError;
    }
    if (parser.isSet(output) && options.outputPath.isEmpty()) {
        error = QStringLiteral("--output needs a file name.");
        return CommandLineVerdict::UsageError;
    }
    if (options.inputs.isEmpty()) {
        error = QStringLiteral("No image files or folders given.");
        return CommandLineVerdict::UsageError;
    }
    // An empty name would otherwise stand for the current folder.
    if (options.inputs.contains(QString())) {
        error = QStringLiteral("An empty name is neither a file nor a folder.");
        return CommandLineVerdict::UsageError;
    }
    return CommandLineVerdict::Scan;
}

QString UsageText()
{
    return QStringLiteral(
        "Usage: quelmora-scan [--ext EXT] [--output FILE] IMAGE_OR_FOLDER...\n"
        "\n"
        "Reads the QR codes of image files, as \"Start Scanning\" of Quelmora does:\n"
        "zbarimg first, then the QRCode reader beside this program for what zbarimg\n"
        "cannot read. Folders are searched with all their subfolders.\n"
        "\n"
        "The results are written as \"Save Results As Text\" writes them: a title\n"
        "line, then one line per image, its name and its text separated by tabs,\n"
        "lines ending in CR LF. An image that decoded stands by its file name; one\n"
        "that did not stands by its full path, with a hint or \"File Not Found.\".\n"
        "\n"
        "Options:\n"
        "  --ext EXT        In folders, take only files ending in \".EXT\" (png for\n"
        "                   *.png); * takes every file, which is the default.\n"
        "                   Files named directly are always taken.\n"
        "  -o, --output FILE\n"
        "                   Write the results to FILE instead of standard output.\n"
        "                   FILE is replaced only once the results are complete.\n"
        "  -h, --help       Show this text.\n"
        "  --               Take every later argument as a file or folder.\n"
        "\n"
        "Progress is shown on standard error when it is a terminal.\n"
        "\n"
        "Exit status:\n"
        "  0  every image was decoded\n"
        "  1  some images were not decoded or not found\n"
        "  2  usage error, or nothing to scan\n"
        "  3  the results could not be written\n");
}
