// The control palette over several selected objects and over one group, on a publication on
// a file: each typed value or flip changes the whole selection as one undo, which returns to
// the page as it was (a selection checkpoint).
#include "palettes/ControlPaletteApply.h"
#include "palettes/ControlPaletteFacades.h"
#include "palettes/ControlPaletteWindow.h"
#include "palettes/PaletteManager.h"

#include "tools/Undo.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/toolbox/ToolMessages.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"
#include "store/Groups.h"
#include "store/SegXformStore.h"
#include "store/services/ToolsServices.h"
#include "store/tests/SaveCloseFixture.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

namespace {

std::int16_t g_tool = 6;

std::vector<std::int32_t>& Heard()
{
    static std::vector<std::int32_t> heard;
    return heard;
}

std::int32_t Listen(std::int32_t event, void*, void*)
{
    Heard().push_back(event);
    return 0;
}

class ControlPaletteSelectionTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        lc::win::ResetWindowManager();
        g_tool = 6;
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return g_tool; };
        tools.setToolState = [](std::int16_t state) { g_tool = state; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ViewServices view = servicetest::QuietView();
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        lc::IgnoreCode(ClearUndo(), "a fresh record");
        ASSERT_EQ(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 0, 0}), 1);
        CurrentPubChange()->settings.pasteboardLimit = ShortRect{-20000, -12000, 20000, 12000};
        RulerState rulers = GetRulerState();
        rulers.zeroX = 0;
        rulers.zeroY = 0;
        rulers.zeroPlaced = 1;
        PutRulerState(rulers);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "SelectionTestMain";
        ASSERT_NE(RegisterClassA(&wc), 0);
        m_main = CreateWindowExA(0, wc.lpszClassName, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000,
                                 700, 0, 0, 0, nullptr);
        PaletteHost host;
        host.mainWindow = m_main;
        host.toolState = [] { return g_tool; };
        PaletteManager* m = CreatePaletteManager(host);
        ASSERT_EQ(m->CreatePalettes(), 0);
        ASSERT_EQ(SetPaletteShown(2, 1), lc::kNoErr);
        m_cp = TheControlPalette();
        ASSERT_NE(m_cp, nullptr);
        m_cp->showAlert = [](int) { return 1; };
        ASSERT_EQ(LCAddEventListener(&Listen, nullptr, &m_listener), lc::kNoErr);
        Heard().clear();
    }
    void TearDown() override
    {
        static_cast<void>(LCRemoveEventListener(m_listener));
        DestroyPaletteManager();
        lc::win::ResetWindowManager();
        savetest::SaveCloseFixture::TearDown();
    }
    static HSTORELIST Page() { return CurrentPub().pageObjects; }
    static SEGMENT Read(std::int32_t key)
    {
        SEGMENT s{};
        EXPECT_EQ(FSReadBytes(Page(), FSIndexOfId(Page(), key), 1, &s), lc::kNoErr);
        return s;
    }
    static SEGXFORM Xform(std::int32_t key)
    {
        const SEGMENT s = Read(key);
        SEGXFORM x{};
        EXPECT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        return x;
    }
    std::int32_t Box(ShortRect r)
    {
        s_rect = r;
        return m_pub.AddObject(Page(), kSegKindBox, [](SEGMENT* s) {
            s->bounds = s_rect;
            s->flags |= kSegSelected | kSegHandlesShown;
            s->wrapMode = 1;
            s->transformRef = -1;
        });
    }
    // Two boxes, selected (and grouped with `group`); the group's header key, else -1.
    std::int32_t TwoBoxes(bool group)
    {
        m_a = Box({1000, 1000, 2000, 1500});
        m_b = Box({3000, 1200, 4000, 2000});
        std::int32_t header = -1;
        if (group) {
            EXPECT_EQ(GroupSelection(1), lc::kNoErr);
            const std::int32_t n = static_cast<std::int32_t>(FSGetListElementCount(Page()));
            for (std::int32_t i = 0; i < n; ++i) {
                SEGMENT s{};
                EXPECT_EQ(FSReadBytes(Page(), i, 1, &s), lc::kNoErr);
                if (GetSegKind(s) == kSegKindGroup && s.groupKey == s.key)
                    header = s.key;
            }
        }
        lc::IgnoreCode(ClearUndo(), "the set-up is not undone");
        m_cp->RebuildControlPalette();
        Heard().clear();  // the grouping's own events
        return header;
    }
    bool Type(int field, const char* text)
    {
        EXPECT_TRUE(m_cp->SetCurrentField(field)) << "field " << field;
        m_cp->SetFieldText(field, text);
        return m_cp->CommitCurrentField();
    }
    void Click(int field)
    {
        const RECT r = m_cp->FieldRect(field);
        m_cp->OnClick(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    void Undo()
    {
        std::int16_t state = g_tool;
        RunUndoHooks(&state);
        m_cp->RebuildControlPalette();
    }
    void ExpectAsBefore(const char* what)
    {
        EXPECT_EQ(Read(m_a).bounds, (ShortRect{1000, 1000, 2000, 1500})) << what;
        EXPECT_EQ(Read(m_b).bounds, (ShortRect{3000, 1200, 4000, 2000})) << what;
    }

    HWND m_main = 0;
    ControlPaletteWindow* m_cp = nullptr;
    std::uint32_t m_listener = 0;
    std::int32_t m_a = -1, m_b = -1;
    static inline ShortRect s_rect{};
};

}  // namespace

