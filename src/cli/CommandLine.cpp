// SPDX-License-Identifier: Apache-2.0
#include "CommandLine.h"

#include "OptionTable.h"

// Each argument is an input, "--", or one group of options. A group's options are collected in
// given and applied only once the whole group has parsed, so in "-qx" the unknown x stops the run
// before q takes effect. Help or Version returns at the first such option, leaving later arguments
// unread. The checks after the loop need every argument seen.
CommandLineVerdict ParseCommandLine(int argc, char* argv[], ScanOptions& options, QString& error)
{
    OptionParse parse{options};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Before "--", a lone "-" and anything not starting with '-' are inputs; after it, every
        // argument is one, including names that start with '-'.
        if (optionsEnded || arg == "-" || !arg.startsWith('-')) {
            if (arg.isEmpty()) {
                // An empty name would otherwise stand for the current folder.
                error = QStringLiteral("An empty name is neither a file nor a folder.");
                return CommandLineVerdict::UsageError;
            }
            // Only a "-" before "--" stands for standard input; a "-" after "--" is a file named
            // "-". Both flags of the Input are set from list.
            const bool list = arg == "-" && !optionsEnded;
            // Every claim on standard input is counted, also through --files-from, so two of them
            // can be refused after all arguments are read.
            if (list)
                ++parse.stdinUses;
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
            const OptionRow* option;
            QByteArray value;
        };
        QList<Given> given;
        // Takes the next argument as the value and advances i, so the outer loop skips it; "-o -x"
        // thus gives -o the value "-x".
        const auto valueFromNext = [&](const OptionRow* option, const QString& spelled) {
            if (i + 1 >= argc) {
                error = QStringLiteral("%1 needs a value.").arg(spelled);
                return false;
            }
            given << Given{option, QByteArray(argv[++i])};
            return true;
        };
        if (arg.startsWith("--")) {
            const int eq = arg.indexOf('=');
            // indexOf finds the first '=', so "--name=a=b" gives the value "a=b"; without '=', the
            // whole argument is the name.
            const QByteArray spelled = eq > 0 ? arg.left(eq) : arg;
            const OptionRow* option = OptionNamed(spelled);
            if (!option) {
                error = QStringLiteral("unknown option %1").arg(QString::fromLocal8Bit(spelled));
                return CommandLineVerdict::UsageError;
            }
            // "--name=" on an option without a value is refused, even with an empty value.
            if (eq > 0 && !option->value) {
                error = QStringLiteral("%1 takes no value.").arg(QString::fromLocal8Bit(spelled));
                return CommandLineVerdict::UsageError;
            }
            if (eq > 0)
                given << Given{option, arg.mid(eq + 1)};
            else if (!option->value)
                given << Given{option, QByteArray()};
            else if (!valueFromNext(option, QString::fromLocal8Bit(spelled)))
                return CommandLineVerdict::UsageError;
        } else {
            // Letters are read left to right: in "-qj2", q takes no value and j takes "2", the
            // rest of the argument.
            for (int k = 1; k < arg.size(); ++k) {
                const OptionRow* option = OptionWithLetter(arg.at(k));
                const QString spelled = QStringLiteral("-%1").arg(QLatin1Char(arg.at(k)));
                if (!option) {
                    error = QStringLiteral("unknown option %1").arg(spelled);
                    return CommandLineVerdict::UsageError;
                }
                if (!option->value) {
                    given << Given{option, QByteArray()};
                } else if (k + 1 < arg.size()) {
                    // Once a letter takes the rest as its value, no further letters of this
                    // argument are read.
                    given << Given{option, arg.mid(k + 1)}; // the rest is its value
                    break;
                } else if (!valueFromNext(option, spelled)) {
                    return CommandLineVerdict::UsageError;
                }
            }
        }
        // The group's options are applied in the order given; the first one that does not answer
        // Go decides the verdict.
        for (const Given& one : given) {
            switch (one.option->apply(one.value, parse, error)) {
            case OptionTook::Go:
                break;
            case OptionTook::Help:
                return CommandLineVerdict::Help;
            case OptionTook::Version:
                return CommandLineVerdict::Version;
            case OptionTook::Error:
                return CommandLineVerdict::UsageError;
            }
        }
    }
    // Clearing the extensions leaves none to match, which the folder walk takes as every file.
    if (parse.everyFile)
        options.extensions.clear();
    // Checked after the loop because the second use of standard input may come before or after the
    // first.
    if (parse.stdinUses > 1) {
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

// The exit-status list is written out by hand, so it must be kept in step with ExitStatus in
// CommandLine.h.
QString UsageText()
{
    QString text = QStringLiteral(
        "Usage: quelmora-scan [OPTION]... IMAGE_OR_FOLDER...\n"
        "       quelmora-scan [OPTION]... --files-from LIST\n"
        "\n"
        "Reads the QR and Micro QR codes of image files and prints each code's data.\n"
        "Folders are searched with all their subfolders. Images are decoded in\n"
        "parallel by worker processes that share one queue; the results keep the\n"
        "order of the input.\n");
    text += OptionsHelp();
    return text +
           QStringLiteral(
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
