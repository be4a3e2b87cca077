// The HREF targets of A tags read from HTML, and their import as URL destinations.
#include "hyperlinks/ui/HtmlAnchorScanner.h"

#include "hyperlinks/tests/ItemHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Feeds HTML to the scanner one character at a time and collects what its callback hands over,
// then runs the same kind of text through ImportAnchorsFromHtmlFile. The scanner tests look at raw
// values, in page order and without judging them. The import tests write a page to a temporary
// file and check which of the values become items of the context, and how the count of added items
// is reported.
std::vector<std::string> Scan(std::string_view html)
{
    std::vector<std::string> out;
    HtmlAnchorScanner scanner(
        [](std::string_view href, void* context) {
            // The view is copied into a string at once, so the result does not depend on how long
            // the scanner keeps its characters.
            static_cast<std::vector<std::string>*>(context)->emplace_back(href);
        },
        &out);
    for (char c : html)
        scanner.Put(c);
    return out;
}

using Urls = std::vector<std::string>;

TEST(HtmlAnchorScannerTest, HrefValuesOfAnchorTagsAreHandedOver)
{
    struct Case {
        const char* html;
        Urls hrefs;
    };
    // A ">" ends the tag even inside quotes, so "cut>short" gives "cut". Without a closing quote
    // or ">" nothing is handed over, and neither is an empty value. Tags other than A and text
    // inside comments give nothing, whatever attributes they carry.
    const Case cases[] = {
        {"<a href=\"one.htm\">1</a>", {"one.htm"}},
        {"<A HREF='two.htm'>2</A>", {"two.htm"}},
        {"<a href=three.htm>3</a>", {"three.htm"}},
        {"<a href=four.htm title=x>4</a>", {"four.htm"}},
        {"<a name=\"x\" href=\"five.htm\">", {"five.htm"}},
        {"<a\nhref = \"six.htm\" >", {"six.htm"}},
        {"<img src=\"x.gif\" href=\"no.htm\">", {}},
        {"<link href=\"style.css\">", {}},
        {"<!-- <a href=\"hidden.htm\"> -->", {}},
        {"<a title=\"x\">", {}},
        {"<a href=\"\">", {}},
        {"&amp;<a href=\"e.htm\">&#38;<a href='f.htm'>", {"e.htm", "f.htm"}},
        {"text\n<a href=\"g.htm\"></a>\n<a href=\"h.htm\">", {"g.htm", "h.htm"}},
        {"<a href=\"unclosed.htm", {}},
        {"<a href=\"cut>short\">", {"cut"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(Scan(c.html), c.hrefs);
    }
}

TEST(HtmlAnchorScannerTest, LongInputStaysBounded)
{
    // 5 MB without a ">" inside a value: one value of the kept length, quickly.
    std::string html = "<a href=\"http://x/" + std::string(5 * 1024 * 1024, 'a') + "\">";
    const auto start = std::chrono::steady_clock::now();
    const Urls hrefs = Scan(html);
    // A generous bound for work that grows with the input; rescanning the buffer for each of the 5
    // million characters would run far past it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(hrefs.size(), 1u);
    EXPECT_EQ(hrefs[0].size(), HtmlAnchorScanner::kBufferLimit);
    // The same length in a tag name that never ends: no value, and no growth to wait for.
    EXPECT_TRUE(Scan("<" + std::string(5 * 1024 * 1024, 'a')).empty());
}

class AnchorImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = (std::filesystem::temp_directory_path() /
                  ("anchors_" + std::to_string(::getpid()) + ".htm"))
                     .string();
    }
    // Removing a file that is already gone is no error, which the missing-file test relies on.
    void TearDown() override { std::filesystem::remove(m_path); }
    void Write(const std::string& text)
    {
        // Binary, so the zero byte and the line ends reach the file as given. The stream closes
        // when Write returns, before the import opens the file.
        std::ofstream out(m_path, std::ios::binary);
        out << text;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < m_context.Count(); ++i) {
            // Checked here, so each test that compares names also proves that the items are URL
            // destinations.
            EXPECT_EQ(m_context.At(i)->kind, kHcmKindUrl);
            names.push_back(m_context.At(i)->name);
        }
        return names;
    }

    std::string m_path;
    HcmContext m_context{1};
};

TEST_F(AnchorImportTest, EachDistinctAcceptableHrefBecomesOneUrlDestination)
{
    // Already in the context, so the same address in the page must not be added a second time.
    hcmtest::Add(m_context, kHcmKindUrl, {-1, -1, -1}, "http://there.example/");
    Write("<html><a href=\"http://a.example/\">a</a> <a href=http://b.example/>b</a>"
          "<a href='#top'>top</a><a href=\"javascript:x\">j</a><a href=\"-x\">o</a>"
          "<a href=\"http://a.example/\">again</a><a href=\"http://there.example/\">t</a>"
          "<a href=\"page.htm\">p</a>");
    std::int32_t added = 0;
    ASSERT_EQ(ImportAnchorsFromHtmlFile(&m_context, m_path, &added), lc::kNoErr);
    // Eight anchors, three added: the fragment, the javascript: and "-x" values, the repeated
    // a.example and the known there.example fall away.
    EXPECT_EQ(added, 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"http://there.example/", "http://a.example/",
                                                 "http://b.example/", "page.htm"}));
}

TEST_F(AnchorImportTest, AZeroByteEndsTheFileAndAMissingFileIsReported)
{
    // The zero is appended as a single character, because a literal with a zero inside would be
    // cut there on its way into the string.
    Write(std::string("<a href=\"http://a.example/\">") + '\0' + "<a href=\"http://b.example/\">");
    std::int32_t added = 0;
    ASSERT_EQ(ImportAnchorsFromHtmlFile(&m_context, m_path, &added), lc::kNoErr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"http://a.example/"}));
    std::filesystem::remove(m_path);
    EXPECT_EQ(ImportAnchorsFromHtmlFile(&m_context, m_path, &added), kErrHtmlFileOpen);
    // The variable was passed to the import before, so a failed open has to reset the count and
    // not leave the old one.
    EXPECT_EQ(added, 0);
    EXPECT_EQ(m_context.Count(), 1u);
}

}  // namespace