// Several objects (mode 3): X moves all of them by the change of the selection's left edge,
// rotation turns all of them about the proxy's point between events 83 and 84, a flip mirrors
// them; each is one undo back to the page as it was. A move past the pasteboard is refused
// with alert 1520 and changes nothing.
TEST_F(ControlPaletteSelectionTest, SeveralObjectsChangeTogetherAsOneUndo)
{
    ASSERT_EQ(TwoBoxes(false), -1);
    ASSERT_EQ(m_cp->Mode(), kCpModeSeveral);
    ASSERT_EQ(m_cp->Proxy().Point(), 0);

    ASSERT_TRUE(Type(2, "1i"));
    EXPECT_EQ(Read(m_a).bounds, (ShortRect{1440, 1000, 2440, 1500}));
    EXPECT_EQ(Read(m_b).bounds, (ShortRect{3440, 1200, 4440, 2000}));
    EXPECT_TRUE(Heard().empty()) << "a move sends no events";
    EXPECT_EQ(m_cp->FieldText(2).substr(0, 1), "1") << "the palette shows the new position";
    Undo();
    ExpectAsBefore("one undo returns both from the move");
    ASSERT_EQ(m_cp->Mode(), kCpModeSeveral) << "the objects are selected again";

    Heard().clear();
    ASSERT_TRUE(Type(13, "90"));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{83, 84}));
    EXPECT_EQ(Xform(m_a).rotation, 90000);
    EXPECT_EQ(Xform(m_b).rotation, 90000);
    // Turned a quarter about the selection's top left corner (1000, 1000): the second box's
    // far corner goes from (4000, 2000) to (2000, -2000) (page y grows downward).
    const SEGMENT b = Read(m_b);
    EXPECT_NEAR(b.bounds.left, 1000 + (1200 - 1000), 2);
    EXPECT_NEAR(b.bounds.bottom, 1000 - (3000 - 1000), 2);
    Undo();
    ExpectAsBefore("one undo returns both from the turn");
    EXPECT_EQ(Xform(m_a).rotation, 0);

    Click(15);
    EXPECT_NE(Read(m_b).bounds, (ShortRect{3000, 1200, 4000, 2000})) << "the flip mirrored them";
    Undo();
    ExpectAsBefore("one undo returns both from the flip");

    // The selection's right edge (4000) 17000 units on passes the pasteboard less its margins.
    ASSERT_TRUE(m_cp->SetCurrentField(2));
    m_cp->SetFieldText(2, "18000");
    EXPECT_FALSE(m_cp->CommitCurrentField());
    EXPECT_EQ(m_cp->LastAlert(), 1520);
    ExpectAsBefore("a refused move");
}

