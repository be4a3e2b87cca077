/*
 * Exercises the publication window's painting end to end: objects are written into a built
 * publication, a real WM_PAINT is sent, and the result is read back as pixels. The fixture
 * registers service doubles, sets a fixed view transform and attaches a listener that logs the
 * draw events, so a test can check both what reached the window and which objects were offered to
 * plug-ins. Objects get their fields from plain functions that read globals, so those globals must
 * be set before each add or change. Later tests put input in the queue to see when a paint is put
 * off, cut short or deferred, and a table test asks the interrupt check directly. The last test
 * covers the rectangle arithmetic without a window.
 */
#include "view/DrawPipeline.h"
#include "view/tests/SegDrawTestSupport.h"

#include "view/DrawDC.h"
#include "view/EngineSession.h"
#include "view/Handles.h"
#include "view/OffscreenImages.h"
#include "view/ViewServices.h"
#include "view/ViewTransform.h"

#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ColorServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Clock.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
// Colour indexes, not RGB values. The getColorRGB double in SetUp turns 5 into kRed, 6 into kBlue,
// 2 into white and any other index into black, so a red or blue pixel names the object that
// painted it.
constexpr std::uint16_t kRedColor = 5;
constexpr std::uint16_t kBlueColor = 6;
constexpr std::uint8_t kFillSolid = 2;
// Shares the flags word with the kind, as kSegKindBox | kDrawable in the offscreen test shows. It
// is therefore ORed in, and clearing it takes an object out of the next paint.
constexpr std::uint16_t kDrawable = 0x0100;

// The window: 400 x 300 pixels; the view 1 pixel = 20 twips with page (0, 0) at (50, 30); a
// single right page of 4000 x 3000 twips (device (50, 30) to (250, 180)).
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr std::int16_t kOriginX = 50;
constexpr std::int16_t kOriginY = 30;

