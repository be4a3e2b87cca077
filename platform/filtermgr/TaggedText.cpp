/*
 * Reads and writes a text form of a token list, in which tags stand in angle brackets and the text
 * between them is stored directly, with escapes. The reader gathers text in one buffer, which is
 * flushed into tokens of code 61 whenever another tag or the end of input comes. The writer
 * mirrors the reader's rules: whatever the reader would skip or take for markup goes out escaped.
 * Both must therefore change together, above all in how they treat double-byte characters.
 */
#include "platform/filtermgr/TaggedText.h"

#include <charconv>
#include <limits>

namespace lc::filtermgr {

namespace {

constexpr std::size_t kMaxTextToken = 1022;
constexpr char kHex[] = "0123456789ABCDEF";

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Tells whether a byte takes the next one with it. For 932 the gap from 0xA0 to 0xDF matters,
// because half-width katakana there are single bytes.
bool IsLead(std::uint32_t codePage, std::uint8_t byte)
{
    switch (codePage) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    default: return false;
    }
}

// Text collected between tags, handed on as text tokens.
void FlushText(std::string* text, std::uint32_t codePage, std::vector<TaggedToken>* out)
{
    std::size_t at = 0;
    while (at < text->size()) {
        std::size_t end = at;
        while (end < text->size()) {
            // A lead byte at the very end of the text has no partner and counts as a single byte.
            const std::size_t step =
                IsLead(codePage, static_cast<std::uint8_t>((*text)[end])) && end + 1 < text->size()
                    ? 2
                    : 1;
            // Stopping before the whole character keeps it out of two tokens: with 1021 bytes
            // taken, a two-byte character would make 1023 and goes to the next token. As a step is
            // at most 2, each pass takes at least one character and the outer loop ends.
            if (end + step - at > kMaxTextToken)
                break;
            end += step;
        }
        TaggedToken token;
        token.code = 61;
        token.payload = text->substr(at, end - at);
        // The value is the payload size plus one, so "abc" gets 4. It is worked out per token,
        // after splitting.
        token.value = static_cast<std::int32_t>(token.payload.size() + 1);
        token.hasValue = true;
        out->push_back(std::move(token));
        at = end;
    }
    // The buffer is shared with the parser's loop, so it must be empty before the next run of
    // text. An empty buffer yields no token at all.
    text->clear();
}

template <typename T>
bool Number(std::string_view field, T* value)
{
    if (field.empty())
        return false;
    // The whole field must be used up: "12a" fails because parsing stops before the end, and a
    // number too large for T fails through `ec`.
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), *value);
    return ec == std::errc() && ptr == field.data() + field.size();
}

// One tag's inside ("code", "code value" or "code value #length hex").
bool ParseTag(std::string_view inside, TaggedToken* token)
{
    // The fields are split at single spaces. "5 10 #2 4A4B" gives code 5, value 10, length 2 and
    // the payload "JK". With no space, substr takes the whole rest, so "5" alone is a complete
    // tag.
    const std::size_t space = inside.find(' ');
    if (!Number(inside.substr(0, space), &token->code))
        return false;
    if (space == std::string_view::npos)
        return true;
    inside.remove_prefix(space + 1);
    const std::size_t space2 = inside.find(' ');
    if (!Number(inside.substr(0, space2), &token->value))
        return false;
    token->hasValue = true;
    if (space2 == std::string_view::npos)
        return true;
    inside.remove_prefix(space2 + 1);
    if (inside.empty() || inside[0] != '#')
        return false;
    const std::size_t space3 = inside.find(' ');
    std::uint32_t length = 0;
    if (space3 == std::string_view::npos || !Number(inside.substr(1, space3 - 1), &length))
        return false;
    const std::string_view hex = inside.substr(space3 + 1);
    // Checked before the resize, so the payload never grows beyond what the digits present can
    // fill. The 64-bit factor keeps a large length from wrapping when doubled.
    if (hex.size() != 2ull * length)
        return false;
    token->payload.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        // The payload may be partly filled at this point; the caller drops the token when parsing
        // fails.
        if (hi < 0 || lo < 0)
            return false;
        token->payload[i] = static_cast<char>(hi << 4 | lo);
    }
    return true;
}

void PutHexByte(std::uint8_t byte, std::string* out)
{
    out->push_back(kHex[byte >> 4]);
    out->push_back(kHex[byte & 15]);
}

}  // namespace

bool IsTaggedText(std::string_view bytes)
{
    // substr cuts off at the end of the input, so input shorter than the signature simply compares
    // unequal.
    return bytes.substr(0, kTaggedSignature.size()) == kTaggedSignature;
}

