// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ScanOptions.h"

#include <QByteArray>
#include <QString>

// What the options read so far add up to, beside the options themselves.
struct OptionParse {
    ScanOptions& options;
    bool everyFile = false;
    bool outputGiven = false;
    int stdinUses = 0;
};

enum class OptionTook { Go, Help, Version, Error };

// How an option sets the options; value is empty for one that takes none.
using OptionApply = OptionTook (*)(const QByteArray& value, OptionParse& parse, QString& error);

enum class OptionSection { Engines, Input, Sharing, Output, Decoding, Messages };

// Every option, once, in the order --help shows them: its long name, its
// letter (0: none), the name of its value (nullptr: it takes none), its
// section and help text (lines, without their indent), and how it sets the
// options. Rows without a way to set anything are what --help says of the
// operands. Letters may be bundled as getopt bundles them ("-qj2", "-q0o
// FILE"); a long option's value follows '=' or comes as the next argument.
struct OptionRow {
    const char* name;
    char letter;
    const char* value;
    OptionSection section;
    const char* help;
    OptionApply apply;
};

// The option of that long name ("--output") or letter ('o'); nullptr when
// there is none.
const OptionRow* OptionNamed(const QByteArray& name);
const OptionRow* OptionWithLetter(char letter);

// --help's sections of options, each with its title.
QString OptionsHelp();
