#include "view/tests/PubWindowFixture.h"

#include "view/Rulers.h"
#include "view/ScreenServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tools' table answering the tool state through `state`.
void UseToolState(std::int16_t (*state)())
{
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = state;
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
}

using namespace pubwindowtest;

class PubWindowTest : public PubWindowFixture {};

struct Expected {
    const char* name;
    HWND PubWindowParts::*member;
    RECT rect;   // left, top, width, height
};

TEST_F(PubWindowTest, ChildrenFrameTheViewArea)
{
    constexpr int W = 640;
    constexpr int H = 480;
    ASSERT_NO_FATAL_FAILURE(Build(W, H));
    const int sw = GetSystemMetrics(SM_CXVSCROLL);
    const int sh = GetSystemMetrics(SM_CYHSCROLL);
    const int t = 16;
    const int w = 18;
    const int ih = sh - 1;
    // One page: three icons (the page and the two arrows) of 24 pixels.
    const int bar = 3 * 24;
    const Expected table[] = {
        {"zero", &PubWindowParts::zeroBox, {0, 0, w, t}},
        {"horizontal ruler", &PubWindowParts::hRuler, {w - 1, 0, W - w + 1 + 2 - sw, t}},
        {"vertical ruler", &PubWindowParts::vRuler, {0, t - 1, w, H - t + 2 - ih}},
        {"icon bar", &PubWindowParts::iconBar, {0, H - ih, bar, ih}},
        {"horizontal bar", &PubWindowParts::hScroll, {bar, H - sh + 1, W - sw - bar + 2, sh}},
        {"vertical bar", &PubWindowParts::vScroll, {W - sw + 1, -1, sw, H - sh + 3}},
        {"size box", &PubWindowParts::sizeBox, {W - sw, H - sh, sw, sh}},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        const HWND child = CurrentPub().windowParts.*(e.member);
        ASSERT_NE(child, 0u);
        EXPECT_TRUE(IsWindowVisible(child));
        const RECT r = ChildRect(child);
        EXPECT_EQ(r.left, e.rect.left);
        EXPECT_EQ(r.top, e.rect.top);
        EXPECT_EQ(r.right, e.rect.right);    // width
        EXPECT_EQ(r.bottom, e.rect.bottom);  // height
    }
    // The view area lies inside the frame of children.
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    EXPECT_EQ(view.left, w);
    EXPECT_EQ(view.top, t);
    EXPECT_EQ(view.right, W - sw + 1);
    EXPECT_EQ(view.bottom, H - sh + 1);
    // The view-size code is told the same frame.
    ViewWindowParts told{};
    GetPubViewWindowParts(&told);
    EXPECT_EQ(told.client.right, W);
    EXPECT_EQ(told.client.bottom, H);
    EXPECT_EQ(told.client.left + told.rulerWidth, view.left);
    EXPECT_EQ(told.client.top + told.rulerHeight, view.top);
    EXPECT_EQ(told.client.right - told.scrollBarWidth, view.right);
    EXPECT_EQ(told.client.bottom - told.scrollBarHeight, view.bottom);

    // A new size moves them all.
    MoveWindow(m_window, 10, 10, 500, 400, TRUE);
    EXPECT_EQ(ChildRect(CurrentPub().windowParts.sizeBox).left, 500 - sw);
    EXPECT_EQ(ChildRect(CurrentPub().windowParts.vRuler).bottom, 400 - t + 2 - ih);
    EXPECT_EQ(CurrentPub().viewGeometry.viewRect.right, 500 - sw + 1);
}

TEST_F(PubWindowTest, HiddenGroupsAreMadeButNotShown)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300, 0));
    const PubWindowParts parts = CurrentPub().windowParts;
    for (HWND child : {parts.zeroBox, parts.hRuler, parts.vRuler, parts.iconBar, parts.hScroll,
                       parts.vScroll, parts.sizeBox}) {
        ASSERT_NE(child, 0u);
        EXPECT_FALSE(IsWindowVisible(child));
    }
    // Without rulers and bars the view is the whole client area.
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    EXPECT_EQ(view.left, 0);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 400);
    EXPECT_EQ(view.bottom, 300);
    // Showing the bars shows that group only.
    {
        CurrentPubChange change;
        change->settings.options = kViewOptionScrollBars;
    }
    ShowPubChildWindows(1);
    EXPECT_TRUE(IsWindowVisible(parts.hScroll));
    EXPECT_TRUE(IsWindowVisible(parts.sizeBox));
    EXPECT_FALSE(IsWindowVisible(parts.hRuler));
    EXPECT_EQ(CurrentPub().viewGeometry.viewRect.right, 400 - GetSystemMetrics(SM_CXVSCROLL) + 1);
}

