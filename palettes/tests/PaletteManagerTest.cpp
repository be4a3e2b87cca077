/*
 * Drives the palette manager and its windows through window messages, injected mouse input, pixel
 * reads and the free functions in front of the manager. Tests that use Start() get a manager
 * hosted on the fixture's main window, with the settings put in before the palettes are made and
 * shown. They then act on panes and groups with the drag and click helpers and compare frames,
 * size states, pixels or logs. The manager, the pane makers, the refresh steps and the current
 * publication outlive a single test, so TearDown puts them back. Tests that register services or
 * change the settings path undo that themselves.
 */
#include "palettes/ControlPaletteWindow.h"
#include "palettes/DocumentSwitch.h"
#include "palettes/PaletteManager.h"
#include "palettes/PaletteRefresh.h"
#include "palettes/ToolboxWindow.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/Gdi.h"
#include "platform/win/Menu.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Settings.h"
#include "platform/win/tests/WmTestSupport.h"
#include "store/PageRecords.h"
#include "store/StoreDescription.h"
#include "store/services/PaletteServices.h"
#include "store/services/ColorServices.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"
#include "store/NeutralServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <typeinfo>
#include <string>
#include <vector>

namespace {

// Holds the main window the palettes live in and clears what a test may have left behind. The
// manager is not a member: it is reached through the pointer Start() returns, or through the free
// functions, and it exists until DestroyPaletteManager is called.
class PaletteManagerTest : public lc::win::testing::WmTest {
protected:
    void SetUp() override
    {
        WmTest::SetUp();
        // The size matters to later numbers: limits such as the 696-pixel zoomed height, the
        // docked frame ending at 697 and the drag released 3000 pixels to the right are chosen
        // against this window.
        m_main = MakeTop(0, 0, 1000, 700);
    }
    void TearDown() override
    {
        // Several tests have already destroyed the manager when this runs, and some never made
        // one, so the call must be harmless without a manager. It comes before the makers are
        // cleared and before the base class takes its windows down.
        DestroyPaletteManager();
        // A null maker gives the id back to the base pane. The ids -5 to -1 are the whole range
        // the registry accepts; 0 and -6 are refused, as the test of registered makers checks.
        for (std::int16_t id = -5; id <= -1; ++id)
            EXPECT_EQ(RegisterPaneFactory(id, nullptr), lc::kNoErr);
        // Clears the refresh entries so that a later refresh does not run a lambda of an earlier
        // test. The steps count from 0, and kPaletteRefreshSteps itself is already out of range.
        for (int step = 0; step < kPaletteRefreshSteps; ++step)
            EXPECT_EQ(RegisterPaletteRefresh(static_cast<PaletteRefreshStep>(step), nullptr),
                      lc::kNoErr);
        *CurrentPubChange() = DocumentState{};
        WmTest::TearDown();
    }
    // Runs the start-up sequence in its required order: create the manager, give it its settings,
    // make the palettes, show them. The returned pointer is borrowed and goes stale at
    // DestroyPaletteManager, so tests that restart assign it anew. A failure to create is reported
    // with EXPECT because the ASSERT macros need a function returning void.
    PaletteManager* Start(PaletteSettings settings = {}, HMODULE resources = 0)
    {
        PaletteHost host;
        host.mainWindow = m_main;
        host.resources = resources;
        PaletteManager* m = CreatePaletteManager(host);
        // The saved layout and the shown flags are read while the palettes are made and shown, so
        // the settings have to be in place before the next two calls; set later, they would not
        // shape this start.
        m->Settings() = std::move(settings);
        EXPECT_EQ(m->CreatePalettes(), 0);
        m->ShowPalettesAfterStartup();
        return m;
    }
    HWND m_main = 0;
};

// With no saved layout the default grouping is built: kinds count up from 100, and a group made
// later by dragging out a tab continues with 103. Only the first group starts visible, which many
// tests below rely on when they take GroupsInUse()[0].
TEST_F(PaletteManagerTest, StartUpMakesTheToolboxAndThreeGroupsTwoHidden)
{
    PaletteManager* m = Start();
    EXPECT_TRUE(m->Toolbox()->IsVisible());
    EXPECT_EQ(m->Toolbox()->SelectedButton(), 1);
    ASSERT_EQ(m->GroupsInUse().size(), 3u);
    EXPECT_EQ(m->GroupsInUse()[0]->Kind(), 100);
    EXPECT_EQ(m->GroupsInUse()[1]->Kind(), 101);
    EXPECT_EQ(m->GroupsInUse()[2]->Kind(), 102);
    EXPECT_TRUE(m->GroupsInUse()[0]->IsVisible());
    EXPECT_FALSE(m->GroupsInUse()[1]->IsVisible());
    EXPECT_FALSE(m->GroupsInUse()[2]->IsVisible());
    EXPECT_EQ(m->GroupsInUse()[0]->FrontPane()->Id(), kColorsPane);
    EXPECT_EQ(m->GroupsInUse()[1]->FrontPane()->Id(), kLayersPane);
    // A pane counts as visible when its group is shown and its tab is in front. Styles sits in the
    // same visible group as Colors but behind it, so it answers false.
    EXPECT_TRUE(IsPaletteVisible(kColorsPane));
    EXPECT_FALSE(IsPaletteVisible(kStylesPane));
    EXPECT_EQ(SetPaletteShown(7, 1), kErrNoSuchPalette);
}

// The toggle has to remember what it hid. Showing everything on the second press would also bring
// up the two groups that were hidden from the start, and the loop checks that this does not
// happen.
TEST_F(PaletteManagerTest, TabHidesEverythingShiftKeepsTheToolboxNextTabShowsItAgain)
{
    PaletteManager* m = Start();
    PaletteWindow* group = m->GroupsInUse()[0];
    // The flag matters on the hiding press: the toolbox then stays visible exactly when shift is
    // true. The second press passes false in both rounds and still shows the palettes, so a
    // toolbox left visible must not be taken as a sign that the palettes are showing.
    for (bool shift : {false, true}) {
        m->TogglePalettes(shift);
        EXPECT_EQ(m->Toolbox()->IsVisible(), shift);
        EXPECT_FALSE(m->ControlPalette()->IsVisible());
        EXPECT_FALSE(group->IsVisible());
        m->TogglePalettes(false);
        EXPECT_TRUE(m->Toolbox()->IsVisible());
        EXPECT_TRUE(m->ControlPalette()->IsVisible());
        EXPECT_TRUE(group->IsVisible());
        // A group the user hid stays hidden through both.
        EXPECT_FALSE(m->GroupsInUse()[1]->IsVisible());
    }
}

// Makes a round trip through the saved form: move, save, destroy, start again, compare. It then
// damages the saved data and expects the built-in arrangement instead of a partly restored one.
TEST_F(PaletteManagerTest, SavedLayoutRestoresIdenticalFramesAndADamagedOneTheDefaults)
{
    PaletteManager* m = Start();
    m->GroupsInUse()[0]->SetFrame(RECT{300, 200, 508, 316});
    m->Toolbox()->SetFrame(RECT{40, 50, 40 + kToolboxWidth, 50 + kToolboxHeight});
    TogglePaneByCommand(2059);  // layers: its hidden group comes forward
    std::vector<RECT> frames;
    for (const PaletteGroupWindow* group : m->GroupsInUse())
        frames.push_back(group->Frame());
    m->SavePaletteLayout();
    // Taken as a copy, because the settings belong to the manager that is destroyed a few lines
    // on. The expected length adds up to 2 + 42 + 21 + 21 + 21 + 22 + 25 = 154 for three groups
    // holding five panes, so a change to the record sizes or to the pane titles shows up here.
    PaletteSettings saved = m->Settings();
    // 2 + 14 per group + (title + 15) per pane.
    EXPECT_EQ(saved.layout.size(), 2u + 3 * 14 + (6 + 15) + (6 + 15) + (6 + 15) + (7 + 15) +
                                       (10 + 15));
    DestroyPaletteManager();
    m = Start(saved);
    ASSERT_EQ(m->GroupsInUse().size(), 3u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const RECT f = m->GroupsInUse()[i]->Frame();
        EXPECT_EQ(f.left, frames[i].left) << i;
        EXPECT_EQ(f.top, frames[i].top) << i;
        EXPECT_EQ(f.right, frames[i].right) << i;
        EXPECT_EQ(f.bottom, frames[i].bottom) << i;
    }
    // The layers command above had shown this group, which is hidden by default, so the visible
    // state must have come from the saved layout.
    EXPECT_TRUE(m->GroupsInUse()[1]->IsVisible());
    EXPECT_EQ(m->Toolbox()->Frame().left, 40);
    DestroyPaletteManager();
    // At 14 elements a group, 50 groups would need 702 elements even without panes, and the layout
    // has 154. The reader must reject the whole layout: the second group is hidden again
    // afterwards, although the saved data had it shown.
    saved.layout[0] = 50;  // group count past the end
    m = Start(saved);
    EXPECT_EQ(m->GroupsInUse().size(), 3u);
    EXPECT_FALSE(m->GroupsInUse()[1]->IsVisible());
}

// Takes the settings through a real file. Both kinds of content are covered: the packed layout,
// seen in the first group's position, and the shown flags, seen in the control palette.
TEST_F(PaletteManagerTest, SettingsKeptInTheSettingsFileComeBackAtTheNextStart)
{
    const std::string path = ::testing::TempDir() + "palette-settings.ini";
    // A file left by an earlier run that stopped halfway would otherwise be read as part of this
    // one.
    std::remove(path.c_str());
    lc::win::SetSettingsPath(path);
    PaletteManager* m = Start();
    m->GroupsInUse()[0]->SetFrame(RECT{333, 222, 541, 338});
    // The value comes first and the palette number second, the reverse of SetPaletteShown. Number
    // 2 is the control palette, and its flag is kept at index 1, one below its number, which is
    // what the check on read.shown looks at.
    StorePaletteShown(0, 2);
    m->SavePaletteLayout();
    SavePaletteSettings(m->Settings());
    DestroyPaletteManager();
    // Without this the values could come back from memory, and the test would pass even if nothing
    // had reached the file.
    lc::win::DropSettingsCache();  // as a new run would start
    PaletteSettings read;
    LoadPaletteSettings(&read);
    EXPECT_EQ(read.shown[1], 0u);
    EXPECT_FALSE(read.layout.empty());
    m = Start(read);
    EXPECT_EQ(m->GroupsInUse()[0]->Frame().left, 333);
    EXPECT_EQ(m->GroupsInUse()[0]->Frame().top, 222);
    EXPECT_FALSE(m->ControlPalette()->IsVisible()) << "stored as hidden";
    lc::win::SetSettingsPath("");
    std::remove(path.c_str());
}

TEST_F(PaletteManagerTest, TheLayoutIsKeptWhenTheMainWindowGoesBeforeItIsSaved)
{
    // The program saves the layout at its end, after the main window (and the palettes with
    // it) has been destroyed: the frames are the ones the palettes had.
    PaletteManager* m = Start();
    m->GroupsInUse()[0]->SetFrame(RECT{300, 200, 508, 316});
    m->Toolbox()->SetFrame(RECT{40, 50, 40 + kToolboxWidth, 50 + kToolboxHeight});
    // Destroying a window destroys its children too, so from here on the palettes have no window
    // to ask for a position. Saving must work from frames the manager's objects kept themselves.
    DestroyWindow(m_main);
    m->SavePaletteLayout();
    EXPECT_EQ(m->Settings().toolboxFrame.left, 40);
    EXPECT_EQ(m->Settings().toolboxFrame.top, 50);
    // The layout is parsed back instead of being compared as raw data, which keeps the check on
    // the fields that matter. The second group's shown value of 0 is its state from start-up;
    // losing the main window must not be mistaken for hiding the first one.
    std::vector<GroupLayout> groups;
    ASSERT_EQ(ReadPaletteLayout(m->Settings().layout, &groups), lc::kNoErr);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].frame.left, 300);
    EXPECT_EQ(groups[0].frame.top, 200);
    EXPECT_EQ(groups[0].frame.right, 508);
    EXPECT_EQ(groups[1].shown, 0u);
    DestroyPaletteManager();
}

