#include "palettes/ControlPaletteApply.h"
#include "palettes/ControlPaletteFacades.h"
#include "palettes/ControlPaletteModel.h"
#include "palettes/ControlPaletteWindow.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/PaletteManager.h"

#include "tools/Undo.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "platform/win/Controls.h"
#include "platform/win/ListControls.h"
#include "platform/win/Menu.h"
#include "platform/win/tests/WmTestSupport.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"
#include "store/tests/PubFixture.h"
#include "store/NeutralServices.h"
#include "store/StoreDescription.h"
#include "store/services/EditServices.h"
#include "store/services/StoryEditorServices.h"
#include "text/tests/StylePubFixture.h"
#include "compose/FontList.h"
#include "text/OpenStoryList.h"
#include "text/StoryObject.h"
#include "text/StoryEdit.h"
#include "text/TextSpecs.h"
#include "platform/base/ByteOrder.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

std::vector<std::int32_t>& Heard()
{
    static std::vector<std::int32_t> heard;
    return heard;
}

std::int16_t& Tool()
{
    static std::int16_t tool = 6;
    return tool;
}

// The toolbox buttons the palette clicked; the pointer (1) and the cropping tool (4) set the
// tool states of an image selected.
std::vector<std::int16_t>& Clicked()
{
    static std::vector<std::int16_t> clicked;
    return clicked;
}

// The main window's size, leading, set width and track menus as the shell fills them.
struct TypeMenus {
    std::uint16_t number;
    HMENU menu;
};
std::vector<TypeMenus>& Menus()
{
    static std::vector<TypeMenus> menus;
    return menus;
}
void MakeTypeMenus()
{
    Menus().clear();
    const std::pair<std::uint16_t, std::vector<const char*>> items[] = {
        {22, {"&Other...", "10", "12", "14"}},
        {23, {"&Other...", "&Auto", "12", "14.4"}},
        {30, {"&Other...", "70%", "80%", "90%", "&Normal", "110%"}},
        {31, {"&Edit kerning...", "", "&No track", "Very &loose", "&Loose", "Nor&mal", "&Tight",
              "Very t&ight"}},
    };
    for (const auto& [number, texts] : items) {
        const HMENU menu = CreatePopupMenu();
        UINT id = 100;
        for (const char* text : texts)
            AppendMenuA(menu, *text ? MF_STRING : MF_SEPARATOR, id++, text);
        Menus().push_back({number, menu});
    }
}
HMENU TypeMenu(std::uint16_t number)
{
    for (const TypeMenus& m : Menus())
        if (m.number == number)
            return m.menu;
    return 0;
}

std::int32_t Listen(std::int32_t event, void*, void*)
{
    Heard().push_back(event);
    return 0;
}

// Whether the layout view is in front (the host's answer); a story window is otherwise.
bool& LayoutFront()
{
    static bool front = true;
    return front;
}

class ControlPaletteWindowTest : public lc::win::testing::WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        ASSERT_EQ(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 0, 0}), 1);
        CurrentPubChange()->settings.pasteboardLimit = ShortRect{-20000, -12000, 20000, 12000};
        // Positions count from the rulers' zero point, here the page units' origin.
        RulerState rulers = GetRulerState();
        rulers.zeroX = 0;
        rulers.zeroY = 0;
        rulers.zeroPlaced = 1;
        PutRulerState(rulers);
        m_main = MakeTop(0, 0, 1000, 700);
        PaletteHost host;
        host.mainWindow = m_main;
        Tool() = 6;
        host.toolState = [] { return Tool(); };
        host.toolboxClick = [](std::int16_t button) {
            Clicked().push_back(button);
            Tool() = button == 4 ? 27 : 7;
        };
        Clicked().clear();
        MakeTypeMenus();
        host.typeMenu = &TypeMenu;
        LayoutFront() = true;
        host.layoutViewActive = [] { return LayoutFront(); };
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
        lc::IgnoreCode(CloseFontList(), "the publication goes");
        *CurrentPubChange() = DocumentState{};
        WmTest::TearDown();
    }
    HSTORELIST Page() const { return m_pub.PageObjects(); }
    SEGMENT Read(std::int32_t key) const
    {
        SEGMENT s;
        EXPECT_EQ(FSReadBytes(Page(), FSIndexOfId(Page(), key), 1, &s), lc::kNoErr);
        return s;
    }
    SEGXFORM Xform(std::int32_t key) const
    {
        const SEGMENT s = Read(key);
        SEGXFORM x{};
        EXPECT_EQ(BuildSegXform(GetCurrentSegXformContext(), &s, &x), lc::kNoErr);
        return x;
    }
    std::int32_t Box(ShortRect r)
    {
        const std::int32_t key = m_pub.AddObject(Page(), kSegKindBox);
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        s->bounds = r;
        s->flags |= kSegSelected;
        s->transformRef = -1;
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(Page()), lc::kNoErr);
        m_cp->RebuildControlPalette();
        return key;
    }
    void Deselect(std::int32_t key)
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        s->flags &= static_cast<std::uint16_t>(~kSegSelected);
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    // What typing `text` into the field and pressing Enter does.
    bool Type(int field, const char* text)
    {
        EXPECT_TRUE(m_cp->SetCurrentField(field)) << "field " << field;
        m_cp->SetFieldText(field, text);
        return m_cp->CommitCurrentField();
    }

    PubFixture m_pub;
    HWND m_main = 0;
    ControlPaletteWindow* m_cp = nullptr;
    std::uint32_t m_listener = 0;
};

// One selected box: mode 6 with its field table on the views; Tab walks 1 to 16 and back to
// 1; the next-unit key on field 2 goes 5 -> 0 -> 2.
TEST_F(ControlPaletteWindowTest, OneBoxShowsItsFieldsAndTabWalksThem)
{
    EXPECT_EQ(m_cp->Mode(), kCpModeToolOnly) << "nothing selected";
    Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_EQ(m_cp->Mode(), kCpModeObject);
    for (int f = 0; f < kCpFieldCount; ++f) {
        const bool on = f <= 3 || f == 5 || f == 6 || f == 8 || f == 9 || f == 11 ||
                        (f >= 13 && f <= 16);
        EXPECT_EQ(m_cp->FieldState(f), on ? kCpEnabled : kCpHidden) << "field " << f;
        if (const HWND view = m_cp->FieldView(f)) {
            EXPECT_EQ(IsWindowVisible(view) != 0, on) << "field " << f;
        }
    }
    ASSERT_TRUE(m_cp->SetCurrentField(1));
    std::vector<int> walk;
    for (int i = 0; i < 12; ++i) {
        m_cp->TabToNextField(false);
        walk.push_back(m_cp->CurrentField());
    }
    EXPECT_EQ(walk, (std::vector<int>{2, 3, 5, 6, 8, 9, 11, 13, 14, 15, 16, 1}));

    m_cp->SetControlPaletteFieldUnits(5, 5);
    ASSERT_TRUE(m_cp->SetCurrentField(2));
    ASSERT_TRUE(m_cp->HandleControlPaletteCode(19, false));
    EXPECT_EQ(m_cp->FieldUnit(2), 0);
    ASSERT_TRUE(m_cp->HandleControlPaletteCode(19, false));
    EXPECT_EQ(m_cp->FieldUnit(2), 2);
    EXPECT_TRUE(Heard().empty()) << "nothing was applied";
}

