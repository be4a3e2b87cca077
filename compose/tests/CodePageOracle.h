// What the tests of the code-page tables and the double-byte rules check against: glibc's iconv
// for the characters of a code page, and the Unicode character database of the unicode-data
// package (tests that need it skip without it).
//
//   CodePageOracle cp932("CP932");
//   const char32_t u = cp932.Decode(0x8260);      // U+FF21, 0 for no character
//   const std::uint16_t code = cp932.Encode(U'ア');  // 0x8341, 0 when the page lacks it
#pragma once

#include <iconv.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class CodePageOracle {
public:
    explicit CodePageOracle(const char* codePage)
        : m_decode(iconv_open("UTF-32LE", codePage)), m_encode(iconv_open(codePage, "UTF-32LE"))
    {
    }
    ~CodePageOracle()
    {
        if (m_decode != Bad()) iconv_close(m_decode);
        if (m_encode != Bad()) iconv_close(m_encode);
    }
    CodePageOracle(const CodePageOracle&) = delete;
    CodePageOracle& operator=(const CodePageOracle&) = delete;

    bool Ok() const { return m_decode != Bad() && m_encode != Bad(); }

    // The character of a single byte (code < 256) or of lead x 256 + trail; 0 when the code
    // page reads no (one) character there.
    char32_t Decode(std::uint16_t code)
    {
        char in[2];
        std::size_t inLeft = 0;
        if (code < 256) {
            in[0] = static_cast<char>(code);
            inLeft = 1;
        } else {
            in[0] = static_cast<char>(code >> 8);
            in[1] = static_cast<char>(code & 0xFF);
            inLeft = 2;
        }
        unsigned char out[8];
        char* src = in;
        char* dst = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        iconv(m_decode, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_decode, &src, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 || sizeof out - outLeft != 4)
            return 0;
        return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }

    // The code of `c` (lead x 256 + trail for two bytes), 0 when the code page lacks it.
    std::uint16_t Encode(char32_t c)
    {
        unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                               static_cast<unsigned char>(c >> 16),
                               static_cast<unsigned char>(c >> 24)};
        char out[8];
        char* src = reinterpret_cast<char*>(in);
        std::size_t inLeft = 4;
        char* dst = out;
        std::size_t outLeft = sizeof out;
        iconv(m_encode, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_encode, &src, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1))
            return 0;
        const std::size_t n = sizeof out - outLeft;
        const auto* b = reinterpret_cast<const unsigned char*>(out);
        if (n == 1) return b[0];
        if (n == 2) return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
        return 0;
    }

private:
    static iconv_t Bad() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t m_decode;
    iconv_t m_encode;
};

// Fonts of the tests' publications: font 2 is set in code page 932, fonts 0 and 1 in a
// single-byte one, other fonts are unknown (for lc::SetFontCharsetLookup).
inline bool JapaneseTestFontCharset(std::int16_t font, std::uint8_t* charset)
{
    if (font < 0 || font > 2)
        return false;
    *charset = font == 2 ? 128 : 0;
    return true;
}

// The parts of the Unicode character database the tests read.
class UnicodeDatabase {
public:
    static constexpr const char* kFolder = "/usr/share/unicode/";

    // Loads UnicodeData.txt and LineBreak.txt; false when they are not installed.
    bool Load()
    {
        std::ifstream data(std::string(kFolder) + "UnicodeData.txt");
        std::ifstream breaks(std::string(kFolder) + "LineBreak.txt");
        if (!data || !breaks)
            return false;
        std::string line;
        while (std::getline(data, line)) {
            std::vector<std::string> fields;
            std::stringstream in(line);
            for (std::string f; std::getline(in, f, ';');)
                fields.push_back(f);
            if (fields.size() < 6)
                continue;
            const auto code = static_cast<char32_t>(std::stoul(fields[0], nullptr, 16));
            const std::string& decomposition = fields[5];
            if (decomposition.rfind("<narrow> ", 0) == 0) {
                m_wide[code] = static_cast<char32_t>(std::stoul(decomposition.substr(9), nullptr, 16));
            } else if (!decomposition.empty() && decomposition[0] != '<') {
                std::stringstream parts(decomposition);
                std::string first, second;
                parts >> first >> second;
                if (!second.empty())
                    m_composed[{static_cast<char32_t>(std::stoul(first, nullptr, 16)),
                                static_cast<char32_t>(std::stoul(second, nullptr, 16))}] = code;
            }
        }
        while (std::getline(breaks, line)) {
            const std::size_t semi = line.find(';');
            if (line.empty() || line[0] == '#' || semi == std::string::npos)
                continue;
            const std::string range = line.substr(0, semi);
            std::string cls = line.substr(semi + 1, 2);
            const std::size_t dots = range.find("..");
            const auto first = static_cast<char32_t>(std::stoul(range.substr(0, dots), nullptr, 16));
            const char32_t last = dots == std::string::npos
                                      ? first
                                      : static_cast<char32_t>(std::stoul(range.substr(dots + 2),
                                                                         nullptr, 16));
            m_lineBreak.push_back({first, last, cls});
        }
        return true;
    }

    // The full-width form of a half-width character (its <narrow> decomposition), 0 when none.
    char32_t WideOf(char32_t c) const
    {
        const auto it = m_wide.find(c);
        return it == m_wide.end() ? 0 : it->second;
    }
    // The canonical composition of base + mark, 0 when none.
    char32_t Compose(char32_t base, char32_t mark) const
    {
        const auto it = m_composed.find({base, mark});
        return it == m_composed.end() ? 0 : it->second;
    }
    // The two-letter line-break class of `c` ("" when unlisted).
    std::string LineBreakOf(char32_t c) const
    {
        for (const LineBreakRange& r : m_lineBreak)
            if (c >= r.first && c <= r.last)
                return r.cls;
        return {};
    }
    // Every listed character of line-break class `cls`.
    std::vector<char32_t> OfLineBreak(const std::string& cls) const
    {
        std::vector<char32_t> out;
        for (const LineBreakRange& r : m_lineBreak)
            if (r.cls == cls)
                for (char32_t c = r.first; c <= r.last; ++c)
                    out.push_back(c);
        return out;
    }

private:
    std::map<char32_t, char32_t> m_wide;
    std::map<std::pair<char32_t, char32_t>, char32_t> m_composed;
    struct LineBreakRange {
        char32_t first;
        char32_t last;
        std::string cls;
    };
    std::vector<LineBreakRange> m_lineBreak;
};