// Keeps the order given and sorts nothing. A caller whose points run right to left must pass the
// smaller value first, and a horizontal line gives top equal to bottom.
ShortRect Rect(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
{
    ShortRect out;
    out.left = l;
    out.top = t;
    out.right = r;
    out.bottom = b;
    return out;
}

// What the fill procedures of AddObject give the next object.
ShortRect t_bounds;
// These are globals because AddObject takes a plain function pointer, which cannot carry captured
// values. They keep their last value, so code that calls FillShape without going through Add has
// to set them itself.
std::uint16_t t_color = kRedColor;
std::int32_t t_layer = kDefaultLayerKey;
std::uint8_t t_kind = kSegKindBox;

// Writes the box fields whatever the object's kind. Tests with lines or polygons add the object
// first and then set the fields of that kind with Modify, so the later writes win.
void FillShape(SEGMENT* seg)
{
    // ORs the flag in so that the bits already present in the new record, such as its kind,
    // survive.
    seg->flags = static_cast<std::uint16_t>(seg->flags | kDrawable);
    seg->bounds = t_bounds;
    seg->layerKey = t_layer;
    seg->maskKey = 0;
    seg->attr4 = t_color;
    seg->attr224 = 100;
    seg->box.fill = kFillSolid;
    seg->box.strokeWeight = 0;
    seg->box.attr40 = t_color;
    seg->box.attr44 = 100;
}

LRESULT PubWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        return PaintPubWindow();
    // Returning 1 tells Windows the background is dealt with, so DefWindowProcA does not fill it.
    // The white the tests look for has to come from the paint.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Any other window: paints nothing, validates.
LRESULT OtherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // BeginPaint empties the update region. Returning 0 without it would leave the window
        // invalid, WM_PAINT would keep coming back, and Pump would run on to its message limit.
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Events 81 seen, and what the test does on each.
struct EventLog {
    // Holds copies of the event 81 records in the order the objects were offered. A vetoed object
    // is in here too, because the record is stored before onBefore is asked.
    std::vector<DrawSegmentEventRecord> before;
    int after = 0;
    // The result is handed back as the listener's answer: 0 lets the object be drawn, and 1 vetoes
    // it. With no function set the answer is 0.
    std::function<std::int32_t(const DrawSegmentEventRecord&)> onBefore;
    std::function<void()> onAfter;
};
EventLog& Events()
{
    // One log serves all tests, because the listener is a plain function with no test object to
    // reach. SetUp replaces it, which also drops callbacks left by the previous test.
    static EventLog log;
    return log;
}

// Event 81 is recorded and may be vetoed, event 82 is only counted, and other events are answered
// with 0.
std::int32_t OnDrawEvent(std::int32_t event, void* data, void*)
{
    if (event == kEventAfterDrawSegment) {
        // Counted before the callback runs, so a callback that tests for after == 1 fires on the
        // first object drawn.
        ++Events().after;
        if (Events().onAfter)
            Events().onAfter();
        return 0;
    }
    if (event != kEventBeforeDrawSegment)
        return 0;
    DrawSegmentEventRecord record;
    // Copies the bytes out because the log is read after the paint has returned, when the caller's
    // record may be gone.
    std::memcpy(&record, data, sizeof record);
    Events().before.push_back(record);
    return Events().onBefore ? Events().onBefore(record) : 0;
}

// Read by the toolState double on each call, so a test can change the state in mid-run without
// registering the services again.
std::int16_t t_toolState = 6;

// Gives each test a publication, a visible window and an attached event listener. The usual course
// is Add, InvalidateAll, Paint, then At or Middle on the window's pixels.
class DrawPipelineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both window classes are registered anew for each test, and RegisterClassA fails on a
        // name that is still registered, so the window manager has to start empty.
        lc::win::ResetWindowManager();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
        // The quiet doubles supply a full set of entries, and only the ones a paint result depends
        // on are replaced before registration.
        ColorServices color = servicetest::QuietColor();
        color.getColorRGB = [](std::int16_t index, std::int16_t, std::uint32_t* out) {
            *out = index == kRedColor ? kRed : index == kBlueColor ? kBlue : RGB(0, 0, 0);
            if (index == 2)
                *out = kWhite;
            return lc::kNoErr;
        };
        color.isColorOnOutput = [](const SEGMENT*, std::int16_t) { return std::int16_t{1}; };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        ExchangeServices exchange = servicetest::QuietExchange();
        exchange.initSegDrawProcs = &FillFromView;
        ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        t_toolState = 6;
        tools.toolState = [] { return t_toolState; };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        ASSERT_EQ(RegisterViewServices(), lc::kNoErr);
        // Has to follow the registration of the exchange services, whose initSegDrawProcs fills
        // the screen's table of shape procedures. The text test repeats both steps when it swaps
        // in its own fill function.
        RefreshScreenSegDrawProcs();
        ASSERT_EQ(StartEngineSession(), lc::kNoErr);

        // A colour list, so that the window draws.
        std::int16_t colorsId = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), 21, &colorsId), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), colorsId, 1, &m_colors), lc::kNoErr);
        {
            CurrentPubChange change;
            change->colors = m_colors;
            // The two pages meet at x 0, and the left one is marked absent below, so only the
            // right page is there to be drawn.
            change->settings.rightPage = Rect(0, 0, 4000, 3000);
            change->settings.leftPage = Rect(-4000, 0, 0, 3000);
            // In device pixels this is (-350, -120) to (650, 330), for example -8000 / 20 + 50 =
            // -350. It covers the whole 400 x 300 window, so a pixel outside the page is still
            // pasteboard.
            change->settings.pasteboardLimit = Rect(-8000, -3000, 12000, 6000);
            change->leftPageAbsent = 1;
            change->rightPagePresent = 1;
        }
        // Page x 1000 becomes 1000 / 20 + 50 = 100 and page y 1000 becomes 1000 / 20 + 30 = 80.
        // The device numbers in the tests below rest on these four arguments.
        SetPlainViewTransform(1, 20, kOriginX, kOriginY);

        WNDCLASSA wc{};
        wc.lpfnWndProc = PubWindowProc;
        wc.lpszClassName = "PubTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        WNDCLASSA other{};
        other.lpfnWndProc = OtherWindowProc;
        other.lpszClassName = "OtherWindow";
        ASSERT_NE(RegisterClassA(&other), 0);
        // A popup without a border has no frame, so its client area is the full 400 x 300 and
        // client coordinates equal the probe coordinates.
        m_window = CreateWindowExA(0, "PubTestWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0,
                                   kWidth, kHeight, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        // The interrupt check also looks at which window is active, so another active window could
        // stop a paint that a test expects to finish.
        SetActiveWindow(m_window);
        SetPubWindow(m_window);
        // Cleared before the listener is attached, so the counts start at zero for the test body.
        Events() = EventLog{};
        ASSERT_EQ(LCAddEventListener(&OnDrawEvent, nullptr, &m_listener), lc::kNoErr);
    }
    void TearDown() override
    {
        lc::IgnoreCode(LCRemoveEventListener(m_listener), "test teardown");
        // The deferred region, the redraw flags and the interrupt check live outside the fixture.
        // They are reset here so that a test which stops or defers a paint does not change how the
        // next one paints.
        DiscardDeferredRegion();
        SetRedrawFlags(kRedrawDeferring | kRedrawPainting | kRedrawAborted, false);
        SetPubWindow(0);
        SetRedrawInterruptCheck(nullptr);
        EndEngineSession();
        {
            CurrentPubChange change;
            // The publication must let go of the colour list before FSCloseList, or it would still
            // hold a handle to a closed list.
            change->colors = 0;
        }
        lc::IgnoreCode(FSCloseList(m_colors), "test teardown");
        lc::win::ResetWindowManager();
    }

    // Returns the new object's key, which Modify, mask keys and the event records use to name it.
    // Bounds are in page units, and the defaults give a red box on the default layer.
    std::int32_t Add(HSTORELIST list, ShortRect bounds, std::uint16_t color = kRedColor,
                     std::int32_t layer = kDefaultLayerKey, std::uint8_t kind = kSegKindBox)
    {
        t_bounds = bounds;
        t_color = color;
        t_layer = layer;
        t_kind = kind;
        return m_pub.AddObject(list, kind, &FillShape);
    }

    // Changes the stored object `key` of `list`.
    static void Modify(HSTORELIST list, std::int32_t key, void (*change)(SEGMENT*))
    {
        // A key is not a position, so it is turned into an index first. The pointer is used only
        // between the lock and FSReleaseElement. A failed ASSERT leaves this function but not the
        // calling test.
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        // The change is a plain function pointer, so values it needs beyond constants travel
        // through the t_ globals.
        change(seg);
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }

    // Paints the window now, as its WM_PAINT would.
    void Paint() { UpdateWindow(m_window); }
    // UpdateWindow sends WM_PAINT only if something is invalid, so Paint does nothing unless this
    // or another invalidation came first. It also sends the message directly, which leaves queued
    // input waiting.
    void InvalidateAll() { InvalidateRect(m_window, nullptr, FALSE); }

    COLORREF At(int x, int y) const
    {
        // Reads what is on the window itself. Drawing that still sits in an offscreen bitmap does
        // not show here, which the offscreen test relies on.
        const HDC dc = GetDC(m_window);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(m_window, dc);
        return c;
    }
    // The device pixel at the middle of a page rectangle.
    COLORREF Middle(const ShortRect& page) const
    {
        // Page (1000, 1000)-(2000, 1600) becomes device (100, 80)-(150, 110), so the pixel read is
        // (125, 95).
        ShortRect d{};
        PageRectToDevice(&page, &d);
        return At((d.left + d.right) / 2, (d.top + d.bottom) / 2);
    }
    bool UpdatePending(RECT* box = nullptr) const
    {
        RECT r{};
        // FALSE asks for no erasing, and GetUpdateRect leaves the update region as it was, so
        // looking does not change what the next paint covers.
        const BOOL pending = GetUpdateRect(m_window, &r, FALSE);
        if (box)
            *box = r;
        return pending != FALSE;
    }
    static int Pump()
    {
        int count = 0;
        MSG msg;
        // Window 0 takes the messages of every window on the thread, including paints and timers
        // made when the queue is otherwise empty. The limit ends the loop if some message keeps
        // coming back.
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE) && count < 10000) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            ++count;
        }
        return count;
    }

    PubFixture m_pub;
    HSTORELIST m_colors = 0;
    HWND m_window = 0;
    std::uint32_t m_listener = 0;
};

// Inside probes sit one pixel from the box's edges and outside probes two pixels away. This fixes
// scale and origin on both axes but leaves a pixel of play for how an edge is rounded.
TEST_F(DrawPipelineTest, PaintDrawsTheObjectsAtTheViewTransform)
{
    const ShortRect box = Rect(1000, 1000, 2000, 1600);   // device (100, 80) - (150, 110)
    Add(m_pub.PageObjects(), box);
    Add(m_pub.PageObjects(), Rect(2400, 400, 3000, 1000), kBlueColor);
    InvalidateAll();
    Paint();
    EXPECT_FALSE(UpdatePending());
    // device = page x num / den + origin on both axes, edges included.
    EXPECT_EQ(At(101, 81), kRed);
    EXPECT_EQ(At(149, 109), kRed);
    EXPECT_EQ(At(98, 81), kWhite);
    EXPECT_EQ(At(101, 78), kWhite);
    EXPECT_EQ(At(152, 109), kWhite);
    EXPECT_EQ(Middle(Rect(2400, 400, 3000, 1000)), kBlue);
    // One event 81 and one 82 for each object, with the object's key and the screen flag.
    ASSERT_EQ(Events().before.size(), 2u);
    EXPECT_EQ(Events().after, 2);
    const DrawSegmentEventRecord first = Events().before[0];
    // EXPECT_EQ takes its arguments by reference, so the fields are copied into plain locals
    // first, which works even for a packed record.
    const std::int16_t printing = first.printing;
    const std::int32_t index = first.pos.index;
    const std::int32_t key = first.key;
    EXPECT_EQ(printing, 0);
    EXPECT_EQ(index, 0);
    EXPECT_NE(key, 0);
    lc::IgnoreCode(lc::win::SaveWindowPng(m_window, "/tmp/lc65k-draw-pipeline.png"),
                   "a picture for the reader");
}