struct IconBarCase {
    int width;
    std::int16_t pages;
    std::uint16_t options;
    int iconBar;   // expected width
};

TEST_F(PubWindowTest, PageIconBarTakesAtMostFourSevenths)
{
    const int sw = GetSystemMetrics(SM_CXVSCROLL);
    const IconBarCase cases[] = {
        {640, 1, 0, 3 * 24},          // as many icons as pages and arrows
        {640, 40, 0, 15 * 24},        // 640 x 4/7 = 365: 15 icons
        {160, 3, 0, 0},               // 3 icons fit, fewer than 4: hidden
        {160, 2, 0, 3 * 24},          // two pages keep theirs
        {200, 5, kViewOptionDoubleSided, 0},   // 4 fit, double-sided needs 5
        {200, 5, 0, 4 * 24},
    };
    ASSERT_NO_FATAL_FAILURE(Build(640, 200));
    for (const IconBarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " pixels, " << c.pages << " pages");
        {
            CurrentPubChange change;
            change->settings.options =
                static_cast<std::uint16_t>(c.options | kViewOptionScrollBars);
            change->settings.pageCount = c.pages;
        }
        MoveWindow(m_window, 10, 10, c.width, 200, TRUE);
        ASSERT_EQ(LayoutRulers(), 1);
        const RECT bar = ChildRect(CurrentPub().windowParts.iconBar);
        const RECT scroll = ChildRect(CurrentPub().windowParts.hScroll);
        EXPECT_EQ(bar.right, c.iconBar);
        EXPECT_EQ(scroll.left, c.iconBar);
        EXPECT_EQ(scroll.right, c.width - sw - c.iconBar + 2);
    }
}

TEST_F(PubWindowTest, PaintShowsThePageAtTheViewScale)
{
    ASSERT_NO_FATAL_FAILURE(Build(640, 480));
    // 96 pixels to the inch: 15 twips a pixel.
    EXPECT_EQ(PageToDeviceDistX(1440), 96);
    EXPECT_EQ(PageToDeviceDistY(1440), 96);
    AddRedBox(SRect(300, 300, 1500, 900));
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
    EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));
    ShortRect device{};
    const ShortRect box = SRect(300, 300, 1500, 900);
    PageRectToDevice(&box, &device);
    EXPECT_EQ(device.right - device.left, 80);
    EXPECT_EQ(At((device.left + device.right) / 2, (device.top + device.bottom) / 2), kRed);
    EXPECT_EQ(At(device.left - 3, device.top + 5), kWhite);
    // A fresh page record centres page point (0, 0), as far as the pasteboard allows: the
    // pasteboard's 9000 twips (600 pixels) are too few for the view to have the page's top
    // edge at its middle (449 pixels of view, centred at 225 below its top: the scroll
    // position is kept at 25).
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    EXPECT_EQ(view.bottom - view.top, 480 - 16 - GetSystemMetrics(SM_CYHSCROLL) + 1);
    const int centerX = (view.left + view.right + 1) / 2;
    const int centerY = (view.top + view.bottom + 1) / 2;
    const ShortPoint scroll = PageScrollPos();
    EXPECT_EQ(scroll.h, 0);
    EXPECT_EQ(scroll.v, -200 + (centerY - view.top));
    ShortPoint corner(0, 0);
    PagePointToDevice(&corner, &corner);
    EXPECT_EQ(corner.h, centerX);
    EXPECT_EQ(corner.v, centerY - scroll.v);
}

