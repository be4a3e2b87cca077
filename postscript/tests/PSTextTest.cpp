/*
 * Checks the three ways data gets into PostScript text: escaped strings, values of document
 * comments, and binary data as ASCII85 or hex lines. Each test walks a table of inputs with the
 * exact output expected. The functions append to a string the caller owns, and the text limits
 * count output bytes, escapes included.
 */
#include "postscript/PSText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(PSStringText, EscapesWhatCouldEndTheStringOrTheLine)
{
    struct Case {
        std::string text;
        std::size_t limit;
        const char* expected;
    };
    // Control bytes become a backslash and three octal digits, so a digit that follows cannot be
    // read as part of the escape. With limit 3, "ab(cd" stops at "ab": the escaped parenthesis
    // needs two bytes and only one is left, and the c after it is not taken instead.
    const Case cases[] = {
        {"plain name", SIZE_MAX, "plain name"},
        {"a)b(c\\d", SIZE_MAX, "a\\)b\\(c\\\\d"},
        {") show (x", SIZE_MAX, "\\) show \\(x"},             // cannot close the string early
        {"line\nnext\r", SIZE_MAX, "line\\012next\\015"},
        {std::string("nul\0tab\t\x7f", 9), SIZE_MAX, "nul\\000tab\\011\\177"},
        {"\xb0\xa1\xb3\xaa", SIZE_MAX, "\xb0\xa1\xb3\xaa"},   // code-page text stays
        {"ab(cd", 3, "ab"},                                   // an escape is never cut
        {"ab(cd", 4, "ab\\("},
        {"a\nb", 2, "a"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendPSStringText(c.text, &out, c.limit);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(DSCText, OneLineOfTextOrAString)
{
    struct Case {
        std::string text;
        std::size_t limit;
        const char* expected;
    };
    // Plain text goes out bare; a line break, parenthesis or backslash turns it into a string in
    // parentheses, and so does empty text. The parentheses count towards the limit: "(a\012)"
    // would take 7 bytes, so a limit of 6 leaves "(a)".
    const Case cases[] = {
        {"Untitled-1", 100, "Untitled-1"},
        {"/home/a/b c.lcp", 100, "/home/a/b c.lcp"},
        {"/tmp/a\n%%EOF\nerasepage", 100, "(/tmp/a\\012%%EOF\\012erasepage)"},
        {"a)b(c\\d", 100, "(a\\)b\\(c\\\\d)"},
        {"(starts", 100, "(\\(starts)"},
        {"", 100, "()"},
        {"abcdefgh", 5, "abcde"},
        {"a\nbcdefgh", 6, "(a)"},   // an escape that does not fit whole is left out
    };
    for (const Case& c : cases) {
        std::string out;
        AppendDSCText(c.text, &out, c.limit);
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(out.find('\n'), std::string::npos);
        EXPECT_LE(out.size(), c.limit);
    }
}

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> b) { return b; }

std::vector<std::uint8_t> Counting(std::uint8_t from, std::uint8_t to)
{
    std::vector<std::uint8_t> b;
    // Both ends are included, and the int counter lets `to` be 255 without wrapping round.
    for (int v = from; v <= to; ++v)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

// The encodings as the decoders read them (the ASCII85 texts as Python's base64.a85encode
// writes them), data given whole or in parts.
TEST(PSDataLines, EncodeAsTheDecodersReadThemInLinesThatAreNoComments)
{
    const std::string counted = "!<N?+\"U52;#mq%K%1Wm[&J>`k'c%T&)&aG6*?H:F+X/-V,pjuf.4Qi!/M8\\1";
    // Sixteen zeros shrink to "zzzz" and the 48 counted bytes give 60 characters, which fills a
    // line of 64 exactly. The next group therefore opens a new line.
    std::vector<std::uint8_t> percentAtLineStart(16, 0);
    for (std::uint8_t b : Counting(1, 48))
        percentAtLineStart.push_back(b);
    // The four bytes make 208802500, which is 4 * 85^4, so the digits are 4, 0, 0, 0, 0 and the
    // group reads "%!!!!". The space expected before it keeps the line from being taken for a
    // comment.
    for (std::uint8_t b : {0x0C, 0x72, 0x12, 0xC4})   // a group that starts with "%"
        percentAtLineStart.push_back(b);
    const struct {
        const char* what;
        PSDataLines::Kind kind;
        std::vector<std::uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {"nothing", PSDataLines::Kind::Ascii85, {}, "~>\n"},
        {"a whole group", PSDataLines::Kind::Ascii85, Bytes({'M', 'a', 'n', ' '}), "9jqo^~>\n"},
        {"a short last group", PSDataLines::Kind::Ascii85, Bytes({'M', 'a', 'n'}), "9jqo~>\n"},
        {"zeros", PSDataLines::Kind::Ascii85, Bytes({0, 0, 0, 0, 1}), "z!<~>\n"},
        {"a data line never starts with %", PSDataLines::Kind::Ascii85, percentAtLineStart,
         "zzzz" + counted + "\n %!!!!~>\n"},
        {"hex in lines of 64", PSDataLines::Kind::Hex, Counting(0, 32),
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f\n20\n"},
        {"no hex", PSDataLines::Kind::Hex, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Parts of 1 and 3 bytes split the groups of four, so the encoder must carry a remainder
        // from call to call; the last size hands over everything at once.
        for (std::size_t part : {std::size_t{1}, std::size_t{3}, c.bytes.size() + 1}) {
            PSDataLines lines(c.kind);
            std::string out;
            for (std::size_t at = 0; at < c.bytes.size(); at += part)
                lines.Append(std::span<const std::uint8_t>(c.bytes).subspan(
                                 at, std::min(part, c.bytes.size() - at)),
                             &out);
            // Finish writes the short last group and the end mark; before it the output may lack
            // bytes already appended.
            lines.Finish(&out);
            EXPECT_EQ(out, c.expected) << "in parts of " << part;
        }
    }
}

}  // namespace
