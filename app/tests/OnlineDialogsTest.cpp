// File > Preferences > Online and the URL entry, answered as a user would: the settings
// block's online fields read and written back, a proxy host with a space refused with the
// dialog left open, an empty port stored as 80, a missing download folder made once the user
// agrees; a typed URL given its scheme, and a URL that cannot be fetched asked for again.
#include "app/OnlineDialogs.h"

#include "app/Application.h"
#include "app/framework/DialogRunner.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "print/AppSettings.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using lc::win::ModalCall;
using lc::win::ModalKind;

// Gives each test a main window to own the dialogs, the two online dialog procedures, and a folder
// path that does not exist yet. Answer plays the user, and the shown texts it records are read
// once the dialog has ended.
class OnlineDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        lc::win::ResetModalResponders();
        ResetDialogStack();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "OnlineDialogsTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // The class has to be registered before this call. The window serves both as the program's
        // main window and as the dialogs' owner, and TearDown clears both again.
        g_mainWindowHandle = CreateWindowExA(0, "OnlineDialogsTestWindow", "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                             0, 0, 0, nullptr);
        SetDialogOwnerWindow(g_mainWindowHandle);
        InstallOnlineDialogs();
        // The process id keeps test processes running at once out of each other's folders. The
        // path is removed here too, so the tests for a missing folder start without one.
        m_root = std::filesystem::temp_directory_path() /
                 ("onlinedialogs_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
    }
    void TearDown() override
    {
        // InstallOnlineDialogs registered these for the whole process, so they are taken out again
        // by hand.
        SetDialogProc(kOnlinePrefsDialog, nullptr);
        SetDialogProc(kEnterUrlDialog, nullptr);
        lc::win::ResetModalResponders();
        g_mainWindowHandle = 0;
        SetDialogOwnerWindow(0);
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
        std::filesystem::remove_all(m_root);
    }

    static std::string ItemText(HWND dialog, int item)
    {
        // Starts zeroed, so an item that yields no text reads as an empty string; a text longer
        // than 511 characters is cut.
        char text[512] = {};
        GetDlgItemTextA(dialog, item, text, sizeof text);
        return text;
    }
    // Each entry: the texts typed into the items, then OK.
    using Typing = std::vector<std::pair<int, std::string>>;
    // Queues one user for the next dialog. Each round types its texts and presses OK, so a second
    // round only makes sense when the first OK is refused and the dialog stays open. The rounds
    // are copied into the responder, which runs after this method has returned.
    void Answer(std::vector<Typing> rounds, bool cancelAtEnd = false)
    {
        lc::win::PushModalResponder(ModalKind::Dialog, [=, this](const ModalCall& call) -> LRESULT {
            // Read before anything is typed, so these hold what the dialog opened with. Both are
            // read whichever dialog is up; a test looks at the one that belongs to its dialog.
            m_shownHost = ItemText(call.owner, kOnlineHostItem);
            m_shownUrl = ItemText(call.owner, kEnterUrlItem);
            for (const Typing& typing : rounds) {
                for (const auto& [item, text] : typing)
                    SetDlgItemTextA(call.owner, item, text.c_str());
                // OK is posted, so it takes effect only while the queue is pumped. Pumping here
                // lets one round finish, alerts included, before the next one types.
                PostMessageA(call.owner, WM_COMMAND, IDOK, 0);
                lc::win::PumpDialogMessages();
            }
            if (cancelAtEnd) {
                PostMessageA(call.owner, WM_COMMAND, IDCANCEL, 0);
                lc::win::PumpDialogMessages();
            }
            // Stands for a dialog that is still open. One already ended by OK keeps its own
            // result, as the tests expecting kDlgEndOk show.
            return IDCANCEL;
        });
    }

    lc::testres::ScopedResourceModule m_resources;
    std::filesystem::path m_root;
    std::string m_shownHost;
    std::string m_shownUrl;
};

