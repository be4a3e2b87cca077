// The custom dialog controls in a dialog: the icon button's flip, tracking and icon, the text
// control's reserved buffer, the multi-column list's items, keys, scrolling, mouse and slots,
// and a picture of them all.
#include "app/framework/CustomControls.h"

#include "app/framework/DialogRunner.h"
#include "app/StartupResources.h"
#include "foundation/ResourceStrings.h"
#include "platform/resources/Templates.h"
#include "platform/win/Dialog.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/tests/IconTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One WM_COMMAND as the dialog procedure received it: the control's id and its notification code.
// The sender's handle is not kept, so checks go by id.
struct Command {
    WORD id;
    WORD code;
};
// Filled by RecordingDialog, in order of arrival. It has file scope because a dialog procedure is
// a plain function with no fixture to write to. SetUp empties it, and a test clears it again
// before a step whose notices it wants to count alone.
std::vector<Command> g_commands;

INT_PTR RecordingDialog(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND) {
        // The low word is the id, the high word the code: LBN_SELCHANGE (1) from control 14
        // arrives as 0x0001000E and is kept as {14, 1}.
        g_commands.push_back({LOWORD(wParam), static_cast<WORD>((wParam >> 16) & 0xFFFF)});
        return TRUE;
    }
    // TRUE at WM_INITDIALOG lets the dialog manager set the first focus; FALSE elsewhere leaves
    // the message to the default dialog handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

constexpr WORD kIconId = 10;
constexpr WORD kTextId = 11;
constexpr WORD kPlainTextId = 12;
constexpr WORD kRuleId = 13;
constexpr WORD kListId = 14;

// Packs client coordinates as mouse messages carry them. Each half keeps 16 bits, so -9 travels as
// 0xFFF7 and the control must read it back as signed; the points above a control depend on that.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

// Reads a control's state from the window property it keeps under an integer atom. A property that
// is not there also reads as 0, so an expected 0 does not prove that it exists.
int Prop(HWND hwnd, WORD atom) { return static_cast<int>(GetPropA(hwnd, MAKEINTATOM(atom))); }

