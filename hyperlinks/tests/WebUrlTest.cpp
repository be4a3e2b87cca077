// URL texts: which may stand as URL destinations, which may reach the web browser, and what a
// browser started for one receives.
#include "hyperlinks/online/BrowserHandOff.h"
#include "hyperlinks/online/WebUrl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Covers the way of a URL from text to browser: reading its scheme, judging it, composing it with
// a base, taking it apart, and starting a program with it. The text functions are checked through
// tables of input and expected result. The hand-off runs a real child process, a small shell
// script that records its arguments in a file which the test then waits for. A colon names a
// scheme only if no slash or hash comes before it, and the scheme is returned in lower case.
TEST(WebUrlTest, SchemesAreReadWithAUrlPrefixDropped)
{
    struct Case {
        const char* url;
        const char* scheme;
        const char* rest;
    };
    const Case cases[] = {
        {"http://example.org/a", "http", "//example.org/a"},
        {"URL:ftp://host/x", "ftp", "//host/x"},
        {"url:HTTP://h", "http", "//h"},
        {"page.htm", "", "page.htm"},
        {"/a:b", "", "/a:b"},
        {"#top:x", "", "#top:x"},
        {"mailto:someone@example.org", "mailto", "someone@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string_view rest;
        EXPECT_EQ(UrlScheme(c.url, &rest), c.scheme);
        EXPECT_EQ(rest, c.rest);
    }
}

// In this table whatever the browser may get is also an acceptable destination, but not the
// reverse. Relative URLs such as page.htm may stand in a document, yet mean nothing to a browser
// without their base. A missing host, a space or a line break likewise bars only the browser. The
// escape %4 lacks its second digit and fails both, while %41b is complete.
TEST(WebUrlTest, DestinationsAndBrowserUrlsAreTold)
{
    struct Case {
        const char* url;
        bool acceptable;   // may stand as a URL destination
        bool browser;      // may be handed to the browser
    };
    const Case cases[] = {
        {"http://example.org/", true, true},
        {"HTTP://EXAMPLE.ORG", true, true},
        {"https://example.org/", true, true},
        {"ftp://host/file.txt", true, true},
        {"file:///tmp/x.html", true, true},
        {"mailto:a@b.org", true, true},
        {"news:comp.lang", true, true},
        {"page.htm", true, false},
        {"/index.html", true, false},
        {"//host/x", true, false},
        {"#top", false, false},
        {"", false, false},
        {"-x", false, false},
        {"--help", false, false},
        {"javascript:x", false, false},
        {"JavaScript:alert(1)", false, false},
        {"data:text/html,x", false, false},
        {"http://", true, false},
        {"http:x", true, false},
        {"http://exa mple.org/", true, false},
        {"http://host/\nx", true, false},
        {"%4", false, false},
        {"%41b", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(IsAcceptableUrl(c.url), c.acceptable);
        EXPECT_EQ(IsBrowserUrl(c.url), c.browser);
    }
    // At 3019 characters, this shows that length alone is no ground for refusal.
    const std::string longUrl = "http://example.org/" + std::string(3000, 'a');
    EXPECT_TRUE(IsBrowserUrl(longUrl));
}

// Gives each test a folder of its own with an executable script standing in for the browser.
// Removing the folder afterwards also removes the recorded arguments, so one test can't read what
// another left.
class BrowserHandOffTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("browser_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        m_browser = (m_dir / "fake-browser").string();
        std::ofstream script(m_browser);
        // Writes how many arguments it was given and each one on its own line.
        script << "#!/bin/sh\nout=\"" << (m_dir / "args").string()
               << "\"\necho $# > \"$out.tmp\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> "
                  "\"$out.tmp\"; done\nmv \"$out.tmp\" \"$out\"\n";
        // Closed before the script is run: the text must be flushed, and Linux refuses to execute
        // a file that is still open for writing.
        script.close();
        std::filesystem::permissions(m_browser, std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // What the browser wrote, once it has (empty after five seconds without).
    std::string Received() const
    {
        const std::filesystem::path out = m_dir / "args";
        // Up to 500 waits of 10 ms, since the child may still be running when the hand-off
        // returns. If the file never appears, the stream below fails to open and the result is
        // empty.
        for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path m_dir;
    std::string m_browser;
};

TEST_F(BrowserHandOffTest, TheUrlIsTheBrowsersOneArgumentWithoutAShell)
{
    const std::string marker = (m_dir / "ran").string();
    // A shell would end the command at the semicolon, expand $IFS to a blank and so run touch on
    // the marker path. The ampersand, quotes and backquotes would also change the text, so
    // receiving it unchanged as one argument rules a shell out.
    const std::string url = "http://example.org/a;touch$IFS" + marker + "&b='c'`id`";
    ASSERT_EQ(HandUrlToBrowser(m_browser, url), lc::kNoErr);
    EXPECT_EQ(Received(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing of the URL was run";
}

TEST_F(BrowserHandOffTest, UnfitUrlsAndMissingBrowsersAreRefused)
{
    for (const char* url : {"-x", "javascript:x", "page.htm", ""}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(HandUrlToBrowser(m_browser, url), kErrUrlNotHandedOver);
    }
    EXPECT_EQ(HandUrlToBrowser("", "http://example.org/"), kErrUrlNotHandedOver);
    // The script does exist under this name in the test folder, but a bare name is refused, not
    // searched for.
    EXPECT_EQ(HandUrlToBrowser("fake-browser", "http://example.org/"), kErrUrlNotHandedOver)
        << "a path that is not absolute";
    EXPECT_EQ(HandUrlToBrowser((m_dir / "none").string(), "http://example.org/"),
              kErrUrlNotHandedOver);
    // Allows a wrongly started script a moment to leave its file. Received would spend its full
    // five seconds here, because no file is expected.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "args")) << "the browser never ran";
}

}  // namespace

namespace {

TEST(WebUrlTest, ComposedUrlsTakeEachPartFromTheUrlOrItsBase)
{
    constexpr unsigned kAll = kUrlScheme | kUrlHost | kUrlSeparators;
    struct Case {
        const char* url;
        const char* base;
        unsigned flags;
        const char* composed;
    };
    const Case cases[] = {
        // The scheme and host queries the URL tests make: the resolved path always follows.
        {"http://h/a/b.htm", "", kUrlScheme, "http/"},
        {"URL:FTP://h/a", "", kUrlScheme, "FTP/"},
        {"http://h/a", "", kUrlHost, "h/"},
        {"http://user:pw@h:8080/a", "", kUrlHost, "user:pw@h:8080/"},
        {"page.htm", "", kUrlScheme, "page.htm"},
        {"", "", kUrlScheme | kUrlHost | kUrlSeparators | kUrlFragment, "/"},
        // The path as given.
        {"http://h/a/b.htm?x=1", "", kUrlPathAsGiven, "a/b.htm?x=1"},
        {"http://h/a", "", kUrlPathAsGiven | kUrlSeparators, "/a"},
        {"page.htm", "", kUrlPathAsGiven | kUrlSeparators, ""},
        // A relative URL resolved against its base, cut before the base's query.
        {"x.htm", "http://h/dir/page.htm", kAll, "http://h/dir/x.htm"},
        {"x.htm", "http://h/dir/p.cgi?q=a/b", kAll, "http://h/dir/x.htm"},
        {"x.htm", "http://h", kAll, "http://hx.htm"},
        {"", "http://h/dir/page.htm", kAll, "http://h/dir/page.htm"},
        // Another scheme or host forgets the base's paths.
        {"ftp://g/y", "http://h/dir/p", kAll, "ftp://g/"},
        {"x.htm", "mailto:a@b", kAll, "mailto:x.htm"},
        {"//g/z", "http://h/dir/p", kAll, "http://g/"},
        {"//H/z", "http://h/dir/p", kAll, "http://H/dir/p"},
        // Fragments: the URL's, or the base's under a URL with an absolute path.
        {"http://h/a#top", "", kAll | kUrlFragment, "http://h/#top"},
        {"http://h/a", "http://h/b#sec", kAll | kUrlFragment, "http://h/b#sec"},
        {"x.htm", "http://h/b#sec", kUrlFragment, "/x.htm"},
        {"x.htm#n", "http://h/b#sec", kUrlFragment | kUrlSeparators, "/x.htm#n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " on " + c.base);
        EXPECT_EQ(ComposeUrl(c.url, c.base, c.flags), c.composed);
    }
}

TEST(WebUrlTest, UrlsAreTakenApartAtTheirFirstHash)
{
    const UrlParts parts = ParseUrl("url:http://h:80/a/b#c#d");
    // Stops the test here if a part is absent, because the lines below dereference all four.
    ASSERT_TRUE(parts.scheme && parts.host && parts.absPath && parts.fragment);
    EXPECT_EQ(*parts.scheme, "http");
    EXPECT_EQ(*parts.host, "h:80");
    // The path comes without its leading slash, and the host above keeps its port.
    EXPECT_EQ(*parts.absPath, "a/b");
    EXPECT_EQ(*parts.fragment, "c#d");
    EXPECT_FALSE(parts.relPath);
    const UrlParts bare = ParseUrl("http://h");
    EXPECT_EQ(*bare.host, "h");
    EXPECT_FALSE(bare.absPath) << "no path after the host";
    // A fragment alone yields no relative path, not an empty one.
    EXPECT_FALSE(ParseUrl("#x").relPath);
}

}  // namespace
