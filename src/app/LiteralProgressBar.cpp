// SPDX-License-Identifier: Apache-2.0
#include "LiteralProgressBar.h"

#include <QRegularExpression>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace
{
constexpr int TextMargin = 6; // pixels kept free at each end of the bar
}

LiteralProgressBar::LiteralProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void LiteralProgressBar::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Screen readers get the bar's number from the bar itself; what is being
    // done ("Processing: ...") reaches them as its description, which tells
    // them of each change. The count a long wait ticks on ("Please wait..
    // 57") shows that the program is alive; read out, it would drown the
    // rest, so they are told of the wait once.
    static const QRegularExpression tick(QStringLiteral("(Please wait\\.\\.) \\d+$"));
    QString description = text;
    description.replace(tick, QStringLiteral("\\1"));
    setAccessibleDescription(description); // tells of a change only
    update();
}

// A long file name would be cut off at both ends of the centred text, losing
// "Processing: " and the waiting count; the middle of the name goes instead.
QString LiteralProgressBar::shownText() const
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, label.width() - 2 * TextMargin);
}

void LiteralProgressBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_ProgressBar, option);
}