// Gives each test a reset window manager, freshly registered classes and an empty command log.
// Windows made through MakeDialog are remembered and destroyed at the end, so a test need not
// close them, even after a fatal assertion has cut it short.
class CustomControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_TRUE(lc::win::EnsureControlClasses());
        AppStartupGlobals() = StartupGlobals{};
        ASSERT_TRUE(RegisterAppClasses(0, 1));
        g_commands.clear();
        // The platform kind is a global that outlives the fixture, so it is saved here and put
        // back in TearDown.
        m_platformKind = g_platformKind;
        g_platformKind = 1;  // the face colour is the button face
    }
    void TearDown() override
    {
        g_platformKind = m_platformKind;
        // The dialogs go before ReleaseStartupResources, so their controls handle destruction
        // while the startup state is still in place.
        for (HWND dialog : m_dialogs)
            DestroyWindow(dialog);
        ReleaseStartupResources();
        AppStartupGlobals() = StartupGlobals{};
    }

    // Builds the template in memory and creates the dialog at once, without a modal loop. Sizes
    // and positions are dialog units, not pixels. Returns 0 on failure and then remembers nothing,
    // so m_dialogs holds only windows that were made.
    HWND MakeDialog(const std::vector<lc::DialogTemplateItem>& items)
    {
        lc::DialogTemplate dialog;
        dialog.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
        dialog.cx = 300;
        dialog.cy = 160;
        dialog.caption = "controls";
        dialog.items = items;
        // With RecordingDialog as the procedure, whatever the child controls report to their
        // parent ends up in g_commands.
        const HWND hwnd = CreateDialogIndirectParamA(1, &dialog, 0, RecordingDialog, 0);
        if (hwnd != 0)
            m_dialogs.push_back(hwnd);
        return hwnd;
    }
    // Describes one child control. For the custom classes `text` is often a setting rather than a
    // caption: an icon number, a buffer size such as "#64", or a column layout. `style` may carry
    // the control's own flags in its low word; the child and visible bits are added here.
    static lc::DialogTemplateItem Item(const char* cls, WORD id, const char* text, DWORD style,
                                       std::int16_t x, std::int16_t y, std::int16_t cx,
                                       std::int16_t cy)
    {
        lc::DialogTemplateItem item;
        item.className = cls;
        item.id = id;
        item.text = text;
        item.style = WS_CHILD | WS_VISIBLE | style;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        return item;
    }
    // Empties the message queue and returns without waiting. Icon button clicks are followed by
    // this before g_commands is read. The list checks read the log straight after sending, so the
    // list must notify its parent within the call.
    static void Pump()
    {
        MSG msg{};
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    // Reads the items back through messages rather than the control's own storage. A list that
    // answers LB_GETCOUNT with LB_ERR gives an empty vector, the same as a list with no items.
    static std::vector<std::string> Items(HWND list)
    {
        std::vector<std::string> out;
        const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT is told no buffer size, so items read here must stay within 255
            // characters and the terminator.
            char text[256] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            out.emplace_back(text);
        }
        return out;
    }
    // Puts one list in a dialog of its own and returns the list, or 0 if the dialog failed.
    // `rowsHigh` is the height in dialog units, not a count of rows; the visible rows are read
    // from kListRows afterwards.
    HWND MakeList(const char* layout, int rowsHigh = 40)
    {
        const HWND dialog =
            MakeDialog({Item("OrrinMultiColumn", kListId, layout, WS_VSCROLL, 4, 4, 200,
                             static_cast<std::int16_t>(rowsHigh))});
        return dialog != 0 ? GetDlgItem(dialog, kListId) : 0;
    }
    // Appends item0, item1 and so on, starting from item0 at each call. A failed assertion leaves
    // only this helper, not the calling test.
    static void Fill(HWND list, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string text = "item" + std::to_string(i);
            // Success is answered with 0, not with the new item's index as a standard list box
            // would.
            ASSERT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())),
                      0);
        }
    }
    std::vector<HWND> m_dialogs;
    // Holds the value of g_platformKind from before the test.
    std::int32_t m_platformKind = 0;
};

TEST_F(CustomControlsTest, IconButtonFlipsOnEachClickAndIgnoresAPressLeftBeforeRelease)
{
    const HWND dialog = MakeDialog({Item("OrrinIconButton", kIconId, "1234", 0, 4, 4, 16, 16)});
    ASSERT_NE(dialog, 0u);
    const HWND button = GetDlgItem(dialog, kIconId);
    EXPECT_EQ(Prop(button, kIconButtonDown), 0);
    // The number comes from the control's window text, "1234".
    EXPECT_EQ(Prop(button, kIconButtonIconId), 1234);
    EXPECT_EQ(Prop(button, kIconButtonCtrlId), kIconId);
    EXPECT_EQ(Prop(button, kIconButtonEnabled), 1);

    // The button is a toggle: the first full click leaves it down (1), the second brings it up
    // again (0).
    for (int expected : {1, 0}) {
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
        // Capture is held from press to release, so the button still receives moves and the
        // release when the mouse has left it.
        EXPECT_EQ(GetCapture(), button);
        SendMessageA(button, WM_LBUTTONUP, 0, At(4, 4));
        EXPECT_EQ(GetCapture(), 0u);
        Pump();
        EXPECT_EQ(Prop(button, kIconButtonDown), expected);
        // Exactly one command for a whole click; the log is cleared below so that the second round
        // is counted on its own.
        ASSERT_EQ(g_commands.size(), 1u);
        EXPECT_EQ(g_commands[0].id, kIconId);
        g_commands.clear();
    }

    // Pressed, dragged out (and back and out again), released outside: nothing happens.
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
    // The flip shows as soon as the button is pressed. Leaving takes it back, coming back in shows
    // it again, and only a release inside makes it last.
    EXPECT_EQ(Prop(button, kIconButtonDown), 1);
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, At(40, 3));
    EXPECT_EQ(Prop(button, kIconButtonDown), 0);
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, At(5, 5));
    EXPECT_EQ(Prop(button, kIconButtonDown), 1);
    SendMessageA(button, WM_MOUSEMOVE, MK_LBUTTON, At(5, -9));
    SendMessageA(button, WM_LBUTTONUP, 0, At(5, -9));
    Pump();
    EXPECT_EQ(Prop(button, kIconButtonDown), 0);
    EXPECT_TRUE(g_commands.empty());

    // Released outside with no move seen there changes nothing either.
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, At(3, 3));
    // No move was sent outside, so the button still shows the flip when this arrives. The release
    // point itself has to decide.
    SendMessageA(button, WM_LBUTTONUP, 0, At(60, 60));
    Pump();
    EXPECT_EQ(Prop(button, kIconButtonDown), 0);
    EXPECT_TRUE(g_commands.empty());

    // The enabled property follows EnableWindow, with no message sent by hand.
    EnableWindow(button, FALSE);
    EXPECT_EQ(Prop(button, kIconButtonEnabled), 0);
    DestroyWindow(button);
    EXPECT_EQ(GetPropA(button, MAKEINTATOM(kIconButtonIconId)), 0u);
}

