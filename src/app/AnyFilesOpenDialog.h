// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFileDialog>

// The open dialog of "Add Image File(s)": it takes the names the user types
// whether or not such files exist, several at once ("a.png" "b.png", also
// full paths from different folders), and lets several files be picked in
// its lists. Qt's own multi-file mode refuses a missing name, and a desktop's
// native dialog might too, so this is always Qt's own dialog.
class AnyFilesOpenDialog : public QFileDialog
{
    Q_OBJECT
public:
    AnyFilesOpenDialog(QWidget* parent, const QString& caption, bool multiSelect);

    // The files the dialog was accepted with, as full paths in their order.
    QStringList chosenFiles() const { return m_chosen; }

public slots:
    void accept() override;

private:
    QStringList typedFiles() const;

    QStringList m_chosen;
};