// The window shows the page at the page's own view size, and a fitted page is fitted again to
// the new size of the window, still centred on the same page point.
TEST_F(PubWindowTest, WindowShowsThePagesViewSizeAndRefitsWhenSized)
{
    ASSERT_NO_FATAL_FAILURE(Build(640, 480));
    const auto setKind = [](std::int16_t kind, ShortPoint centre) {
        SetPageViewCenter(centre);
        CurrentPubChange change;
        lc::StoreLE16(PageBytes(&change->page) + kPageViewKindAt,
                      static_cast<std::uint16_t>(kind));
    };
    const auto centredOn = [](ShortPoint page) {
        const ShortRect view = CurrentPub().viewGeometry.viewRect;
        ShortPoint device = page;
        PagePointToDevice(&device, &device);
        EXPECT_LE(std::abs(device.h - (view.left + view.right + 1) / 2), 1);
        EXPECT_LE(std::abs(device.v - (view.top + view.bottom + 1) / 2), 1);
    };
    setKind(kView50, ShortPoint(2000, 1500));
    ASSERT_EQ(LayoutRulers(), 1);
    EXPECT_EQ(PageToDeviceDistX(1440), 48);
    centredOn(ShortPoint(2000, 1500));

    const ShortRect spread = SpreadRect();
    const ShortPoint middle(static_cast<std::int16_t>((spread.left + spread.right) / 2),
                           static_cast<std::int16_t>((spread.top + spread.bottom) / 2));
    setKind(kViewFitSpread, middle);
    ASSERT_EQ(LayoutRulers(), 1);
    const std::int16_t large = CurrentViewTransform().zoom;
    EXPECT_EQ(large, GetViewScale(kViewFitSpread, 0));
    // The small page would fit at more than 200 %: it is held there.
    EXPECT_EQ(large, 128);
    centredOn(middle);

    MoveWindow(m_window, 10, 10, 320, 240, TRUE);
    const std::int16_t small = CurrentViewTransform().zoom;
    EXPECT_GT(small, large);
    EXPECT_EQ(small, GetViewScale(kViewFitSpread, 0));
    // The page fills the view's height less the inset (the tighter axis here).
    const ShortRect view = CurrentPub().viewGeometry.viewRect;
    EXPECT_LE(std::abs(PageToDeviceDistY(spread.bottom - spread.top) -
                       (view.bottom - view.top - 6)),
              2);
    EXPECT_LT(PageToDeviceDistX(spread.right - spread.left), view.right - view.left - 8);
    centredOn(middle);
}

// Hiding the rulers gives their strips to the view, showing them takes the strips back.
TEST_F(PubWindowTest, TheViewTakesTheRulersStripsWhenTheyHide)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    ShowRulers(true);
    ASSERT_EQ(LayoutRulers(), 1);
    ASSERT_NE(CurrentPub().settings.options & kViewOptionRulers, 0);
    const ShortRect shown = CurrentPub().viewGeometry.viewRect;
    ShowRulers(false);
    const ShortRect hidden = CurrentPub().viewGeometry.viewRect;
    EXPECT_EQ(hidden.left, shown.left - RulerWidth());
    EXPECT_EQ(hidden.top, shown.top - RulerThickness());
    EXPECT_EQ(hidden.right, shown.right);
    EXPECT_EQ(hidden.bottom, shown.bottom);
    ShowRulers(true);
    const ShortRect again = CurrentPub().viewGeometry.viewRect;
    EXPECT_EQ(again.left, shown.left);
    EXPECT_EQ(again.top, shown.top);
}

TEST_F(PubWindowTest, UntitledTitlesCountOnAndAreNotReused)
{
    ASSERT_NO_FATAL_FAILURE(Build(300, 200));
    char base[256] = {};
    if (lc::GetResString(0, kStringUntitledTitle, base, sizeof base) == 0)
        std::snprintf(base, sizeof base, "Untitled");
    EXPECT_EQ(PubWindowTitle(), std::string(base) + "-1");
    SetPubWindowTitle();
    EXPECT_EQ(PubWindowTitle(), std::string(base) + "-2");
    RetitlePubWindow();
    EXPECT_EQ(PubWindowTitle(), std::string(base) + "-3");
    EXPECT_EQ(UntitledCounter(), 3);
}

struct MouseLog {
    std::vector<LayoutEvent> mouse;
    std::vector<LayoutEvent> menus;
    std::int16_t rightButtonZooms = 0;
};
MouseLog& Log()
{
    static MouseLog log;
    return log;
}