// Takes the route of real input: an injected click goes through the queue and hit testing, where
// the other button tests send mouse messages straight to the window.
TEST_F(CustomControlsTest, IconButtonClickedWithTheMouseLooksPressed)
{
    const HWND dialog = MakeDialog({Item("OrrinIconButton", kIconId, "8", 0, 4, 4, 16, 16)});
    const HWND button = GetDlgItem(dialog, kIconId);
    // Both windows are painted first, so that the pixel read below is the finished raised look and
    // not an unpainted surface.
    UpdateWindow(dialog);
    UpdateWindow(button);
    HDC dc = GetDC(button);
    const COLORREF up = GetPixel(dc, 5, 5);
    ReleaseDC(button, dc);
    POINT centre{8, 8};
    // The click is injected in screen coordinates, so the button's own point has to be converted.
    ClientToScreen(button, &centre);
    lc::win::InjectClick(centre);
    Pump();
    EXPECT_EQ(Prop(button, kIconButtonDown), 1);
    ASSERT_EQ(g_commands.size(), 1u);
    dc = GetDC(button);
    EXPECT_NE(GetPixel(dc, 5, 5), up);
    ReleaseDC(button, dc);
}

TEST_F(CustomControlsTest, IconButtonsDrawTheirIconUpDownAndDisabled)
{
    // Icon 25 is the program's; its group's icon 24 the library's, over the program's own.
    using lc::win::testing::FrameIconPng;
    using lc::win::testing::QuartersIconPng;
    // Icon 24 is in both modules with different pictures, so the pixels show which one was used;
    // 25 is only in the program and 40 in neither.
    const HMODULE library = lc::win::testing::MakeIconModule({{24, FrameIconPng()}});
    const HMODULE program =
        lc::win::testing::MakeIconModule({{24, QuartersIconPng()}, {25, QuartersIconPng()}});
    ASSERT_NE(library, 0u);
    ASSERT_NE(program, 0u);
    lc::SetResourceModules(library, program);
    // Taken before any button exists, so an icon still held by a living button at the end would
    // show up as a difference.
    const int icons = lc::win::CountIcons();

    constexpr WORD kUp = 20, kDown = 21, kDisabled = 22, kMissing = 23;
    const HWND dialog = MakeDialog({
        Item("OrrinIconButton", kUp, "25", 0, 4, 4, 24, 24),
        Item("OrrinIconButton", kDown, "25", 0, 32, 4, 24, 24),
        Item("OrrinIconButton", kDisabled, "25", 0, 60, 4, 24, 24),
        Item("OrrinIconButton", kMissing, "40", 0, 88, 4, 24, 24),
    });
    ASSERT_NE(dialog, 0u);
    const HWND down = GetDlgItem(dialog, kDown);
    // A complete click, so the button stays down when it is painted.
    SendMessageA(down, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
    SendMessageA(down, WM_LBUTTONUP, 0, At(2, 2));
    EnableWindow(GetDlgItem(dialog, kDisabled), FALSE);
    Pump();
    UpdateWindow(dialog);
    // Each button is repainted whole, so the pixels depend on its final state and not on what was
    // drawn on the way there.
    for (WORD id : {kUp, kDown, kDisabled, kMissing}) {
        InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
        UpdateWindow(GetDlgItem(dialog, id));
    }
    RECT client{};
    GetClientRect(down, &client);
    // The pixel size of a dialog unit depends on the dialog's font, so 24 units are checked to
    // reach 32 pixels before fixed points are sampled.
    ASSERT_GE(client.right, 32);
    ASSERT_GE(client.bottom, 32);

    const char* buildDir = std::getenv("LC_BUILD_DIR");
    // Without LC_BUILD_DIR the picture goes to a screenshots folder under the current directory.
    // An existing folder is no error.
    const std::filesystem::path dir =
        std::filesystem::path(buildDir != nullptr ? buildDir : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(lc::win::SaveWindowPng(dialog, (dir / "iconbuttons.png").string().c_str()),
              lc::kNoErr);

    const auto pixel = [&](WORD id, int x, int y) {
        const HWND w = GetDlgItem(dialog, id);
        const HDC dc = GetDC(w);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Blue at alpha 128 over `c`: the background keeps 127/255 of its value, rounded, and 128 is
    // added to blue. A background of (192, 192, 192) gives 24511 / 255 = 96 for each channel, so
    // (96, 96, 224). Blue cannot overflow: 255 gives 127 + 128 = 255.
    const auto halfBlueOn = [](COLORREF c) {
        return RGB((GetRValue(c) * 127 + 127) / 255, (GetGValue(c) * 127 + 127) / 255,
                   128 + (GetBValue(c) * 127 + 127) / 255);
    };
    struct Case {
        WORD button;
        int x, y;
        COLORREF expected;
        const char* what;
    };
    // The down and disabled colours start from the raised picture. The frame is black, so down
    // turns red into not (0 xor red), which is cyan, and disabled gives red or gray, (255, 128,
    // 128). Where frame and button both show the face, the xor is 0 and its inverse white. On a
    // face of 192 the half-clear blue (96, 96, 224) becomes (95, 95, 223) when down.
    const Case cases[] = {
        {kUp, 2, 2, RGB(255, 0, 0), "the icon's opaque red"},
        {kUp, 20, 20, halfBlueOn(face), "its half-clear blue over the face"},
        {kUp, 20, 2, face, "its clear part"},
        {kUp, client.right - 1, client.bottom - 1, face, "the face beyond the icon"},
        // Down: not (source xor destination), the source the library's frame on the face.
        {kDown, 2, 2, RGB(0, 255, 255), "red under the frame"},
        {kDown, 20, 10, RGB(255, 255, 255), "face under the face"},
        {kDown, 20, 20, RGB(255, 255, 255) ^ (halfBlueOn(face) ^ face), "blue under the face"},
        // Disabled: destination or (gray and not source).
        {kDisabled, 2, 2, RGB(255, 128, 128), "red under the frame"},
        {kDisabled, 20, 20, halfBlueOn(face) | (RGB(128, 128, 128) & ~face & 0xFFFFFF),
         "blue under the face"},
        {kMissing, 2, 2, face, "no icon, nothing drawn"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixel(c.button, c.x, c.y), c.expected) << c.button << ": " << c.what;
    // The dialog is still open here, so this also shows that the buttons keep no icon between
    // paints.
    EXPECT_EQ(lc::win::CountIcons(), icons) << "each paint gives its icons back";

    // The modules are taken out of the resource lookup before they are freed, because the dialog
    // and its buttons live on until TearDown.
    lc::SetResourceModules(0, 0);
    EXPECT_EQ(ResFreeModule(library), lc::kNoErr);
    EXPECT_EQ(ResFreeModule(program), lc::kNoErr);
}

TEST_F(CustomControlsTest, TextControlKeepsTextsInItsReservedBuffer)
{
    // Control flags share the style with the window bits. The control keeps the low word in its
    // extra window bytes at offset 0, where it is read back below.
    const DWORD flags = kTextBold | kTextSingleLine | 12;
    const HWND dialog = MakeDialog({Item("OrrinLeafcraftText", kTextId, "#64", flags, 4, 4, 120, 12),
                                    Item("OrrinLeafcraftText", kPlainTextId, "plain", 0, 4, 20,
                                         120, 12)});
    ASSERT_NE(dialog, 0u);
    const HWND text = GetDlgItem(dialog, kTextId);
    EXPECT_EQ(GetWindowWord(text, 0), static_cast<WORD>(flags));
    const HGLOBAL buffer = static_cast<HGLOBAL>(GetPropA(text, MAKEINTATOM(kTextBuffer)));
    ASSERT_NE(buffer, 0u);
    EXPECT_EQ(GlobalSize(buffer), 64u);

    // Looks into the block itself instead of asking for the window text. The handle was fetched
    // once, so each new text must reuse the same block to be seen here. A failed lock gives a text
    // that no check expects.
    const auto stored = [&] {
        const char* p = static_cast<const char*>(GlobalLock(buffer));
        std::string s = p != nullptr ? p : "<locked out>";
        GlobalUnlock(buffer);
        return s;
    };
    EXPECT_TRUE(SetWindowTextA(text, "first"));
    EXPECT_EQ(stored(), "first");
    EXPECT_TRUE(SetWindowTextA(text, "second"));
    EXPECT_EQ(stored(), "second");
    // 100 characters meet a block of 64 bytes: 63 are kept, the last byte is the terminator, and
    // the call still reports success.
    const std::string tooLong(100, 'x');
    EXPECT_TRUE(SetWindowTextA(text, tooLong.c_str()));
    EXPECT_EQ(stored(), std::string(63, 'x'));

    const HWND plain = GetDlgItem(dialog, kPlainTextId);
    // A text without the leading # reserves nothing, and the control then keeps its text as an
    // ordinary window does.
    EXPECT_EQ(GetPropA(plain, MAKEINTATOM(kTextBuffer)), 0u);
    SetWindowTextA(plain, "changed");
    char back[32] = {};
    GetWindowTextA(plain, back, sizeof back);
    EXPECT_STREQ(back, "changed");

    // Destroying the control must free exactly one block, its own buffer.
    const std::size_t blocks = lc::win::GlobalBlockCount();
    DestroyWindow(text);
    EXPECT_EQ(lc::win::GlobalBlockCount(), blocks - 1);

    // No room for the buffer: the control is not made.
    lc::win::GlobalAllocFaults().Arm(1, lc::FaultRepeat::Once);
    // The armed fault makes the first global allocation fail, and the creation must fail with it.
    // The dialog is still alive to serve as parent; 40 is the child id, not a menu.
    const HWND failed = CreateWindowExA(0, "OrrinLeafcraftText", "#32", WS_CHILD, 0, 0, 50, 10,
                                        dialog, static_cast<HMENU>(40), 1, nullptr);
    // Disarmed before the checks, so a fault that was not used up cannot hit a later allocation.
    lc::win::GlobalAllocFaults().Disarm();
    EXPECT_EQ(failed, 0u);
    // The failed creation left no block behind.
    EXPECT_EQ(lc::win::GlobalBlockCount(), blocks - 1);
}

TEST_F(CustomControlsTest, MultiColumnListAnswersAsItsOwnListBox)
{
    const HWND list = MakeList("0,2,0,80");
    ASSERT_NE(list, 0u);
    RECT client{};
    GetClientRect(list, &client);
    const int rowHeight = Prop(list, kListRowHeight);
    ASSERT_GT(rowHeight, 0);
    // The height is cut to whole rows plus one pixel above and one below, which is why row 0
    // starts at y = 1 in the mouse checks.
    EXPECT_EQ(client.bottom, Prop(list, kListRows) * rowHeight + 2);
    // No selection reads as 65535, a 16-bit -1, while the failed calls below answer a full -1.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 65535);

    const auto add = [&](const char* s) {
        return SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    };
    EXPECT_EQ(add("beta"), 0);
    EXPECT_EQ(add("delta"), 0);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("alpha")), 0);
    // With alpha, beta, delta in place, index 2 puts gamma before delta. Index 9 lies past the
    // four items and is refused, leaving the list as it was.
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>("gamma")), 0);
    EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("far")), -1);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}));
    EXPECT_EQ(Prop(list, kListCount), 4);

    char text[32] = {};
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 5);
    // Index 4 equals the count, so it is the first one out of range.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text)), -1);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 3, 0), 5);

    // Whole, case-sensitive text, whatever the start index.
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, 3, reinterpret_cast<LPARAM>("beta")), 1);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("Beta")), -1);
    // A failed search also drops the selection that was there, beta at 1.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 65535);
    // The start of a text is not enough, unlike in a standard list box, which matches prefixes and
    // ignores case.
    EXPECT_EQ(SendMessageA(list, LB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("bet")), -1);

    SendMessageA(list, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 0, 0), 0);
    // Deleting item 0 clears the selection; it does not follow its item from index 2 to 1.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 65535);
    EXPECT_EQ(SendMessageA(list, LB_DELETESTRING, 3, 0), -1);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"beta", "gamma", "delta"}));
    EXPECT_EQ(SendMessageA(list, LB_RESETCONTENT, 0, 0), 0);
    EXPECT_TRUE(Items(list).empty());
    Fill(list, 120);  // grows past its first blocks of 50
    EXPECT_EQ(Prop(list, kListCount), 120);
    // Capacity counts blocks, not items: 120 items at 50 to a block need 3.
    EXPECT_EQ(Prop(list, kListCapacity), 3);
}

