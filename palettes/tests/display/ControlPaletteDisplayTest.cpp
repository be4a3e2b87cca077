// The control palette on a private X server: in the character view its font field's arrow,
// pressed with xdotool, drops the list of the publication's fonts; a click on the other font
// picks it, which the type settings and the field then show; with the list dropped, Up and
// Return pick the font above. A size typed into the size field with Enter becomes the type's
// size. Skipped where Xvfb or xdotool is missing.
#include "palettes/ControlPaletteWindow.h"
#include "palettes/PaletteManager.h"

#include "compose/FontList.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "platform/win/ListControls.h"
#include "platform/win/Presenter.h"
#include "platform/win/tests/XServerProbe.h"
#include "store/PageRecords.h"
#include "store/Groups.h"
#include "store/tests/PubFixture.h"
#include "store/tests/SaveCloseFixture.h"
#include "view/Rulers.h"
#include "view/ViewTransform.h"
#include "text/TextSpecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace lc::win::testing {
namespace {

std::uint16_t CurrentSize()
{
    return lc::LoadLE16(CurrentPub().settings.typeSpec + offsetof(lc::TypeSpec, size));
}

std::int16_t CurrentFont()
{
    return static_cast<std::int16_t>(
        lc::LoadLE16(CurrentPub().settings.typeSpec + offsetof(lc::TypeSpec, font)));
}

// The tool state the palette reads: the text tool unless a test chooses another.
std::int16_t& DisplayTool()
{
    static std::int16_t tool = 2;
    return tool;
}

class ControlPaletteDisplayTest : public OnXServerTest {
protected:
    void SetUp() override
    {
        OnXServerTest::SetUp();
        if (!Ready())
            return;
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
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
        lc::StoreLE16(CurrentPubChange()->settings.typeSpec + offsetof(lc::TypeSpec, font), 0);
        m_main = MakeTop(40, 40, 1000, 760, WS_OVERLAPPEDWINDOW);
        ASSERT_NE(m_main, 0u);
        ShowWindow(m_main, SW_SHOW);
        PaletteHost host;
        host.mainWindow = m_main;
        // The text tool without a text selection: the character view of the defaults.
        DisplayTool() = 2;
        host.toolState = [] { return DisplayTool(); };
        PaletteManager* m = CreatePaletteManager(host);
        m->Settings() = PaletteSettings{};
        ASSERT_EQ(m->CreatePalettes(), 0);
        ASSERT_EQ(SetPaletteShown(2, 1), lc::kNoErr);
        Pump(200);
    }
    void TearDown() override
    {
        DestroyPaletteManager();
        lc::IgnoreCode(CloseFontList(), "the publication goes");
        *CurrentPubChange() = DocumentState{};
        OnXServerTest::TearDown();
    }
    static void Pump(int ms)
    {
        WaitUntil(ms, [] {
            MSG msg{};
            while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            PresenterFlush();
            return false;
        });
    }
    // Keys pressed on the palette's window on the server.
    bool Keys(ControlPaletteWindow* cp, const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {kXdotoolPath, "key", "--window",
                                         std::to_string(PresenterWindowId(cp->Handle()))};
        args.insert(args.end(), keys.begin(), keys.end());
        return m_x.Run(args).exitCode == 0;
    }
    bool ClickField(ControlPaletteWindow* cp, int field, int clicks)
    {
        const HWND view = cp->FieldView(field);
        RECT client{};
        GetClientRect(view, &client);
        POINT at{client.left + 8, (client.top + client.bottom) / 2};
        ClientToScreen(view, &at);
        return m_x.Run({kXdotoolPath, "mousemove", std::to_string(at.x), std::to_string(at.y),
                        "click", "--repeat", std::to_string(clicks), "--delay", "60", "1"})
                   .exitCode == 0;
    }
    PubFixture m_pub;
    HWND m_main = 0;
};

TEST_F(ControlPaletteDisplayTest, AFontPickedFromThePopupListChangesTheType)
{
    if (!Ready())
        return;
    ControlPaletteWindow* cp = TheControlPalette();
    ASSERT_NE(cp, nullptr);
    cp->showAlert = [](int) { return 1; };
    cp->RebuildControlPalette();
    Pump(100);
    ASSERT_EQ(cp->Mode(), kCpModeCharacter);
    ASSERT_EQ(cp->FieldText(18), "Nimbus Sans");
    // The arrow at the right end of the font field's client area.
    const HWND combo = GetParent(cp->FieldView(18));
    RECT client{};
    GetClientRect(combo, &client);
    POINT arrow{client.right - 6, (client.top + client.bottom) / 2};
    ClientToScreen(combo, &arrow);
    const CommandResult open = m_x.Run({kXdotoolPath, "mousemove", std::to_string(arrow.x),
                                        std::to_string(arrow.y), "click", "1"});
    ASSERT_EQ(open.exitCode, 0) << open.errors;
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
    })) << "the font list did not drop";
    if (const char* keep = std::getenv("LC_PALETTES_SCREENSHOT")) {
        EXPECT_TRUE(m_x.Screenshot(keep));
    }
    // "Nimbus Roman" sorts above the font shown: the list's first row, under the field.
    RECT shown{};
    GetWindowRect(combo, &shown);
    const POINT row{shown.left + 30, shown.bottom + 8};
    const CommandResult pick = m_x.Run({kXdotoolPath, "mousemove", std::to_string(row.x),
                                        std::to_string(row.y), "click", "1"});
    ASSERT_EQ(pick.exitCode, 0) << pick.errors;
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return CurrentFont() == 1;
    })) << "the picked font did not reach the type settings";
    EXPECT_EQ(cp->FieldText(18), "Nimbus Roman");
}