TEST_F(PaletteManagerTest, PalettesComeBackInsideASmallerWorkArea)
{
    // A layout saved on a larger display: the group is brought inside the work area.
    GroupLayout far;
    // The frame is 208 x 116 and lies wholly outside the 1000 x 700 main window, so the group has
    // to be moved on both axes.
    far.frame = RECT{3000, 2000, 3208, 2116};
    far.panes = {{1, 3, 0, kColorsPane, "Colors"}};
    PaletteSettings settings;
    settings.layout = WritePaletteLayout(std::vector<GroupLayout>{far});
    PaletteManager* m = Start(settings);
    // A readable layout replaces the default grouping: one saved group gives one group, not three.
    ASSERT_EQ(m->GroupsInUse().size(), 1u);
    const RECT area = m->WorkArea();
    RECT f = m->GroupsInUse()[0]->Frame();
    EXPECT_LE(f.right, area.right);
    EXPECT_LE(f.bottom, area.bottom);
    // The group is moved, not cut down: 3208 - 3000 = 208 is still its width.
    EXPECT_EQ(f.right - f.left, 208);
    // The main window made smaller (still wider than the control palette): every palette is
    // moved back inside it.
    SetWindowPos(m_main, 0, 0, 0, 600, 350, SWP_NOZORDER | SWP_NOMOVE);
    m->KeepPalettesInWorkArea();
    // Frame() is measured in the main window's client coordinates, so 0 and the client size are
    // its bounds. ScreenFrame() would need converting first.
    RECT client{};
    GetClientRect(m_main, &client);
    for (const PaletteWindow* w :
         {static_cast<const PaletteWindow*>(m->GroupsInUse()[0]),
          static_cast<const PaletteWindow*>(m->ControlPalette()),
          static_cast<const PaletteWindow*>(m->Toolbox())}) {
        f = w->Frame();
        EXPECT_GE(f.left, 0);
        EXPECT_GE(f.top, 0);
        EXPECT_LE(f.right, client.right);
        EXPECT_LE(f.bottom, client.bottom);
    }
}

// A palette is disabled when the current mode's bit is among its mode flags. The toolbox's 1830 is
// 1024 + 512 + 256 + 32 + 4 + 2 and the control palette's 36 is 32 + 4, so mode 32 turns both off.
TEST_F(PaletteManagerTest, ModeFlagsDisableInTheirOwnModes)
{
    PaletteManager* m = Start();
    const PalettePane* masters = m->FindPalettePane(kMastersPane);
    const PalettePane* colors = m->FindPalettePane(kColorsPane);
    // No publication (32): the toolbox (1830) and control palette (36) and masters are off.
    EXPECT_FALSE(m->Toolbox()->IsEnabled());
    EXPECT_FALSE(m->ControlPalette()->IsEnabled());
    EXPECT_FALSE(masters->IsEnabled());
    EXPECT_TRUE(colors->IsEnabled());
    NotifyPalettesOfMode(kModeLayoutView);
    EXPECT_TRUE(m->Toolbox()->IsEnabled());
    EXPECT_TRUE(m->ControlPalette()->IsEnabled());
    EXPECT_TRUE(masters->IsEnabled());
    NotifyPalettesOfMode(kModeStoryEditor);
    EXPECT_FALSE(masters->IsEnabled());
    EXPECT_FALSE(m->FindPalettePane(kLayersPane)->IsEnabled());
    EXPECT_TRUE(colors->IsEnabled());
    // The masters pane is still disabled from the story editor mode. This mode is ignored instead
    // of being tested against the flags, so the pane keeps that state.
    NotifyPalettesOfMode(kModeSystemPalette);
    EXPECT_FALSE(masters->IsEnabled()) << "128 changes nothing";
}

// SwitchDocumentState stores the current publication in its second argument and loads the one in
// its third. The page numbers 11 and 22 show that the two states do not mix, and the masters pane
// shows which mode the palettes were told.
TEST_F(PaletteManagerTest, TwoPublicationsSwitchedBackAndForthKeepTheirOwnStates)
{
    PaletteManager* m = Start();
    const PalettePane* masters = m->FindPalettePane(kMastersPane);
    // Both buffers start zeroed, so loading the second before anything was stored in it gives a
    // publication with page 0 and no window.
    std::vector<std::uint8_t> first(kDocumentStateSize), second(kDocumentStateSize);
    CurrentPubChange()->returnPage = 11;
    CurrentPubChange()->windowParts.window = m_main;
    SwitchDocumentState(0, first.data(), second.data(), 0);
    EXPECT_EQ(CurrentPub().returnPage, 0);
    EXPECT_FALSE(masters->IsEnabled()) << "the second has no window: mode 32";
    CurrentPubChange()->returnPage = 22;
    SwitchDocumentState(0, second.data(), first.data(), 0);
    EXPECT_EQ(CurrentPub().returnPage, 11);
    EXPECT_TRUE(masters->IsEnabled()) << "a publication with a window: mode 16";
    // The second publication has no window, and the loud switch to it above had disabled the pane.
    // The quiet switch loads the same state, as page 22 shows, yet leaves the pane enabled.
    SwitchDocumentState(0, first.data(), second.data(), 1);
    EXPECT_EQ(CurrentPub().returnPage, 22);
    EXPECT_TRUE(masters->IsEnabled()) << "quiet: 16 only";
    // With no incoming state there is no current publication afterwards. The outgoing one is still
    // stored first.
    SwitchDocumentState(0, second.data(), nullptr, 0);
    EXPECT_FALSE(masters->IsEnabled()) << "none current: 32";
}

TEST_F(PaletteManagerTest, HideAndShowReachTheControlPaletteAndThePanesButNoOtherNumber)
{
    PaletteManager* m = Start();
    // The control palette has to leave its inactive mode first; with no publication it would be
    // inactive anyway, and hiding it would show no difference.
    NotifyPalettesOfMode(kModeLayoutView);
    auto* control = static_cast<ControlPaletteWindow*>(m->ControlPalette());
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->Mode(), kCpModeInactive);
    ASSERT_EQ(IsPaletteActive(kControlPaletteType), 1);

    // Help mode's hide: the control palette goes inactive and stays so until it is shown.
    HidePalette(kControlPaletteType);
    EXPECT_EQ(control->Mode(), kCpModeInactive);
    EXPECT_EQ(IsPaletteActive(kControlPaletteType), 0);
    // A rebuild works out the mode from the selection and could wake the palette behind help
    // mode's back. It has to do nothing until ShowPalette is called.
    control->RebuildControlPalette();
    EXPECT_EQ(control->Mode(), kCpModeInactive) << "a hidden palette is not rebuilt";
    ShowPalette(kControlPaletteType);
    EXPECT_NE(control->Mode(), kCpModeInactive);
    EXPECT_EQ(IsPaletteActive(kControlPaletteType), 1);

    // A pane: its wanted-shown flag.
    HidePalette(kColorsPane);
    EXPECT_EQ(IsPaletteActive(kColorsPane), 0);
    ShowPalette(kColorsPane);
    EXPECT_EQ(IsPaletteActive(kColorsPane), 1);

    // The toolbox and numbers that name nothing are left alone.
    const bool toolboxVisible = m->Toolbox()->IsVisible();
    // Number 1 is the toolbox, which these calls do not control. IsPaletteActive answers 1 for
    // such numbers even straight after a hide, so a 1 from it does not prove that the palette is
    // on screen.
    for (const std::int16_t number : {1, 3, 7}) {
        HidePalette(number);
        EXPECT_EQ(IsPaletteActive(number), 1) << number;
        ShowPalette(number);
    }
    EXPECT_EQ(m->Toolbox()->IsVisible(), toolboxVisible);
    EXPECT_NE(control->Mode(), kCpModeInactive);
}

// No Start() here: other parts of the program may call these functions before the manager exists
// or after it has gone. Each answer is a fixed neutral value, for example shown is 1, the stored
// flag 0 and the selection -1. The calls without a result only have to return without touching a
// manager.
TEST_F(PaletteManagerTest, FacadesAnswerNeutrallyWithoutAManager)
{
    EXPECT_EQ(IsPaletteShown(1), 1);
    EXPECT_EQ(IsPaletteActive(-1), 1);
    EXPECT_EQ(GetStoredPaletteShown(1), 0);
    EXPECT_FALSE(IsPaletteVisible(-1));
    EXPECT_EQ(SetPaletteShown(1, 0), lc::kNoErr);
    TogglePalettes();
    NotifyPalettesOfMode(32);
    TogglePaneByCommand(2056);
    EXPECT_EQ(PushCurrentPubWindow(), 1);
    PopCurrentPubWindow();
    EXPECT_EQ(GetToolboxButton(), 0);
    EXPECT_FALSE(IsPointerToolSelected());
    SetToolboxButton(3);
    EXPECT_EQ(SetToolboxVariant(1), 0);
    EXPECT_EQ(ControlPaletteLacksFocus(), 1);
    EXPECT_EQ(GetPaletteSelection(3), -1);
}

