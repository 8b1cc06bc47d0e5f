// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMessageBox>

// A message box whose Ctrl+C copies its title, text and buttons as plain
// text, as the Windows message box does, so that a user can paste an error
// report into a mail instead of retyping it.
class CopyableMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // What Ctrl+C puts on the clipboard.
    QString copiedText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A box taller than the screen shows its text in a scrolling area, so
    // its buttons stay on the screen; a box shown before its window centres
    // on the place the window will take.
    void showEvent(QShowEvent* event) override;

private:
    bool scrollTextToFit(const QRect& area);
};