TEST_F(OnlineDialogsTest, TheSettingsBlockKeepsTheOnlineFields)
{
    auto block = std::make_unique<APPSETTINGS>();
    InitAppSettings(block.get());
    auto* bytes = reinterpret_cast<std::uint8_t*>(block.get());
    OnlinePrefs prefs = ReadOnlinePrefs(bytes);
    EXPECT_TRUE(prefs.showSourceFrames);
    EXPECT_TRUE(prefs.selectDestination);
    EXPECT_EQ(prefs.proxyPort, 80);
    EXPECT_EQ(prefs.proxyHost, "");
    EXPECT_EQ(prefs.downloadFolder, "");
    prefs.showSourceFrames = false;
    prefs.proxyPort = 3128;
    // Longer than its field on purpose, as is the browser path: 300 characters come back as
    // kProxyHostLimit, and 400 as 259.
    prefs.proxyHost = std::string(300, 'h');
    prefs.proxyBypass = "localhost,127.0.0.1";
    prefs.downloadFolder = "/tmp/downloads";
    prefs.browserPath = std::string(400, 'b');
    WriteOnlinePrefs(bytes, prefs);
    const OnlinePrefs back = ReadOnlinePrefs(bytes);
    EXPECT_FALSE(back.showSourceFrames);
    EXPECT_EQ(back.proxyPort, 3128);
    EXPECT_EQ(back.proxyHost, std::string(kProxyHostLimit, 'h')) << "cut to its field";
    EXPECT_EQ(back.proxyBypass, "localhost,127.0.0.1");
    EXPECT_EQ(back.downloadFolder, "/tmp/downloads");
    EXPECT_EQ(back.browserPath, std::string(259, 'b'));
    EXPECT_EQ(block->recentCount, 0) << "nothing outside the online fields is touched";
    // A null block is accepted and yields the defaults, port 80 among them.
    const OnlinePrefs none = ReadOnlinePrefs(nullptr);
    EXPECT_EQ(none.proxyPort, 80);
}

TEST_F(OnlineDialogsTest, OkRefusesAHostWithASpaceAndMakesAMissingFolder)
{
    OnlinePrefs prefs;
    prefs.proxyHost = "old.example.org";
    prefs.proxyPort = 8080;
    const std::string folder = (m_root / "a" / "downloads").string();
    // The first OK is refused for the space in the host. The second round retypes only the host,
    // so the empty port and the folder are still those of the first round when OK is accepted.
    Answer({{{kOnlineHostItem, "bad host"}, {kOnlinePortItem, ""}, {kOnlineFolderItem, folder}},
            {{kOnlineHostItem, "proxy.example.org"}}});
    // Dialog responders are used in the order they were queued. The alert opens while the
    // responder from Answer is still running, so it takes this one.
    lc::win::PushModalAnswer(ModalKind::Dialog, IDOK);       // the alert of the space
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDOK);   // make the folder
    EXPECT_EQ(RunDialog(&prefs, kOnlinePrefsDialog), kDlgEndOk);
    EXPECT_EQ(m_shownHost, "old.example.org");
    EXPECT_EQ(prefs.proxyHost, "proxy.example.org");
    EXPECT_EQ(prefs.proxyPort, 80) << "an empty port";
    EXPECT_EQ(prefs.downloadFolder, folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Empty queues prove that both the alert and the folder question really came up.
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::MessageBox), 0u);
}

TEST_F(OnlineDialogsTest, AFolderTheUserWillNotHaveMadeKeepsTheDialogOpen)
{
    OnlinePrefs prefs;
    prefs.downloadFolder = "/kept";
    const std::string folder = (m_root / "refused").string();
    // The Cancel that follows the round needs a dialog still open to receive it. The result
    // kDlgEndCancel therefore shows that the OK before it was refused.
    Answer({{{kOnlineFolderItem, folder}}}, true);
    lc::win::PushModalAnswer(ModalKind::MessageBox, IDCANCEL);
    EXPECT_EQ(RunDialog(&prefs, kOnlinePrefsDialog), kDlgEndCancel);
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(prefs.downloadFolder, "/kept");
}

TEST_F(OnlineDialogsTest, TheUrlEntryGivesATypedUrlItsScheme)
{
    std::string url = "http://old.example.org/";
    // The two leading blanks are dropped as well as the scheme being added.
    Answer({{{kEnterUrlItem, "  example.org/index.htm"}}});
    ASSERT_TRUE(RunEnterUrlDialog(&url));
    EXPECT_EQ(m_shownUrl, "http://old.example.org/");
    EXPECT_EQ(url, "http://example.org/index.htm");
}

TEST_F(OnlineDialogsTest, AUrlThatCannotBeFetchedIsAskedForAgain)
{
    // The entry keeps a gopher URL as it is typed, and downloads take none.
    Answer({{{kEnterUrlItem, "gopher://example.org/"}}});
    lc::win::PushModalAnswer(ModalKind::Dialog, IDOK);   // the alert 7558
    // Queued third because the dialogs come in that order: entry, alert, entry. With no rounds it
    // types nothing and goes straight to Cancel.
    Answer({}, true);                                    // asked again: Cancel
    std::int16_t tool = 1;
    EXPECT_EQ(PlaceFromUrl(&tool), -1);
    EXPECT_EQ(lc::win::PendingModalResponders(ModalKind::Dialog), 0u);
    // The entry ended with OK, the alert, the entry again, cancelled.
    const std::vector<std::string> log = lc::win::ModalLog();
    ASSERT_EQ(log.size(), 3u) << testing::PrintToString(log);
    EXPECT_NE(log[0].find("ended with 1"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("오류"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("ended with 0"), std::string::npos) << log[2];
}

}  // namespace
