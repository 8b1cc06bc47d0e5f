#include "ConsoleUiServices.h"

#include "ConsoleStatusLine.h"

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

MessageAnswer ConsoleUiServices::showMessageBox(const QString& text, const QString& title,
                                                int style)
{
    if (text == QLatin1String("Done."))
        return AnswerOk;
    if (m_progress)
        m_progress->clearLine();
    // The boxes break lines with CR LF or a lone CR; a terminal wants LF.
    QString message = text;
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString line = QStringLiteral("quelmora-scan: ") +
                         (style == StyleWarning ? title + QStringLiteral(": ") : QString()) +
                         message + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), m_stream);
    std::fflush(m_stream);
    return style == StyleYesNo ? AnswerNo : AnswerOk;
}