// What the changes of the next test give an object.
std::int32_t t_maskKey = 0;
ShortPoint t_lineStart;
ShortPoint t_lineEnd;
std::int16_t t_lineY = 0;
std::uint8_t t_lineStyle = 0;
std::uint32_t t_lineWeight = 0;

// What a page of every drawn kind looks like: the stored fields the pipeline reads reach the
// shape procedures through the table, at the view transform.
TEST_F(DrawPipelineTest, EveryKindIsDrawnWithItsFillStrokeAndMask)
{
    HSTORELIST page = m_pub.PageObjects();
    Add(page, Rect(200, 200, 1000, 800));                           // box: (60, 40)-(100, 70)
    const std::int32_t rounded = Add(page, Rect(1200, 200, 2400, 800), kBlueColor);
    Modify(page, rounded, [](SEGMENT* seg) { seg->box.corner = 5; });   // radius 22 pixels
    Add(page, Rect(2600, 200, 3800, 800), kRedColor, kDefaultLayerKey, kSegKindEllipse);
    const std::int32_t star =
        Add(page, Rect(200, 1000, 1200, 2000), kBlueColor, kDefaultLayerKey, kSegKindPolygon);
    Modify(page, star, [](SEGMENT* seg) {
        seg->polygon.outlineSelector = 0;
        seg->polygon.outline64 = 5;    // sides
        seg->polygon.outline65 = 50;   // star inset, percent
    });
    const std::int32_t masked = Add(page, Rect(1400, 1000, 2400, 2000));
    const std::int32_t mask =
        Add(page, Rect(1400, 1000, 2400, 2000), kRedColor, kDefaultLayerKey, kSegKindEllipse);
    // The mask lies on the page as an object of its own. With its red fill it would turn the probe
    // at its middle red whether or not the masked box was drawn there, so it is left without fill
    // or stroke.
    Modify(page, mask, [](SEGMENT* seg) {
        seg->box.fill = 0;
        seg->box.strokeWeight = 0;
    });
    t_maskKey = mask;
    Modify(page, masked, [](SEGMENT* seg) { seg->maskKey = t_maskKey; });
    // A dashed line 3 pixels wide at device y 90, a double line 16 pixels wide at y 120.
    const auto line = [&](std::int16_t y, std::uint8_t style, std::uint32_t weight) {
        // Top equals bottom, so the bounds have no height, whatever the stroke's width. Page x
        // 2600 to 3800 is device x 180 to 240.
        const std::int32_t key =
            Add(page, Rect(2600, y, 3800, y), kRedColor, kDefaultLayerKey, kSegKindLine);
        t_lineY = y;
        t_lineStyle = style;
        t_lineWeight = weight;
        Modify(page, key, [](SEGMENT* seg) {
            seg->line.start = ShortPoint{2600, t_lineY};
            seg->line.end = ShortPoint{3800, t_lineY};
            seg->line.stroke32 = t_lineStyle;
            seg->line.strokeWeight = t_lineWeight;
            seg->line.reserved38[0] = 0;
            seg->line.reserved38[1] = 0;
            seg->attr4 = kRedColor;
        });
    };
    // Weights count 64ths of a page unit: 60 * 64 is 60 units, or 60 / 20 = 3 pixels, and 320 * 64
    // is 16 pixels. The double line thus spans about y 112 to 128, which puts the probes at 114,
    // 120 and 126 in stroke, gap and stroke.
    line(1200, 5, 60 * 64);
    line(1800, 1, 320 * 64);
    InvalidateAll();
    Paint();

    const struct {
        int x, y;
        COLORREF color;
        const char* what;
    } probes[] = {
        {80, 55, kRed, "the box's fill"},
        {59, 55, kWhite, "left of the box"},
        {140, 55, kBlue, "the rounded box's middle"},
        {111, 41, kWhite, "the rounded box's cut corner"},
        {140, 41, kBlue, "the rounded box's top edge"},
        {210, 55, kRed, "the ellipse's middle"},
        {181, 41, kWhite, "outside the ellipse in its bounds"},
        {85, 108, kBlue, "the star's middle"},
        {61, 81, kWhite, "outside the star in its bounds"},
        {145, 105, kRed, "the masked box inside its mask"},
        {121, 81, kWhite, "the masked box outside its mask"},
        {210, 114, kRed, "the double line's first stroke"},
        {210, 120, kWhite, "the double line's gap"},
        {210, 126, kRed, "the double line's second stroke"},
        {30, 20, kWhite, "the pasteboard"},
    };
    for (const auto& p : probes)
        EXPECT_EQ(At(p.x, p.y), p.color) << p.what << " at (" << p.x << ", " << p.y << ")";
    int inked = 0;
    int gaps = 0;
    // Counts the 56 columns instead of fixing where each dash starts. A solid line would give no
    // gaps and an absent one no ink, so both fail.
    for (int x = 182; x < 238; ++x)
        (At(x, 90) == kRed ? inked : gaps) += 1;
    EXPECT_GT(inked, 20) << "the dashes";
    EXPECT_GT(gaps, 10) << "the gaps between them";
    lc::IgnoreCode(lc::win::SaveWindowPng(m_window, "/tmp/lc65k-every-kind.png"),
                   "a picture for the reader");
}

