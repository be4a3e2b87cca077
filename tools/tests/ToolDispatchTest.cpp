#include "tools/TempZoom.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolHandlers.h"
#include "tools/ToolState.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/PubDocument.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the dispatch asked of the rest of the program, in order.
struct Calls {
    std::vector<std::string> log;
    bool drag = false;          // trackClick's answer
    bool held = false;          // isPressAndHold's answer
    std::int16_t selects = 1;   // selectByClick's answer
    std::int16_t segKind = 0;
    bool croppable = false;     // singleCroppableSelected
    std::int16_t viewKind = 2;
    std::int16_t viewPercent = 256;
    std::int16_t minScale = 32;
    std::int16_t toolboxButton = 0;
    std::int16_t cursor = -1;
};

Calls& C()
{
    static Calls calls;
    return calls;
}

void Log(const char* what) { C().log.emplace_back(what); }

// Every hook logs its name; the answers come from Calls.
void InstallRecordingHooks()
{
    ResetToolDispatchHooks();
    ToolDispatchHooks& h = TheToolDispatchHooks();
    h.trackClick = [](const LayoutEvent*) { return C().drag; };
    h.isPressAndHold = [](const LayoutEvent*) { return C().held; };
    h.waitHoldStill = [](const LayoutEvent*) { return C().held; };
    h.trackHandScroll = [](LayoutEvent*, std::int16_t*) { Log("hand"); };
    h.showCursor = [](std::int16_t index) { C().cursor = index; };
    h.updateToolCursor = [] { Log("cursor"); };
    h.setToolboxButton = [](std::int16_t button) { C().toolboxButton = button; };
    h.runAboutBox = [](LayoutEvent*) { Log("about"); };
    h.commitUndo = [](const LayoutEvent* e) { Log(e ? "commit" : "commit-null"); };
    h.afterCommand = [] { Log("after"); };
    h.setUndoString = [](std::int16_t) { Log("undo-string"); };
    h.selectByClick = [](LayoutEvent*, std::int16_t* s) {
        Log("select");
        if (C().selects)
            *s = static_cast<std::int16_t>(*s | 1);
        return C().selects;
    };
    h.deselectByClick = [](LayoutEvent*, std::int16_t*) { Log("deselect-click"); };
    h.selectByMarquee = [](LayoutEvent*, std::int16_t*) { Log("marquee"); };
    h.clearSelection = [](std::int16_t* s, std::int32_t layer) {
        EXPECT_EQ(layer, kAllLayers);
        *s = ToolIdle(*s);
        Log("clear");
    };
    h.deselectSegments = [](std::int16_t* s, std::int16_t, std::int32_t) {
        *s = ToolIdle(*s);
        Log("deselect");
    };
    h.clearInlineGraphicSelection = [] { Log("clear-inline"); };
    h.singleCroppableSelected = [] { return C().croppable; };
    h.deleteSelectedSegments = [](std::int16_t*) { Log("delete"); };
    h.segKindAtPos = [](const SEGPOS*, bool, std::int32_t* key) {
        if (key)
            *key = 77;
        return C().segKind;
    };
    h.startSelectionDrag = [](LayoutEvent*, std::int16_t*) { Log("move"); };
    h.dragInlineGraphic = [](LayoutEvent*, std::int16_t*) { Log("move-inline"); };
    h.refuseDragUntilRelease = [] { Log("refuse"); };
    h.dragExistingGuide = [](LayoutEvent*) { Log("guide"); };
    h.dragColumnGuide = [](LayoutEvent*, std::int16_t, std::int16_t) { Log("column"); };
    h.trackRotationDrag = [](LayoutEvent*, std::int16_t*) { Log("rotate"); };
    h.drawNewShape = [](LayoutEvent*, std::int16_t*, std::int16_t) { Log("draw"); };
    h.trackPolygon = [](LayoutEvent*, std::int16_t*, ShortPoint) { Log("polygon"); };
    h.trackSegDrag = [](std::int16_t*, LayoutEvent*) { Log("crop"); };
    h.trackTextClick = [](LayoutEvent*, std::int16_t*, std::int16_t) { Log("text-click"); };
    h.enterTextEdit = [](LayoutEvent*, std::int16_t*, std::int16_t, std::int16_t) { Log("text-new"); };
    h.typeTextKey = [](LayoutEvent*, std::int16_t*) { Log("type"); };
    h.textCursorKey = [](LayoutEvent*, std::int16_t*) { Log("cursor-key"); };
    h.applyStyleCommand = [](LayoutEvent* e, std::int16_t*) {
        EXPECT_EQ(e->kind, kLayoutEventStyle);
        Log("style");
    };
    h.mergeCurrentLayer = [] { return std::int16_t{0}; };
    h.placeLoadedText = [](LayoutEvent*, std::int16_t*) { Log("place-text"); };
    h.placeLoadedGraphic = [](LayoutEvent*, std::int16_t*) { Log("place-graphic"); };
    h.dropThreadSource = [] { Log("drop-thread"); };
    h.freeUnplacedStory = [] { Log("free-story"); };
    h.clearPendingPlace = [] { Log("clear-place"); };
    h.getViewKind = [](std::int16_t* kind, std::int16_t* percent) {
        *kind = C().viewKind;
        *percent = C().viewPercent;
    };
    h.setViewSize = [](std::int16_t kind, std::int16_t percent, std::int16_t) {
        C().viewKind = kind;
        C().viewPercent = percent;
        Log("view");
    };
    h.viewScaleOfKind = [](std::int16_t, std::int16_t percent) { return percent; };
    h.minViewScale = [] { return C().minScale; };
    h.setMinViewScale = [](std::int16_t scale) { C().minScale = scale; };
}

class ToolDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        C() = Calls{};
        InstallRecordingHooks();
    }
    void TearDown() override { ResetToolDispatchHooks(); }

    static LayoutEvent Press(std::uint16_t hit, std::uint16_t flags = 0)
    {
        LayoutEvent e{};
        e.kind = hit;
        e.flags = static_cast<std::uint16_t>(flags | kLayoutFlagMouse);
        e.x = 100;
        e.y = 80;
        e.pos = SEGPOS{3, 5, 1};
        return e;
    }
    static std::vector<std::string> Run(std::uint16_t hit, std::int16_t* state,
                                        std::uint16_t flags = 0)
    {
        C().log.clear();
        LayoutEvent e = Press(hit, flags);
        DispatchToolMouseDown(&e, state);
        return C().log;
    }
};

using Log_ = std::vector<std::string>;

TEST_F(ToolDispatchTest, ButtonsChooseTheirToolAndTheToolboxShowsEveryToolState)
{
    const std::int16_t byButton[] = {6, 2, 12, 26, 8, 10, 14, 14, 16, 16, 18, 18, 28, 20};
    for (std::int16_t b = 1; b <= 14; ++b)
        EXPECT_EQ(ToolStateOfButton(b), byButton[b - 1]) << b;
    EXPECT_EQ(ToolStateOfButton(0), -1);
    EXPECT_EQ(ToolStateOfButton(15), -1);
    struct Row { std::int16_t state, button, cursor; };
    const Row rows[] = {
        {1, 0, 0}, {2, 2, 2}, {5, 2, 2}, {6, 1, 0}, {7, 1, 0}, {9, 5, 1}, {10, 6, 1},
        {13, 3, 20}, {14, 7, 1}, {17, 9, 1}, {19, 11, 1}, {20, 14, 21}, {23, 14, 22},
        {25, 14, 27}, {26, 4, 3}, {28, 13, 14}, {29, 13, 14}, {30, 0, 4}, {31, 0, 17},
        {32, 0, 6}, {33, 0, 5}, {34, 0, 7}, {35, 0, 16}, {36, 0, 35}, {37, 0, 36},
        {38, 0, 19}, {39, 0, 39}, {40, 0, 0}, {-3, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ToolboxButtonOfState(r.state), r.button) << r.state;
        EXPECT_EQ(ToolCursorOfState(r.state), r.cursor) << r.state;
    }
    // Button 8 gives state 14 like button 7, and the toolbox shows 14 as button 7.
    C().toolboxButton = 0;
    ShowToolInToolbox(ToolStateOfButton(8));
    EXPECT_EQ(C().toolboxButton, 7);
}

