// SPDX-License-Identifier: Apache-2.0
#include "ToolResultText.h"

#include "AppError.h"
#include "FileHelpers.h"

#include <QFile>
#include <QStringDecoder>

namespace
{
// Stateless means each decode call stands alone, and a leading byte-order mark is kept in the text
// rather than dropped.
constexpr auto DecodeFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The text when the bytes are valid in the encoding, else a null string.
QString DecodeStrictly(QStringDecoder decoder, const QByteArray& bytes)
{
    if (!decoder.isValid())
        return QString();
    QString text = decoder.decode(bytes);
    // Any invalid byte sequence sets the error, so the caller moves on to the next encoding.
    if (decoder.hasError())
        return QString();
    // Empty bytes can decode to a null string, which callers read as failure; an empty non-null
    // string keeps "valid but empty" apart.
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

} // namespace

QString DecodeToolBytes(const QByteArray& bytes)
{
    QString text = DecodeStrictly(QStringDecoder(QStringConverter::Utf8, DecodeFlags), bytes);
    if (!text.isNull())
        return text;
    // Japanese encoders write Shift_JIS byte data; zbar passes Kanji-mode
    // segments on as Shift_JIS too.
    text = DecodeStrictly(QStringDecoder("Shift_JIS", DecodeFlags), bytes);
    if (!text.isNull())
        return text;
    // Latin-1 gives every byte a character, so this last choice never fails.
    return QString::fromLatin1(bytes);
}

QString WithCrLfLineEnds(const QString& text)
{
    // Only text whose last line ends in a bare LF is changed; text ending in CR LF or without a
    // final newline comes back as it is.
    if (!text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1String("\r\n")))
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // An LF already after a CR is not doubled: "a\nb\n" becomes "a\r\nb\r\n".
        if (c == QLatin1Char('\n') && (i == 0 || text.at(i - 1) != QLatin1Char('\r')))
            result.append(QLatin1Char('\r'));
        result.append(c);
    }
    return result;
}

QString ReadToolResult(const QString& path)
{
    return WithCrLfLineEnds(ReadWholeFile(path, DecodeToolBytes));
}

QString ToolResultOfBytes(const QByteArray& bytes)
{
    return WithCrLfLineEnds(WholeFileText(bytes, DecodeToolBytes));
}

QString ToolResultLine(QString text)
{
    // "QR-Code:hi\r\n" becomes "hi ", one line for one table cell.
    text.remove(QStringLiteral("QR-Code:"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}