// One group (mode 11): a typed width scales its members about the proxy's point between events
// 77 and 78, and a rotation turns them; each is one undo.
TEST_F(ControlPaletteSelectionTest, AGroupTakesSizeAndRotationAsOneUndo)
{
    const std::int32_t header = TwoBoxes(true);
    ASSERT_GE(header, 0);
    ASSERT_EQ(m_cp->Mode(), kCpModeGroup);
    ASSERT_EQ(m_cp->Proxy().Point(), 0);
    // 3000 wide (1000..4000): 3 inches (4320) keep the left edge and widen every member by
    // 1.44 from it.
    ASSERT_TRUE(Type(5, "3i"));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{77, 78}));
    EXPECT_EQ(Read(m_a).bounds, (ShortRect{1000, 1000, 2440, 1500}));
    EXPECT_EQ(Read(m_b).bounds, (ShortRect{3880, 1200, 5320, 2000}));
    EXPECT_EQ(m_cp->Snapshot().bounds.right, 5320) << "the palette shows the new size";
    Undo();
    ExpectAsBefore("one undo returns the group's size");
    ASSERT_EQ(m_cp->Mode(), kCpModeGroup);

    Heard().clear();
    ASSERT_TRUE(Type(13, "45"));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{83, 84}));
    EXPECT_EQ(Xform(m_a).rotation, 45000);
    EXPECT_EQ(Xform(m_b).rotation, 45000);
    Undo();
    ExpectAsBefore("one undo returns the group's turn");

    // Narrower than nothing: the size field's own limits or the tools refuse, nothing changes.
    ASSERT_TRUE(m_cp->SetCurrentField(5));
    m_cp->SetFieldText(5, "0");
    EXPECT_FALSE(m_cp->CommitCurrentField());
    ExpectAsBefore("a refused size");
}

// The keys the key routing offers while a field holds the keyboard: Esc (a virtual key of the
// remap table) and code 20 show the selection's value again, code 19 moves a length field to
// its next unit, a typed character goes into the field; the arrows of a text field stay its
// own. Without the keyboard the palette takes none of them.
TEST_F(ControlPaletteSelectionTest, KeysOfferedWhileAFieldHoldsTheKeyboard)
{
    ASSERT_EQ(TwoBoxes(false), -1);
    ASSERT_FALSE(OfferControlPaletteKey(VK_ESCAPE, false)) << "no field has the keyboard";
    ASSERT_TRUE(m_cp->SetCurrentField(2));
    ASSERT_TRUE(m_cp->HoldsKeyboard());
    const std::string shown = m_cp->FieldText(2);

    struct Case {
        std::uint16_t key;
        bool typed;
    };
    for (const Case c : {Case{VK_ESCAPE, false}, Case{20, true}}) {
        SCOPED_TRACE(c.key);
        m_cp->SetFieldText(2, "7i");
        EXPECT_TRUE(OfferControlPaletteKey(c.key, c.typed));
        EXPECT_EQ(m_cp->FieldText(2), shown);
    }
    ExpectAsBefore("a revert applies nothing");

    // Code 19 as the key routing sends it: to the field that holds the keyboard.
    const std::int16_t unit = m_cp->FieldUnit(2);
    EXPECT_EQ(SendMessageA(m_cp->FieldView(2), kMsgToolChar, 19, 0), 1);
    EXPECT_EQ(m_cp->FieldUnit(2), StoredFieldUnit(NextFieldUnit(unit)));

    m_cp->SetFieldText(2, "");
    EXPECT_TRUE(OfferControlPaletteKey('5', true));
    EXPECT_EQ(m_cp->FieldText(2), "5");
    EXPECT_FALSE(OfferControlPaletteKey(VK_LEFT, false)) << "a text field's arrows are its own";
    ExpectAsBefore("keys alone apply nothing");
}

// The cost of an arrow-key nudge of several objects, each one undo behind a selection
// checkpoint (a commit of the publication), on a publication of 300 pages of 20 boxes each.
TEST_F(ControlPaletteSelectionTest, ANudgeOfSeveralObjectsOnALargePublicationStaysCheap)
{
    const std::string path = savetest::TempPath("cplarge");
    std::filesystem::remove(path);
    PubFixture large;
    ASSERT_EQ(large.BuildPaged({.pages = 300, .path = path}), lc::kNoErr);
    for (int page = 300; page >= 1; --page) {
        ASSERT_EQ(OpenPageLists(static_cast<std::int16_t>(page), 0, 0, 0, 0), lc::kNoErr);
        for (int i = 0; i < 20; ++i) {
            s_rect = ShortRect{static_cast<std::int16_t>(100 * i), 1000, static_cast<std::int16_t>(100 * i + 80), 1500};
            large.AddObject(Page(), kSegKindBox, [](SEGMENT* s) {
                s->bounds = s_rect;
                s->wrapMode = 1;
                s->transformRef = -1;
                if (s_rect.left < 200)
                    s->flags |= kSegSelected | kSegHandlesShown;
            });
        }
    }
    ASSERT_EQ(large.SaveToFile(), lc::kNoErr);
    ASSERT_EQ(FSCommit(large.Store()), lc::kNoErr);
    ASSERT_NE(OpenPubEntryForStore(large.Store(), true), nullptr);
    lc::IgnoreCode(ClearUndo(), "a fresh record");
    CurrentPubChange()->settings.prefDistance2244 = 14;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeSeveral);
    const auto began = std::chrono::steady_clock::now();
    constexpr int kNudges = 20;
    for (int i = 0; i < kNudges; ++i)
        ASSERT_TRUE(m_cp->HandleLayoutViewKey(VK_RIGHT));
    const double perNudge =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / kNudges;
    EXPECT_EQ(m_cp->LastAlert(), 0);
    SEGMENT first{};
    ASSERT_EQ(FSReadBytes(Page(), 0, 1, &first), lc::kNoErr);
    EXPECT_EQ(std::int16_t{first.bounds.left}, kNudges * 14) << "every nudge moved";
    Undo();
    ASSERT_EQ(FSReadBytes(Page(), 0, 1, &first), lc::kNoErr);
    EXPECT_EQ(std::int16_t{first.bounds.left}, (kNudges - 1) * 14) << "one undo returns from the last nudge";
    RecordProperty("nudgeMs", std::to_string(perNudge));
