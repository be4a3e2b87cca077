/*
 * Tells what kind of file some first bytes belong to, guesses the encoding of a text, and converts
 * text between that encoding and a given code page in both directions. Decoding takes two passes:
 * the bytes are first cleaned and converted as a whole, then cut at line ends and at the piece
 * limit. The second pass steps character by character through the first one's result, in which
 * malformed sequences have already become "?". No state is kept between calls.
 */
#include "platform/filtermgr/PlainText.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <cstring>

namespace lc::filtermgr {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix, std::size_t at = 0)
{
    // The size test must come first: compare throws when `at` lies past the end, as it would for a
    // short head and the signature looked up at offset 40.
    return text.size() >= at + prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// The length of the well-formed UTF-8 sequence at text[at] (1 for ASCII), 0 when none starts
// there.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at)
{
    // `at` must lie inside the text; only the continuation bytes are checked against its end.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t value = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII, and leads
    // above 0xF4 would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: EA B0 80 starts with 0x0A, becomes 0x2B0 and ends
        // as 0xAC00.
        value = (value << 6) | (c & 0x3F);
    }
    const std::uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // The lead byte alone does not rule out every bad value: E0 80 80 gives 0, below the minimum
    // 0x800, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

bool IsCp949Lead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool IsCp949Trail(unsigned char c)
{
    return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A) || (c >= 0x81 && c <= 0xFE);
}

// Double-byte code pages: a byte from 0x81 leads a character of two.
bool IsDoubleByteCodePage(std::uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

// UTF-8 with every byte that starts no well-formed sequence as "?".
std::string CleanUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceAt(bytes, at);
        if (length == 0) {
            out.push_back('?');
            // Only one byte is skipped, so the bytes after it are tried again as starts of their
            // own: E3 41 becomes "?A".
            ++at;
            continue;
        }
        out.append(bytes.substr(at, length));
        at += length;
    }
    return out;
}

// Code page 949 bytes with every byte that starts no character of two as "?" (a lead byte
// without its trail byte, a trail byte alone, 0x80 and 0xFF).
std::string CleanCp949(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++at;
        } else if (IsCp949Lead(c) && at + 1 < bytes.size() &&
                   IsCp949Trail(static_cast<unsigned char>(bytes[at + 1]))) {
            out.append(bytes.substr(at, 2));
            at += 2;
        } else {
            // The byte after a failed lead is not consumed. B0 20 becomes "?" and then the space,
            // so a line end or space after a broken character survives.
            out.push_back('?');
            ++at;
        }
    }
    return out;
}

// The text in the target code page.
lc::ErrCode ToCodePage(std::string_view bytes, TextEncoding encoding, std::uint32_t codePage,
                       std::string* out)
{
    switch (encoding) {
    case TextEncoding::Ascii:
        out->assign(bytes);
        std::replace_if(out->begin(), out->end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, '?');
        return kNoErr;
    case TextEncoding::Cp949: {
        const std::string clean = CleanCp949(bytes);
        if (codePage == 949) {
            *out = clean;
            return kNoErr;
        }
        // There is no direct path between two code pages, so the text goes through UTF-8. Cleaning
        // comes first, so the conversion gets only bytes with the lead and trail structure of code
        // page 949.
        std::string utf8;
        if (lc::ErrCode err = CodePageToUtf8(clean, 949, &utf8); err != kNoErr)
            return err;
        return Utf8ToCodePage(utf8, codePage, out);
    }
    case TextEncoding::Utf8:
    default: {
        // The byte-order mark is dropped here so that it does not turn up as a character at the
        // start of the first paragraph.
        std::string_view body = bytes;
        if (StartsWith(body, "\xEF\xBB\xBF"))
            body.remove_prefix(3);
        const std::string clean = CleanUtf8(body);
        if (codePage == kCodePageUtf8) {
            *out = clean;
            return kNoErr;
        }
        return Utf8ToCodePage(clean, codePage, out);
    }
    }
}

// The length of the character at text[at] in the code page.
std::size_t CharLengthAt(std::string_view text, std::size_t at, std::uint32_t codePage)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (codePage == kCodePageUtf8) {
        const std::size_t length = Utf8SequenceAt(text, at);
        // A result of at least 1 keeps the loop in DecodePlainText moving whatever byte it meets.
        return length == 0 ? 1 : length;
    }
    // A lead byte that is the last byte of the text counts as one, so the caller never steps past
    // the end.
    if (IsDoubleByteCodePage(codePage) && c >= 0x81 && at + 1 < text.size())
        return 2;
    return 1;
}

}  // namespace

