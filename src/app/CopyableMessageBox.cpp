// SPDX-License-Identifier: Apache-2.0
#include "CopyableMessageBox.h"

#include "FrameMargins.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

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

void CopyableMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QRect area = shownOn->availableGeometry();
    const bool shrunk = scrollTextToFit(area);
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible()) {
        const QRect ownerFrame = owner->geometry().marginsAdded(ExpectedFrameMargins(*owner));
        PlaceFrame(*this, ownerFrame.center(), area);
    } else if (shrunk) {
        PlaceFrame(*this, owner ? owner->frameGeometry().center() : area.center(), area);
    }
}

bool CopyableMessageBox::scrollTextToFit(const QRect& area)
{
    const QMargins frame = ExpectedFrameMargins(*this);
    // The size the box fixed for itself: a window not yet on the screen may
    // report its new size only later.
    const int excess = minimumHeight() + frame.top() + frame.bottom() - area.height();
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    const int index = label && grid ? grid->indexOf(label) : -1;
    if (excess <= 0 || index < 0)
        return false;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    // The text's place at the size the box fixed for itself.
    const QSize boxSize = minimumSize();
    grid->setGeometry(QRect(QPoint(0, 0), boxSize));
    const QSize text = label->size();
    grid->removeWidget(label);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("MessageTextScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(label);
    // The box sizes itself by its parts' least sizes: the text keeps its
    // width, with room for the bar, and gives up the height it lacks.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroller);
    const int least = 3 * label->fontMetrics().lineSpacing();
    const int shown = qMax(least, text.height() - excess);
    scroller->setMinimumSize(text.width() + bar, shown);
    const QSize fixed = boxSize + QSize(bar, shown - text.height());
    grid->addWidget(scroller, row, column, rows, columns);
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &relayout);
    setFixedSize(fixed);
    return true;
}