TEST_F(DrawPipelineTest, OffscreenDrawingShowsOnlyItsAreaWhenItEnds)
{
    // The page is painted empty first, so later white pixels show that nothing was drawn over
    // them.
    InvalidateAll();
    Paint();
    const ViewServices* view = nullptr;
    ASSERT_EQ(GetServices(&view), lc::kNoErr);
    // Makes the window's DC the current one before the offscreen pair begins. That is the DC the
    // finished area is copied to and the one that must be current again afterwards.
    const HDC windowDC = PushWindowDC(m_window);
    ASSERT_NE(windowDC, 0u);
    // This record is in no list and is handed straight to drawSegment. Its device box, (60,
    // 40)-(240, 170), reaches well past the area on all sides, so white at (98, 81) and (120, 112)
    // can only come from the limit to the area.
    SEGMENT seg{};
    seg.flags = static_cast<std::uint16_t>(kSegKindBox | kDrawable);
    seg.bounds = Rect(200, 200, 3800, 2800);   // most of the page
    seg.attr4 = kRedColor;
    seg.attr224 = 100;
    seg.box.fill = kFillSolid;
    const ShortRect area = Rect(1000, 1000, 2000, 1600);   // device (100, 80) - (150, 110)
    view->beginOffscreen(&area);
    EXPECT_NE(CurrentDrawDC(), windowDC) << "the drawing goes to the bitmap";
    view->drawSegment(&seg);
    EXPECT_EQ(At(120, 90), kWhite) << "nothing shows before the end";
    view->endOffscreen();
    EXPECT_EQ(CurrentDrawDC(), windowDC);
    EXPECT_EQ(At(101, 81), kRed);
    EXPECT_EQ(At(149, 109), kRed);
    EXPECT_EQ(At(98, 81), kWhite) << "the bitmap's area only";
    EXPECT_EQ(At(120, 112), kWhite);
    // Without a drawing DC the drawing goes nowhere else and the pair still balances.
    PopWindowDC(m_window);
    view->beginOffscreen(&area);
    view->endOffscreen();
    EXPECT_EQ(CurrentDrawDC(), 0u);
}

TEST_F(DrawPipelineTest, HiddenLayersKindZeroAndVetoedObjectsAreNotDrawn)
{
    LAYERREC hidden;
    std::memset(&hidden, 0, sizeof hidden);
    std::strcpy(hidden.name, "hidden");
    // The cleared flags are what make this layer a hidden one.
    hidden.flags = 0;
    ASSERT_EQ(AddLayerRecord(CurrentPub().store, CurrentPub().settings.layerListId, -2, &hidden,
                             0),
              lc::kNoErr);
    // Must come after the record is added and before the paint, so that the layer lookup sees the
    // new layer.
    InvalidateLayerCache();
    const ShortRect onHidden = Rect(200, 200, 800, 800);
    const ShortRect kindZero = Rect(1000, 200, 1600, 800);
    const ShortRect vetoed = Rect(1800, 200, 2400, 800);
    const ShortRect shown = Rect(2600, 200, 3200, 800);
    Add(m_pub.PageObjects(), onHidden, kRedColor, hidden.key);
    // This object has the drawable flag and a visible layer like the shown one, so its kind alone
    // keeps it off the page.
    Add(m_pub.PageObjects(), kindZero, kRedColor, kDefaultLayerKey, 0);
    const std::int32_t vetoKey = Add(m_pub.PageObjects(), vetoed);
    Add(m_pub.PageObjects(), shown);
    // The key is captured by value because the log holding this callback outlives the test body.
    Events().onBefore = [vetoKey](const DrawSegmentEventRecord& r) {
        const std::int32_t key = r.key;
        return key == vetoKey ? 1 : 0;
    };
    InvalidateAll();
    Paint();
    EXPECT_EQ(Middle(onHidden), kWhite);
    EXPECT_EQ(Middle(kindZero), kWhite);
    EXPECT_EQ(Middle(vetoed), kWhite);
    EXPECT_EQ(Middle(shown), kRed);
    // Neither the hidden nor the kind-0 object was offered to the plug-ins.
    EXPECT_EQ(Events().before.size(), 2u);
    // A vetoed object gets event 81 but no 82: of the four objects two were offered and one was
    // drawn.
    EXPECT_EQ(Events().after, 1);
}

TEST_F(DrawPipelineTest, AFailedObjectDrawsThePlaceholderAndTheLoopGoesOn)
{
    const ShortRect plain = Rect(400, 400, 1400, 1400);     // kind 13: no procedure
    const ShortRect after = Rect(2000, 400, 3000, 1400);
    // The object is asked for in red so that the test can tell the placeholder from a normal fill:
    // the pixel must be neither white nor red, with the placeholder's exact colour left open.
    Add(m_pub.PageObjects(), plain, kRedColor, kDefaultLayerKey, kSegKindPlain);
    Add(m_pub.PageObjects(), after, kBlueColor);
    InvalidateAll();
    Paint();
    EXPECT_NE(Middle(plain), kWhite) << "the fallback placeholder";
    EXPECT_NE(Middle(plain), kRed);
    EXPECT_EQ(Middle(after), kBlue);
}

TEST_F(DrawPipelineTest, AFrameDrawsItsContentClippedToIt)
{
    const ShortRect frameRect = Rect(1000, 1000, 3000, 2000);
    const ShortRect contentRect = Rect(0, 0, 4000, 3000);
    const auto [frameKey, contentKey] = m_pub.AddFrame(m_pub.PageObjects(), kSegKindBox);
    // The frame is left unfilled and its content filled, so blue inside the frame can only come
    // from the content. The content covers the whole page, which makes the clip the only thing
    // keeping (70, 50) white.
    for (auto [list, key, rect, fill] :
         {std::tuple{m_pub.PageObjects(), frameKey, frameRect, std::uint8_t{0}},
          std::tuple{m_pub.FrameContents(), contentKey, contentRect, kFillSolid}}) {
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(seg, nullptr);
        // FillShape reads these globals, so they are set for each of the two records in turn.
        t_bounds = rect;
        t_color = kBlueColor;
        t_layer = kDefaultLayerKey;
        FillShape(seg);
        seg->box.fill = fill;
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    }
    InvalidateAll();
    Paint();
    EXPECT_EQ(Middle(frameRect), kBlue) << "the content inside the frame";
    EXPECT_EQ(Middle(Rect(200, 200, 600, 600)), kWhite) << "the content outside it";
    EXPECT_EQ(Events().before.size(), 1u) << "the content is drawn with its frame";
}

// A stand-in for the text slot: paints the block's bounds blue through the current clip and
// counts the blocks it was asked for.
int t_textDrawn = 0;
// Fills through CurrentDrawDC, so whatever clip the pipeline has set there decides which pixels
// turn blue. The count shows a second draw that pixels alone would hide.
std::uint16_t PaintTextBounds(SEGMENT* seg, const ShortRect*)
{
    ++t_textDrawn;
    ShortRect device{};
    const ShortRect bounds = seg->bounds;
    PageRectToDevice(&bounds, &device);
    const RECT r{device.left, device.top, device.right, device.bottom};
    const HBRUSH brush = CreateSolidBrush(kBlue);
    FillRect(CurrentDrawDC(), &r, brush);
    DeleteObject(brush);
    return 0;
}
void FillWithTextStandIn(SegDrawProcTable* table, std::int16_t outputKind)
{
    // The usual procedures go in first and one slot is replaced afterwards. The other way round,
    // the full fill could overwrite the replacement.
    FillFromView(table, outputKind);
    table->slot[9] = &PaintTextBounds;
}

