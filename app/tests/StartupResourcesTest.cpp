// The start-up resources: screen classes, the palette and icon fonts, the window classes and
// the registered message, the globals set from the locale and the cursor set.
#include "app/StartupResources.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "tools/ToolState.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/WindowChildren.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Start-up writes process-wide state: its globals, the handle and ruler metrics and the screen's
// configuration. SetUp starts from blank globals, and TearDown sets all of these again so that no
// test sees another's values.
class StartupResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
        AppStartupGlobals() = StartupGlobals{};
    }
    void TearDown() override
    {
        // Released before the globals are blanked, while they still hold handles such as the icon
        // font's.
        ReleaseStartupResources();
        AppStartupGlobals() = StartupGlobals{};
        SetHandleMetrics(6, 3);
        SetPubWindowMetrics(PubWindowMetrics{});
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
        lc::IgnoreCode(lc::win::SetScreenConfig(lc::win::ScreenConfig{}), "the default screen");
    }
    // Takes effect on the globals only when ReadDisplayCaps runs afterwards. A failing ASSERT here
    // leaves this helper, not the test that called it.
    static void UseDpi(int dpi)
    {
        lc::win::ScreenConfig screen;
        screen.dpi = dpi;
        ASSERT_EQ(lc::win::SetScreenConfig(screen), lc::kNoErr);
    }
    static std::string String(std::uint16_t id)
    {
        char text[257] = {};
        lc::GetResString(0, id, text, sizeof text);
        return text;
    }
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
};

