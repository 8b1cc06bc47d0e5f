// SPDX-License-Identifier: Apache-2.0
#include "QrDataSegments.h"

#include <ZXing/CharacterSet.h>
#include <ZXing/Content.h>

#include <algorithm>
#include <string_view>

namespace
{

class BitReader
{
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}
    int available() const { return int(m_bytes.size()) * 8 - m_position; }
    // -1 when fewer than `count` bits are left.
    int read(int count)
    {
        if (count > available())
            return -1;
        int value = 0;
        for (int i = 0; i < count; ++i, ++m_position)
            value = value << 1 | ((m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1);
        return value;
    }
    int peek(int count) const
    {
        BitReader copy = *this;
        return copy.read(count);
    }

private:
    const std::vector<std::uint8_t>& m_bytes;
    int m_position = 0;
};

constexpr std::string_view Alphanumerics = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

int CountBits(int mode, int version)
{
    static constexpr int numeric[] = {10, 12, 14}, alphanumeric[] = {9, 11, 13},
                         bytes[] = {8, 16, 16}, doubleByte[] = {8, 10, 12};
    const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    switch (mode) {
    case 1:
        return numeric[range];
    case 2:
        return alphanumeric[range];
    case 4:
        return bytes[range];
    default:
        return doubleByte[range]; // kanji, hanzi
    }
}

bool Numeric(BitReader& bits, int count, ZXing::Content& out)
{
    out.switchEncoding(ZXing::CharacterSet::ISO8859_1);
    for (; count > 0; count -= 3) {
        const int digits = count >= 3 ? 3 : count;
        const int value = bits.read(digits == 3 ? 10 : digits == 2 ? 7 : 4);
        if (value < 0 || value >= (digits == 3 ? 1000 : digits == 2 ? 100 : 10))
            return false;
        const std::string text = std::to_string(value);
        out.append(std::string(digits - text.size(), '0') + text);
    }
    return true;
}

bool Alphanumeric(BitReader& bits, int count, bool gs1, ZXing::Content& out)
{
    out.switchEncoding(ZXing::CharacterSet::ISO8859_1);
    std::string text;
    for (; count > 0; count -= 2) {
        if (count >= 2) {
            const int value = bits.read(11);
            if (value < 0 || value >= 45 * 45)
                return false;
            text += Alphanumerics[value / 45];
            text += Alphanumerics[value % 45];
        } else {
            const int value = bits.read(6);
            if (value < 0 || value >= 45)
                return false;
            text += Alphanumerics[value];
        }
    }
    // In GS1 data "%" is the group separator and "%%" a percent sign.
    if (gs1) {
        std::string unescaped;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '%')
                unescaped += text[i];
            else if (i + 1 < text.size() && text[i + 1] == '%')
                unescaped += '%', ++i;
            else
                unescaped += '\x1d';
        }
        text = unescaped;
    }
    out.append(text);
    return true;
}

bool Bytes(BitReader& bits, int count, ZXing::Content& out)
{
    out.switchEncoding(ZXing::CharacterSet::Unknown);
    if (bits.available() < 8 * count)
        return false;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.push_back(std::uint8_t(bits.read(8)));
    return true;
}

// Kanji and GB 2312 characters come as 13-bit indices into a double-byte table.
bool DoubleByte(BitReader& bits, int count, bool kanji, ZXing::Content& out)
{
    out.switchEncoding(kanji ? ZXing::CharacterSet::Shift_JIS : ZXing::CharacterSet::GB2312);
    if (bits.available() < 13 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const int value = bits.read(13);
        const int lead = kanji ? 0xC0 : 0x60;
        int assembled = (value / lead) << 8 | value % lead;
        if (kanji)
            assembled += assembled < 0x1F00 ? 0x8140 : 0xC140;
        else
            assembled += assembled < 0xA00 ? 0xA1A1 : 0xA6A1;
        out.push_back(std::uint8_t(assembled >> 8));
        out.push_back(std::uint8_t(assembled));
    }
    return true;
}

int EciValue(BitReader& bits)
{
    const int first = bits.read(8);
    if (first < 0)
        return -1;
    if ((first & 0x80) == 0)
        return first & 0x7f;
    if ((first & 0xc0) == 0x80) {
        const int second = bits.read(8);
        return second < 0 ? -1 : (first & 0x3f) << 8 | second;
    }
    if ((first & 0xe0) == 0xc0) {
        const int rest = bits.read(16);
        return rest < 0 ? -1 : (first & 0x1f) << 16 | rest;
    }
    return -1;
}

} // namespace

std::optional<std::string> DecodeDataSegments(const std::vector<std::uint8_t>& codewords,
                                              int version, std::string* bytes, int* eci)
{
    int firstEci = -1;
    BitReader bits(codewords);
    ZXing::Content content;
    bool gs1 = false;
    // The stream ends at a terminator (four zero bits) or with the symbol,
    // which may cut the terminator short.
    while (bits.available() > 0 && bits.peek(std::min(4, bits.available())) != 0) {
        const int mode = bits.read(4);
        switch (mode) {
        case 0x5: // FNC1 in first position: GS1 data
            gs1 = true;
            break;
        case 0x9: // FNC1 in second position, with an application indicator
            if (!content.empty() || bits.read(8) < 0)
                return std::nullopt;
            gs1 = true;
            break;
        case 0x3: // structured append: position and parity, not text
            if (bits.read(16) < 0)
                return std::nullopt;
            break;
        case 0x7: {
            const int eci = EciValue(bits);
            if (eci < 0)
                return std::nullopt;
            content.switchEncoding(ZXing::ECI(eci));
            if (firstEci < 0)
                firstEci = eci;
            break;
        }
        case 0xD: { // GB 2312, subset 1 only
            const int subset = bits.read(4);
            const int count = bits.read(CountBits(mode, version));
            if (subset != 1 || count < 0 || !DoubleByte(bits, count, false, content))
                return std::nullopt;
            break;
        }
        case 0x1:
        case 0x2:
        case 0x4:
        case 0x8: {
            const int count = bits.read(CountBits(mode, version));
            if (count < 0)
                return std::nullopt;
            const bool ok = mode == 1   ? Numeric(bits, count, content)
                            : mode == 2 ? Alphanumeric(bits, count, gs1, content)
                            : mode == 4 ? Bytes(bits, count, content)
                                        : DoubleByte(bits, count, true, content);
            if (!ok)
                return std::nullopt;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    if (bytes)
        bytes->assign(content.bytes.begin(), content.bytes.end());
    if (eci)
        *eci = firstEci;
    return content.utf8();
}
