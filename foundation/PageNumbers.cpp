#include "foundation/PageNumbers.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Scripts.h"
#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace lc {
namespace {

// The longest start of `text` that fits in `room` bytes without splitting a double-byte
// character of `script`.
std::size_t FittingLength(std::string_view text, std::size_t room, std::int16_t script)
{
    std::size_t length = 0;
    while (length < text.size()) {
        const bool isDouble = IsLeadByteOfScript(script, static_cast<unsigned char>(text[length])) &&
                              length + 1 < text.size();
        const std::size_t next = length + (isDouble ? 2 : 1);
        if (next > room)
            break;
        length = next;
    }
    return length;
}

// Appends as much of `text` as fits to the NUL-terminated contents of out (size bytes) and
// answers the number of bytes appended.
std::int32_t AppendText(char* out, std::size_t size, std::string_view text, std::int16_t script)
{
    const std::size_t used = std::strlen(out);
    const std::size_t length = FittingLength(text, size - 1 - used, script);
    std::memcpy(out + used, text.data(), length);
    out[used + length] = '\0';
    return static_cast<std::int32_t>(length);
}

// A formatted number under construction; never longer than kPageNumberTextSize - 1.
class NumberText {
public:
    void Append(char c, std::size_t count = 1)
    {
        for (; count > 0 && m_length + 1 < kPageNumberTextSize; --count)
            m_text[m_length++] = c;
    }
    void Append(const char* text)
    {
        for (; *text != '\0'; ++text)
            Append(*text);
    }
    // Writes '-' for a negative n and answers n's magnitude.
    std::uint32_t AppendSign(std::int32_t n)
    {
        if (n >= 0)
            return static_cast<std::uint32_t>(n);
        Append('-');
        return 0u - static_cast<std::uint32_t>(n);
    }
    // Writes the text into out when out has the documented room; else the empty text.
    std::int32_t WriteTo(char* out, std::size_t size) const
    {
        if (!out || size == 0)
            return 0;
        if (size < kPageNumberTextSize) {
            out[0] = '\0';
            return 0;
        }
        std::memcpy(out, m_text, m_length);
        out[m_length] = '\0';
        return static_cast<std::int32_t>(m_length);
    }

private:
    char m_text[kPageNumberTextSize] = {};
    std::size_t m_length = 0;
};

constexpr const char* kRomanHundreds[10] = {"",  "C",  "CC",  "CCC",  "CD",
                                            "D", "DC", "DCC", "DCCC", "CM"};
constexpr const char* kRomanTens[10] = {"",  "X",  "XX",  "XXX",  "XL",
                                        "L", "LX", "LXX", "LXXX", "XC"};
constexpr const char* kRomanUnits[10] = {"",  "I",  "II",  "III",  "IV",
                                         "V", "VI", "VII", "VIII", "IX"};

// Double-byte codes of the digits 0-9, per script: the ideographic numerals. Zero is the
// ideographic zero in Japanese and the full-width digit zero elsewhere (the Korean and
// Traditional Chinese code pages have no ideographic zero). The Korean code page files
// ideographs by their reading, so six is taken where it reads as the numeral.
struct NumeralTable {
    std::int16_t script;
    std::uint16_t fullWidthZero;   // the full-width digits follow it in order
    std::uint16_t ideographs[10];
};
constexpr NumeralTable kNumeralTables[] = {
    {kScriptJapanese, 0x824F,
     {0x815A, 0x88EA, 0x93F1, 0x8E4F, 0x8E6C, 0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3}},
    {kScriptTraditionalChinese, 0xA2AF,
     {0xA2AF, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445}},
    {kScriptKorean, 0xA3B0,
     {0xA3B0, 0xECE9, 0xECA3, 0xDFB2, 0xDECC, 0xE7E9, 0xEBBB, 0xF6D2, 0xF8A2, 0xCEFA}},
    {kScriptSimplifiedChinese, 0xA3B0,
     {0xA3B0, 0xD2BB, 0xB6FE, 0xC8FD, 0xCBC4, 0xCEE5, 0xC1F9, 0xC6DF, 0xB0CB, 0xBEC5}},
};

const NumeralTable* NumeralTableOf(std::int16_t script)
{
    for (const NumeralTable& table : kNumeralTables) {
        if (table.script == script)
            return &table;
    }
    return nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Page numbers never hold letters outside A-Z, so lower-casing touches nothing else: not
// the digits of an arabic fallback, nor the sign.
void LowerCaseLetters(char* text)
{
    for (; *text != '\0'; ++text) {
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
    }
}

std::uint32_t SpecialStringId(std::int32_t number)
{
    switch (number) {
    case kPageLeftMaster: return 50023;
    case kPageRightMaster: return 50024;
    case kPagePasteboard: return 50025;
    case kPageOverset: return 50027;
    case kPageUnplaced: return 50026;
    case kPageHiddenLayer: return 50028;
    default: return 0;
    }
}

// The numeral of an ordinary page number in `style`, in the current script.
void FormatOrdinary(std::int32_t number, std::int16_t style, char* text)
{
    constexpr std::size_t kSize = kPageNumberTextSize;
    std::int32_t length = 0;
    switch (style) {
    case kPageStyleUpperRoman:
    case kPageStyleLowerRoman:
        length = FormatRoman(number, text, kSize);
        break;
    case kPageStyleUpperLetters:
    case kPageStyleLowerLetters:
        length = FormatLetters(number, text, kSize);
        break;
    case kPageStyleDoubleByteDigits:
    case kPageStyleIdeographic:
        length = FormatArabic(number, text, kSize);
        IgnoreCode(DigitsToDoubleByte(CurrentScript(), text, kSize,
                                      style == kPageStyleIdeographic),
                   "the room holds any number twice over");
        break;
    default:
        length = FormatArabic(number, text, kSize);
        break;
    }
    if (length == 0)
        FormatArabic(number, text, kSize);
    if (style == kPageStyleLowerRoman || style == kPageStyleLowerLetters)
        LowerCaseLetters(text);
}

}  // namespace

std::int32_t FormatArabic(std::int32_t n, char* out, std::size_t size)
{
    NumberText text;
    std::uint32_t magnitude = text.AppendSign(n);
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0)
        text.Append(digits[--count]);
    return text.WriteTo(out, size);
}

