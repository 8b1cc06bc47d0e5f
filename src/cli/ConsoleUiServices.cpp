// SPDX-License-Identifier: Apache-2.0
#include "ConsoleUiServices.h"

#include "ConsoleStatusLine.h"
#include "MessageChannel.h"

#include <QCoreApplication>
#include <QRandomGenerator>

void ConsoleUiServices::pumpEvents()
{
    QCoreApplication::processEvents();
}

double ConsoleUiServices::randomDraw()
{
    return QRandomGenerator::global()->generateDouble();
}

// "Done." is answered Ok silently. Warnings are counted as error reports and get their title in
// front; other styles print only the text. A yes/no box is answered No, like a user who declines;
// every other box gets Ok.
MessageAnswer ConsoleUiServices::showMessageBox(const QString& text, const QString& title,
                                                int style)
{
    if (text == QLatin1String("Done."))
        return AnswerOk;
    if (style == StyleWarning)
        ++m_errorReports;
    // The progress line is erased first so the message starts at column 0 on its own line.
    if (m_progress)
        m_progress->clearLine();
    // The boxes break lines with CR LF or a lone CR; a terminal wants LF.
    QString message = text;
    // CR LF must be replaced before a lone CR, or each "\r\n" would become two line breaks.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_messages.error((style == StyleWarning ? title + QStringLiteral(": ") : QString()) + message);
    return style == StyleYesNo ? AnswerNo : AnswerOk;
}
