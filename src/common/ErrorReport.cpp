// SPDX-License-Identifier: Apache-2.0
#include "ErrorReport.h"

#include "AppConfig.h"

QString ApplicationErrorText(const QString& description, const QString& tag, int line)
{
    return description + QStringLiteral("\r\n") + tag + QStringLiteral("at line ") +
           QString::number(line) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") +
           QLatin1String(AppConfig::SupportEmail);
}

void ShowApplicationError(UiServices& ui, const QString& description, const QString& tag, int line)
{
    ui.messageBox(ApplicationErrorText(description, tag, line), StyleWarning,
                  QStringLiteral("Application Error"));
}