TEST_F(ToolDispatchTest, ToolboxChoicesFollowTheStateTable)
{
    struct Row {
        std::int16_t from;
        std::int16_t button;
        bool shift;
        bool croppable;
        std::int16_t to;
        bool cleared;
    };
    const Row rows[] = {
        {6, 3, false, false, 12, true},     // nothing selected: cleared anyway
        {7, 3, false, false, 13, false},    // rotating keeps the selection
        {7, 4, false, true, 27, false},     // one croppable object stays selected
        {7, 4, false, false, 26, true},
        {7, 1, true, false, 6, true},       // Shift keeps nothing from the pointer itself
        {9, 1, true, false, 7, false},      // from a drawing tool with Shift: the pointer keeps it
        {9, 1, false, false, 6, true},
        {15, 3, false, false, 13, false},
        {27, 3, false, false, 13, false},
        {21, 3, false, false, 12, true},    // zooming keeps nothing
        {2, 14, false, false, 20, true},
        {13, 13, false, false, 28, true},
    };
    for (const Row& r : rows) {
        C().log.clear();
        C().croppable = r.croppable;
        std::int16_t state = r.from;
        LayoutEvent e{};
        e.kind = kLayoutEventToolbox;
        e.part = static_cast<std::uint16_t>(r.button);
        e.flags = r.shift ? kLayoutFlagShift : 0;
        SelectToolboxTool(&e, &state);
        EXPECT_EQ(state, r.to) << r.from << " button " << r.button;
        const bool cleared = std::find(C().log.begin(), C().log.end(), "clear") != C().log.end();
        EXPECT_EQ(cleared, r.cleared) << r.from << " button " << r.button;
        EXPECT_EQ(C().toolboxButton, r.button);
    }
    // Leaving the loaded thread drops it; leaving the place cursors gives the item up.
    std::int16_t state = kToolThreadLoaded;
    LayoutEvent pointer{};
    pointer.part = kButtonPointer;
    C().log.clear();
    SelectToolboxTool(&pointer, &state);
    EXPECT_EQ(C().log[0], "drop-thread");
    EXPECT_EQ(state, kToolPointer);
    state = 31;
    C().log.clear();
    SelectToolboxTool(&pointer, &state);
    EXPECT_EQ(C().log[0], "free-story");
    // The about button and unknown buttons change no tool.
    state = 7;
    for (std::uint16_t button : {15, 0, 16, 0x0110}) {
        C().log.clear();
        LayoutEvent e{};
        e.part = button;
        SelectToolboxTool(&e, &state);
        EXPECT_EQ(state, 7) << button;
    }
}

TEST_F(ToolDispatchTest, PressesGoToTheHandlerOfTheirState)
{
    struct Row {
        std::int16_t state;
        std::uint16_t hit;
        bool drag;
        Log_ calls;
        std::int16_t after;
    };
    const Row rows[] = {
        {6, kHitNothing, false, {"commit", "after"}, 6},
        {6, kHitNothing, true, {"commit", "marquee", "after"}, 6},
        {6, kHitBody, false, {"commit", "commit", "select", "after"}, 7},
        {6, kHitGuide, false, {"guide", "after"}, 6},
        {6, kHitColumn, false, {"column", "after"}, 6},
        {6, kHitFixedBody, false, {"commit", "commit", "select", "after"}, 7},
        {7, kHitNothing, false, {"commit", "clear", "after"}, 6},
        {7, kHitBody, false, {"commit", "commit", "deselect", "select", "after"}, 7},
        {7, kHitFixedHandle, false, {"commit", "commit", "refuse", "after"}, 7},
        {39, kHitNothing, false, {"commit", "clear", "drop-thread", "after"}, 7},
        {8, kHitNothing, false, {"commit", "clear", "after"}, 8},
        {8, kHitNothing, true, {"commit", "clear", "draw", "after"}, 8},
        {18, kHitNothing, false, {"commit", "clear", "polygon", "after"}, 19},
        {19, kHitNothing, false, {"commit", "clear", "after"}, 18},
        {12, kHitBody, false, {"commit", "commit", "select", "after"}, 13},
        {26, kHitBody, false, {"commit", "commit", "clear", "after"}, 26},   // a box: no crop
        {27, kHitNothing, false, {"commit", "clear", "after"}, 26},
        {28, kHitNothing, false, {"hand", "after"}, 28},
        {29, kHitNothing, false, {"after"}, 29},
        {2, kHitNothing, false, {"commit-null", "text-new", "after"}, 2},
        {3, kHitBody, false, {"commit", "commit-null", "text-click", "after"}, 3},
        {30, kHitNothing, false, {"commit", "place-text", "after"}, 30},
        {32, kHitNothing, false, {"commit", "clear", "place-graphic", "after"}, 32},
        // A hit code no hit test gives: nothing selected, only the housekeeping.
        {6, 16, false, {"after"}, 6},
        {7, 200, false, {"after"}, 7},
    };
    for (const Row& r : rows) {
        C().drag = r.drag;
        C().segKind = 4;
        std::int16_t state = r.state;
        EXPECT_EQ(Run(r.hit, &state), r.calls) << "state " << r.state << " hit " << r.hit;
        EXPECT_EQ(state, r.after) << "state " << r.state << " hit " << r.hit;
    }
}

