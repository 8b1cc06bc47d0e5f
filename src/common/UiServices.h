// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Message box styles and answers, numbered as the program has always used them.
enum MessageStyle { StylePlain = 0, StyleYesNo = 4, StyleWarning = 48 };
enum MessageAnswer { AnswerOk = 1, AnswerYes = 6, AnswerNo = 7 };

// One file dialog showing, as the window's file dialog asks for it.
struct FileDialogRequest {
    QString title;
    QString qtFilter;    // "All Pictures (*.bmp *.jpg)"
    QString initialName; // name proposed in the name box
    bool multiSelect = false;
};

// Everything that blocks on the user or leaves the process goes through here,
// so subsystem code runs headless in tests and in the command-line tool.
class UiServices
{
public:
    virtual ~UiServices() = default;

    // Caption of every box and prompt without a title of its own.
    QString applicationTitle() const { return m_applicationTitle; }
    void setApplicationTitle(const QString& title) { m_applicationTitle = title; }

    // An empty title means the application title.
    MessageAnswer messageBox(const QString& text, int style = StylePlain,
                             const QString& title = QString())
    {
        return showMessageBox(text, title.isEmpty() ? m_applicationTitle : title, style);
    }
    // Returns the typed text; the empty text when cancelled.
    QString inputBox(const QString& prompt, const QString& defaultText,
                     const QString& title = QString())
    {
        return showInputBox(prompt, title.isEmpty() ? m_applicationTitle : title, defaultText);
    }

    // Chosen paths in the dialog's order; empty when cancelled.
    virtual QStringList openFileDialog(const FileDialogRequest& request) = 0;
    // Chosen path; empty when cancelled.
    virtual QString saveFileDialog(const FileDialogRequest& request) = 0;
    // Picked folder; empty when cancelled. start is preselected when not empty.
    virtual QString browseForFolder(const QString& title, const QString& start) = 0;

    // Lets pending window events run.
    virtual void pumpEvents() = 0;

    // One attempt each; false when the clipboard could not be had.
    virtual bool clearClipboard() = 0;
    virtual bool setClipboardText(const QString& text) = 0;

    // Hands a web address or a folder to the desktop; false when refused.
    virtual bool openUrl(const QUrl& url) = 0;

    // Seeds the generator from the clock, then draws a number in [0, 1).
    virtual double randomDraw() = 0;

protected:
    virtual MessageAnswer showMessageBox(const QString& text, const QString& title, int style) = 0;
    virtual QString showInputBox(const QString& prompt, const QString& title,
                                 const QString& defaultText) = 0;

private:
    QString m_applicationTitle = QStringLiteral("Quelmora");
};