// Selection and picture numbers are checked together because the picture depends on both the
// button's state and the variant.
TEST_F(PaletteManagerTest, ToolboxButtonsSelectAndSwitchPictures)
{
    PaletteManager* m = Start();
    ToolboxWindow* t = m->Toolbox();
    // 15 is past the last button, so the request is ignored and the pointer, button 1, stays
    // selected.
    t->SelectButtonAndRedraw(15);
    EXPECT_EQ(t->SelectedButton(), 1);
    SetToolboxButton(5);
    EXPECT_EQ(GetToolboxButton(), 5);
    EXPECT_FALSE(IsPointerToolSelected());
    // Button 5 is selected and button 1 no longer is, so the two numbers come from the selected
    // and the unselected pictures. Setting variant 1 below then changes the picture of button 2 to
    // 864.
    EXPECT_EQ(t->PictureOf(5), 874);
    EXPECT_EQ(t->PictureOf(1), 850);
    SetToolboxVariant(1);
    EXPECT_EQ(t->PictureOf(2), 864);
    NotifyPalettesOfMode(kModeNoPub);
    EXPECT_EQ(t->SelectedButton(), 1) << "closing the last publication selects the pointer";
    // The hit test is static and takes client coordinates, so it needs neither a window nor a
    // manager.
    EXPECT_EQ(ToolboxWindow::ButtonAt(POINT{30, 60}), 4);
}

TEST_F(PaletteManagerTest, ToolboxButtonsShowTheirPicturesFromTheResourceLibrary)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    // Resource type 2 is a bitmap. Checking the pictures first separates a library without them
    // from a toolbox that fails to draw them.
    for (int id : {850, 863, 864, 870, 883, 884})
        EXPECT_NE(FindResourceA(resources.Module(), id, 2), 0u) << id;
    PaletteManager* m = Start({}, resources.Module());
    EXPECT_EQ(m->FindPalettePane(kColorsPane)->Title(), "\xbb\xf6\xbb\xf3")
        << "the tab's title is the library's string";
    const HWND toolbox = m->Toolbox()->Handle();
    RECT client{};
    GetClientRect(toolbox, &client);
    EXPECT_EQ(client.right, kToolboxWidth);
    EXPECT_EQ(client.bottom, kToolboxHeight);
    // Forces the pending paint now. The pixels are read straight from the window, with no message
    // loop in between that would deliver it.
    UpdateWindow(toolbox);
    HDC dc = GetDC(toolbox);
    // Button 7 (the box, off): its picture's top-left corner is black on white; the picture
    // lies centred in the button's cell.
    const RECT box = ToolboxWindow::ButtonRect(7);
    // The picture is 16 pixels square and lies centred in its cell, so half of the spare width and
    // height is added to the cell's corner. In a cell 24 wide, for instance, the picture would
    // start 4 pixels in.
    const int x = box.left + (box.right - box.left - 16) / 2;
    const int y = box.top + (box.bottom - box.top - 16) / 2;
    EXPECT_EQ(GetPixel(dc, x + 2, y + 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, x + 6, y + 7), RGB(255, 255, 255));
    // Button 1 is selected: its picture shows white on black.
    const RECT pointer = ToolboxWindow::ButtonRect(1);
    EXPECT_EQ(GetPixel(dc, pointer.left + 2, pointer.top + 2), RGB(0, 0, 0));
    ReleaseDC(toolbox, dc);
}

}  // namespace

namespace {

// A point on the caption of a palette window, in screen coordinates.
POINT CaptionPoint(const PaletteWindow* window)
{
    // The client origin in screen coordinates marks where the caption ends, so the middle between
    // it and the frame's top lies on the caption whatever the caption height is. With a frame top
    // of 100 and a client top of 116 this gives y = 108.
    const RECT frame = window->ScreenFrame();
    POINT client{0, 0};
    ClientToScreen(window->Handle(), &client);
    return POINT{frame.left + 20, (frame.top + client.y) / 2};
}

// Queues the whole gesture before a single message is dispatched. A palette that tracks the mouse
// inside its handling of the press then finds the move and the release already waiting;
// dispatching in between would leave it waiting for input. Both points are screen coordinates.
void Drag(POINT from, POINT to)
{
    // Apart from the last press, so that no press makes a double click.
    lc::win::AdvanceClock(2000);
    lc::win::InjectMouseMove(from);
    lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, from);
    lc::win::InjectMouseMove(to);
    lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, to);
    // PeekMessage returns at once when the queue is empty, so the loop ends after the gesture and
    // what it posted, where GetMessage would block.
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

TEST_F(PaletteManagerTest, ACaptionDragSnapsBesideAnotherPaletteAndKeepsTheSize)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* dragged = m->GroupsInUse()[0];
    const RECT toolbox = m->Toolbox()->ScreenFrame();
    const RECT before = dragged->ScreenFrame();
    // A drag shifts the frame by as much as the pointer moves. The target is therefore the grab
    // point plus the difference between the wanted corner and the present one.
    const POINT from = CaptionPoint(dragged);
    // Drop it with its left edge 8 pixels right of the toolbox, 5 pixels below its top.
    const POINT to{from.x + (toolbox.right + 8 - before.left),
                   from.y + (toolbox.top + 5 - before.top)};
    Drag(from, to);
    // The drop was 8 pixels right of the toolbox and 5 below its top. Snapping pulls the group 7
    // pixels left, to just beside the toolbox, and 5 up to line the tops up. It must move the
    // frame without stretching it, hence the size checks.
    const RECT after = dragged->ScreenFrame();
    EXPECT_EQ(after.left, toolbox.right + 1);
    EXPECT_EQ(after.top, toolbox.top);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// The pointer ends 3000 pixels to the right, far outside the 1000-pixel window. Such a drag is
// dropped altogether; the group is not pushed against the edge.
TEST_F(PaletteManagerTest, ADragReleasedOutsideTheMainWindowDoesNotMove)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* dragged = m->GroupsInUse()[0];
    const RECT before = dragged->ScreenFrame();
    const POINT from = CaptionPoint(dragged);
    Drag(from, POINT{from.x + 3000, from.y});
    EXPECT_EQ(dragged->ScreenFrame().left, before.left);
}

}  // namespace

namespace {

POINT TabPoint(const PaletteGroupWindow* group, std::size_t index)
{
    // Tab rectangles are in the group's client coordinates, while injected input takes screen
    // points. The middle is a good grab point as long as the tabs do not overlap.
    const RECT tab = group->TabRect(index);
    POINT at{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(group->Handle(), &at);
    return at;
}

// Follows one pane through a click, a drag out and a drag back. The owner pointer, the group list
// and the front pane have to agree after each step, since a pane belongs to one group at a time.
TEST_F(PaletteManagerTest, TabsDraggedOutMakeGroupsAndDroppedOnOthersJoinThem)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* first = m->GroupsInUse()[0];
    PalettePane* styles = m->FindPalettePane(kStylesPane);
    ASSERT_EQ(first->Panes()[0], styles);
    // A short press on the back tab only brings it to the front.
    const POINT tab = TabPoint(first, 0);
    // A movement of 4 and 3 pixels is still below the drag threshold, so it counts as a click. It
    // also leaves Styles in front, which is the state the next drag starts from.
    Drag(tab, POINT{tab.x + 4, tab.y + 3});
    EXPECT_EQ(first->FrontPane(), styles);
    EXPECT_EQ(m->GroupsInUse().size(), 3u);
    // Dragged far away from every group: a new group there takes it.
    Drag(tab, POINT{tab.x - 400, tab.y + 300});
    // The new group is added at the end of the list. Its left edge is the old group's shifted by
    // the same 400 pixels as the pointer, so the pane appears to travel with the mouse.
    ASSERT_EQ(m->GroupsInUse().size(), 4u);
    PaletteGroupWindow* made = m->GroupsInUse()[3];
    EXPECT_EQ(made->Kind(), 103);
    EXPECT_TRUE(made->IsVisible());
    EXPECT_EQ(made->FrontPane(), styles);
    EXPECT_EQ(styles->owner, made);
    EXPECT_EQ(first->TabCount(), 1u);
    EXPECT_EQ(made->Frame().left, first->Frame().left - 400);
    // Dropped onto the first group again: it joins it, and the emptied group is kept for reuse.
    const RECT target = first->ScreenFrame();
    // The release point lies 40 pixels below the frame's top, inside the first group, and that
    // makes the drop a join. The emptied group leaves the list of those in use but is not
    // destroyed, so the pointer kept in made is still valid below.
    Drag(TabPoint(made, 0), POINT{(target.left + target.right) / 2, target.top + 40});
    EXPECT_EQ(styles->owner, first);
    EXPECT_EQ(first->FrontPane(), styles);
    EXPECT_EQ(m->GroupsInUse().size(), 3u);
    EXPECT_FALSE(made->IsVisible());
    EXPECT_EQ(m->GetPaletteGroup(), made) << "the next group reuses the emptied one";
}

}  // namespace