// Tab walks through the proxy, the toggles and the flips too, each taking the keyboard (a key
// then reaches it, not the text field tabbed from): Space presses a flip, the keypad's digits
// choose the proxy's point, and Tab goes on to the X field's text.
TEST_F(ControlPaletteWindowTest, TheProxyAndTheButtonsTakeTheKeyboardOnTheWalk)
{
    const std::int32_t key = Box(ShortRect{1000, 1000, 2000, 1500});
    const auto press = [](UINT message, WPARAM k) { SendMessageA(GetFocus(), message, k, 0); };
    ASSERT_TRUE(ControlPaletteCommand(kCpCommandToggleFocus));
    ASSERT_TRUE(m_cp->SetCurrentField(14));
    press(WM_KEYDOWN, VK_TAB);
    ASSERT_EQ(m_cp->CurrentField(), 15);
    EXPECT_TRUE(m_cp->HoldsKeyboard());
    EXPECT_NE(GetFocus(), m_cp->FieldView(14)) << "the skew field kept the keyboard";
    press(WM_KEYDOWN, VK_SPACE);
    EXPECT_NE(Xform(key).flip & kXformFlipBit, 0) << "Space pressed the horizontal flip";
    EXPECT_EQ(m_cp->CurrentField(), 15);
    press(WM_CHAR, ' ');
    EXPECT_TRUE(m_cp->HoldsKeyboard());

    press(WM_KEYDOWN, VK_TAB);
    press(WM_KEYDOWN, VK_TAB);
    ASSERT_EQ(m_cp->CurrentField(), 1);
    press(WM_CHAR, '3');
    EXPECT_EQ(m_cp->Proxy().Point(), 8) << "keypad 3: the bottom right point";
    press(WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(m_cp->CurrentField(), 2);
    EXPECT_EQ(GetFocus(), m_cp->FieldView(2));
}

// A size typed over a story window brings the other palettes up to date as well; over the
// layout view the publication window is repainted instead.
TEST_F(ControlPaletteWindowTest, AValueTypedOverAStoryWindowRefreshesThePalettes)
{
    static int refreshed = 0;
    refreshed = 0;
    ASSERT_EQ(RegisterPaletteRefresh(PaletteRefreshStep::Layers, [] { ++refreshed; }), lc::kNoErr);
    Tool() = 2;
    LayoutFront() = false;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    EXPECT_TRUE(Type(20, "24"));
    EXPECT_EQ(refreshed, 1);
    LayoutFront() = true;
    m_cp->RebuildControlPalette();
    EXPECT_TRUE(Type(20, "18"));
    EXPECT_EQ(refreshed, 1);
    ASSERT_EQ(RegisterPaletteRefresh(PaletteRefreshStep::Layers, nullptr), lc::kNoErr);
}

// A width typed in inches resizes the box at the proxy's point as one undo, between events
// 77 and 78; a typed X moves it without events.
TEST_F(ControlPaletteWindowTest, TypedSizeAndPositionChangeTheBox)
{
    const std::int32_t key = Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_TRUE(Type(5, "2i"));
    EXPECT_EQ(Read(key).bounds, (ShortRect{1000, 1000, 3880, 1500}));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{77, 78}));
    EXPECT_EQ(m_cp->Snapshot().xform.baseRect.right, 3880) << "the palette shows the new size";
    std::int16_t state = 6;
    RunUndoHooks(&state);
    EXPECT_EQ(Read(key).bounds, (ShortRect{1000, 1000, 2000, 1500})) << "one undo";

    m_cp->RebuildControlPalette();
    Heard().clear();
    ASSERT_TRUE(Type(2, "2i"));
    EXPECT_EQ(Read(key).bounds, (ShortRect{2880, 1000, 3880, 1500}));
    EXPECT_TRUE(Heard().empty());
}

// The window commands: 1313 takes the keyboard into the palette and gives it back, 1315 and
// 1316 walk the fields; hidden, the palette takes none of them.
TEST_F(ControlPaletteWindowTest, TheShortcutCommandsTakeTheKeyboardAndWalkTheFields)
{
    Box(ShortRect{1000, 1000, 2000, 1500});
    SetFocus(m_main);
    ASSERT_FALSE(m_cp->HoldsKeyboard());
    ASSERT_TRUE(ControlPaletteCommand(kCpCommandToggleFocus));
    EXPECT_TRUE(m_cp->HoldsKeyboard());
    EXPECT_EQ(m_cp->CurrentField(), 2) << "the mode's first field";
    EXPECT_EQ(GetFocus(), m_cp->FieldView(2));
    ASSERT_TRUE(ControlPaletteCommand(kCpCommandNextField));
    EXPECT_EQ(m_cp->CurrentField(), 3);
    ASSERT_TRUE(ControlPaletteCommand(kCpCommandPreviousField));
    EXPECT_EQ(m_cp->CurrentField(), 2);
    // A value typed before giving the keyboard back is applied first.
    m_cp->SetFieldText(2, "not a length");
    EXPECT_TRUE(ControlPaletteCommand(kCpCommandToggleFocus));
    EXPECT_TRUE(m_cp->HoldsKeyboard()) << "refused: the field keeps the keyboard";
    m_cp->RevertCurrentField();
    EXPECT_TRUE(ControlPaletteCommand(kCpCommandToggleFocus));
    EXPECT_FALSE(m_cp->HoldsKeyboard());
    EXPECT_TRUE(Heard().empty()) << "nothing was applied";

    ASSERT_EQ(SetPaletteShown(2, 0), lc::kNoErr);
    EXPECT_FALSE(ControlPaletteCommand(kCpCommandToggleFocus));
    EXPECT_FALSE(ControlPaletteCommand(kCpCommandNextField));
}

// The refresh after a command rewrites only what changed: the Y field just tabbed to keeps its
// text selected, so what is typed next replaces it.
TEST_F(ControlPaletteWindowTest, ARefreshKeepsTheSelectionOfTheFieldTabbedTo)
{
    Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_TRUE(ControlPaletteCommand(kCpCommandToggleFocus));
    ASSERT_TRUE(ControlPaletteCommand(kCpCommandNextField));
    const HWND y = m_cp->FieldView(3);
    ASSERT_EQ(GetFocus(), y);
    SendMessageA(y, EM_SETSEL, 0, -1);
    const std::string shown = m_cp->FieldText(3);
    ASSERT_FALSE(shown.empty());
    m_cp->RebuildControlPalette();
    DWORD start = 99, end = 0;
    SendMessageA(y, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, shown.size()) << "the refresh dropped the field's selection";
    EXPECT_EQ(m_cp->FieldText(3), shown);
}

// A line's length typed into field 7 moves its second end along the line, between events 77
// and 78; the first end stays.
TEST_F(ControlPaletteWindowTest, ATypedLengthStretchesTheLineAlongItself)
{
    const std::int32_t key = m_pub.AddObject(Page(), kSegKindLine);
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        s->line.start = ShortPoint(1000, 1000);
        s->line.end = ShortPoint(2440, 1000);
        s->bounds = ShortRect{1000, 1000, 2440, 1000};
        s->flags |= kSegSelected;
        s->transformRef = -1;
        EXPECT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        EXPECT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeLine);
    ASSERT_EQ(m_cp->FieldState(7), kCpEnabled);
    ASSERT_TRUE(Type(7, "2i"));
    const SEGMENT after = Read(key);
    EXPECT_EQ(after.line.start, ShortPoint(1000, 1000));
    EXPECT_EQ(after.line.end, ShortPoint(3880, 1000));
    EXPECT_EQ(after.bounds.right, 3880);
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{77, 78}));
}

// The extents a length asks for: the whole change on a straight line's axis, both extents
// along a slanted one (3-4-5 halved), a length of 0 collapsing it.
TEST(ControlPaletteLineLength, ExtentsFollowTheLinesDirection)
{
    struct Case {
        std::int32_t x, y, previous, length, dx, dy;
    };
    const Case cases[] = {
        {1440, 0, 1440, 2880, 1440, 0},
        {0, -700, 700, 350, 0, -350},
        {3000, 4000, 5000, 2500, -1500, -2000},
        {-3000, 4000, 5000, 10000, 3000, 4000},
        {3000, 4000, 5000, 0, -3000, -4000},
    };
    for (const Case& c : cases) {
        const LineLengthDelta d = CpLineLengthDelta(c.x, c.y, c.previous, c.length);
        EXPECT_EQ(d.dx, c.dx) << c.x << "," << c.y << " to " << c.length;
        EXPECT_EQ(d.dy, c.dy) << c.x << "," << c.y << " to " << c.length;
    }
}

