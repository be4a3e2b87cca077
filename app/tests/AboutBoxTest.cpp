// The about box: the credits on the virtual clock, the clicks that end it and the
// system-information view.
#include "app/AboutBox.h"

#include "app/Splash.h"
#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"
#include "platform/win/Clock.h"
#include "platform/win/Dialog.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "view/AppPalette.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The list the system-information view asked to have filled.
HWND& InfoList()
{
    // Static storage, because the hook that fills it captures nothing and so cannot reach the
    // fixture. TearDown clears it, so that one test's window is not mistaken for the next one's.
    static HWND list = 0;
    return list;
}

// Loads the resource library, parses dialog 10 from it and creates the about box from that
// template with DlgAboutLC as its procedure. The tests read the dialog's state from its items and
// from the AboutData they passed in.
class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        const HRSRC found = FindResourceA(m_library, 10, RT_DIALOG);
        ASSERT_NE(found, 0u);
        const HGLOBAL loaded = LoadResource(m_library, found);
        ASSERT_EQ(lc::ParseDialogTemplate(LockResource(loaded), SizeofResource(m_library, found),
                                          &m_template),
                  lc::kNoErr);
        FreeResource(loaded);
        ResetAppPalette();
        // Replaces the filling of the list with a record of which window was asked for.
        TheAboutBoxHooks().fillSystemInfo = [](HWND list) { InfoList() = list; };
    }
    void TearDown() override
    {
        // A test may have destroyed its dialog already, leaving an old handle in m_dialog. The
        // window goes before the module that supplied its template and strings.
        if (m_dialog && IsWindow(m_dialog))
            DestroyWindow(m_dialog);
        TheAboutBoxHooks() = AboutBoxHooks{};
        InfoList() = 0;
        ResetAppPalette();
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    HWND Open(AboutData* data)
    {
        m_dialog = CreateDialogIndirectParamA(0, &m_template, 0, DlgAboutLC,
                                              reinterpret_cast<LPARAM>(data));
        return m_dialog;
    }
    static void Pump()
    {
        // Dispatches until the queue is empty. Advancing the virtual clock alone runs no credit;
        // the timer message that falls due is handled here, so each advance is followed by a Pump.
        MSG msg{};
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    static std::string String(std::uint16_t id)
    {
        char text[257] = {};
        lc::GetResString(0, id, text, sizeof text);
        return text;
    }
    std::string ItemText(int id) const
    {
        char text[300] = {};
        GetWindowTextA(GetDlgItem(m_dialog, id), text, sizeof text);
        return text;
    }
    bool Shown(int id) const
    {
        // Reads the item's own visible bit. IsWindowVisible would also be false whenever the
        // dialog itself is not shown, whatever the item's state.
        return (GetWindowLongA(GetDlgItem(m_dialog, id), GWL_STYLE) &
                static_cast<LONG>(WS_VISIBLE)) != 0;
    }

    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    lc::DialogTemplate m_template;
    HWND m_dialog = 0;
};

// The version text of three lines fills item 17, grown to three of its lines, with item 26
// below it.
TEST_F(AboutBoxTest, TheVersionTextTakesALineEach)
{
    // The first box opens before the version hook is set and serves to measure item 17 at one
    // line. The second gets three lines; the final line break does not add a fourth.
    ASSERT_NE(Open(nullptr), 0u);
    RECT one{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(m_dialog, 17), &one));
    DestroyWindow(m_dialog);
    TheAboutBoxHooks().versionText = [] { return std::string("Name\n6.52\nMakers\n"); };
    AboutData data;
    ASSERT_NE(Open(&data), 0u);
    EXPECT_EQ(ItemText(17), "Name\n6.52\nMakers\n");
    RECT three{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(m_dialog, 17), &three));
    EXPECT_EQ(three.bottom - three.top, 3 * (one.bottom - one.top));
    RECT below{};
    ASSERT_TRUE(GetWindowRect(GetDlgItem(m_dialog, 26), &below));
    EXPECT_EQ(below.top, three.bottom);
}

TEST_F(AboutBoxTest, CreditsFollowTheirStrings)
{
    ASSERT_NE(Open(nullptr), 0u);
    struct Case {
        std::int16_t number;
        std::int16_t next;
        std::uint16_t heading;  // 0: unchanged
        std::uint16_t line;
    };
    // Traced for the first row: string 11000 is a heading, shown without its leading ":", 11001
    // becomes the line below it, and 11002 is next.
    const Case cases[] = {
        {11000, 11002, 11000, 11001},  // a ":" heading takes the next string as its line
        {11004, 11005, 0, 11004},      // a plain line
        {11005, 11000, 0, 0},          // "." starts the credits again
        {11006, 11000, 0, 0},          // a missing string too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // A marker text in both items, so an item that the step leaves alone can be told from one
        // it empties.
        SetDlgItemTextA(m_dialog, 15, "before");
        SetDlgItemTextA(m_dialog, 16, "before");
        EXPECT_EQ(ShowNextCredit(m_dialog, c.number), c.next);
        EXPECT_EQ(ItemText(15), c.heading ? String(c.heading).substr(1) : "before");
        EXPECT_EQ(ItemText(16), c.line ? String(c.line) : "before");
    }
}