// The text is device (80, 90)-(220, 120) and the frame (100, 80)-(200, 130). A probe near x 88 is
// inside the text but left of the frame, so it stays white only if the clip holds.
TEST_F(DrawPipelineTest, AFramesTextIsDrawnOnceClippedToTheFrame)
{
    ExchangeServices exchange = servicetest::QuietExchange();
    exchange.initSegDrawProcs = &FillWithTextStandIn;
    ASSERT_EQ(RegisterServices(exchange), lc::kNoErr);
    RefreshScreenSegDrawProcs();
    const ShortRect frameRect = Rect(1000, 1000, 3000, 2000);
    const ShortRect textRect = Rect(600, 1200, 3400, 1800);   // wider than the frame
    const auto [frameKey, contentKey] = m_pub.AddFrame(m_pub.PageObjects(), kSegKindText);
    // The text's counterpart on the page, as placing text into a frame leaves it.
    t_bounds = textRect;
    const std::int32_t counterpart = m_pub.AddObject(m_pub.PageObjects(), kSegKindText,
                                                     +[](SEGMENT* seg) {
                                                         seg->flags = static_cast<std::uint16_t>(
                                                             seg->flags | kDrawable);
                                                         seg->bounds = t_bounds;
                                                         // This flag marks the page object as the text of a
                                                         // frame. If the page walk drew it as well, the count
                                                         // would be 2 and blue would show beyond the frame.
                                                         seg->frameFlags = kFrameIsContent;
                                                     });
    ASSERT_NE(counterpart, -1);
    Modify(m_pub.PageObjects(), frameKey, [](SEGMENT* seg) {
        t_bounds = Rect(1000, 1000, 3000, 2000);
        t_color = kRedColor;
        FillShape(seg);
        seg->box.fill = 0;   // an unfilled frame: only its text shows inside it
    });
    // The frame's change above overwrote t_bounds with the frame's rectangle, so the text's
    // rectangle has to be set again before the content is changed.
    t_bounds = textRect;
    Modify(m_pub.FrameContents(), contentKey, [](SEGMENT* seg) {
        seg->flags = static_cast<std::uint16_t>(seg->flags | kDrawable);
        seg->bounds = t_bounds;
    });
    t_textDrawn = 0;
    InvalidateAll();
    Paint();
    EXPECT_EQ(Middle(frameRect), kBlue) << "the frame's text";
    EXPECT_EQ(Middle(Rect(650, 1400, 900, 1600)), kWhite) << "its text beyond the frame";
    EXPECT_EQ(t_textDrawn, 1) << "drawn by its frame, not again for its counterpart";
}

// Renders through DrawSelectionProc into a bitmap and reads the pixels there; the window itself is
// not painted.
TEST_F(DrawPipelineTest, DrawSelectedSegmentsDrawsTheSelectionOffScreen)
{
    const ShortRect selected = Rect(400, 400, 1000, 1000);
    const ShortRect other = Rect(1400, 400, 2000, 1000);
    const ShortRect locked = Rect(2400, 400, 3000, 1000);
    const ShortRect member = Rect(400, 1400, 1000, 2000);
    Modify(m_pub.PageObjects(), Add(m_pub.PageObjects(), selected),
           [](SEGMENT* s) { s->flags |= kSegSelected; });
    Add(m_pub.PageObjects(), other);
    // The 0x2000 bit makes this selected object the locked one, drawn only when the request
    // includes locked objects.
    Modify(m_pub.PageObjects(), Add(m_pub.PageObjects(), locked),
           [](SEGMENT* s) { s->flags |= kSegSelected | 0x2000; });
    // A selected member of a group carries its selection in flags2, not in kSegSelected, and must
    // be drawn as well.
    Modify(m_pub.PageObjects(), Add(m_pub.PageObjects(), member),
           [](SEGMENT* s) { s->flags2 |= kSeg2GroupMember | kSeg2GroupSelected; });
    for (const bool includeLocked : {false, true}) {
        SCOPED_TRACE(includeLocked);
        SelectionDrawRequest request;
        request.includeLocked = includeLocked;
        OffscreenImage image;
        // The rectangle starts at the window's corner, so window and bitmap coordinates agree and
        // the pixel helper needs no offset.
        ASSERT_EQ(RenderToBitmap(m_window, RECT{0, 0, kWidth, kHeight}, &DrawSelectionProc,
                                 &request, true, false, false, &image),
                  lc::kNoErr);
        const auto pixel = [&](const ShortRect& page) {
            ShortRect d{};
            PageRectToDevice(&page, &d);
            return GetPixel(image.dc, (d.left + d.right) / 2, (d.top + d.bottom) / 2);
        };
        EXPECT_EQ(pixel(selected), kRed);
        EXPECT_EQ(pixel(member), kRed);
        EXPECT_EQ(pixel(other), kWhite);
        EXPECT_EQ(pixel(locked), includeLocked ? kRed : kWhite);
        // Each pass renders an image of its own, so it is released before the next pass declares
        // another.
        FreeSegmentImage(&image);
    }
    // A rectangle away from the window's corner lands at the bitmap's (0, 0), the engine's
    // shapes as well as the rest.
    SelectionDrawRequest request;
    OffscreenImage image;
    ASSERT_EQ(RenderToBitmap(m_window, RECT{60, 40, 160, 140}, &DrawSelectionProc, &request,
                             true, false, false, &image),
              lc::kNoErr);
    ShortRect d{};
    PageRectToDevice(&selected, &d);
    // The selected box is device (70, 50)-(100, 80) with its middle at (85, 65). Less the corner
    // (60, 40) that is bitmap pixel (25, 25), and the next check looks two pixels past the right
    // edge at x 42.
    EXPECT_EQ(GetPixel(image.dc, (d.left + d.right) / 2 - 60, (d.top + d.bottom) / 2 - 40), kRed);
    EXPECT_EQ(GetPixel(image.dc, d.right - 60 + 2, (d.top + d.bottom) / 2 - 40), kWhite);
    EXPECT_EQ(CurrentViewTransform().originX, kOriginX) << "the view's origin comes back";
    FreeSegmentImage(&image);
    // The redraw's no-interrupt count must be back at zero after the renders, or later paints
    // would ignore waiting input.
    EXPECT_EQ(RedrawNoInterruptDepth(), 0);
}

// The bounds have top equal to bottom, so a visibility test that asked for a positive area would
// drop the line.
TEST_F(DrawPipelineTest, AZeroHeightLineIsStillDrawn)
{
    Add(m_pub.PageObjects(), Rect(400, 1000, 3000, 1000), kRedColor, kDefaultLayerKey,
        kSegKindLine);
    {
        // The line's ends and a 2-pixel weight.
        SEGITER it;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        InitSegIter(&it, ctx.store);
        // The line is the only object on the page, so the first one the walk returns is the one to
        // change.
        SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1);
        ASSERT_NE(seg, nullptr);
        seg->line.start = ShortPoint(400, 1000);
        seg->line.end = ShortPoint(3000, 1000);
        seg->line.strokeWeight = 40 * 64;
        seg->line.stroke32 = 0;
        // Marks the record as changed while the iterator still stands on it, before EndSegIter
        // finishes the walk.
        DirtyCurSegment(&it);
        EndSegIter(&it);
    }
    InvalidateAll();
    Paint();
    // Device (130, 80) is page (1600, 1000), on the line between its ends. The 40-unit weight
    // makes it 2 pixels wide.
    EXPECT_EQ(At(kOriginX + 80, kOriginY + 50), kRed);
}

