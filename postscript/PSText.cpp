/*
 * Turns raw text and bytes into forms a PostScript job can carry. Text passes byte by byte through
 * one escaping step, whether it goes to a string, to the channel or into a DSC comment that cannot
 * hold it bare. Binary data goes through PSDataLines, whose column and partly filled group carry
 * over between Append calls, so Finish must come last to write what is still held.
 */
#include "postscript/PSText.h"

#include "postscript/PSChannel.h"

namespace {

// The escape of one byte; returns its length (1 for a byte written as it is).
std::size_t EscapeByte(unsigned char c, char out[4])
{
    if (c == '\\' || c == '(' || c == ')') {
        out[0] = '\\';
        out[1] = static_cast<char>(c);
        return 2;
    }
    // Always three octal digits, so a digit that follows in the text is not read as part of the
    // escape: byte 0x0A gives \012.
    if (c < 0x20 || c == 0x7F) {
        out[0] = '\\';
        out[1] = static_cast<char>('0' + ((c >> 6) & 7));
        out[2] = static_cast<char>('0' + ((c >> 3) & 7));
        out[3] = static_cast<char>('0' + (c & 7));
        return 4;
    }
    out[0] = static_cast<char>(c);
    return 1;
}

bool IsPlainDSCText(std::string_view text)
{
    // Empty text is not plain, so it comes out as () when the limit allows.
    if (text.empty() || text.front() == '(' || text.front() == ' ' || text.back() == ' ')
        return false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '(' || c == ')')
            return false;
    }
    return true;
}

}  // namespace

void AppendPSStringText(std::string_view text, std::string* out, std::size_t limit)
{
    std::size_t used = 0;
    char escaped[4];
    for (const char ch : text) {
        const std::size_t n = EscapeByte(static_cast<unsigned char>(ch), escaped);
        if (used + n > limit)
            break;
        out->append(escaped, n);
        used += n;
    }
}

lc::ErrCode WritePSStringText(std::string_view text)
{
    std::string inside;
    AppendPSStringText(text, &inside);
    return WritePSText(inside);
}

void AppendDSCText(std::string_view text, std::string* out, std::size_t limit)
{
    if (IsPlainDSCText(text)) {
        out->append(text.substr(0, limit));
        return;
    }
    // Both parentheses need room; with less, nothing is appended.
    if (limit < 2)
        return;
    out->push_back('(');
    AppendPSStringText(text, out, limit - 2);
    out->push_back(')');
}

namespace {
constexpr std::size_t kDataLineLength = 64;
}  // namespace

void PSDataLines::Put(char c, std::string* out)
{
    // The break waits for the next character, so a line of exactly 64 gets its newline here or in
    // Finish, not twice.
    if (m_column == kDataLineLength) {
        out->push_back('\n');
        m_column = 0;
    }
    if (m_column == 0 && c == '%') {
        out->push_back(' ');   // blanks are no data to either decoder
        ++m_column;
    }
    out->push_back(c);
    ++m_column;
}

void PSDataLines::PutGroup(std::size_t count, std::string* out)
{
    const std::uint32_t value = (std::uint32_t{m_group[0]} << 24) |
                                (std::uint32_t{m_group[1]} << 16) |
                                (std::uint32_t{m_group[2]} << 8) | m_group[3];
    // Only a full group may shrink to z; one leftover zero byte is written as !! so its length
    // survives.
    if (count == 4 && value == 0) {
        Put('z', out);
        return;
    }
    char digits[5];
    std::uint32_t rest = value;
    // Base 85 digits come out lowest first, hence the backward fill. A final single byte 0xFF is
    // padded to 0xFF000000 and gives rr.
    for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>('!' + rest % 85);
        rest /= 85;
    }
    // A short group of n bytes (zero-padded) gives its first n + 1 characters.
    for (std::size_t i = 0; i < count + 1; ++i)
        Put(digits[i], out);
}

void PSDataLines::Append(std::span<const std::uint8_t> bytes, std::string* out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const std::uint8_t b : bytes) {
        if (m_kind == Kind::Hex) {
            Put(kDigits[b >> 4], out);
            Put(kDigits[b & 15], out);
            continue;
        }
        m_group[m_groupBytes++] = b;
        if (m_groupBytes == 4) {
            PutGroup(4, out);
            m_groupBytes = 0;
        }
    }
}

void PSDataLines::Finish(std::string* out)
{
    if (m_kind == Kind::Ascii85) {
        if (m_groupBytes != 0) {
            // Clears bytes left from the previous group, which would otherwise alter the digits.
            for (std::size_t i = m_groupBytes; i < 4; ++i)
                m_group[i] = 0;
            PutGroup(m_groupBytes, out);
            m_groupBytes = 0;
        }
        Put('~', out);
        Put('>', out);
    }
    if (m_column != 0)
        out->push_back('\n');
    m_column = 0;
}
