// The context menus over the Korean resource library: the menu a request opens by tool state
// and hit kind, a right-click on an object selecting it first, the keyboard request at the
// selection's corner, the items of the object menus as the selection in the store decides,
// the enabling of Cut, Copy, Clear and Paste, the page icon menu with 998 facing pages, the
// ruler units, and every command of the menus reaching its operation.
#include "app/ContextMenus.h"

#include "app/Application.h"
#include "app/CommandHooks.h"
#include "app/CommandState.h"
#include "app/MenuDispatch.h"
#include "app/MenuServices.h"
#include "app/StyleMenu.h"
#include "app/framework/tests/AlertNote.h"
#include "app/tests/CursorNote.h"
#include "dialogs/FillAndLineDialog.h"
#include "edit/Select.h"
#include "edit/clipboard/CopyPaste.h"
#include "exchange/images/ImageExport.h"
#include "edit/StyleReformat.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/store/Store.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MenuResources.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/NeutralServices.h"
#include "store/services/ToolsServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "storyeditor/FindWindows.h"
#include "tools/SelectionAttributes.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/PageIconBar.h"
#include "view/PageManagement.h"
#include "view/Rulers.h"
#include "view/ViewSize.h"
#include "view/ViewServices.h"
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Shared journal of the tests. The recorders are lambdas without captures, so they need a store
// reachable by name and not through the fixture. Tests compare the complete vector, which makes
// both a missing entry and an entry too many, or two in the wrong order, a failure. SetUp empties
// it before each test, and loops over cases empty it again themselves.
std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

// The program's tool state, which the menus read.
std::int16_t& TestToolState()
{
    // Returned by reference: assigning to the result sets the state the program itself reads, with
    // no copy to keep in step.
    return CurrentToolState();
}

// The operation pending before a command: its commit notes "commit".
void InstallPendingUndo()
{
    // One installation yields one "commit" at most per operation, so a loop whose cases each
    // expect a commit has to install it again before the next case. The whole record is replaced,
    // which also drops whatever an earlier command left there.
    UndoState pending{};
    pending.undoString = kUndoStringMove;
    pending.undoA = [](std::int16_t*) {};
    pending.commitA = [](void*) { Log().push_back("commit"); };
    CurrentUndo() = pending;
}

// The housekeeping after a command notes "after" when it brings the palettes up to date.
void NoteHousekeeping()
{
    Log().push_back("after");
}

// The flags of the object `key` of `list` (0 when it is not there).
std::uint16_t FlagsOf(HSTORELIST list, std::int32_t key)
{
    // A linear search that reads one record at a time from the store, so the answer is what was
    // written there and not a cached copy. An absent object and an object without flags both give
    // 0; callers cannot tell the two apart.
    const std::uint32_t n = FSGetListElementCount(list);
    for (std::uint32_t i = 0; i < n; ++i) {
        SEGMENT seg{};
        EXPECT_EQ(FSReadBytes(list, static_cast<std::int32_t>(i), 1, &seg), lc::kNoErr);
        if (seg.key == key) {
            const std::uint16_t flags = seg.flags;
            return flags;
        }
    }
    return 0;
}

// What became of a selected object: deleted, deselected, or nothing.
void NoteWhatBecameOf(HSTORELIST list, std::int32_t key)
{
    // At most one entry is added. The deleted flag is tested first, since it decides whatever the
    // selected flag says; an object that is still selected and not deleted adds nothing. A key
    // missing from the list reads as 0 and is therefore noted as "clearSelection".
    const std::uint16_t flags = FlagsOf(list, key);
    if (flags & kSegDeleted)
        Log().push_back("deleteSegments");
    else if ((flags & kSegSelected) == 0)
        Log().push_back("clearSelection");
}

bool& ClipboardFull()
{
    // Static for the same reason as the log: the canPaste hook set in SetUp captures nothing. A
    // test changes the answer by assigning here, with no need to install the hook again.
    static bool full = false;
    return full;
}

// One item of a menu as the user would see it.
struct Item {
    UINT id;          // 0 for a separator, kNoMenuItem for a pop-up
    bool enabled;
    bool checked;
    std::string text;
};

// Walks the menu by position, because separators and pop-ups have no command to look them up by.
// Labels are read as code page 949 bytes and turned into UTF-8, so that they compare equal to the
// literals in this source. The result holds copies and stays usable after the menu has been
// changed or destroyed.
std::vector<Item> Snapshot(HMENU menu)
{
    std::vector<Item> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        char text[128] = {};
        const int length = GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text,
                                          MF_BYPOSITION);
        std::string utf8;
        lc::IgnoreCode(lc::CodePageToUtf8(std::string_view(text, length > 0 ? length : 0), 949,
                                          &utf8),
                       "the labels are code page 949");
        const UINT id = (state & MF_SEPARATOR) ? 0 : GetMenuItemID(menu, i);
        items.push_back({id, (state & MF_GRAYED) == 0, (state & MF_CHECKED) != 0, utf8});
    }
    return items;
}

// Keeps the order and the separators (as 0), so comparing two lists checks the grouping of the
// menu as well as its commands. For example, {Cut, Copy, 0, Options} differs from {Cut, Copy,
// Options}.
std::vector<UINT> Ids(const std::vector<Item>& items)
{
    std::vector<UINT> ids;
    for (const Item& item : items)
        ids.push_back(item.id);
    return ids;
}

