// SPDX-License-Identifier: Apache-2.0
#include "Scrambler.h"

#include "AppError.h"
#include "UiServices.h"

#include <QByteArrayView>

namespace
{

// Its length counter was a signed 16-bit number.
constexpr int MaxLength = 32767;

QByteArray keyCodes(const QString& key)
{
    // The key's Latin-1 bytes are used. An empty key is refused because the key index below is
    // taken modulo its length.
    const QByteArray codes = key.toLatin1();
    if (codes.isEmpty())
        throw AppError(QStringLiteral("Invalid procedure call or argument"), 5);
    return codes;
}

[[noreturn]] void overflow()
{
    throw AppError(QStringLiteral("Overflow"), 6);
}

int code(const QByteArray& bytes, int i)
{
    // The cast through unsigned char gives bytes 128 to 255 their codes instead of negative
    // values.
    return static_cast<unsigned char>(bytes.at(i));
}

} // namespace

QString ScrambleText(UiServices& ui, const QString& text, const QString& key)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, so a text with many multi-byte characters overflows below
    // 32767 characters.
    if (bytes.size() > MaxLength)
        overflow();
    const QByteArray keys = keyCodes(key);
    QString result;
    result.reserve(bytes.size());
    for (int i = 0, j = 0; i < bytes.size(); ++i) {
        ui.pumpEvents();
        const int k = code(keys, j);
        // The key repeats: with a three-letter key, bytes 0, 3, 6 … use its first letter.
        j = (j + 1) % keys.size();
        int s = code(bytes, i) + k;
        // Example: byte 200 with key code 100 gives 300, less 255 = 45. Unscrambling gives 45 -
        // 100 = -55, plus 255 = 200.
        if (s > 255)
            s -= 255;
        result.append(QChar(static_cast<char16_t>(s)));
    }
    return result;
}

QString UnscrambleText(UiServices& ui, const QString& text, const QString& key)
{
    if (text.size() > MaxLength)
        overflow();
    const QByteArray keys = keyCodes(key);
    QByteArray bytes;
    bytes.reserve(text.size());
    for (int i = 0, j = 0; i < text.size(); ++i) {
        ui.pumpEvents();
        const int c = text.at(i).unicode();
        // Scrambling only produces codes from 1 to 255, so any other character marks an altered
        // record.
        if (c < 1 || c > 255)
            throw AppError(QStringLiteral("The stored list of sample files is damaged."), 5);
        const int k = code(keys, j);
        j = (j + 1) % keys.size();
        int s = c - k;
        if (s < 1)
            s += 255;
        bytes.append(static_cast<char>(s));
    }
    // A wrong key or an edited record can shift bytes into sequences that are not UTF-8, and those
    // are refused here.
    if (!QByteArrayView(bytes).isValidUtf8())
        throw AppError(QStringLiteral("The stored list of sample files is damaged."), 5);
    return QString::fromUtf8(bytes);
}