// Rotation 45 is sent between 83 and 84; 360 over 0 applies nothing; skew 85 is taken and
// 85.01 refused with alert 1528; a move past the pasteboard shows 1520 and changes nothing;
// a text that is no number shows its alert and changes nothing.
TEST_F(ControlPaletteWindowTest, RefusedValuesShowTheirAlertAndChangeNothing)
{
    const std::int32_t key = Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_TRUE(Type(13, "360"));
    EXPECT_TRUE(Heard().empty()) << "360 over 0 is no turn";
    ASSERT_TRUE(Type(13, "45"));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{83, 84}));
    EXPECT_EQ(Xform(key).rotation, 45000);

    Deselect(key);
    const std::int32_t plain = Box(ShortRect{4000, 1000, 5000, 1500});
    ASSERT_TRUE(Type(14, "85"));
    EXPECT_EQ(Xform(plain).skew, 85000);
    EXPECT_FALSE(Type(14, "85.01"));
    EXPECT_EQ(m_cp->LastAlert(), 1528);
    EXPECT_EQ(Xform(plain).skew, 85000);
    EXPECT_EQ(m_cp->CurrentField(), 14) << "the field keeps the focus";

    const SEGMENT before = Read(plain);
    EXPECT_FALSE(Type(2, "20i"));
    EXPECT_EQ(m_cp->LastAlert(), 1520);
    EXPECT_EQ(Read(plain).bounds, before.bounds);
    EXPECT_FALSE(Type(5, "wide"));
    EXPECT_NE(m_cp->LastAlert(), 0);
    EXPECT_EQ(Read(plain).bounds, before.bounds);
}

// Hidden, the palette is mode 1 and a click does nothing; a drag's offset shows in the
// position fields on every move, well inside a frame.
TEST_F(ControlPaletteWindowTest, HiddenItIgnoresClicksAndADragShowsLive)
{
    Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_EQ(SetPaletteShown(2, 0), lc::kNoErr);
    EXPECT_EQ(m_cp->Mode(), kCpModeInactive);
    const RECT flip = m_cp->FieldRect(15);
    m_cp->OnClick(POINT{flip.left + 2, flip.top + 2});
    EXPECT_TRUE(Heard().empty());
    ASSERT_EQ(SetPaletteShown(2, 1), lc::kNoErr);
    EXPECT_EQ(m_cp->Mode(), kCpModeObject);

    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 100; ++i) {
        ControlPaletteTrackDelta(static_cast<std::int16_t>(i * 10), 0);
        ASSERT_TRUE(m_cp->TrackingDrag());
        EXPECT_EQ(m_cp->FieldState(2), kCpDisplayOnly);
    }
    const double perUpdate =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 100;
    RecordProperty("trackDeltaMs", std::to_string(perUpdate));
    EXPECT_LT(perUpdate, 2.0);
    m_cp->SetFieldText(3, "");
    ControlPaletteTrackDelta(1440, 0);
    // 1000 + 1440 units at the top-left point, shown in the field's unit.
    EXPECT_FALSE(m_cp->FieldText(2).empty());
    EXPECT_FALSE(m_cp->FieldText(3).empty()) << "both fields follow every move";
    m_cp->RebuildControlPalette();
    EXPECT_FALSE(m_cp->TrackingDrag());
}

// The text tool with no text selected shows and sets the publication's defaults: a type size
// of 3.9 points is refused with alert 1534 and 4 taken (event 51); the leading that equals the
// automatic leading of the size is stored as automatic.
TEST_F(ControlPaletteWindowTest, TheCharacterModeTakesTypeSizeAndLeading)
{
    {
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, leading), 150);
        lc::StoreLE16(change->settings.paraSpec + offsetof(lc::ParaSpec, spacingPercent), 120);
    }
    Tool() = 2;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    EXPECT_EQ(m_cp->FieldState(20), kCpEnabled);
    EXPECT_EQ(m_cp->FieldState(5), kCpHidden);
    EXPECT_TRUE(m_cp->FieldText(28).empty()) << "no cursor position outside the text tools 2-5";
    const auto size = [] {
        return lc::LoadLE16(CurrentPub().settings.typeSpec + offsetof(lc::TypeSpec, size));
    };
    const auto leading = [] {
        return lc::LoadLE16(CurrentPub().settings.typeSpec + offsetof(lc::TypeSpec, leading));
    };
    EXPECT_FALSE(Type(20, "3.9"));
    EXPECT_EQ(m_cp->LastAlert(), 1534);
    EXPECT_EQ(size(), 120);
    EXPECT_TRUE(Heard().empty());
    ASSERT_TRUE(Type(20, "4"));
    EXPECT_EQ(size(), 40);
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{51}));
    // 120 % of 4 points.
    ASSERT_TRUE(Type(21, "4.8"));
    EXPECT_EQ(leading(), lc::kLeadingAuto);
    ASSERT_TRUE(Type(21, "6"));
    EXPECT_EQ(leading(), 60);
}

// The font field's pop-up list holds the publication's fonts; picking one writes it into the
// type settings (event 51) and shows it; a typed name the list does not hold is refused with
// alert 1532 and changes nothing; a name typed as the list has it is taken.
TEST_F(ControlPaletteWindowTest, TheFontPopupListAppliesThePickedFont)
{
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(m_pub.Store(), kFontListRecordType, &id), lc::kNoErr);
    CurrentPubChange()->settings.fontListId = id;
    HSTORELIST list = 0;
    ASSERT_EQ(OpenFontList(&list), lc::kNoErr);
    for (const char* name : {"Nimbus Sans", "Nimbus Roman"}) {
        FontRecord record{};
        std::strncpy(record.faceName, name, sizeof record.faceName - 1);
        record.fontFlags = kFontInstalled;
        ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, &record), lc::kNoErr);
    }
    // Font 0 (Nimbus Sans) in the defaults.
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + offsetof(lc::TypeSpec, font), 0);
    const auto font = [] {
        return static_cast<std::int16_t>(
            lc::LoadLE16(CurrentPub().settings.typeSpec + offsetof(lc::TypeSpec, font)));
    };
    Tool() = 2;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    const std::vector<std::string> entries = m_cp->FieldEntries(18);
    ASSERT_EQ(entries, (std::vector<std::string>{"Nimbus Roman", "Nimbus Sans"}));
    EXPECT_EQ(m_cp->FieldText(18), "Nimbus Sans");

    ASSERT_TRUE(m_cp->ChooseFieldEntry(18, 0));
    EXPECT_EQ(font(), 1);
    EXPECT_EQ(m_cp->FieldText(18), "Nimbus Roman");
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{51}));
    // The entry already shown applies nothing again.
    ASSERT_TRUE(m_cp->ChooseFieldEntry(18, 0));
    EXPECT_EQ(Heard().size(), 1u);

    EXPECT_FALSE(Type(18, "Nimbus Mono"));
    EXPECT_EQ(m_cp->LastAlert(), 1532);
    EXPECT_EQ(font(), 1);
    ASSERT_TRUE(Type(18, "Nimbus Sans"));
    EXPECT_EQ(font(), 0);
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{51, 51}));
}