TEST_F(CustomControlsTest, MultiColumnListKeysMoveTheSelectionAndTellTheParent)
{
    const HWND list = MakeList("0,1,0");
    Fill(list, 20);
    const int rows = Prop(list, kListRows);
    // The cases need a page of more than one row and a list too long to fit.
    ASSERT_GE(rows, 2);
    ASSERT_LT(rows, 20);

    // No key does anything without a selection.
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 65535);
    EXPECT_TRUE(g_commands.empty());

    struct Case {
        int start;
        int key;
        int selected;
    };
    // The cases share one list, so each LB_SETCURSEL must also scroll its row into view. Page Down
    // from 0 ends on rows - 1 only because the list is back at the top after End.
    const Case cases[] = {
        {5, VK_DOWN, 6},      {0, VK_UP, 0},     {19, VK_DOWN, 19}, {7, VK_HOME, 0},
        {3, VK_END, 19},      {0, VK_NEXT, rows - 1},
    };
    for (const Case& c : cases) {
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(c.start), 0);
        // Cleared after the selection is set, so that only the key's own notices are counted.
        g_commands.clear();
        SendMessageA(list, WM_KEYDOWN, static_cast<WPARAM>(c.key), 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), c.selected) << c.start << " " << c.key;
        // A key that cannot move the selection, such as Up on row 0 or Down on row 19, must tell
        // the parent nothing.
        EXPECT_EQ(g_commands.size(), c.start != c.selected ? 1u : 0u) << c.start << " " << c.key;
        if (!g_commands.empty()) {
            EXPECT_EQ(g_commands[0].code, LBN_SELCHANGE);
        }
    }
    // The end scrolled the last row into view at the bottom; Page Up takes the top row.
    SendMessageA(list, LB_SETCURSEL, 19, 0);
    // With 5 visible rows the top would be 15, showing rows 15 to 19, and Page Up would then
    // select 15.
    EXPECT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 20 - rows);
    SendMessageA(list, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 20 - rows);

    // A press and its release move the selection by one row, not two.
    SendMessageA(list, LB_SETCURSEL, 5, 0);
    SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(list, WM_KEYUP, VK_DOWN, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 6);
}

