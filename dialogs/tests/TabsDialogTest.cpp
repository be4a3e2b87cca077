// The Indents/Tabs dialog worked with the mouse on its ruler as a user works it: stops set,
// moved and dropped off the ruler, the indents dragged (the first line going along unless
// Shift holds it), a 41st stop refused, the position buttons, and Cancel leaving everything.
#include "dialogs/TabsDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/Units.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kInch = 1440;

class TabsDialogTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        WNDCLASSA wc{};
        wc.lpfnWndProc = TabRulerWndProc;
        wc.lpszClassName = "OrrinTabRulerClass";
        ASSERT_NE(RegisterClassA(&wc), 0);
        InstallTabsDialog();
        m_record.lineWidth = 6 * kInch;
        m_record.unit = lc::kUnitInches;
        m_record.leftIndent = kInch / 2;
        m_record.firstIndent = kInch / 4;
        m_record.rightIndent = kInch / 2;
    }
    void TearDown() override
    {
        SetWinDialogProc(kTabsDialog, nullptr);
        SetWinDialogProc(kVerticalTabsDialog, nullptr);
        DialogFixture::TearDown();
    }
    // Runs the dialog with `act` as its user; its result.
    std::int16_t Run(std::function<void(HWND dialog, HWND ruler)> act, int dialogId = kTabsDialog)
    {
        dialogtest::Drive([act](HWND dialog) { act(dialog, GetDlgItem(dialog, kTabsItemRuler)); });
        return RunWinDialog(&m_record, dialogId);
    }
    std::vector<std::int16_t> Positions() const
    {
        std::vector<std::int16_t> out;
        for (std::uint8_t i = 0; i < m_record.tabs.count; ++i)
            out.push_back(m_record.tabs.stops[i].position);
        return out;
    }
    TabsDialogRecord m_record;
};