TEST_F(ToolDispatchTest, AltScrollsExceptWithCtrlOrTheZoomToolAndKindZeroDoesNothing)
{
    std::int16_t state = 7;
    EXPECT_EQ(Run(kHitNothing, &state, kLayoutFlagAlt), (Log_{"hand"}));
    EXPECT_EQ(Run(kHitBody, &state, kLayoutFlagAlt), (Log_{"commit", "hand"}));
    EXPECT_EQ(Run(kHitNothing, &state, kLayoutFlagAlt | kLayoutFlagCtrl),
              (Log_{"commit", "clear", "after"}));
    state = 20;
    EXPECT_EQ(Run(kHitNothing, &state, kLayoutFlagAlt), (Log_{"commit", "view", "after"}));
    state = 7;
    EXPECT_TRUE(Run(kHitNone, &state).empty());
    // A plug-in that takes the double click on a selected object ends the press at once.
    std::int32_t taken = 0;
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListener(
                  [](std::int32_t event, void* data, void* context) -> std::int32_t {
                      if (event != kEventDoubleClickSelected)
                          return 0;
                      const auto* ref = static_cast<const SEGREF*>(data);
                      *static_cast<std::int32_t*>(context) = ref->key;
                      return 1;
                  },
                  &taken, &id),
              lc::kNoErr);
    C().segKind = 4;
    EXPECT_TRUE(Run(kHitSelectedBody, &state, kLayoutFlagDouble | kLayoutFlagAlt).empty());
    EXPECT_EQ(taken, 77);
    EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
}

TEST_F(ToolDispatchTest, KeysAreHandledByState)
{
    struct Row {
        std::uint16_t kind;
        std::uint16_t code;
        std::int16_t state;
        std::int16_t handled;
        Log_ calls;
    };
    const Row rows[] = {
        {kLayoutEventKey, 'a', 3, 1, {"type", "after"}},
        {kLayoutEventKey, 8, 4, 1, {}},                       // Backspace swallowed
        {kLayoutEventKey, 'a', 4, 1, {"type", "after"}},
        {kLayoutEventKey, 8, 7, 1, {"commit", "undo-string", "delete", "after"}},
        {kLayoutEventKey, 8, 27, 1, {"commit", "undo-string", "delete", "after"}},
        {kLayoutEventKey, 8, 6, 0, {}},
        {kLayoutEventKey, 'a', 7, 0, {}},
        {kLayoutEventKey, 8, 29, 0, {}},
        {kLayoutEventCursorKey, 3, 5, 1, {"commit-null", "cursor-key", "after"}},
        {kLayoutEventCursorKey, 3, 4, 1, {"commit-null"}},
        {kLayoutEventCursorKey, 3, 7, 0, {"commit-null"}},
        {kLayoutEventStyleKey, 2, 7, 1, {"commit", "style", "after"}},
        {kLayoutEventNoAction, 26, 7, 1, {}},
        {12, 0, 7, 0, {}},
    };
    for (const Row& r : rows) {
        C().log.clear();
        LayoutEvent e{};
        e.kind = r.kind;
        e.part = r.code;
        std::int16_t state = r.state;
        EXPECT_EQ(DispatchToolKey(&e, &state), r.handled) << r.kind << " " << r.code << " " << r.state;
        EXPECT_EQ(C().log, r.calls) << r.kind << " " << r.code << " " << r.state;
    }
}