// In the paragraph view a click on a button of the alignment strip writes that alignment
// (event 55) and shows it pressed; a click on the button already pressed writes nothing.
TEST_F(ControlPaletteWindowTest, TheAlignmentStripSetsTheParagraphsAlignment)
{
    CurrentPubChange()->settings.paraSpec[offsetof(lc::ParaSpec, alignment)] = lc::kAlignLeft;
    Tool() = 2;
    m_cp->SetTextViewChoice(2);
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeParagraph);
    ASSERT_EQ(m_cp->FieldState(27), kCpEnabled);
    EXPECT_EQ(m_cp->ShownAlignment(), lc::kAlignLeft);
    const RECT strip = m_cp->FieldRect(27);
    const LONG width = (strip.right - strip.left) / 5;
    const auto button = [&](int b) {
        return POINT{strip.left + b * width + width / 2, (strip.top + strip.bottom) / 2};
    };
    const auto alignment = [] { return CurrentPub().settings.paraSpec[offsetof(lc::ParaSpec, alignment)]; };
    m_cp->OnClick(button(lc::kAlignCenter));
    EXPECT_EQ(alignment(), lc::kAlignCenter);
    EXPECT_EQ(m_cp->ShownAlignment(), lc::kAlignCenter);
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{55}));
    m_cp->OnClick(button(lc::kAlignCenter));
    EXPECT_EQ(Heard().size(), 1u);
    m_cp->OnClick(button(lc::kAlignForceJustify));
    EXPECT_EQ(alignment(), lc::kAlignForceJustify);
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{55, 55}));
}

}  // namespace

namespace {

// The font list's two fonts, font 0 in the defaults.
void AddTwoFonts(PubFixture& pub)
{
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(pub.Store(), kFontListRecordType, &id), lc::kNoErr);
    CurrentPubChange()->settings.fontListId = id;
    HSTORELIST list = 0;
    ASSERT_EQ(OpenFontList(&list), lc::kNoErr);
    for (const char* name : {"Nimbus Sans", "Nimbus Roman"}) {
        FontRecord record{};
        std::strncpy(record.faceName, name, sizeof record.faceName - 1);
        record.fontFlags = kFontInstalled;
        ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, &record), lc::kNoErr);
    }
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + offsetof(lc::TypeSpec, font), 0);
}

std::uint16_t TypeWord(std::size_t offset)
{
    return lc::LoadLE16(CurrentPub().settings.typeSpec + offset);
}

// With a field's list dropped, the arrows move in the list and Return picks the entry moved
// to, which applies; Esc closes the list and applies nothing. The palette's own Return (apply
// the field's text and give the keyboard back) must not take the key from the list.
TEST_F(ControlPaletteWindowTest, WithTheListDroppedArrowsMoveInItAndReturnPicks)
{
    AddTwoFonts(m_pub);
    Tool() = 2;
    m_cp->RebuildControlPalette();
    ASSERT_TRUE(m_cp->SetCurrentField(18));
    const HWND combo = GetParent(m_cp->FieldView(18));
    const auto dropped = [&] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; };
    ASSERT_EQ(m_cp->FieldText(18), "Nimbus Sans");   // entry 1

    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(dropped());
    Key(VK_UP);
    EXPECT_TRUE(dropped());
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    Key(VK_ESCAPE);
    EXPECT_FALSE(dropped());
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, font)), 0);
    EXPECT_TRUE(Heard().empty());

    ASSERT_TRUE(m_cp->SetCurrentField(18));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Key(VK_UP);
    Key(VK_RETURN);
    EXPECT_FALSE(dropped());
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, font)), 1) << "Return picks Nimbus Roman";
    EXPECT_EQ(m_cp->FieldText(18), "Nimbus Roman");
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{51}));
    // Closed, Return is the palette's again: it applies the typed name.
    ASSERT_TRUE(m_cp->SetCurrentField(18));
    m_cp->SetFieldText(18, "Nimbus Sans");
    Key(VK_RETURN);
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, font)), 0);
}

// The size, leading, set width and track fields list the main window's menus from their
// second item (the track from its third), without mnemonics. A picked entry applies (event
// 51); the leading's first entry is automatic leading and the set width's fourth normal set
// width, each shown chosen; a typed track name the list does not hold is refused (1533).
TEST_F(ControlPaletteWindowTest, TheNumberAndTrackListsApplyTheirEntries)
{
    {
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, leading), lc::kLeadingAuto);
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, setWidth), lc::kSetWidthNormal);
        change->settings.typeSpec[offsetof(lc::TypeSpec, track)] = static_cast<std::uint8_t>(lc::kTrackNone);
        lc::StoreLE16(change->settings.paraSpec + offsetof(lc::ParaSpec, spacingPercent), 120);
    }
    Tool() = 2;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    EXPECT_EQ(m_cp->FieldEntries(20), (std::vector<std::string>{"10", "12", "14"}));
    EXPECT_EQ(m_cp->FieldEntries(21), (std::vector<std::string>{"Auto", "12", "14.4"}));
    EXPECT_EQ(m_cp->FieldEntries(23), (std::vector<std::string>{"70%", "80%", "90%", "Normal", "110%"}));
    EXPECT_EQ(m_cp->FieldEntries(22), (std::vector<std::string>{"No track", "Very loose", "Loose",
                                                                "Normal", "Tight", "Very tight"}));
    const auto chosen = [&](int field) {
        return SendMessageA(GetParent(m_cp->FieldView(field)), CB_GETCURSEL, 0, 0);
    };
    EXPECT_EQ(chosen(21), 0) << "automatic leading";
    EXPECT_EQ(m_cp->FieldText(21), "14.4");
    EXPECT_EQ(chosen(23), 3) << "normal set width";
    EXPECT_EQ(m_cp->FieldText(22), "No track");

    ASSERT_TRUE(m_cp->ChooseFieldEntry(20, 2));
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, size)), 140);
    EXPECT_EQ(m_cp->FieldText(21), "16.8") << "the automatic leading of the new size";
    ASSERT_TRUE(m_cp->ChooseFieldEntry(21, 1));
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, leading)), 120);
    EXPECT_EQ(chosen(21), CB_ERR);
    ASSERT_TRUE(m_cp->ChooseFieldEntry(21, 0));
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, leading)), lc::kLeadingAuto);
    ASSERT_TRUE(m_cp->ChooseFieldEntry(23, 1));
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, setWidth)), 800);
    ASSERT_TRUE(m_cp->ChooseFieldEntry(23, 3));
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, setWidth)), lc::kSetWidthNormal);
    const auto track = [] {
        return static_cast<std::int8_t>(CurrentPub().settings.typeSpec[offsetof(lc::TypeSpec, track)]);
    };
    ASSERT_TRUE(m_cp->ChooseFieldEntry(22, 2));
    EXPECT_EQ(track(), lc::kTrackLoose);
    EXPECT_EQ(m_cp->FieldText(22), "Loose");
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>(6, 51)));

    ASSERT_TRUE(Type(22, "Very tight"));
    EXPECT_EQ(track(), lc::kTrackVeryTight);
    Heard().clear();
    EXPECT_FALSE(Type(22, "Loosest"));
    EXPECT_EQ(m_cp->LastAlert(), 1533);
    EXPECT_EQ(track(), lc::kTrackVeryTight);
    EXPECT_TRUE(Heard().empty());
    // A size typed into the list's field is still a number.
    ASSERT_TRUE(Type(20, "9.5"));
    EXPECT_EQ(TypeWord(offsetof(lc::TypeSpec, size)), 95);
}

// The centre of button `b` of a strip of `count` buttons in field `field`.
POINT StripButton(ControlPaletteWindow* cp, int field, int count, int b)
{
    const RECT strip = cp->FieldRect(field);
    const LONG width = (strip.right - strip.left) / count;
    return POINT{strip.left + b * width + width / 2, (strip.top + strip.bottom) / 2};
}

