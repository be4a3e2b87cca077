// Key routing before translation: the remap table's columns, the keys of the Korean
// library's table rewritten into the private messages, the keys left to the accelerators or
// translated, Shift+F10 and the keys of focused toolbox controls.
#include "app/KeyRouting.h"

#include "app/Application.h"
#include "app/FrameMessages.h"
#include "app/StartupHooks.h"
#include "app/tests/StartupTestSupport.h"
#include "palettes/PaletteManager.h"
#include "platform/resources/Resources.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// A table of `rows` rows with the given entries (row, column, entry).
struct Placed {
    std::size_t row;
    std::size_t column;
    KeyRemapEntry entry;
};
// Every byte starts at zero, so a cell that is not placed reads as an empty entry, and an empty
// entry ends its column. An entry is copied to row * kKeyRemapRowBytes + column *
// sizeof(KeyRemapEntry): row 1, column 0 begins at byte kKeyRemapRowBytes.
std::vector<std::uint8_t> Table(std::size_t rows, std::initializer_list<Placed> entries)
{
    std::vector<std::uint8_t> bytes(rows * kKeyRemapRowBytes, 0);
    for (const Placed& p : entries)
        std::memcpy(bytes.data() + p.row * kKeyRemapRowBytes + p.column * sizeof(KeyRemapEntry),
                    &p.entry, sizeof p.entry);
    return bytes;
}

TEST(KeyRemapTableTest, AnEntryMatchesOnlyInItsColumnAndAColumnEndsAtItsFirstEmptyEntry)
{
    // A column's number is the sum of its modifiers' constants, so Ctrl+Shift is a column of its
    // own beside those of Ctrl and of Shift.
    const std::size_t ctrlShift = kRemapCtrl + kRemapShift;
    const std::vector<std::uint8_t> table =
        Table(3, {{0, ctrlShift, {0x25, 7, 1565}},
                  {1, ctrlShift, {0x26, 8, 1566}},
                  {0, 0, {0x41, 1, 1564}},
                  {2, 0, {0x42, 2, 1564}}});   // behind the column's end
    KeyRemapEntry found{};
    // Row 0 of this column holds 0x25, so the search has to go on to row 1 to find 0x26 with its 8
    // and 1566.
    ASSERT_TRUE(FindKeyRemap(table.data(), table.size(), ctrlShift, 0x26, &found));
    EXPECT_EQ(found.wParam, 8);
    EXPECT_EQ(found.message, 1566);
    for (std::size_t column : {kRemapCtrl, kRemapShift, kRemapCtrl + kRemapShift + kRemapAlt})
        EXPECT_FALSE(FindKeyRemap(table.data(), table.size(), column, 0x25, &found)) << column;
    // Column 0 has an entry in row 0 and none in row 1, so the search ends there and never reaches
    // 0x42 in row 2.
    EXPECT_FALSE(FindKeyRemap(table.data(), table.size(), 0, 0x42, &found));
    EXPECT_FALSE(FindKeyRemap(table.data(), table.size(), kRemapAlt, 0x25, &found))
        << "an empty column matches nothing";
    // A table cut inside its second row is read no further than its size.
    EXPECT_FALSE(FindKeyRemap(table.data(), kKeyRemapRowBytes + 2, ctrlShift, 0x26, &found));
    EXPECT_FALSE(FindKeyRemap(nullptr, 0, 0, 0x41, &found));
}

// Each test gets a fresh Application over the loaded resource library and a plain window of class
// "LayoutView" to receive the keys.
class KeyRoutingTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ResetKeyRouting();
        ResetStartupHooks();
        ASSERT_TRUE(LoadResourceLibrary());
        // Counted after the library is loaded and before the application exists, so the comparison
        // in TearDown covers just what the application loaded and has to give back, such as the
        // cached remap table.
        m_loadedBefore = ResGetLoadedResourceCount();
        m_app = std::make_unique<Application>();
        ASSERT_TRUE(lc::toolbox::IsObjectConstructed(m_app.get()));
        m_view = MakeWindow("LayoutView");
    }
    void TearDown() override
    {
        // The application goes first: its destructor has to run before the count is compared.
        m_app.reset();
        EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore) << "the application freed it";
        ResetKeyRouting();
        ResetStartupHooks();
    }

    // All windows made here share DefWindowProcA, style and size. The class name alone tells them
    // apart, so a difference in routing between "LayoutView" and "kivaListBox" comes from that
    // name.
    static HWND MakeWindow(const char* className)
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcA;
        windowClass.lpszClassName = className;
        RegisterClassA(&windowClass);
        const HWND window = CreateWindowExA(0, className, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                            0, 0, 300, 200, 0, 0, 0, nullptr);
        EXPECT_NE(window, 0u);
        return window;
    }

    // Dispatches what waits (paints included, so that they stop coming).
    static void Drain()
    {
        MSG message{};
        while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }

    // The key message that the injected key becomes for `focus`, through TranslateAppKey.
    static MSG Routed(HWND focus, int key, unsigned modifiers, BOOL* answer)
    {
        // The focus is set before the key is injected, because a key message is addressed to the
        // window that holds the keyboard at that time.
        SetFocus(focus);
        lc::win::InjectKey(key, true, modifiers);
        MSG message{};
        // Messages queued ahead of the key are dispatched on the way. The key message itself is
        // taken out but not dispatched, so TranslateAppKey gets it as the program's message loop
        // would. Keys with Alt, and F10, come as WM_SYSKEYDOWN.
        while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
            if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
                break;
            DispatchMessageA(&message);
        }
        *answer = TranslateAppKey(&message);
        // The key is let go and the queue emptied so that the next case starts with no key down
        // and no message left over. A character or menu message posted by the translation is
        // dispatched here too, so a test that wants to see one can't use this helper.
        lc::win::InjectKey(key, false, modifiers);
        Drain();
        // TranslateAppKey rewrites the message in place, so this is the key after routing.
        return message;
    }

    std::unique_ptr<Application> m_app;
    // Constructed with the fixture, so it is in place before SetUp loads the library and lasts
    // until after TearDown.
    StartupSettings m_settings;
    std::size_t m_loadedBefore = 0;
    HWND m_view = 0;
};