namespace {

POINT Center(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(POINT at)
{
    // Moves the clock on so that two calls in a row stay two single clicks instead of joining into
    // a double click.
    lc::win::AdvanceClock(2000);
    lc::win::InjectClick(at);
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void DoubleClick(POINT at)
{
    // The clock is advanced before the first click but not between the two, so both fall on the
    // same spot within the double-click time.
    lc::win::AdvanceClock(2000);
    lc::win::InjectClick(at);
    lc::win::InjectClick(at);
    MSG msg{};
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

SIZE SizeOf(const RECT& r)
{
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Walks through the size states: 0 is collapsed to the tab strip, 2 the fit size and 3 the user's
// own size. State 1, a pane's own collapsed size, needs a pane that has one and is tested further
// down.
TEST_F(PaletteManagerTest, TheFrontTabsDoubleClickAndTheZoomBoxCollapseAndRestoreTheGroup)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    PalettePane* front = group->FrontPane();
    const SIZE collapsed = group->CollapsedSize();
    EXPECT_EQ(group->SizeState(), 2u) << "a new group has its fit size";
    // The user's size, then collapsed and back to it by double clicks on the front tab.
    group->ApplySize(SIZE{260, 200}, true);
    // Applying a size with true as the second argument records it as the user's size for the front
    // pane, which is what the later double click goes back to.
    EXPECT_EQ(front->sizeState, 3u);
    EXPECT_EQ(front->userSize.cx, 260);
    DoubleClick(TabPoint(group, 1));
    EXPECT_EQ(SizeOf(group->Frame()).cy, collapsed.cy);
    EXPECT_EQ(front->sizeState, 0u);
    EXPECT_FALSE(group->SizeGripShown());
    // The pane's window stays in existence and is moved to the left of the screen instead of being
    // hidden, so a negative right edge is the sign to look for.
    RECT pane{};
    GetWindowRect(front->Handle(), &pane);
    EXPECT_LT(pane.right, 0) << "the pane is parked out of view";
    DoubleClick(TabPoint(group, 1));
    EXPECT_EQ(SizeOf(group->Frame()).cx, 260);
    EXPECT_EQ(SizeOf(group->Frame()).cy, 200);
    EXPECT_EQ(front->sizeState, 3u);
    EXPECT_TRUE(group->SizeGripShown());

    // The zoom box: the user size goes to the fit size, the fit size collapses, a collapsed
    // group comes back at the fit size.
    SIZE fit{};
    ASSERT_TRUE(group->FitSize(&fit));
    const struct {
        std::uint32_t state;
        LONG height;
    } cycle[] = {{2, fit.cy}, {0, collapsed.cy}, {2, fit.cy}};
    // The run starts at the user's size, state 3. The zoom box goes from there to 2, then 0, then
    // 2 again, and does not return to the user's 200 pixels. The box is looked up afresh in each
    // round because it moves with the frame.
    for (const auto& step : cycle) {
        Click(Center(group->CaptionBoxRect(PaletteWindow::kHitZoomBox)));
        EXPECT_EQ(group->SizeState(), step.state);
        EXPECT_EQ(SizeOf(group->Frame()).cy, step.height);
    }
}

TEST_F(PaletteManagerTest, CloseBoxesHideThePalettes)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    // CaptionBoxRect answers in screen coordinates, so its middle can be clicked without
    // conversion, unlike the tab and grip rectangles.
    Click(Center(group->CaptionBoxRect(PaletteWindow::kHitCloseBox)));
    EXPECT_FALSE(group->IsVisible());
    EXPECT_FALSE(IsPaletteVisible(kColorsPane));
    // The toolbox with a publication current (its close box works disabled as well).
    NotifyPalettesOfMode(kModePubCurrent);
    Click(Center(m->Toolbox()->CaptionBoxRect(PaletteWindow::kHitCloseBox)));
    EXPECT_FALSE(m->Toolbox()->IsVisible());
    EXPECT_EQ(IsPaletteShown(1), 0);
    // The toolbox has no zoom box: the place is its caption.
    RECT r = m->Toolbox()->ScreenFrame();
    const POINT zoom = Center(m->Toolbox()->CaptionBoxRect(PaletteWindow::kHitZoomBox));
    // The spot where other palettes have their zoom box must hit-test as plain caption here, so
    // that pressing it drags the toolbox. The message is sent directly, which also works on a
    // window that has just been hidden.
    EXPECT_EQ(SendMessageA(m->Toolbox()->Handle(), WM_NCHITTEST, 0, MAKELPARAM(zoom.x, zoom.y)),
              HTCAPTION);
    EXPECT_GT(r.right, zoom.x);
}

// Drags the grip twice, once outward within the limits and once far past the lower limits. In both
// cases the frame must stop at a size the front pane can record.
TEST_F(PaletteManagerTest, TheSizeGripResizesTheGroupToTheUsersSizeNoNarrowerThanThePaneMinimum)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    const SIZE before = SizeOf(group->Frame());
    // Puts the group at a known place with enough room to the right and below for the grip to
    // travel.
    group->SetFrame(RECT{100, 100, 100 + before.cx, 100 + before.cy});
    ASSERT_TRUE(group->SizeGripShown());
    POINT grip = Center(group->SizeGripRect());
    ClientToScreen(group->Handle(), &grip);
    Drag(grip, POINT{grip.x + 60, grip.y + 40});
    EXPECT_EQ(SizeOf(group->Frame()).cx, before.cx + 60);
    EXPECT_EQ(SizeOf(group->Frame()).cy, before.cy + 40);
    EXPECT_EQ(group->FrontPane()->sizeState, 3u);
    EXPECT_EQ(group->FrontPane()->userSize.cx, before.cx + 60);
    RECT pane{};
    GetClientRect(group->FrontPane()->Handle(), &pane);
    RECT client{};
    GetClientRect(group->Handle(), &client);
    EXPECT_EQ(pane.bottom, client.bottom - group->TabHeight()) << "the pane follows";
    // Far to the left and up: no narrower than the pane minimum, no lower than the strip.
    grip = Center(group->SizeGripRect());
    ClientToScreen(group->Handle(), &grip);
    // Moving 300 pixels inward asks for less than nothing. The width stops at the pane minimum,
    // while the height may shrink until the strip alone is left. A pane area of no height is the
    // collapsed state, hence size state 0 instead of 3.
    Drag(grip, POINT{grip.x - 300, grip.y - 300});
    GetClientRect(group->Handle(), &client);
    EXPECT_EQ(client.right, PaletteGroupWindow::kMinPaneWidth);
    EXPECT_EQ(client.bottom, group->TabHeight());
    EXPECT_EQ(group->SizeState(), 0u);
}

// A press on a tab, the button held: the message of the press taken, the tracking run.
PaletteGroupWindow::TabPress HoldTab(PaletteGroupWindow* group, std::size_t index,
                                     DWORD* held)
{
    // Calls the tab tracking directly and measures how long it holds on. The press is put in so
    // that the button counts as down, then its message is taken away; dispatched, it would start
    // the group's own handling and the tracking would run twice.
    lc::win::AdvanceClock(2000);
    const POINT at = TabPoint(group, index);
    lc::win::InjectMouseMove(at);
    lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, at);
    // The press taken from the queue as the group's message loop would, not handled.
    MSG msg{};
    // The filter removes mouse messages only, so paints and other messages stay queued for their
    // windows.
    while (PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    const DWORD began = GetTickCount();
    const auto press = group->TrackTab(group->Panes()[index], at);
    *held = GetTickCount() - began;
    // Lets the button go even if the tracking ended because of a release, and clears the queue
    // again, so that the next case starts with the button up.
    lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, at);
    while (PeekMessageA(&msg, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    return press;
}

TEST_F(PaletteManagerTest, ATabHeldStillBecomesADragAfterItsDelay)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    ASSERT_EQ(group->FrontPane(), group->Panes()[1]);
    struct Case {
        const char* what;
        std::size_t tab;
        bool releasedSoon;
        PaletteGroupWindow::TabPress press;
        DWORD atLeast;
        DWORD below;
    };
    // A held front tab turns into a drag after at least 112 ms and a back tab after at least 450
    // ms. The longer wait leaves time for a click that only selects the back tab. The upper bounds
    // tell the two delays apart.
    const Case cases[] = {
        {"the front tab held", 1, false, PaletteGroupWindow::TabPress::Drag, 112, 450},
        {"a back tab held", 0, false, PaletteGroupWindow::TabPress::Drag, 450, 700},
        {"a back tab released before its delay", 0, true, PaletteGroupWindow::TabPress::Click, 0,
         450},
    };
    for (const Case& c : cases) {
        // Static because the idle driver below captures nothing and has to reach both values. They
        // are assigned anew for every case.
        static bool release = false;
        static POINT at{};
        release = c.releasedSoon;
        at = TabPoint(group, c.tab);
        // The release comes while the tracking waits.
        lc::win::SetIdleDriver([] {
            // True tells the waiting code that new input has arrived, false that there is none.
            // Clearing the flag first makes the release happen once per case.
            if (!release)
                return false;
            release = false;
            lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, at);
            return true;
        });
        DWORD held = 0;
        EXPECT_EQ(HoldTab(group, c.tab, &held), c.press) << c.what;
        EXPECT_GE(held, c.atLeast) << c.what;
        EXPECT_LT(held, c.below) << c.what;
        // The driver would otherwise keep running in whatever waits next, in this test or a later
        // one.
        lc::win::SetIdleDriver({});
    }
    EXPECT_EQ(group->FrontPane(), group->Panes()[1]) << "tracking alone selects nothing";
}

TEST_F(PaletteManagerTest, TheDragOutlineIsInvertedOverThePalettesAndGoneWhenDrawnAgain)
{
    // The main window keeps its children out of its own drawing, as the program's does.
    SetWindowLongA(m_main, GWL_STYLE, GetWindowLongA(m_main, GWL_STYLE) | WS_CLIPCHILDREN);
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    const RECT over = group->ScreenFrame();   // an outline on the group's own edges
    // A window device context covers the frame as well as the client area, which is needed to read
    // the outline on the group's outer edge. Column 1 lies on the outline and column 20 well
    // inside it.
    HDC dc = GetWindowDC(group->Handle());
    const COLORREF before = GetPixel(dc, 1, 30);
    const COLORREF within = GetPixel(dc, 20, 30);
    // Drawing inverts the pixels, so the same call with the same rectangle takes the outline away
    // again. Whoever draws it must repeat the exact rectangle before moving on, or traces stay on
    // the screen.
    group->DrawDragOutline(over);
    EXPECT_NE(GetPixel(dc, 1, 30), before) << "drawn over the palette";
    EXPECT_EQ(GetPixel(dc, 20, 30), within) << "only a frame";
    group->DrawDragOutline(over);
    EXPECT_EQ(GetPixel(dc, 1, 30), before);
    ReleaseDC(group->Handle(), dc);
    EXPECT_NE(GetWindowLongA(m_main, GWL_STYLE) & WS_CLIPCHILDREN, 0)
        << "the main window's style is as it was";
}

}  // namespace

namespace {

// What the palettes were told by the text and colour tables during a switch, in order.
std::vector<std::string>& Told()
{
    // A function-local static, so that the service entries, which are lambdas without captures,
    // can write to it. It lasts for the whole run and has to be cleared before each comparison.
    static std::vector<std::string> told;
    return told;
}

TEST_F(PaletteManagerTest, ASwitchIntoAPublicationWithAWindowReloadsItsPalettesListsInOrder)
{
    servicetest::RegisterQuietServices();
    TextServices text = servicetest::QuietText();
    text.rebindStyleNameList = [](HSTORELIST names) {
        Told().push_back("styles " + std::to_string(names));
    };
    ColorServices color = servicetest::QuietColor();
    color.reloadColorList = [](HSTORELIST colors) {
        Told().push_back("colours " + std::to_string(colors));
        return lc::kNoErr;
    };
    color.bindLayersPalette = [](HSTORE store, std::int16_t layers) {
        Told().push_back("layers " + std::to_string(store) + " " + std::to_string(layers));
    };
    // The tools' table names button 3 for the host's tool state 12.
    ToolsServices tools = NeutralTools();
    tools.toolboxButtonOfState = [](std::int16_t state) {
        return static_cast<std::int16_t>(state == 12 ? 3 : 0);
    };
    ASSERT_EQ(RegisterServices(text), lc::kNoErr);
    ASSERT_EQ(RegisterServices(color), lc::kNoErr);
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);

    PaletteHost host;
    host.mainWindow = m_main;
    // Static for the same reason as the log: the host's callback captures nothing.
    static std::int16_t tool = 12;
    host.toolState = [] { return tool; };
    PaletteManager* m = CreatePaletteManager(host);
    m->Settings() = PaletteSettings{};
    ASSERT_EQ(m->CreatePalettes(), 0);
    m->ShowPalettesAfterStartup();

    // The publication entered: a window, its style names, colours and layers.
    std::vector<std::uint8_t> entered(kDocumentStateSize), left(kDocumentStateSize);
    {
        // The change object is confined to this block, so the edit is finished before the switch
        // below stores the publication.
        CurrentPubChange change;
        change->windowParts.window = m_main;
        change->tempListHandles[kTempStyleNames] = 77;
        change->tempListHandles[kTempColorArray] = 88;
        change->colors = 5;
        change->store = 9;
        change->settings.layerListId = 4;
    }
    // A quiet switch with nothing coming in is used here just to store the prepared publication in
    // the buffer. The current state is then reset so that the cases start from an empty one.
    SwitchDocumentState(0, entered.data(), nullptr, 1);
    *CurrentPubChange() = DocumentState{};