// Lines thinner than a pixel in every style, slanted as well as straight, as older
// publications keep them (one unit wide, the double style): each column they cross shows them.
TEST_F(DrawPipelineTest, AThinLineOfAnyStyleIsDrawnAlongItsLength)
{
    const struct {
        std::uint8_t style;
        ShortPoint start, end;
        const char* what;
    } cases[] = {
        {1, {720, 720}, {2160, 1440}, "double, slanted"},
        {1, {720, 1800}, {2160, 1800}, "double, horizontal"},
        {0, {720, 720}, {2160, 1440}, "solid, slanted"},
        {4, {2160, 720}, {720, 1440}, "triple, slanted upwards"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HSTORELIST page = m_pub.PageObjects();
        // The last case runs from right to left, so the smaller and larger values are picked out
        // to keep left below right.
        const ShortRect bounds = Rect(std::min(c.start.h, c.end.h), std::min(c.start.v, c.end.v),
                                      std::max(c.start.h, c.end.h), std::max(c.start.v, c.end.v));
        const std::int32_t key = Add(page, bounds, kRedColor, kDefaultLayerKey, kSegKindLine);
        t_lineStyle = c.style;
        t_lineStart = c.start;
        t_lineEnd = c.end;
        Modify(page, key, [](SEGMENT* seg) {
            seg->line.start = t_lineStart;
            seg->line.end = t_lineEnd;
            seg->line.stroke32 = t_lineStyle;
            seg->line.strokeWeight = 64;   // one unit: a twentieth of a pixel here
            seg->attr4 = kRedColor;
        });
        InvalidateAll();
        Paint();
        int missed = 0;
        const int x0 = kOriginX + c.start.h / 20;
        const int x1 = kOriginX + c.end.h / 20;
        const int y0 = kOriginY + c.start.v / 20;
        const int y1 = kOriginY + c.end.v / 20;
        for (int x = std::min(x0, x1) + 1; x < std::max(x0, x1); ++x) {
            // Gives the row where the line should cross this column. For the first case, (86, 66)
            // to (158, 102), column 122 gives 66 + 36 * 36 / 72 = 84. A line running left works
            // too, as both differences turn negative. The ends must differ in x, or this would
            // divide by zero.
            const int y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            bool inked = false;
            // Two rows of play on each side allow for rounding and for how a thin multiple line is
            // spread, while a column with no ink at all still counts as missed.
            for (int dy = -2; dy <= 2; ++dy)
                inked = inked || At(x, y + dy) == kRed;
            missed += inked ? 0 : 1;
        }
        EXPECT_EQ(missed, 0) << "columns without the line";
        // Takes this line out of later paints. The first and third cases have the same end points,
        // so ink left from one could hide a failure of the other.
        Modify(page, key, [](SEGMENT* seg) {
            seg->flags = static_cast<std::uint16_t>(seg->flags & ~kDrawable);
        });
    }
}

TEST_F(DrawPipelineTest, MasterItemsOnlyWhereTheyMeetThePagesPlusAnInch)
{
    {
        CurrentPubChange change;
        change->page.flags = static_cast<std::uint16_t>(change->page.flags | 0x0008);
    }
    // Crosses the right page's right edge (x 4000) and reaches 3 inches past it.
    const ShortRect crossing = Rect(3000, 1000, 8000, 1400);
    // On the pasteboard, more than an inch below the page.
    const ShortRect away = Rect(1000, 5000, 2000, 5600);
    Add(m_pub.MasterObjects(), crossing, kBlueColor);
    // Its device box is (100, 280)-(150, 310), so its middle, y 295, lies inside the 300-pixel
    // window and would show if the object were drawn.
    Add(m_pub.MasterObjects(), away, kBlueColor);
    InvalidateAll();
    Paint();
    // The page ends at device x 250, and an inch is 1440 / 20 = 72 pixels, so the limit is x 322.
    // The probes at 225, 280 and 330 fall on the page, within the inch and beyond it, all inside
    // the object, which reaches x 450.
    const int y = kOriginY + 60;
    EXPECT_EQ(At(kOriginX + 175, y), kBlue) << "on the page";
    EXPECT_EQ(At(kOriginX + 230, y), kBlue) << "within the inch past the edge (72 pixels)";
    EXPECT_EQ(At(kOriginX + 280, y), kWhite) << "beyond the inch";
    EXPECT_EQ(Middle(away), kWhite);

    // Without the page's master-items flag none is drawn.
    {
        CurrentPubChange change;
        change->page.flags = static_cast<std::uint16_t>(change->page.flags & ~0x0008);
    }
    InvalidateAll();
    Paint();
    EXPECT_EQ(At(kOriginX + 175, y), kWhite);
}

TEST_F(DrawPipelineTest, InputWaitingPutsThePaintOffUntilIdle)
{
    const ShortRect box = Rect(1000, 1000, 2000, 1600);
    Add(m_pub.PageObjects(), box);
    InvalidateAll();
    // The key has to be in the queue before the paint. Paint sends WM_PAINT directly, so the key
    // is still waiting when the pipeline looks for input.
    lc::win::InjectKey('A', true);
    Paint();
    EXPECT_NE(Middle(box), kRed) << "nothing drawn";
    EXPECT_FALSE(UpdatePending()) << "the window was validated";
    ASSERT_NE(CurrentPub().deferredRedrawRegion, 0u);
    // The key is handled; at idle the area becomes invalid again and is painted.
    Pump();
    EXPECT_NE(Middle(box), kRed);
    // The first Pump handles the key but draws nothing. Only after the clock has moved on does
    // pumping bring the area back, and the stored region is then gone.
    lc::win::AdvanceClock(50);
    Pump();
    EXPECT_EQ(CurrentPub().deferredRedrawRegion, 0u);
    EXPECT_EQ(Middle(box), kRed);
}

// The interruption falls between two objects: the one just drawn stays, and the area still to be
// painted goes back to the window's update region.
TEST_F(DrawPipelineTest, AKeyPressedDuringTheLoopLeavesTheRestInvalid)
{
    const ShortRect first = Rect(400, 400, 1000, 1000);
    const ShortRect second = Rect(1400, 400, 2000, 1000);
    const ShortRect third = Rect(2400, 400, 3000, 1000);
    Add(m_pub.PageObjects(), first);
    Add(m_pub.PageObjects(), second);
    Add(m_pub.PageObjects(), third);
    // The key comes once the first object is drawn.
    Events().onAfter = [] {
        if (Events().after == 1)
            lc::win::InjectKey('A', true);
    };
    InvalidateAll();
    Paint();
    EXPECT_EQ(Middle(first), kRed);
    EXPECT_EQ(Middle(second), kWhite);
    EXPECT_EQ(Middle(third), kWhite);
    RECT pending{};
    ASSERT_TRUE(UpdatePending(&pending)) << "the objects not drawn stay invalid";
    ShortRect thirdDevice{};
    PageRectToDevice(&third, &thirdDevice);
    EXPECT_LE(pending.left, thirdDevice.left + 0L);
    EXPECT_GE(pending.right, thirdDevice.right + 0L);
    Events().onAfter = nullptr;
    // Two more events mean that only the second and third objects were offered again. Repainting
    // the first as well would give three.
    const std::size_t seenBefore = Events().before.size();
    Pump();   // the key, then the paint of the rest
    EXPECT_EQ(Events().before.size(), seenBefore + 2) << "only the rest is painted again";
    EXPECT_EQ(Middle(second), kRed);
    EXPECT_EQ(Middle(third), kRed);
}

// DeferPubRedraw(0) starts the deferral and DeferPubRedraw(1) ends it. In between, paints validate
// the window and leave it blank while their areas are gathered.
TEST_F(DrawPipelineTest, DeferredPaintsBlankAndTheResumeDrawsTheirUnion)
{
    const ShortRect a = Rect(400, 400, 1000, 1000);
    const ShortRect b = Rect(2400, 1400, 3000, 2000);
    Add(m_pub.PageObjects(), a);
    Add(m_pub.PageObjects(), b);
    InvalidateAll();
    Paint();
    ASSERT_EQ(Middle(a), kRed);
    ASSERT_EQ(Middle(b), kRed);

    ASSERT_EQ(DeferPubRedraw(0), 0);
    EXPECT_NE(RedrawFlags() & kRedrawDeferring, 0);
    for (const ShortRect& r : {a, b}) {
        ShortRect d{};
        PageRectToDevice(&r, &d);
        // One pixel is added at the right and bottom because a RECT leaves those edges out. For
        // the first box this gives (70, 50)-(101, 81), so its edge pixels are blanked too.
        const RECT area{d.left, d.top, d.right + 1, d.bottom + 1};
        InvalidateRect(m_window, &area, FALSE);
        Paint();
    }
    EXPECT_EQ(Middle(a), kWhite) << "blanked, not drawn";
    EXPECT_EQ(Middle(b), kWhite);
    EXPECT_FALSE(UpdatePending());
    // Idle time does not end a deferral.
    lc::win::AdvanceClock(50);
    Pump();
    EXPECT_EQ(Middle(a), kWhite);

    ASSERT_EQ(DeferPubRedraw(1), 0);
    EXPECT_EQ(RedrawFlags() & kRedrawDeferring, 0);
    // No Paint or Pump comes before this check, so the resuming call itself has drawn both areas.
    EXPECT_EQ(Middle(a), kRed);
    EXPECT_EQ(Middle(b), kRed);
    EXPECT_EQ(CurrentPub().deferredRedrawRegion, 0u);
}

TEST_F(DrawPipelineTest, UpdatePubWindowIsNotInterrupted)
{
    const ShortRect box = Rect(1000, 1000, 2000, 1600);
    Add(m_pub.PageObjects(), box);
    InvalidateAll();
    lc::win::InjectKey('A', true);
    // The key is waiting just as in the test that puts the paint off, yet this call draws at once.
    // The depth it uses to hold off the check must be back at 0 afterwards.
    UpdatePubWindow();
    EXPECT_EQ(Middle(box), kRed);
    EXPECT_EQ(RedrawNoInterruptDepth(), 0);
}

TEST_F(DrawPipelineTest, NothingIsDrawnWithoutAColourListOrInToolStateOne)
{
    const ShortRect box = Rect(1000, 1000, 2000, 1600);
    Add(m_pub.PageObjects(), box);
    t_toolState = 1;
    InvalidateAll();
    Paint();
    EXPECT_FALSE(UpdatePending());
    EXPECT_NE(Middle(box), kRed);
    t_toolState = 6;
    // The paint in tool state 1 drew nothing but did validate the window, so it must be made
    // invalid again before anything can be painted.
    InvalidateAll();
    Paint();
    EXPECT_EQ(Middle(box), kRed);
}

// ---- the interrupt table ----

struct InterruptCase {
    const char* name;
    // Puts a case's messages or key states in place. It gets both windows because the same message
    // can count differently by the window it is for.
    std::function<void(HWND pub, HWND other)> queue;
    std::int16_t toolState;
    std::int16_t want;
};

class RedrawInterruptTest : public DrawPipelineTest {};

// Calls CheckRedrawInterrupt directly, without a paint, so each result depends on the queue, the
// keys held, the active window and the tool state.
TEST_F(RedrawInterruptTest, TheMessageTable)
{
    // Bit 30 in a key message's lParam says the key was already down, which marks an auto-repeat;
    // bit 29 says Alt is held. Several cases differ only in tool state, as with the repeat that
    // counts in state 3 but not in state 6.
    const InterruptCase cases[] = {
        {"nothing waiting", [](HWND, HWND) {}, 6, 0},
        {"a key's first press", [](HWND, HWND) { lc::win::InjectKey('A', true); }, 6, 1},
        {"an auto-repeat in the pointer tool",
         [](HWND pub, HWND) { PostMessageA(pub, WM_KEYDOWN, 'A', 1 | (1 << 30)); }, 6, 0},
        {"an auto-repeat while editing text",
         [](HWND pub, HWND) { PostMessageA(pub, WM_KEYDOWN, 'A', 1 | (1 << 30)); }, 3, 1},
        {"Shift held alone", [](HWND, HWND) { lc::win::InjectKey(VK_SHIFT, true); }, 6, 0},
        {"Ctrl held alone", [](HWND, HWND) { lc::win::InjectKey(VK_CONTROL, true); }, 6, 0},
        {"Alt held alone", [](HWND, HWND) { lc::win::InjectKey(VK_MENU, true); }, 6, 0},
        {"Alt released", [](HWND pub, HWND) { PostMessageA(pub, WM_SYSKEYUP, VK_MENU, 0); }, 6,
         1},
        {"Alt+Tab released",
         [](HWND pub, HWND) { PostMessageA(pub, WM_SYSKEYUP, VK_TAB, 1 << 29); }, 6, 1},
        {"another key released", [](HWND pub, HWND) { PostMessageA(pub, WM_KEYUP, 'A', 0); }, 6,
         0},
        {"Alt and a key", [](HWND pub, HWND) { PostMessageA(pub, WM_SYSKEYDOWN, 'F', 0); }, 6,
         1},
        {"Ctrl+Space (the temporary zoom) alone",
         [](HWND, HWND) {
             lc::win::InjectKey(VK_CONTROL, true);
             lc::win::InjectKey(VK_SPACE, true);
         },
         6, 0},
        {"Ctrl+Space with a click waiting",
         [](HWND pub, HWND) {
             lc::win::InjectKey(VK_CONTROL, true);
             lc::win::InjectKey(VK_SPACE, true);
             // Injected mouse input takes a screen position, so the client point is converted
             // first.
             POINT p{10, 10};
             ClientToScreen(pub, &p);
             lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, p);
         },
         6, 1},
        {"a click",
         [](HWND pub, HWND) {
             POINT p{10, 10};
             ClientToScreen(pub, &p);
             lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, p);
         },
         6, 1},
        {"a mouse move without a button",
         [](HWND pub, HWND) { PostMessageA(pub, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); }, 6, 0},
        {"a drag over the window while editing",
         [](HWND pub, HWND) { PostMessageA(pub, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5)); },
         3, 0},
        {"a drag in the pointer tool",
         [](HWND pub, HWND) { PostMessageA(pub, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5)); },
         6, 1},
        {"timer and cursor traffic",
         [](HWND pub, HWND) {
             PostMessageA(pub, WM_SETCURSOR, 0, 0);
             PostMessageA(pub, WM_TIMER, 99, 0);
             PostMessageA(pub, WM_RBUTTONUP, 0, 0);
         },
         6, 0},
        {"another window wants painting",
         [](HWND, HWND other) { InvalidateRect(other, nullptr, FALSE); }, 6, 0},
        {"a command for another window",
         [](HWND, HWND other) { PostMessageA(other, WM_COMMAND, 1, 0); }, 6, 1},
        {"a command for the publication window",
         [](HWND pub, HWND) { PostMessageA(pub, WM_COMMAND, 1, 0); }, 6, 0},
        {"a non-client move nowhere over another window",
         [](HWND, HWND other) { PostMessageA(other, WM_NCLBUTTONDBLCLK, 0, 0); }, 6, 0},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh queue and window pair each time.
        Pump();
        // Placed at x 500, clear of the 400-pixel publication window, so the two do not overlap
        // and clicks at (10, 10) go to the publication window.
        const HWND other = CreateWindowExA(0, "OtherWindow", "other", WS_POPUP | WS_VISIBLE,
                                           500, 0, 50, 50, 0, 0, 0, nullptr);
        // Creating a visible window can make it the active one, which would affect the check, so
        // the publication window is made active again.
        SetActiveWindow(m_window);
        // Clears the messages caused by creating and activating windows, so only what the case
        // queues is left to judge.
        Pump();
        t_toolState = c.toolState;
        c.queue(m_window, other);
        EXPECT_EQ(CheckRedrawInterrupt(), c.want);
        // Release whatever keys a case left down.
        lc::win::InjectKey(VK_CONTROL, false);
        lc::win::InjectKey(VK_SPACE, false);
        lc::win::InjectKey(VK_SHIFT, false);
        lc::win::InjectKey(VK_MENU, false);
        POINT p{10, 10};
        ClientToScreen(m_window, &p);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, p);
        // The releases above put messages of their own in the queue. They are drained while the
        // second window still exists, and the Pump after DestroyWindow clears what its removal
        // leaves.
        Pump();
        DestroyWindow(other);
        Pump();
    }
}

