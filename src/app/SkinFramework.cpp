// SPDX-License-Identifier: Apache-2.0
#include "SkinFramework.h"

#include "AppError.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

namespace
{
QString yesNo(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

void SkinFramework::LoadSkin(const QString& path, const QString& iniFileName)
{
    // The call is logged before anything can throw, so a failed load or apply still shows in
    // calls().
    m_calls << QStringLiteral("LoadSkin(%1, %2)").arg(path, iniFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot load the skin %1: %2").arg(path, file.errorString()),
                       ErrorNumber::PathNotFound);
    // A failed open leaves any earlier style sheet and m_loaded unchanged. A later successful load
    // replaces the sheet.
    m_styleSheet = QString::fromUtf8(file.readAll());
    m_loaded = true;
}

void SkinFramework::setApplyOptions(int options)
{
    m_calls << QStringLiteral("ApplyOptions = %1").arg(options);
    // The options are only stored and logged; ApplyWindow does not read them.
    m_applyOptions = options;
}

void SkinFramework::setAutoApplyNewWindows(bool on)
{
    m_calls << QStringLiteral("AutoApplyNewWindows = ") + yesNo(on);
    m_autoApplyNewWindows = on;
}

void SkinFramework::setAutoApplyNewThreads(bool on)
{
    m_calls << QStringLiteral("AutoApplyNewThreads = ") + yesNo(on);
    m_autoApplyNewThreads = on;
}

void SkinFramework::ApplyWindow(QWidget& window)
{
    m_calls << QStringLiteral("ApplyWindow(%1)").arg(window.objectName());
    if (!m_loaded)
        throw AppError(QStringLiteral("No skin loaded"));
    // With auto-apply on, the sheet goes to the whole application, so other top-level windows get
    // it too. Otherwise, or without an application object, only this window and its children get
    // it.
    if (m_autoApplyNewWindows && qApp)
        qApp->setStyleSheet(m_styleSheet);
    else
        window.setStyleSheet(m_styleSheet);
}