lc::ErrCode ParseTaggedText(std::string_view bytes, std::uint32_t codePage,
                            std::vector<TaggedToken>* out)
{
    if (!out)
        return Fail(kErrRefused);
    out->clear();
    if (!IsTaggedText(bytes))
        return Fail(kErrRefused);
    // Tokens are gathered locally and moved out at the very end, so a refusal halfway leaves `out`
    // empty and not half filled.
    std::vector<TaggedToken> tokens;
    std::string text;
    std::size_t at = kTaggedSignature.size();
    while (at < bytes.size()) {
        const char c = bytes[at];
        if (c == '\r' || c == '\n') {
            // Raw line breaks are layout only and add no text. A CR or LF that belongs to the text
            // has to come as \x0D or \x0A.
            ++at;
        } else if (c == '\\') {
            if (at + 1 >= bytes.size())
                return Fail(kErrRefused);
            const char e = bytes[at + 1];
            if (e == '<' || e == '\\') {
                text.push_back(e);
                at += 2;
            } else if (e == 'x' && at + 3 < bytes.size() && HexDigit(bytes[at + 2]) >= 0 &&
                       HexDigit(bytes[at + 3]) >= 0) {
                text.push_back(static_cast<char>(HexDigit(bytes[at + 2]) << 4 |
                                                 HexDigit(bytes[at + 3])));
                at += 4;
            } else {
                return Fail(kErrRefused);
            }
        } else if (c == '<') {
            // No escapes apply inside a tag: the first ">" closes it. Outside a tag ">" is
            // ordinary text and needs no escape.
            const std::size_t close = bytes.find('>', at + 1);
            if (close == std::string_view::npos)
                return Fail(kErrRefused);
            TaggedToken token;
            if (!ParseTag(bytes.substr(at + 1, close - at - 1), &token))
                return Fail(kErrRefused);
            // The value of such a tag is dropped, since FlushText works out a new one for the
            // joined text.
            if (token.code == 61) {
                // A text tag is text: its payload joins the text around it.
                text += token.payload;
            } else {
                // The text collected so far must go out before the tag to keep the order of the
                // input.
                FlushText(&text, codePage, &tokens);
                tokens.push_back(std::move(token));
            }
            at = close + 1;
        } else {
            // A double-byte character is taken whole: its trail byte may have any value.
            if (IsLead(codePage, static_cast<std::uint8_t>(c)) && at + 1 < bytes.size()) {
                text.append(bytes.substr(at, 2));
                at += 2;
            } else {
                text.push_back(c);
                ++at;
            }
        }
    }
    FlushText(&text, codePage, &tokens);
    *out = std::move(tokens);
    return kNoErr;
}

// Adjacent text tokens are written with nothing between them, so they are read back as one run and
// split again at the size limit. A text token with an empty payload leaves no trace.
void WriteTaggedText(const std::vector<TaggedToken>& tokens, std::string* out)
{
    out->assign(kTaggedSignature);
    out->push_back('\n');
    for (const TaggedToken& token : tokens) {
        if (token.code == 61) {
            const std::string& p = token.payload;
            // Bytes the reader takes literally, and those it must be given escaped.
            const auto escaped = [](char ch) {
                const auto b = static_cast<std::uint8_t>(ch);
                return ch == '<' || ch == '\\' || b < 32 || b == 127;
            };
            // A byte a double-byte code page may read as a lead byte takes the byte after it as
            // its trail: before an escape, or last before a tag, it goes escaped too, so that it
            // is read back alone (and so, back from the end, does each such byte before it).
            std::vector<bool> alone(p.size(), false);
            // Runs backwards because each answer depends on the byte after it. In B0 B1 "<" the B1
            // stands before an escape and must be escaped; B0 then stands before the backslash of
            // \xB1 and must be escaped too, which gives \xB0\xB1\<.
            for (std::size_t i = p.size(); i-- > 0;) {
                const auto b = static_cast<std::uint8_t>(p[i]);
                // The code page is not known here, so every byte from 0x80 up is treated as a
                // possible lead. The end test comes first and keeps p[i + 1] and alone[i + 1] in
                // range.
                alone[i] = b >= 0x80 && (i + 1 == p.size() || escaped(p[i + 1]) || alone[i + 1]);
            }
            for (std::size_t i = 0; i < p.size(); ++i) {
                const char ch = p[i];
                const auto byte = static_cast<std::uint8_t>(ch);
                if (alone[i]) {
                    out->append("\\x");
                    PutHexByte(byte, out);
                } else if (ch == '<' || ch == '\\') {
                    out->push_back('\\');
                    out->push_back(ch);
                } else if (byte < 32 || byte == 127) {
                    out->append("\\x");
                    PutHexByte(byte, out);
                    // The line break only makes the output readable; the reader skips it, and the
                    // CR itself is carried by the escape before it.
                    if (byte == 13)
                        out->push_back('\n');
                } else {
                    out->push_back(ch);
                }
            }
            continue;
        }
        out->push_back('<');
        out->append(std::to_string(token.code));
        // The reader expects a value before any "#" field, so a payload forces the value out even
        // when `hasValue` is false. Such a token is read back with `hasValue` set.
        if (token.hasValue || !token.payload.empty()) {
            out->push_back(' ');
            out->append(std::to_string(token.value));
        }
        if (!token.payload.empty()) {
            out->append(" #");
            out->append(std::to_string(token.payload.size()));
            out->push_back(' ');
            for (const char ch : token.payload)
                PutHexByte(static_cast<std::uint8_t>(ch), out);
        }
        out->push_back('>');
        // This break also falls between tokens, where the reader skips it, so it does not become
        // part of the text that follows.
        if (token.code == 3)
            out->push_back('\n');
    }
}

}  // namespace lc::filtermgr