// The key pressed with its modifiers, then the message and wParam it should have after routing.
struct RouteCase {
    int key;
    unsigned modifiers;
    UINT message;
    WPARAM wParam;
};

TEST_F(KeyRoutingTest, LayoutKeysBecomeThePrivateMessagesOfTheLibrarysTable)
{
    // Shift is carried in the wParam as 0x100: Shift+Up gives 0x100 | 0x26 = 0x126, while plain
    // Left stays 0x25. For the space bar the wParam tells the two combinations apart, 1 with Ctrl
    // and 2 with Ctrl+Alt.
    const RouteCase cases[] = {
        {VK_LEFT, 0, kMsgToolKey, VK_LEFT},
        {VK_DELETE, 0, kMsgToolKey, VK_DELETE},
        {VK_UP, lc::win::kModShift, kMsgToolKey, 0x100 | VK_UP},
        {VK_SPACE, lc::win::kModControl, kMsgTempZoom, 1},
        {VK_SPACE, lc::win::kModControl | lc::win::kModAlt, kMsgTempZoom, 2},
    };
    for (const RouteCase& c : cases) {
        BOOL answer = 0;
        const MSG routed = Routed(m_view, c.key, c.modifiers, &answer);
        EXPECT_EQ(answer, 1) << c.key << " " << c.modifiers;
        EXPECT_EQ(routed.message, c.message) << c.key << " " << c.modifiers;
        EXPECT_EQ(routed.wParam, c.wParam) << c.key << " " << c.modifiers;
        EXPECT_EQ(routed.hwnd, m_view);
    }
    EXPECT_NE(m_app->CachedResource(), 0u) << "the table is cached in the application";
}

