// SPDX-License-Identifier: Apache-2.0
#include "DecodedCode.h"

#include "QrLayout.h"

#include <ZXing/CharacterSet.h>
#include <ZXing/Content.h>

#include <cerrno>
#include <iconv.h>
#include <iterator>

namespace
{

// Gives the name used for zxing's guessed character set; Unknown and CharsetCount fall through to
// an empty name.
const char* NameOf(ZXing::CharacterSet set)
{
    using CS = ZXing::CharacterSet;
    switch (set) {
    case CS::ASCII:
        return "ASCII";
    case CS::ISO8859_1:
        return "ISO-8859-1";
    case CS::ISO8859_2:
        return "ISO-8859-2";
    case CS::ISO8859_3:
        return "ISO-8859-3";
    case CS::ISO8859_4:
        return "ISO-8859-4";
    case CS::ISO8859_5:
        return "ISO-8859-5";
    case CS::ISO8859_6:
        return "ISO-8859-6";
    case CS::ISO8859_7:
        return "ISO-8859-7";
    case CS::ISO8859_8:
        return "ISO-8859-8";
    case CS::ISO8859_9:
        return "ISO-8859-9";
    case CS::ISO8859_10:
        return "ISO-8859-10";
    case CS::ISO8859_11:
        return "ISO-8859-11";
    case CS::ISO8859_13:
        return "ISO-8859-13";
    case CS::ISO8859_14:
        return "ISO-8859-14";
    case CS::ISO8859_15:
        return "ISO-8859-15";
    case CS::ISO8859_16:
        return "ISO-8859-16";
    case CS::Cp437:
        return "CP437";
    case CS::Cp1250:
        return "windows-1250";
    case CS::Cp1251:
        return "windows-1251";
    case CS::Cp1252:
        return "windows-1252";
    case CS::Cp1256:
        return "windows-1256";
    case CS::Shift_JIS:
        return "Shift_JIS";
    case CS::Big5:
        return "Big5";
    case CS::GB2312:
        return "GB2312";
    case CS::GB18030:
        return "GB18030";
    case CS::EUC_JP:
        return "EUC-JP";
    case CS::EUC_KR:
        return "EUC-KR";
    case CS::UnicodeBig:
        return "UTF-16BE";
    case CS::UTF8:
        return "UTF-8";
    case CS::BINARY:
        return "binary";
    case CS::Unknown:
    case CS::CharsetCount:
        break;
    }
    return "";
}

// The character sets ISO/IEC 18004 assigns ECI numbers to.
std::string EciCharset(int eci)
{
    // Indexed by ECI number: 0 and 2 both give CP437, 1 and 3 give ISO-8859-1, and 14 and 19 give
    // an empty name.
    static const char* const sets[] = {
        "CP437",       "ISO-8859-1",   "CP437",        "ISO-8859-1",   "ISO-8859-2",
        "ISO-8859-3",  "ISO-8859-4",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",
        "ISO-8859-8",  "ISO-8859-9",   "ISO-8859-10",  "ISO-8859-11",  "",
        "ISO-8859-13", "ISO-8859-14",  "ISO-8859-15",  "ISO-8859-16",  "",
        "Shift_JIS",   "windows-1250", "windows-1251", "windows-1252", "windows-1256",
        "UTF-16BE",    "UTF-8",        "ASCII",        "Big5",         "GB18030",
        "EUC-KR"};
    // The table has 31 entries, 0 to 30; for example ECI 26 gives "UTF-8" and ECI 30 gives
    // "EUC-KR".
    if (eci >= 0 && eci < int(std::size(sets)))
        return sets[eci];
    if (eci == 170)
        return "ASCII";
    if (eci == 899)
        return "binary";
    // Any other number is named by itself, so 42 gives "ECI 42".
    return "ECI " + std::to_string(eci);
}

// Accepts only strict UTF-8: a cut-off sequence, a stray continuation byte, an overlong form, a
// surrogate or a code point past 0x10FFFF each give false.
bool ValidUtf8(const std::string& bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The number of continuation bytes comes from the lead byte's high bits. For example, 0xE2
        // masked with 0xF0 is 0xE0, which means two more bytes; 0x80 to 0xBF and 0xF8 and above
        // give -1.
        int more = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : -1;
        // Leads 0xC0 and 0xC1 could only start overlong two-byte forms. The last continuation
        // byte, at i + more, must lie inside the string.
        if (more < 0 || (more == 1 && c < 0xC2) || i + std::size_t(more) >= bytes.size())
            return false;
        // 0x3F >> more keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        unsigned code = more == 0 ? c : c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const auto t = static_cast<unsigned char>(bytes[i + std::size_t(k)]);
            if ((t & 0xC0) != 0x80)
                return false;
            // For E2 82 AC: 0x2 becomes 0x82 and then 0x20AC.
            code = code << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode's end.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += std::size_t(more) + 1;
    }
    return true;
}

