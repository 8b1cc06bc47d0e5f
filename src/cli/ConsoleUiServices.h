#pragma once

#include "UiServices.h"

#include <cstdio>

class ConsoleStatusLine;

// The UI services of the command-line tool: no one to ask, so prompts and
// dialogs answer like a user who cancels, and message boxes become lines on
// the message stream. The closing "Done." is left out; the exit status says it.
class ConsoleUiServices : public UiServices
{
public:
    ConsoleUiServices(FILE* stream, ConsoleStatusLine* progress)
        : m_stream(stream), m_progress(progress)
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

protected:
    MessageAnswer showMessageBox(const QString& text, const QString& title, int style) override;
    QString showInputBox(const QString&, const QString&, const QString&) override { return {}; }

private:
    FILE* m_stream;
    ConsoleStatusLine* m_progress;
};
