// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QStyledItemDelegate>

// Shows a cell's whole text as its tooltip, since a column narrower than
// the text shows only part of it; a text wider than the screen is broken
// into lines that fit it. A results row also names its image's full path.
// A cell without text leaves the list's own tooltip.
class WholeTextToolTips : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