// The text iconv makes of the bytes in `from`; false when they are not valid there.
bool Converted(const std::string& bytes, const char* from, std::string& text)
{
    // Converts the bytes from `from` to UTF-8 in one call; an encoding iconv does not know gives
    // false.
    const iconv_t cd = ::iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Leaves room for four output bytes per input byte, the most one UTF-8 character takes, plus a
    // little for the flush.
    std::string out(bytes.size() * 4 + 4, '\0');
    // iconv's signature takes a non-const input pointer.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    // The call with null input flushes any pending shift state. An invalid or incomplete sequence
    // makes either call fail.
    const bool ok = ::iconv(cd, &in, &inLeft, &to, &outLeft) != std::size_t(-1) &&
                    ::iconv(cd, nullptr, nullptr, &to, &outLeft) != std::size_t(-1);
    ::iconv_close(cd);
    // On failure `text` is left as it was.
    if (!ok)
        return false;
    // outLeft is the unused tail; trimming it leaves only what iconv wrote.
    out.resize(out.size() - outLeft);
    text = std::move(out);
    return true;
}

// Never fails, because every byte is a Latin-1 character. A byte at 0x80 or above becomes two
// bytes, so 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            text += c;
        } else {
            text += char(0xC0 | b >> 6);
            text += char(0x80 | (b & 0x3F));
        }
    }
    return text;
}

} // namespace

// With an ECI, zxing's content is switched to that encoding before the bytes are added, and the
// name comes from the ECI table. Without one (-1), the name is zxing's guess.
CodeTextFacts TextFactsOf(const std::string& bytes, int eci)
{
    ZXing::Content content;
    if (eci >= 0)
        content.switchEncoding(ZXing::ECI(eci));
    content.append(bytes);
    CodeTextFacts facts;
    facts.encoding = eci >= 0 ? EciCharset(eci) : NameOf(content.guessEncoding());
    facts.isText = content.type() != ZXing::ContentType::Binary;
    return facts;
}

// Tries UTF-8, then Shift_JIS, then Latin-1, which always succeeds. isText is judged without the
// code's ECI.
void ReadAsToolText(DecodedCode& code)
{
    if (ValidUtf8(code.bytes)) {
        code.text = code.bytes;
        code.textEncoding = "UTF-8";
    } else if (Converted(code.bytes, "SHIFT_JIS", code.text)) {
        code.textEncoding = "Shift_JIS";
    } else {
        code.text = Latin1ToUtf8(code.bytes);
        code.textEncoding = "ISO-8859-1";
    }
    code.isText = TextFactsOf(code.bytes, -1).isText;
}

// Finds the version whose data capacity at the given level equals the count; 0 when none matches.
int QrVersionOfDataCodewords(int dataCodewords, const std::string& ecLevel, bool microQr)
{
    if (microQr) {
        // M1 to M4; M1 has no level to choose, M3's last data codeword has four bits.
        struct Size {
            int version;
            const char* level;
            int data;
        };
        // M1 is listed with both "" and "L", so either level string with 3 data codewords gives
        // version 1.
        static const Size sizes[] = {{1, "", 3},   {1, "L", 3},  {2, "L", 5},
                                     {2, "M", 4},  {3, "L", 11}, {3, "M", 9},
                                     {4, "L", 16}, {4, "M", 14}, {4, "Q", 10}};
        for (const Size& size : sizes)
            if (ecLevel == size.level && dataCodewords == size.data)
                return size.version;
        return 0;
    }
    // Only "L", "M", "Q" or "H" pass. The letter's position in "LMQH" is cast to EcLevel.
    if (ecLevel.size() != 1)
        return 0;
    const std::string levels = "LMQH";
    const std::size_t index = levels.find(ecLevel[0]);
    if (index == std::string::npos)
        return 0;
    const auto level = static_cast<EcLevel>(index);
    // Sums each version's data codewords over its blocks. The search stops at the first version
    // whose total passes the count, so a count that falls between two versions' totals gives 0.
    for (int version = 1; version <= 40; ++version) {
        const BlockLayout layout = BlocksOf(version, level);
        int data = 0;
        for (const int count : layout.dataCounts)
            data += count;
        if (data == dataCodewords)
            return version;
        if (data > dataCodewords)
            break;
    }
    return 0;
}