TEST_F(KeyRoutingTest, CtrlLettersAreLeftToTheAcceleratorsAndPlainLettersAreTranslated)
{
    // Starts at 1 so that the 0 expected below must have been written by the call.
    BOOL answer = 1;
    MSG routed = Routed(m_view, 'B', lc::win::kModControl, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(routed.message, WM_KEYDOWN);
    EXPECT_EQ(routed.wParam, static_cast<WPARAM>('B'));

    // An accelerator key is the accelerators' even where the table has the key.
    const ACCEL entry{FVIRTKEY, VK_LEFT, 600};
    // Left without modifiers is a key the table rewrites to kMsgToolKey. With this entry set it
    // has to stay a WM_KEYDOWN, which shows that the accelerators are asked before the table.
    const HACCEL table = CreateAcceleratorTableA(&entry, 1);
    m_app->SetAccelerators(table);
    routed = Routed(m_view, VK_LEFT, 0, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(routed.message, WM_KEYDOWN);
    // Taken from the application before the table is destroyed, so that it never holds a dead
    // handle.
    m_app->SetAccelerators(0);
    DestroyAcceleratorTable(table);

    Drain();
    SetFocus(m_view);
    // Done by hand instead of through Routed, whose Drain would dispatch the WM_CHAR that is
    // looked for below.
    lc::win::InjectKey('A', true);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, 0, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(TranslateAppKey(&message), 1);
    MSG typed{};
    EXPECT_TRUE(PeekMessageA(&typed, 0, WM_CHAR, WM_CHAR, PM_REMOVE)) << "translated at once";
}

TEST_F(KeyRoutingTest, ShiftF10AsksForTheContextMenuAsAKeyboardRequest)
{
    BOOL answer = 0;
    // The steps of Routed without its Drain, since the WM_CONTEXTMENU posted by TranslateAppKey
    // must still be in the queue afterwards.
    SetFocus(m_view);
    lc::win::InjectKey(VK_F10, true, lc::win::kModShift);
    MSG message{};
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
            break;
        DispatchMessageA(&message);
    }
    answer = TranslateAppKey(&message);
    EXPECT_EQ(answer, 1);
    MSG menu{};
    ASSERT_TRUE(PeekMessageA(&menu, 0, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE));
    EXPECT_EQ(menu.hwnd, m_view);
    EXPECT_EQ(menu.wParam, static_cast<WPARAM>(LOWORD(m_view)));
    // In Win32 an lParam of -1 in WM_CONTEXTMENU marks a request from the keyboard, which has no
    // pointer position.
    EXPECT_EQ(menu.lParam, -1);
}

TEST_F(KeyRoutingTest, NavigationKeysOfAFocusedToolboxListAreNotRemapped)
{
    const HWND list = MakeWindow("kivaListBox");
    BOOL answer = 1;
    const MSG routed = Routed(list, VK_LEFT, 0, &answer);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(routed.message, WM_KEYDOWN);
    EXPECT_EQ(routed.wParam, static_cast<WPARAM>(VK_LEFT));
    // Both the key and the window count: the list takes Tab but not a letter, and the layout view
    // does not take even an arrow.
    EXPECT_TRUE(RouteKeyToControl(list, VK_TAB));
    EXPECT_FALSE(RouteKeyToControl(list, 'A'));
    EXPECT_FALSE(RouteKeyToControl(m_view, VK_LEFT));
}

// While a field of the control palette holds the keyboard the field keeps its keys (an arrow
// moves its caret), but the table's palette codes are rewritten for it: Shift+Ctrl+M is code 19,
// the field's next unit.
TEST_F(KeyRoutingTest, APaletteFieldWithTheKeyboardGetsOnlyTheTablesPaletteCodes)
{
    PaletteHost host;
    host.mainWindow = m_view;
    PaletteManager* manager = CreatePaletteManager(host);
    ASSERT_EQ(manager->CreatePalettes(), 0);
    ASSERT_EQ(SetPaletteShown(2, 1), lc::kNoErr);
    // The palette's first child window serves as the field. Focus given to it counts as focus in
    // the control palette.
    const HWND field = GetWindow(manager->ControlPalette()->Handle(), GW_CHILD);
    ASSERT_NE(field, 0u);
    // Left and Ctrl+Space are in the table and become kMsgToolKey and kMsgTempZoom for the layout
    // view. For the field they must come through as ordinary key messages, and just the palette
    // code is rewritten.
    const RouteCase cases[] = {
        {'M', lc::win::kModControl | lc::win::kModShift, kMsgToolChar, 19},
        {VK_LEFT, 0, WM_KEYDOWN, VK_LEFT},
        {VK_SPACE, lc::win::kModControl, WM_KEYDOWN, VK_SPACE},
    };
    for (const RouteCase& c : cases) {
        BOOL answer = 0;
        const MSG routed = Routed(field, c.key, c.modifiers, &answer);
        // Checked for each key, because without the focus in the palette the expectations below
        // would be about the layout view's routing.
        ASSERT_EQ(ControlPaletteLacksFocus(), 0) << "the field holds the keyboard";
        EXPECT_EQ(routed.message, c.message) << c.key;
        EXPECT_EQ(routed.wParam, c.wParam) << c.key;
        EXPECT_EQ(routed.hwnd, field);
    }
    // Outside the palette the code is the layout view's, which does nothing with it.
    BOOL answer = 0;
    const MSG routed = Routed(m_view, 'M', lc::win::kModControl | lc::win::kModShift, &answer);
    EXPECT_EQ(routed.message, kMsgToolChar);
    DestroyPaletteManager();
}

TEST_F(KeyRoutingTest, ThePointerHiddenByTypingShowsAtAMoveElsewhere)
{
    SetCursorPos(10, 10);
    Drain();
    // ShowCursor returns the new display count, so one call up and one down read it without
    // changing it: from 0 the first call returns 1, shown becomes 0 and the second call goes back
    // to 0.
    const int shown = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    HidePointerWhileTyping();
    ASSERT_TRUE(IsTypingPointerHidden());
    // The same message is used twice and holds no position of its own. What differs between the
    // two calls is the pointer's place, (10, 10) and then (40, 10).
    MSG move{};
    move.hwnd = m_view;
    move.message = WM_MOUSEMOVE;
    EXPECT_EQ(TranslateAppKey(&move), 0);
    EXPECT_TRUE(IsTypingPointerHidden()) << "the pointer did not move";
    SetCursorPos(40, 10);
    EXPECT_EQ(TranslateAppKey(&move), 0);
    EXPECT_FALSE(IsTypingPointerHidden());
    // Reads the count the other way round: at 0 the call returns -1, and adding 1 gives 0 again.
    // The ShowCursor(TRUE) after it undoes the call.
    EXPECT_EQ(ShowCursor(FALSE) + 1, shown) << "shown as often as hidden";
    ShowCursor(TRUE);
}

}  // namespace