TEST_F(RedrawInterruptTest, TheFinalTestAndTheNoInterruptDepth)
{
    Pump();
    // An active window without a border (a floating tip) stops the redraw; one with a
    // border does not.
    const HWND tip = CreateWindowExA(0, "OtherWindow", "tip", WS_POPUP | WS_VISIBLE, 500, 0,
                                     50, 50, 0, 0, 0, nullptr);
    SetActiveWindow(tip);
    // With the queue emptied, the answers in this part depend on the active window alone.
    Pump();
    EXPECT_EQ(CheckRedrawInterrupt(), 1);
    const HWND dialog = CreateWindowExA(0, "OtherWindow", "dialog",
                                        WS_POPUP | WS_VISIBLE | WS_BORDER, 500, 100, 50, 50, 0,
                                        0, 0, nullptr);
    SetActiveWindow(dialog);
    Pump();
    EXPECT_EQ(CheckRedrawInterrupt(), 0);

    SetActiveWindow(m_window);
    Pump();
    lc::win::InjectKey('A', true);
    // A raised depth hides the waiting key but does not remove it: once the depth is lowered, the
    // same key gives 1.
    RaiseRedrawNoInterrupt();
    EXPECT_EQ(CheckRedrawInterrupt(), 0);
    LowerRedrawNoInterrupt();
    EXPECT_EQ(CheckRedrawInterrupt(), 1);
}

