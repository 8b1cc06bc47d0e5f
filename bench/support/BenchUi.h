// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "UiServices.h"

#include <QCoreApplication>

// UI services for a benchmark: events run as in the window, nothing asks.
class BenchUi : public UiServices
{
public:
    // Collects the text of every message box in the order shown, so a benchmark can count the
    // reports or check them.
    QStringList boxes;

    QStringList openFileDialog(const FileDialogRequest&) override { return {}; }
    QString saveFileDialog(const FileDialogRequest&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    // Really processes pending Qt events, so work that waits on the event loop still runs.
    void pumpEvents() override { QCoreApplication::processEvents(); }
    bool clearClipboard() override { return false; }
    bool setClipboardText(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
    // A fixed draw keeps runs repeatable.
    double randomDraw() override { return 0.5; }

protected:
    // Shows nothing: it records the text and answers OK, so no run ever stops to wait for a
    // person.
    MessageAnswer showMessageBox(const QString& text, const QString&, int) override
    {
        boxes << text;
        return AnswerOk;
    }
    QString showInputBox(const QString&, const QString&, const QString&) override { return {}; }
};