TEST_F(CustomControlsTest, MultiColumnListScrollsWithinItsRange)
{
    const HWND list = MakeList("0,1,0");
    Fill(list, 30);
    const int rows = Prop(list, kListRows);
    // The highest top row that still fills the view: 30 items with 5 visible rows give 25.
    const int maxTop = 30 - rows;
    int low = -1, high = -1;
    GetScrollRange(list, SB_VERT, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, maxTop);
    struct Case {
        int code;
        int position;
        int top;
    };
    // Each case starts where the one before left the list. With 5 rows the tops run 1, 0, 0, 5,
    // 25, 25, 20, 0, 4, 4, 4. Line and page steps stop at the ends, and tracking the thumb to 9
    // moves nothing; only the final thumb position counts.
    const Case cases[] = {
        {SB_LINEDOWN, 0, 1},         {SB_LINEUP, 0, 0},          {SB_LINEUP, 0, 0},
        {SB_PAGEDOWN, 0, rows},      {SB_BOTTOM, 0, maxTop},     {SB_LINEDOWN, 0, maxTop},
        {SB_PAGEUP, 0, maxTop - rows}, {SB_TOP, 0, 0},           {SB_THUMBPOSITION, 4, 4},
        {SB_THUMBTRACK, 9, 4},       {SB_ENDSCROLL, 0, 4},
    };
    for (const Case& c : cases) {
        SendMessageA(list, WM_VSCROLL, MAKEWPARAM(c.code, c.position), 0);
        EXPECT_EQ(Prop(list, kListTop), c.top) << c.code;
    }
    // Everything fits: no scrolling at all.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // With two items the bottom would be at 2 - rows, so the top has to be held at 0.
    Fill(list, 2);
    SendMessageA(list, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(Prop(list, kListTop), 0);
}

TEST_F(CustomControlsTest, MultiColumnListMouseSelectsRowsAndScrollsAtTheEdges)
{
    const HWND list = MakeList("0,1,0");
    Fill(list, 20);
    const int h = Prop(list, kListRowHeight);
    const int rows = Prop(list, kListRows);
    // One pixel of border, two full rows and one pixel more: with a row height of 13 that is y =
    // 28, and (28 - 1) / 13 = 2.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 1 + 2 * h + 1));
    EXPECT_EQ(GetCapture(), list);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    // Dragged below the list: the row after the last visible one, one line scrolled.
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, At(5, rows * h + 30));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), rows);
    EXPECT_EQ(Prop(list, kListTop), 1);
    // Above it: the row above the top, one line back.
    SendMessageA(list, WM_MOUSEMOVE, MK_LBUTTON, At(5, -4));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Prop(list, kListTop), 0);
    // Dragging changes the selection silently; the parent hears of it once, at the release.
    EXPECT_TRUE(g_commands.empty());
    SendMessageA(list, WM_LBUTTONUP, 0, At(5, -4));
    EXPECT_EQ(GetCapture(), 0u);
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].code, LBN_SELCHANGE);
    EXPECT_EQ(g_commands[0].id, kListId);
    g_commands.clear();
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 1 + h + 1));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    // The selection moved from row 0 to row 1, yet the double click is the only notice sent.
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0].code, LBN_DBLCLK);

    // A point below the last item selects nothing.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    Fill(list, 2);
    // This point falls in row 3, while only rows 0 and 1 hold items.
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, At(5, 1 + 3 * h + 1));
    SendMessageA(list, WM_LBUTTONUP, 0, At(5, 1 + 3 * h + 1));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 65535);
}

