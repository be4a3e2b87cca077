#include "postscript/PSText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PSStringText, EscapesWhatCouldEndTheStringOrTheLine)
{
    struct Case {
        std::string text;
        std::size_t limit;
        const char* expected;
    };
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

}  // namespace