// The type style strip shows the style bits (a mixed one as mixed) and sends the type style
// command of the button clicked: bold toggles, reverse is the paper colour, normal clears the
// group and the reverse; each sends event 51.
TEST_F(ControlPaletteWindowTest, TheTypeStyleStripShowsAndTogglesTheStyles)
{
    {
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, styleBits), lc::kStyleItalic);
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, color), lc::kColorBlack);
    }
    Tool() = 2;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->FieldState(19), kCpEnabled);
    const auto looks = [&] {
        std::vector<int> l;
        for (int b = 0; b < 10; ++b)
            l.push_back(m_cp->StyleButton(b));
        return l;
    };
    EXPECT_EQ(looks(), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    const auto bits = [] { return TypeWord(offsetof(lc::TypeSpec, styleBits)); };
    const auto color = [] { return static_cast<std::int16_t>(TypeWord(offsetof(lc::TypeSpec, color))); };
    m_cp->OnClick(StripButton(m_cp, 19, 10, 1));
    EXPECT_EQ(bits(), lc::kStyleItalic | lc::kStyleBold);
    EXPECT_EQ(looks(), (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    m_cp->OnClick(StripButton(m_cp, 19, 10, 4));
    EXPECT_EQ(color(), lc::kColorPaper);
    EXPECT_EQ(m_cp->StyleButton(4), kButtonOn);
    m_cp->OnClick(StripButton(m_cp, 19, 10, 8));
    EXPECT_EQ(bits() & lc::kStyleSuperscript, lc::kStyleSuperscript);
    m_cp->OnClick(StripButton(m_cp, 19, 10, 0));
    EXPECT_EQ(bits() & lc::kStyleNormalGroup, 0);
    EXPECT_EQ(color(), lc::kColorBlack);
    // Superscript is no part of the normal group.
    EXPECT_EQ(looks(), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>(4, 51)));
}

// The grid strip sets or clears the align-to-grid bit of both rules (event 52); turned on
// without a grid size, the leading shown becomes the grid size. Kerning past 1000 is refused
// (1538) and a kerning taken is told with event 51.
TEST_F(ControlPaletteWindowTest, TheGridStripAlignsToTheGridAndKerningIsChecked)
{
    {
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, leading), 150);
        lc::StoreLE16(change->settings.paraSpec + offsetof(lc::ParaSpec, gridSize), 0);
    }
    const auto ruleFlags = [](std::size_t rule) {
        return lc::LoadLE16(CurrentPub().settings.paraSpec + rule + offsetof(lc::ParaRule, flags));
    };
    const auto gridSize = [] {
        return lc::LoadLE16(CurrentPub().settings.paraSpec + offsetof(lc::ParaSpec, gridSize));
    };
    Tool() = 2;
    m_cp->SetTextViewChoice(2);
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeParagraph);
    ASSERT_EQ(m_cp->FieldState(35), kCpEnabled);
    EXPECT_EQ(m_cp->ShownGrid(), 0);
    m_cp->OnClick(StripButton(m_cp, 35, 2, 1));
    EXPECT_EQ(m_cp->ShownGrid(), 1);
    EXPECT_TRUE(ruleFlags(offsetof(lc::ParaSpec, ruleAbove)) & lc::kRuleAlignToGrid);
    EXPECT_TRUE(ruleFlags(offsetof(lc::ParaSpec, ruleBelow)) & lc::kRuleAlignToGrid);
    EXPECT_EQ(gridSize(), 150) << "the leading shown";
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{52}));
    m_cp->OnClick(StripButton(m_cp, 35, 2, 1));
    EXPECT_EQ(Heard().size(), 1u) << "the button already pressed";
    m_cp->OnClick(StripButton(m_cp, 35, 2, 0));
    EXPECT_FALSE(ruleFlags(offsetof(lc::ParaSpec, ruleAbove)) & lc::kRuleAlignToGrid);
    EXPECT_EQ(gridSize(), 150);

    m_cp->SetTextViewChoice(1);
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    Heard().clear();
    EXPECT_FALSE(Type(24, "1001"));
    EXPECT_EQ(m_cp->LastAlert(), 1538);
    EXPECT_TRUE(Heard().empty());
}

// The arrows the layout view's tools leave are nudges of the selected objects: 20 page units,
// 200 with Shift; the palette shows the new position. In the text modes, or hidden, the
// palette takes no key.
TEST_F(ControlPaletteWindowTest, ArrowsTheLayoutViewLeavesNudgeTheSelection)
{
    // The preferences' nudges: the first across, the second up and down.
    CurrentPubChange()->settings.prefDistance2244 = 20;
    CurrentPubChange()->settings.prefDistance2242 = 30;
    const std::int32_t key = Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_EQ(m_cp->Mode(), kCpModeObject);
    struct Step {
        std::uint16_t key;
        ShortRect bounds;
    };
    const Step steps[] = {
        {VK_RIGHT, {1020, 1000, 2020, 1500}},
        {VK_DOWN, {1020, 1030, 2020, 1530}},
        {VK_LEFT | 0x100, {820, 1030, 1820, 1530}},
        {VK_UP | 0x100, {820, 730, 1820, 1230}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(m_cp->HandleLayoutViewKey(step.key)) << step.key;
        EXPECT_EQ(Read(key).bounds, step.bounds) << step.key;
    }
    EXPECT_EQ(m_cp->FieldText(2), "0.569 in") << "the position shown follows";
    // Preferences changed meanwhile are what the next nudge takes.
    CurrentPubChange()->settings.prefDistance2244 = 144;
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_LEFT));
    EXPECT_EQ(Read(key).bounds, (ShortRect{676, 730, 1676, 1230}));
    CurrentPubChange()->settings.prefDistance2244 = 20;
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_RIGHT));
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_RIGHT | 0x100));
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_DOWN | 0x100));
    ASSERT_EQ(Read(key).bounds, (ShortRect{896, 1030, 1896, 1530}));
    EXPECT_FALSE(m_cp->HandleLayoutViewKey(VK_HOME));
    Tool() = 2;
    m_cp->RebuildControlPalette();
    EXPECT_FALSE(m_cp->HandleLayoutViewKey(VK_RIGHT));
    Tool() = 6;
    ASSERT_EQ(SetPaletteShown(2, 0), lc::kNoErr);
    EXPECT_FALSE(m_cp->HandleLayoutViewKey(VK_RIGHT));
    EXPECT_EQ(Read(key).bounds, (ShortRect{896, 1030, 1896, 1530}));
}

// An in-line graphic (mode 5) shows its offset word in field 4 and takes a typed one within
// 0..its height, moving down by the change as one undo; past its height alert 1523 and
// nothing changes. Up and down nudge the offset, not the position.
TEST_F(ControlPaletteWindowTest, TheOffsetFieldMovesAnInlineGraphic)
{
    CurrentPubChange()->settings.prefDistance2242 = 30;
    const std::int32_t key = m_pub.AddObject(Page(), kSegKindBox);
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        s->bounds = ShortRect{1000, 1000, 2000, 1720};
        s->flags |= kSegSelected | kSegNoFraming;
        s->transformRef = -1;
        s->reserved24 = 144;
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeOffset);
    EXPECT_EQ(m_cp->FieldState(4), kCpEnabled);
    EXPECT_EQ(m_cp->FieldText(4), "0.1 in");

    ASSERT_TRUE(Type(4, "0.2i"));
    SEGMENT s = Read(key);
    EXPECT_EQ(s.reserved24, 288);
    EXPECT_EQ(s.bounds, (ShortRect{1000, 1144, 2000, 1864}));
    std::int16_t state = 6;
    RunUndoHooks(&state);
    s = Read(key);
    EXPECT_EQ(s.reserved24, 144) << "one undo";
    EXPECT_EQ(s.bounds, (ShortRect{1000, 1000, 2000, 1720}));

    m_cp->RebuildControlPalette();
    EXPECT_FALSE(Type(4, "0.51i"));
    EXPECT_EQ(m_cp->LastAlert(), 1523);
    EXPECT_EQ(Read(key).reserved24, 144);
    EXPECT_FALSE(Type(4, "-0.01i"));
    EXPECT_EQ(m_cp->LastAlert(), 1523);
    ASSERT_TRUE(Type(4, "0.5i")) << "exactly the height is taken";
    EXPECT_EQ(Read(key).reserved24, 720);

    m_cp->ReleaseControlPaletteFocus();
    m_cp->RebuildControlPalette();
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_UP));
    s = Read(key);
    EXPECT_EQ(s.reserved24, 690);
    EXPECT_EQ(s.bounds.left, 1000) << "up and down leave the position across";
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_DOWN));
    EXPECT_TRUE(m_cp->HandleLayoutViewKey(VK_DOWN));
    EXPECT_EQ(Read(key).reserved24, 720) << "a nudge past the height is refused";
}