// Typed on the display: a double click in the size field selects its text, "18" and Return
// make the type 18 points.
TEST_F(ControlPaletteDisplayTest, ASizeTypedIntoThePaletteChangesTheType)
{
    if (!Ready())
        return;
    ControlPaletteWindow* cp = TheControlPalette();
    ASSERT_NE(cp, nullptr);
    cp->showAlert = [](int) { return 1; };
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + offsetof(lc::TypeSpec, size), 120);
    cp->RebuildControlPalette();
    Pump(100);
    ASSERT_EQ(cp->Mode(), kCpModeCharacter);
    ASSERT_EQ(cp->FieldText(20), "12");
    ASSERT_TRUE(ClickField(cp, 20, 2));
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return GetFocus() == cp->FieldView(20);
    })) << "the click did not reach the size field";
    ASSERT_TRUE(Keys(cp, {"1", "8", "Return"}));
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return CurrentSize() == 180;
    })) << "the typed size did not reach the type settings: " << CurrentSize() << " field " << cp->FieldText(20) << " alert " << cp->LastAlert();
    EXPECT_EQ(cp->FieldText(20), "18");
}

// With the font list dropped, the arrows move in it and Return picks: before, the palette took
// Return as its own, applied the field's old text and the list closed unpicked.
TEST_F(ControlPaletteDisplayTest, WithTheFontListDroppedUpAndReturnPick)
{
    if (!Ready())
        return;
    ControlPaletteWindow* cp = TheControlPalette();
    ASSERT_NE(cp, nullptr);
    cp->showAlert = [](int) { return 1; };
    cp->RebuildControlPalette();
    Pump(100);
    ASSERT_EQ(cp->FieldText(18), "Nimbus Sans");
    ASSERT_TRUE(cp->SetCurrentField(18));
    const HWND combo = GetParent(cp->FieldView(18));
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump(100);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    ASSERT_TRUE(Keys(cp, {"Up", "Return"}));
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return CurrentFont() == 1;
    })) << "Up and Return in the dropped list did not pick Nimbus Roman";
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(cp->FieldText(18), "Nimbus Roman");
}

}  // namespace
// An image selected with the pointer: a click with xdotool on the second button of the
// resize-or-crop strip shows it for cropping, the scale fields hidden.
TEST_F(ControlPaletteDisplayTest, TheCropStripClickedHidesTheScaleFields)
{
    if (!Ready())
        return;
    ControlPaletteWindow* cp = TheControlPalette();
    ASSERT_NE(cp, nullptr);
    cp->showAlert = [](int) { return 1; };
    ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    const HSTORELIST page = m_pub.PageObjects();
    const std::int32_t key = m_pub.AddObject(page, kSegKindImage);
    auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(page, FSIndexOfId(page, key), 0));
    s->bounds = ShortRect{1000, 1000, 3000, 2000};
    s->flags |= kSegSelected;
    s->transformRef = -1;
    ASSERT_EQ(FSMarkModified(FSGetListCurrentBlock(page)), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(page), lc::kNoErr);
    DisplayTool() = 6;
    cp->RebuildControlPalette();
    Pump(100);
    ASSERT_EQ(cp->Mode(), kCpModeImage);
    ASSERT_EQ(cp->FieldState(10), kCpEnabled);
    ASSERT_TRUE(IsWindowVisible(cp->FieldView(8)));
    // Placed from the screen position of field 8's view, which sits on the same row.
    const RECT strip = cp->FieldRect(10);
    const RECT scale = cp->FieldRect(8);
    RECT view{};
    GetWindowRect(cp->FieldView(8), &view);
    POINT at{view.left + (strip.right - 3 - scale.left), view.top + (strip.top + strip.bottom) / 2 - scale.top};
    const CommandResult move = m_x.Run({kXdotoolPath, "mousemove", std::to_string(at.x),
                                        std::to_string(at.y)});
    ASSERT_EQ(move.exitCode, 0) << move.errors;
    Pump(200);
    const CommandResult click = m_x.Run({kXdotoolPath, "click", "1"});
    ASSERT_EQ(click.exitCode, 0) << click.errors;
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return cp->Cropping();
    })) << "the click on the strip did not switch to cropping: " << at.x << "," << at.y << " strip "
        << strip.left << "," << strip.top << "," << strip.right << "," << strip.bottom;
    EXPECT_FALSE(IsWindowVisible(cp->FieldView(8)));
    EXPECT_FALSE(IsWindowVisible(cp->FieldView(9)));
    DisplayTool() = 2;
}

