// Downloads from a loopback web server and file URLs: the status decides, the size is bounded,
// a cancel stops it, and no failure leaves a file; where downloads go and what they are named.
#include "hyperlinks/online/WebDocument.h"

#include "hyperlinks/online/OnlinePrefs.h"
#include "hyperlinks/ui/HyperlinksCommands.h"

#include "platform/inet/tests/LoopbackWebServer.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Drives DownloadUrl and ImportAnchorsFromUrl and checks the error code, the alerts raised and the
// files left on disk together. The fixture registers alert services that append message numbers to
// one list shared by the whole process, so SetUp clears it, and a test clears it again before it
// counts anew. The fixture's server reads the site folder, while downloads go to other folders
// under the same root, which is named after the process id. The name and folder tests need no
// server and call their functions directly.
std::vector<std::int16_t>& Alerts()
{
    static std::vector<std::int16_t> alerts;
    return alerts;
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, and the callers compare with ElementsAre, which
    // checks it.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DownloadNamesTest, LocalNamesAndTheStatusTable)
{
    struct Case {
        const char* url;
        const char* name;
    };
    // The fragment does not count, so page.html#part gives page.html. A last part without an
    // extension, such as folder or cgi, falls back to index.htm, and so does one that starts with
    // a dot.
    const Case cases[] = {
        {"http://h/", "index.htm"},
        {"http://h", "index.htm"},
        {"http://h/pictures/python.tiff", "python.tiff"},
        {"http://h/a/page.html#part", "page.html"},
        {"http://h/cgi?x=1", "index.htm"},
        {"http://h/folder", "index.htm"},
        {"http://h/.hidden.htm", "index.htm"},
        {"file:///tmp/x/y.htm", "y.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalNameOfUrl(c.url), c.name) << c.url;
    // 404 has a message of its own, while 418 gets 7560, which the failure test below also expects
    // for a refused connection.
    EXPECT_EQ(StatusAlertOf(404).context, 7589);
    EXPECT_EQ(StatusAlertOf(500).reason, 7592);
    EXPECT_EQ(StatusAlertOf(418).context, 7560);
}

TEST(DownloadNamesTest, TheFolderIsNeverTheRootByAnEmptyName)
{
    const fs::path here = fs::temp_directory_path() / ("dlfolder_" + std::to_string(::getpid()));
    fs::create_directories(here / "xdg");
    const char* savedHome = std::getenv("HOME");
    // Copied before the first setenv, since changing the variable may invalidate the pointer
    // getenv returned.
    const std::string home = savedHome ? savedHome : "";
    ::setenv("XDG_DOWNLOAD_DIR", (here / "xdg").c_str(), 1);
    ::setenv("HOME", here.c_str(), 1);
    EXPECT_EQ(DownloadFolder(here.string()), here.string()) << "the preference";
    EXPECT_EQ(DownloadFolder(""), (here / "xdg").string());
    // A relative preference is passed over like an empty one, so the result does not depend on the
    // working directory.
    EXPECT_EQ(DownloadFolder("relative"), (here / "xdg").string());
    ::unsetenv("XDG_DOWNLOAD_DIR");
    EXPECT_EQ(DownloadFolder(""), here.string()) << "the home folder";
    ::setenv("HOME", "", 1);
    // With neither variable usable the answer is an empty string and not "/"; DownloadUrl refuses
    // such a folder with alert 7563.
    EXPECT_EQ(DownloadFolder(""), "");
    ::setenv("HOME", home.c_str(), 1);
    fs::remove_all(here);
}

class DownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlert = [](std::int16_t message) { Alerts().push_back(message); };
        // Only the first number is kept, so a test that expects 7589 for a missing page checks the
        // context and not the reason.
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t) {
            Alerts().push_back(message);
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        Alerts().clear();
        m_root = fs::temp_directory_path() / ("download_" + std::to_string(::getpid()));
        fs::create_directories(m_root / "site");
        fs::create_directories(m_root / "into");
        std::ofstream(m_root / "site" / "page.htm") << "<a href=\"x.htm\">x</a>";
        std::ofstream(m_root / "site" / "index.html") << "the index";
        // Comes last, so the folder and its pages are there before the first request.
        StartServer();
    }
    void TearDown() override
    {
        // The server stops before the folder it serves is deleted.
        m_server.Stop();
        fs::remove_all(m_root);
    }
    void StartServer() { ASSERT_TRUE(m_server.Start((m_root / "site").string())) << m_server.Said(); }
    std::string Url(const std::string& path) const
    {
        return m_server.Url(path.substr(path[0] == '/' ? 1 : 0));
    }
    std::string Text(const std::string& path) const
    {
        std::ifstream in(path);
        // Reads up to the end iterator that {} makes; a file that cannot be opened gives an empty
        // string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path m_root;
    LoopbackWebServer m_server;
};

TEST_F(DownloadTest, DocumentsArriveUnderNamesOfTheirOwnMadeUnique)
{
    const std::string into = (m_root / "into").string();
    std::string path;
    ASSERT_EQ(DownloadUrl(Url("/page.htm"), into, &path), lc::kNoErr);
    EXPECT_EQ(path, into + "/page.htm");
    EXPECT_EQ(Text(path), "<a href=\"x.htm\">x</a>");
    ASSERT_EQ(DownloadUrl(Url("/"), into, &path), lc::kNoErr);
    EXPECT_EQ(Text(path), "the index");
    ASSERT_EQ(DownloadUrl(Url("/"), into, &path), lc::kNoErr);
    // The first download of "/" took index.htm, so the second gets a number before the extension,
    // counted from 0. The file URL below becomes page0.htm the same way: the numbering is per
    // name.
    EXPECT_EQ(path, into + "/index0.htm");
    const std::string local = "file://" + (m_root / "site" / "page.htm").string();
    ASSERT_EQ(DownloadUrl(local, into, &path), lc::kNoErr);
    EXPECT_EQ(path, into + "/page0.htm");
    EXPECT_THAT(FilesIn(into), testing::ElementsAre("index.htm", "index0.htm", "page.htm",
                                                    "page0.htm"));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(DownloadTest, FailuresAreAlertedAndLeaveNoFile)
{
    const std::string into = (m_root / "into").string();
    struct Case {
        std::string url;
        std::uint64_t maxBytes;
        lc::ErrCode code;
        std::int16_t alert;
    };
    // page.htm holds 21 bytes, so a limit of 5 is too small for it; the other rows allow 1048576
    // bytes and fail for reasons of their own. A URL refused for its form gives 7558, a local file
    // that is not there 7561.
    const Case cases[] = {
        {Url("/missing.htm"), 1 << 20, kErrDownloadFailed, 7589},
        {Url("/page.htm"), 5, kErrDownloadFailed, 7560},
        {"javascript:x", 1 << 20, kErrDownloadFailed, 7558},
        {"-x", 1 << 20, kErrDownloadFailed, 7558},
        {"mailto:a@b.org", 1 << 20, kErrDownloadFailed, 7558},
        {"http://127.0.0.1:1/none.htm", 1 << 20, kErrDownloadFailed, 7560},
        {"file://" + (m_root / "nothing.htm").string(), 1 << 20, kErrDownloadFailed, 7561},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Alerts().clear();
        // Starts non-empty, so the check below proves that the failing call cleared it.
        std::string path = "left over";
        DownloadLimits limits;
        limits.maxBytes = c.maxBytes;
        EXPECT_EQ(DownloadUrl(c.url, into, &path, limits), c.code);
        EXPECT_THAT(Alerts(), testing::ElementsAre(c.alert));
        EXPECT_EQ(path, "");
        EXPECT_TRUE(FilesIn(into).empty());
    }
    // A cancel: 6603, no alert, no file.
    Alerts().clear();
    DownloadLimits cancelling;
    // Says yes at the first question. The page exists and is within the limits, so the cancel
    // alone can end this download.
    cancelling.cancel = [](void*) { return true; };
    std::string path;
    EXPECT_EQ(DownloadUrl(Url("/page.htm"), into, &path, cancelling), kErrDownloadCancelled);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(FilesIn(into).empty());
    // No folder to go into.
    EXPECT_EQ(DownloadUrl(Url("/page.htm"), "", &path), kErrDownloadFailed);
    // The list was found empty just above, so this one alert belongs to the missing folder.
    EXPECT_THAT(Alerts(), testing::ElementsAre(7563));
}

TEST_F(DownloadTest, ThePreferencesProxyCarriesRequestsButNotThoseOfBypassedHosts)
{
    // Port 1 of the loopback has no proxy behind it: a request sent there fails.
    const std::string into = (m_root / "into").string();
    OnlinePrefs prefs;
    prefs.proxyHost = "127.0.0.1";
    prefs.proxyPort = 1;
    std::string path;
    EXPECT_EQ(DownloadUrl(Url("/page.htm"), into, &path, DownloadLimitsOf(prefs)),
              kErrDownloadFailed);
    EXPECT_TRUE(FilesIn(into).empty());
    // The server's host is the second entry, so the list has to be split at the comma. The proxy
    // settings stay as they were, which leaves the bypass as the one difference between the two
    // requests.
    prefs.proxyBypass = "example.org,127.0.0.1";
    Alerts().clear();
    ASSERT_EQ(DownloadUrl(Url("/page.htm"), into, &path, DownloadLimitsOf(prefs)), lc::kNoErr);
    EXPECT_EQ(Text(path), "<a href=\"x.htm\">x</a>");
    EXPECT_TRUE(Alerts().empty());
}

// The asker has no context parameter, so the URL reaches it through this global, which has to be
// set before each import.
std::string g_pageUrl;
bool PageUrl(std::string* url)
{
    *url = g_pageUrl;
    return true;
}

TEST_F(DownloadTest, AWebPagesAnchorsAreImportedAndTheDownloadIsDeleted)
{
    // Downloads for the import go into a folder of their own under the temporary folder.
    const fs::path tmp = m_root / "tmp";
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    // The text is copied before setenv; afterwards oldTmp serves only as a null test, which tells
    // an unset variable from an empty one.
    const std::string keptTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::ofstream(m_root / "site" / "links.htm")
        << "<A HREF=\"http://one.example/\">1</A><a href='two.htm'>2</a><a href=\"#x\">x</a>";
    SetHyperlinksUrlAsker(&PageUrl);
    HcmContext context{1};
    std::int32_t added = 0;
    g_pageUrl = Url("/links.htm");
    EXPECT_EQ(ImportAnchorsFromUrl(&context, &added), lc::kNoErr);
    // Of the three anchors, "#x" is not counted. The name two.htm stays relative as written and is
    // not joined to the page's URL.
    EXPECT_EQ(added, 2);
    ASSERT_EQ(context.Count(), 2u);
    EXPECT_EQ(context.At(0)->name, "http://one.example/");
    EXPECT_EQ(context.At(1)->name, "two.htm");
    EXPECT_TRUE(FilesIn(tmp).empty()) << "the page and its folder are gone";
    // A page that is not there: its alert, nothing imported, nothing left.
    Alerts().clear();
    g_pageUrl = Url("/missing.htm");
    EXPECT_EQ(ImportAnchorsFromUrl(&context, &added), kErrDownloadFailed);
    EXPECT_THAT(Alerts(), testing::ElementsAre(7589));
    EXPECT_EQ(context.Count(), 2u);
    EXPECT_TRUE(FilesIn(tmp).empty());
    // Taken out again, so later tests in the process do not get their URL from PageUrl.
    SetHyperlinksUrlAsker(nullptr);
    if (oldTmp)
        ::setenv("TMPDIR", keptTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