#ifdef NDEBUG
    // About 1.8 ms measured (0.9 ms on 2 pages): well inside a frame at 60 Hz.
    EXPECT_LT(perNudge, 16.0);
#endif
    lc::IgnoreCode(ClosePubEntry(large.Store()), "teardown");
    std::filesystem::remove(path);
}

// A group keeps the rotation given it: the palette shows it again at its next rebuild, the same
// rotation typed again changes nothing, another one turns it by the difference, and the undo
// returns the group's own rotation with its members'.
TEST_F(ControlPaletteSelectionTest, AGroupShowsAndKeepsItsOwnRotation)
{
    const std::int32_t header = TwoBoxes(true);
    ASSERT_GE(header, 0);
    ASSERT_TRUE(Type(13, "45"));
    const std::string shown = m_cp->FieldText(13);
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeGroup);
    EXPECT_EQ(m_cp->FieldText(13), shown) << "the group's own rotation";
    EXPECT_EQ(std::int32_t{m_cp->Snapshot().xform.rotation}, 45000);
    ASSERT_TRUE(Type(13, "45"));
    EXPECT_EQ(Xform(m_a).rotation, 45000) << "the same rotation turns nothing";
    ASSERT_TRUE(Type(13, "90"));
    EXPECT_EQ(Xform(m_a).rotation, 90000);
    EXPECT_EQ(Xform(m_b).rotation, 90000);
    EXPECT_EQ(std::int32_t{m_cp->Snapshot().xform.rotation}, 90000);
    Undo();
    ASSERT_EQ(m_cp->Mode(), kCpModeGroup);
    EXPECT_EQ(std::int32_t{m_cp->Snapshot().xform.rotation}, 45000) << "the undo takes the group's own back";
    EXPECT_EQ(Xform(m_a).rotation, 45000);
}

// A group flipped left-right keeps the flip as its own, shown again at the next rebuild, and
// its reference point on the same corner (0 becomes 6); flipped top-bottom, 6 becomes 8.
TEST_F(ControlPaletteSelectionTest, AFlippedGroupKeepsItsFlipAndItsCorner)
{
    ASSERT_GE(TwoBoxes(true), 0);
    m_cp->Proxy().SetPoint(0);
    const RECT across = m_cp->FieldRect(15);
    m_cp->OnClick(POINT{across.left + 2, across.top + 2});
    ASSERT_EQ(m_cp->Mode(), kCpModeGroup);
    EXPECT_NE(m_cp->Snapshot().xform.flip & kXformFlipBit, 0) << "the group's own flip";
    EXPECT_EQ(std::int32_t{m_cp->Snapshot().xform.rotation}, 180000);
    EXPECT_EQ(m_cp->Proxy().Point(), 6);
    const RECT down = m_cp->FieldRect(16);
    m_cp->OnClick(POINT{down.left + 2, down.top + 2});
    EXPECT_EQ(m_cp->Snapshot().xform.flip & kXformFlipBit, 0) << "flipped back";
    EXPECT_EQ(m_cp->Proxy().Point(), 8);
    Undo();
    EXPECT_NE(m_cp->Snapshot().xform.flip & kXformFlipBit, 0) << "the undo takes the group's own back";
}