// The tool's mouse-downs and the shell's context menus recorded; the right button zooms as
// the log's setting says.
void RecordHooks()
{
    Log() = MouseLog{};
    ThePubViewHooks().dispatchMouseDown = [](LayoutEvent* event, std::int16_t) {
        Log().mouse.push_back(*event);
        return std::int16_t{1};
    };
    ShellServices shell = servicetest::QuietShell();
    shell.showLayoutContextMenu = [](const LayoutEvent* event) { Log().menus.push_back(*event); };
    shell.rightButtonZooms = [] { return Log().rightButtonZooms; };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

LPARAM PointParam(int x, int y)
{
    return static_cast<LPARAM>((y << 16) | (x & 0xFFFF));
}

TEST_F(PubWindowTest, MouseDownsGoToTheToolButNotFromTheSizeBox)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    RecordHooks();
    SendMessageA(m_window, WM_LBUTTONDOWN, 0, PointParam(120, 90));
    ASSERT_EQ(Log().mouse.size(), 1u);
    const LayoutEvent event = Log().mouse[0];
    const std::int16_t x = event.x;
    const std::int16_t y = event.y;
    const std::int16_t kind = event.kind;
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 90);
    EXPECT_EQ(event.flags & kLayoutFlagMouse, kLayoutFlagMouse);
    EXPECT_EQ(kind, kLayoutEventView);
    // A press that lands on the size box is not the tool's.
    const RECT box = ChildRect(CurrentPub().windowParts.sizeBox);
    SendMessageA(m_window, WM_LBUTTONDOWN, 0, PointParam(box.left + 2, box.top + 2));
    EXPECT_EQ(Log().mouse.size(), 1u);
    // In context-help mode the press only leaves help mode.
    static int left = 0;
    left = 0;
    UseToolState([] { return kToolStateContextHelp; });
    ShellServices shell = servicetest::QuietShell();
    shell.leaveHelpMode = [] {
        ++left;
        return true;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    SendMessageA(m_window, WM_LBUTTONDOWN, 0, PointParam(120, 90));
    EXPECT_EQ(Log().mouse.size(), 1u);
    EXPECT_EQ(left, 1);
}

// Presses at one point in quick succession: a press, a double click, a triple click; then a
// press after the double-click time and one away from the last are plain again.
TEST_F(PubWindowTest, QuickPressesAtOnePointAreDoubleThenTripleClicks)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    RecordHooks();
    POINT at{120, 90};
    ClientToScreen(m_window, &at);
    const auto press = [](POINT p) {
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, p);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, p);
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        lc::win::AdvanceClock(50);
    };
    for (int i = 0; i < 3; ++i)
        press(at);
    lc::win::AdvanceClock(GetDoubleClickTime() + 1);
    press(at);
    press(at);
    press(POINT{at.x + 40, at.y});
    ASSERT_EQ(Log().mouse.size(), 6u);
    const std::uint16_t clicks = kLayoutFlagDouble | kLayoutFlagTriple;
    const std::uint16_t expected[] = {0, kLayoutFlagDouble, kLayoutFlagTriple, 0,
                                      kLayoutFlagDouble, 0};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Log().mouse[i].flags & clicks, expected[i]) << "press " << i;
}

// The Ctrl and Shift keys held (or released) as the next message sees them.
void SetKeys(bool ctrl, bool shift)
{
    lc::win::InjectKey(VK_CONTROL, ctrl);
    lc::win::InjectKey(VK_SHIFT, shift);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);   // a paint the view size asked for is done, not left waiting
}

TEST_F(PubWindowTest, EventsOfTheToolStates)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    // The hit test runs for the text tools, the states below 28 and state 39.
    static std::int16_t state = 0;
    UseToolState([] { return state; });
    ThePubViewHooks().hitTest = [](LayoutEvent* event) { event->kind = 7; };
    const std::pair<std::int16_t, std::int16_t> kinds[] = {
        {3, 7}, {6, 7}, {27, 7}, {28, kLayoutEventView}, {39, 7}, {40, kLayoutEventView}};
    for (const auto& [toolState, kind] : kinds) {
        state = toolState;
        const LayoutEvent event = MakeMouseEvent(POINT{5, 6});
        const std::int16_t got = event.kind;
        EXPECT_EQ(got, kind) << "tool state " << toolState;
    }
    // Keys become key events for the tools' key dispatch; Alt+key characters are not taken.
    static std::vector<LayoutEvent> keys;
    keys.clear();
    ThePubViewHooks().dispatchKey = [](LayoutEvent* event) {
        keys.push_back(*event);
        return std::int16_t{1};
    };
    SendMessageA(m_window, WM_KEYDOWN, 0x25, 0);
    SendMessageA(m_window, WM_SYSCHAR, 'a', 0);
    ASSERT_EQ(keys.size(), 1u);
    const std::int16_t kind = keys[0].kind;
    const std::uint16_t code = keys[0].part;
    EXPECT_EQ(kind, kLayoutEventKey);
    EXPECT_EQ(code, 0x25);
    EXPECT_EQ(keys[0].flags & kLayoutFlagMouse, 0);
}

