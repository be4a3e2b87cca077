// What the URL entry and the Online Preferences dialog make of typed texts, the proxy the
// preferences hand a download, and the making of a missing download folder.
#include "hyperlinks/online/OnlinePrefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Checks the plain functions between what a user types and what a download is given: URL
// completion, port and host checks, the proxy settings and the folder making. Bad input mostly
// falls back to a usable value instead of an error, such as port 80 or a direct connection. Only
// the folder test touches the disk.
TEST(OnlinePrefsTest, TypedUrlsGetTheirSchemeByTheCaseSensitiveRule)
{
    struct Case {
        std::string typed;
        std::string url;
    };
    const Case cases[] = {
        {"example.org/a/b.htm", "http://example.org/a/b.htm"},
        {"  \t example.org", "http://example.org"},
        {"http://example.org/", "http://example.org/"},
        {"ftp://example.org/f.txt", "ftp://example.org/f.txt"},
        {"gopher://example.org", "gopher://example.org"},
        {"HTTP://example.org", "http://HTTP://example.org"},
        {"   ", "http://"},
        {"", "http://"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnteredUrl(c.typed), c.url) << '"' << c.typed << '"';
    // An overlong entry is cut to the limit, not refused, and the limit covers the whole returned
    // text, scheme included.
    const std::string huge(3000, 'a');
    EXPECT_EQ(EnteredUrl(huge).size(), kEnteredUrlLimit) << "the entry's length holds";
}

TEST(OnlinePrefsTest, PortsOutsideOneTo65535AreEighty)
{
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    // The range has to be judged before the value is narrowed to 16 bits: -1 would otherwise
    // become 65535 and pass as a port.
    const Case cases[] = {{"8080", 8080}, {" 3128 ", 3128}, {"", 80}, {"0", 80},
                          {"-1", 80},     {"65536", 80},    {"80x", 80}, {"65535", 65535}};
    for (const Case& c : cases)
        EXPECT_EQ(ProxyPortOfText(c.text), c.port) << '"' << c.text << '"';
    EXPECT_TRUE(IsProxyHostAcceptable("proxy.example.org"));
    // An empty host is acceptable because it means no proxy.
    EXPECT_TRUE(IsProxyHostAcceptable(""));
    EXPECT_FALSE(IsProxyHostAcceptable("proxy example"));
}

TEST(OnlinePrefsTest, TheProxyIsUsedOnlyWhenAHostIsNamed)
{
    OnlinePrefs prefs;
    // Set before any host is named, to show that the bypass list is held back together with the
    // proxy.
    prefs.proxyBypass = "localhost";
    DownloadLimits limits = DownloadLimitsOf(prefs);
    EXPECT_EQ(limits.proxy, "") << "no host: direct, whatever the port";
    EXPECT_EQ(limits.noProxy, "");
    prefs.proxyHost = "proxy.example.org";
    prefs.proxyPort = 3128;
    limits = DownloadLimitsOf(prefs);
    EXPECT_EQ(limits.proxy, "http://proxy.example.org:3128");
    EXPECT_EQ(limits.noProxy, "localhost");
    prefs.proxyHost = "bad host";
    EXPECT_EQ(DownloadLimitsOf(prefs).proxy, "") << "a host with a space is never used";
}

TEST(OnlinePrefsTest, AMissingDownloadFolderIsMadeWithItsParents)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("onlineprefs_" + std::to_string(::getpid()));
    fs::remove_all(root);
    EXPECT_TRUE(CreateFolderWithParents((root / "a" / "b").string()));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
    EXPECT_TRUE(CreateFolderWithParents((root / "a").string())) << "one that exists";
    {
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // a folder is tried beneath it.
        std::ofstream(root / "file") << "x";
    }
    EXPECT_FALSE(CreateFolderWithParents((root / "file" / "c").string())) << "under a file";
    EXPECT_FALSE(CreateFolderWithParents(""));
    fs::remove_all(root);
}

}  // namespace
