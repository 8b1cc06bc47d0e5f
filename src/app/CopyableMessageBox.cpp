#include "CopyableMessageBox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

namespace
{
// Drops the mnemonic marks of a button caption ("&Yes" shows as "Yes").
QString shownCaption(const QString& caption)
{
    QString shown;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return shown;
}
} // namespace

QString CopyableMessageBox::copiedText() const
{
    const QString rule = QStringLiteral("---------------------------\n");
    QString captions;
    for (const QAbstractButton* button : buttons())
        captions += shownCaption(button->text()) + QStringLiteral("   ");
    return rule + windowTitle() + QLatin1Char('\n') + rule + text() + QLatin1Char('\n') + rule +
           captions + QLatin1Char('\n') + rule;
}

void CopyableMessageBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(copiedText());
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}