// Returns the first match or null. The pointer leads into `items`, so that vector has to outlive
// it and must not grow meanwhile. Asking for 0 would find the first separator.
const Item* Find(const std::vector<Item>& items, UINT id)
{
    for (const Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Fixture with a main window that receives the posted commands, a child window that stands for the
// publication's view, and a built publication. Pop-up menus are answered by responders queued with
// ExpectMenu, and operations are replaced by recorders that write to Log, so a test queues an
// answer, opens a menu, then looks at what was shown, posted and logged.
class ContextMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test registers the same window class name, and Windows refuses a second
        // registration of one name. The window system is therefore reset before anything is
        // created, even though TearDown resets it too.
        lc::win::ResetWindowManager();
        lc::SetSystemCodePage(949);
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ContextMenusTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        g_mainWindowHandle = CreateWindowExA(0, wc.lpszClassName, "main",
                                             WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, 0,
                                             0, 0, nullptr);
        ASSERT_NE(g_mainWindowHandle, 0u);
        // The child stands at 10, 20 inside the main window, so its client coordinates differ from
        // the screen's. A menu placed at unconverted coordinates would be caught by the position
        // checks.
        m_pubWindow = CreateWindowExA(0, wc.lpszClassName, "pub", WS_CHILD | WS_VISIBLE, 10, 20,
                                      600, 400, g_mainWindowHandle, 0, 0, nullptr);
        ASSERT_NE(m_pubWindow, 0u);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        {
            // The braces end this change before the set-up goes on. The values are starting points
            // that tests rely on: horizontal unit 0 is the one the units menu checks as picas,
            // vertical unit 1 the one it checks as inches, and the limit of 2000 each way gives
            // the pasteboard edges for the Paste cases.
            CurrentPubChange change;
            change->windowParts.window = m_pubWindow;
            change->settings.pasteboardLimit = ShortRect(-2000, -2000, 2000, 2000);
            change->settings.horizontalUnit = 0;
            change->settings.verticalUnit = 1;
            change->settings.verticalRulerStep = 240;
        }
        SetPlainViewTransform(1, 1, 0, 0);
        // The resets have to come before InstallRecorders below; run afterwards they would put the
        // default operations back over the recorders, and the commands would no longer be noted.
        ResetContextMenus();
        ResetCommandHooks();
        Log().clear();
        // Set after the publication is built, because the tool state belongs to the current
        // publication. State 6 is the pointer tool with nothing selected.
        TestToolState() = 6;
        ClipboardFull() = false;
        // Starts from the default hooks and replaces only the clipboard question, so the other
        // availability rules stay the program's own.
        CommandStateHooks hooks = DefaultCommandStateHooks();
        hooks.canPaste = [] { return ClipboardFull(); };
        SetCommandStateHooks(hooks);
        InstallRecorders();
        // An alert is noted by its reason instead of shown.
        m_alerts.emplace(
            [](std::int16_t reason) { Log().push_back("alert " + std::to_string(reason)); });
        m_housekeeping.emplace(&NoteHousekeeping);
    }
    void TearDown() override
    {
        // The notes are taken down explicitly here, and not left to the destructors of the
        // members, which run only after TearDown has returned.
        m_housekeeping.reset();
        ResetClipboardForTests();
        // The tests that deselect for real leave the program's editing table: the others run on
        // the neutral one.
        EXPECT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
        ResetContextMenus();
        ResetCommandHooks();
        m_alerts.reset();
        SetCommandStateHooks(DefaultCommandStateHooks());
        TestToolState() = 1;
        lc::win::ResetModalResponders();
        // The global handle is cleared before the reset, so that it never names a window that is
        // gone. The resource library, loaded near the start of SetUp, is released at the end.
        g_mainWindowHandle = 0;
        lc::win::ResetWindowManager();
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }

    // Puts recorders in place of the operations whose call is all a test wants to see. It belongs
    // after the resets of the hook tables, and it also installs the pending operation, so a test
    // that opens one menu needs no further preparation to see "commit".
    static void InstallRecorders()
    {
        CommandHooks& c = AppCommandHooks();
// The lambda takes any number of arguments of any type and captures nothing, so it converts to a
// function pointer of whatever parameter list the entry has, provided the entry returns void.
// Entries whose arguments matter to a test are written out below, where the argument goes into the
// log text.
#define LC_NOTE(table, entry, what) table.entry = [](auto...) { Log().push_back(what); }
        LC_NOTE(c, elementOptionsCommand, "elementOptions");
        LC_NOTE(c, linkInfoCommand, "linkInfo");
        LC_NOTE(c, linkOptionsCommand, "linkOptions");
        LC_NOTE(c, insertOnePageCommand, "insertOnePage");
        c.imageColorSourceCommand = [](std::int16_t state) {
            Log().push_back("colorSource " + std::to_string(state));
        };
        // The undo the tools make final before a command.
        InstallPendingUndo();
        ContextMenuHooks& h = TheContextMenuHooks();
        // Logs the point it is given, so a test can tell that the paste went to the clicked point:
        // a click at 140, 90 has to give "pasteAt 140 90".
        h.pasteAtPoint = [](std::int16_t*, ShortPoint p) {
            Log().push_back("pasteAt " + std::to_string(p.h) + " " + std::to_string(p.v));
        };
        LC_NOTE(h, columnGuidePositionCommand, "columnGuide");
        LC_NOTE(h, rulerGuidePositionCommand, "rulerGuide");
#undef LC_NOTE
    }

    // The next pop-up menu answered with `choice`; what it showed and where, when it ran.
    struct Shown {
        // Stays false when no menu was opened, which is how tests prove that a request shows
        // nothing. The other members are meaningful only once this is true.
        bool ran = false;
        std::vector<Item> items;
        POINT at{};
    };
    // Has to be called before the request that opens the menu, since the answer is given while the
    // menu runs. The record is shared between the test and the responder, so it stays valid
    // whichever of the two lets go first. A `choice` of 0 stands for a menu dismissed without a
    // command.
    std::shared_ptr<Shown> ExpectMenu(UINT choice = 0)
    {
        auto shown = std::make_shared<Shown>();
        lc::win::PushModalResponder(lc::win::ModalKind::PopupMenu,
                                    [shown, choice](const lc::win::ModalCall& call) {
                                        shown->ran = true;
                                        // The items are copied during the call, because a menu
                                        // exists in this form only while it is shown; the style
                                        // menu, for one, is handed back afterwards.
                                        shown->items = Snapshot(call.menu);
                                        shown->at = call.at;
                                        return static_cast<LRESULT>(choice);
                                    });
        return shown;
    }
    // The command posted to the main window by the last menu (0: none).
    static UINT PostedCommand()
    {
        // The message is removed as it is read, so a second call returns 0 unless another command
        // was posted meanwhile. Other messages in the queue are left alone. For a menu command the
        // low word of wParam is the command's number.
        MSG msg{};
        if (PeekMessageA(&msg, g_mainWindowHandle, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            return LOWORD(msg.wParam);
        return 0;
    }
    // The mouse flag is added whatever `flags` holds, as it tells a click from a keyboard request.
    // `pos` stays zeroed; a test that needs the click to name an object fills it in, as
    // AddUnselected does.
    static LayoutEvent Click(std::int16_t x, std::int16_t y, std::int16_t hit,
                             std::uint16_t flags = 0)
    {
        LayoutEvent event{};
        event.kind = hit;
        event.flags = static_cast<std::uint16_t>(flags | kLayoutFlagMouse);
        event.x = x;
        event.y = y;
        return event;
    }
    // Carries no mouse flag and the point -1, -1, so the place of the menu has to come from
    // somewhere else, namely the selection's bounds.
    static LayoutEvent KeyboardRequest()
    {
        LayoutEvent event{};
        event.kind = kLayoutEventKey;
        event.x = -1;
        event.y = -1;
        return event;
    }
    void Select(std::uint8_t kind) { AddSelected(m_pub, kind, 0); }
    // A shown box of the page, not selected, and the event of a right-click on it (hit 2).
    std::int32_t AddUnselected(LayoutEvent* click, std::int16_t hit = 2, std::uint16_t flags = 0)
    {
        // The flag is added to those the fixture has set, not assigned over them. The key is what
        // PagePosOfKey then turns into the object's position for the event, so the click names
        // this very box; the coordinates 120, 80 are the same for each box.
        const std::int32_t key = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox, [](SEGMENT* s) {
            s->flags = static_cast<std::uint16_t>(s->flags | kSegShown);
        });
        *click = Click(120, 80, hit, flags);
        EXPECT_TRUE(PagePosOfKey(key, &click->pos));
        return key;
    }
    bool IsSelected(std::int32_t key) const
    {
        // Reads the store again on each call, so it reflects what a command has written since the
        // last one.
        return (FlagsOf(m_pub.PageObjects(), key) & kSegSelected) != 0;
    }
    static std::int32_t AddSelected(PubFixture& pub, std::uint8_t kind, std::uint16_t extraFlags)
    {
        // The fill callback is a lambda without captures, so the additional flags reach it through
        // this static, which is set anew on each call just before the object is added.
        static std::uint16_t extra = 0;
        extra = extraFlags;
        return pub.AddObject(pub.PageObjects(), kind, [](SEGMENT* s) {
            s->flags = static_cast<std::uint16_t>(s->flags | kSegSelected | extra);
        });
    }

    // Declared before the publication and hence destroyed after it, since members go in reverse
    // order.
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
    HWND m_pubWindow = 0;
    // Built in SetUp but destroyed only after TearDown, when the window system has already been
    // reset.
    PubFixture m_pub;
    // Optional, so that SetUp can start the note once the log is ready and TearDown can end it at
    // a chosen moment.
    std::optional<ScopedHousekeepingNote> m_housekeeping;
    std::optional<ScopedAlertNote> m_alerts;
};

// ---- The choice of menu --------------------------------------------------------------------

TEST(ContextMenuPlan, ChosenByToolStateAndHitKind)
{
    using K = ContextMenuKind;
    using D = ContextDeselect;
    // One row holds the tool state, the hit kind and Shift, then the expected plan: the menu,
    // whether the pending operation is committed, what is deselected first, whether the object
    // under the pointer is selected, and whether the selection is ended.
    struct Case {
        std::int16_t state, hit;
        bool shift;
        K menu;
        bool commit;
        D deselect;
        bool select;
        bool clear;
        const char* what;
    };
    // The rows for state 7 show how the decisions combine. Hit 2 without Shift deselects the
    // segments and then selects the object clicked; Shift turns the deselection off, so the object
    // is added. Hit 0 ends the selection unless Shift is down, and in no row are the commit and
    // the ending of the selection planned together.
    const Case cases[] = {
        // text tools
        {2, 0, false, K::Text, true, D::None, false, false, "text tool, nothing"},
        {5, 4, false, K::Text, true, D::None, false, false, "text selected"},
        // the pointer tool without a selection
        {6, 2, false, K::Objects, true, D::None, true, false, "an object"},
        {6, 13, false, K::Objects, true, D::None, true, false, "an object, kind 13"},
        {6, kHitRulerGuide, false, K::Guide, false, D::None, false, false, "a ruler guide"},
        {6, kHitColumnGuide, false, K::ColumnGuide, false, D::None, false, false, "a column guide"},
        {6, 0, false, K::View, true, D::None, false, false, "the page"},
        // the pointer tool with a selection
        {7, 2, false, K::Objects, true, D::Segments, true, false, "another object replaces"},
        {7, 12, true, K::Objects, true, D::None, true, false, "with Shift it is added"},
        {7, 4, false, K::Objects, true, D::None, false, false, "the selection"},
        {7, 11, false, K::Objects, true, D::None, false, false, "a handle"},
        {7, 9, false, K::Objects, true, D::All, true, false, "an object of kind 9"},
        {7, kHitColumnGuide, false, K::ColumnGuide, false, D::None, false, false, "a guide"},
        {7, 0, false, K::View, false, D::None, false, true, "the page ends the selection"},
        {7, 0, true, K::View, false, D::None, false, false, "with Shift it stays"},
        // drawing tools with an object
        {9, 15, false, K::Objects, true, D::None, false, false, "drawing, the selection"},
        {19, 2, false, K::View, true, D::None, false, false, "drawing, another object"},
        // rotating and cropping
        {12, 0, false, K::Objects, false, D::None, false, false, "rotating, anywhere"},
        {13, 12, false, K::View, false, D::None, false, false, "rotating, an object"},
        {27, 5, false, K::View, false, D::None, false, false, "cropping, a guide"},
        {27, 4, false, K::Objects, false, D::None, false, false, "cropping, the selection"},
        // no menu while text is placed or in the story editor; the view menu elsewhere
        {30, 4, false, K::None, false, D::None, false, false, "placing text"},
        {35, 0, false, K::None, false, D::None, false, false, "story editor state"},
        {20, 4, false, K::View, false, D::None, false, false, "zoom tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plan depends on these three values alone, which is why this test needs neither
        // window nor publication.
        const ContextMenuPlan plan = PlanContextMenu(c.state, c.hit, c.shift);
        EXPECT_EQ(plan.menu, c.menu);
        EXPECT_EQ(plan.commitUndo, c.commit);
        EXPECT_EQ(plan.deselect, c.deselect);
        EXPECT_EQ(plan.selectUnderPointer, c.select);
        EXPECT_EQ(plan.clearSelection, c.clear);
    }
}

// ---- Showing ---------------------------------------------------------------------------------

TEST_F(ContextMenusTest, ARightClickOnAnUnselectedObjectSelectsItAndShowsTheObjectMenu)
{
    // Selecting for real needs the program's editing services; by default the tests run on the
    // neutral table, which TearDown registers again.
    ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
    LayoutEvent click{};
    const std::int32_t box = AddUnselected(&click);
    std::int16_t state = 6;
    auto shown = ExpectMenu(kCtxCmdFillAndLine);
    // `state` is passed by address because the click can change it: it goes in as 6, nothing
    // selected, and has to come out as 7 once the box is selected.
    EXPECT_EQ(ShowContextMenu(&click, &state), 1);
    ASSERT_TRUE(shown->ran);
    EXPECT_TRUE(IsSelected(box)) << "the click selects the box under the pointer";
    EXPECT_EQ(state, 7);
    // The exact list proves that the pending operation was committed once, before the
    // housekeeping, and that none of the recorded operations ran: opening the menu only posts the
    // command.
    EXPECT_EQ(Log(), (std::vector<std::string>{"commit", "after"}));
    // The objects menu for one box: no text items, and every edit command enabled.
    EXPECT_EQ(Ids(shown->items),
              (std::vector<UINT>{kCtxCmdCut, kCtxCmdCopy, kCtxCmdPaste, kCtxCmdClear, 0,
                                 kCtxCmdElementOptions, 0, kCtxCmdFillAndLine, kCtxCmdPolygon,
                                 kCtxCmdBoxStyle, 0, kCtxCmdTypeSpecs, kCtxCmdParagraphSpecs}));
    EXPECT_TRUE(Find(shown->items, kCtxCmdCut)->enabled);
    EXPECT_TRUE(Find(shown->items, kCtxCmdClear)->enabled);
    // The menu stands at the click, on the screen; the choice comes back as a menu command
    // with the event kept.
    POINT screen{120, 80};
    // The click is in the publication window's client coordinates while the menu is placed on the
    // screen, so the expected point is converted with that window and not with the main one.
    ClientToScreen(m_pubWindow, &screen);
    EXPECT_EQ(shown->at.x, screen.x);
    EXPECT_EQ(shown->at.y, screen.y);
    EXPECT_EQ(PostedCommand(), kCtxCmdFillAndLine);
    EXPECT_EQ(GetContextMenuEvent().x, 120);
    EXPECT_EQ(GetContextMenuEvent().kind, 2);
}

TEST_F(ContextMenusTest, AClickThatSelectsNothingShowsNoMenu)
{
    ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
    std::int16_t state = 6;
    LayoutEvent click = Click(120, 80, 9);
    // This position names no object. The click would select and then show the object menu, but
    // with nothing selected afterwards there is nothing to show it for, so no menu runs and no
    // command is posted.
    click.pos = SEGPOS{-1, -1, 0};
    auto shown = ExpectMenu();
    ShowContextMenu(&click, &state);
    EXPECT_FALSE(shown->ran);
    EXPECT_EQ(PostedCommand(), 0u);
}

TEST_F(ContextMenusTest, ReplacingOrAddingToTheSelection)
{
    ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
    struct Case {
        std::uint16_t flags;
        std::int16_t hit;
        bool earlierKept;   // the box selected before the click stays selected
    };
    // The second row differs from the first only in Shift, which is what keeps the earlier box
    // selected. The third repeats the replacement with hit kind 13.
    const Case cases[] = {
        {0, 2, false},
        {kLayoutFlagShift, 2, true},
        {0, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit);
        SCOPED_TRACE(c.flags);
        Log().clear();
        // The previous case's click has committed the operation, so without a new one the "commit"
        // expected below would be missing from the second case on.
        InstallPendingUndo();
        std::int16_t pointer = 7;
        // The publication is shared by the cases, so boxes selected earlier would still count. A
        // separate variable is passed for the tool state, leaving the `state` of the case itself
        // untouched.
        lc::IgnoreCode(ClearSelection(&pointer, -1), "the earlier cases' boxes are deselected");
        const std::int32_t earlier = AddSelected(m_pub, kSegKindBox, kSegShown);
        LayoutEvent click{};
        const std::int32_t clicked = AddUnselected(&click, c.hit, c.flags);
        std::int16_t state = 7;
        auto shown = ExpectMenu();
        ShowContextMenu(&click, &state);
        EXPECT_TRUE(shown->ran);
        EXPECT_TRUE(IsSelected(clicked));
        EXPECT_EQ(IsSelected(earlier), c.earlierKept);
        EXPECT_EQ(Log(), (std::vector<std::string>{"commit", "after"}));
    }
}

TEST_F(ContextMenusTest, ShiftF10OpensTheObjectMenuAtTheSelectionsCornerAndChangesNothing)
{
    Select(kSegKindBox);
    // The hook supplies what a mouse click would have brought along. Its rectangle starts at 300,
    // 150, so the menu has to appear there after conversion to the screen, and `onHandle` makes
    // the kept event count as a hit on a selection handle, though the request itself was a key
    // event.
    TheContextMenuHooks().selectionBounds = [](ShortRect* bounds, bool* onHandle) {
        *bounds = ShortRect(300, 150, 400, 250);
        *onHandle = true;
        return true;
    };
    std::int16_t state = 7;
    const LayoutEvent request = KeyboardRequest();
    auto shown = ExpectMenu();
    ShowContextMenu(&request, &state);
    ASSERT_TRUE(shown->ran);
    EXPECT_NE(Find(shown->items, kCtxCmdBoxStyle), nullptr);
    POINT corner{300, 150};
    ClientToScreen(m_pubWindow, &corner);
    EXPECT_EQ(shown->at.x, corner.x);
    EXPECT_EQ(shown->at.y, corner.y);
    EXPECT_EQ(Log(), (std::vector<std::string>{"commit", "after"}));
    EXPECT_EQ(state, 7);
    // The origin of the request is remembered after the menu closes, since a command such as Paste
    // behaves differently for the keyboard: with no clicked point it goes through the ordinary
    // paste.
    EXPECT_TRUE(ContextMenuFromKeyboard());
    EXPECT_EQ(GetContextMenuEvent().kind, kHitSelectionHandle);

    // Without bounds to go by, the keyboard request still ends no selection.
    TheContextMenuHooks().selectionBounds = nullptr;
    Log().clear();
    // A new pending operation is installed so that an unwanted commit would show. Only "after" may
    // be logged: with no bounds the request falls to the plan of the view menu, which commits
    // nothing in state 7.
    InstallPendingUndo();
    auto view = ExpectMenu();
    ShowContextMenu(&request, &state);
    EXPECT_TRUE(view->ran);
    EXPECT_EQ(Log(), (std::vector<std::string>{"after"}));
}

TEST_F(ContextMenusTest, GuideViewAndNoMenus)
{
    struct Case {
        std::int16_t state, hit;
        bool shown;
        std::vector<UINT> ids;   // empty: not compared
        const char* what;
    };
    const Case cases[] = {
        {6, kHitRulerGuide, true, {kCtxCmdGuidePosition, kCtxCmdRemoveGuide}, "a ruler guide"},
        {6, kHitColumnGuide, true, {kCtxCmdGuidePosition}, "a column guide: no removal"},
        {6, 0, true, {18196, 18197, 18198, 18199, 18200, 18201, 18202, 18203, 18204}, "the page"},
        {31, 0, false, {}, "placing text"},
        // Without a style menu (no menu bar here) the text menu is not shown.
        {3, 0, false, {}, "editing text without a style menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that shows no menu leaves its responder unused; the queue is emptied so that the
        // next case is answered by its own responder and records into its own result.
        lc::win::ResetModalResponders();
        std::int16_t state = c.state;
        const LayoutEvent click = Click(10, 10, c.hit);
        auto shown = ExpectMenu();
        ShowContextMenu(&click, &state);
        EXPECT_EQ(shown->ran, c.shown);
        if (!c.ids.empty()) {
            EXPECT_EQ(Ids(shown->items), c.ids);
        }
    }
}

TEST_F(ContextMenusTest, TheViewMenuChecksTheCurrentViewSize)
{
    // Pairs of stored view kind and the item to be checked. Kinds 0 to 7 run against the order of
    // the items: the item is 18203 minus the kind, so kind 2 gives 18201 and kind 7 gives 18196.
    // Kind 8 lies outside this rule and belongs to the last item, 18204.
    const std::pair<std::int16_t, UINT> cases[] = {
        {0, 18203}, {2, 18201}, {5, 18198}, {7, 18196}, {8, 18204}};
    for (const auto& [kind, item] : cases) {
        SCOPED_TRACE(kind);
        // Writes the kind straight into the page record as a little-endian 16-bit word, which sets
        // the view size without running the code that changes the view. The change object is a
        // temporary and ends with this statement.
        lc::StoreLE16(PageBytes(&CurrentPubChange()->page) + 4, static_cast<std::uint16_t>(kind));
        std::int16_t state = 6;
        const LayoutEvent click = Click(10, 10, 0);
        auto shown = ExpectMenu();
        ShowContextMenu(&click, &state);
        ASSERT_TRUE(shown->ran);
        // Goes through all the items, so a second check mark left from another size fails as well
        // as a missing one.
        for (const Item& i : shown->items)
            EXPECT_EQ(i.checked, i.id == item) << i.id;
    }
}

TEST_F(ContextMenusTest, TheTextMenuLendsTheStyleMenuAndTheMenuBarGetsItBack)
{
    // The program's menu bar on a toolbox main window, with its style menu.
    ForgetStyleMenu();
    const HMENU bar = LoadMenuA(m_library, 641);
    ASSERT_NE(bar, 0u);
    auto app = std::make_unique<lc::toolbox::Application>(900, 48, 8192);
    auto main = std::make_unique<lc::toolbox::Window>();
    ASSERT_TRUE(main->Open("Main", nullptr, WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(main->SetMenuBar(bar));
    app->SetMainWindow(main.get());
    HMENU styleMenu = 0;
    // The style menu receives a single item, "Body"; the count of 1 checked after each showing
    // proves that it came back with its contents.
    ASSERT_EQ(GetStyleMenu(&styleMenu), 0);
    ASSERT_EQ(InsertStyleMenuItem(0, "Body"), 0);
    HMENU typeMenu = 0;
    int place = -1;
    // Finds which menu of the bar holds the style menu and at what position. An item without a
    // pop-up gives a null menu, whose item count is -1, so the inner loop is skipped for it.
    // `place` stays at -1 when nothing is found, and the assertion below stops the test.
    for (int i = 0; i < GetMenuItemCount(bar) && place < 0; ++i)
        for (int j = 0; j < GetMenuItemCount(GetSubMenu(bar, i)); ++j)
            if (GetSubMenu(GetSubMenu(bar, i), j) == styleMenu) {
                typeMenu = GetSubMenu(bar, i);
                place = j;
            }
    ASSERT_GE(place, 0);
    const std::vector<Item> before = Snapshot(typeMenu);

    for (const std::int16_t state : {3, 5}) {
        SCOPED_TRACE(state);
        // Receives the pop-up seen while the text menu is open. It is set to 0 for each state, so
        // a menu that never ran cannot pass with the handle of the round before.
        static HMENU held = 0;
        held = 0;
        lc::win::PushModalResponder(lc::win::ModalKind::PopupMenu,
                                    [](const lc::win::ModalCall& call) {
                                        // Looked up during the call, as the style menu hangs at
                                        // position 7 of the text menu only while that menu is
                                        // shown.
                                        held = GetSubMenu(call.menu, 7);
                                        return LRESULT{0};
                                    });
        TheContextMenuHooks().placeTextAtClick = [](const LayoutEvent*, std::int16_t*) {
            Log().push_back("placeText");
        };
        Log().clear();
        InstallPendingUndo();
        std::int16_t toolState = state;
        const LayoutEvent click = Click(60, 60, 0);
        ShowContextMenu(&click, &toolState);
        EXPECT_EQ(held, styleMenu);
        // The order matters: the earlier operation is made final first, then the text position is
        // set at the click, and the housekeeping comes last.
        EXPECT_EQ(Log(), (std::vector<std::string>{"commit", "placeText", "after"}));
        // Back in its place, with its items, and still the style menu of the program.
        EXPECT_EQ(GetSubMenu(typeMenu, place), styleMenu);
        const std::vector<Item> after = Snapshot(typeMenu);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after[static_cast<std::size_t>(place)].text,
                  before[static_cast<std::size_t>(place)].text);
        EXPECT_EQ(GetMenuItemCount(styleMenu), 1);
        EXPECT_EQ(GetMenuHandle(kStyleMenu), styleMenu);
    }
    // `main` is declared after `app` and so is destroyed before it. Taking it out of the
    // application first keeps the application from holding a window that no longer exists.
    app->SetMainWindow(nullptr);
    // Drops the remembered menu, which belongs to the bar of this test, so that later tests do not
    // meet it.
    ForgetStyleMenu();
}

// ---- The object menus ------------------------------------------------------------------------

TEST_F(ContextMenusTest, TheObjectMenuFollowsTheSelection)
{
    struct Case {
        std::vector<std::pair<std::uint8_t, std::uint16_t>> objects;   // kind, extra flags
        SelectedImageInfo image;
        std::vector<UINT> ids;
        bool cutEnabled;
        const char* what;
    };
    const SelectedImageInfo tiff{true, true, "TIFF"};
    const SelectedImageInfo png{true, false, "PNG"};
    const std::vector<UINT> editItems = {kCtxCmdCut, kCtxCmdCopy, kCtxCmdPaste, kCtxCmdClear};
    // Each expected menu begins with the four edit items, so the rows list only what follows them,
    // starting with the separator.
    const auto with = [&](std::vector<UINT> rest) {
        std::vector<UINT> ids = editItems;
        ids.insert(ids.end(), rest.begin(), rest.end());
        return ids;
    };
    const Case cases[] = {
        {{{kSegKindImage, 0}}, tiff,
         with({0, kCtxCmdElementOptions, 0, kCtxCmdImageColorSource, kCtxCmdPlacedImage,
               kCtxCmdImageAddition}),
         true, "one TIFF image whose colour source can be set"},
        {{{kSegKindImage, 0}}, png, with({0, kCtxCmdElementOptions, 0, kCtxCmdPlacedImage}), true,
         "one PNG image"},
        {{{kSegKindText, 0}}, {},
         with({0, kCtxCmdTypeSpecs, kCtxCmdParagraphSpecs, 0, kCtxCmdStoryFind,
               kCtxCmdStoryChange, kCtxCmdStorySpelling}),
         true, "a text block alone"},
        {{{kSegKindText, 0}, {kSegKindBox, 0}}, {},
         with({0, kCtxCmdFillAndLine, kCtxCmdPolygon, kCtxCmdBoxStyle, 0, kCtxCmdStoryFind,
               kCtxCmdStoryChange, kCtxCmdStorySpelling, 0, kCtxCmdTypeSpecs,
               kCtxCmdParagraphSpecs}),
         true, "a text block and a box: no element options"},
        {{{kSegKindImage, 0}, {kSegKindImage, 0}}, {},
         with({0, kCtxCmdElementOptions, 0, kCtxCmdTypeSpecs, kCtxCmdParagraphSpecs}), true,
         "two images: no fill, shape or text items"},
        {{{kSegKindBox, kSegCounterpart}}, {},
         with({0, kCtxCmdElementOptions, 0, kCtxCmdFillAndLine, kCtxCmdPolygon, kCtxCmdBoxStyle,
               0, kCtxCmdTypeSpecs, kCtxCmdParagraphSpecs}),
         false, "a locked box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a publication of its own, since objects selected for one case would
        // otherwise be part of the next one's selection.
        PubFixture pub;
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        // The tool state is the publication's: the fixture's starts without a tool.
        TestToolState() = 6;
        for (const auto& [kind, flags] : c.objects)
            AddSelected(pub, kind, flags);
        const SelectedImageInfo image = c.image;
        // Answers with the case's own image description, so the TIFF and PNG rows differ in
        // nothing but this. It also answers for selections that are not a single image, where the
        // description is the default one and the image items are still expected to be absent.
        TheContextMenuHooks().selectedImage = [image](SelectedImageInfo* out) {
            *out = image;
            return true;
        };
        const HMENU menu = LoadMenuA(m_library, kContextMenuResource);
        ASSERT_NE(menu, 0u);
        HMENU sub = 0;
        BuildObjectContextMenu(&sub, menu);
        ASSERT_NE(sub, 0u);
        const std::vector<Item> items = Snapshot(sub);
        EXPECT_EQ(Ids(items), c.ids);
        // The locked box shows the rule: Cut and Clear, which would remove it, are disabled
        // together, while Copy stays enabled in all the cases.
        EXPECT_EQ(Find(items, kCtxCmdCut)->enabled, c.cutEnabled);
        EXPECT_EQ(Find(items, kCtxCmdClear)->enabled, c.cutEnabled);
        EXPECT_TRUE(Find(items, kCtxCmdCopy)->enabled);
        DestroyMenu(menu);
    }
}

TEST_F(ContextMenusTest, EnablingByToolStateClipboardAndPasteboard)
{
    struct Case {
        std::int16_t state;
        bool clipboard;
        ShortPoint point;
        bool cut, copy, paste, clear;
        const char* what;
    };
    // The point matters only to Paste, against the limit of 2000 set in SetUp. The edge itself
    // counts as outside: 2000 disables Paste while 1999, -1999 leaves it enabled. Without a
    // selection, states 3 and 4 differ in Clear, which needs an insertion point in a story.
    const Case cases[] = {
        {7, true, ShortPoint(10, 10), true, true, true, true, "a selection, on the page"},
        {6, true, ShortPoint(10, 10), false, false, true, false, "nothing selected"},
        {3, false, ShortPoint(10, 10), false, false, false, true, "an insertion point"},
        {4, true, ShortPoint(10, 10), false, false, true, false, "text tool without a story"},
        {5, true, ShortPoint(10, 10), true, true, true, true, "text selected"},
        {7, false, ShortPoint(10, 10), true, true, false, true, "nothing to paste"},
        {7, true, ShortPoint(2500, 10), true, true, false, true, "outside the pasteboard"},
        {7, true, ShortPoint(2000, 10), true, true, false, true, "on its edge"},
        {7, true, ShortPoint(1999, -1999), true, true, true, true, "just inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardFull() = c.clipboard;
        const HMENU menu = LoadMenuA(m_library, kContextMenuResource);
        const HMENU sub = GetSubMenu(menu, kContextSubObjects);
        ASSERT_NE(sub, 0u);
        // Called directly on a freshly loaded menu, so the result is the enabling alone, without
        // the removal of items that building the object menu does.
        EnableContextMenuItems(sub, c.state, c.point);
        const std::vector<Item> items = Snapshot(sub);
        EXPECT_EQ(Find(items, kCtxCmdCut)->enabled, c.cut);
        EXPECT_EQ(Find(items, kCtxCmdCopy)->enabled, c.copy);
        EXPECT_EQ(Find(items, kCtxCmdPaste)->enabled, c.paste);
        EXPECT_EQ(Find(items, kCtxCmdClear)->enabled, c.clear);
        // The pop-up is part of the loaded menu and is destroyed with it; `sub` must not be used
        // after this.
        DestroyMenu(menu);
    }
}

// ---- The page icon menu and the ruler units ---------------------------------------------------

TEST_F(ContextMenusTest, With998FacingPagesThePageMenuKeepsOnlyTheSinglePageInsert)
{
    char twoPages[64] = {};
    // Makes sure that the library has a text for the insertion of two pages, without which the
    // label cases below would have nothing to go by.
    ASSERT_GT(lc::GetResString(0, kStrInsertTwoPages, twoPages, sizeof twoPages), 0);
    struct Case {
        std::int16_t pages;
        bool facing;
        std::vector<UINT> ids;
        bool twoPageText;
        const char* what;
    };
    const std::vector<UINT> all = {kCtxCmdInsertPagesHere, kCtxCmdRemovePages,
                                   kCtxCmdInsertPages};
    // The answers turn on the limit of 999 pages. With 998 facing pages a spread of two would make
    // 1000, so the menu offers a single page; with 20 there is room for the spread; with 999 both
    // insert items are gone and Remove alone is left.
    const Case cases[] = {
        {998, true, all, false, "998 facing pages: one page"},
        {20, true, all, true, "20 facing pages: a spread"},
        {20, false, all, false, "single pages"},
        {999, false, {kCtxCmdRemovePages}, false, "999 pages: no insert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t add = 0;
        // Gives two answers: whether the insert items are kept, and in `add` how many pages the
        // insert would add. Both go on to the menu, and `add` has to be found again in the kept
        // event, where the command will read it.
        const bool keep = PageMenuInsertAllowed(c.pages, 1, c.facing, &add);
        // Chooses the first item the case expects, so the case with 999 pages also proves that
        // Remove can be chosen when it stands alone.
        auto shown = ExpectMenu(c.ids.front());
        ShowPageIconMenu(POINT{40, 500}, keep, add);
        ASSERT_TRUE(shown->ran);
        EXPECT_EQ(Ids(shown->items), c.ids);
        std::string expected = c.twoPageText ? "페이지 2개 추가(&A)" : "페이지 추가(&A)";
        if (const Item* insert = Find(shown->items, kCtxCmdInsertPagesHere)) {
            EXPECT_EQ(insert->text, expected);
        }
        EXPECT_EQ(PostedCommand(), c.ids.front());
        EXPECT_EQ(GetContextMenuEvent().value, add);
    }
}

TEST_F(ContextMenusTest, RulerUnitsMenuChecksTheUnitAndTheCommandSetsIt)
{
    // The horizontal ruler in picas: no custom unit offered.
    LayoutEvent ruler{};
    ruler.kind = kRulerKindH;
    ruler.x = 300;
    ruler.y = 30;
    auto shown = ExpectMenu(kCtxCmdUnitMillimetres);
    ShowRulerUnitsMenu(ruler);
    ASSERT_TRUE(shown->ran);
    EXPECT_EQ(Ids(shown->items),
              (std::vector<UINT>{kCtxCmdUnitInches, kCtxCmdUnitDecimalInches,
                                 kCtxCmdUnitMillimetres, kCtxCmdUnitPicas, kCtxCmdUnitCiceros}));
    EXPECT_TRUE(Find(shown->items, kCtxCmdUnitPicas)->checked);
    // The ruler's event is taken as screen coordinates: 300 comes back unchanged, whereas a click
    // in the layout is converted from the publication window.
    EXPECT_EQ(shown->at.x, 300);
    ASSERT_EQ(PostedCommand(), kCtxCmdUnitMillimetres);
    std::int16_t state = 6;
    // Committed first, so that a change reported afterwards can come only from the command.
    ASSERT_EQ(FSCommit(CurrentPub().store), lc::kNoErr);
    LayoutEvent record = MakeCommandRecord(kCtxCmdUnitMillimetres, 0, false);
    EXPECT_EQ(DoContextMenuCommand(&record, &state), 1);
    // Only the ruler whose menu was opened last is changed: the command finds it through the kept
    // event, and the vertical unit stays at 1.
    EXPECT_EQ(CurrentPub().settings.horizontalUnit, 3);
    EXPECT_EQ(CurrentPub().settings.verticalUnit, 1);
    EXPECT_EQ(FSHasChanges(CurrentPub().store), 1) << "the publication's store is marked";
    EXPECT_TRUE(Log().empty());
    // The same unit again changes nothing.
    ASSERT_EQ(FSCommit(CurrentPub().store), lc::kNoErr);
    EXPECT_EQ(DoContextMenuCommand(&record, &state), 1);
    EXPECT_EQ(FSHasChanges(CurrentPub().store), 0);
    EXPECT_TRUE(Log().empty());

    // The vertical ruler in inches offers its custom step; a confirmed dialog sets it.
    ruler.kind = kRulerKindV;
    shown = ExpectMenu();
    ShowRulerUnitsMenu(ruler);
    ASSERT_TRUE(shown->ran);
    EXPECT_EQ(shown->items.back().id, kCtxCmdUnitCustom);
    EXPECT_TRUE(Find(shown->items, kCtxCmdUnitInches)->checked);
    // Stands for a dialog that was confirmed: the true result makes the command take over the
    // step, so the vertical step goes from the 240 of SetUp to 360.
    TheContextMenuHooks().customUnitDialog = [](std::int16_t* step) {
        *step = 360;
        return true;
    };
    record = MakeCommandRecord(kCtxCmdUnitCustom, 0, false);
    DoContextMenuCommand(&record, &state);
    EXPECT_EQ(CurrentPub().settings.verticalUnit, kRulerCustomUnit);
    EXPECT_EQ(CurrentPub().settings.verticalRulerStep, 360);
    EXPECT_EQ(CurrentPub().settings.horizontalUnit, 3);

    // A unit the menu does not list (H units) shows no menu.
    CurrentPubChange()->settings.horizontalUnit = 5;
    ruler.kind = kRulerKindH;
    shown = ExpectMenu();
    ShowRulerUnitsMenu(ruler);
    EXPECT_FALSE(shown->ran);
}

// ---- The commands ----------------------------------------------------------------------------

// The operations of subsystems not built yet, recorded; the clipboard, the tools' dialogs, the
// type specs, the page dialogs and the story editing of the folders built run themselves
// (their text cases: MenuDispatchTypingTest).
TEST_F(ContextMenusTest, EachCommandReachesItsOperation)
{
    ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
    ASSERT_EQ(RegisterViewServices(), lc::kNoErr);
    ASSERT_TRUE(InstallElementDialogs());
    ASSERT_TRUE(InstallFillAndLineDialog());
    // What the pasted copies need.
    ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    enum class From { Mouse, Keyboard };
    struct Case {
        std::uint16_t id;
        std::int16_t state;
        From from;
        std::int16_t hit;
        std::vector<std::string> log;
        std::int32_t answer;
    };
    // The log of a row is what the recorders noted during the command, followed by what the loop
    // finds afterwards, in a fixed order: copies on the clipboard, objects pasted, the fate of the
    // selected box, the window opened, the Undo item. So "copy 1" before "deleteSegments" is the
    // order of the checks, not a measure of time.
    const Case cases[] = {
        // A cut after its copy is undone as a clear.
        {kCtxCmdCut, 7, From::Mouse, 4, {"copy 1", "deleteSegments", "undo 10220"}, 1},
        {kCtxCmdCopy, 7, From::Mouse, 4, {"copy 1", "undo 10222"}, 1},
        {kCtxCmdPaste, 6, From::Mouse, 0, {"pasteAt 140 90"}, 1},
        // The copy pasted is the selection now.
        {kCtxCmdPaste, 6, From::Keyboard, 0, {"pasted 1", "clearSelection"}, 1},
        {kCtxCmdClear, 7, From::Mouse, 4, {"deleteSegments", "undo 10218"}, 1},
        {kCtxCmdClear, 11, From::Mouse, 4, {"deleteSegments", "undo 10218"}, 1},
        {kCtxCmdClear, 6, From::Mouse, 0, {}, 0},
        {kCtxCmdElementOptions, 7, From::Mouse, 4, {"elementOptions"}, 1},
        {kCtxCmdFillAndLine, 7, From::Mouse, 4, {"dialog"}, 1},
        {kCtxCmdPolygon, 7, From::Mouse, 4, {"dialog"}, 1},
        {kCtxCmdTypeSpecs, 5, From::Mouse, 0, {}, 1},
        {kCtxCmdParagraphSpecs, 5, From::Mouse, 0, {}, 1},
        {kCtxCmdLinkInfo, 5, From::Mouse, 0, {"linkInfo"}, 1},
        {kCtxCmdLinkOptions, 5, From::Mouse, 0, {"linkOptions"}, 1},
        {kCtxCmdInsertPagesHere, 6, From::Mouse, 0, {"clearSelection"}, 1},
        {kCtxCmdRemovePages, 6, From::Mouse, 0, {"clearSelection"}, 1},
        {kCtxCmdInsertPages, 6, From::Mouse, 0, {"clearSelection"}, 1},
        {kCtxCmdGuidePosition, 6, From::Mouse, kHitColumnGuide, {"columnGuide"}, 1},
        {kCtxCmdGuidePosition, 6, From::Mouse, kHitRulerGuide, {"rulerGuide"}, 1},
        {kCtxCmdStoryFind, 7, From::Mouse, 4, {"find window"}, 1},
        {kCtxCmdStoryChange, 7, From::Mouse, 4, {"change window"}, 1},
        {kCtxCmdStorySpelling, 7, From::Mouse, 4, {"spelling window"}, 1},
        {kCtxCmdImageColorSource, 7, From::Mouse, 4, {"colorSource 7"}, 1},
        // A box is no placed picture to export: the export's alert.
        {kCtxCmdPlacedImage, 7, From::Mouse, 4, {"alert " + std::to_string(kErrExportNothing)},
         1},
        // No Addition of that name: its alert, reason 1.
        {kCtxCmdImageAddition, 7, From::Mouse, 4, {"alert 1"}, 1},
        {18209, 7, From::Mouse, 4, {}, 0},
        {18214, 7, From::Mouse, 4, {}, 0},
        {18218, 7, From::Mouse, 4, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SCOPED_TRACE(c.state);
        // The event the menu was opened with, kept as the view menu keeps it.
        std::int16_t state = c.state;
        const LayoutEvent event = c.from == From::Mouse ? Click(140, 90, c.hit) : KeyboardRequest();
        lc::win::ResetModalResponders();
        auto shown = ExpectMenu();
        // Opening the menu serves only to have the event kept. In this state the plan for hit 4 is
        // the view menu with no commit and no change of selection. A separate variable is passed,
        // so the tool state meant for the command is not affected.
        const std::int16_t viewState = 20;   // any state that shows the view menu
        std::int16_t opening = viewState;
        ShowContextMenu(&event, &opening);
        ASSERT_TRUE(shown->ran);
        // Cleared after the menu was opened, as showing it has already noted the housekeeping.
        Log().clear();
        // One selected box: the log notes it deleted or deselected.
        std::int16_t pointer = 7;
        lc::IgnoreCode(ClearSelection(&pointer, -1), "the earlier cases' boxes are deselected");
        // Added for each case, including those whose command needs no selection, because a command
        // that ends the selection can be noticed only when there is one.
        const std::int32_t box = AddSelected(m_pub, kSegKindBox, kSegShown);
        // The clipboard empty, but for a paste: the box copied there first.
        ResetClipboardForTests();
        if (c.id == kCtxCmdPaste) {
            ASSERT_EQ(CopySelectionToClipboard(), lc::kNoErr);
        }
        // Counted after the preparation of a paste, so the copy made there is not taken for one
        // made by the command. For the Copy command the count goes from 0 to 1, which gives "copy
        // 1".
        const std::int32_t copied = ClipboardObjectCount();
        const std::uint32_t objects = FSGetListElementCount(m_pub.PageObjects());
        // A dialog the command runs, noted and cancelled.
        lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [](const lc::win::ModalCall&) {
            Log().push_back("dialog");
            return static_cast<LRESULT>(IDCANCEL);
        });
        LayoutEvent record = MakeCommandRecord(c.id, 0, false);
        // Empties the undo record and brings the Undo item in line with it, so an item found
        // enabled after the command was enabled by the command.
        CurrentUndo() = UndoState{};
        RefreshUndoItem();
        EXPECT_EQ(DoContextMenuCommand(&record, &state), c.answer);
        if (ClipboardObjectCount() > copied)
            Log().push_back("copy " + std::to_string(ClipboardObjectCount()));
        if (const std::uint32_t now = FSGetListElementCount(m_pub.PageObjects()); now > objects)
            Log().push_back("pasted " + std::to_string(now - objects));
        NoteWhatBecameOf(m_pub.PageObjects(), box);
        // The story editor's find, change or spelling window the command opened.
        const std::pair<FindWindowKind, const char*> windows[] = {
            {FindWindowKind::Find, "find window"},
            {FindWindowKind::Change, "change window"},
            {FindWindowKind::Spelling, "spelling window"}};
        for (const auto& [kind, name] : windows)
            if (IsFindWindowOpen(kind)) {
                // The window is closed as soon as it is noted; left open, it would be noted again
                // for the cases that follow.
                Log().push_back(name);
                CloseFindWindow(kind);
            }
        // The Undo item as the command left it.
        if (CurrentUndoItem().enabled)
            Log().push_back("undo " + std::to_string(CurrentUndoItem().stringId));
        EXPECT_EQ(Log(), c.log);
    }
    // The last commands may have left an undo operation and the view services registered. Both are
    // taken back here, as TearDown restores only the editing services.
    CurrentUndo() = UndoState{};
    RefreshUndoItem();
    EXPECT_EQ(RegisterServices(NeutralView()), lc::kNoErr);
}

TEST_F(ContextMenusTest, AViewSizeKeepsTheClickedPointUnderThePointer)
{
    ViewWindowHooks view{};
    SetViewWindowHooks(view);
    // A pasteboard large enough for the view to move anywhere the tests click.
    CurrentPubChange()->settings.pasteboardLimit = ShortRect(-30000, -30000, 30000, 30000);
    SetViewSize(kViewActual, 0, 0);
    struct Case {
        std::uint16_t id;
        std::int16_t kind;
        std::int16_t x, y;
    };
    // The cases build on each other: each starts from the scale and position the one before has
    // left, so the sizes are reached from larger and from smaller ones.
    const Case cases[] = {
        {18202, kView200, 150, 100}, {18199, kView50, 420, 300}, {18203, kView400, 300, 200},
        {18201, kViewActual, 80, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const ShortPoint clicked(c.x, c.y);
        ShortPoint page(0, 0);
        // The page point under the pointer has to be taken before the command, while the old
        // transformation still holds. After the change the same page point is converted back, and
        // has to land within 2 device units of the click.
        DevicePointToPage(&clicked, &page);
        auto shown = ExpectMenu();
        std::int16_t state = 6;
        const LayoutEvent click = Click(c.x, c.y, 0);
        ShowContextMenu(&click, &state);
        ASSERT_TRUE(shown->ran);
        LayoutEvent record = MakeCommandRecord(c.id, 0, false);
        EXPECT_EQ(DoContextMenuCommand(&record, &state), 1);
        EXPECT_EQ(lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewKindAt), c.kind);
        ShortPoint now(0, 0);
        PagePointToDevice(&page, &now);
        // Within the rounding of one page unit at the new scale.
        EXPECT_NEAR(now.h, c.x, 2);
        EXPECT_NEAR(now.v, c.y, 2);
    }
    SetViewWindowHooks(ViewWindowHooks{});
}

// The View menu's zoom in and zoom out step the view size of the publication one size each way.
TEST_F(ContextMenusTest, ZoomInAndOutStepTheViewSize)
{
    ViewWindowHooks view{};
    SetViewWindowHooks(view);
    CurrentPubChange()->settings.pasteboardLimit = ShortRect(-30000, -30000, 30000, 30000);
    SetViewSize(kViewActual, 0, 0);
    // Reads the kind from the current publication on each call, so the same lambda serves before
    // and after a command.
    const auto kind = [] { return lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewKindAt); };
    std::int16_t state = 6;
    LayoutEvent in = MakeCommandRecord(2308, 0, false);
    EXPECT_EQ(DispatchMenuCommand(&in, &state), 1);
    const std::int16_t larger = kind();
    EXPECT_NE(larger, kViewActual);
    EXPECT_LT(GetViewScale(larger, 0), GetViewScale(kViewActual, 0)) << "a smaller reduction";
    // One step out has to undo one step in exactly, which shows that both walk the same sequence
    // of sizes.
    LayoutEvent out = MakeCommandRecord(2309, 0, false);
    EXPECT_EQ(DispatchMenuCommand(&out, &state), 1);
    EXPECT_EQ(kind(), kViewActual);
    SetViewWindowHooks(ViewWindowHooks{});
}

TEST_F(ContextMenusTest, ThroughTheDispatchAsAMenuCommandOfItsGroup)
{
    std::int16_t state = 7;
    LayoutEvent record = MakeCommandRecord(kCtxCmdElementOptions, 0, false);
    EXPECT_EQ(record.kind, kGroupContext);
    EXPECT_EQ(DispatchMenuCommand(&record, &state), 1);
    // The dispatch adds the commit before the operation and the housekeeping after it. Commands
    // run through DoContextMenuCommand directly, as in the tests above, log only the operation
    // itself.
    EXPECT_EQ(Log(), (std::vector<std::string>{"commit", "elementOptions", "after"}));
}

TEST_F(ContextMenusTest, TheIconMenusInsertAddsPagesAfterThePageClicked)
{
    auto shown = ExpectMenu(kCtxCmdInsertPagesHere);
    // The 2 is the number of pages to insert. It is kept with the event and used by the command
    // further down, after another publication has been built.
    ShowPageIconMenu(POINT{40, 500}, true, 2);
    ASSERT_EQ(PostedCommand(), kCtxCmdInsertPagesHere);
    // The command carried out on a publication of three pages.
    PubFixture paged;
    ASSERT_EQ(paged.BuildPaged({.pages = 3}), lc::kNoErr);
    ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
    // Opens the page list anew on each call, so the insertion is seen as it stands in the store.
    // Comparing the ids shows which pages are the old ones, which the count alone would not.
    const auto pageIds = [&paged] {
        std::vector<std::int32_t> ids;
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(paged.Store(), CurrentPub().settings.pageListId, 0, &list),
                  lc::kNoErr);
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(list)); ++i) {
            PageRecord page{};
            EXPECT_EQ(FSReadBytes(list, i, 1, &page), lc::kNoErr);
            ids.push_back(page.id);
        }
        lc::IgnoreCode(FSCloseList(list), "test");
        return ids;
    };
    const std::vector<std::int32_t> before = pageIds();
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(RegisterEditServices(), lc::kNoErr);
    // Taken from the current publication after its page lists were opened, so the box is added to
    // the page that is shown.
    const HSTORELIST objects = CurrentPub().pageObjects;
    const std::int32_t box = paged.AddObject(objects, kSegKindBox, [](SEGMENT* s) {
        s->flags = static_cast<std::uint16_t>(s->flags | kSegSelected | kSegShown);
    });
    std::int16_t state = 6;
    LayoutEvent record = MakeCommandRecord(kCtxCmdInsertPagesHere, 0, false);
    EXPECT_EQ(DoContextMenuCommand(&record, &state), 1);
    NoteWhatBecameOf(objects, box);
    EXPECT_EQ(Log(), (std::vector<std::string>{"clearSelection"}));
    // No icon bar here: no page found under the point, so the two pages go after page 0, in
    // front of the first.
    const std::vector<std::int32_t> after = pageIds();
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(CurrentPub().settings.pageCount, 5);
    // The first two ids are the new pages; from the third on the old ones follow unchanged and in
    // their order.
    EXPECT_EQ(std::vector<std::int32_t>(after.begin() + 2, after.end()), before);
}

TEST_F(ContextMenusTest, RemovingTheGuideClicked)
{
    // Static because the service entry is a lambda without captures; emptied here, as a static
    // would keep its entries if the test ran again in the same process.
    static std::vector<std::int16_t> undo;
    undo.clear();
    ToolsServices tools = servicetest::QuietTools();
    tools.setGuidesUndo = [](std::int16_t id) { undo.push_back(id); };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    {
        CurrentPubChange change;
        PageRecord* page = &change->page;
        const std::int16_t vertical[] = {100, 200, 300};
        for (std::size_t i = 0; i < 3; ++i)
            SetPageGuide(page, GuideAxis::Vertical, i, vertical[i]);
        // The count decides how many of the stored values are guides, so it is set together with
        // them for each axis.
        SetPageGuideCount(page, GuideAxis::Vertical, 3);
        SetPageGuide(page, GuideAxis::Horizontal, 0, 50);
        SetPageGuide(page, GuideAxis::Horizontal, 1, 60);
        SetPageGuideCount(page, GuideAxis::Horizontal, 2);
    }
    const auto guides = [](GuideAxis axis) {
        std::vector<std::int16_t> values;
        const PageRecord& page = CurrentPub().page;
        for (int i = 0; i < GetPageGuideCount(page, axis); ++i)
            values.push_back(GetPageGuide(page, axis, static_cast<std::size_t>(i)));
        return values;
    };
    const auto removeAt = [this](std::int32_t slot) {
        LayoutEvent click = Click(20, 20, kHitRulerGuide);
        // The event numbers the guides from 1, the slots here from 0: slot 1 travels as part 2 and
        // names the second vertical guide, the one at 200.
        click.part = static_cast<std::uint16_t>(slot + 1);
        auto shown = ExpectMenu();
        std::int16_t state = 6;
        ShowContextMenu(&click, &state);
        EXPECT_TRUE(shown->ran);
        LayoutEvent record = MakeCommandRecord(kCtxCmdRemoveGuide, 0, false);
        return DoContextMenuCommand(&record, &state);
    };
    EXPECT_EQ(removeAt(1), 1);   // the second vertical guide
    EXPECT_EQ(guides(GuideAxis::Vertical), (std::vector<std::int16_t>{100, 300}));
    // The guides behind the removed one move up and the freed last place is cleared: 100, 200, 300
    // become 100, 300, 0.
    EXPECT_EQ(GetPageGuide(CurrentPub().page, GuideAxis::Vertical, 2), 0);
    // Both axes share one range of slots, with vertical guides at its start and horizontal ones at
    // its end. Slot 119 is the horizontal guide at 50, so 60 is the one left.
    EXPECT_EQ(removeAt(119), 1);   // the first horizontal guide
    EXPECT_EQ(guides(GuideAxis::Horizontal), (std::vector<std::int16_t>{60}));
    EXPECT_EQ(undo, (std::vector<std::int16_t>{kStrRemoveGuideUndo, kStrRemoveGuideUndo}));
    // A slot between the two ends names no guide: nothing changes.
    EXPECT_EQ(removeAt(50), 0);
    EXPECT_EQ(guides(GuideAxis::Vertical), (std::vector<std::int16_t>{100, 300}));
    EXPECT_EQ(undo.size(), 2u);
}

}  // namespace
