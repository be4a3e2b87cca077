/*
 * Checks how a view command becomes a stored view kind, a reduction in 256ths (256 is 100 %, 512
 * is 50 %) and a transform centred on a page point. The fixture builds a three-page publication
 * with a known page, pasteboard and window, so the expected reductions can be worked out by hand.
 * Commands write the kind to the current page's record and the reduction to the current transform,
 * and the tests read both back. Service tables and window hooks are replaced where a test has to
 * supply a selection or count calls. The publication must exist before its settings are changed,
 * and the window before a fit is measured.
 */
#include "view/ViewSize.h"

#include "view/ViewTransform.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// The publication window: an 800 x 600 client at 96 dpi, without rulers and scroll bars. The
// fit area is 792 x 594 pixels, 11880 x 8910 twips.
HWND MakePubWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ViewSizeTestPub";
    RegisterClassA(&wc);
    const HWND window = CreateWindowExA(0, wc.lpszClassName, "pub", WS_POPUP, 0, 0, 800, 600, 0,
                                        0, 0, nullptr);
    // The fits are measured from the window recorded here, so resizing this window later changes
    // what GetViewScale answers.
    CurrentPubChange()->windowParts.window = window;
    return window;
}

class ViewSizeTest : public testing::Test {
protected:
    // The publication comes first because the settings are changed in it. The window manager is
    // reset before the window is made, so the new handle belongs to the state the test runs in.
    void SetUp() override
    {
        ASSERT_EQ(m_pub.BuildPaged({.pages = 3}), lc::kNoErr);
        ASSERT_NE(CurrentPub().store, 0u);
        {
            CurrentPubChange change;
            // Clearing the options turns facing pages off, so a spread fit measures one page until
            // a test sets kDefaultsFacingPages.
            change->settings.options = 0;
            change->settings.rightPage = ShortRect(0, 0, 12240, 15840);    // letter
            // The pasteboard is 60000 x 35000 twips, which is 4000 pixels wide at 100 % and 96
            // dpi. Its width decides the pasteboard fit.
            change->settings.pasteboardLimit = ShortRect(-30000, -10000, 30000, 25000);
        }
        lc::win::ResetWindowManager();
        m_window = MakePubWindow();
        ASSERT_NE(m_window, 0u);
        // A reduction of 32 is 800 %. Custom reductions below it are raised to it.
        SetMinViewReduction(32);
    }
    // The hooks and the recorded window handle are cleared so that nothing from this test stays in
    // the shared state once the window manager has been reset.
    void TearDown() override
    {
        SetViewWindowHooks(ViewWindowHooks{});
        CurrentPubChange()->windowParts = PubWindowParts{};
        lc::win::ResetWindowManager();
    }

    // Reads the kind from the bytes of the current page's record as a little-endian 16-bit value,
    // so a test sees what was stored and not only what the transform shows.
    static std::int16_t PageKind()
    {
        return static_cast<std::int16_t>(lc::LoadLE16(PageBytes(CurrentPub().page) +
                                                      kPageViewKindAt));
    }
    // Reads the kind of each page from the publication's page list in the store, a separate place
    // from the current page's bytes that PageKind reads.
    static std::vector<std::int16_t> StoredKinds()
    {
        std::vector<std::int16_t> kinds;
        HSTORELIST pages = 0;
        EXPECT_EQ(FSOpenList(CurrentPub().store, CurrentPub().settings.pageListId, 0, &pages),
                  lc::kNoErr);
        // The loop has no count to go by; it ends at the first index for which FSLockElement
        // returns null.
        for (std::int32_t i = 0;; ++i) {
            const std::uint8_t* record = FSLockElement(pages, i, 0);
            if (!record)
                break;
            kinds.push_back(static_cast<std::int16_t>(lc::LoadLE16(record + kPageViewKindAt)));
        }
        lc::IgnoreCode(FSCloseList(pages), "read only");
        return kinds;
    }

    PubFixture m_pub;
    HWND m_window = 0;
};