    struct Case {
        const char* what;
        std::int16_t quiet;
        std::vector<std::string> told;
        int button;
    };
    // The loud case traces every value set above: style names 77, colours 88, tool state 12 shown
    // as button 3, then store 9 with layer list 4. The order of the log is part of the check. The
    // quiet case loads the same publication and reports nothing.
    const Case cases[] = {
        {"quiet: nothing reloaded", 1, {}, 1},
        {"a window: styles, colours, the tool, layers", 0,
         {"styles 77", "colours 88", "layers 9 4"}, 3},
    };
    for (const Case& c : cases) {
        Told().clear();
        // Starts each case from button 1, so that finding 3 afterwards proves the switch set it.
        SetToolboxButton(1);
        SwitchDocumentState(0, left.data(), entered.data(), c.quiet);
        EXPECT_EQ(Told(), c.told) << c.what;
        EXPECT_EQ(GetToolboxButton(), c.button) << c.what;
        // Goes back quietly, which stores the entered publication again for the next case without
        // adding to the log.
        SwitchDocumentState(0, entered.data(), left.data(), 1);
    }
    // No window: nothing reloaded. A window and no lists: only the layers palette is told.
    Told().clear();
    std::vector<std::uint8_t> bare(kDocumentStateSize);
    SwitchDocumentState(0, left.data(), bare.data(), 0);
    EXPECT_TRUE(Told().empty()) << "no window";
    CurrentPubChange()->windowParts.window = m_main;
    // Keeps a publication that has a window but no style or colour list. Entering it loudly must
    // skip both lists, yet the layers palette is still told, with store 0 and list 0.
    std::vector<std::uint8_t> windowOnly(kDocumentStateSize);
    SwitchDocumentState(0, windowOnly.data(), bare.data(), 1);
    SwitchDocumentState(0, bare.data(), windowOnly.data(), 0);
    EXPECT_EQ(Told(), std::vector<std::string>{"layers 0 0"});
    UnregisterAllServices();
}

// The toolbox shows the button the tools' table names for a state (the table itself is the
// tools'); a state no button shows changes nothing.
TEST_F(PaletteManagerTest, AToolStateShowsTheButtonTheToolsNameForIt)
{
    Start();
    servicetest::RegisterQuietServices();
    ToolsServices tools = NeutralTools();
    tools.toolboxButtonOfState = [](std::int16_t state) {
        return static_cast<std::int16_t>(state >= 2 && state <= 29 ? state / 2 : 0);
    };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    for (const std::int16_t state : {2, 7, 12, 29}) {
        SetToolboxButton(1);
        ShowToolStateInToolbox(state);
        EXPECT_EQ(GetToolboxButton(), state / 2) << state;
    }
    SetToolboxButton(8);
    for (const std::int16_t other : {0, 1, 30, -3})
        ShowToolStateInToolbox(other);
    EXPECT_EQ(GetToolboxButton(), 8) << "other states change nothing";
    UnregisterAllServices();
}

}  // namespace

namespace {

// A pane as the list palettes are: its own title, size limits and palette menu, and what it
// was told.
class TestPane : public PalettePane {
public:
    // The mode flags contain just the no-publication mode, so a test can disable the pane by
    // sending that one mode. Until a mode is sent the pane is enabled.
    TestPane(std::int16_t id, std::string title, PaneSizeLimits limits = {})
        : PalettePane(id, std::move(title), 0, kModeNoPub), m_limits(limits)
    {
    }
    [[nodiscard]] PaneSizeLimits SizeLimits() const override { return m_limits; }
    // Counts the calls made before the menu opens, which is where a real pane would set its items'
    // states.
    void UpdatePaletteMenu() override { ++updates; }
    void DoPaletteCommand(UINT command) override { commands.push_back(command); }
    int updates = 0;
    std::vector<UINT> commands;

private:
    PaneSizeLimits m_limits;
};

// Test panes joined to a group as back tabs, taken out again before they go.
class GroupWithPanes {
public:
    explicit GroupWithPanes(PaletteGroupWindow* group) : m_group(group) {}
    // The group holds plain pointers to these panes, so the tabs must go before the vector frees
    // them. The helper is a local of the test, and the group still exists at that point because
    // the manager goes down later, in TearDown.
    ~GroupWithPanes()
    {
        for (auto& pane : m_panes)
            m_group->RemovePaneTab(pane.get());
    }
    TestPane* Add(std::string title, PaneSizeLimits limits = {})
    {
        // Ids run from -10 downward, clear of the real panes' -1 to -5, and differ within one
        // helper.
        m_panes.push_back(std::make_unique<TestPane>(
            static_cast<std::int16_t>(-10 - static_cast<int>(m_panes.size())), std::move(title),
            limits));
        TestPane* pane = m_panes.back().get();
        // The view has to exist before the tab is added. The returned pointer stays valid while
        // more panes are added, since the vector moves its owning pointers and not the panes.
        EXPECT_TRUE(pane->CreateView(m_group->Handle()));
        m_group->AddPaneTab(pane);
        return pane;
    }

private:
    PaletteGroupWindow* m_group;
    std::vector<std::unique_ptr<TestPane>> m_panes;
};

TEST_F(PaletteManagerTest, LongTitlesOverlapTheTabsButNeverCoverTheFrontOne)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    GroupWithPanes panes(group);
    panes.Add("A palette with a long title");
    TestPane* middle = panes.Add("Another long palette title");
    panes.Add("The last long palette title");
    ASSERT_EQ(group->SelectPaneTab(middle), 0);
    // The group starts with two tabs and gets three more, so the pane in the middle has index 3.
    // Its long title and its neighbours' need more width than the strip has, which forces the tabs
    // to overlap.
    const std::vector<TabSlot> slots = group->TabSlots();
    ASSERT_EQ(slots.size(), 5u);
    RECT client{};
    GetClientRect(group->Handle(), &client);
    EXPECT_EQ(group->TabRect(4).right, client.right - kMenuButtonWidth)
        << "the last tab ends at the menu button";
    const std::size_t front = 3;
    for (std::size_t i = 1; i < slots.size(); ++i)
        EXPECT_LT(slots[i - 1].x, slots[i].x) << "tab " << i << " in order";
    EXPECT_GT(slots[4].x, slots[3].x) << "overlapping";
    // Tab 4 begins before the title of tab 3 ends. The front tab therefore has to win the hit test
    // in the shared part, as the loop below checks pixel by pixel.
    EXPECT_LT(slots[4].x, slots[3].x + slots[3].textWidth) << "under the front tab";
    // Every pixel of the front tab's title is the front tab's; a click on it keeps it in
    // front, a click on a back tab's uncovered part brings that one forward.
    for (LONG x = slots[front].x + 6; x < slots[front].x + slots[front].textWidth + 6; ++x)
        ASSERT_EQ(group->HitTab(POINT{x, 8}), middle) << x;
    // Two pixels in from the first tab's left edge is a part no other tab covers; the tab's middle
    // may already lie under its neighbour.
    POINT at{slots[0].x + 2, 8};
    ClientToScreen(group->Handle(), &at);
    Click(at);
    EXPECT_EQ(group->FrontPane(), group->Panes()[0]);
    EXPECT_EQ(group->HitTab(Center(group->MenuButtonRect())), nullptr)
        << "the menu button is no tab";
}

TEST_F(PaletteManagerTest, TheFrontPanesSizeLimitsSizeTheGroupAndItsGrip)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    GroupWithPanes panes(group);
    // The frame needed around a pane of no size: the borders, and in height the caption and tab
    // strip too. Subtracting it from a frame size gives the pane area, as in 210 - border.cx.
    const SIZE border = PaletteWindow::FrameSizeForClient(0, group->TabHeight());
    struct Case {
        const char* what;
        PaneSizeLimits limits;
        RECT before;   // the group's frame before the pane comes to the front
        SIZE pane;     // its pane area after
        LONG top;      // its frame's top after
        bool grip;
    };
    // The main window's client area is 1000 x 700.
    const Case cases[] = {
        {"raised to the least size", {true, {250, 150}, {720, 2000}}, {300, 100, 510, 216},
         {250, 150}, 100, true},
        {"lowered to the greatest size", {true, {168, 0}, {190, 60}}, {300, 100, 600, 400},
         {190, 60}, 100, true},
        {"a least width under 168 counts as 168", {true, {20, 0}, {40, 2000}},
         {300, 100, 400, 216}, {168, 116 - border.cy}, 100, true},
        {"docked at the bottom it grows upward", {true, {168, 200}, {720, 2000}},
         {300, 580, 510, 697}, {210 - border.cx, 200}, 697 - 200 - border.cy, true},
        {"a pane the user may not resize hides the grip", {false, {168, 0}, {720, 2000}},
         {300, 100, 510, 216}, {210 - border.cx, 116 - border.cy}, 100, false},
    };
    for (const Case& c : cases) {
        TestPane* pane = panes.Add(c.what, c.limits);
        // The frame is set while another pane is in front; the limits of the new pane take effect
        // when it is selected on the next line.
        group->SetFrame(c.before);
        ASSERT_EQ(group->SelectPaneTab(pane), 0);
        RECT client{};
        GetClientRect(group->Handle(), &client);
        EXPECT_EQ(client.right, c.pane.cx) << c.what;
        EXPECT_EQ(client.bottom - group->TabHeight(), c.pane.cy) << c.what;
        EXPECT_EQ(group->Frame().top, c.top) << c.what;
        EXPECT_EQ(group->SizeGripShown(), c.grip) << c.what;
        RECT shown{};
        GetClientRect(pane->Handle(), &shown);
        EXPECT_EQ(shown.right, c.pane.cx) << c.what << ": the pane fills the area";
    }
    // The grip's drag stops at the greatest size.
    TestPane* small = panes.Add("small", PaneSizeLimits{true, {168, 40}, {220, 90}});
    group->SetFrame(RECT{300, 100, 500, 200});
    ASSERT_EQ(group->SelectPaneTab(small), 0);
    POINT grip = Center(group->SizeGripRect());
    ClientToScreen(group->Handle(), &grip);
    // A drag of 200 pixels both ways would ask for about 400 x 300; the pane area stops at its
    // greatest size, 220 x 90.
    Drag(grip, POINT{grip.x + 200, grip.y + 200});
    RECT client{};
    GetClientRect(group->Handle(), &client);
    EXPECT_EQ(client.right, 220);
    EXPECT_EQ(client.bottom - group->TabHeight(), 90);
    // A collapsed group stays collapsed when a pane comes to the front.
    group->ToggleCollapsed();
    ASSERT_EQ(group->SizeState(), 0u);
    // The least height of 300 would normally enlarge the group. While it is collapsed the limit is
    // not applied, otherwise switching tabs would open it.
    TestPane* tall = panes.Add("tall", PaneSizeLimits{true, {168, 300}, {720, 2000}});
    ASSERT_EQ(group->SelectPaneTab(tall), 0);
    EXPECT_EQ(group->SizeState(), 0u);
}

