// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

// Keeps a test away from the user's real settings and folders: settings and
// caches go to a fresh temporary home.
class TestEnvironment
{
public:
    TestEnvironment()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.path() + "/cache"));
        QStandardPaths::setTestModeEnabled(true);
    }
    QString path() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};
