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
    if (limit < 2)
        return;
    out->push_back('(');
    AppendPSStringText(text, out, limit - 2);
    out->push_back(')');
}
