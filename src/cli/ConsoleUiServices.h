// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "UiServices.h"

class ConsoleStatusLine;
class MessageChannel;

// The UI services of the command-line tool: no one to ask, so prompts and
// dialogs answer like a user who cancels, and message boxes become lines on
// the message channel. The closing "Done." is left out; the exit status says
// it. Error reports are counted, since they change the exit status.
class ConsoleUiServices : public UiServices
{
public:
    ConsoleUiServices(MessageChannel& messages, ConsoleStatusLine* progress)
        : m_messages(messages), m_progress(progress)
    {
    }

    QStringList openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void pumpEvents() override;
    bool clearClipboard() override { return false; }
    bool setClipboardText(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
    double randomDraw() override;

    // How many error reports ("Application Error" boxes) were shown.
    int errorReports() const { return m_errorReports; }

protected:
    MessageAnswer showMessageBox(const QString& text, const QString& title, int style) override;
    QString showInputBox(const QString&, const QString&, const QString&) override { return {}; }

private:
    MessageChannel& m_messages;
    ConsoleStatusLine* m_progress;
    int m_errorReports = 0;
};
