/*
 * Checks how windows, the application and its message loop pass commands and keys to one another.
 * Small subclasses append what they hear to one shared log, and a test compares the whole log, so
 * order and missing calls count as much as the calls themselves. A command goes to the window
 * first and from there to the event chain. A key goes past the hook, the accelerators and the
 * registered dialogs before it is translated and dispatched. Each test makes its application
 * before its windows, so the windows are destroyed first.
 */
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"

#include "platform/resources/Templates.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace lc::toolbox {
namespace {

// Each entry ends in a semicolon. SetUp empties the log, and some tests empty it again after their
// preparations.
std::string g_log;

class Frame : public Window {
public:
    // Answers 1 for a command it has handled. Command 99 goes to the base class, which hands it to
    // the event chain, and 535 closes the window from inside its own handler.
    BOOL HandleMenuCommand(const ChainEvent& event) override
    {
        g_log += "command " + std::to_string(event.CommandId()) + ";";
        if (event.CommandId() == 535)
            Close();
        return event.CommandId() != 99 ? 1 : Window::HandleMenuCommand(event);
    }
};

class Chained : public EventChainObject {
public:
    bool HandleCommand(std::uint16_t commandId) override
    {
        g_log += "chain " + std::to_string(commandId) + ";";
        return true;
    }
};

class App : public Application {
public:
    App() : Application(900, 48, 8192) {}
    // Answering 0 refuses the window, and its Open then fails.
    BOOL OnWindowAdded(Window* /*window*/, std::int32_t /*argument*/) override
    {
        g_log += "added;";
        return refuseWindows ? 0 : 1;
    }
    BOOL OnWindowRemoved(Window* /*window*/) override
    {
        g_log += "removed;";
        return 1;
    }
    // Notes keys as they are dispatched and then lets the base class handle them. A "char" entry
    // shows that the key down was translated first.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR)
            g_log += "char " + std::to_string(wParam) + ";";
        if (message == WM_KEYDOWN)
            g_log += "key " + std::to_string(wParam) + ";";
        return Application::HandleMessage(window, message, wParam, lParam);
    }
    bool refuseWindows = false;
};

class ToolboxWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        g_log.clear();
    }
    // The test's App was a local and is already destroyed here, so the message loop pointer is
    // cleared for the next test.
    void TearDown() override { SetMessageLoop(nullptr); }
};