TEST_F(ToolDispatchTest, ExitToolModeKeepsTheStateWhenTheFlushFails)
{
    TheToolDispatchHooks().flushOpenPubFiles = [] { return lc::ErrCode{5}; };
    std::int16_t state = 13;
    EXPECT_EQ(ExitToolMode(&state), lc::ErrCode{5});
    EXPECT_EQ(state, 13);
    TheToolDispatchHooks().flushOpenPubFiles = nullptr;
    EXPECT_EQ(ExitToolMode(&state), lc::kNoErr);
    EXPECT_EQ(state, kToolPointer);
    EXPECT_EQ(C().cursor, 0);
    EXPECT_EQ(C().log, (Log_{"deselect"}));
}

TEST(TempZoomTest, TheLargestMagnificationKeepsThePasteboardWithin32767Pixels)
{
    struct Row { std::int32_t side; std::int16_t dpi; std::int16_t scale; };
    const Row rows[] = {
        {20 * 1440, 96, 32},     // P = 1920: 800 %
        {31680, 200, 35},        // P = 4400
        {100, 96, 32},
        {32767, 600, 0},         // P = 13653: 256 / 2.4 -> 107
    };
    for (const Row& r : rows) {
        const std::int16_t expected = r.scale != 0 ? r.scale : 107;
        EXPECT_EQ(MaxViewScaleFor(r.side, r.side / 2, r.dpi, r.dpi), expected) << r.side;
        EXPECT_EQ(MaxViewScaleFor(r.side / 2, r.side, r.dpi / 2, r.dpi), expected) << r.side;
    }
    EXPECT_EQ(MaxViewScaleFor(0, 0, 0, 0), 32);
}

TEST(TempZoomTest, ZoomStepsWalkTheFixedKinds)
{
    struct Row { std::int16_t kind, direction, next; };
    const Row rows[] = {
        {2, kZoomIn, 1}, {0, kZoomIn, 0}, {8, kZoomIn, 8}, {2, kZoomOut, 3}, {5, kZoomOut, 5},
        {8, kZoomOut, 0}, {3, 0, 3}, {6, kZoomIn, 5},
    };
    for (const Row& r : rows)
        EXPECT_EQ(StepViewKind(r.kind, r.direction), r.next) << r.kind << " " << r.direction;
    struct Near { std::int16_t scale, direction, kind; };
    const Near nears[] = {
        {256, kZoomIn, 2}, {300, kZoomOut, 2}, {300, kZoomIn, 3}, {2000, kZoomIn, 6},
        {2000, kZoomOut, 5}, {32, kZoomOut, 8}, {40, kZoomOut, 8}, {40, kZoomIn, 0},
    };
    for (const Near& n : nears)
        EXPECT_EQ(NearestZoomKind(n.scale, 32, n.direction), n.kind) << n.scale << " " << n.direction;
}

