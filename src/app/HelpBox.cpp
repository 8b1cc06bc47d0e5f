// SPDX-License-Identifier: Apache-2.0
#include "HelpBox.h"

#include "AppConfig.h"
#include "ErrorReport.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "QuelmoraVersion.h"

// Joins fixed paragraphs and the two addresses from AppConfig, each address appended as Latin-1
// text; the separators are kept exactly as written, \r\r in two places and \r\n\r\n in one.
QString HelpBoxText()
{
    return QStringLiteral("This software currently works with PNG, GIF, BMP and JPG formats. "
                          "Files in other formats should be converted to one of these three "
                          "formats first.") +
           QStringLiteral("\r\r") +
           QStringLiteral("If the software does not produce results, you may need to download "
                          "and install the latest .NET Framework found at: ") +
           QLatin1String(AppConfig::RuntimeDownloadPage) + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Please note that filenames should be standard abc123 characters. "
                          "Arabic or accented characters (for example) do not work with this "
                          "software so you may need to rename files to 1.png 2.png 3.png etc.") +
           QStringLiteral("\r\r") + QStringLiteral("Questions? Please contact Team Drovanik at ") +
           QLatin1String(AppConfig::ContactPage);
}

void PushButton4_Click(FormContext& form)
{
    // The box is shown through the trap, which carries the help box's location tag, so whatever
    // StatementTrap does with a failing statement applies to showing the box.
    StatementTrap trap(form.ui, QLatin1String(LocationTag::HelpBox));
    // The version goes on a line of its own after the historical text, which
    // stays as it always was.
    trap.run(100, [&] {
        // QUELMORA_VERSION has to be a string literal: it is joined to "\r\n\r\nVersion " at
        // compile time as adjacent literals.
        form.ui.messageBox(HelpBoxText() + QStringLiteral("\r\n\r\nVersion " QUELMORA_VERSION),
                           StylePlain);
    });
}
