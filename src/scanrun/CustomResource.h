// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>

// The bytes of the program's resource of type "CUSTOM" with this id.
// Throws AppError when the program holds no such resource.
QByteArray LoadCustomResource(int id);