TEST_F(ToolDispatchTest, TheZoomToolStopsAtTheEndsOfItsRange)
{
    std::int16_t& state = CurrentToolState();
    const std::int16_t saved = state;
    // Out at 25 %: stays at 25 %, the tool turns into its end-of-range form.
    state = 23;
    C().viewKind = 4;
    LayoutEvent e = Press(kHitNothing);
    ZoomOutToolDown(&e);
    EXPECT_EQ(C().viewKind, 5);
    EXPECT_EQ(state, 25);
    C().log.clear();
    DispatchToolMouseDown(&e, &state);
    EXPECT_EQ(C().viewKind, 5);
    EXPECT_EQ(C().log, (Log_{"view", "after"}));
    // In from a custom view at the largest magnification: stays custom, end of range.
    state = 20;
    C().viewKind = 8;
    C().viewPercent = 32;
    ZoomInToolDown(&e);
    EXPECT_EQ(C().viewKind, 8);
    EXPECT_EQ(state, 24);
    // Out from there goes to 400 %.
    ZoomViewAtPoint(kZoomOut, &e);
    EXPECT_EQ(C().viewKind, 0);
    // A custom 300/256 view steps in to actual size and out to 75 %.
    C().viewKind = 8;
    C().viewPercent = 300;
    ZoomViewAtPoint(kZoomIn, &e);
    EXPECT_EQ(C().viewKind, 2);
    C().viewKind = 8;
    ZoomViewAtPoint(kZoomOut, &e);
    EXPECT_EQ(C().viewKind, 3);
    state = saved;
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The temporary zoom in a publication window: keys and clicks injected.
class TempZoomLoopTest : public ToolDispatchTest {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ToolDispatchTest::SetUp();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "TempZoomTestWindow";
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   0, 0, 0, nullptr);
        ASSERT_NE(m_window, HWND{0});
        CurrentPubChange()->windowParts.window = m_window;
        TheToolDispatchHooks().togglePointerTool = [](std::int16_t button) {
            Log("toggle");
            return button;
        };
        TheToolDispatchHooks().clearUndo = [] { Log("clear-undo"); };
        TheToolDispatchHooks().deviceToPagePoint = [](const ShortPoint* d, ShortPoint* p) {
            *p = ShortPoint(static_cast<std::int16_t>(d->h * 10), static_cast<std::int16_t>(d->v * 10));
        };
        TheToolDispatchHooks().centerViewOnPagePoint = [](std::int16_t x, std::int16_t y) {
            C().log.push_back("centre " + std::to_string(x) + "," + std::to_string(y));
        };
        m_savedState = CurrentToolState();
    }
    void TearDown() override
    {
        CurrentToolState() = m_savedState;
        lc::win::SetIdleDriver({});
        ToolDispatchTest::TearDown();
        lc::win::ResetWindowManager();
    }
    void Button(int x, int y, bool down)
    {
        POINT screen{x, y};
        ClientToScreen(m_window, &screen);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, down, screen);
    }
    PubFixture m_pub;
    HWND m_window = 0;
    std::int16_t m_savedState = 0;
};

TEST_F(TempZoomLoopTest, ReleasedWithoutAClickTogglesThePointerAndAClickZoomsAboutIt)
{
    CurrentToolState() = 14;
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::InjectKey(VK_SPACE, false);
    lc::win::InjectKey(VK_CONTROL, false);
    TrackTempZoom(kZoomIn);
    EXPECT_EQ(CurrentToolState(), kToolPointer);
    EXPECT_NE(std::find(C().log.begin(), C().log.end(), "toggle"), C().log.end());
    EXPECT_FALSE(TempZoomActive());

    // Ctrl+Space with a click at (50, 40): one step in about the click, no tool change.
    CurrentToolState() = 14;
    C().log.clear();
    C().viewKind = 2;
    int step = 0;
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::SetIdleDriver([this, &step] {
        switch (step++) {
        case 0: Button(50, 40, true); return true;
        case 1: Button(50, 40, false); return true;
        case 2: lc::win::InjectKey(VK_SPACE, false); lc::win::InjectKey(VK_CONTROL, false); return true;
        default: return false;
        }
    });
    TrackTempZoom(kZoomIn);
    EXPECT_EQ(CurrentToolState(), 14);
    EXPECT_EQ(C().viewKind, 1);
    EXPECT_NE(std::find(C().log.begin(), C().log.end(), "centre 500,400"), C().log.end());
    EXPECT_EQ(std::find(C().log.begin(), C().log.end(), "toggle"), C().log.end());
    // Ctrl+Alt+Space released without a click does nothing.
    C().log.clear();
    lc::win::SetIdleDriver({});
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::InjectKey(VK_MENU, true);
    lc::win::InjectKey(VK_SPACE, false);
    TrackTempZoom(kZoomOut);
    EXPECT_EQ(CurrentToolState(), 14);
    EXPECT_EQ(std::find(C().log.begin(), C().log.end(), "toggle"), C().log.end());
}

}  // namespace
