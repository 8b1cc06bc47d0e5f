// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "UiServices.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>
#include <functional>

// Scripted UI services: records every box and answers prompts and dialogs
// from queues. An empty queue answers like a user who cancels (No for Yes/No).
class FakeUiServices : public UiServices
{
public:
    struct Box {
        QString text;
        QString title;
        int style;
    };

    QList<Box> boxes;
    QList<FileDialogRequest> dialogRequests;
    QStringList folderStarts;
    QList<QUrl> openedUrls;

    QQueue<MessageAnswer> messageAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QStringList> openAnswers;
    QQueue<QString> saveAnswers;
    QQueue<QString> folderAnswers;
    QQueue<double> draws;

    QString clipboard;
    bool clipboardHasText = false;
    int clipboardFailures = 0; // attempts that fail before one succeeds
    int clipboardAttempts = 0;
    int pumps = 0;
    // Runs on every event pump, so a test can act "in the middle" of an operation.
    std::function<void()> onPump;
    // Runs as each message box opens, before it is recorded, with its text.
    std::function<void(const QString&)> onBox;

    QStringList inputPrompts;

    QStringList openFileDialog(const FileDialogRequest& request) override
    {
        dialogRequests << request;
        return openAnswers.isEmpty() ? QStringList() : openAnswers.dequeue();
    }
    QString saveFileDialog(const FileDialogRequest& request) override
    {
        dialogRequests << request;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    QString browseForFolder(const QString&, const QString& start) override
    {
        folderStarts << start;
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }
    bool clearClipboard() override
    {
        if (!attemptClipboard())
            return false;
        clipboard.clear();
        clipboardHasText = false;
        return true;
    }
    bool setClipboardText(const QString& text) override
    {
        if (!attemptClipboard())
            return false;
        clipboard = text;
        clipboardHasText = true;
        return true;
    }
    bool openUrl(const QUrl& url) override
    {
        openedUrls << url;
        return true;
    }
    double randomDraw() override { return draws.isEmpty() ? 0.0 : draws.dequeue(); }

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Box& box : boxes)
            texts << box.text;
        return texts;
    }

protected:
    MessageAnswer showMessageBox(const QString& text, const QString& title, int style) override
    {
        if (onBox)
            onBox(text);
        boxes << Box{text, title, style};
        if (style == StyleYesNo)
            return messageAnswers.isEmpty() ? AnswerNo : messageAnswers.dequeue();
        return AnswerOk;
    }
    QString showInputBox(const QString& prompt, const QString&, const QString&) override
    {
        inputPrompts << prompt;
        return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
    }

private:
    bool attemptClipboard()
    {
        ++clipboardAttempts;
        if (clipboardFailures > 0) {
            --clipboardFailures;
            return false;
        }
        return true;
    }
};
