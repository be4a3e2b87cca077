// Lead bytes and case of code-page text. The case tables of a code page are made once, when it
// is first asked for: every single-byte code and every double-byte code is decoded with iconv,
// mapped through the C.UTF-8 locale's case mapping (the same for every machine and
// independent of the user's locale), and kept when the mapped character is spelt in the code
// page with as many bytes. Without that locale only ASCII letters change.
#include "platform/win/CharCase.h"

#include "platform/base/CodePage.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

namespace lc::win {
namespace {

UINT Resolve(UINT codePage)
{
    return codePage == 0 ? GetSystemCodePage() : codePage;
}

bool IsLead(UINT codePage, BYTE byte)
{
    switch (codePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

struct CaseTables {
    std::array<BYTE, 256> upper{};
    std::array<BYTE, 256> lower{};
    // Double-byte codes (lead byte high) that change, and what they become.
    std::unordered_map<std::uint16_t, std::uint16_t> upper2;
    std::unordered_map<std::uint16_t, std::uint16_t> lower2;
};

// One character of the code page decoded to a code point; 0 when it does not decode to
// exactly one.
char32_t Decode(iconv_t cd, const char* bytes, std::size_t length)
{
    char32_t out[2] = {};
    char* src = const_cast<char*>(bytes);
    std::size_t srcLeft = length;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        srcLeft != 0 || sizeof out - dstLeft != sizeof(char32_t))
        return 0;
    return out[0];
}

// The code-page bytes of one code point (iconv's choice where the code page spells it more
// than one way); empty when it has none.
std::string Encode(iconv_t cd, char32_t c)
{
    char out[8];
    char* src = reinterpret_cast<char*>(&c);
    std::size_t srcLeft = sizeof c;
    char* dst = out;
    std::size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) || srcLeft != 0)
        return {};
    return std::string(out, sizeof out - dstLeft);
}

std::unique_ptr<CaseTables> MakeTables(UINT codePage)
{
    auto tables = std::make_unique<CaseTables>();
    for (int i = 0; i < 256; ++i) {
        const BYTE ascii = static_cast<BYTE>(i);
        tables->upper[ascii] = ascii >= 'a' && ascii <= 'z' ? static_cast<BYTE>(ascii - 32) : ascii;
        tables->lower[ascii] = ascii >= 'A' && ascii <= 'Z' ? static_cast<BYTE>(ascii + 32) : ascii;
    }
    const std::string name = "CP" + std::to_string(codePage);
    const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    const iconv_t back = iconv_open(name.c_str(), "UTF-32LE");
    const auto bad = reinterpret_cast<iconv_t>(-1);
    if (!unicode || cd == bad || back == bad) {
        if (unicode)
            freelocale(unicode);
        if (cd != bad)
            iconv_close(cd);
        if (back != bad)
            iconv_close(back);
        return tables;
    }
    // Every character of the code page: its code (lead byte high for two bytes).
    std::vector<std::pair<std::uint16_t, char32_t>> characters;
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        if (IsLead(codePage, static_cast<BYTE>(b)))
            continue;
        if (const char32_t c = Decode(cd, &byte, 1); c != 0)
            characters.emplace_back(static_cast<std::uint16_t>(b), c);
    }
    for (int lead = 0x81; lead < 0x100; ++lead) {
        if (!IsLead(codePage, static_cast<BYTE>(lead)))
            continue;
        for (int trail = 0x40; trail < 0x100; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            if (const char32_t c = Decode(cd, bytes, 2); c != 0)
                characters.emplace_back(static_cast<std::uint16_t>(lead << 8 | trail), c);
        }
    }
    iconv_close(cd);
    // The code of a character in the same number of bytes as `code`'s, or -1.
    auto codeOf = [&](char32_t c, std::uint16_t code) -> int {
        const std::string bytes = Encode(back, c);
        if (bytes.size() != (code > 0xFF ? 2u : 1u))
            return -1;
        return bytes.size() == 2
                   ? static_cast<BYTE>(bytes[0]) << 8 | static_cast<BYTE>(bytes[1])
                   : static_cast<BYTE>(bytes[0]);
    };
    for (const auto& [code, c] : characters) {
        if (c < 0x80)
            continue;  // ASCII stays as set above
        const auto up = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode));
        const auto down = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), unicode));
        if (const int to = up != c ? codeOf(up, code) : -1; to >= 0) {
            if (code > 0xFF)
                tables->upper2.emplace(code, static_cast<std::uint16_t>(to));
            else
                tables->upper[code] = static_cast<BYTE>(to);
        }
        if (const int to = down != c ? codeOf(down, code) : -1; to >= 0) {
            if (code > 0xFF)
                tables->lower2.emplace(code, static_cast<std::uint16_t>(to));
            else
                tables->lower[code] = static_cast<BYTE>(to);
        }
    }
    iconv_close(back);
    freelocale(unicode);
    return tables;
}

const CaseTables& TablesOf(UINT codePage)
{
    // Process-wide: the tables are facts of the code page, made once each.
    static std::mutex lock;
    static std::map<UINT, std::unique_ptr<CaseTables>> made;
    const std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<CaseTables>& slot = made[codePage];
    if (!slot)
        slot = MakeTables(codePage);
    return *slot;
}

}  // namespace

DWORD ConvertCaseInCodePage(UINT codePage, bool upper, char* text, DWORD length)
{
    if (!text)
        return 0;
    codePage = Resolve(codePage);
    const CaseTables& tables = TablesOf(codePage);
    const auto& single = upper ? tables.upper : tables.lower;
    const auto& pairs = upper ? tables.upper2 : tables.lower2;
    for (DWORD i = 0; i < length;) {
        const auto byte = static_cast<BYTE>(text[i]);
        if (IsLead(codePage, byte)) {
            if (i + 1 >= length)
                break;  // a lead byte cut off by the end stays
            const auto code =
                static_cast<std::uint16_t>(byte << 8 | static_cast<BYTE>(text[i + 1]));
            if (const auto it = pairs.find(code); it != pairs.end()) {
                text[i] = static_cast<char>(it->second >> 8);
                text[i + 1] = static_cast<char>(it->second & 0xFF);
            }
            i += 2;
            continue;
        }
        text[i] = static_cast<char>(single[byte]);
        ++i;
    }
    return length;
}

}  // namespace lc::win

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte)
{
    return lc::win::IsLead(lc::win::Resolve(codePage), byte) ? TRUE : FALSE;
}

char* CharUpperA(char* text)
{
    const auto value = reinterpret_cast<std::uintptr_t>(text);
    if (value >> 16 == 0) {
        // One character passed in place of a pointer.
        char c = static_cast<char>(value & 0xFF);
        lc::win::ConvertCaseInCodePage(0, true, &c, 1);
        return reinterpret_cast<char*>(static_cast<std::uintptr_t>(static_cast<BYTE>(c)));
    }
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    lc::win::ConvertCaseInCodePage(0, true, text, static_cast<DWORD>(length));
    return text;
}

DWORD CharUpperBuffA(char* text, DWORD length)
{
    return lc::win::ConvertCaseInCodePage(0, true, text, length);
}

DWORD CharLowerBuffA(char* text, DWORD length)
{
    return lc::win::ConvertCaseInCodePage(0, false, text, length);
}