// The reduction is in 256ths of actual size and grows as the view shrinks: 25 % is 256 x 4 = 1024,
// 200 % is 128, and 75 % is 341.33 cut to 341.
struct ZoomCase {
    std::uint16_t command;
    std::uint16_t flags;
    std::int16_t kind;
    std::int16_t reduction;
    const char* what;
};
// A fit takes the larger of the two reductions needed. For the page, the height gives 15840 x 256
// / 8910 = 455 and the width only 263. For the pasteboard, the width gives 60000 x 256 / 11880 =
// 1292 and the height 1005.
constexpr ZoomCase kZoomCases[] = {
    {kCmdViewActualSize, 0, kViewActual, 256, "actual size"},
    {kCmdViewFitWindow, 0, kViewFitSpread, 455, "fit in window: the page's height decides"},
    {kCmdViewFitWindow, kViewCmdOption, kViewFitPasteboard, 1292, "with option: pasteboard"},
    {kCmdViewPasteboard, 0, kViewFitPasteboard, 1292, "the whole pasteboard"},
    {kCmdView25, 0, kView25, 1024, "25 %"},
    {kCmdView50, 0, kView50, 512, "50 %"},
    {kCmdView75, 0, kView75, 341, "75 %"},
    {kCmdViewActual, 0, kViewActual, 256, "100 %"},
    {kCmdView200, 0, kView200, 128, "200 %"},
    {kCmdView200, kViewCmdOption, kView400, 64, "200 % with option: 400 %"},
    {kCmdView400, 0, kView400, 64, "400 %"},
};

TEST_F(ViewSizeTest, ZoomCommandsSetTheirReductions)
{
    for (const ZoomCase& c : kZoomCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ApplyViewCommand(c.command, c.flags), lc::kNoErr);
        // A command has two effects, and both are checked: the kind kept with the page and the
        // reduction in force in the transform.
        EXPECT_EQ(PageKind(), c.kind);
        EXPECT_EQ(CurrentViewTransform().zoom, c.reduction);
    }
    EXPECT_EQ(ApplyViewCommand(2313, 0), lc::kErrRefused) << "not a zoom command";
}

