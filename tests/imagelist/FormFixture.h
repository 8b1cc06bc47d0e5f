// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FakeForm.h"

#include <QSettings>

// The fake UI services, also keeping what the fake leaves out: the titles and
// default answers of prompts and the folder browser's titles.
class RecordingUi : public FakeUiServices
{
public:
    QStringList inputTitles, inputDefaults, folderTitles;

    QString browseForFolder(const QString& title, const QString& start) override
    {
        folderTitles << title;
        return FakeUiServices::browseForFolder(title, start);
    }

protected:
    QString showInputBox(const QString& prompt, const QString& title,
                         const QString& defaultText) override
    {
        inputTitles << title;
        inputDefaults << defaultText;
        return FakeUiServices::showInputBox(prompt, title, defaultText);
    }
};

// A window's worth of memory views around the fake UI services.
using TestForm = FakeForm<RecordingUi>;

// Removes every setting of the program (TestEnvironment keeps them away from
// the user's own).
inline void ClearSettings()
{
    QSettings(QStringLiteral("Drovanik"), QStringLiteral("Drovanik")).clear();
}