// A selected range of type carrying the marker bit: its type fields are disabled and show
// nothing, and its leading may go to 1638 points (alert 1536 past it); without a range the
// limit is 1300 points (alert 1535).
TEST_F(ControlPaletteWindowTest, AMarkedRangeTakesTheLongerLeading)
{
    static bool range = false;
    EditServices edit = NeutralEdit();
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* story) {
        *start = 4;
        *length = range ? 3 : 0;
        *story = 1;
        return true;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    {
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, leading), 150);
        change->settings.typeSpec[offsetof(lc::TypeSpec, flags)] = lc::kTypeFlagNoMerge;
    }
    const auto leading = [] {
        return lc::LoadLE16(CurrentPub().settings.typeSpec + offsetof(lc::TypeSpec, leading));
    };
    Tool() = 2;
    range = false;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    EXPECT_FALSE(m_cp->MarkedRange()) << "an empty selection is no marked range";
    EXPECT_EQ(m_cp->FieldState(20), kCpEnabled);
    EXPECT_FALSE(Type(21, "1300.1"));
    EXPECT_EQ(m_cp->LastAlert(), 1535);
    EXPECT_EQ(leading(), 150);

    range = true;
    m_cp->RebuildControlPalette();
    EXPECT_TRUE(m_cp->MarkedRange());
    for (const int f : {18, 19, 20, 23, 24, 25})
        EXPECT_EQ(m_cp->FieldState(f), kCpDisabled) << "field " << f;
    EXPECT_EQ(m_cp->FieldState(21), kCpEnabled);
    EXPECT_TRUE(m_cp->FieldText(20).empty());
    EXPECT_EQ(m_cp->StyleButton(1), kButtonOff);
    ASSERT_TRUE(Type(21, "1400"));
    EXPECT_EQ(leading(), 14000);
    EXPECT_FALSE(Type(21, "1638.1"));
    EXPECT_EQ(m_cp->LastAlert(), 1536);
    EXPECT_EQ(leading(), 14000);
    ASSERT_TRUE(Type(21, "1638"));
    EXPECT_EQ(leading(), 16380);

    // Without the bit the same range is plain type again.
    CurrentPubChange()->settings.typeSpec[offsetof(lc::TypeSpec, flags)] = 0;
    m_cp->RebuildControlPalette();
    EXPECT_FALSE(m_cp->MarkedRange());
    EXPECT_EQ(m_cp->FieldState(20), kCpEnabled);
    ASSERT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
}

// While the rotating tool drags, the rotation field shows the rotation at the press plus the
// angle turned, within -359.999..359.999 degrees, display only: no field takes a value then.
// The next rebuild ends the tracking. About 100 updates a second must stay far inside a frame.
TEST_F(ControlPaletteWindowTest, ARotatingDragShowsTheRotationLive)
{
    Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_TRUE(Type(13, "10"));
    const std::string ten = m_cp->FieldText(13);
    ASSERT_TRUE(Type(13, "350"));
    const std::string start = m_cp->FieldText(13);
    ASSERT_NE(ten, start);
    const auto began = std::chrono::steady_clock::now();
    for (int i = 1; i <= 100; ++i)
        ControlPaletteTrackRotation(i * 200);
    const double perUpdate =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() / 100;
    RecordProperty("trackRotationMs", std::to_string(perUpdate));
    EXPECT_LT(perUpdate, 2.0);
    EXPECT_EQ(m_cp->FieldText(13), ten) << "350 + 20 degrees";
    EXPECT_TRUE(m_cp->TrackingDrag());
    EXPECT_EQ(m_cp->FieldState(13), kCpDisplayOnly);
    EXPECT_EQ(m_cp->FieldState(2), kCpDisplayOnly);
    EXPECT_FALSE(m_cp->SetCurrentField(5)) << "no value is taken while tracking";
    m_cp->RebuildControlPalette();
    EXPECT_FALSE(m_cp->TrackingDrag());
    EXPECT_EQ(m_cp->FieldText(13), start);
}

// A style name the style list does not hold asks question 1529 first: declined, nothing is
// applied and no other alert follows, the field keeps the name typed.
TEST_F(ControlPaletteWindowTest, AStyleNameNotListedAsksBeforeAStyleIsMade)
{
    Tool() = 2;
    m_cp->SetTextViewChoice(2);
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeParagraph);
    std::vector<int> asked;
    m_cp->showAlert = [&](int alert) {
        asked.push_back(alert);
        return 2;
    };
    EXPECT_FALSE(Type(26, "Caption"));
    EXPECT_EQ(asked, (std::vector<int>{1529}));
    EXPECT_EQ(m_cp->FieldText(26), "Caption");
    EXPECT_TRUE(Heard().empty());
}

// The typing attributes the style commands restyle when no text is selected.
lc::TypeSpec& TypingType()
{
    static lc::TypeSpec type{};
    return type;
}

// Picking a style of the list applies it (event 56): with no text selected, to the typing
// attributes. A name not listed, once question 1529 is answered yes, is defined from the
// selection's formatting; where the style layer cannot make it (this publication has no file
// to write the definition through) alert 1543 follows and nothing changes.
TEST_F(ControlPaletteWindowTest, APickedOrANewStyleIsApplied)
{
    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    HSTORE defaults = 0;
    const lc::ErrCode created = FSCreateStore(&desc, &defaults);
    FreeStoreDesc(&desc);
    ASSERT_EQ(created, lc::kNoErr);
    CurrentPubChange()->defaultsStore = defaults;
    styletest::StyleKeys keys;
    styletest::MakeStyles({{"Body"}, {.name = "Head", .size = 240}}, &keys);
    EditServices edit = NeutralEdit();
    edit.getTextSelRange = [](std::int32_t*, std::int32_t*, std::int32_t*) { return false; };
    edit.getTypingSpecs = [](std::uint8_t* type, std::uint8_t*, std::uint8_t*) {
        if (type)
            std::memcpy(type, &TypingType(), sizeof(lc::TypeSpec));
    };
    edit.setTypingSpecs = [](const std::uint8_t* type, const std::uint8_t*, const std::uint8_t*) {
        if (type)
            std::memcpy(&TypingType(), type, sizeof(lc::TypeSpec));
    };
    edit.refreshTypingSpecs = [] {};
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    Tool() = 2;
    m_cp->SetTextViewChoice(2);
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->FieldEntries(26), (std::vector<std::string>{"Body", "Head"}));
    ASSERT_TRUE(m_cp->ChooseFieldEntry(26, 1));
    EXPECT_EQ(TypingType().size, 240);
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{56}));

    std::vector<int> asked;
    m_cp->showAlert = [&](int alert) {
        asked.push_back(alert);
        return 1;
    };
    EXPECT_FALSE(Type(26, "Caption"));
    EXPECT_EQ(asked, (std::vector<int>{1529, 1543}));
    EXPECT_EQ(m_cp->FieldEntries(26), (std::vector<std::string>{"Body", "Head"}));
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{56}));
    EXPECT_EQ(TypingType().size, 240);
    ASSERT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    CurrentPubChange()->defaultsStore = 0;
    lc::IgnoreCode(FSCloseStore(defaults, 1), "the test's store");
}

// The proportional toggle (field 11): on, a width typed takes the height along in
// proportion; a click switches it off again, and the next width leaves the height alone.
TEST_F(ControlPaletteWindowTest, TheProportionalToggleKeepsTheBoxsProportions)
{
    const std::int32_t key = Box(ShortRect{1000, 1000, 2000, 1500});
    ASSERT_EQ(m_cp->FieldState(11), kCpEnabled);
    const RECT toggle = m_cp->FieldRect(11);
    const POINT at{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2};
    m_cp->OnClick(at);
    ASSERT_TRUE(m_cp->Proportional());
    ASSERT_TRUE(Type(5, "2i"));
    EXPECT_EQ(Read(key).bounds, (ShortRect{1000, 1000, 3880, 2440}));
    m_cp->OnClick(at);
    EXPECT_FALSE(m_cp->Proportional());
    m_cp->RebuildControlPalette();
    ASSERT_TRUE(Type(5, "1i"));
    EXPECT_EQ(Read(key).bounds, (ShortRect{1000, 1000, 2440, 2440}));
}

