// SPDX-License-Identifier: Apache-2.0
#include "HomePageDraw.h"

#include "AppConfig.h"
#include "AppError.h"
#include "UiServices.h"

#include <QUrl>

namespace
{
constexpr int LuckyNumber = 7;
}

int HomePageDrawNumber(double random)
{
    // Truncation maps [0, 1) onto 0..99 before one is added; for example 0.065 gives 6 and then 7,
    // the number that opens the page.
    return static_cast<int>(random * 100) + 1;
}

void OpenHomePageAtRandom(UiServices& ui)
{
    if (HomePageDrawNumber(ui.randomDraw()) != LuckyNumber)
        return;
    const QUrl page(QString::fromLatin1(AppConfig::HomePage));
    if (!ui.openUrl(page))
        throw AppError(QStringLiteral("Cannot open %1 in the web browser").arg(page.toString()));
}
