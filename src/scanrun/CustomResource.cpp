// SPDX-License-Identifier: Apache-2.0
#include "CustomResource.h"

#include "AppError.h"

#include <QFile>

namespace
{
// Error number thrown with AppError when no resource carries the requested id.
constexpr int ResourceNotFound = 326;
}

QByteArray LoadCustomResource(int id)
{
    // Resources sit under ":/custom/" followed by the id, so id 7 is read from ":/custom/7".
    QFile resource(QStringLiteral(":/custom/%1").arg(id));
    if (!resource.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Resource with identifier '%1' not found").arg(id),
                       ResourceNotFound);
    return resource.readAll();
}