std::int32_t FormatRoman(std::int32_t n, char* out, std::size_t size)
{
    NumberText text;
    if (n == 0) {
        text.Append('0');
    } else if (n >= -4999 && n <= 4999) {
        const std::uint32_t magnitude = text.AppendSign(n);
        text.Append('M', magnitude / 1000);
        text.Append(kRomanHundreds[magnitude / 100 % 10]);
        text.Append(kRomanTens[magnitude / 10 % 10]);
        text.Append(kRomanUnits[magnitude % 10]);
    }
    return text.WriteTo(out, size);
}

std::int32_t FormatLetters(std::int32_t n, char* out, std::size_t size)
{
    NumberText text;
    if (n == 0) {
        text.Append('0');
    } else if (n >= -52 && n <= 52) {
        const std::uint32_t magnitude = text.AppendSign(n);
        text.Append(static_cast<char>('A' + (magnitude - 1) % 26), (magnitude - 1) / 26 + 1);
    }
    return text.WriteTo(out, size);
}

ErrCode DigitsToDoubleByte(std::int16_t script, char* text, std::size_t capacity,
                           bool ideographic)
{
    if (!text)
        return Fail(kErrRefused);
    const NumeralTable* table = NumeralTableOf(script);
    if (!table)
        return kNoErr;
    const std::size_t length = strnlen(text, capacity);
    if (length == capacity)
        return Fail(kErrRefused);   // not terminated within its buffer
    const std::size_t digitCount =
        static_cast<std::size_t>(std::count_if(text, text + length, IsDigit));
    if (length + digitCount >= capacity)
        return Fail(kErrRefused);
    // Widen from the end so every byte is read before the wider text covers it.
    std::size_t to = length + digitCount;
    text[to] = '\0';
    for (std::size_t from = length; from-- > 0;) {
        const char c = text[from];
        if (!IsDigit(c)) {
            text[--to] = c;
            continue;
        }
        const int digit = c - '0';
        const std::uint16_t code =
            ideographic ? table->ideographs[digit]
                        : static_cast<std::uint16_t>(table->fullWidthZero + digit);
        text[--to] = static_cast<char>(code & 0xFF);
        text[--to] = static_cast<char>(code >> 8);
    }
    return kNoErr;
}

std::int32_t FormatPageNumber(std::int32_t number, std::int16_t style, const char* prefix,
                              char* out, std::int32_t size, bool master)
{
    if (!out || size < 1)
        return 0;
    const auto room = static_cast<std::size_t>(size);
    const std::int16_t script = CurrentScript();
    out[0] = '\0';
    const std::int32_t prefixLength = prefix ? AppendText(out, room, prefix, script) : 0;
    // A cut prefix ends the text: a number after part of it would read as another label.
    const bool prefixCut = prefix && prefix[prefixLength] != '\0';

    if (master && (number < kPageLeftMaster || number > kPageUnplaced))
        number = (number & 1) == 0 ? kPageLeftMaster : kPageRightMaster;

    if (const std::uint32_t stringId = SpecialStringId(number); stringId != 0) {
        if (prefixCut)
            return 0;
        const std::size_t used = std::strlen(out);
        return GetResString(0, stringId, out + used, static_cast<std::int32_t>(room - used));
    }
    if (prefixCut)
        return prefixLength;

    char text[kPageNumberTextSize];
    FormatOrdinary(number, style, text);
    AppendText(out, room, text, script);
    return prefixLength;
}

std::int32_t PageNumberWidthHint(std::int32_t number, std::int16_t style)
{
    const bool digits = style == kPageStyleArabic || style == kPageStyleDoubleByteDigits ||
                        style == kPageStyleIdeographic;
    return digits && number >= 0 && number <= 9999 ? number : 0;
}

std::int32_t TextWidthFromTable(const char* text, CharWidthTable widths,
                                std::int16_t fontScript)
{
    if (!text)
        return 0;
    constexpr std::size_t kDoubleByteEntry = 20;
    std::int32_t width = 0;
    for (const char* at = text; *at != '\0';) {
        const auto byte = static_cast<unsigned char>(*at);
        if (IsLeadByteOfScript(fontScript, byte) && at[1] != '\0') {
            width += widths[kDoubleByteEntry];
            at += 2;
        } else {
            width += widths[byte];
            at += 1;
        }
    }
    return width;
}

std::int32_t WidestPageNumberWidth(const PageNumbering& numbering, CharWidthTable widths,
                                   std::int16_t fontScript)
{
    char text[256];
    const auto measure = [&](std::int32_t number) {
        FormatPageNumber(number, numbering.style, nullptr, text, sizeof text, false);
        return TextWidthFromTable(text, widths, fontScript);
    };
    const std::int32_t first = numbering.firstPage;
    const std::int32_t last = first + numbering.pageCount - 1;
    std::int32_t widest = 0;
    if (const std::int32_t hint = PageNumberWidthHint(last, numbering.style); hint != 0) {
        widest = measure(hint);
    } else {
        for (std::int32_t number = first; number <= last; ++number)
            widest = std::max(widest, measure(number));
    }
    widest = std::max(widest, measure(kPageRightMaster));
    return std::max(widest, measure(kPageLeftMaster));
}

}  // namespace lc
