// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// A file-name wildcard as the folder listing takes it: "*" any run of
// characters, "?" one character, letter case ignored. A pattern ending in
// ".*" also takes names without any dot, so "*.*" selects every file.
class NamePattern
{
public:
    explicit NamePattern(const QString& pattern);
    bool matches(const QString& name) const;

private:
    enum class Kind { Everything, Suffix, General };
    static bool globMatch(const QString& pattern, const QString& name);

    Kind m_kind = Kind::General;
    QString m_pattern;
    QString m_suffix; // Kind::Suffix: "*.png" -> ".png"
};