TEST_F(ToolboxWindowTest, OpeningAndClosingTellTheApplication)
{
    App app;
    Frame frame;
    ASSERT_TRUE(frame.Open("Frame", nullptr, WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(Window::FromHandle(frame.Handle()), &frame);
    // A window that is open refuses a second Open, and the application is not told: the log holds
    // one "added".
    EXPECT_FALSE(frame.Open("Again", nullptr, WS_OVERLAPPEDWINDOW));
    // The handle is kept because it has to be checked after Close.
    const HWND hwnd = frame.Handle();
    EXPECT_TRUE(frame.Close());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(frame.Close());
    EXPECT_EQ(g_log, "added;removed;");

    // A window the application refuses is not left behind.
    app.refuseWindows = true;
    EXPECT_FALSE(frame.Open("Frame", nullptr, WS_OVERLAPPEDWINDOW));
    EXPECT_FALSE(frame.IsOpen());
}

TEST_F(ToolboxWindowTest, CommandsReachTheWindowThenTheEventChain)
{
    App app;
    Chained chained;
    ASSERT_EQ(app.GetEventChain().Add(&chained), kNoErr);
    Frame frame;
    ASSERT_TRUE(frame.Open("Frame", nullptr, WS_OVERLAPPEDWINDOW));
    // Sent, not posted, so the log is complete when the call returns. 1797 stops at the frame and
    // never reaches the chain.
    SendMessageA(frame.Handle(), WM_COMMAND, 1797, 0);
    SendMessageA(frame.Handle(), WM_COMMAND, 99, 0);   // the frame passes it on
    EXPECT_EQ(g_log, "added;command 1797;command 99;chain 99;");
}

TEST_F(ToolboxWindowTest, TheLoopRunsUntilTheMainWindowCloses)
{
    App app;
    Frame frame;
    ASSERT_TRUE(frame.Open("Frame", nullptr, WS_OVERLAPPEDWINDOW));
    app.SetMainWindow(&frame);
    // Both commands wait in the queue until Run starts. The first closes the main window, which
    // ends the loop with result 0.
    PostMessageA(frame.Handle(), WM_COMMAND, 535, 0);
    PostMessageA(frame.Handle(), WM_COMMAND, 536, 0);   // discarded with the window
    EXPECT_EQ(app.Run(1), 0);
    EXPECT_EQ(g_log, "added;command 535;removed;");
    // Closing the main window ends the loop but does not make the application forget the pointer.
    EXPECT_EQ(app.MainWindow(), &frame);
}

TEST_F(ToolboxWindowTest, TheHookAndTheAcceleratorsComeBeforeTranslation)
{
    // Static, so that the hook, a lambda without captures, can read it.
    static bool hookTakes = false;
    struct Case {
        bool hook;
        bool takes;
        bool accelerators;
        const char* log;
    };
    // Key 'A' down: the hook rewrites nothing, so what it answers decides translation; an
    // accelerator table turns the key into command 700 before it is translated.
    const Case cases[] = {
        {false, false, false, "key 65;char 97;"},
        {true, false, false, "hook;key 65;char 97;"},
        {true, true, false, "hook;key 65;"},
        {false, false, true, "command 700;"},
        {true, true, true, "hook;key 65;"},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh window manager, so no key, focus or window is left over
        // from the case before.
        lc::win::ResetWindowManager();
        App app;
        Frame frame;
        ASSERT_TRUE(frame.Open("Frame", nullptr, WS_OVERLAPPEDWINDOW));
        ShowWindow(frame.Handle(), SW_SHOW);
        SetActiveWindow(frame.Handle());
        // The injected key goes to the window with the focus, so the frame must have it first.
        SetFocus(frame.Handle());
        app.SetMainWindow(&frame);
        hookTakes = c.takes;
        if (c.hook)
            app.SetPreTranslateHook([](MSG* message) -> BOOL {
                if (message->message == WM_KEYDOWN)
                    g_log += "hook;";
                // Answering 1 stops translation but not dispatch: the log shows "key 65" without
                // "char 97". It also comes before the accelerators, so in the last case command
                // 700 is not sent.
                return message->message == WM_KEYDOWN && hookTakes ? 1 : 0;
            });
        const ACCEL keys[] = {{FVIRTKEY, 'A', 700}};
        const HACCEL table = c.accelerators ? CreateAcceleratorTableA(keys, 1) : 0;
        app.SetAccelerators(table);
        lc::win::InjectKey('A', true);
        // Drops the "added" entry from opening the frame. The key is still in the queue and has
        // not been logged yet.
        g_log.clear();
        MSG message{};
        while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
            PreTranslateAndDispatch(app, &message);
        // Without Shift the key A, code 65, translates to a small a, code 97.
        EXPECT_EQ(g_log, c.log) << c.hook << c.takes << c.accelerators;
        if (table)
            DestroyAcceleratorTable(table);
        // The frame is destroyed before the application at the end of the round, so the
        // application must not keep a pointer to it.
        app.SetMainWindow(nullptr);
    }
}

// A registered modeless dialog gets its keys from the loop (Tab moves the focus, Enter
// presses the default button), the main window's accelerators first; once removed, its
// keys are plain keys again.
TEST_F(ToolboxWindowTest, ModelessDialogsTakeTheirKeysAfterTheAccelerators)
{
    lc::win::ResetWindowManager();
    App app;
    Frame frame;
    ASSERT_TRUE(frame.Open("Frame", nullptr, WS_OVERLAPPEDWINDOW));
    ShowWindow(frame.Handle(), SW_SHOW);
    app.SetMainWindow(&frame);
    const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', 518}};
    const HACCEL table = CreateAcceleratorTableA(keys, 1);
    app.SetAccelerators(table);
    DialogTemplate templ;
    templ.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    templ.cx = 150;
    templ.cy = 60;
    templ.items = {
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, "EDIT", 5, 5, 100, 12, ""},
        {WS_VISIBLE | WS_TABSTOP | WS_BORDER, 11, "EDIT", 5, 20, 100, 12, ""},
        {WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 30, "BUTTON", 110, 5, 35, 14, "Find"},
    };
    static int pressed = 0;
    // The initializer above runs once per process, so a repeated run of the test needs the count
    // set back here.
    pressed = 0;
    const HWND dialog = CreateDialogIndirectParamA(
        0, &templ, frame.Handle(),
        [](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            // The dialog procedure counts presses of button 30. For other messages FALSE leaves
            // the work to the default dialog handling.
            if (message == WM_COMMAND && LOWORD(wParam) == 30)
                ++pressed;
            return message == WM_INITDIALOG ? TRUE : FALSE;
        },
        0);
    ASSERT_NE(dialog, HWND{0});
    auto pump = [&app] {
        MSG message{};
        while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
            PreTranslateAndDispatch(app, &message);
    };
    // Sends the key down and up with the same modifiers, then runs the queue, so the effect can be
    // checked on return.
    auto press = [&pump](int key, unsigned modifiers = 0) {
        lc::win::InjectKey(key, true, modifiers);
        lc::win::InjectKey(key, false, modifiers);
        pump();
    };
    SetActiveWindow(dialog);
    // The focus starts in field 10, so one Tab has to land in 11.
    SetFocus(GetDlgItem(dialog, 10));
    AddModelessDialog(dialog);
    press(VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11);
    press(VK_RETURN);
    EXPECT_EQ(pressed, 1);
    g_log.clear();
    press('S', lc::win::kModControl);
    // The focus is in the dialog, yet Ctrl+S becomes a command for the main window. No "key" entry
    // appears, because the accelerator has used up the key down.
    EXPECT_EQ(g_log, "command 518;");
    RemoveModelessDialog(dialog);
    press(VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11);   // a plain key for the field now
    DestroyWindow(dialog);
    DestroyAcceleratorTable(table);
    app.SetMainWindow(nullptr);
}

TEST_F(ToolboxWindowTest, EventsCarryTheModifiersAndTheCommandId)
{
    const ChainEvent command = MakeEvent(1, WM_COMMAND, 0x10705, 0, kEventCommand, kEventAlt);
    // The id is the low word of wParam: 0x10705 gives 0x705, and the 1 in the high word is
    // dropped.
    EXPECT_EQ(command.CommandId(), 0x705);
    EXPECT_TRUE(command.IsAltDown());
    EXPECT_FALSE(command.IsShiftDown());
    const ChainEvent other = MakeEvent(1, WM_CLOSE, 0x705, 0, kEventActivated, 0);
    // The same low word in a message other than WM_COMMAND is not a command id, so the answer is
    // 0.
    EXPECT_EQ(other.CommandId(), 0);
}

TEST(ToolboxRectTest, KeepsTheToolboxOrderAndPinsToSixteenBits)
{
    const Rect r = ToolboxRect(RECT{10, 20, 30, 40});   // left, top, right, bottom
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_EQ(r.right, 30);
    // Values beyond 16 bits stop at the nearest limit. A plain cast would turn 70000 into 4464 and
    // 32768 into -32768.
    const Rect pinned = ToolboxRect(RECT{-70000, 0, 70000, 32768});
    EXPECT_EQ(pinned.left, -32768);
    EXPECT_EQ(pinned.right, 32767);
    EXPECT_EQ(pinned.bottom, 32767);
}

}  // namespace
}  // namespace lc::toolbox
