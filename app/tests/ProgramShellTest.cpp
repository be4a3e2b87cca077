// The program's own entries of the shell's table, with publications opened as the program
// opens them: the publication windows found by file and made current by store, the Yes/No
// question in a message box, the dialogs of the dialog runner's table, and context help over
// the publication window.
#include "app/AppFrame.h"
#include "app/DocWindows.h"
#include "app/Help.h"
#include "app/MainWindow.h"
#include "app/MenuDispatch.h"
#include "app/StartupResources.h"
#include "app/tests/ProgramRunFixture.h"
#include "app/FrameMessages.h"
#include "app/ToolWiring.h"

#include "compose/FontList.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "store/AppDefaults.h"
#include "store/PubDocument.h"
#include "store/StorageCallbacks.h"
#include "store/services/ViewServices.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

class ProgramShellTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        SetUpWithFile("first.G65");
        m_second = (Folder() / "second.G65").string();
        PubFixture pub;
        ASSERT_EQ(pub.BuildOnFile(m_second), lc::kNoErr);
        ASSERT_EQ(pub.SaveToFile(), lc::kNoErr);
    }
    std::string m_second;
};

TEST_F(ProgramShellTest, PublicationWindowsAreFoundByFileAndMadeCurrentByStore)
{
    RunWith("\"" + PubPath() + "\" \"" + m_second + "\"", [](HWND) {
        ASSERT_EQ(CountOpenPubs(), 2);
        const ShellServices* shell = nullptr;
        ASSERT_EQ(GetServices(&shell), lc::kNoErr);
        // The publication opened last is current; the first is found by its file.
        const HSTORE second = CurrentPub().store;
        std::uint32_t secondPub = 0;
        ASSERT_TRUE(shell->findPubWindowByFile(FSGetFileSpec(second), &secondPub));
        EXPECT_EQ(secondPub, static_cast<std::uint32_t>(CurrentPub().windowParts.window));
        HSTORE first = 0;
        for (PubStoreFile* entry = FirstOpenPub(); entry; entry = NextOpenPub(entry))
            if (entry->Store() != second)
                first = entry->Store();
        ASSERT_NE(first, 0u);
        std::uint32_t firstPub = 0;
        ASSERT_TRUE(shell->findPubWindowByFile(FSGetFileSpec(first), &firstPub));
        EXPECT_NE(firstPub, secondPub);
        const auto* kept = reinterpret_cast<const DocumentState*>(shell->pubStateBlock(firstPub));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->store, first) << "the state the first publication keeps";
        EXPECT_EQ(shell->pubStateBlock(0), nullptr);

        ASSERT_TRUE(shell->activatePubWindow(first));
        EXPECT_EQ(CurrentPub().store, first);
        EXPECT_EQ(CurrentPub().windowParts.window, static_cast<HWND>(firstPub));
        ASSERT_TRUE(shell->activatePubWindow(second));
        EXPECT_EQ(CurrentPub().store, second);
        EXPECT_FALSE(shell->activatePubWindow(0));
        EXPECT_FALSE(shell->activatePubWindow(first + second + 1000)) << "no window shows it";
        EXPECT_EQ(CurrentPub().store, second);
    });
}

// Story windows restack behind a sibling without taking the front, and the window in front
// afterwards is the one activated again (after a close), its publication current and its
// Window-menu entry checked.
TEST_F(ProgramShellTest, TheWindowInFrontIsActivatedAgainWithItsPublication)
{
    RunWith("\"" + PubPath() + "\" \"" + m_second + "\"", [](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 2);
        const ShellServices* shell = nullptr;
        ASSERT_EQ(GetServices(&shell), lc::kNoErr);
        const HSTORE second = CurrentPub().store;
        const HWND secondWindow = CurrentPub().windowParts.window;
        HSTORE first = 0;
        for (PubStoreFile* entry = FirstOpenPub(); entry; entry = NextOpenPub(entry))
            if (entry->Store() != second)
                first = entry->Store();
        ASSERT_TRUE(shell->activatePubWindow(first));
        const HWND firstWindow = CurrentPub().windowParts.window;
        DocWindowManager& windows = TheDocWindowManager();
        ASSERT_EQ(windows.FrontWindow(), firstWindow);

        const ViewServices* view = nullptr;
        ASSERT_EQ(GetServices(&view), lc::kNoErr);
        EXPECT_TRUE(view->isLayoutViewFront());
        shell->placeWindowBehind(firstWindow, secondWindow);
        EXPECT_EQ(windows.FrontWindow(), secondWindow);
        EXPECT_EQ(CurrentPub().store, first) << "a restack activates nothing";
        EXPECT_FALSE(view->isLayoutViewFront()) << "another window is in front of it";
        shell->placeWindowBehind(firstWindow, main);   // not a sibling: nothing
        EXPECT_EQ(windows.FrontWindow(), secondWindow);

        shell->activatePreviousWindow();
        EXPECT_EQ(CurrentPub().store, second);
        EXPECT_EQ(windows.CheckedEntryId(), windows.EntryIdOf(secondWindow));
        EXPECT_TRUE(view->isLayoutViewFront());
        shell->bringMainWindowToTop();
        EXPECT_TRUE(IsWindow(main));
    });
}

