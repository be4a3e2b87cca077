// The document windows inside a headless frame: tiling and cascading (the rectangles), the
// pool of sub-menu ids, the Window menu's entries turning into a sub-menu and back, story
// titles ":n", ampersands shown, and activation handing on the maximised state.
#include "app/DocWindows.h"

#include "app/MenuDispatch.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/CodePage.h"
#include "platform/resources/Resources.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/StoryEditorServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a document window manager against real window and menu handles, and checks the resulting
// rectangles, menu items, titles and ids. The fixture builds a Window menu with two fixed commands
// and a borderless frame, then hands both to the manager. Tests create child windows in that
// frame, register them as entries, raise them in a known order and call the manager or the menu
// command. Results are read back through the window system, in frame coordinates. Stacking order
// matters throughout, since tiling fills its cells from the front window backwards and cascading
// starts at the back.
struct Box {
    int left, top, right, bottom;
    bool operator==(const Box&) const = default;
};
// Lets a failed comparison print the four edges; found by argument lookup because it sits in the
// same namespace as Box.
std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

std::string MenuText(HMENU menu, int position)
{
    // The buffer starts zeroed, so a position with no item yields an empty string rather than
    // leftover bytes.
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The frame stands in for the main window: no main window is made.
class DocWindowsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        LoadWindowsAndResources();
        // A fatal assertion inside the loading helper only leaves that helper, so the failure has
        // to be checked here before anything is built on it.
        if (HasFatalFailure())
            return;
        m_windowMenu = CreatePopupMenu();
        AppendMenuA(m_windowMenu, MF_STRING, kCmdTileWindows, "Tile");
        AppendMenuA(m_windowMenu, MF_STRING, kCmdCascadeWindows, "Cascade");
        // Counted before any window is registered, so it is also the position of the first window
        // entry: 2 with the two commands above.
        m_fixedItems = GetMenuItemCount(m_windowMenu);
        Frame(1000, 700);
    }
    void TearDown() override
    {
        // The manager lets go of its entries while the menu it was given still exists; the menu is
        // destroyed only afterwards.
        m_manager.Reset();
        DestroyMenu(m_windowMenu);
        ReleaseResources();
    }

    // A new frame of that client size; the manager works in it.
    void Frame(int width, int height)
    {
        // A popup style without border or caption makes the client area as large as the window, so
        // the expected rectangles can be worked out from width and height directly.
        m_frame = CreateWindowExA(0, kWindowClass, "frame", WS_POPUP | WS_VISIBLE, 0,
                                  0, width, height, 0, 0, 0, nullptr);
        ASSERT_NE(m_frame, 0u);
        // Entries and cascade steps belonging to a previous frame must not carry over when a test
        // asks for a second one.
        m_manager.Reset();
        m_manager.FillWindowMetrics(m_frame, m_windowMenu);
    }
    HWND Child(const char* title)
    {
        // Every child starts at (0, 0) with 200 x 200, which is how later checks recognise a
        // window that no layout has touched.
        return CreateWindowExA(0, kWindowClass, title, WS_CHILD | WS_VISIBLE, 0, 0,
                               200, 200, m_frame, 0, 0, nullptr);
    }
    // `count` publication windows with entries, the first in front.
    std::vector<HWND> PubWindows(int count)
    {
        std::vector<HWND> windows;
        for (int i = 0; i < count; ++i) {
            windows.push_back(Child(("pub" + std::to_string(i)).c_str()));
            // A non-fatal check, because fatal assertions cannot be used in a function that
            // returns a value.
            EXPECT_EQ(m_manager.AddPubWindowMenuItem(windows.back()), lc::kNoErr);
        }
        // Raising from last to first leaves windows[0] on top, so the vector's order is the
        // stacking order from front to back.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            BringWindowToTop(*it);
        return windows;
    }
    Box BoxOf(HWND window) const
    {
        RECT r{};
        GetWindowRect(window, &r);
        // Window rectangles come in screen coordinates; both corners are mapped into the frame so
        // that its own position on the screen does not matter.
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(0, m_frame, corners, 2);
        return Box{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    // Null when the entry is a plain item, which the tests use to tell a folded entry from a
    // sub-menu. The index counts from the first entry after the fixed commands.
    HMENU EntryMenu(int index) const { return GetSubMenu(m_windowMenu, m_fixedItems + index); }

    HWND m_frame = 0;
    HMENU m_windowMenu = 0;
    int m_fixedItems = 0;
    DocWindowManager m_manager;
};

TEST_F(DocWindowsTest, FivePublicationWindowsTileTwoRowsByThreeColumns)
{
    const std::vector<HWND> w = PubWindows(5);
    // Starting with a maximised window shows that tiling restores it as well as placing it; the
    // last check of the test reads that state.
    ShowWindow(w[1], SW_SHOWMAXIMIZED);
    m_manager.TilePubWindows();
    // Cells of 333 x 350; the last column reaches the right edge, the last row the bottom.
    const std::vector<Box> expected = {{0, 0, 333, 350},     {333, 0, 666, 350},
                                       {666, 0, 1000, 350},  {0, 350, 333, 700},
                                       {333, 350, 666, 700}};
    for (std::size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(BoxOf(w[i]), expected[i]) << "window " << i;
    EXPECT_FALSE(IsZoomed(w[1]));
}

TEST_F(DocWindowsTest, TilingSkipsMinimisedWindowsAndStoryWindowsGrowRowsFirst)
{
    const std::vector<HWND> pubs = PubWindows(3);
    ShowWindow(pubs[2], SW_MINIMIZE);
    // Taken after minimising, so the comparison below shows that tiling left the minimised window
    // where it was.
    const Box minimised = BoxOf(pubs[2]);
    m_manager.TilePubWindows();
    // Only two windows count, so they share one row: 1000 / 2 = 500 wide and the full 700 high.
    EXPECT_EQ(BoxOf(pubs[0]), (Box{0, 0, 500, 700}));
    EXPECT_EQ(BoxOf(pubs[1]), (Box{500, 0, 1000, 700}));
    EXPECT_EQ(BoxOf(pubs[2]), minimised);

    // Five story windows of one publication: 2 columns by 3 rows.
    std::vector<HWND> stories;
    for (int i = 0; i < 5; ++i) {
        stories.push_back(Child("story"));
        ASSERT_EQ(m_manager.AddWindowMenuItem(stories.back(), pubs[0], "S"), lc::kNoErr);
    }
    for (auto it = stories.rbegin(); it != stories.rend(); ++it)
        BringWindowToTop(*it);
    m_manager.TileStoryWindows(pubs[0], false);
    // 700 / 3 gives rows of 233; the last starts at 466 and takes the remainder, ending at 700.
    // The sixth cell stays empty.
    const std::vector<Box> expected = {{0, 0, 500, 233},   {500, 0, 1000, 233},
                                       {0, 233, 500, 466}, {500, 233, 1000, 466},
                                       {0, 466, 500, 700}};
    for (std::size_t i = 0; i < stories.size(); ++i)
        EXPECT_EQ(BoxOf(stories[i]), expected[i]) << "story window " << i;
    EXPECT_EQ(BoxOf(pubs[0]), (Box{0, 0, 500, 700}));
}

// With the story editor in front, the Window menu's Tile works on the story windows of the
// current publication, and with Shift on those of every publication.
TEST_F(DocWindowsTest, TheWindowMenuTilesTheStoryWindowsWhileTheStoryEditorIsInFront)
{
    // The menu command takes no manager argument and works on the program-wide one, so that
    // instance is given this test's frame and menu in place of m_manager.
    DocWindowManager& program = TheDocWindowManager();
    program.Reset();
    program.FillWindowMetrics(m_frame, m_windowMenu);
    HWND pubs[2] = {Child("pub0"), Child("pub1")};
    for (const HWND pub : pubs)
        ASSERT_EQ(program.AddPubWindowMenuItem(pub), lc::kNoErr);
    HWND stories[3] = {};
    for (int i = 0; i < 3; ++i) {
        stories[i] = Child("story");
        // Stories 0 and 1 belong to the first publication, story 2 to the second.
        ASSERT_EQ(program.AddWindowMenuItem(stories[i], pubs[i < 2 ? 0 : 1], "S"), lc::kNoErr);
    }
    for (int i = 2; i >= 0; --i)
        BringWindowToTop(stories[i]);
    StoryEditorServices editor = NeutralStoryEditor();
    // The remaining services stay neutral; only the answer to whether the story editor is active
    // changes, and that sends Tile to the story windows.
    editor.isStoryEditorActive = [] { return true; };
    ASSERT_EQ(RegisterServices(editor), lc::kNoErr);
    // The current publication is matched to its stories through its window handle.
    CurrentPubChange()->windowParts.window = pubs[0];

    LayoutEvent tile = MakeCommandRecord(kCmdTileWindows, 0, false);
    std::int16_t toolState = 1;
    DoWindowMenu(&tile, &toolState);
    // Two windows growing rows first make one column of two rows, each 700 / 2 = 350 high.
    EXPECT_EQ(BoxOf(stories[0]), (Box{0, 0, 1000, 350}));
    EXPECT_EQ(BoxOf(stories[1]), (Box{0, 350, 1000, 700}));
    EXPECT_EQ(BoxOf(stories[2]), (Box{0, 0, 200, 200})) << "another publication's";
    EXPECT_EQ(BoxOf(pubs[0]), (Box{0, 0, 200, 200}));

    tile = MakeCommandRecord(kCmdTileWindows, kLayoutFlagShift, false);
    DoWindowMenu(&tile, &toolState);
    // Three windows need a second column: cells of 500 x 350, with the fourth left empty.
    const std::vector<Box> all = {{0, 0, 500, 350}, {500, 0, 1000, 350}, {0, 350, 500, 700}};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(BoxOf(stories[i]), all[i]) << "every publication's, story window " << i;

    // The current publication, the services and the shared manager outlive this test, so they are
    // put back before the fixture destroys the menu.
    CurrentPubChange()->windowParts.window = 0;
    ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
    program.Reset();
}

TEST_F(DocWindowsTest, CascadeStepsFromTheBackAndStartsAgainWhenTooSmall)
{
    // A small frame reaches the size limit quickly. The fifth window, w[1], starts at (20, 120)
    // and is 280 x 130, which is still allowed; a sixth step to (25, 150) would leave a height of
    // only 100, so w[0] starts again at the origin.
    Frame(300, 250);
    const std::vector<HWND> w = PubWindows(6);   // w[5] at the back
    m_manager.CascadePubWindows();
    // Back to front, each 5 right and 30 down and as much smaller; after the fifth the size
    // fell below 180 x 130, so the front window takes the whole area again.
    const std::vector<Box> expected = {{0, 0, 300, 250},    {20, 120, 300, 250},
                                       {15, 90, 300, 250},  {10, 60, 300, 250},
                                       {5, 30, 300, 250},   {0, 0, 300, 250}};
    for (std::size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(BoxOf(w[i]), expected[i]) << "window " << i;
}

TEST_F(DocWindowsTest, SubMenuIdsComeFrom155To234AndRunOutAfter80)
{
    // Ids are handed out in rising order from the lowest free one.
    for (int i = 0; i < kWindowMenuIdCount; ++i)
        ASSERT_EQ(m_manager.AllocWindowMenuId(), kFirstWindowMenuId + i);
    EXPECT_EQ(m_manager.AllocWindowMenuId(), -1);
    // With the pool exhausted, 170 is the only id that can come back. The -1 after it shows that
    // the two ids outside the range added nothing.
    m_manager.FreeWindowMenuId(170);
    m_manager.FreeWindowMenuId(154);   // outside the pool: ignored
    m_manager.FreeWindowMenuId(235);
    EXPECT_EQ(m_manager.AllocWindowMenuId(), 170);
    EXPECT_EQ(m_manager.AllocWindowMenuId(), -1);
    EXPECT_EQ(ShellAllocWindowMenuId(), kFirstWindowMenuId);   // the program's own pool
    // Given back so that later users of the shared pool find it as it was.
    ShellFreeWindowMenuId(kFirstWindowMenuId);
}

TEST_F(DocWindowsTest, AStoryWindowTurnsThePublicationItemIntoASubMenuAndBack)
{
    const HWND pub = Child("A&B");
    ASSERT_EQ(m_manager.AddPubWindowMenuItem(pub), lc::kNoErr);
    // Kept for the whole test: the publication's command id must survive the change from item to
    // sub-menu and back.
    const std::uint16_t pubId = m_manager.EntryIdOf(pub);
    EXPECT_EQ(MenuText(m_windowMenu, m_fixedItems), "A&&B");
    EXPECT_EQ(GetMenuItemID(m_windowMenu, m_fixedItems), pubId);
    EXPECT_EQ(m_manager.CheckedEntryId(), pubId);

    const HWND first = Child("");
    const HWND second = Child("");
    ASSERT_EQ(m_manager.AddWindowMenuItem(first, pub, "Story"), lc::kNoErr);
    ASSERT_EQ(m_manager.AddWindowMenuItem(second, pub, "Story"), lc::kNoErr);
    char title[64] = {};
    GetWindowTextA(first, title, sizeof title);
    // The number appears from the first story on, and the window title keeps the single ampersand
    // that the menu text doubles.
    EXPECT_STREQ(title, "A&B:Story:1");
    GetWindowTextA(second, title, sizeof title);
    EXPECT_STREQ(title, "A&B:Story:2");

    const HMENU sub = EntryMenu(0);
    ASSERT_NE(sub, 0u);
    EXPECT_EQ(sub, m_manager.SubMenuOf(pub));
    EXPECT_EQ(m_manager.SubMenuIdOf(pub), kFirstWindowMenuId);
    // The sub-menu takes over the publication's position instead of adding an item beside it.
    EXPECT_EQ(GetMenuItemCount(m_windowMenu), m_fixedItems + 1);
    EXPECT_EQ(MenuText(m_windowMenu, m_fixedItems), "A&&B");
    char pubItem[32] = {};
    ASSERT_GT(lc::GetResString(0, kStringPubWindowItem, pubItem, sizeof pubItem), 0);
    EXPECT_EQ(MenuText(sub, 0), pubItem);
    // Inside the sub-menu the first item carries the publication's own id, so the publication
    // window can still be chosen; the stories follow after a separator.
    EXPECT_EQ(GetMenuItemID(sub, 0), pubId);
    EXPECT_NE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(MenuText(sub, 2), "Story:1");
    EXPECT_EQ(MenuText(sub, 3), "Story:2");
    // The check mark moved to the newest story window.
    EXPECT_EQ(m_manager.CheckedEntryId(), m_manager.EntryIdOf(second));
    EXPECT_EQ(GetMenuState(sub, 3, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED, 0u);

    // Closing the last story window folds the sub-menu back; its id is free again.
    ASSERT_EQ(m_manager.RemoveWindowMenuItem(second), lc::kNoErr);
    // One story is enough to keep the same sub-menu; only removing the last one folds it.
    EXPECT_EQ(EntryMenu(0), sub);
    ASSERT_EQ(m_manager.RemoveWindowMenuItem(first), lc::kNoErr);
    EXPECT_EQ(EntryMenu(0), 0u);
    EXPECT_EQ(GetMenuItemID(m_windowMenu, m_fixedItems), pubId);
    EXPECT_EQ(MenuText(m_windowMenu, m_fixedItems), "A&&B");
    EXPECT_EQ(m_manager.SubMenuIdOf(pub), 0);
    // 155 is the lowest id, so getting it again proves that folding released it.
    EXPECT_EQ(m_manager.AllocWindowMenuId(), kFirstWindowMenuId);

    // The publication's own entry goes last.
    ASSERT_EQ(m_manager.RemoveWindowMenuItem(pub), lc::kNoErr);
    EXPECT_EQ(GetMenuItemCount(m_windowMenu), m_fixedItems);
    EXPECT_FALSE(m_manager.IsEntryId(pubId));
}

TEST_F(DocWindowsTest, ActivatingAnEntryHandsOnTheMaximisedState)
{
    const std::vector<HWND> w = PubWindows(2);
    ShowWindow(w[0], SW_SHOWMAXIMIZED);
    ASSERT_TRUE(m_manager.ActivateWindowMenuEntry(m_manager.EntryIdOf(w[1])));
    // The first child in stacking order is the front window, so this checks that activation raised
    // the entry's window.
    EXPECT_EQ(GetWindow(m_frame, GW_CHILD), w[1]);
    EXPECT_TRUE(IsZoomed(w[1]));
    EXPECT_FALSE(IsZoomed(w[0]));
    EXPECT_EQ(BoxOf(w[1]), (Box{0, 0, 1000, 700}));
    EXPECT_EQ(m_manager.CheckedEntryId(), m_manager.EntryIdOf(w[1]));
    // A command id that belongs to no entry is refused with false, so a caller can tell it from a
    // window entry.
    EXPECT_FALSE(m_manager.ActivateWindowMenuEntry(kCmdTileWindows));
}

TEST_F(DocWindowsTest, NewPublicationFramesStepOnAndKeepAStoredPlaceThatFits)
{
    RECT r{};
    m_manager.NextPubWindowRect(&r, nullptr, 0);
    EXPECT_EQ((Box{r.left, r.top, r.right, r.bottom}), (Box{0, 0, 1000, 700}));
    // The step advances by one with each place worked out, not by the number passed: the same 2
    // gives (5, 30) here and (10, 60) at the end. The stored rectangle in between is used as it is
    // and consumes no step.
    m_manager.NextPubWindowRect(&r, nullptr, 2);
    EXPECT_EQ((Box{r.left, r.top, r.right, r.bottom}), (Box{5, 30, 1000, 700}));
    const RECT stored{100, 100, 400, 300};
    m_manager.NextPubWindowRect(&r, &stored, 2);
    EXPECT_EQ((Box{r.left, r.top, r.right, r.bottom}), (Box{100, 100, 400, 300}));
    // The right edge at 1400 lies beyond the 1000 wide frame, so this stored place is dropped for
    // the next step.
    const RECT outside{100, 100, 1400, 300};
    m_manager.NextPubWindowRect(&r, &outside, 2);
    EXPECT_EQ((Box{r.left, r.top, r.right, r.bottom}), (Box{10, 60, 1000, 700}));
}

TEST(MenuSafeTitleTest, DoublesEveryAmpersand)
{
    // A pair that is already doubled becomes four, so the function must be given the raw title and
    // applied only once.
    EXPECT_EQ(MenuSafeTitle("A&B&&C"), "A&&B&&&&C");
    EXPECT_EQ(MenuSafeTitle(""), "");
}

}  // namespace
