// The frame's handling of the application's messages: the session end (refused under a modal
// dialog, else each open publication asked), the hand-over of a second start's paths through
// 1567 and 1568, the browser request 1027, the character routing of 1563, and the main
// window's size changes handed to the palettes.
#include "app/FrameMessages.h"

#include "app/Application.h"
#include "app/ResourceLibrary.h"
#include "app/SingleInstance.h"
#include "app/StartupHooks.h"
#include "palettes/PaletteManager.h"
#include "palettes/ToolboxWindow.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/toolbox/Window.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/MessageBox.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Settings.h"
#include "platform/win/Window.h"
#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/tests/SaveCloseFixture.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolState.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// The application object (never run) with a plain frame as its main window, so that the
// window's messages reach Application::HandleMessage.
class FrameApp {
public:
    // The order matters: hooks and tool state are set before the application is built, and the
    // window is open before it becomes the main window. The start state 6 differs from the 1 that
    // the session-end test expects after the last close, so that expectation can't be met by the
    // start value.
    FrameApp()
    {
        ResetStartupHooks();
        CurrentToolState() = 6;
        m_app = std::make_unique<Application>();
        EXPECT_TRUE(lc::toolbox::IsObjectConstructed(m_app.get()));
        m_window.SetClassFlags(lc::toolbox::kWindowNotRegistered);
        EXPECT_TRUE(m_window.Open("main", nullptr, WS_OVERLAPPEDWINDOW));
        m_app->SetMainWindow(&m_window);
    }
    // Closes the window while the application still exists, then destroys the application while
    // the m_window object is still alive, so the address given to SetMainWindow stays valid
    // through the application's destructor.
    ~FrameApp()
    {
        m_window.Close();
        m_app.reset();
        ResetStartupHooks();
    }
    FrameApp(const FrameApp&) = delete;
    FrameApp& operator=(const FrameApp&) = delete;

    HWND Main() const { return m_window.Handle(); }

private:
    std::unique_ptr<Application> m_app;
    lc::toolbox::Window m_window;
};

// ---- Session end --------------------------------------------------------------------------

class SessionEndTest : public savetest::SaveCloseFixture {
protected:
    // The frame is built after the base fixture because its constructor overwrites the current
    // tool state. TearDown goes the other way and drops the frame before the publication's fixture
    // is taken down.
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        savetest::SaveCloseFixture::SetUp();
        m_frame = std::make_unique<FrameApp>();
    }
    void TearDown() override
    {
        m_frame.reset();
        savetest::SaveCloseFixture::TearDown();
    }
    std::unique_ptr<FrameApp> m_frame;
};

TEST_F(SessionEndTest, AModalDialogRefusesTheSessionEndAndClosesNothing)
{
    // The session ends while a message box of the program waits for its answer.
    Change();
    // Starts at -1, so the 0 expected below can only come from the message's answer and not from a
    // responder that never ran.
    LRESULT ended = -1;
    // The responder runs inside the MessageBoxA call below, so the session end arrives while the
    // box is still up. Its return value becomes the box's answer, which is why MessageBoxA is
    // expected to give IDOK.
    lc::win::PushModalResponder(lc::win::ModalKind::MessageBox, [&](const lc::win::ModalCall&) {
        ended = SendMessageA(m_frame->Main(), WM_QUERYENDSESSION, 0, 0);
        return LRESULT{IDOK};
    });
    EXPECT_EQ(MessageBoxA(m_frame->Main(), "waiting", "lc65k", MB_OK), IDOK);
    // For WM_QUERYENDSESSION, 0 refuses the end of the session and nonzero allows it.
    EXPECT_EQ(ended, 0);
    EXPECT_THAT(savetest::Log().alerts, ElementsAre(kAlertSessionEnd));
    EXPECT_TRUE(savetest::Log().questions.empty()) << "nobody is asked";
    ExpectOpenOnPage();
    // The change made at the start is still pending, so the refusal neither saved nor discarded
    // it.
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 1);
}