// The result is the kind from which a zoom step is counted, not the kind the step reaches. From a
// size between two fixed ones, the kind on the far side is chosen, so that one step lands on the
// next fixed size in the wanted direction.
TEST_F(ViewSizeTest, ZoomStepsCountFromTheNearestFixedKind)
{
    SetMinViewReduction(40);
    struct Case {
        std::int16_t kind, percent, direction, expect;
        const char* what;
    };
    // Despite its name, percent holds a reduction in 256ths: 300 is about 85 %, 2000 about 13 %
    // and 50 is 512 %. Direction 1 steps in and 2 steps out. The two fit kinds pass 0, so their
    // reduction has to come from the fit itself: 1292 for the pasteboard, and 455, about 56 %, for
    // the spread.
    const Case cases[] = {
        {kView50, 0, 1, kView50, "a fixed kind is its own"},
        {kViewCustom, 256, 2, kViewActual, "a custom 100 % is actual size"},
        {kViewCustom, 300, 2, kViewActual, "out from 85 %: a step out reaches 75 %"},
        {kViewCustom, 300, 1, kView75, "in from 85 %: a step in reaches 100 %"},
        {kViewCustom, 2000, 1, kViewFitPasteboard, "in from below 25 %: a step in reaches 25 %"},
        {kViewCustom, 2000, 2, kView25, "out from below 25 %"},
        {kViewCustom, 50, 1, kView400, "in from beyond 400 %"},
        {kViewCustom, 50, 2, kViewCustom, "out from beyond 400 %: nothing to count from"},
        {kViewFitPasteboard, 0, 1, kViewFitPasteboard, "the pasteboard fit, below 25 %"},
        {kViewFitSpread, 0, 2, kView75, "the spread fit between 50 % and 75 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestViewKind(c.kind, c.percent, c.direction), c.expect) << c.what;
}

TEST_F(ViewSizeTest, FitsAreHeldAtTwoHundredPercent)
{
    {
        CurrentPubChange change;
        change->settings.options = kDefaultsFacingPages;
    }
    // Two pages side by side are 24480 twips wide, and 24480 x 256 / 11880 = 527.5 is cut to 527.
    // The width now decides, since the height still needs only 455.
    EXPECT_EQ(GetViewScale(kViewFitSpread, 0), 527) << "facing pages: both pages fitted";
    {
        CurrentPubChange change;
        change->settings.rightPage = ShortRect(0, 0, 720, 720);
    }
    // Even doubled for facing pages, 1440 twips would need a reduction of only 31, which is over
    // 800 %. Fits stop at 128.
    EXPECT_EQ(GetViewScale(kViewFitSpread, 0), 128) << "a small page is shown at 200 %";
    // The fit area is 8 x 6 pixels smaller than the client, as 792 x 594 is to 800 x 600, so a
    // client of this size leaves an area of zero. The answer is then the largest 16-bit value,
    // with no division by the empty area.
    MoveWindow(m_window, 0, 0, 8, 6, FALSE);
    EXPECT_EQ(GetViewScale(kViewFitSpread, 0), 32767) << "no room in the window";
    EXPECT_EQ(GetViewScale(kViewCustom, 10), 32) << "custom raised to the minimum reduction";
    EXPECT_EQ(GetViewScale(kViewCustom, 700), 700);
    // A kind that is not known gives actual size.
    EXPECT_EQ(GetViewScale(42, 0), 256);
}

// The view's pixels per inch are the screen's: a page fills fewer of them on a screen of more
// dots, and the fit in the window takes a larger reduction for it.
TEST_F(ViewSizeTest, ViewSizesFollowTheScreensResolution)
{
    const lc::win::ScreenConfig before = lc::win::GetScreenConfig();
    struct Case {
        int dpi;
        std::int16_t fit;
    };
    // At 192 dpi a pixel is 7.5 twips, so the 792 pixels of the fit area hold only 5940 twips:
    // 24480 x 256 / 5940 = 1055. At 96 dpi they hold 11880 and give 527.
    for (const Case c : {Case{96, 527}, Case{192, 1055}}) {
        SCOPED_TRACE(c.dpi);
        // Only the resolution differs from the configuration found at the start, which is put back
        // at the end.
        lc::win::ScreenConfig screen = before;
        screen.dpi = c.dpi;
        ASSERT_EQ(lc::win::SetScreenConfig(screen), lc::kNoErr);
        {
            CurrentPubChange change;
            change->settings.options = kDefaultsFacingPages;
        }
        EXPECT_EQ(GetViewScale(kViewFitSpread, 0), c.fit);
        ASSERT_EQ(ApplyViewCommand(kCmdView200, 0), lc::kNoErr);
        EXPECT_EQ(CurrentViewTransform().numX, c.dpi);
        EXPECT_EQ(CurrentViewTransform().numY, c.dpi);
    }
    ASSERT_EQ(lc::win::SetScreenConfig(before), lc::kNoErr);
}

TEST_F(ViewSizeTest, SizeKeepsTheStoredCentreAtTheViewCentre)
{
    SetViewCenterFromRect(ShortRect(6000, 4000, 8400, 6000));   // centre (7200, 5000)
    for (std::int16_t kind : {kViewActual, kView50, kView200, kView400}) {
        SCOPED_TRACE(kind);
        // No centre is set between the sizes, so each of them has to use the one stored before the
        // loop.
        SetViewSize(kind, 0, 0);
        ShortPoint centre(7200, 5000);
        ShortPoint device(0, 0);
        PagePointToDevice(&centre, &device);
        // One pixel of difference is allowed because page positions are rounded to whole pixels.
        EXPECT_LE(std::abs(device.h - CurrentViewGeometry().center.h), 1);
        EXPECT_LE(std::abs(device.v - CurrentViewGeometry().center.v), 1);
    }
    // The view centre is half of the 800 x 600 client and does not depend on the zoom.
    EXPECT_EQ(CurrentViewGeometry().center.h, 400);
    EXPECT_EQ(CurrentViewGeometry().center.v, 300);
}

TEST_F(ViewSizeTest, AllPagesTakeTheKind)
{
    // The script recorder hears one command: it is suspended around the page shown.
    static int suspended = 0;
    // The counters are static because the lambdas below capture nothing. They are set to 0 here as
    // well, so that a repeated run in the same process starts afresh.
    static int resumed = 0;
    suspended = resumed = 0;
    PluginServices plugins = NeutralPlugins();
    plugins.suspendScriptRecording = [] { ++suspended; };
    plugins.resumeScriptRecording = [] { ++resumed; };
    ASSERT_EQ(RegisterServices(plugins), lc::kNoErr);
    const std::vector<std::int16_t> before = StoredKinds();
    // With a single page, the all-pages flag could not be told from its absence.
    ASSERT_GE(before.size(), 2u);
    ASSERT_EQ(ApplyViewCommand(kCmdView50, kViewCmdAllPages), lc::kNoErr);
    EXPECT_EQ(suspended, 1);
    EXPECT_EQ(resumed, 1);
    const std::vector<std::int16_t> after = StoredKinds();
    ASSERT_EQ(after.size(), before.size());
    for (std::int16_t kind : after)
        EXPECT_EQ(kind, kView50);
    EXPECT_EQ(PageKind(), kView50);

    ASSERT_EQ(ApplyViewCommand(kCmdView200, 0), lc::kNoErr);
    EXPECT_EQ(PageKind(), kView200);
    // The list still holds 50 % for each page while PageKind answers 200 %, so at this point the
    // new kind is only in the current page's own record.
    EXPECT_EQ(StoredKinds(), after) << "without the flag only the current page changes";
    EXPECT_EQ(suspended, 1) << "one page: nothing suspended";
    ASSERT_EQ(RegisterServices(NeutralPlugins()), lc::kNoErr);
}

TEST_F(ViewSizeTest, ScrollLimitsSpanThePasteboardOrCollapse)
{
    SetViewSize(kViewActual, 0, 0);   // 15 twips a pixel: the pasteboard is 4000 pixels wide
    // The limits bound the view's centre, not its edges. The pasteboard starts 2000 pixels left of
    // the origin and half the view is 400, so the centre stops at -1600, where the view's edge
    // meets the pasteboard's.
    EXPECT_EQ(CurrentViewGeometry().scrollMinX, -2000 + 400);
    EXPECT_EQ(CurrentViewGeometry().scrollMaxX, 2000 - 400);
    EXPECT_EQ(CurrentPub().viewGeometry.scrollLimits.left, -1600) << "kept in the state too";
    EXPECT_EQ(CurrentPub().viewGeometry.viewRect.right, 800);
    {
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect(0, 0, 1500, 1500);   // 100 pixels
    }
    // The settings alone do not move the limits in this test; the geometry is worked out again
    // from them here.
    RecalcViewGeometry();
    EXPECT_EQ(CurrentViewGeometry().scrollMinX, CurrentViewGeometry().scrollMaxX);
    // A 100-pixel pasteboard in an 800-pixel view gives crossed limits, 400 on the left and 100 -
    // 400 = -300 on the right. Both become their mean, 50, which centres the pasteboard in the
    // view.
    EXPECT_EQ(CurrentViewGeometry().scrollMinX, (400 + (100 - 400)) / 2);
}

// What the selection-centre and zoom-tool tests watch.
struct Watch {
    bool objects = false, text = false, caret = false;
    std::int16_t toolState = 6;
    std::vector<std::int16_t> toolStatesSet;
};
// One shared instance, which the hooks and service entries reach through this function because
// they capture nothing. A test that uses it must assign a fresh Watch first.
Watch& W()
{
    static Watch watch;
    return watch;
}

TEST_F(ViewSizeTest, SelectionCentreTakesObjectsThenTextThenCaretThenSpread)
{
    W() = Watch{};
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return W().toolState; };
    tools.setToolState = [](std::int16_t state) { W().toolStatesSet.push_back(state); };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ViewWindowHooks hooks;
    // The hooks fill their result whatever they return, so a case also shows that a result
    // reported as false is ignored.
    hooks.selectedObjectsBounds = [](ShortRect* out) {
        *out = ShortRect(100, 200, 300, 400);
        return W().objects;
    };
    hooks.textSelectionRect = [](ShortRect* out) {
        *out = ShortRect(1000, 1000, 2000, 3000);
        return W().text;
    };
    hooks.insertionPoint = [](ShortPoint* out, bool* vertical) {
        *out = ShortPoint(5000, 6000);
        *vertical = false;
        return W().caret;
    };
    SetViewWindowHooks(hooks);

    struct CentreCase {
        bool objects, text, caret;
        std::int16_t toolState;
        std::int16_t x, y;
        const char* what;
    };
    // The expected points are centres. The objects' rectangle (100, 200) to (300, 400) gives (200,
    // 300) and the text's gives (1500, 2000). The caret at (5000, 6000) gives a point 720 twips
    // lower. The letter page gives (12240 / 2, 15840 / 2) = (6120, 7920).
    const CentreCase cases[] = {
        {true, true, true, kToolStateCaretBeforeStory, 200, 300, "selected objects first"},
        {false, true, true, kToolStateCaretBeforeStory, 1500, 2000, "then the text selection"},
        {false, false, true, kToolStateCaretBeforeStory, 5000, 6720, "then a box at the caret"},
        {false, false, true, 6, 6120, 7920, "the caret counts only in the text tool"},
        {false, false, false, kToolStateCaretBeforeStory, 6120, 7920, "else the spread's centre"},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(c.what);
        W().objects = c.objects;
        W().text = c.text;
        W().caret = c.caret;
        W().toolState = c.toolState;
        UpdateSelectionCenter();
        const std::uint8_t* page = PageBytes(CurrentPub().page);
        EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewCenterAt)), c.x);
        // The stored centre is two 16-bit values, with the vertical one two bytes after the
        // horizontal one.
        EXPECT_EQ(static_cast<std::int16_t>(lc::LoadLE16(page + kPageViewCenterAt + 2)), c.y);
    }

    // The zoom tool returns from its zooming state, and the toggle centres on the click.
    W().objects = W().text = W().caret = false;
    W().toolState = 24;
    ASSERT_EQ(ApplyViewCommand(kCmdViewActual, 0), lc::kNoErr);
    // The command leaves state 24 through exactly one setToolState call, with 20.
    EXPECT_EQ(W().toolStatesSet, std::vector<std::int16_t>{20});
    const ShortPoint click(CurrentViewGeometry().center.h + 100,
                           CurrentViewGeometry().center.v);
    ShortPoint clickedPage(0, 0);
    // The page point under the click has to be taken before the toggle, because the toggle
    // replaces the transform that gives the click its meaning.
    DevicePointToPage(&click, &clickedPage);
    ToggleViewSize(click, 0);
    EXPECT_EQ(PageKind(), kViewFitSpread) << "actual size toggles to the spread";
    ShortPoint device(0, 0);
    PagePointToDevice(&clickedPage, &device);
    EXPECT_LE(std::abs(device.h - CurrentViewGeometry().center.h), 1)
        << "the clicked point comes to the centre";
    ToggleViewSize(click, 0);
    EXPECT_EQ(PageKind(), kViewActual);
    // With the option flag, the toggle goes between actual size and 200 % instead of between
    // actual size and the spread fit.
    ToggleViewSize(click, kViewCmdOption);
    EXPECT_EQ(PageKind(), kView200);
    ToggleViewSize(click, kViewCmdOption);
    EXPECT_EQ(PageKind(), kViewActual);

    W().toolState = kToolStateNoPub;
    // The page is still at actual size from the last toggle, so a stored kView25 would show that
    // the tool state had been ignored.
    SetViewSize(kView25, 0, 0);
    EXPECT_EQ(PageKind(), kViewActual) << "no publication open: nothing changes";
}

// Bringing the publication window to the front brings the palettes up to date through their
// own table.
TEST_F(ViewSizeTest, BringingThePublicationWindowToTheFrontRefreshesThePalettes)
{
    static int refreshed = 0;
    refreshed = 0;
    PaletteServices palettes = NeutralPalettes();
    palettes.refreshPalettes = [] { ++refreshed; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    BringPubWindowToFront();
    EXPECT_EQ(refreshed, 1);
    // The neutral table replaces the one that counts, so later window changes do not reach this
    // test's counter.
    ASSERT_EQ(RegisterServices(NeutralPalettes()), lc::kNoErr);
}

}  // namespace