// Switched on, the proportional toggle brings an image back to its own proportions at once
// (events 77 and 78, one undo); a box already in proportion is not written, and switching
// the toggle off changes nothing.
TEST_F(ControlPaletteWindowTest, TheProportionalToggleSwitchedOnFitsTheImage)
{
    const std::int32_t key = m_pub.AddObject(Page(), kSegKindImage);
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        s->bounds = ShortRect{1000, 1000, 2000, 2000};
        s->flags |= kSegSelected;
        s->transformRef = -1;
        s->graphic.word64 = 1000;   // its own size: twice as wide as high
        s->graphic.word66 = 500;
        s->graphic.rect32 = ShortRect{0, 0, 200, 100};
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->FieldState(11), kCpEnabled);
    const RECT toggle = m_cp->FieldRect(11);
    const POINT at{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2};
    m_cp->OnClick(at);
    ASSERT_TRUE(m_cp->Proportional());
    const ShortRect fitted = Read(key).bounds;
    EXPECT_EQ(fitted.right - fitted.left, 2 * (fitted.bottom - fitted.top)) << "its own proportions";
    EXPECT_EQ(Heard(), (std::vector<std::int32_t>{77, 78}));
    m_cp->OnClick(at);
    EXPECT_FALSE(m_cp->Proportional());
    EXPECT_EQ(Read(key).bounds, fitted) << "switched off it changes nothing";
    std::int16_t state = 6;
    RunUndoHooks(&state);
    EXPECT_EQ(Read(key).bounds, (ShortRect{1000, 1000, 2000, 2000})) << "one undo";

    Deselect(key);
    const std::int32_t box = Box(ShortRect{3000, 1000, 4000, 1500});
    Heard().clear();
    m_cp->OnClick(at);
    ASSERT_TRUE(m_cp->Proportional());
    EXPECT_EQ(Read(box).bounds, (ShortRect{3000, 1000, 4000, 1500}));
    EXPECT_TRUE(Heard().empty()) << "nothing written for a box in its own proportions";
}

// Field 10 of an image: its second button shows the image for cropping (no scale fields,
// the pointer tool becomes the cropping tool) and a width typed then crops the frame, the
// picture keeping its scale; the first button goes back to resizing and the pointer.
TEST_F(ControlPaletteWindowTest, TheCropStripSwitchesTheSizesToCropping)
{
    Tool() = 7;
    const std::int32_t key = m_pub.AddObject(Page(), kSegKindImage);
    {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
        s->bounds = ShortRect{1000, 1000, 3000, 2000};
        s->flags |= kSegSelected;
        s->transformRef = -1;
        s->graphic.rect32 = ShortRect{100, 100, 300, 200};   // the part of the image shown
        s->graphic.rect40 = ShortRect{0, 0, 400, 300};       // the whole image
        ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
    }
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeImage);
    ASSERT_EQ(m_cp->FieldState(10), kCpEnabled);
    EXPECT_EQ(m_cp->FieldState(8), kCpEnabled);
    const RECT strip = m_cp->FieldRect(10);
    const LONG middle = (strip.top + strip.bottom) / 2;
    m_cp->OnClick(POINT{strip.right - 3, middle});
    ASSERT_TRUE(m_cp->Cropping());
    EXPECT_EQ(Clicked(), (std::vector<std::int16_t>{4}));
    EXPECT_EQ(Tool(), 27);
    for (const int f : {8, 9, 11, 12})
        EXPECT_EQ(m_cp->FieldState(f), kCpHidden) << "field " << f;
    m_cp->RebuildControlPalette();
    EXPECT_TRUE(m_cp->Cropping()) << "the cropping tool keeps it";

    const SEGMENT before = Read(key);
    ASSERT_TRUE(Type(5, "1i"));
    const SEGMENT cropped = Read(key);
    EXPECT_EQ(cropped.bounds.right - cropped.bounds.left, 1440);
    EXPECT_NE(cropped.graphic.rect32, before.graphic.rect32) << "the frame cropped";

    m_cp->OnClick(POINT{strip.left + 3, middle});
    EXPECT_FALSE(m_cp->Cropping());
    EXPECT_EQ(Clicked(), (std::vector<std::int16_t>{4, 1}));
    EXPECT_EQ(m_cp->FieldState(8), kCpEnabled);
    m_cp->RebuildControlPalette();
    const SEGMENT plain = Read(key);
    ASSERT_TRUE(Type(5, "2i"));
    EXPECT_EQ(Read(key).bounds.right - Read(key).bounds.left, 2880);
    EXPECT_EQ(Read(key).graphic.rect32, plain.graphic.rect32) << "resized, not cropped";
    Tool() = 6;
}

// The layout view's caret with an insertion point (the text tool) is held steady while a
// field of the palette has the keyboard and blinks again when the keyboard goes back; a
// selected range, or the pointer tool, holds nothing.
TEST_F(ControlPaletteWindowTest, TheCaretIsHeldWhileThePaletteHasTheKeyboard)
{
    static int held = 0, resumed = 0;
    static bool range = false;
    held = resumed = 0;
    range = false;
    EditServices edit = NeutralEdit();
    edit.holdCaret = [] { ++held; };
    edit.resumeCaret = [] { ++resumed; };
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* story) {
        *start = 2;
        *length = range ? 5 : 0;
        *story = 1;
        return true;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    CurrentPubChange()->windowParts.window = m_main;
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
    Tool() = 3;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    SetFocus(m_main);
    ASSERT_TRUE(m_cp->TakeControlPaletteFocus());
    EXPECT_TRUE(m_cp->HoldsKeyboard());
    EXPECT_EQ(held, 1);
    EXPECT_TRUE(m_cp->TabToNextField(false));
    EXPECT_EQ(held, 1) << "moving between fields keeps it held";
    EXPECT_EQ(resumed, 0);
    m_cp->ReleaseControlPaletteFocus();
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(m_cp->CaretHeld());

    range = true;
    ASSERT_TRUE(m_cp->TakeControlPaletteFocus());
    m_cp->ReleaseControlPaletteFocus();
    EXPECT_EQ(held, 1) << "a selected range has no caret to hold";
    EXPECT_EQ(resumed, 1);

    range = false;
    ASSERT_TRUE(m_cp->TakeControlPaletteFocus());
    EXPECT_EQ(held, 2);
    ASSERT_EQ(SetPaletteShown(2, 0), lc::kNoErr);
    EXPECT_EQ(resumed, 2) << "hiding the palette lets the caret blink";
    CurrentPubChange()->windowParts.window = 0;
    Tool() = 6;
    ASSERT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
}