LPARAM At(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

// A press at `from`, the pointer moved to `to` and released at `toY` (in the ruler when 10).
void DragOn(HWND ruler, std::int32_t from, std::int32_t to, int toY = 10, WPARAM keys = 0)
{
    SendMessageA(ruler, WM_LBUTTONDOWN, MK_LBUTTON | keys, At(TabRulerX(ruler, from), 10));
    SendMessageA(ruler, WM_MOUSEMOVE, MK_LBUTTON | keys, At(TabRulerX(ruler, to), 10));
    SendMessageA(ruler, WM_LBUTTONUP, keys, At(TabRulerX(ruler, to), toY));
    dialogtest::Pump();
}

TEST_F(TabsDialogTest, StopsAreSetMovedAndDroppedOffTheRuler)
{
    std::string shown;
    const std::int16_t result = Run([&](HWND dialog, HWND ruler) {
        DragOn(ruler, 2 * kInch, 2 * kInch);         // a new stop at 2 in
        DragOn(ruler, 3 * kInch, 3 * kInch);         // and one at 3 in
        DragOn(ruler, 2 * kInch, 4 * kInch);         // the first moved past the second
        shown = dialogtest::ItemText(dialog, kTabsItemPosition);
        DragOn(ruler, 3 * kInch, 3 * kInch, -20);    // the 3 in stop dropped above the ruler
        DragOn(ruler, kInch * 5 / 2, kInch * 5 / 2, 200);   // a new one dropped below
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    // The moved stop keeps its place in position order; pixels round to the nearest twip.
    ASSERT_EQ(m_record.tabs.count, 1);
    EXPECT_NEAR(m_record.tabs.stops[0].position, 4 * kInch, 20);
    EXPECT_EQ(shown, "4");
}

// Dialog 117 (vertical text): the ruler stands on its end and its positions run downwards, so
// the same work is done along y, and a stop is dropped off the ruler's side.
TEST_F(TabsDialogTest, TheVerticalTextRulerRunsDownwards)
{
    const auto press = [](HWND ruler, UINT message, WPARAM keys, std::int32_t twips, int x) {
        SendMessageA(ruler, message, keys, At(x, TabRulerX(ruler, twips)));
    };
    RECT client{};
    std::string shown;
    const std::int16_t result = Run(
        [&](HWND dialog, HWND ruler) {
            GetClientRect(ruler, &client);
            press(ruler, WM_LBUTTONDOWN, MK_LBUTTON, 2 * kInch, 10);   // a stop at 2 in
            press(ruler, WM_MOUSEMOVE, MK_LBUTTON, 4 * kInch, 10);     // dragged down to 4 in
            press(ruler, WM_LBUTTONUP, 0, 4 * kInch, 10);
            shown = dialogtest::ItemText(dialog, kTabsItemPosition);
            press(ruler, WM_LBUTTONDOWN, MK_LBUTTON, 3 * kInch, 10);   // another at 3 in
            press(ruler, WM_LBUTTONUP, 0, 3 * kInch, -20);             // dropped off the side
            dialogtest::Pump();
            dialogtest::Click(dialog, IDOK);
        },
        kVerticalTabsDialog);
    EXPECT_EQ(result, 1);
    EXPECT_GT(client.bottom - client.top, 2 * (client.right - client.left));
    ASSERT_EQ(m_record.tabs.count, 1);
    EXPECT_NEAR(m_record.tabs.stops[0].position, 4 * kInch, 40);   // a shorter ruler, coarser
    EXPECT_NEAR(std::stod(shown), 4.0, 0.03);
}

TEST_F(TabsDialogTest, TheFirstLineIndentFollowsTheLeftUnlessShiftIsHeld)
{
    struct Case {
        WPARAM keys;
        std::int32_t left;
        std::int32_t first;   // relative to the left indent, as stored
    };
    const Case cases[] = {{0, kInch, kInch / 4}, {MK_SHIFT, kInch, -kInch / 4}};
    for (const Case& c : cases) {
        m_record.leftIndent = kInch / 2;
        m_record.firstIndent = kInch / 4;
        const std::int16_t result = Run([&](HWND dialog, HWND ruler) {
            DragOn(ruler, kInch / 2, kInch, 10, c.keys);
            dialogtest::Click(dialog, IDOK);
        });
        EXPECT_EQ(result, 1);
        EXPECT_NEAR(m_record.leftIndent, c.left, 20) << c.keys;
        EXPECT_NEAR(m_record.firstIndent, c.first, 20) << c.keys;
        EXPECT_EQ(m_record.rightIndent, kInch / 2);
    }
    // The right indent is dragged from its own marker.
    Run([&](HWND dialog, HWND ruler) {
        DragOn(ruler, 6 * kInch - kInch / 2, 5 * kInch);
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_NEAR(m_record.rightIndent, kInch, 20);
    EXPECT_EQ(m_record.tabs.count, 0);
}

TEST_F(TabsDialogTest, AFortyFirstStopIsRefusedAndTheRulerStaysAsItWas)
{
    m_record.tabs.count = 40;
    for (int i = 0; i < 40; ++i)
        m_record.tabs.stops[i] = {static_cast<std::int16_t>(kInch + i * 100), 0, 0};
    std::vector<std::string> alerts;
    const std::int16_t result = Run([&](HWND dialog, HWND ruler) {
        dialogtest::NoteAlert(&alerts);
        DragOn(ruler, 4 * kInch + kInch / 2, 4 * kInch + kInch / 2);
        SetDlgItemTextA(dialog, kTabsItemPosition, "4.75i");
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kTabsItemAddAt);
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(alerts, (std::vector<std::string>{"8526:5253", "8526:5253"}));
    EXPECT_EQ(m_record.tabs.count, 40);
    EXPECT_EQ(m_record.tabs.stops[39].position, kInch + 3900);
}

TEST_F(TabsDialogTest, ThePositionButtonsWorkOnTheTypedPosition)
{
    std::vector<std::string> alerts;
    const std::int16_t result = Run([&](HWND dialog, HWND) {
        // Typed with the inch letter: the field reads the ruler unit of the publication.
        SetDlgItemTextA(dialog, kTabsItemPosition, "2i");
        dialogtest::Click(dialog, kTabsItemAddAt);
        SetDlgItemTextA(dialog, kTabsItemPosition, "1i");
        dialogtest::Click(dialog, kTabsItemAddAt);
        dialogtest::Click(dialog, kTabsItemRepeat);   // 1 in steps from 1: 1, 2, 3, 4, 5
        SetDlgItemTextA(dialog, kTabsItemPosition, "3i");
        dialogtest::Click(dialog, kTabsItemDeleteAt);
        SetDlgItemTextA(dialog, kTabsItemPosition, "abc");
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kTabsItemAddAt);
        SetDlgItemTextA(dialog, kTabsItemPosition, "7i");   // past the 6 in line
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kTabsItemAddAt);
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Positions(), (std::vector<std::int16_t>{1440, 2880, 5760, 7200}));
    EXPECT_EQ(alerts, (std::vector<std::string>{"8527:5205", "8527:5255"}));
}

TEST_F(TabsDialogTest, CancelLeavesTheRecordAsItWas)
{
    m_record.tabs.count = 1;
    m_record.tabs.stops[0] = {kInch, 2, 1};
    const TabsDialogRecord before = m_record;
    const std::int16_t result = Run([&](HWND dialog, HWND ruler) {
        DragOn(ruler, kInch, 3 * kInch);
        DragOn(ruler, kInch / 2, 2 * kInch);
        dialogtest::Click(dialog, kTabsItemClearAll);
        dialogtest::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_record.tabs.count, 1);
    const std::int16_t position = m_record.tabs.stops[0].position;
    EXPECT_EQ(position, kInch);
    EXPECT_EQ(m_record.leftIndent, before.leftIndent);
    EXPECT_EQ(m_record.firstIndent, before.firstIndent);
}

// Leaders come from the leader menu, for the current stop and the ones set after: a fixed one,
// or the custom one typed, which takes the entry that holds it or the first free one, and none
// when every entry is taken. The
// position menu gives the same commands as the buttons.
TEST_F(TabsDialogTest, LeadersAreChosenFromTheLeaderMenu)
{
    std::memcpy(m_record.leaders[4], "##", 2);
    std::vector<std::string> alerts;
    const auto pick = [](LRESULT command) {
        lc::win::PushModalAnswer(lc::win::ModalKind::PopupMenu, command);
    };
    std::int16_t result = Run([&](HWND dialog, HWND ruler) {
        pick(kTabsItemLeaderNone + 1);   // dots, for the stops set from now on
        dialogtest::Click(dialog, kTabsItemLeaderMenu);
        DragOn(ruler, kInch, kInch);
        SetDlgItemTextA(dialog, kTabsItemLeaderText, "**");
        pick(kTabsItemLeaderCustom);     // "**": the first free entry, 5, for the current
        dialogtest::Click(dialog, kTabsItemLeaderMenu);   // stop too
        DragOn(ruler, 2 * kInch, 2 * kInch);
        SetDlgItemTextA(dialog, kTabsItemLeaderText, "##");
        pick(kTabsItemLeaderCustom);     // "##": the entry that holds it, 4
        dialogtest::Click(dialog, kTabsItemLeaderMenu);
        pick(kTabsItemRepeat);           // 2 in steps of 1 in: 3, 4, 5
        dialogtest::Click(dialog, kTabsItemPositionMenu);
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    std::vector<int> leaders;
    for (std::uint8_t i = 0; i < m_record.tabs.count; ++i)
        leaders.push_back(m_record.tabs.stops[i].leader);
    EXPECT_EQ(leaders, (std::vector<int>{5, 4, 4, 4, 4}));
    EXPECT_EQ(std::string(m_record.leaders[5], 2), "**");

    // Every custom entry taken: alert 8525 / 5252 and no leader; Cancel keeps the table.
    for (std::size_t i = lc::kFixedLeaders; i < lc::kMaxLeaders; ++i)
        std::memcpy(m_record.leaders[i], "ab", 2);
    m_record.tabs.count = 0;
    result = Run([&](HWND dialog, HWND ruler) {
        DragOn(ruler, kInch, kInch);
        SetDlgItemTextA(dialog, kTabsItemLeaderText, "%%");
        pick(kTabsItemLeaderCustom);
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kTabsItemLeaderMenu);
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(alerts, (std::vector<std::string>{"8525:5252"}));
    ASSERT_EQ(m_record.tabs.count, 1);
    EXPECT_EQ(m_record.tabs.stops[0].leader, 0);
}

// What an Apply handed to the text, in order.
struct Applied {
    std::vector<std::vector<std::int16_t>> stops;
    std::vector<std::int16_t> left;
    lc::ErrCode answer = lc::kNoErr;
};
lc::ErrCode NoteApply(void* context, const TabsDialogRecord& record)
{
    auto* applied = static_cast<Applied*>(context);
    std::vector<std::int16_t> stops;
    for (std::uint8_t i = 0; i < record.tabs.count; ++i)
        stops.push_back(record.tabs.stops[i].position);
    applied->stops.push_back(stops);
    applied->left.push_back(record.leftIndent);
    return applied->answer;
}

TEST_F(TabsDialogTest, ApplyWritesWhileOpenAndCancelPutsTheTextBack)
{
    // Without a writer Apply is not offered.
    bool offered = true;
    Run([&](HWND dialog, HWND) { offered = IsWindowEnabled(GetDlgItem(dialog, kTabsItemApply)) != FALSE; });
    EXPECT_FALSE(offered);

    Applied applied;
    m_record.apply = &NoteApply;
    m_record.applyContext = &applied;
    m_record.tabs.count = 1;
    m_record.tabs.stops[0] = {kInch, 0, 0};
    std::vector<std::string> alerts;
    bool stayed = false;
    const std::int16_t result = Run([&](HWND dialog, HWND ruler) {
        SetDlgItemTextA(dialog, kTabsItemPosition, "2i");
        dialogtest::Click(dialog, kTabsItemAddAt);
        dialogtest::Click(dialog, kTabsItemApply);
        // A writer that fails: its code in alert 8527, the dialog still open.
        applied.answer = 5505;
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kTabsItemApply);
        stayed = IsWindowVisible(dialog) != FALSE;
        applied.answer = lc::kNoErr;
        DragOn(ruler, kInch / 2, kInch);
        dialogtest::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(alerts, (std::vector<std::string>{"8527:5505"}));
    // The two Applies with what the dialog showed, then Cancel's with the record as it came.
    ASSERT_EQ(applied.stops.size(), 3u);
    EXPECT_EQ(applied.stops[0], (std::vector<std::int16_t>{1440, 2880}));
    EXPECT_EQ(applied.stops[2], (std::vector<std::int16_t>{1440}));
    EXPECT_EQ(applied.left[2], kInch / 2);
    EXPECT_EQ(m_record.tabs.count, 1);
}

}  // namespace

// A line longer on screen than the ruler scrolls under it: a stop dragged past the ruler's
// end scrolls it on and lands beyond what the ruler showed at the press.
TEST_F(TabsDialogTest, AStopDraggedPastTheEndScrollsTheRuler)
{
    m_record.lineWidth = 20 * kInch;
    m_record.linePixels = 20 * 96;   // the layout view at actual size
    std::int32_t origin = -1;
    std::int32_t shownBefore = 0;
    Run([&](HWND dialog, HWND ruler) {
        RECT client{};
        GetClientRect(ruler, &client);
        shownBefore = TabRulerTwips(ruler, client.right);
        SendMessageA(ruler, WM_LBUTTONDOWN, MK_LBUTTON, At(TabRulerX(ruler, 2 * kInch), 10));
        SendMessageA(ruler, WM_MOUSEMOVE, MK_LBUTTON, At(client.right + 30, 10));
        origin = TabRulerOrigin(ruler);
        SendMessageA(ruler, WM_LBUTTONUP, 0, At(client.right - 2, 10));
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_EQ(origin, kInch) << "the drag past the end did not scroll the ruler";
    ASSERT_EQ(m_record.tabs.count, 1);
    EXPECT_GT(m_record.tabs.stops[0].position, shownBefore)
        << "the stop stayed inside what the ruler showed before it scrolled";
}

TEST_F(TabsDialogTest, ArrowPressesStepWithinTheLine)
{
    m_record.lineWidth = 20 * kInch;
    m_record.linePixels = 20 * 96;
    std::vector<std::int32_t> origins;
    std::int32_t last = 0;
    Run([&](HWND dialog, HWND ruler) {
        const HWND back = GetDlgItem(dialog, kTabsItemArrowBack);
        const HWND forward = GetDlgItem(dialog, kTabsItemArrowForward);
        const auto press = [&](HWND arrow) {
            SendMessageA(arrow, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 2));
            SendMessageA(arrow, WM_LBUTTONUP, 0, At(2, 2));
            return TabRulerOrigin(ruler);
        };
        origins = {press(back), press(forward), press(forward), press(back)};
        const std::int32_t x0 = TabRulerX(ruler, 3 * kInch);
        press(forward);
        EXPECT_EQ(TabRulerX(ruler, 4 * kInch), x0) << "the positions did not move with the ruler";
        for (int i = 0; i < 40; ++i)
            last = press(forward);
        RECT client{};
        GetClientRect(ruler, &client);
        // At the end the line's end shows inside the ruler.
        EXPECT_LE(TabRulerX(ruler, 20 * kInch), client.right);
        EXPECT_GE(TabRulerX(ruler, 20 * kInch), client.right - 96);
        dialogtest::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(origins, (std::vector<std::int32_t>{0, kInch, 2 * kInch, kInch}));
    EXPECT_GT(last, 10 * kInch);
    EXPECT_LT(last, 20 * kInch);
}

// While a marker is dragged its guide line runs across the text block in the layout view's
// window, inverted; it is gone after the release.
TEST_F(TabsDialogTest, ADraggedStopDrawsItsGuideLineAcrossTheBlock)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "TabsGuideTestView";
    RegisterClassA(&wc);
    const HWND view = CreateWindowExA(0, "TabsGuideTestView", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                      400, 300, 0, 0, 0, nullptr);
    ASSERT_NE(view, HWND{0});
    UpdateWindow(view);
    m_record.guideWindow = view;
    m_record.guideBlock = RECT{40, 50, 40 + 6 * 50, 250};   // 6 inches at 50 pixels an inch
    // A dark pixel at x or beside it (positions round to the ruler's pixels).
    const auto dark = [&](int x, int y) {
        const HDC dc = GetDC(view);
        bool found = false;
        for (int dx = -1; dx <= 1; ++dx)
            found = found || GetRValue(GetPixel(dc, x + dx, y)) < 128;
        ReleaseDC(view, dc);
        return found;
    };
    const int x2 = 40 + 2 * 50;
    const int x3 = 40 + 3 * 50;
    bool atPress = false, atMoveOld = true, atMoveNew = false, outside = true;
    Run([&](HWND dialog, HWND ruler) {
        EXPECT_FALSE(dark(x2, 150));
        SendMessageA(ruler, WM_LBUTTONDOWN, MK_LBUTTON, At(TabRulerX(ruler, 2 * kInch), 10));
        atPress = dark(x2, 150);
        SendMessageA(ruler, WM_MOUSEMOVE, MK_LBUTTON, At(TabRulerX(ruler, 3 * kInch), 10));
        atMoveOld = dark(x2, 150);
        atMoveNew = dark(x3, 150);
        outside = dark(x3, 30);
        SendMessageA(ruler, WM_LBUTTONUP, 0, At(TabRulerX(ruler, 3 * kInch), 10));
        dialogtest::Click(dialog, IDOK);
    });
    EXPECT_TRUE(atPress) << "no guide line at the press";
    EXPECT_FALSE(atMoveOld) << "the guide line stayed behind";
    EXPECT_TRUE(atMoveNew) << "the guide line did not follow the stop";
    EXPECT_FALSE(outside) << "the guide line left the block";
    EXPECT_FALSE(dark(x3, 150)) << "the guide line stayed after the release";
    DestroyWindow(view);
}
