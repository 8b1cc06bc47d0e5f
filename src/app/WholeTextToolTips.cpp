// SPDX-License-Identifier: Apache-2.0
#include "WholeTextToolTips.h"

#include "WidgetViews.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

namespace
{
// Room the tooltip's frame and margins take beside its text.
constexpr int FrameRoom = 24;

// Each line of text broken into lines no wider than width; where a line has
// no place to break (a long path or name), it breaks between characters.
QString wrapped(const QString& text, const QFont& font, int width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

// A results row made from an image names the image's full path, which the
// row itself may show as a file name alone: the first cell's tip is the path
// (it ends in the name), any other cell's tip names it below the cell's text.
QString withImagePath(const QString& text, const QModelIndex& index)
{
    const QString image = index.siblingAtColumn(0).data(TreeResultsList::ImagePathRole).toString();
    if (image.isEmpty() || image == text)
        return text;
    if (index.column() == 0)
        return image;
    return text + QStringLiteral("\n\nFile: ") + image;
}
} // namespace

bool WholeTextToolTips::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QString text = index.isValid() ? index.data(Qt::DisplayRole).toString() : QString();
    if (event->type() != QEvent::ToolTip || text.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // A long text is wrapped to the screen rather than running off it.
    const QScreen* screen = QGuiApplication::screenAt(event->globalPos());
    if (!screen)
        screen = view->screen();
    const int width = screen->availableGeometry().width() - FrameRoom;
    const QString lines = wrapped(withImagePath(text, index), QToolTip::font(), qMax(width, 1));
    // File names and decoded texts are never read as markup.
    const QString shown =
        Qt::mightBeRichText(lines) ? Qt::convertFromPlainText(lines, Qt::WhiteSpaceNoWrap) : lines;
    QToolTip::showText(event->globalPos(), shown, view->viewport(), option.rect);
    return true;
}