struct RightCase {
    const char* name;
    bool ctrl;
    bool shift;
    std::int16_t preference;
    std::int16_t kindAfter;   // actual size before: unchanged when the menu shows
};

TEST_F(PubWindowTest, RightButtonTogglesTheViewSizeOrShowsTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    const RightCase cases[] = {
        // The toggle goes from actual size to the fitted spread, or with Shift kept in the
        // event (the option) to 200 %.
        {"plain", false, false, 0, kViewActual},
        {"Ctrl, preference off", true, false, 0, kViewFitSpread},
        {"Shift, preference off", false, true, 0, kViewFitSpread},   // Shift cleared
        {"plain, preference on", false, false, 1, kViewFitSpread},
        {"Shift, preference on", false, true, 1, kViewActual},
        {"Ctrl+Shift, preference on", true, true, 1, kView200},
    };
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordHooks();
        Log().rightButtonZooms = c.preference;
        SetViewSize(kViewActual, 0, 0);
        SetKeys(c.ctrl, c.shift);
        SendMessageA(m_window, WM_RBUTTONDOWN, 0, PointParam(100, 100));
        EXPECT_EQ(PageViewKind(), c.kindAfter);
        EXPECT_EQ(Log().menus.size(), c.kindAfter == kViewActual ? 1u : 0u);
        SetKeys(false, false);
    }
    // The keyboard's request opens the menu at no point; a click's own WM_CONTEXTMENU (it has
    // a screen point) opens no second one.
    RecordHooks();
    SendMessageA(m_window, WM_CONTEXTMENU, static_cast<WPARAM>(m_window), -1);
    SendMessageA(m_window, WM_CONTEXTMENU, static_cast<WPARAM>(m_window), PointParam(300, 200));
    ASSERT_EQ(Log().menus.size(), 1u);
    const std::int16_t x = Log().menus[0].x;
    const std::int16_t y = Log().menus[0].y;
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