// Asks twice about the same changed publication. Cancel must leave it open with the session
// refused, which is what makes the second round possible; No then closes it and lets the session
// end.
TEST_F(SessionEndTest, EachOpenPublicationIsAskedAndACancelKeepsTheSession)
{
    Change();
    savetest::Log().answer = kAnswerCancel;
    EXPECT_EQ(SendMessageA(m_frame->Main(), WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_THAT(savetest::Log().questions, ElementsAre(kQuestionSaveChanges));
    ExpectOpenOnPage();

    // The log accumulates, so it is emptied here for the next ElementsAre to see the second
    // round's question alone.
    savetest::Log().questions.clear();
    savetest::Log().answer = kAnswerNo;
    EXPECT_EQ(SendMessageA(m_frame->Main(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_THAT(savetest::Log().questions, ElementsAre(kQuestionSaveChanges));
    ExpectClosed();
    EXPECT_EQ(CountOpenPubs(), 0);
    EXPECT_EQ(CurrentToolState(), 1) << "the tool state follows the last close";
    EXPECT_TRUE(savetest::Log().alerts.empty());
}

// ---- Hand-over of a second start ----------------------------------------------------------

std::vector<std::string>& OpenAsked()
{
    // Shared by the listener, a plain function that can't capture the fixture, and the tests that
    // read it. It outlives each test, hence the clear in SetUp.
    static std::vector<std::string> paths;
    return paths;
}

// Event 5 names the file about to open; the veto keeps the test from opening it.
std::int32_t RecordAndVeto(std::int32_t, void* data, void*)
{
    // The spec is a pointer to a pointer, so it is dereferenced twice to reach the path. The
    // string built from it is a copy that stays valid after the event is over.
    const auto* open = static_cast<const OpenEventData*>(data);
    OpenAsked().emplace_back((*open->spec)->path);
    return 1;
}

// Gives each test a private channel folder, two files to name and a listener that records opens
// without letting them happen. The tests then feed the frame either through the socket or by
// sending its messages directly.
class HandOverTest : public testing::Test {
protected:
    void SetUp() override
    {
        OpenAsked().clear();
        lc::win::ResetWindowManager();
        m_folder = fs::temp_directory_path() / ("lc-frame-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "channel");
        fs::permissions(m_folder / "channel", fs::perms::owner_all);
        // canonical needs an existing path, so it comes after the folders are made. From here on
        // m_folder holds no symbolic links, and the paths the tests build from it can be compared
        // as plain strings.
        m_folder = fs::canonical(m_folder);
        for (const char* name : {"one.G65", "two.G65"})
            std::ofstream(m_folder / name) << "not a store";
        SetSingleInstanceFolder((m_folder / "channel").string());
        SetHandOverTimeout(300);
        ASSERT_EQ(LCAddEventListenerFor(kEventBeforeOpen, &RecordAndVeto, nullptr, &m_listener),
                  lc::kNoErr);
        m_frame = std::make_unique<FrameApp>();
    }
    // The frame goes first, then the instance's channel is ended, and the folder is removed last
    // because the channel folder lies inside it.
    void TearDown() override
    {
        m_frame.reset();
        EndSingleInstance();
        SetSingleInstanceFolder({});
        SetHandOverTimeout(0);
        lc::IgnoreCode(LCRemoveEventListener(m_listener), "test teardown");
        fs::remove_all(m_folder);
    }

    // Dispatches what waits in the queue.
    static void Pump()
    {
        // PeekMessageA returns at once when the queue is empty, so the loop ends instead of
        // waiting. Messages posted by a handler during the loop are dispatched too, since the
        // queue is looked at again after each one.
        MSG message{};
        while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }

    // A second start in this process: the request and its block, answered once polled.
    void SecondStart(const std::string& block)
    {
        // Client and receiver share one thread. Connecting and sending finish before PollHandOver
        // is called, so the whole request already waits on the socket when it is read; the socket
        // is closed only after that.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, GetSingleInstanceSocketPath().c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The request is four fixed characters, the block's length in four bytes, then the block
        // itself.
        std::string request = "LCI1";
        const auto size = static_cast<std::uint32_t>(block.size());
        // Writes the length with its lowest byte first, whatever the machine's byte order. A block
        // of 300 bytes (0x12C) gives 2C 01 00 00.
        for (int i = 0; i < 4; ++i)
            request += static_cast<char>(size >> (8 * i));
        request += block;
        // MSG_NOSIGNAL turns a closed peer into an error return, which the assertion reports,
        // where a SIGPIPE would end the whole test program.
        ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(request.size()));
        EXPECT_EQ(PollHandOver(), lc::kNoErr);
        close(fd);
    }

    // Copies exactly the given bytes and adds no NUL, so a test can build a block whose last path
    // is unterminated. The handler of the message that receives the block frees it, not the
    // caller.
    static HGLOBAL Block(const std::string& bytes)
    {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        return block;
    }

    fs::path m_folder;
    // The listener's number from registration, needed to remove it again in TearDown.
    std::uint32_t m_listener = 0;
    std::unique_ptr<FrameApp> m_frame;
};

TEST_F(HandOverTest, ASecondStartsPathsAreOpenedThroughTheTwoMessages)
{
    // Claiming first place must come before SecondStart, which connects to the instance's socket.
    // The window is set next so that the hand-over has somewhere to send its message.
    ASSERT_EQ(ClaimSingleInstance({}), InstanceClaim::First);
    SetSingleInstanceWindow(m_frame->Main());
    const std::string one = (m_folder / "one.G65").string();
    const std::string two = (m_folder / "two.G65").string();
    // Adding the character '\0' to a std::string appends a real byte, so the block holds both
    // paths, each with its own NUL.
    SecondStart(one + '\0' + two + '\0');
    EXPECT_TRUE(OpenAsked().empty()) << "1567 only posts; 1568 opens";
    Pump();
    EXPECT_THAT(OpenAsked(), ElementsAre(one, two));
}

// No second start has connected here, so the numbers sent match nothing that waits. The message
// still counts as handled and answers 1, but the queue must stay empty.
TEST_F(HandOverTest, AHandOverThatIsNotWaitingPostsNothing)
{
    EXPECT_EQ(SendMessageA(m_frame->Main(), kMsgHandOver, 8, '7'), 1);
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, 0, 0, 0, PM_NOREMOVE));
}

TEST_F(HandOverTest, ABlockIsReadNoFurtherThanItsSize)
{
    const std::string one = (m_folder / "one.G65").string();
    const std::string two = (m_folder / "two.G65").string();
    // The second path runs to the block's end without its NUL: it is left out.
    HGLOBAL block = Block(one + '\0' + two);
    // The size counts the first path, its NUL and the second path. With paths of 30 characters
    // that is 61 bytes, offsets 0 to 60, and the NUL the second path would need lies at offset 61,
    // outside the block.
    EXPECT_EQ(SendMessageA(m_frame->Main(), kMsgOpenHandedOver, one.size() + 1 + two.size(),
                           static_cast<LPARAM>(block)),
              1);
    EXPECT_THAT(OpenAsked(), ElementsAre(one));
    EXPECT_EQ(GlobalSize(block), 0u) << "the handler frees the block";

    // A size beyond the block is bounded by the block; an empty first path opens nothing.
    OpenAsked().clear();
    block = Block(one + '\0');
    SendMessageA(m_frame->Main(), kMsgOpenHandedOver, 4096, static_cast<LPARAM>(block));
    EXPECT_THAT(OpenAsked(), ElementsAre(one));
    // The length 1 is needed because a std::string made from "\0" alone would be empty. The block
    // is then a NUL, the path and its NUL, which is the path's length plus 2.
    block = Block(std::string("\0", 1) + one + '\0');
    SendMessageA(m_frame->Main(), kMsgOpenHandedOver, one.size() + 2, static_cast<LPARAM>(block));
    // The list was not cleared since the check before, so its single entry is the earlier one. The
    // leading empty path ended the reading, and the path behind it was not opened.
    EXPECT_THAT(OpenAsked(), ElementsAre(one));
}

// ---- The browser request ------------------------------------------------------------------

class BrowserRequestTest : public testing::Test {
protected:
    // Points the settings at a file in the test's own folder before the frame exists, so the
    // browser path that SetBrowser writes stays out of the user's settings.
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        m_folder = fs::temp_directory_path() / ("lc-browser-" + std::to_string(getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        lc::win::SetSettingsPath((m_folder / "settings").string());
        // A "browser" that writes its argument count and arguments, one a line.
        m_browser = m_folder / "browser";
        m_out = m_folder / "argv.txt";
        // The script writes to a .part file and renames it when done. Request waits for the final
        // name to exist, so it can't read a half-written result. The unnamed stream closes at the
        // end of the statement, before the script can be started.
        std::ofstream(m_browser) << "#!/bin/sh\n"
                                 << "printf '%s\\n' \"$#\" \"$@\" > '" << m_out.string()
                                 << ".part'\nmv '" << m_out.string() << ".part' '"
                                 << m_out.string() << "'\n";
        fs::permissions(m_browser, fs::perms::owner_all);
        m_frame = std::make_unique<FrameApp>();
    }
    void TearDown() override
    {
        m_frame.reset();
        lc::win::SetSettingsPath({});
        fs::remove_all(m_folder);
    }

    // Stores the path as a REG_SZ value, whose size has to count the closing NUL, hence size() +
    // 1.
    static void SetBrowser(const std::string& path)
    {
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, kBrowserPathValueName, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>(path.size() + 1)),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }

    // Unlike Block in the hand-over tests, this copies the closing NUL as well.
    static HGLOBAL Text(const std::string& text)
    {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        return block;
    }

    // Sends the request naming `program` with `argument`; answers what the browser wrote
    // ("" when nothing ran within the wait).
    std::string Request(const std::string& program, const std::string& argument,
                        std::chrono::milliseconds wait)
    {
        // Both blocks pass to the handler with the message. The test must not free them; it only
        // checks that their size has become 0.
        const HGLOBAL programBlock = Text(program);
        const HGLOBAL argumentBlock = Text(argument);
        EXPECT_EQ(SendMessageA(m_frame->Main(), kMsgStartBrowser, programBlock,
                               static_cast<LPARAM>(argumentBlock)),
                  1);
        EXPECT_EQ(GlobalSize(programBlock), 0u) << "both blocks are freed";
        EXPECT_EQ(GlobalSize(argumentBlock), 0u);
        // The browser runs as its own process, so its output is polled for every 10 ms. A run that
        // succeeds returns as soon as the file appears; one where nothing starts takes the full
        // wait.
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!fs::exists(m_out) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // If the file was never written the stream fails to open and the iterators give an empty
        // string, which is the "nothing ran" answer.
        std::ifstream in(m_out);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_folder;
    fs::path m_browser;
    fs::path m_out;
    std::unique_ptr<FrameApp> m_frame;
};

TEST_F(BrowserRequestTest, TheConfiguredBrowserGetsTheArgumentAsOneArgument)
{
    SetBrowser(m_browser.string());
    // The space, & and ; would split the text or be acted on if it went through a shell. The
    // expected output is the count 1 and then the text unchanged, so it arrived as one argument.
    const std::string argument = "http://example.test/a b?x=1&y=$(touch pwned); echo hi";
    EXPECT_EQ(Request("/bin/false", argument, std::chrono::seconds(10)), "1\n" + argument + "\n");
    EXPECT_FALSE(fs::exists(m_folder / "pwned"));
}

TEST_F(BrowserRequestTest, WithoutAConfiguredBrowserNothingRunsNotEvenTheNamedProgram)
{
    // The program named in the message is the working script, so an empty result shows that the
    // name in the message isn't used in place of the missing setting.
    EXPECT_EQ(Request(m_browser.string(), "http://example.test/", std::chrono::milliseconds(300)),
              "");
    SetBrowser("browser");   // not an absolute path: never looked up
    // The setting is read back as stored; the relative path is turned down by StartBrowser.
    EXPECT_EQ(ConfiguredBrowserPath(), "browser");
    EXPECT_FALSE(StartBrowser("browser", "x"));
    EXPECT_FALSE(StartBrowser(m_folder.string(), "x")) << "a folder is no program";
}

// ---- Characters for the current tool ------------------------------------------------------

struct CharCase {
    WPARAM wParam;
    std::uint16_t kind;
    std::uint16_t code;
    std::uint16_t modifiers;
};

TEST(FrameKeyMessagesTest, CharactersAndKeysReachTheToolsInTheirKinds)
{
    lc::win::ResetWindowManager();
    FrameApp frame;
    // Static because the hooks below are lambdas without captures, which can reach only variables
    // of static storage. Each one stores its name and a copy of the event.
    static std::vector<std::pair<std::string, LayoutEvent>> seen;
    seen.clear();
    // The window of the current publication is the one whose characters go to the tools.
    CurrentPubChange()->windowParts.window = frame.Main();
    ToolLoopHooks& tools = TheToolLoopHooks();
    tools.typeTextKey = [](LayoutEvent* event, std::int16_t*) { seen.emplace_back("type", *event); };
    tools.textCursorKey = [](LayoutEvent* event, std::int16_t*) {
        seen.emplace_back("cursor", *event);
    };
    tools.applyStyleCommand = [](LayoutEvent* event, std::int16_t*) {
        seen.emplace_back("style", *event);
    };
    struct Case {
        UINT message;
        WPARAM wParam;
        const char* reached;   // null: taken with nothing called
        std::uint16_t kind;
        std::uint16_t code;
        std::uint16_t modifiers;
    };
    // In the second row 0x100 | 'a' is 0x161: the low byte gives the code 'a' and the 0x100 bit
    // comes out as modifier 0x20. In the style row 22 becomes style key 2, that is 22 - 20.
    const Case cases[] = {
        {kMsgToolChar, 'a', "type", kLayoutEventKey, 'a', 0},
        {kMsgToolChar, 0x100 | 'a', "type", kLayoutEventKey, 'a', 0x20},
        // 21-25 are the style keys 1-5; 26 and 27 take no action.
        {kMsgToolChar, 22, "style", kLayoutEventStyle, 2, 0},
        {kMsgToolChar, 27, nullptr, 0, 0, 0},
        {kMsgToolChar, 19, nullptr, 0, 0, 0},   // dropped
        {kMsgToolKey, VK_LEFT, "cursor", kLayoutEventCursorKey, VK_LEFT, 0},
    };
    // The tool state is shared by the whole program, so the value found here is put back at the
    // end.
    const std::int16_t kept = CurrentToolState();
    CurrentToolState() = kToolTextCaret;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wParam);
        seen.clear();
        // The answer is 1 for every row, including those that call no hook: the message is taken
        // either way. The 77 sent as lParam must come back in the event's value.
        EXPECT_EQ(SendMessageA(frame.Main(), c.message, c.wParam, 77), 1);
        if (!c.reached) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        // Stops the test if no event or more than one arrived, since the lines below index the
        // first entry.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, c.reached);
        EXPECT_EQ(seen[0].second.kind, c.kind);
        EXPECT_EQ(seen[0].second.part, c.code);
        EXPECT_EQ(seen[0].second.flags, c.modifiers);
        EXPECT_EQ(seen[0].second.value, 77);
    }

    // A character the tools do not take (the pointer without a selection) is nobody's while
    // the control palette does not hold the keyboard.
    CurrentToolState() = kToolPointer;
    seen.clear();
    // The answer 0 says the character was not taken, in contrast to the 1 of a taken key that
    // merely does nothing.
    EXPECT_EQ(SendMessageA(frame.Main(), kMsgToolChar, 0x100 | 'q', 0), 0);
    EXPECT_TRUE(seen.empty());

    // While the control palette holds the keyboard a typed character is the palette's field's,
    // not the text tool's, and so is Esc as the key remap sends it.
    ShowWindow(frame.Main(), SW_SHOW);
    // The palettes are created only now, so the cases above ran without a control palette that
    // could hold the keyboard.
    PaletteHost host;
    host.mainWindow = frame.Main();
    PaletteManager* manager = CreatePaletteManager(host);
    ASSERT_EQ(manager->CreatePalettes(), 0);
    ASSERT_EQ(SetPaletteShown(2, 1), lc::kNoErr);
    const HWND field = GetWindow(manager->ControlPalette()->Handle(), GW_CHILD);
    ASSERT_NE(field, 0u);
    // The focus, the palette's visibility and ControlPaletteLacksFocus are all asserted first, so
    // a failure further down points to the routing of the character and not to the setup.
    SetFocus(field);
    ASSERT_EQ(GetFocus(), field);
    ASSERT_EQ(IsPaletteShown(2), 1);
    ASSERT_EQ(ControlPaletteLacksFocus(), 0);
    SetWindowTextA(field, "");
    // Back to the text caret, where the same 'a' went to typeTextKey in the first case. Only the
    // palette's focus differs now, so an empty list shows that the focus decides.
    CurrentToolState() = kToolTextCaret;
    seen.clear();
    EXPECT_EQ(SendMessageA(frame.Main(), kMsgToolChar, 'a', 0), 1);
    char text[8] = {};
    GetWindowTextA(field, text, sizeof text);
    EXPECT_STREQ(text, "a");
    EXPECT_TRUE(seen.empty());
    // The palette manager goes while the frame's window still exists. The tool state, the hooks
    // and the publication's window are shared too, and the window handle would be stale once the
    // frame is gone.
    DestroyPaletteManager();
    CurrentToolState() = kept;
    ResetToolLoopHooks();
    CurrentPubChange()->windowParts.window = 0;
}

}  // namespace

namespace {

// The main window's size changes bring the palettes back inside it; a minimised main window
// and the other windows' sizes leave them.
TEST(FrameSizeMessagesTest, OnlyTheMainWindowsResizeKeepsThePalettesInside)
{
    lc::win::ResetWindowManager();
    FrameApp frame;
    // At 1000 by 700 the main window reaches past the point 900, 600 used below; at 500 by 400 it
    // no longer does.
    ASSERT_TRUE(SetWindowPos(frame.Main(), 0, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER));
    PaletteHost host;
    host.mainWindow = frame.Main();
    PaletteManager* manager = CreatePaletteManager(host);
    ASSERT_EQ(manager->CreatePalettes(), 0);
    manager->ShowPalettesAfterStartup();
    ASSERT_NE(manager->Toolbox(), nullptr);
    ToolboxWindow* toolbox = manager->Toolbox();
    // The toolbox put where the smaller main window will no longer reach.
    const auto putOutside = [toolbox] {
        const RECT f = toolbox->Frame();
        // Moves the toolbox but keeps its size: a frame 60 wide and 300 high becomes 900, 600,
        // 960, 900.
        toolbox->SetFrame(RECT{900, 600, 900 + f.right - f.left, 600 + f.bottom - f.top});
    };
    const auto inside = [toolbox, manager] {
        // Tests only the top left corner against the work area, so a toolbox that hangs over the
        // right or bottom edge still counts as inside.
        const RECT f = toolbox->Frame();
        const RECT area = manager->WorkArea();
        return f.left >= area.left && f.top >= area.top && f.left <= area.right &&
               f.top <= area.bottom;
    };
    putOutside();
    ASSERT_TRUE(SetWindowPos(frame.Main(), 0, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_TRUE(inside()) << "the main window's resize brings the toolbox back";
    // The resize brought the toolbox back, so it is put outside again. It then stays there for the
    // three checks that follow, each of which would fail if its message moved the palettes.
    putOutside();
    // SWP_NOSIZE makes the two zero sizes ignored, so the window moves to 5, 5 and keeps its 500
    // by 400.
    ASSERT_TRUE(SetWindowPos(frame.Main(), 0, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_FALSE(inside()) << "a move alone changes nothing inside";
    // Sent directly with a size of 0 by 0, so the handler has to go by SIZE_MINIMIZED to tell this
    // from an ordinary resize.
    SendMessageA(frame.Main(), WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_FALSE(inside());
    // A second top-level window with a real size change shows that the palettes follow the main
    // window's size and not that of whichever window was resized.
    lc::toolbox::Window other;
    other.SetClassFlags(lc::toolbox::kWindowNotRegistered);
    ASSERT_TRUE(other.Open("other", nullptr, WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(SetWindowPos(other.Handle(), 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER));
    EXPECT_FALSE(inside());
    other.Close();
    DestroyPaletteManager();
}

}  // namespace