TEST_F(PaletteManagerTest, TheMenuButtonOpensTheFrontPanesMenuDisabledWhileThePaneIs)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    GroupWithPanes panes(group);
    TestPane* pane = panes.Add("Menu");
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 31, "New...");
    AppendMenuA(menu, MF_STRING, 32, "Options...");
    pane->SetPaletteMenu(menu);
    ASSERT_EQ(group->SelectPaneTab(pane), 0);
    POINT button = Center(group->MenuButtonRect());
    ClientToScreen(group->Handle(), &button);

    // Enabled: the choice reaches the pane.
    ASSERT_TRUE(pane->IsEnabled());
    UINT stateSeen = 0;
    // The popup menu is modal, so its answer must be queued before the click. The responder plays
    // the user: it reads the item's state while the menu is open and returns the command chosen.
    lc::win::PushModalResponder(lc::win::ModalKind::PopupMenu,
                                [&](const lc::win::ModalCall& call) -> LRESULT {
                                    EXPECT_EQ(call.menu, menu);
                                    stateSeen = GetMenuState(call.menu, 32, MF_BYCOMMAND);
                                    return 32;
                                });
    Click(button);
    EXPECT_EQ(pane->updates, 1);
    EXPECT_EQ(stateSeen & MF_GRAYED, 0u);
    EXPECT_EQ(pane->commands, (std::vector<UINT>{32}));
    EXPECT_EQ(group->FrontPane(), pane) << "the button is no tab";

    // Disabled: every item is greyed and a choice of one does nothing.
    pane->UpdateVisibilityForMode(kModeNoPub, ModeContext{});
    ASSERT_FALSE(pane->IsEnabled());
    lc::win::PushModalResponder(lc::win::ModalKind::PopupMenu,
                                [&](const lc::win::ModalCall& call) -> LRESULT {
                                    stateSeen = GetMenuState(call.menu, 31, MF_BYCOMMAND);
                                    return 31;
                                });
    Click(button);
    EXPECT_EQ(pane->updates, 2);
    EXPECT_NE(stateSeen & MF_GRAYED, 0u);
    EXPECT_EQ(pane->commands.size(), 1u);
    // A pane without a menu opens none.
    ASSERT_EQ(group->SelectPaneTab(m->FindPalettePane(kColorsPane)), 0);
    // No responder is queued here, and none is left over from before, so a menu that opened now
    // would have no answer.
    Click(button);
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::PopupMenu), 0u);
}

TEST_F(PaletteManagerTest, ADraggedTabShowsItsShapeAndTheGroupUnderItIsHighlighted)
{
    SetWindowLongA(m_main, GWL_STYLE, GetWindowLongA(m_main, GWL_STYLE) | WS_CLIPCHILDREN);
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    // The tab-shaped outline: the tab on top of the pane area.
    const RECT tab = group->TabRect(1);
    const RECT area = group->ScreenPaneArea();
    POINT origin{0, 0};
    ClientToScreen(group->Handle(), &origin);
    // The shape is in screen coordinates, so the helper below subtracts the client origin to
    // compare it with the tab rectangle. Points 2 and 3 are the tab's top corners, and 6 is the
    // lower right corner of the pane area.
    const std::vector<POINT> shape = group->TabDragShape(1);
    ASSERT_EQ(shape.size(), 8u);
    const auto local = [&](std::size_t i) {
        return POINT{shape[i].x - origin.x, shape[i].y - origin.y};
    };
    EXPECT_EQ(local(2).x, tab.left);
    EXPECT_EQ(local(2).y, 1);
    EXPECT_EQ(local(3).x, tab.right);
    // The slant goes down at 45 degrees and therefore moves right by as much as it drops. The tab
    // starts at y = 1, so a strip ending at 16 adds 15 pixels.
    EXPECT_EQ(local(4).x, tab.right + tab.bottom - 1) << "the slant";
    EXPECT_EQ(local(4).y, tab.bottom);
    EXPECT_EQ(shape[6].x, area.right);
    EXPECT_EQ(shape[6].y, tab.bottom + origin.y + (area.bottom - area.top));

    // The highlight: a 3-pixel inverted frame around the pane area, over the pane, gone when
    // drawn again.
    const HWND pane = group->FrontPane()->Handle();
    HDC dc = GetDC(pane);
    const LONG y = (area.bottom - area.top) / 2;
    const LONG x = 0;
    std::vector<COLORREF> before;
    for (LONG dx = 0; dx < 5; ++dx)
        before.push_back(GetPixel(dc, x + dx, y));
    group->HighlightDropTarget();
    // Columns 0 to 2 belong to the 3-pixel frame and must change; columns 3 and 4 lie inside it
    // and must not. The second call below inverts the same pixels back.
    for (LONG dx = 0; dx < 5; ++dx) {
        if (dx < 3)
            EXPECT_NE(GetPixel(dc, x + dx, y), before[dx]) << dx;
        else
            EXPECT_EQ(GetPixel(dc, x + dx, y), before[dx]) << dx;
    }
    group->HighlightDropTarget();
    for (LONG dx = 0; dx < 5; ++dx)
        EXPECT_EQ(GetPixel(dc, x + dx, y), before[dx]) << dx;
    ReleaseDC(pane, dc);
}

TEST_F(PaletteManagerTest, ADisabledToolboxStillMovesByItsCaptionButTakesNoButtonClicks)
{
    int told = 0;
    // The host's callback captures nothing, so it reaches the counter through a static pointer
    // that is set anew at the start of the test.
    static int* toldAt = nullptr;
    toldAt = &told;
    PaletteHost host;
    host.mainWindow = m_main;
    host.toolboxClick = [](std::int16_t) { ++*toldAt; };
    PaletteManager* m = CreatePaletteManager(host);
    ASSERT_EQ(m->CreatePalettes(), 0);
    m->ShowPalettesAfterStartup();
    ToolboxWindow* toolbox = m->Toolbox();
    ASSERT_FALSE(toolbox->IsEnabled()) << "no publication";
    const RECT before = toolbox->ScreenFrame();
    const POINT from = CaptionPoint(toolbox);
    // A disabled palette still has to be movable, so the frame follows the pointer by exactly 200
    // and 150 pixels. The click on button 5 afterwards changes no selection and does not reach the
    // host.
    Drag(from, POINT{from.x + 200, from.y + 150});
    EXPECT_EQ(toolbox->ScreenFrame().left, before.left + 200);
    EXPECT_EQ(toolbox->ScreenFrame().top, before.top + 150);
    POINT button = Center(ToolboxWindow::ButtonRect(5));
    ClientToScreen(toolbox->Handle(), &button);
    Click(button);
    EXPECT_EQ(toolbox->SelectedButton(), 1);
    EXPECT_EQ(told, 0);
    Click(Center(toolbox->CaptionBoxRect(PaletteWindow::kHitCloseBox)));
    EXPECT_FALSE(toolbox->IsVisible()) << "its close box hides it";
}

}  // namespace

namespace {

TEST_F(PaletteManagerTest, ATabDraggedAboveTheMainWindowsTopIsCancelledACaptionDragIsNot)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* first = m->GroupsInUse()[0];
    first->SetFrame(RECT{300, 200, 300 + SizeOf(first->Frame()).cx,
                         200 + SizeOf(first->Frame()).cy});
    PalettePane* styles = first->Panes()[0];
    POINT client{0, 0};
    ClientToScreen(m_main, &client);
    const POINT tab = TabPoint(first, 0);
    // The height between the new group's top and the pointer. Released at 2 + depth / 2 below the
    // main window's top, the group would start 2 - depth + depth / 2 from it: with a depth of 20
    // that is 8 pixels above. The check for more than 10 makes sure it is really outside.
    const LONG depth = tab.y - first->ScreenFrame().top;
    ASSERT_GT(depth, 10);
    // Released a few pixels below the main window's top: the new group's caption would lie
    // above it, so nothing happens.
    Drag(tab, POINT{tab.x - 200, client.y + 2 + depth / 2});
    EXPECT_EQ(styles->owner, first);
    EXPECT_EQ(m->GroupsInUse().size(), 3u);
    // Deep enough, the new group lies inside.
    Drag(tab, POINT{tab.x - 200, client.y + 2 + depth + 1});
    ASSERT_EQ(m->GroupsInUse().size(), 4u);
    EXPECT_EQ(styles->owner, m->GroupsInUse()[3]);
    EXPECT_GE(styles->owner->ScreenFrame().top, client.y + 2);
    // A caption drag to the same height is not limited so: the group moves.
    const POINT caption = CaptionPoint(first);
    const LONG top = first->ScreenFrame().top;
    // The same height is allowed for a caption drag, because the palette already exists and the
    // rule concerns where a new group may appear.
    Drag(caption, POINT{caption.x, client.y + 3});
    EXPECT_LT(first->ScreenFrame().top, top);
}

// A pane that answers its own sizes and notes what its group tells it.
class SizedPane : public PalettePane {
public:
    SizedPane(std::int16_t id, std::string title, SIZE fit, bool hasFit, std::string* log)
        : PalettePane(id, std::move(title), 0, 0), m_fit(fit), m_hasFit(hasFit), m_log(log)
    {
    }
    [[nodiscard]] SIZE DefaultSize() const override { return SIZE{230, 90}; }
    // The size is filled in even when the answer is false, so the caller has to go by the result
    // and not by the size.
    [[nodiscard]] bool FitSize(SIZE* size) const override
    {
        *size = m_fit;
        return m_hasFit;
    }
    // Activation is logged as + and deactivation as -, followed by the title. Panes may share one
    // log, which shows the order across them.
    void Activate() override { *m_log += "+" + Title(); }
    void Deactivate() override { *m_log += "-" + Title(); }

private:
    SIZE m_fit;
    bool m_hasFit;
    // Borrowed from the test, which must keep the string alive longer than the panes.
    std::string* m_log;
};