// Only five lists can hold items at a time. The sixth window is still created, but it answers
// LB_ERR and takes no mouse capture.
TEST_F(CustomControlsTest, ASixthMultiColumnListStaysEmptyAndInert)
{
    std::vector<HWND> lists;
    for (int i = 0; i < 6; ++i)
        lists.push_back(MakeList("0,1,0"));
    for (HWND list : lists)
        ASSERT_NE(list, 0u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SendMessageA(lists[i], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(SendMessageA(lists[5], LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(SendMessageA(lists[5], LB_GETCOUNT, 0, 0), LB_ERR);
    SendMessageA(lists[5], WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
    EXPECT_EQ(GetCapture(), 0u);
    // A slot given back is taken by the next list.
    DestroyWindow(lists[0]);
    // Destroying the list alone frees its slot; the dialog around it stays open.
    const HWND again = MakeList("0,1,0");
    EXPECT_EQ(SendMessageA(again, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x")), 0);
}

TEST_F(CustomControlsTest, ScreenshotOfEveryControl)
{
    const HWND dialog = MakeDialog({
        Item("OrrinIconButton", kIconId, "8", 0, 4, 4, 16, 16),
        Item("OrrinRule", kRuleId, "", 0, 4, 26, 200, 2),
        Item("OrrinLeafcraftText", kTextId, "#64", kTextBold | kTextSunken | kTextSingleLine,
             4, 32, 160, 12),
        Item("OrrinMultiColumn", kListId, "0,2,0,80", WS_BORDER, 4, 50, 140, 40),
    });
    ASSERT_NE(dialog, 0u);
    const HWND list = GetDlgItem(dialog, kListId);
    // One string carries both columns, split at kColumnSeparator.
    const std::string item = std::string("report.txt") + kColumnSeparator + "12 KB";
    const std::string wide =
        std::string("a very long file name that cannot fit") + kColumnSeparator + "3 KB";
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SetDlgItemTextA(dialog, kTextId, "Custom text");
    const HWND button = GetDlgItem(dialog, kIconId);
    // A full click, so that the picture shows the button pressed.
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
    SendMessageA(button, WM_LBUTTONUP, 0, At(2, 2));
    Pump();
    UpdateWindow(dialog);
    for (HWND w : {button, GetDlgItem(dialog, kRuleId), GetDlgItem(dialog, kTextId), list}) {
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    }

    const char* buildDir = std::getenv("LC_BUILD_DIR");
    const std::filesystem::path dir =
        std::filesystem::path(buildDir != nullptr ? buildDir : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(lc::win::SaveWindowPng(dialog, (dir / "controls.png").string().c_str()),
              lc::kNoErr);

    const auto pixel = [](HWND w, int x, int y) {
        const HDC dc = GetDC(w);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    };
    // The rule's line along its top, background below it.
    const HWND rule = GetDlgItem(dialog, kRuleId);
    EXPECT_EQ(pixel(rule, 10, 0), RGB(0, 0, 0));
    // The selected first row is inverted across the width; the second row is not.
    const int h = Prop(list, kListRowHeight);
    RECT client{};
    GetClientRect(list, &client);
    // Sampled near the right edge at mid-height, away from the text, so the colour is the row's
    // background: inverted white gives black.
    EXPECT_EQ(pixel(list, client.right - 2, 1 + h / 2), RGB(0, 0, 0));
    EXPECT_EQ(pixel(list, client.right - 2, 1 + h + h / 2), GetSysColor(COLOR_WINDOW));
    // The second column starts at 80 dialog units: text drawn there in the unselected row.
    SIZE units{};
    ASSERT_EQ(lc::win::GetDialogBaseUnitsOf(dialog, &units), lc::kNoErr);
    // Horizontal dialog units are quarters of the base width: with a base width of 8, 80 units are
    // (640 + 2) / 4 = 160 pixels.
    const int edge = (80 * units.cx + 2) / 4;
    bool inked = false;
    // Searches a strip 20 pixels wide over the height of the second row. One pixel that differs
    // from the background is enough, so the check does not depend on the font's exact shapes.
    for (int x = edge; x < edge + 20 && x < client.right; ++x)
        for (int y = 1 + h; y < 1 + 2 * h; ++y)
            inked = inked || pixel(list, x, y) != GetSysColor(COLOR_WINDOW);
    EXPECT_TRUE(inked);
    // The sunken frame of the text control (drawn on the face colour).
    const HWND text = GetDlgItem(dialog, kTextId);
    EXPECT_EQ(pixel(text, 5, 0), GetSysColor(COLOR_3DSHADOW));
}

}  // namespace