// A publication still open when the program ends (a change whose save question was cancelled)
// is not found by the next program run in the same process: its window and record went with
// the frame.
TEST_F(ProgramShellTest, APublicationLeftOpenAtTheEndIsUnknownToTheNextRun)
{
    static std::uint32_t window = 0;
    static _FILESPEC spec{};
    RunWith("\"" + PubPath() + "\"", [](HWND) {
        ASSERT_EQ(CountOpenPubs(), 1);
        window = static_cast<std::uint32_t>(CurrentPub().windowParts.window);
        spec = *FSGetFileSpec(CurrentPub().store);
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(CurrentPub().store, kFontListRecordType, &id), lc::kNoErr);
    });
    ASSERT_NE(window, 0u);
    while (PubStoreFile* entry = FirstOpenPub()) {
        const HSTORE store = entry->Store();
        lc::IgnoreCode(ClosePubEntry(store), "the first run's publication");
        lc::IgnoreCode(FSCloseStore(store, 1), "the first run's publication");
    }
    RunWith("", [](HWND) {
        const ShellServices* shell = nullptr;
        ASSERT_EQ(GetServices(&shell), lc::kNoErr);
        std::uint32_t pub = 0;
        EXPECT_FALSE(shell->findPubWindowByFile(&spec, &pub));
        EXPECT_EQ(shell->pubStateBlock(window), nullptr);
    });
}

// An exit cancelled at the save question keeps the publication open; when the loop then ends
// (nothing more comes), the end still goes as after an exit that went through: the
// publication closed without a save (its file as it was), the defaults written and their
// store let go, so that the next run in the process starts.
TEST_F(ProgramShellTest, ALoopEndedAfterACancelledExitStillShutsTheServicesDown)
{
    const std::filesystem::path defaults = Folder() / "defaults";
    RunWith("", [](HWND) {});
    ASSERT_TRUE(std::filesystem::exists(defaults)) << "an exit that went through writes them";
    std::filesystem::remove(defaults);
    const auto saved = std::filesystem::file_size(PubPath());
    static bool cancelled = false;
    RunWith("\"" + PubPath() + "\"", [](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 1);
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(CurrentPub().store, kFontListRecordType, &id), lc::kNoErr);
        // The start-up shell answers the save question with Cancel: the exit stops.
        SendMessageA(main, WM_COMMAND, kExitCommand, 0);
        cancelled = IsWindow(main) && CountOpenPubs() == 1;
    });
    EXPECT_TRUE(cancelled) << "the exit was cancelled";
    EXPECT_EQ(FirstOpenPub(), nullptr) << "the publication is closed at the end";
    EXPECT_EQ(std::filesystem::file_size(PubPath()), saved) << "without a save";
    EXPECT_TRUE(std::filesystem::exists(defaults)) << "the defaults are written at the end";
    EXPECT_EQ(CurrentPub().defaultsStore, 0u) << "the defaults store is let go";
    static bool started = false;
    RunWith("", [](HWND) { started = true; });
    EXPECT_TRUE(started) << "the next run in the process starts";
}

// When the last open publication closes with its last window, the state in the globals is the
// application defaults read again, not the state the application record kept from before the
// publication opened.
TEST_F(ProgramShellTest, ClosingTheLastPublicationReadsTheDefaultsAgain)
{
    static DEFAULTSREC defaults{};
    static ShortRect kept;
    static ShortRect after;
    RunWith("\"" + PubPath() + "\"", [](HWND main) {
        ASSERT_EQ(CountOpenPubs(), 1);
        AppFrame* frame = TheAppFrame();
        ASSERT_NE(frame, nullptr);
        DocumentState* application = frame->GetAppRecord()->StateCopy();
        ASSERT_NE(application, nullptr);
        // The kept state drifts from the defaults file while the publication is open.
        kept = ShortRect(0, 0, 1234, 5678);
        application->settings.rightPage = kept;
        SendMessageA(main, WM_COMMAND, kCmdClose, 0);
        ASSERT_EQ(CountOpenPubs(), 0);
        after = CurrentPub().settings.rightPage;
        ASSERT_EQ(ReadAppDefaults(&defaults), lc::kNoErr);
    });
    EXPECT_NE(after, kept) << "not the state kept from before the publication";
    const ShortRect page = defaults.rightPage;
    EXPECT_EQ(after, page) << "the defaults read again";
}

