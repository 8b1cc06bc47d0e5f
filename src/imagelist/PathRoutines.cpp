#include "PathRoutines.h"

QString NormalizeBackslashes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        result.append(text.at(i));
        if (text.at(i) == QLatin1Char('/') && i + 1 < text.size() &&
            text.at(i + 1) == QLatin1Char('/'))
            ++i;
    }
    return result;
}

bool HasUnsupportedChar(const QString& name)
{
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' ||
            code == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}
