// SPDX-License-Identifier: Apache-2.0
#include "PathBytes.h"

#include <QList>
#include <QStringDecoder>
#include <climits>
#include <unistd.h>

namespace
{
// Falls back to "/" when getcwd fails. The buffer starts as PATH_MAX zero bytes, so cutting at the
// first NUL leaves just the folder's name.
QByteArray CurrentFolder()
{
    QByteArray folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), size_t(folder.size())))
        return QByteArray("/");
    folder.truncate(int(qstrlen(folder.constData())));
    return folder;
}

// Length of the valid UTF-8 sequence starting at i, 0 when none.
int Utf8Length(const QByteArray& bytes, int i)
{
    const auto b = [&](int k) { return static_cast<unsigned char>(bytes.at(k)); };
    const unsigned char c = b(i);
    int length;
    unsigned min;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        length = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0)
        length = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0)
        length = 4, min = 0x10000;
    else
        return 0;
    // A lead byte whose continuation bytes run past the end counts as invalid, so a truncated
    // sequence is never read out of bounds.
    if (i + length > bytes.size())
        return 0;
    // 0x7F >> length keeps only the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. For C3 A9 the code is (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so
    // the length is 2.
    unsigned code = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum of 0x80), values past
    // U+10FFFF, and UTF-16 surrogates.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

// Works only on the text: links are not resolved, and ".." at the root is dropped. "/a/../../b"
// gives "/b", and a relative "x" under "/home" gives "/home/x".
QByteArray AbsoluteCleanPath(const QByteArray& path)
{
    const QByteArray full = path.startsWith('/') ? path : CurrentFolder() + '/' + path;
    QList<QByteArray> parts;
    for (const QByteArray& part : full.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    QByteArray clean;
    for (const QByteArray& part : parts)
        clean += '/' + part;
    return clean.isEmpty() ? QByteArray("/") : clean;
}

QByteArray FileNameOfBytes(const QByteArray& path)
{
    // Without a slash, lastIndexOf gives -1, so the whole path is returned. A trailing "/" gives
    // an empty name.
    return path.mid(path.lastIndexOf('/') + 1);
}

bool IsValidUtf8(const QByteArray& bytes)
{
    // An empty array is valid.
    for (int i = 0; i < bytes.size();) {
        const int n = Utf8Length(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

QByteArray EscapedForTerminal(const QByteArray& bytes)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size());
    for (int i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes.at(i));
        const int n = Utf8Length(bytes, i);
        // An invalid lead byte is escaped alone, and decoding starts again at the next byte. Its
        // stray continuation bytes are then escaped one by one too.
        if (n == 0 || c < 0x20 || c == 0x7F) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\r')
                out += "\\r";
            else
                out += QByteArray("\\x") + hex[c >> 4] + hex[c & 15];
            ++i;
            continue;
        }
        // The C1 controls U+0080..U+009F are encoded as C2 80..C2 9F, so they are caught here
        // before the bidi test.
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(bytes.at(i + 1)) < 0xA0) {
            const auto code = static_cast<unsigned char>(bytes.at(i + 1));
            out += QByteArray("\\u00") + hex[code >> 4] + hex[code & 15];
            i += 2;
            continue;
        }
        // A bidi control turns what follows it around on the screen: a name
        // or code could show as another.
        const auto b = [&](int k) { return static_cast<unsigned char>(bytes.at(i + k)); };
        // Every listed bidi control is a two- or three-byte sequence. A four-byte character gets
        // 0, which is never a bidi control, and is copied through.
        const char16_t code =
            n == 2   ? char16_t(((c & 0x1F) << 6) | (b(1) & 0x3F))
            : n == 3 ? char16_t(((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F))
                     : 0;
        if (IsBidiControl(code)) {
            out += QByteArray("\\u") + hex[code >> 12] + hex[(code >> 8) & 15] +
                   hex[(code >> 4) & 15] + hex[code & 15];
            i += n;
            continue;
        }
        out += bytes.mid(i, n);
        i += n;
    }
    return out;
}
