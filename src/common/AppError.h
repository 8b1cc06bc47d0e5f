// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <stdexcept>

// The one failure type of the program. Helpers whose failures "pass to the
// caller" throw it; trapped routines catch it and show the error report.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString& description, int number = 0)
        : std::runtime_error(description.toStdString()), m_description(description),
          m_number(number)
    {
    }

    QString description() const { return m_description; }
    // Error number where the program tells failures apart (20476 dialog
    // buffer too small, 70 access denied, 76 path not found, 9 index).
    int number() const { return m_number; }

private:
    QString m_description;
    int m_number;
};

namespace ErrorNumber
{
constexpr int SubscriptOutOfRange = 9;
constexpr int PermissionDenied = 70;
constexpr int PathNotFound = 76;
constexpr int DialogBufferTooSmall = 20476;
} // namespace ErrorNumber