namespace {

// Two boxes selected on a publication on a file (the change of several objects is undone to a
// selection checkpoint), the pointer tool current.
class ControlPaletteSelectionDisplayTest : public OnXServerTest {
protected:
    void SetUp() override
    {
        OnXServerTest::SetUp();
        if (!Ready())
            return;
        m_path = savetest::TempPath("cpselection");
        std::filesystem::remove(m_path);
        ASSERT_EQ(m_pub.BuildPaged({.pages = 1, .path = m_path}), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        ASSERT_EQ(m_pub.SaveToFile(), lc::kNoErr);
        ASSERT_EQ(FSCommit(m_pub.Store()), lc::kNoErr);
        savetest::RegisterWatchingServices();
        ASSERT_NE(OpenPubEntryForStore(m_pub.Store(), true), nullptr);
        ToolsServices tools = servicetest::QuietTools();
        tools.toolState = [] { return std::int16_t{6}; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterServices(servicetest::QuietView()), lc::kNoErr);
        ASSERT_EQ(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 0, 0}), 1);
        CurrentPubChange()->settings.pasteboardLimit = ShortRect{-20000, -12000, 20000, 12000};
        RulerState rulers = GetRulerState();
        rulers.zeroX = 0;
        rulers.zeroY = 0;
        rulers.zeroPlaced = 1;
        PutRulerState(rulers);
        for (const ShortRect r : {ShortRect{1000, 1000, 2000, 1500}, ShortRect{3000, 1200, 4000, 2000}}) {
            s_rect = r;
            m_keys.push_back(m_pub.AddObject(CurrentPub().pageObjects, kSegKindBox, [](SEGMENT* s) {
                s->bounds = s_rect;
                s->flags |= kSegSelected | kSegHandlesShown;
                s->wrapMode = 1;
                s->transformRef = -1;
            }));
        }
        m_main = MakeTop(40, 40, 1000, 760, WS_OVERLAPPEDWINDOW);
        ShowWindow(m_main, SW_SHOW);
        PaletteHost host;
        host.mainWindow = m_main;
        host.toolState = [] { return std::int16_t{6}; };
        PaletteManager* m = CreatePaletteManager(host);
        m->Settings() = PaletteSettings{};
        ASSERT_EQ(m->CreatePalettes(), 0);
        ASSERT_EQ(SetPaletteShown(2, 1), lc::kNoErr);
    }
    void TearDown() override
    {
        DestroyPaletteManager();
        const HSTORE now = CurrentPub().store;
        if (now != 0 && now != m_pub.Store()) {
            lc::IgnoreCode(ClosePubEntry(now), "teardown");
            lc::IgnoreCode(FSCloseStore(now, 1), "teardown");
            CurrentPubChange()->store = m_pub.Store();
        }
        DestroyOpenPubList();
        ReleaseTempPubLists();
        std::filesystem::remove(m_path);
        OnXServerTest::TearDown();
    }
    static std::int16_t LeftOf(std::int32_t key)
    {
        SEGMENT s{};
        const HSTORELIST page = CurrentPub().pageObjects;
        if (FSReadBytes(page, FSIndexOfId(page, key), 1, &s) != lc::kNoErr)
            return -1;
        return s.bounds.left;
    }
    static void Pump(int ms)
    {
        WaitUntil(ms, [] {
            MSG msg{};
            while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            PresenterFlush();
            return false;
        });
    }
    PubFixture m_pub;
    std::string m_path;
    std::vector<std::int32_t> m_keys;
    HWND m_main = 0;
    static inline ShortRect s_rect{};
};

