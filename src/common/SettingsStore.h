// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The per-user settings: organisation and application "Drovanik", group
// "Quelmora". Every write is synced at once.
class SettingsStore
{
public:
    QString read(const QString& key, const QString& defaultValue) const;
    // Throws AppError when the store cannot be written.
    void write(const QString& key, const QString& value);
};