TEST_F(ProgramShellTest, TheQuestionIsAMessageBoxAndADialogWithoutProcedureIsCancelled)
{
    RunWith("", [](HWND main) {
        const ShellServices* shell = nullptr;
        ASSERT_EQ(GetServices(&shell), lc::kNoErr);
        for (const LRESULT answer : {LRESULT{IDYES}, LRESULT{IDNO}}) {
            std::string asked;
            UINT type = 0;
            HWND owner = 0;
            lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                        [&](const lc::win::ModalCall& call) {
                                            asked = call.text ? call.text : "";
                                            type = call.style;
                                            owner = call.owner;
                                            return answer;
                                        });
            EXPECT_EQ(shell->askYesNo("Open it read-only?"), answer == IDYES);
            EXPECT_EQ(asked, "Open it read-only?");
            EXPECT_EQ(type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
            EXPECT_EQ(owner, main);
        }
        // Dialog 124 has no procedure in the table: it ends as cancelled.
        std::int16_t answer = 1;
        shell->runDialog(124, &answer);
        EXPECT_EQ(answer, 2);
    });
}

// In context-help mode the pointer over a ruler, the page icon bar or the page is the help
// cursor, and a click on any of them leaves help mode and does nothing else.
TEST_F(ProgramShellTest, AClickOnARulerTheIconBarOrThePageLeavesHelpMode)
{
    RunWith("\"" + PubPath() + "\"", [](HWND main) {
        const PubWindowParts parts = CurrentPub().windowParts;
        // The cursor set's help cursor (the start-up resources this run leaves out).
        const HCURSOR help = LoadCursorA(0, MAKEINTRESOURCEA(IDC_CROSS));
        AppStartupGlobals().cursors[kHelpToolCursor] = help;
        const HCURSOR wait = LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT));
        for (const HWND child : {parts.hRuler, parts.vRuler, parts.iconBar, parts.window}) {
            ASSERT_NE(child, HWND{0});
            SendMessageA(main, WM_COMMAND, kCmdContextHelp, 0);
            ASSERT_EQ(CurrentToolState(), kToolStateHelp);
            ASSERT_TRUE(HelpSinkInstalled());
            SetCursor(wait);
            SendMessageA(child, WM_SETCURSOR, static_cast<WPARAM>(child),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            EXPECT_EQ(GetCursor(), help) << child;
            SendMessageA(child, WM_LBUTTONDOWN, 0, MAKELPARAM(6, 6));
            EXPECT_EQ(CurrentToolState(), kToolStatePointer) << child;
            EXPECT_FALSE(HelpSinkInstalled()) << child;
        }
        // Out of help mode a ruler's cursor is its own again.
        SetCursor(wait);
        SendMessageA(parts.hRuler, WM_SETCURSOR, static_cast<WPARAM>(parts.hRuler),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_NE(GetCursor(), help);
        AppStartupGlobals().cursors[kHelpToolCursor] = 0;
    });
}

// Toolbox button 18 of the key remap, the temporary hand tool, chooses the hand (the toolbox
// remembers the tool before it).
TEST_F(ProgramShellTest, TheTemporaryHandToolIsChosen)
{
    InstallToolWiring();
    RunWith(PubPath(), [](HWND main) {
        const HWND pub = CurrentPub().windowParts.window;
        ASSERT_NE(pub, 0u);
        CurrentToolState() = ToolStateOfButton(kButtonPointer);
        const std::int16_t pointer = CurrentToolState();
        // The message as the loop's translation hands it to the application, addressed to the
        // publication window.
        lc::toolbox::Application* app = lc::toolbox::GetApplication();
        ASSERT_NE(app, nullptr);
        constexpr WPARAM kTempHand = 18;
        app->HandleMessage(pub, kMsgToolButton, kTempHand, 0);
        EXPECT_EQ(CurrentToolState(), ToolStateOfButton(kButtonHand));
        EXPECT_NE(CurrentToolState(), pointer);
        static_cast<void>(main);
    });
}

}  // namespace
