// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "UiServices.h"

#include <QPointer>
#include <QWidget>

// The UI services on real Qt dialogs, each modal on the main window.
class QtUiServices : public UiServices
{
public:
    explicit QtUiServices(QWidget* owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget* owner) { m_owner = owner; }

    QStringList openFileDialog(const FileDialogRequest& request) override;
    QString saveFileDialog(const FileDialogRequest& request) override;
    QString browseForFolder(const QString& title, const QString& start) override;
    void pumpEvents() override;
    bool clearClipboard() override;
    bool setClipboardText(const QString& text) override;
    bool openUrl(const QUrl& url) override;
    double randomDraw() override;

    // Message texts use CR LF, CR or LF between lines; Qt breaks lines at LF only.
    static QString displayText(const QString& text);

protected:
    MessageAnswer showMessageBox(const QString& text, const QString& title, int style) override;
    QString showInputBox(const QString& prompt, const QString& title,
                         const QString& defaultText) override;

private:
    QPointer<QWidget> m_owner;
};