// Follows the start-up order: the display is read first, because the palette font's name, the icon
// font's height and the cursor group all vary with the resolution.
TEST_F(StartupResourcesTest, ScreenResolutionDecidesClassFontsAndCursors)
{
    struct Case {
        int dpi;
        std::int16_t size, resolutionClass;
        std::uint16_t paletteFontString;
        std::int16_t cursorGroup;
        LONG iconFontHeight;
    };
    // The rows sit on both sides of each limit: the class goes from 1 to 2 between 87 and 88 dpi
    // and from 2 to 3 between 121 and 122. The font string and cursor group change elsewhere,
    // between 96 and 120. The icon font's height fits 30 at 96 dpi, scaled and rounded: 72 dpi
    // gives 22.5, so 23, and 144 gives 45.
    const Case cases[] = {
        {72, 3, 1, 10055, 200, 23},  {87, 3, 1, 10055, 200, 27},  {88, 5, 2, 10055, 200, 28},
        {96, 5, 2, 10055, 200, 30},  {120, 5, 2, 10101, 300, 38}, {121, 5, 2, 10101, 300, 38},
        {122, 7, 3, 10101, 300, 38}, {144, 7, 3, 10101, 300, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        UseDpi(c.dpi);
        ReadDisplayCaps();
        // A reference, so the checks below also see what the later calls write.
        const StartupGlobals& globals = AppStartupGlobals();
        EXPECT_EQ(globals.display.pixelsPerInchY, c.dpi);
        EXPECT_TRUE(globals.display.colour);
        EXPECT_EQ(globals.display.resolutionSize, c.size);
        EXPECT_EQ(globals.display.resolutionClass, c.resolutionClass);
        EXPECT_EQ(HandleSize(), c.size) << "the selection handles";
        // Half the size rounded down: 3, 5 and 7 give 1, 2 and 3.
        EXPECT_EQ(HandleOffset(), c.size / 2);
        LoadPaletteFontName();
        EXPECT_EQ(std::string(globals.paletteFontName), String(c.paletteFontString));
        ASSERT_EQ(InstallIconFont(), lc::kNoErr);
        LOGFONTA font{};
        ASSERT_NE(GetObjectA(globals.iconFont, sizeof font, &font), 0);
        EXPECT_STREQ(font.lfFaceName, "Orrin Icon Font");
        EXPECT_EQ(font.lfHeight, c.iconFontHeight);
        EXPECT_EQ(font.lfCharSet, 32);
        InitAppGlobals();
        EXPECT_EQ(globals.cursorGroup, c.cursorGroup);
    }
}

TEST_F(StartupResourcesTest, CellMetricsAreMeasuredOnlyWithThePaletteFont)
{
    ReadDisplayCaps();
    LoadPaletteFontName();
    ASSERT_EQ(InstallIconFont(), lc::kNoErr);
    std::int16_t p1[2], p2[2], p3[2], p4[2], p5[2];
    GetPaletteCellMetrics(p1, p2, p3, p4, p5);
    // Lower limits rather than exact sizes, because these cells are measured from the font. The
    // fixed sizes are checked further down.
    EXPECT_GE(p2[0], 16);
    EXPECT_GE(p2[1], 18);
    EXPECT_GT(p3[0], 0);
    EXPECT_GE(p3[0], p3[1]);
    EXPECT_EQ(p4[0], 7);
    // The publication window's rulers are as thick.
    EXPECT_EQ(GetPubWindowMetrics().rulerThickness, p2[0]);
    EXPECT_EQ(GetPubWindowMetrics().rulerWidth, p2[1]);

    // Without the name (no resource library) the cells keep their fixed sizes.
    lc::SetResourceModules(0, 0);
    // The name is loaded again after the modules are cleared; the name from the first half would
    // otherwise still be in the globals.
    LoadPaletteFontName();
    ASSERT_EQ(InstallIconFont(), lc::kNoErr);
    // Null is accepted for the pairs that the caller does not want.
    GetPaletteCellMetrics(p1, p2, nullptr, p4, nullptr);
    EXPECT_EQ(p1[0], 12);
    EXPECT_EQ(p1[1], 17);
    EXPECT_EQ(p2[0], 11);
    EXPECT_EQ(p2[1], 18);
    EXPECT_EQ(p4[0], 7);
    // The ruler takes its thickness from the cell but not below 16, so a cell of 11 gives 16. The
    // width of 18 is taken over as it is.
    EXPECT_EQ(GetPubWindowMetrics().rulerThickness, 16) << "at least 16";
    EXPECT_EQ(GetPubWindowMetrics().rulerWidth, 18);
    InitAppGlobals();
    // With no library the cursor group is 100, not the 200 or 300 that the resolution would
    // choose.
    EXPECT_EQ(AppStartupGlobals().cursorGroup, 100);
}

TEST_F(StartupResourcesTest, FirstInstanceRegistersTheClassesAndTheMessage)
{
    const char* const classes[] = {"OrrinPTClass",      "OrrinRulerClass",  "OrrinTabRulerClass",
                                   "OrrinIconButton",   "OrrinRule",        "OrrinLeafcraftText",
                                   "OrrinMultiColumn"};
    // The 0 stands for no earlier instance, which makes this call register the classes. The 1 is
    // the instance they are registered for and looked up under below.
    ASSERT_TRUE(RegisterAppClasses(0, 1));
    const UINT message = AppStartupGlobals().postMessage;
    EXPECT_NE(message, 0u);
    // Registering the same name again returns the same number, which shows which name the stored
    // message came from.
    EXPECT_EQ(message, RegisterWindowMessageA("LC_POST_MSG"));
    for (const char* name : classes) {
        WNDCLASSA wc{};
        EXPECT_TRUE(GetClassInfoA(1, name, &wc)) << name;
    }
    WNDCLASSA text{};
    ASSERT_TRUE(GetClassInfoA(1, "OrrinLeafcraftText", &text));
    EXPECT_EQ(text.style, 0x4003u);
    EXPECT_EQ(text.cbWndExtra, 2);
    // A window of one of the classes can be made (a dialog template names them).
    const HWND rule = CreateWindowExA(0, "OrrinRule", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
    EXPECT_NE(rule, 0u);
    // The window has to go before the classes do: Windows does not unregister a class while a
    // window of it exists.
    DestroyWindow(rule);

    UnregisterAppClasses();
    for (const char* name : classes) {
        WNDCLASSA wc{};
        EXPECT_FALSE(GetClassInfoA(1, name, &wc)) << name;
    }
}

TEST_F(StartupResourcesTest, SecondInstanceRegistersOnlyTheMessage)
{
    // A nonzero first argument means an earlier instance is running, so the classes are left
    // alone. The message is still registered, as every instance needs its number.
    ASSERT_TRUE(RegisterAppClasses(7, 1));
    EXPECT_NE(AppStartupGlobals().postMessage, 0u);
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(1, "OrrinPTClass", &wc));
    EXPECT_FALSE(AppStartupGlobals().classesRegistered);
}

TEST_F(StartupResourcesTest, AClassThatCannotBeRegisteredFailsAndLeavesNoneBehind)
{
    // Takes one of the class names in advance, so that registration fails at that class. Whatever
    // had been registered by then must be removed again, which the two lookups below check.
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = "OrrinRule";
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_FALSE(RegisterAppClasses(0, 1));
    WNDCLASSA wc{};
    EXPECT_FALSE(GetClassInfoA(1, "OrrinPTClass", &wc));
    EXPECT_FALSE(GetClassInfoA(1, "OrrinIconButton", &wc));
    EXPECT_FALSE(AppStartupGlobals().classesRegistered);
}

TEST_F(StartupResourcesTest, GlobalsFollowTheLocale)
{
    struct Case {
        bool metric;
        std::int16_t language;
        std::int16_t units[5];
        std::int16_t spacing;
    };
    // The last two rows share their units under different languages, while the spacing changes
    // from 2 to 5 with language 18.
    const Case cases[] = {
        {true, 12, {567, 283, 113, 113, 283}, 2},
        {false, 14, {720, 360, 144, 144, 360}, 2},
        {false, 18, {720, 360, 144, 144, 360}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The locale's fields are set by hand, since InitAppGlobals works from the globals. It can
        // be called again for each case and overwrites the earlier values.
        AppStartupGlobals().localeMetric = c.metric;
        AppStartupGlobals().localeLanguage = c.language;
        InitAppGlobals();
        EXPECT_EQ(0, std::memcmp(AppStartupGlobals().unitConstants, c.units, sizeof c.units));
        EXPECT_EQ(AppStartupGlobals().spacingConstant, c.spacing);
    }
    const StartupGlobals& globals = AppStartupGlobals();
    // This slot must hold the system's own wait cursor; the loop below asks only that no slot is
    // empty.
    EXPECT_EQ(globals.cursors[kAppWaitCursorIndex], LoadCursorA(0, MAKEINTRESOURCEA(IDC_WAIT)));
    for (HCURSOR cursor : globals.cursors)
        EXPECT_NE(cursor, 0u);
    // InitAppGlobals also makes the first cursor of the set the current one.
    EXPECT_EQ(GetCursor(), globals.cursors[0]);
    EXPECT_EQ(globals.scrollArrowWidth, GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(StartupResourcesTest, ThePublicationGlobalsStartAsWithNoPublicationOpen)
{
    // What a publication left behind: its settings, page, master and window, another drawing
    // table and a tool of the layout.
    {
        CurrentPubChange change;
        *change = DocumentState{};
        // The one setting here that has to survive; the fields set below must all return to zero.
        std::strcpy(change->settings.languageDirectory, "/opt/lang/ko/");
        change->settings.horizontalUnit = 3;
        change->page.id = 4;
        change->master.kind = 7;
        change->windowParts.window = 0x1234;
    }
    // Static, so that the table stays valid for as long as its pointer is installed.
    static const SegDrawProcTable printing{};
    SetSegDrawProcs(&printing);
    CurrentToolState() = 6;

    InitAppGlobals();

    const DocumentState& state = CurrentPub();
    EXPECT_STREQ(state.settings.languageDirectory, "/opt/lang/ko/");
    // The records are packed: their fields are compared as values, never bound by reference.
    EXPECT_EQ(+state.settings.horizontalUnit, 0);
    EXPECT_EQ(+state.page.id, 0);
    EXPECT_EQ(+state.master.kind, 0);
    EXPECT_EQ(+state.windowParts.window, 0u);
    // SetSegDrawProcs returns the table it replaces, so null here shows that InitAppGlobals had
    // already taken `printing` out.
    EXPECT_EQ(SetSegDrawProcs(nullptr), nullptr);   // the screen's table
    // The layout's tool, 6, has been replaced by the starting value 1.
    EXPECT_EQ(CurrentToolState(), 1);
    *CurrentPubChange() = DocumentState{};
}

}  // namespace