// The signatures are tested before the control characters are counted, because binary pictures
// usually hold NUL bytes and would end as kKindUnknown. An empty head matches no signature, has no
// controls and so counts as text.
std::uint32_t KindOfContent(std::string_view head)
{
    // Signatures holding a NUL are given with an explicit length, since a plain literal would end
    // at it. "BM" and a leading 0x0A can also begin ordinary text, so those two formats must pass
    // further header checks: zero reserved fields for BMP, version and encoding bytes for PCX.
    if (StartsWith(head, "\x89PNG\r\n\x1A\n") || StartsWith(head, "\xFF\xD8\xFF") ||
        StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a") ||
        StartsWith(head, std::string_view("II*\0", 4)) ||
        StartsWith(head, std::string_view("MM\0*", 4)) ||
        (StartsWith(head, "BM") && head.size() >= 26 && head[6] == 0 && head[7] == 0 &&
         head[8] == 0 && head[9] == 0) ||
        (head.size() >= 128 && head[0] == 0x0A && static_cast<unsigned char>(head[1]) <= 5 &&
         head[2] == 1))
        return kKindImage;
    if (StartsWith(head, "\xD7\xCD\xC6\x9A") || StartsWith(head, " EMF", 40) ||
        StartsWith(head, std::string_view("\x01\x00\x09\x00", 4)) ||
        StartsWith(head, std::string_view("\x02\x00\x09\x00", 4)))
        return kKindMetafile;
    if (StartsWith(head, "%!PS") || StartsWith(head, "\xC5\xD0\xD3\xC6"))
        return kKindEps;
    std::size_t controls = 0;
    for (const char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            return kKindUnknown;
        // 0x1A is allowed because old DOS text files end with it. The limit below is one percent:
        // in 200 bytes, 2 controls still give text (200 > 200 is false) and 3 do not.
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1A)
            ++controls;
    }
    // A few stray control characters are text all the same; a program file is full of them.
    if (controls * 100 > head.size())
        return kKindUnknown;
    return kKindText;
}

TextEncoding GuessTextEncoding(std::string_view bytes)
{
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    std::size_t sequences = 0;
    std::size_t strays = 0;
    bool high = false;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c < 0x80) {
            ++at;
            continue;
        }
        high = true;
        const std::size_t length = Utf8SequenceAt(bytes, at);
        // Code page 949 text seldom forms UTF-8 by chance: B0 A1 counts as two strays and no
        // sequence.
        if (length == 0) {
            ++strays;
            ++at;
        } else {
            ++sequences;
            at += length;
        }
    }
    if (!high)
        return TextEncoding::Ascii;
    // A tie goes to UTF-8, so a UTF-8 file with some damage is still read as such: C3 A9 FF has
    // one sequence and one stray.
    return sequences > 0 && sequences >= strays ? TextEncoding::Utf8 : TextEncoding::Cp949;
}

lc::ErrCode DecodePlainText(std::string_view bytes, TextEncoding encoding,
                            std::uint32_t codePage, std::vector<TextPiece>* out)
{
    // Cleared before the conversion, so a failure leaves the caller an empty list and not the
    // pieces of an earlier call.
    out->clear();
    std::string text;
    if (lc::ErrCode err = ToCodePage(bytes, encoding, codePage, &text); err != kNoErr)
        return err;
    TextPiece piece;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\r' || c == '\n') {
            // CR LF is consumed as one line end; otherwise it would add an empty paragraph. An
            // empty line still yields a piece, with no text and `paragraphEnd` set.
            at += c == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
            piece.paragraphEnd = true;
            out->push_back(std::move(piece));
            piece = TextPiece{};
            continue;
        }
        const std::size_t length = CharLengthAt(text, at, codePage);
        // The piece is closed before the character that would not fit: after 1021 bytes a two-byte
        // character would make 1023, so it opens the next piece. A piece closed here has
        // `paragraphEnd` false, which tells the reader that the paragraph goes on.
        if (piece.text.size() + length > kMaxPieceBytes) {
            out->push_back(std::move(piece));
            piece = TextPiece{};
        }
        piece.text.append(text, at, length);
        at += length;
    }
    // Text after the last line end is handed on without a paragraph end. A file that closes with a
    // line end adds nothing here.
    if (!piece.text.empty())
        out->push_back(std::move(piece));
    return kNoErr;
}

lc::ErrCode EncodePlainText(std::string_view text, std::uint32_t codePage, TextEncoding encoding,
                            std::string* out)
{
    std::string lines(text);
    // Each CR becomes one LF, so paragraph marks are expected as a bare CR; a CR LF pair would
    // come out as two line ends.
    std::replace(lines.begin(), lines.end(), '\r', '\n');
    // Source and target agree, so the bytes go out without a round trip through UTF-8.
    if (encoding == TextEncoding::Cp949 && codePage == 949) {
        *out = std::move(lines);
        return kNoErr;
    }
    std::string utf8;
    if (codePage == kCodePageUtf8)
        utf8 = std::move(lines);
    else if (lc::ErrCode err = CodePageToUtf8(lines, codePage, &utf8); err != kNoErr)
        return err;
    switch (encoding) {
    case TextEncoding::Utf8: *out = std::move(utf8); return kNoErr;
    case TextEncoding::Cp949: return Utf8ToCodePage(utf8, 949, out);
    case TextEncoding::Ascii:
    default:
        return ToCodePage(utf8, TextEncoding::Ascii, codePage, out);
    }
}

}  // namespace lc::filtermgr