// With a story window in front, the palette holds that window's caret hidden while it has the
// keyboard (the layout view's caret is let be), and gives it back to the same window even when
// another story window became current meanwhile.
TEST_F(ControlPaletteWindowTest, TheFrontStoryWindowsCaretIsHeldAndGivenBackToIt)
{
    struct Call {
        HWND window;
        bool suspend;
    };
    static std::vector<Call> calls;
    static int layoutHeld = 0;
    static bool storyEditorActive = false;
    calls.clear();
    layoutHeld = 0;
    storyEditorActive = false;
    StoryEditorServices storyEditor = NeutralStoryEditor();
    storyEditor.isStoryEditorActive = [] { return storyEditorActive; };
    storyEditor.setStoryWindowCaretSuspended = [](HWND window, bool suspend) {
        calls.push_back({window, suspend});
    };
    ASSERT_EQ(RegisterServices(storyEditor), lc::kNoErr);
    EditServices edit = NeutralEdit();
    edit.holdCaret = [] { ++layoutHeld; };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);

    auto* list = new OpenStoryList;
    ASSERT_TRUE(list->IsConstructed());
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    auto* story = new Story(new StoryRef(ctx, -1));
    ASSERT_TRUE(lc::toolbox::IsObjectConstructed(story));
    ASSERT_EQ(list->AddOpenStory(story), lc::kNoErr);
    const HWND first = 4101;
    const HWND second = 4102;
    ASSERT_EQ(list->EnterStoryWindow(first, story), lc::kNoErr);
    ASSERT_EQ(list->EnterStoryWindow(second, story), lc::kNoErr);
    ASSERT_EQ(list->MoveOpenStoryToFront(first), lc::kNoErr);
    list->SetCurrentStoryWindow(first);
    CurrentPubChange()->windowParts.window = m_main;
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
    Tool() = 3;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    LayoutFront() = false;
    SetFocus(m_main);
    ASSERT_TRUE(m_cp->TakeControlPaletteFocus());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, first);
    EXPECT_TRUE(calls[0].suspend);
    EXPECT_TRUE(m_cp->CaretHeld());
    EXPECT_EQ(layoutHeld, 0) << "the layout view's caret is not the one in front";

    ASSERT_EQ(list->MoveOpenStoryToFront(second), lc::kNoErr);
    list->SetCurrentStoryWindow(second);
    m_cp->ReleaseControlPaletteFocus();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].window, first) << "the window whose caret was held gets it back";
    EXPECT_FALSE(calls[1].suspend);
    EXPECT_FALSE(m_cp->CaretHeld());

    // The story editor in front by its own answer (the program's palettes are not told which
    // view is in front): the same.
    LayoutFront() = true;
    storyEditorActive = true;
    ASSERT_TRUE(m_cp->TakeControlPaletteFocus());
    m_cp->ReleaseControlPaletteFocus();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].window, second);
    EXPECT_TRUE(calls[2].suspend);
    EXPECT_EQ(calls[3].window, second);
    EXPECT_FALSE(calls[3].suspend);
    EXPECT_EQ(layoutHeld, 0);

    // No story window current: nothing to hold.
    LayoutFront() = false;
    storyEditorActive = false;
    list->SetCurrentStoryWindow(0);
    ASSERT_TRUE(m_cp->TakeControlPaletteFocus());
    m_cp->ReleaseControlPaletteFocus();
    EXPECT_EQ(calls.size(), 4u);

    LayoutFront() = true;
    CurrentPubChange()->windowParts.window = 0;
    Tool() = 6;
    delete list;
    ASSERT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    ASSERT_EQ(RegisterServices(NeutralStoryEditor()), lc::kNoErr);
}

}  // namespace

// A marked range's automatic leading is a percentage of the height of the object anchored at
// its start (rounded to half points) rather than of its size: only a marker lying exactly at
// the selection's start counts.
TEST_F(ControlPaletteWindowTest, AMarkedRangesAutomaticLeadingFollowsTheAnchoredObject)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    static StoryStorage* story = nullptr;
    ASSERT_EQ(CreateStory(&ctx, &story), lc::kNoErr);
    const lc::TypeSpec type{};
    const lc::ParaSpec para{};
    lc::TabSpec tabs{};
    lc::ClearTabSpec(tabs);
    const auto* t = reinterpret_cast<const std::uint8_t*>(&type);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&para);
    const auto* tb = reinterpret_cast<const std::uint8_t*>(&tabs);
    ASSERT_EQ(InsertTextWithRuns(story, -2, 4, "abcd", t, p, tb, nullptr, nullptr), lc::kNoErr);
    // The anchored box at character 4 is 1001 page units high: (500 + 2) / 5 * 5 = 500.
    std::uint8_t object[kInlineRunSize] = {};
    object[2] = 1;
    SEGMENT box{};
    box.flags = kSegKindBox;
    box.bounds = ShortRect{0, 0, 800, 1001};
    std::memcpy(object + kInlineRunSegmentAt, &box, sizeof box);
    ASSERT_EQ(InsertTextWithRuns(story, -2, 1, "\x11", t, p, tb, object, nullptr), lc::kNoErr);
    ASSERT_EQ(InsertTextWithRuns(story, -2, 2, "ef", t, p, tb, nullptr, nullptr), lc::kNoErr);
    const std::pair<std::int32_t, std::int32_t> cases[] = {{4, 500}, {3, 0}, {5, 0}, {0, 0}};
    for (const auto& [start, base] : cases)
        EXPECT_EQ(ComputeAlternateLeading(story, start), base) << "from " << start;
    EXPECT_EQ(ComputeAlternateLeading(nullptr, 4), 0);

    // The palette over the marked range 4..7 with automatic leading at 120 %: 60 points shown
    // (the size's 14.4 points without the mark).
    EditServices edit = NeutralEdit();
    edit.getTextSelRange = [](std::int32_t* start, std::int32_t* length, std::int32_t* id) {
        *start = 4;
        *length = 3;
        *id = 1;
        return true;
    };
    edit.openSelectionStory = [](StoryStorage** storage) {
        *storage = story;
        return lc::kNoErr;
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    {
        CurrentPubChange change;
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
        lc::StoreLE16(change->settings.typeSpec + offsetof(lc::TypeSpec, leading), lc::kLeadingAuto);
        change->settings.typeSpec[offsetof(lc::TypeSpec, flags)] = lc::kTypeFlagNoMerge;
        lc::StoreLE16(change->settings.paraSpec + offsetof(lc::ParaSpec, spacingPercent), 120);
    }
    Tool() = 2;
    m_cp->RebuildControlPalette();
    ASSERT_EQ(m_cp->Mode(), kCpModeCharacter);
    ASSERT_TRUE(m_cp->MarkedRange());
    EXPECT_EQ(m_cp->FieldText(21), "60");
    CurrentPubChange()->settings.typeSpec[offsetof(lc::TypeSpec, flags)] = 0;
    m_cp->RebuildControlPalette();
    EXPECT_EQ(m_cp->FieldText(21), "14.4");
    ASSERT_EQ(RegisterServices(NeutralEdit()), lc::kNoErr);
    EXPECT_EQ(CloseStoryStorage(story), lc::kNoErr);
    story = nullptr;
}

// A line shows the angle of its own vector, an in-line one (mode 5) too; while a rotating drag
// runs, a line's field shows its angle at the press plus the angle turned, an in-line line's
// the angle the drag reports for it.
TEST_F(ControlPaletteWindowTest, AnInlineLineShowsAndTracksItsOwnAngle)
{
    struct Case {
        bool inlineLine;
        int mode;
        const char* tracked;   // after a drag reporting 30 degrees
    };
    for (const Case c : {Case{false, kCpModeLine, "75"}, Case{true, kCpModeOffset, "30"}}) {
        SCOPED_TRACE(c.inlineLine);
        const std::int32_t key = m_pub.AddObject(Page(), kSegKindLine);
        {
            auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
            // At 45 degrees as the palette measures it.
            s->line.start = ShortPoint(1000, 1000);
            s->line.end = ShortPoint(2000, 2000);
            s->bounds = ShortRect{1000, 1000, 2000, 2000};
            s->flags |= kSegSelected | (c.inlineLine ? kSegNoFraming : 0);
            s->transformRef = -1;
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
        }
        m_cp->RebuildControlPalette();
        ASSERT_EQ(m_cp->Mode(), c.mode);
        EXPECT_EQ(m_cp->FieldText(13).substr(0, 2), "45");
        ControlPaletteTrackRotation(30000);
        EXPECT_EQ(m_cp->FieldText(13).substr(0, 2), c.tracked);
        m_cp->RebuildControlPalette();
        EXPECT_FALSE(m_cp->TrackingDrag());
        {
            auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(Page(), FSIndexOfId(Page(), key), 0));
            s->flags &= static_cast<std::uint16_t>(~kSegSelected);
            ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(Page())), lc::kNoErr);
            ASSERT_EQ(FSReleaseElement(Page()), lc::kNoErr);
        }
    }
}