TEST_F(AboutBoxTest, CreditsRunEveryOneAndAHalfSeconds)
{
    AboutData data;
    data.credits = 1;
    ASSERT_NE(Open(&data), 0u);
    EXPECT_EQ(data.marker, kCreditsRunning);
    EXPECT_TRUE(Shown(15));
    EXPECT_TRUE(Shown(16));
    EXPECT_FALSE(Shown(1151));
    Pump();
    // One millisecond short of the period, so nothing may show yet; the single millisecond after
    // it completes 1500 and brings the first credit.
    lc::win::AdvanceClock(1499);
    Pump();
    EXPECT_EQ(ItemText(16), "");
    lc::win::AdvanceClock(1);
    Pump();
    EXPECT_EQ(ItemText(15), String(11000).substr(1));
    EXPECT_EQ(ItemText(16), String(11001));
    // The first credit left 11002 as next. The three ticks move it to 11004, to 11005 and, on the
    // ".", back to 11000; the tick after the loop shows 11000 again and leaves 11002.
    for (int i = 0; i < 3; ++i) {
        lc::win::AdvanceClock(1500);
        Pump();
    }
    EXPECT_EQ(data.nextCredit, 11000);  // through 11002, 11004 and the "." of 11005
    lc::win::AdvanceClock(1500);
    Pump();
    EXPECT_EQ(data.nextCredit, 11002);

    // OK stops the credits.
    SendMessageA(m_dialog, WM_COMMAND, 1, 0);
    EXPECT_EQ(data.marker, 0);
    EXPECT_FALSE(IsWindowVisible(m_dialog));
    // Two full periods. A timer still running would have moved nextCredit on from 11002.
    lc::win::AdvanceClock(3000);
    Pump();
    EXPECT_EQ(data.nextCredit, 11002);
    EXPECT_NE(GetAppPalette(), 0u) << "ending the box restores the application palette";
}

TEST_F(AboutBoxTest, AClickAnywhereButTheSquareEndsWithOk)
{
    struct Case {
        int x, y;
    };
    // The web address string is not in the library, so the square ends the box without it.
    const Case cases[] = {{100, 100}, {9, 4}, {53, 20}, {10, 4}, {52, 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        AboutData data;
        ASSERT_NE(Open(&data), 0u);
        // Shown first, so that finding it invisible after Pump proves the click ended it.
        ShowWindow(m_dialog, SW_SHOWNORMAL);
        SendMessageA(m_dialog, WM_LBUTTONDOWN, 0, MAKELPARAM(c.x, c.y));
        MSG msg{};
        // The click posts its command instead of acting at once. PM_NOREMOVE leaves the message in
        // the queue, so that Pump can still deliver it and end the box.
        ASSERT_TRUE(PeekMessageA(&msg, m_dialog, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
        const bool inSquare = c.x >= 10 && c.x < 53 && c.y >= 4 && c.y < 47;
        EXPECT_EQ(msg.wParam, inSquare ? 28u : 1u);
        Pump();
        EXPECT_FALSE(IsWindowVisible(m_dialog));
        // Ending the box only hides it; the window is destroyed here before the next case opens
        // another.
        DestroyWindow(m_dialog);
    }
}

TEST_F(AboutBoxTest, SystemInformationFillsTheListAndIgnoresClicks)
{
    AboutData data;
    data.systemInformation = 1;
    ASSERT_NE(Open(&data), 0u);
    ShowWindow(m_dialog, SW_SHOWNORMAL);
    EXPECT_EQ(InfoList(), GetDlgItem(m_dialog, 1151));
    EXPECT_FALSE(Shown(14));
    // The same point ends the ordinary box with OK in the click test; here it must post no
    // command.
    SendMessageA(m_dialog, WM_LBUTTONDOWN, 0, MAKELPARAM(100, 100));
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, m_dialog, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
    // Cancel ends it with 0.
    SendMessageA(m_dialog, WM_COMMAND, 2, 0);
    EXPECT_FALSE(IsWindowVisible(m_dialog));
}

TEST_F(AboutBoxTest, PlainAboutBoxHidesTheCreditsAndThePictures)
{
    AboutData data;
    ASSERT_NE(Open(&data), 0u);
    EXPECT_FALSE(Shown(15));
    EXPECT_FALSE(Shown(16));
    // Item 21 is gone from the dialog, not just hidden as the credit items are.
    EXPECT_EQ(GetDlgItem(m_dialog, 21), 0u);
    EXPECT_EQ(data.marker, 0);
    // The picture covers the dialog and takes no input.
    RECT client{};
    RECT picture{};
    // Client rectangles start at 0, 0, so equal right and bottom values mean equal sizes.
    GetClientRect(m_dialog, &client);
    GetClientRect(GetDlgItem(m_dialog, 13), &picture);
    EXPECT_EQ(picture.right, client.right);
    EXPECT_EQ(picture.bottom, client.bottom);
    // Windows passes mouse input over a disabled child to its parent, so clicks on the picture
    // still reach the dialog.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_dialog, 13)));
}

}  // namespace