// Runs without the fixture, so it resets the document state itself, before and after, and sets its
// own transform.
TEST(DrawPipelineGeometryTest, DeviceAreaToPageAreaAndIntersection)
{
    *CurrentPubChange() = DocumentState{};
    SetPlainViewTransform(1, 20, 50, 30);
    // Maps to page (0, 0)-(2000, 1000) before the margin is added.
    const ShortRect device = Rect(50, 30, 150, 80);
    ShortRect page{};
    DeviceAreaToPageArea(&device, &page);
    // 20 units a pixel: half a pixel and one unit more on each side.
    EXPECT_EQ(page, Rect(-11, -11, 2011, 1011));
    // At 20 units a pixel, -32000 would become (-32000 - 50) * 20 = -641000, far outside 16 bits.
    // The result is held to a limit that also leaves room for a handle's size.
    const ShortRect huge = Rect(-32000, -32000, 32000, 32000);
    DeviceAreaToPageArea(&huge, &page);
    const std::int16_t limit = static_cast<std::int16_t>(32767 - HandleSize());
    EXPECT_EQ(page, Rect(static_cast<std::int16_t>(-limit), static_cast<std::int16_t>(-limit),
                         limit, limit));

    struct Case {
        ShortRect a, b, want;
        std::int16_t overlap;
    };
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), Rect(5, 5, 10, 10), 1},
        {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(10, 0, 10, 10), 1},   // touching
        {Rect(0, 0, 10, 10), Rect(11, 0, 20, 10), Rect(11, 0, 10, 10), 0},
    };
    for (const Case& c : cases) {
        ShortRect out{};
        // Rectangles that only touch count as overlapping, with a zero-width result. Without an
        // overlap the output is still written, with left 11 past right 10, so a caller must go by
        // the return value.
        EXPECT_EQ(IntersectShortRects(&out, &c.a, &c.b), c.overlap);
        EXPECT_EQ(out, c.want);
    }
    *CurrentPubChange() = DocumentState{};
}

}  // namespace