// The pointer over the page: nothing of the view's while the program is inactive or another
// view is in front; the help cursor in context help; otherwise the tool's cursor, the rulers'
// markers at the point and the control palette's position.
TEST_F(PubWindowTest, PointerOverTheViewSetsTheToolCursorAndMovesTheMarkers)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    struct Seen {
        bool owned = false;
        std::int16_t state = 20;
        int helpCursors = 0;
        int toolCursors = 0;
        std::vector<ShortPoint> palette;
    };
    static Seen seen;
    seen = Seen{};
    PubViewHooks& h = ThePubViewHooks();
    ToolsServices tools = servicetest::QuietTools();
    tools.toolState = [] { return seen.state; };
    tools.updateToolCursor = [] { ++seen.toolCursors; };
    ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
    ShellServices shell = servicetest::QuietShell();
    shell.layoutViewOwnsPointer = [] { return seen.owned; };
    shell.showHelpCursor = [] {
        if (seen.state != kToolStateContextHelp)
            return false;
        ++seen.helpCursors;
        return true;
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    h.showPointInControlPalette = [](ShortPoint p) { seen.palette.push_back(p); };
    POINT screen{150, 120};
    ClientToScreen(m_window, &screen);
    lc::win::InjectMouseMove(screen);
    const auto setCursor = [&] {
        return SendMessageA(m_window, WM_SETCURSOR, static_cast<WPARAM>(m_window),
                            MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };

    // The pointer hidden by typing stays hidden while the view does not own it.
    ObscureCursor();
    ASSERT_EQ(CursorHiddenCount(), 1);
    setCursor();
    EXPECT_EQ(seen.toolCursors, 0) << "not the view's while the program is inactive";
    EXPECT_EQ(CursorHiddenCount(), 1);

    seen.owned = true;
    seen.state = kToolStateContextHelp;
    EXPECT_EQ(setCursor(), TRUE);
    EXPECT_EQ(seen.helpCursors, 1);
    EXPECT_EQ(seen.toolCursors, 0);

    seen.state = 20;
    EXPECT_EQ(setCursor(), TRUE);
    EXPECT_EQ(seen.toolCursors, 1);
    EXPECT_EQ(CursorHiddenCount(), 0) << "shown again";
    ASSERT_EQ(seen.palette.size(), 1u);
    const std::int16_t px = seen.palette[0].h;
    const std::int16_t py = seen.palette[0].v;
    EXPECT_NEAR(px, 150, 4) << "snapped to the guides at most the snap distance";
    EXPECT_NEAR(py, 120, 4);
    const RulerState rulers = GetRulerState();
    EXPECT_NE(rulers.markerShown, 0);
    const std::int16_t mx = rulers.markerX;
    EXPECT_EQ(mx, px);

    // Over a child (a scroll bar) the cursor is the child's own.
    SendMessageA(m_window, WM_SETCURSOR, static_cast<WPARAM>(CurrentPub().windowParts.vScroll),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(seen.toolCursors, 1);
}

TEST_F(PubWindowTest, PaintWhilePushedOnlyValidates)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    AddRedBox(SRect(300, 300, 1500, 900));
    // The store's walk of other publications suppresses the paints through the view's table.
    const ViewServices* view = nullptr;
    ASSERT_EQ(GetServices(&view), lc::kNoErr);
    view->setPaintSuppressed(1);
    // The window's publication has a stored window handle.
    ASSERT_NE(GetCurrentPubView()->Document(), nullptr);
    ASSERT_EQ(GetCurrentPubView()->Document()->Window(), m_window);
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
    EXPECT_FALSE(GetUpdateRect(m_window, nullptr, FALSE));
    ShortRect device{};
    const ShortRect box = SRect(300, 300, 1500, 900);
    PageRectToDevice(&box, &device);
    EXPECT_NE(At((device.left + device.right) / 2, (device.top + device.bottom) / 2), kRed);
    view->setPaintSuppressed(0);
    InvalidateRect(m_window, nullptr, FALSE);
    UpdateWindow(m_window);
    EXPECT_EQ(At((device.left + device.right) / 2, (device.top + device.bottom) / 2), kRed)
        << "the walk over, the window paints";
}

TEST_F(PubWindowTest, CloseRequestSendsFileCloseAndCloseDestroysEverything)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    static std::vector<WPARAM> commands;
    commands.clear();
    SetWindowLongPtrA(m_main, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                          if (m == WM_COMMAND)
                              commands.push_back(wp);
                          return DefWindowProcA(w, m, wp, lp);
                      }));
    SendMessageA(m_window, WM_CLOSE, 0, 0);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], kCommandFileClose);
    EXPECT_TRUE(IsWindow(m_window));   // the command closes it

    const PubWindowParts parts = CurrentPub().windowParts;
    ClosePubWindow();
    EXPECT_EQ(GetCurrentPubView(), nullptr);
    EXPECT_FALSE(IsWindow(m_window));
    for (HWND child : {parts.zeroBox, parts.hRuler, parts.vRuler, parts.iconBar, parts.hScroll,
                       parts.vScroll, parts.sizeBox})
        EXPECT_FALSE(IsWindow(child));
    const PubWindowParts after = CurrentPub().windowParts;
    EXPECT_EQ(after.window, 0u);
    EXPECT_EQ(after.hScroll, 0u);
    EXPECT_EQ(after.zeroBox, 0u);
    EXPECT_EQ(PubWindow(), 0u);
}

// A view whose creation fails after its children were made.
class FailingView : public PubView {
public:
    using PubView::PubView;
    BOOL OnCreate(HWND window) override
    {
        made = window;
        PubView::OnCreate(window);
        hScroll = CurrentPub().windowParts.hScroll;
        return FALSE;
    }
    HWND made = 0;
    HWND hScroll = 0;
};

TEST_F(PubWindowTest, AFailedCreationLeavesNoWindowBehind)
{
    ASSERT_NO_FATAL_FAILURE(Build(400, 300));
    ClosePubWindow();
    FailingView view(m_document);
    EXPECT_FALSE(view.Open(m_main, RECT{0, 0, 300, 200}));
    ASSERT_NE(view.made, 0u);
    ASSERT_NE(view.hScroll, 0u);
    EXPECT_FALSE(IsWindow(view.made));
    EXPECT_FALSE(IsWindow(view.hScroll));
    EXPECT_EQ(view.Handle(), 0u);
    const PubWindowParts parts = CurrentPub().windowParts;
    EXPECT_EQ(parts.window, 0u);
    EXPECT_EQ(parts.hScroll, 0u);
    EXPECT_EQ(parts.hRuler, 0u);
    EXPECT_EQ(PubWindow(), 0u);
    EXPECT_EQ(m_document->Window(), 0u);
}

}  // namespace
