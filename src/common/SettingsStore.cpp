// SPDX-License-Identifier: Apache-2.0
#include "SettingsStore.h"

#include "AppError.h"

#include <QSettings>

namespace
{
const QString Group = QStringLiteral("Quelmora");

} // namespace

QString SettingsStore::read(const QString& key, const QString& defaultValue) const
{
    // Both read and write build their own QSettings with the same names and group, so they reach
    // the same store.
    QSettings settings(QStringLiteral("Drovanik"), QStringLiteral("Drovanik"));
    settings.beginGroup(Group);
    const QVariant value = settings.value(key);
    // Only a key never stored gives defaultValue. A stored empty string comes back empty.
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsStore::write(const QString& key, const QString& value)
{
    QSettings settings(QStringLiteral("Drovanik"), QStringLiteral("Drovanik"));
    settings.beginGroup(Group);
    settings.setValue(key, value);
    // Syncing before the status check makes a failed save surface here as an AppError.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw AppError(
            QStringLiteral("Cannot save the setting '%1' in %2").arg(key, settings.fileName()),
            ErrorNumber::PermissionDenied);
}