// Typed on the display into the X field of two selected boxes: a double click selects the
// field's text, "1i" and Return move both by the change of the selection's left edge.
TEST_F(ControlPaletteSelectionDisplayTest, AnXTypedForTwoBoxesMovesBoth)
{
    if (!Ready())
        return;
    ControlPaletteWindow* cp = TheControlPalette();
    ASSERT_NE(cp, nullptr);
    cp->showAlert = [](int) { return 1; };
    cp->RebuildControlPalette();
    Pump(100);
    ASSERT_EQ(cp->Mode(), kCpModeSeveral);
    const HWND view = cp->FieldView(2);
    RECT client{};
    GetClientRect(view, &client);
    POINT at{client.left + 8, (client.top + client.bottom) / 2};
    ClientToScreen(view, &at);
    ASSERT_EQ(m_x.Run({kXdotoolPath, "mousemove", std::to_string(at.x), std::to_string(at.y),
                       "click", "--repeat", "2", "--delay", "60", "1"})
                  .exitCode,
              0);
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return GetFocus() == view;
    })) << "the click did not reach the X field";
    ASSERT_EQ(m_x.Run({kXdotoolPath, "key", "--window", std::to_string(PresenterWindowId(cp->Handle())),
                       "1", "i", "Return"})
                  .exitCode,
              0);
    ASSERT_TRUE(WaitUntil(5000, [&] {
        Pump(20);
        return LeftOf(m_keys[0]) == 1440;
    })) << "the typed X did not move the selection: " << LeftOf(m_keys[0]) << " alert " << cp->LastAlert();
    EXPECT_EQ(LeftOf(m_keys[1]), 3440) << "the second box moved with the first";
    if (const char* keep = std::getenv("LC_PALETTES_SELECTION_SCREENSHOT")) {
        EXPECT_TRUE(m_x.Screenshot(keep));
    }
}

}  // namespace
}  // namespace lc::win::testing