TEST_F(PaletteManagerTest, TheZoomBoxTakesTheFrontPanesFitSizeNoLargerThanTheMainWindow)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    std::string log;
    const SIZE strip = PaletteWindow::FrameSizeForClient(0, group->TabHeight());
    // The main window's client area is 1000 x 700.
    const struct {
        const char* what;
        SIZE fit;
        bool hasFit;
        SIZE zoomed;   // the frame after the zoom box
        std::uint32_t state;
    } cases[] = {
        {"the pane's fit size", {250, 150}, true, {250 + strip.cx, 150 + strip.cy}, 2},
        {"no taller than the main window", {300, 5000}, true, {300 + strip.cx, 696}, 2},
        {"without a fit size it collapses", {0, 0}, false, {260, strip.cy}, 0},
    };
    std::vector<std::unique_ptr<SizedPane>> panes;
    for (const auto& c : cases) {
        panes.push_back(std::make_unique<SizedPane>(
            static_cast<std::int16_t>(-20 - static_cast<int>(panes.size())), c.what, c.fit,
            c.hasFit, &log));
        SizedPane* pane = panes.back().get();
        ASSERT_TRUE(pane->CreateView(group->Handle()));
        group->AddPaneTab(pane);
        // 260 x 200 matches none of the fit sizes, so the group counts as sized by the user, state
        // 3, and a single click on the zoom box moves it on to the fit size.
        group->SetFrame(RECT{300, 0, 560, 200});
        ASSERT_EQ(group->SelectPaneTab(pane), 0);
        ASSERT_EQ(group->SizeState(), 3u) << c.what;
        Click(Center(group->CaptionBoxRect(PaletteWindow::kHitZoomBox)));
        EXPECT_EQ(SizeOf(group->Frame()).cx, c.zoomed.cx) << c.what;
        EXPECT_EQ(SizeOf(group->Frame()).cy, c.zoomed.cy) << c.what;
        EXPECT_EQ(group->SizeState(), c.state) << c.what;
    }
    // Collapsed, a double click on the front tab opens a pane the user never sized at its
    // default size.
    DoubleClick(TabPoint(group, group->TabCount() - 1));
    EXPECT_EQ(SizeOf(group->Frame()).cx, 230 + strip.cx);
    EXPECT_EQ(SizeOf(group->Frame()).cy, 90 + strip.cy);
    for (auto& pane : panes)
        group->RemovePaneTab(pane.get());
}

TEST_F(PaletteManagerTest, PanesAreActivatedAndDeactivatedAsTheFrontTabChanges)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* first = m->GroupsInUse()[0];
    PaletteGroupWindow* second = m->GroupsInUse()[1];
    std::string log;
    SizedPane a(-30, "A", SIZE{208, 112}, true, &log);
    SizedPane b(-31, "B", SIZE{208, 112}, true, &log);
    ASSERT_TRUE(a.CreateView(first->Handle()));
    ASSERT_TRUE(b.CreateView(first->Handle()));
    first->AddPaneTab(&a);
    first->AddPaneTab(&b);
    EXPECT_EQ(log, "") << "a tab added at the back is not in front";
    ASSERT_EQ(first->SelectPaneTab(&a), 0);
    ASSERT_EQ(first->SelectPaneTab(&a), 0);
    EXPECT_EQ(log, "+A") << "once, however often it is selected";
    ASSERT_EQ(first->SelectPaneTab(&b), 0);
    // The log was not cleared, so the first +A is still in it. The old pane is deactivated before
    // the new one is activated; the other order would have two panes active for a moment.
    EXPECT_EQ(log, "+A-A+B");
    // The front pane moved into another group: it leaves this one's front, the next tab
    // comes forward here, and it comes to the front there.
    log.clear();
    // Colors or Styles comes forward in the first group, not A, as a +A would show in the log.
    // Those panes log nothing, so just B leaving one front and reaching the other is recorded.
    m->MovePane(&b, second);
    EXPECT_EQ(log, "-B+B");
    EXPECT_EQ(second->FrontPane(), &b);
    log.clear();
    // Both tabs are taken out before the panes, which are locals here, go out of scope; the groups
    // would otherwise keep pointers to them.
    first->RemovePaneTab(&a);
    second->RemovePaneTab(&b);
    EXPECT_EQ(log, "-B") << "a back tab removed is not deactivated";
}

TEST_F(PaletteManagerTest, TheTabStripDrawsInThePaletteFontAtItsSizeInPoints)
{
    PaletteHost host;
    host.mainWindow = m_main;
    static const char kGulim[] = "\xb1\xbc\xb8\xb2";   // the palette font's face name
    host.fontName = kGulim;
    // The manager alone is enough: the font comes from the host's face name and the strings, and
    // no palette has to be made.
    CreatePaletteManager(host);
    const struct {
        const char* what;
        std::vector<lc::ResStringItem> strings;
        LONG height;   // pixels at 96 to the inch
    } cases[] = {
        {"8 points without the size strings", {}, -11},
        {"the second size when the size is 0", {{0, 11752, "10"}, {0, 11753, "0"}}, -13},
        {"the size before the second size", {{0, 11752, "10"}, {0, 11753, "12"}}, -16},
    };
    // Points become pixels at 96 / 72: 8 points give 10.7, rounded to 11, 10 give 13.3, rounded to
    // 13, and 12 give 16. The height is negative because Windows then takes it as the character
    // height. String 11753 holds the size and 11752 the one used when that is 0.
    for (const auto& c : cases) {
        lc::testres::ScopedResourceModule resources;
        ASSERT_EQ(resources.LoadContent(lc::ResContent{949, c.strings, {}}), lc::kNoErr);
        for (const bool bold : {false, true}) {
            const LOGFONTA font = PaletteLogFont(bold);
            EXPECT_STREQ(font.lfFaceName, kGulim) << c.what;
            EXPECT_EQ(font.lfHeight, c.height) << c.what;
            EXPECT_EQ(font.lfWeight, bold ? FW_BOLD : FW_NORMAL) << c.what;
        }
    }
    // Filled with values that cannot be the answer, so the checks show that the function wrote to
    // both. Null can be passed for what the caller does not need.
    char name[kPaletteFaceNameSize] = "x";
    std::int16_t size = -1;
    GetPaletteFontSpec(name, &size, nullptr);
    EXPECT_STREQ(name, kGulim);
    EXPECT_EQ(size, 0);
    DestroyPaletteManager();
    GetPaletteFontSpec(name, nullptr, nullptr);
    EXPECT_STREQ(name, "") << "no manager, no name: the default face";
}

TEST_F(PaletteManagerTest, ATabsOutlineAndItsFrameShowTheirSharedEdgesOnce)
{
    SetWindowLongA(m_main, GWL_STYLE, GetWindowLongA(m_main, GWL_STYLE) | WS_CLIPCHILDREN);
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    // Hidden so that the probes read the bare main window and not the palette lying over it.
    group->Show(false);
    POINT origin{0, 0};
    ClientToScreen(m_main, &origin);
    // A frame and a tab shape whose bottom and right edges are the same.
    const RECT frame{origin.x + 100, origin.y + 100, origin.x + 300, origin.y + 250};
    const std::vector<POINT> tab{{frame.left + 1, frame.top + 20}, {frame.left + 40, frame.top + 20},
                                 {frame.left + 40, frame.top + 4}, {frame.left + 80, frame.top + 4},
                                 {frame.left + 95, frame.top + 20}, {frame.right, frame.top + 20},
                                 {frame.right, frame.bottom}, {frame.left + 1, frame.bottom}};
    const RECT box{frame.left, frame.top, frame.right, frame.bottom};
    HDC dc = GetDC(m_main);
    // In order: the shared bottom edge, the shared right edge, the frame's left edge and the top
    // of the tab. The ends 250 and 300 are exclusive, so the probes sit one pixel before them.
    const POINT probes[] = {{200, 249}, {299, 200}, {100, 200}, {160, 104}};
    std::vector<COLORREF> before;
    for (const POINT p : probes)
        before.push_back(GetPixel(dc, p.x, p.y));
    const std::vector<std::vector<POINT>> shapes{
        tab, {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom},
              {box.left, box.bottom}}};
    // Both shapes go in with one call. Inverting them one after the other would flip a shared edge
    // twice and make it vanish, so the pixels of all shapes must be gathered first and inverted
    // once.
    group->DrawOutlineShapes(shapes, 2, RGB(129, 129, 129));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NE(GetPixel(dc, probes[i].x, probes[i].y), before[i])
            << "edge at " << probes[i].x << "," << probes[i].y << " shows";
    group->DrawOutlineShapes(shapes, 2, RGB(129, 129, 129));
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(GetPixel(dc, probes[i].x, probes[i].y), before[i]) << "gone again";
    ReleaseDC(m_main, dc);
}

}  // namespace

namespace {

// A pane as the real ones are: made by its registered maker, with a collapsed size of its own,
// laying out its view and taking its mouse input.
class WorkingPane : public PalettePane {
public:
    WorkingPane(std::int16_t id, std::string title, std::uint16_t modeFlags, SIZE collapsed)
        : PalettePane(id, std::move(title), 0, modeFlags), m_collapsed(collapsed)
    {
    }
    // Answering true gives the pane a collapsed size of its own. Collapsing then leads to size
    // state 1 with that height instead of state 0 with the strip alone.
    [[nodiscard]] bool CollapsedSize(SIZE* size) const override
    {
        *size = m_collapsed;
        return true;
    }
    void LayOut(SIZE area) override { laidOut.push_back(area); }
    // Claims every mouse message as handled but records left presses alone. The points arrive in
    // the pane's own coordinates.
    bool HandleMouse(UINT message, POINT at, WPARAM) override
    {
        if (message == WM_LBUTTONDOWN)
            presses.push_back(at);
        return true;
    }
    std::vector<SIZE> laidOut;
    std::vector<POINT> presses;

private:
    SIZE m_collapsed;
};

std::unique_ptr<PalettePane> MakeWorkingPane(std::int16_t id, std::string title,
                                             std::uint16_t modeFlags)
{
    return std::make_unique<WorkingPane>(id, std::move(title), modeFlags, SIZE{208, 40});
}

TEST_F(PaletteManagerTest, TheTabStripIsAsHighAsItsStringSays)
{
    const struct {
        const char* what;
        std::vector<lc::ResStringItem> strings;
        LONG height;
    } cases[] = {
        {"16 without the string", {}, 16},
        {"the string's height", {{0, 11754, "22"}}, 22},
        {"0 is no height", {{0, 11754, "0"}}, 16},
        {"nor is a negative one", {{0, 11754, "-4"}}, 16},
    };
    for (const auto& c : cases) {
        lc::testres::ScopedResourceModule resources;
        ASSERT_EQ(resources.LoadContent(lc::ResContent{949, c.strings, {}}), lc::kNoErr);
        EXPECT_EQ(GetPaletteTabHeight(), c.height) << c.what;
        // Started after the strings are loaded, and destroyed at the end of the round, so that
        // each case builds its groups with its own height.
        PaletteManager* m = Start();
        PaletteGroupWindow* group = m->GroupsInUse()[0];
        EXPECT_EQ(group->TabHeight(), c.height) << c.what;
        // The front pane starts below the strip; collapsed, only the strip shows.
        POINT pane{0, 0};
        // Maps the pane's top left corner into the group's client area, where its y is the height
        // of everything above the pane.
        MapWindowPoints(group->FrontPane()->Handle(), group->Handle(), &pane, 1);
        EXPECT_EQ(pane.y, c.height) << c.what;
        EXPECT_EQ(group->CollapsedSize().cy, PaletteWindow::FrameSizeForClient(0, c.height).cy)
            << c.what;
        EXPECT_EQ(group->MenuButtonRect().bottom, c.height - 1) << c.what;
        DestroyPaletteManager();
    }
}

TEST_F(PaletteManagerTest, APaneWithACollapsedSizeZoomsAndDoubleClicksThroughSizeStateOne)
{
    PaletteManager* m = Start();
    PaletteGroupWindow* group = m->GroupsInUse()[0];
    WorkingPane pane(-40, "P", 0, SIZE{208, 40});
    ASSERT_TRUE(pane.CreateView(group->Handle()));
    group->AddPaneTab(&pane);
    ASSERT_EQ(group->SelectPaneTab(&pane), 0);
    const LONG tab = group->TabHeight();
    // The fit size is a pane of 208 x 112 and the collapsed one 208 x 40, each with the tab strip
    // and the frame added.
    const SIZE fit = PaletteWindow::FrameSizeForClient(208, 112 + tab);
    const SIZE collapsed = PaletteWindow::FrameSizeForClient(208, 40 + tab);
    group->ApplySize(SIZE{300, 220}, true);
    ASSERT_EQ(pane.sizeState, 3u);
    const struct {
        const char* what;
        bool zoomBox;   // else a double click on the front tab
        SIZE frame;
        std::uint32_t state;
    } steps[] = {
        {"the zoom box: the user's size to the fit size", true, fit, 2},
        {"the fit size to the pane's collapsed size", true, collapsed, 1},
        {"the collapsed size back to the fit size", true, fit, 2},
        {"a double click: the fit size to the collapsed size", false, collapsed, 1},
        {"and back to the user's size", false, {300, 220}, 3},
        {"the user's size collapses keeping the user's width", false, {300, collapsed.cy}, 1},
        {"and comes back", false, {300, 220}, 3},
    };
    for (const auto& step : steps) {
        // The zoom box moves with the frame's right edge.
        if (step.zoomBox)
            Click(Center(group->CaptionBoxRect(PaletteWindow::kHitZoomBox)));
        else
            DoubleClick(TabPoint(group, group->TabCount() - 1));
        EXPECT_EQ(SizeOf(group->Frame()).cx, step.frame.cx) << step.what;
        EXPECT_EQ(SizeOf(group->Frame()).cy, step.frame.cy) << step.what;
        EXPECT_EQ(pane.sizeState, step.state) << step.what;
        RECT r{};
        GetWindowRect(pane.Handle(), &r);
        EXPECT_EQ(r.right < 0, step.state == 1) << step.what << ": parked while collapsed";
    }
    group->RemovePaneTab(&pane);
}

TEST_F(PaletteManagerTest, RegisteredPanesAreMadeByTheirMakersTheOthersByTheBase)
{
    EXPECT_EQ(RegisterPaneFactory(3, &MakeWorkingPane), kErrNoSuchPalette);
    EXPECT_EQ(RegisterPaneFactory(0, &MakeWorkingPane), kErrNoSuchPalette);
    EXPECT_EQ(RegisterPaneFactory(-6, &MakeWorkingPane), kErrNoSuchPalette);
    ASSERT_EQ(RegisterPaneFactory(kLayersPane, &MakeWorkingPane), lc::kNoErr);
    PaletteManager* m = Start();
    auto* layers = dynamic_cast<WorkingPane*>(m->FindPalettePane(kLayersPane));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->ModeFlags(), 1806);
    EXPECT_EQ(layers->Title(), "Layers");
    EXPECT_EQ(layers->owner, m->GroupsInUse()[1]);
    // Compares the exact type. A dynamic_cast would not do, since it also succeeds for a derived
    // pane.
    for (std::int16_t id : {kColorsPane, kStylesPane, kMastersPane, kHyperlinksPane})
        EXPECT_EQ(typeid(*m->FindPalettePane(id)), typeid(PalettePane)) << id;
    DestroyPaletteManager();

    // A maker that makes nothing, or a pane of another id, refuses the pane: start-up fails.
    for (PaneFactory bad : {
             // The manager checks what a maker returns: first nothing at all, then a pane that
             // calls itself Colors although Layers was asked for. Either would leave lookups by id
             // wrong, so creation answers -1.
             PaneFactory{[](std::int16_t, std::string, std::uint16_t) {
                 return std::unique_ptr<PalettePane>();
             }},
             PaneFactory{[](std::int16_t, std::string title, std::uint16_t flags) {
                 return MakeWorkingPane(kColorsPane, std::move(title), flags);
             }},
         }) {
        ASSERT_EQ(RegisterPaneFactory(kLayersPane, bad), lc::kNoErr);
        PaletteHost host;
        host.mainWindow = m_main;
        // Start() expects creation to succeed, so the failing start is spelled out here.
        PaletteManager* failing = CreatePaletteManager(host);
        failing->Settings() = PaletteSettings{};
        EXPECT_EQ(failing->CreatePalettes(), -1);
        DestroyPaletteManager();
    }
}

TEST_F(PaletteManagerTest, APaneLaysOutItsViewAndTakesTheMouseOnlyWhileEnabled)
{
    ASSERT_EQ(RegisterPaneFactory(kLayersPane, &MakeWorkingPane), lc::kNoErr);
    PaletteManager* m = Start();
    auto* layers = dynamic_cast<WorkingPane*>(m->FindPalettePane(kLayersPane));
    ASSERT_NE(layers, nullptr);
    PaletteGroupWindow* group = layers->owner;
    // The layers pane sits in the second group, hidden at start. A group's kind serves as its
    // palette number, and the group must be on screen to receive the clicks below.
    ASSERT_EQ(SetPaletteShown(group->Kind(), 1), lc::kNoErr);
    m->BroadcastPaletteMode(kModeLayoutView);

    layers->laidOut.clear();
    group->ApplySize(SIZE{320, 260}, true);
    RECT client{};
    GetClientRect(group->Handle(), &client);
    ASSERT_FALSE(layers->laidOut.empty()) << "the new size is laid out";
    EXPECT_EQ(layers->laidOut.back().cx, client.right);
    EXPECT_EQ(layers->laidOut.back().cy, client.bottom - group->TabHeight());
    // A frame the window system sets (a group shown again at its kept size) is laid out too.
    layers->laidOut.clear();
    RECT frame{};
    GetWindowRect(group->Handle(), &frame);
    // Resizes the window from outside, past the group's own sizing function. The pane has to be
    // laid out from the window's size change, or its view would keep the old size.
    SetWindowPos(group->Handle(), 0, 0, 0, frame.right - frame.left, frame.bottom - frame.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetClientRect(group->Handle(), &client);
    ASSERT_FALSE(layers->laidOut.empty()) << "the window system's new size is laid out";
    EXPECT_EQ(layers->laidOut.back().cy, client.bottom - group->TabHeight());

    RECT pane{};
    GetWindowRect(layers->Handle(), &pane);
    const POINT at{pane.left + 30, pane.top + 20};
    Click(at);
    ASSERT_EQ(layers->presses.size(), 1u);
    EXPECT_EQ(layers->presses[0].x, 30);
    EXPECT_EQ(layers->presses[0].y, 20);
    // The story editor's mode disables the layers pane: a click does not reach it, and it
    // stays disabled when it moves to another group.
    m->BroadcastPaletteMode(kModeStoryEditor);
    // The group has not moved since the last click, so the same point still lies over the pane;
    // the count staying at 1 shows that the click was kept from it.
    Click(at);
    EXPECT_EQ(layers->presses.size(), 1u);
    // Moving the pane gives its view a new parent. The disabled state must go along with it and
    // last until the next mode that allows the pane.
    m->MovePane(layers, m->GroupsInUse()[0]);
    EXPECT_FALSE(IsWindowEnabled(layers->Handle()));
    m->BroadcastPaletteMode(kModeLayoutView);
    EXPECT_TRUE(IsWindowEnabled(layers->Handle()));
}

TEST_F(PaletteManagerTest, RefreshPalettesRunsTheRegisteredStepsInOrderForALiveStore)
{
    static std::string log;
    const struct {
        PaletteRefreshStep step;
        void (*entry)();
    } steps[] = {
        {PaletteRefreshStep::Additions, [] { log += "A"; }},
        {PaletteRefreshStep::Masters, [] { log += "M"; }},
        {PaletteRefreshStep::Layers, [] { log += "L"; }},
        {PaletteRefreshStep::ControlPalette, [] { log += "P"; }},
        {PaletteRefreshStep::Colors, [] { log += "C"; }},
        {PaletteRefreshStep::Hyperlinks, [] { log += "H"; }},
    };
    // Registered in the order A, M, L, P, C, H, but run as H, C, P, L, M, A: the order belongs to
    // the refresh itself and not to the registrations.
    for (const auto& s : steps)
        ASSERT_EQ(RegisterPaletteRefresh(s.step, s.entry), lc::kNoErr);
    // The count of steps is one past the last valid step and must be refused with an error.
    EXPECT_EQ(RegisterPaletteRefresh(static_cast<PaletteRefreshStep>(kPaletteRefreshSteps),
                                     [] { log += "?"; }),
              kErrBadRefreshStep);
    PaletteManager* m = Start();
    log.clear();
    RefreshPalettes();
    EXPECT_EQ(log, "") << "no publication store";

    STOREDESC desc;
    ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
    HSTORE store = 0;
    const lc::ErrCode created = FSCreateStore(&desc, &store);
    // Freed before the result is checked, so that a failed creation does not leave the description
    // behind.
    FreeStoreDesc(&desc);
    ASSERT_EQ(created, lc::kNoErr);
    CurrentPubChange()->store = store;
    // A general refresh (mode 0) with no tool state disables the master pages pane.
    m->BroadcastPaletteMode(kModeLayoutView);
    ASSERT_TRUE(m->FindPalettePane(kMastersPane)->IsEnabled());
    RefreshPalettes();
    // The letters stand for the steps' names, with P for the control palette. The refresh also
    // sends mode 0, which is why the masters pane enabled just above is off afterwards.
    EXPECT_EQ(log, "HCPLMA");
    EXPECT_FALSE(m->FindPalettePane(kMastersPane)->IsEnabled());
    // The control palette hidden: its step is left out. The palettes' service entry that the
    // rest of the program calls is the same refresh.
    ASSERT_EQ(SetPaletteShown(2, 0), lc::kNoErr);
    ASSERT_EQ(RegisterPaletteServices(), lc::kNoErr);
    const PaletteServices* palettes = nullptr;
    ASSERT_EQ(GetServices(&palettes), lc::kNoErr);
    log.clear();
    palettes->refreshPalettes();
    EXPECT_EQ(log, "HCLMA");
    UnregisterAllServices();
    EXPECT_EQ(FSCloseStore(store, 1), lc::kNoErr);
}

}  // namespace
