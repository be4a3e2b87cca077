#include "tools/TempZoom.h"
#include "tools/ToolCursor.h"
#include "tools/ToolDispatch.h"
#include "tools/ToolHandlers.h"
#include "tools/ToolState.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/plugmgr/PluginEvents.h"
#include "platform/win/Clock.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Window.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/PubDocument.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/ShellServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "tools/Undo.h"
#include "view/DrawPipeline.h"
#include "view/MouseTracking.h"
#include "view/ViewSize.h"
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the dispatch asked of the rest of the program, in order.
struct Calls {
    std::vector<std::string> log;
    bool croppable = false;     // singleCroppableSelected
    std::int16_t selects = 1;   // selectByClick's answer
    std::int16_t toolboxButton = 0;
    std::int16_t cursor = -1;
};

Calls& C()
{
    static Calls calls;
    return calls;
}

// The undo record's commit hook names the commit in the log ("commit", or "commit-null" for
// a text press or a cursor key). A commit clears the record, so it is armed again whenever
// something else is logged: several commits in a row show as one.
void ArmUndo();
void Log(const char* what)
{
    C().log.emplace_back(what);
    ArmUndo();
}
void ArmUndo()
{
    UndoState& u = CurrentUndo();
    u.commitA = [](void* context) { C().log.emplace_back(context ? "commit" : "commit-null"); };
}

// The selection, the toolbox, the cursors and the about box are the registered tables: the
// test's log their calls. The deselection writes the tool state word, as edit/'s does.
void RegisterRecordingTables()
{
    servicetest::RegisterQuietServices();
    EditServices edit = servicetest::QuietEdit();
    edit.selectByClick = [](LayoutEvent*, std::int16_t* s) {
        Log("select");
        if (C().selects)
            *s = static_cast<std::int16_t>(*s | 1);
        return C().selects;
    };
    edit.deselectByClick = [](LayoutEvent*, std::int16_t*) { Log("deselect-click"); };
    edit.selectByMarquee = [](LayoutEvent*, std::int16_t*) { Log("marquee"); };
    edit.deselectSegments = [](std::int16_t* state, std::int16_t redraw, std::int32_t layer) {
        EXPECT_EQ(layer, kAllLayers);
        *state = ToolIdle(*state);
        Log(redraw != 0 ? "clear" : "deselect");
    };
    edit.leaveTextEdit = [] { Log("leave-text"); };
    edit.clearInlineGraphicSelection = [] { Log("clear-inline"); };
    edit.singleCroppableSelected = [] { return C().croppable; };
    edit.deleteSelectedSegments = [](std::int16_t*) {
        EXPECT_EQ(CurrentUndo().undoString, kUndoStringBusy) << "the delete fills the record";
        Log("delete");
    };
    ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
    PaletteServices palettes = servicetest::QuietPalettes();
    palettes.toolboxButton = [] { return C().toolboxButton; };
    palettes.setToolboxButton = [](std::int16_t button) { C().toolboxButton = button; };
    ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
    ShellServices shell = servicetest::QuietShell();
    shell.showProgramCursor = [](std::int16_t index) { C().cursor = index; };
    shell.runAboutBox = [](const LayoutEvent*) { Log("about"); };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
}

// The loops of the subsystems still to come log their names.
void InstallRecordingHooks()
{
    ResetToolLoopHooks();
    ToolLoopHooks& h = TheToolLoopHooks();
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
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A publication with one box (the object every press is on) in a publication window; the
// tool state word is the program's.
class ToolDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        ResetDragState();
        C() = Calls{};
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        RegisterRecordingTables();
        InstallRecordingHooks();
        m_box = m_pub.AddObject(m_pub.PageObjects(), kSegKindBox);
        m_boxPos = PosOf(m_box);
        ASSERT_NE(m_boxPos.listId, -1);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "ToolDispatchTestWindow";
        RegisterClassA(&wc);
        m_window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                   0, 0, 0, nullptr);
        ASSERT_NE(m_window, HWND{0});
        CurrentPubChange()->windowParts.window = m_window;
        SetPubWindow(m_window);
        m_savedState = CurrentToolState();
        m_savedView = CurrentPub().view;
        m_savedMinScale = MinViewReduction();
        SetMinViewReduction(32);
        SetView(2, 256);
    }
    void TearDown() override
    {
        // The zooms leave the view transform of the publication state as they set it.
        CurrentPubChange()->view = m_savedView;
        SetMinViewReduction(m_savedMinScale);
        CurrentToolState() = m_savedState;
        lc::IgnoreCode(ClearUndo(), "clearing answers kNoErr");
        ResetToolLoopHooks();
        SetPubWindow(0);
        ResetDragState();
        lc::win::SetIdleDriver({});
        UnregisterAllServices();
        lc::win::ResetWindowManager();
    }

    // The position of page object `key`.
    static SEGPOS PosOf(std::int32_t key)
    {
        SEGPOS pos{-1, -1, 0};
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it;
        InitSegIter(&it, ctx.store);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
             seg = NextSegment(&it, 1))
            if (seg->key == key)
                GetSegIterPos(&it, &pos);
        EndSegIter(&it);
        return pos;
    }
    LayoutEvent Press(std::uint16_t hit, std::uint16_t flags = 0) const
    {
        LayoutEvent e{};
        e.kind = hit;
        e.flags = static_cast<std::uint16_t>(flags | kLayoutFlagMouse);
        e.x = 100;
        e.y = 80;
        e.time = GetTickCount();
        e.pos = m_boxPos;
        return e;
    }
    // The button down at the press and taken, then moved 20 pixels and released: the press
    // becomes a drag.
    void QueueDrag()
    {
        POINT screen{100, 80};
        ClientToScreen(m_window, &screen);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, true, screen);
        MSG msg{};
        EXPECT_TRUE(PeekMessageA(&msg, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
        const POINT to{screen.x + 20, screen.y + 20};
        lc::win::InjectMouseMove(to, 0);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, false, to);
    }
    std::vector<std::string> Run(std::uint16_t hit, std::int16_t state, std::uint16_t flags = 0,
                                 bool drag = false)
    {
        C().log.clear();
        ArmUndo();
        CurrentToolState() = state;
        if (drag)
            QueueDrag();
        LayoutEvent e = Press(hit, flags);
        DispatchToolMouseDown(&e, &CurrentToolState());
        // What the test's stand-ins for the tracking loops left queued goes (a paint stays
        // queued until it is dispatched).
        MSG msg{};
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        ResetDragState();
        return C().log;
    }
    // The current page's view.
    static void SetView(std::int16_t kind, std::int16_t percent)
    {
        std::uint8_t* page = PageBytes(&CurrentPubChange()->page);
        lc::StoreLE16(page + kPageViewKindAt, static_cast<std::uint16_t>(kind));
        lc::StoreLE16(page + kPageViewPercentAt, static_cast<std::uint16_t>(percent));
    }
    static std::int16_t ViewKind()
    {
        std::int16_t kind = 0, percent = 0;
        CurrentViewKind(&kind, &percent);
        return kind;
    }
    static std::int16_t ViewPercent()
    {
        std::int16_t kind = 0, percent = 0;
        CurrentViewKind(&kind, &percent);
        return percent;
    }

    PubFixture m_pub;
    std::int32_t m_box = -1;
    SEGPOS m_boxPos{-1, -1, 0};
    HWND m_window = 0;
    std::int16_t m_savedState = 0;
    std::int16_t m_savedMinScale = 0;
    ViewTransform m_savedView{};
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
    std::int16_t& state = CurrentToolState();
    const auto logged = [](const char* what) {
        return std::find(C().log.begin(), C().log.end(), what) != C().log.end();
    };
    for (const Row& r : rows) {
        C().log.clear();
        C().croppable = r.croppable;
        state = r.from;
        LayoutEvent e{};
        e.kind = kLayoutEventToolbox;
        e.part = static_cast<std::uint16_t>(r.button);
        e.flags = r.shift ? kLayoutFlagShift : 0;
        SelectToolboxTool(&e, &state);
        EXPECT_EQ(state, r.to) << r.from << " button " << r.button;
        // Text editing ends where the selection is text.
        const bool cleared = logged("clear") || logged("leave-text");
        EXPECT_EQ(cleared, r.cleared) << r.from << " button " << r.button;
        EXPECT_EQ(C().toolboxButton, r.button);
        EXPECT_EQ(C().cursor, ToolCursorOfState(r.to)) << r.from << " button " << r.button;
    }
    // Leaving the loaded thread drops it; leaving the place cursors gives the item up.
    state = kToolThreadLoaded;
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
    // The about button and unknown buttons change no tool; the about button shows the about
    // box unless a plug-in takes its command.
    state = 7;
    for (std::uint16_t button : {15, 0, 16, 0x0110}) {
        C().log.clear();
        LayoutEvent e{};
        e.part = button;
        SelectToolboxTool(&e, &state);
        EXPECT_EQ(state, 7) << button;
        EXPECT_EQ(C().log, button == kButtonAbout ? Log_{"about"} : Log_{}) << button;
    }
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListener(
                  [](std::int32_t event, void* data, void*) -> std::int32_t {
                      const auto* offer = static_cast<const MenuCommandEventData*>(data);
                      return event == kEventMenuCommand && offer->commandId == kCommandAboutButton;
                  },
                  nullptr, &id),
              lc::kNoErr);
    C().log.clear();
    LayoutEvent about{};
    about.part = kButtonAbout;
    SelectToolboxTool(&about, &state);
    EXPECT_TRUE(C().log.empty());
    EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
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
    // Every press on an object commits the undo record before the tool acts (a commit right
    // after another one shows once).
    const Row rows[] = {
        {6, kHitNothing, false, {"commit"}, 6},
        {6, kHitNothing, true, {"commit", "marquee"}, 6},
        {6, kHitBody, false, {"commit", "select"}, 7},
        {6, kHitGuide, false, {"guide"}, 6},
        {6, kHitColumn, false, {"column"}, 6},
        {6, kHitFixedBody, false, {"commit", "select"}, 7},
        {7, kHitNothing, false, {"commit", "clear"}, 6},
        {7, kHitBody, false, {"commit", "deselect", "select"}, 7},
        {7, kHitFixedHandle, false, {"commit", "refuse"}, 7},
        {39, kHitNothing, false, {"commit", "clear", "drop-thread"}, 7},
        {8, kHitNothing, false, {"commit", "clear"}, 8},
        {8, kHitNothing, true, {"commit", "clear", "draw"}, 8},
        {18, kHitNothing, false, {"commit", "clear", "polygon"}, 19},
        {19, kHitNothing, false, {"commit", "clear"}, 18},
        {12, kHitBody, false, {"commit", "select"}, 13},
        {26, kHitBody, false, {"commit", "clear"}, 26},   // a box: no crop
        {27, kHitNothing, false, {"commit", "clear"}, 26},
        {28, kHitNothing, false, {}, 28},                 // the hand scrolls, nothing else
        {29, kHitNothing, false, {}, 29},
        {2, kHitNothing, false, {"commit-null", "text-new"}, 2},
        {3, kHitBody, false, {"commit", "text-click"}, 3},
        {30, kHitNothing, false, {"commit", "place-text"}, 30},
        {32, kHitNothing, false, {"commit", "clear", "place-graphic"}, 32},
        // A hit code no hit test gives: nothing selected, nothing committed.
        {6, 16, false, {}, 6},
        {7, 200, false, {}, 7},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Run(r.hit, r.state, 0, r.drag), r.calls) << "state " << r.state << " hit " << r.hit;
        EXPECT_EQ(CurrentToolState(), r.after) << "state " << r.state << " hit " << r.hit;
    }
    // The press's housekeeping publishes the Undo item of what the tool left in the record.
    TheToolLoopHooks().trackRotationDrag = [](LayoutEvent*, std::int16_t*) {
        UndoState& u = CurrentUndo();
        u.undoA = [](std::int16_t*) {};
        u.undoString = kUndoStringMove;
    };
    EXPECT_FALSE(CurrentUndoItem().enabled);
    CurrentToolState() = 13;
    LayoutEvent e = Press(kHitSelectedBody);
    e.time = GetTickCount() - 1000;   // held
    DispatchToolMouseDown(&e, &CurrentToolState());
    EXPECT_TRUE(CurrentUndoItem().enabled);
    EXPECT_EQ(CurrentUndoItem().stringId, kUndoStringMove);
}

TEST_F(ToolDispatchTest, AltScrollsExceptWithCtrlOrTheZoomToolAndKindZeroDoesNothing)
{
    EXPECT_EQ(Run(kHitNothing, 7, kLayoutFlagAlt), (Log_{}));
    EXPECT_EQ(Run(kHitBody, 7, kLayoutFlagAlt), (Log_{"commit"}));
    EXPECT_EQ(Run(kHitNothing, 7, kLayoutFlagAlt | kLayoutFlagCtrl), (Log_{"commit", "clear"}));
    SetView(2, 256);
    EXPECT_EQ(Run(kHitNothing, 20, kLayoutFlagAlt), (Log_{"commit"}));
    EXPECT_EQ(ViewKind(), 1) << "the zoom tool zooms in with Alt";
    EXPECT_TRUE(Run(kHitNone, 7).empty());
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
    EXPECT_TRUE(Run(kHitSelectedBody, 7, kLayoutFlagDouble | kLayoutFlagAlt).empty());
    EXPECT_EQ(taken, m_box);
    EXPECT_EQ(LCRemoveEventListener(id), lc::kNoErr);
}

// A double click on a selected graphic of kinds 6, 8, 9 and 10 (not with Alt) is offered to
// the plug-ins with the record's words at 120 and 116; taken by the answer or the block's word.
TEST_F(ToolDispatchTest, ADoubleClickOnASelectedGraphicIsOfferedToThePlugIns)
{
    const std::int32_t image = m_pub.AddObject(m_pub.PageObjects(), kSegKindImage, [](SEGMENT* seg) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(seg);
        lc::StoreLE32(bytes + 116, 0x11223344u);
        lc::StoreLE32(bytes + 120, 0x55667788u);
    });
    LayoutEvent e = Press(kHitSelectedBody, kLayoutFlagDouble);
    e.pos = PosOf(image);
    struct Heard {
        int count = 0;
        DoubleClickGraphicEvent block{};
        std::int32_t answer = 0;
        std::int32_t taken = 0;
    } heard;
    std::uint32_t id = 0;
    ASSERT_EQ(LCAddEventListenerFor(
                  kEventDoubleClickGraphic,
                  [](std::int32_t, void* data, void* context) -> std::int32_t {
                      auto* h = static_cast<Heard*>(context);
                      auto* block = static_cast<DoubleClickGraphicEvent*>(data);
                      ++h->count;
                      h->block = *block;
                      block->taken = h->taken;
                      return h->answer;
                  },
                  &heard, &id),
              lc::kNoErr);
    struct Row {
        std::int32_t answer, taken;
        std::uint16_t flags;
        int offered;
        Log_ calls;
    };
    const Row rows[] = {
        {0, 0, 0, 1, {"commit"}},          // nobody takes it: the press goes on
        {1, 0, 0, 1, {}},                  // the answer takes it
        {0, 1, 0, 1, {}},                  // the block's word takes it
        {1, 1, kLayoutFlagAlt, 0, {}},     // with Alt it is not offered (Alt scrolls)
    };
    for (const Row& r : rows) {
        heard.count = 0;
        heard.answer = r.answer;
        heard.taken = r.taken;
        C().log.clear();
        ArmUndo();
        CurrentToolState() = 7;
        LayoutEvent press = e;
        press.flags = static_cast<std::uint16_t>(press.flags | r.flags);
        DispatchToolMouseDown(&press, &CurrentToolState());
        EXPECT_EQ(heard.count, r.offered) << r.answer << " " << r.taken;
        if (r.offered == 0)
            continue;
        EXPECT_EQ(C().log.empty(), r.calls.empty()) << r.answer << " " << r.taken;
        EXPECT_EQ(heard.block.key, image);
        const std::int32_t heardIndex = heard.block.pos.index;
        const std::int32_t pressIndex = e.pos.index;
        EXPECT_EQ(heardIndex, pressIndex);
        EXPECT_EQ(heard.block.word120, 0x55667788u);
        EXPECT_EQ(heard.block.word116, 0x11223344u);
    }
    // A box is not offered.
    heard.count = 0;
    LayoutEvent box = Press(kHitSelectedBody, kLayoutFlagDouble);
    DispatchToolMouseDown(&box, &CurrentToolState());
    EXPECT_EQ(heard.count, 0);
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
        {kLayoutEventKey, 'a', 3, 1, {"type"}},
        {kLayoutEventKey, 8, 4, 1, {}},                       // Backspace swallowed
        {kLayoutEventKey, 'a', 4, 1, {"type"}},
        {kLayoutEventKey, 8, 7, 1, {"commit", "delete"}},
        {kLayoutEventKey, 8, 27, 1, {"commit", "delete"}},
        {kLayoutEventKey, 8, 6, 0, {}},
        {kLayoutEventKey, 'a', 7, 0, {}},
        {kLayoutEventKey, 8, 29, 0, {}},
        {kLayoutEventCursorKey, 3, 5, 1, {"commit-null", "cursor-key"}},
        {kLayoutEventCursorKey, 3, 4, 1, {"commit-null"}},
        {kLayoutEventCursorKey, 3, 7, 0, {"commit-null"}},
        {kLayoutEventStyleKey, 2, 7, 1, {"commit", "style"}},
        {kLayoutEventNoAction, 26, 7, 1, {}},
        {12, 0, 7, 0, {}},
    };
    for (const Row& r : rows) {
        C().log.clear();
        ArmUndo();
        LayoutEvent e{};
        e.kind = r.kind;
        e.part = r.code;
        CurrentToolState() = r.state;
        EXPECT_EQ(DispatchToolKey(&e, &CurrentToolState()), r.handled)
            << r.kind << " " << r.code << " " << r.state;
        EXPECT_EQ(C().log, r.calls) << r.kind << " " << r.code << " " << r.state;
    }
}

// After a command the pointer's states show the pointer button, and every state its cursor.
TEST_F(ToolDispatchTest, AfterACommandThePointerShowsInTheToolboxAndTheCursorFollows)
{
    struct Row {
        std::int16_t state;
        std::int16_t shown;
        std::int16_t after;
    } rows[] = {
        {6, 7, kButtonPointer}, {7, 13, kButtonPointer}, {7, kButtonPointer, kButtonPointer},
        {8, 7, 7},              {28, 13, 13},            {3, 2, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        CurrentToolState() = r.state;
        C().toolboxButton = r.shown;
        C().cursor = -1;
        AfterCommand();
        EXPECT_EQ(C().toolboxButton, r.after);
        EXPECT_EQ(C().cursor, ToolCursorOfState(r.state));
    }
}

// The hyperlink source frames the hand showed are redrawn away when the hand is left, by a
// toolbox choice (when the page shows them) or by a command that goes back to the pointer;
// choosing the hand reads the page's hyperlinks again.
TEST_F(ToolDispatchTest, LeavingTheHandRedrawsTheLinkFramesAway)
{
    static int redrawn = 0, refreshed = 0;
    static bool showing = false;
    TheToolLoopHooks().isHyperlinkViewShowing = [] { return showing; };
    TheToolLoopHooks().redrawLinkFrames = [] { ++redrawn; };
    TheToolLoopHooks().refreshHyperlinkState = [] { ++refreshed; };
    struct Row {
        std::int16_t from, button;
        bool showing;
        int redrawn, refreshed;
    } rows[] = {
        {kToolHand, kButtonPointer, true, 1, 0},
        {kToolHand, kButtonPointer, false, 0, 0},
        {kToolHyperlinkHand, 7, true, 1, 0},
        {kToolHyperlinkHand + 1, kButtonPointer, true, 1, 0},
        {kToolPointer, kButtonHand, true, 0, 1},
        {kToolPointer, 7, true, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.from << " button " << r.button);
        redrawn = refreshed = 0;
        showing = r.showing;
        std::int16_t& state = CurrentToolState();
        state = r.from;
        LayoutEvent e{};
        e.kind = kLayoutEventToolbox;
        e.part = static_cast<std::uint16_t>(r.button);
        SelectToolboxTool(&e, &state);
        EXPECT_EQ(redrawn, r.redrawn);
        EXPECT_EQ(refreshed, r.refreshed);
    }
    // A command that leaves the pointer's state with the hand shown in the toolbox.
    for (const std::int16_t shown : {kButtonHand, std::int16_t{7}}) {
        redrawn = 0;
        CurrentToolState() = kToolPointer;
        C().toolboxButton = shown;
        AfterCommand();
        EXPECT_EQ(redrawn, shown == kButtonHand ? 1 : 0) << shown;
        EXPECT_EQ(C().toolboxButton, kButtonPointer);
    }
}

// The cursor is chosen for the tool at the mouse: the vertical-text mode turns the I-beam,
// Shift makes the text place cursor the semi-automatic one, the hand over no hyperlink goes
// back to its own state.
TEST_F(ToolDispatchTest, TheCursorIsChosenForTheToolAtTheMouse)
{
    const auto drain = [] {
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    struct Row {
        std::int16_t state;
        POINT mouse;
        bool vertical, shift;
        std::int16_t cursor;
        std::int16_t stateAfter;
        bool verticalSelection = false;
    } rows[] = {
        {2, {50, 40}, false, false, 2, 2},
        {2, {50, 40}, true, false, kCursorVerticalIBeam, 2},
        {30, {50, 40}, false, true, kCursorSemiAutoflow, 30},
        {30, {50, 40}, false, false, kCursorTextPlace, 30},
        {14, {50, 40}, false, false, 1, 14},
        {36, {50, 40}, false, false, 14, 28},
        // The text selection's vertical mode gives the vertical place cursors.
        {30, {50, 40}, false, false, kCursorVerticalTextPlace, 30, true},
        {30, {50, 40}, false, true, kCursorVerticalSemiAutoflow, 30, true},
    };
    static bool s_selectionVertical = false;
    TheToolLoopHooks().textSelectionVertical = [] { return s_selectionVertical; };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state * 1000 + r.mouse.x);
        CurrentToolState() = r.state;
        CurrentPubChange()->flow.verticalText = r.vertical;
        s_selectionVertical = r.verticalSelection;
        lc::win::InjectKey(VK_SHIFT, r.shift);
        lc::win::InjectMouseMove(r.mouse);
        drain();
        C().cursor = -1;
        UpdateToolCursor();
        EXPECT_EQ(C().cursor, r.cursor);
        EXPECT_EQ(CurrentToolState(), r.stateAfter);
    }
    lc::win::InjectKey(VK_SHIFT, false);
    drain();
    CurrentPubChange()->flow.verticalText = false;
}

// The cursor follows the publication window under the mouse: the current one's tool, another
// open publication's own tool (its word left as it is, its hand not following links), nothing
// over a window of no publication or outside every window; in the current window the hand
// asks for the hyperlink at the mouse's page point.
TEST_F(ToolDispatchTest, TheCursorFollowsThePublicationWindowUnderTheMouse)
{
    const HWND other = CreateWindowExA(0, "ToolDispatchTestWindow", "", WS_POPUP | WS_VISIBLE,
                                       500, 0, 200, 200, 0, 0, 0, nullptr);
    const HWND palette = CreateWindowExA(0, "ToolDispatchTestWindow", "", WS_POPUP | WS_VISIBLE,
                                         0, 320, 200, 100, 0, 0, 0, nullptr);
    ASSERT_NE(other, HWND{0});
    ASSERT_NE(palette, HWND{0});
    static HWND s_other = 0;
    static DocumentState s_otherPub;
    std::int16_t& s_otherState = s_otherPub.toolState;
    static ShortPoint s_asked{-1, -1};
    static LinkUnderPoint s_link = LinkUnderPoint::None;
    s_other = other;
    // The other publication's current layer is locked; the current one's is not.
    ASSERT_EQ(m_pub.AddLayerAndTransformLists(), lc::kNoErr);
    LAYERREC locked;
    std::memset(&locked, 0, sizeof locked);
    std::strcpy(locked.name, "Locked");
    locked.flags = kLayerShown | kLayerLocked;
    ASSERT_EQ(AddLayerRecord(CurrentPub().store, CurrentPub().settings.layerListId, -2, &locked, 0),
              lc::kNoErr);
    InvalidateLayerCache();
    s_otherPub = CurrentPub();
    const std::int32_t editable = CurrentPub().settings.currentLayerKey;
    const std::int32_t lockedKey = locked.key;   // packed: copied, not bound
    TheToolLoopHooks().linkUnderPoint = [](ShortPoint point) {
        s_asked = point;
        return s_link;
    };
    struct Row {
        POINT mouse;
        std::int16_t state, otherState;
        LinkUnderPoint link;
        bool otherKnown;
        std::int16_t cursor;   // -1: left alone
        std::int16_t stateAfter, otherAfter;
        bool otherVertical = false;  // the other publication's text tool is in vertical mode
        bool otherLocked = false;    // the other publication's current layer is locked
    } rows[] = {
        {{50, 40}, 2, 14, LinkUnderPoint::None, true, 2, 2, 14},
        // Each window's own vertical mode, not the current publication's.
        {{50, 40}, 2, 2, LinkUnderPoint::None, true, 2, 2, 2, true},
        {{550, 40}, 2, 2, LinkUnderPoint::None, true, kCursorVerticalIBeam, 2, 2, true},
        // Each window's own current layer: a drawing tool is refused on the locked one only.
        {{550, 40}, 2, kToolRectangle, LinkUnderPoint::None, true, 28, 2, kToolRectangle, false, true},
        {{50, 40}, kToolRectangle, 2, LinkUnderPoint::None, true, 1, kToolRectangle, 2, false, true},
        {{50, 40}, 28, 14, LinkUnderPoint::Url, true, ToolCursorOfState(37), 37, 14},
        {{50, 40}, 28, 14, LinkUnderPoint::Link, true, ToolCursorOfState(36), 36, 14},
        {{550, 40}, 2, 14, LinkUnderPoint::None, true, 1, 2, 14},
        {{550, 40}, 2, 36, LinkUnderPoint::Url, true, ToolCursorOfState(36), 2, 36},
        {{550, 40}, 2, 14, LinkUnderPoint::None, false, -1, 2, 14},
        {{450, 40}, 2, 14, LinkUnderPoint::None, true, -1, 2, 14},
        {{50, 350}, 2, 14, LinkUnderPoint::None, true, -1, 2, 14},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mouse.x * 1000 + r.mouse.y);
        CurrentToolState() = r.state;
        s_otherState = r.otherState;
        s_otherPub.flow.verticalText = r.otherVertical;
        s_otherPub.settings.currentLayerKey = r.otherLocked ? lockedKey : editable;
        s_link = r.link;
        s_asked = ShortPoint{-1, -1};
        TheToolLoopHooks().pubOfWindow =
            r.otherKnown ? [](HWND w) { return w == s_other ? &s_otherPub : nullptr; }
                         : static_cast<DocumentState* (*)(HWND)>(nullptr);
        lc::win::InjectMouseMove(r.mouse);
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        C().cursor = -1;
        UpdateToolCursor();
        EXPECT_EQ(C().cursor, r.cursor);
        EXPECT_EQ(CurrentToolState(), r.stateAfter);
        EXPECT_EQ(s_otherState, r.otherAfter);
        if (r.state == kToolHand && r.mouse.x < 400) {
            EXPECT_EQ(s_asked.h, DeviceToPageX(static_cast<std::int16_t>(r.mouse.x)));
            EXPECT_EQ(s_asked.v, DeviceToPageY(static_cast<std::int16_t>(r.mouse.y)));
        }
    }
    DestroyWindow(other);
    DestroyWindow(palette);
}

TEST_F(ToolDispatchTest, ExitToolModeKeepsTheStateWhenTheFlushFails)
{
    TheToolLoopHooks().flushOpenPubFiles = [] { return lc::ErrCode{5}; };
    std::int16_t& state = CurrentToolState();
    state = 13;
    EXPECT_EQ(ExitToolMode(&state), lc::ErrCode{5});
    EXPECT_EQ(state, 13);
    EXPECT_TRUE(C().log.empty());
    TheToolLoopHooks().flushOpenPubFiles = nullptr;
    EXPECT_EQ(ExitToolMode(&state), lc::kNoErr);
    EXPECT_EQ(state, kToolPointer);
    EXPECT_EQ(C().cursor, 0);
    EXPECT_EQ(C().log, (Log_{"clear"}));
    // From text editing the editing ends.
    C().log.clear();
    state = 3;
    EXPECT_EQ(ExitToolMode(&state), lc::kNoErr);
    EXPECT_EQ(state, kToolPointer);
    EXPECT_EQ(C().log, (Log_{"leave-text"}));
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
    // Out at 25 %: stays at 25 %, the tool turns into its end-of-range form.
    state = 23;
    SetView(4, 256);
    LayoutEvent e = Press(kHitNothing);
    ZoomOutToolDown(&e);
    EXPECT_EQ(ViewKind(), 5);
    EXPECT_EQ(state, 25);
    EXPECT_EQ(C().cursor, ToolCursorOfState(25));
    C().log.clear();
    DispatchToolMouseDown(&e, &state);
    EXPECT_EQ(ViewKind(), 5);
    EXPECT_TRUE(C().log.empty());
    // In from a custom view at the largest magnification: stays custom, end of range.
    state = 20;
    SetView(8, 32);
    ZoomInToolDown(&e);
    EXPECT_EQ(ViewKind(), 8);
    EXPECT_EQ(state, 24);
    // Out from there goes to 400 %.
    ZoomViewAtPoint(kZoomOut, &e);
    EXPECT_EQ(ViewKind(), 0);
    // A custom 300/256 view steps in to actual size and out to 75 %.
    SetView(8, 300);
    ZoomViewAtPoint(kZoomIn, &e);
    EXPECT_EQ(ViewKind(), 2);
    SetView(8, 300);
    ZoomViewAtPoint(kZoomOut, &e);
    EXPECT_EQ(ViewKind(), 3);
}

// The temporary zoom in a publication window: keys and clicks injected.
using TempZoomLoopTest = ToolDispatchTest;

TEST_F(TempZoomLoopTest, ReleasedWithoutAClickTogglesThePointerAndAClickZoomsAboutIt)
{
    const auto button = [this](int x, int y, bool down) {
        POINT screen{x, y};
        ClientToScreen(m_window, &screen);
        lc::win::InjectMouseButton(lc::win::MouseButton::Left, down, screen);
    };
    // Ctrl+Space released without a click: the temporary pointer, the undo record dropped.
    CurrentToolState() = 14;
    C().toolboxButton = 7;
    CurrentUndo().undoA = [](std::int16_t*) {};
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::InjectKey(VK_SPACE, false);
    lc::win::InjectKey(VK_CONTROL, false);
    TrackTempZoom(kZoomIn);
    EXPECT_EQ(CurrentToolState(), kToolPointer);
    EXPECT_EQ(C().toolboxButton, kButtonPointer);
    EXPECT_EQ(CurrentUndo().undoA, nullptr);
    EXPECT_FALSE(TempZoomActive());
    // Again: the pointer gives the remembered tool back.
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::InjectKey(VK_SPACE, false);
    lc::win::InjectKey(VK_CONTROL, false);
    TrackTempZoom(kZoomIn);
    EXPECT_EQ(C().toolboxButton, 7);
    EXPECT_EQ(CurrentToolState(), ToolStateOfButton(7));

    // Ctrl+Space with a click at (50, 40): one step in about the click, no tool change.
    CurrentToolState() = 14;
    C().toolboxButton = 7;
    SetView(2, 256);
    const std::int16_t centreX = static_cast<std::int16_t>(
        (static_cast<std::int32_t>(DeviceToPageX(46)) + DeviceToPageX(54)) / 2);
    int step = 0;
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::SetIdleDriver([&step, &button] {
        switch (step++) {
        case 0: button(50, 40, true); return true;
        case 1: button(50, 40, false); return true;
        case 2: lc::win::InjectKey(VK_SPACE, false); lc::win::InjectKey(VK_CONTROL, false); return true;
        default: return false;
        }
    });
    TrackTempZoom(kZoomIn);
    EXPECT_EQ(CurrentToolState(), 14);
    EXPECT_EQ(ViewKind(), 1);
    EXPECT_EQ(C().toolboxButton, 7);
    const std::int16_t storedX = static_cast<std::int16_t>(
        lc::LoadLE16(PageBytes(CurrentPub().page) + kPageViewCenterAt));
    EXPECT_NEAR(storedX, centreX, 2) << "the view centred on the click";
    // Ctrl+Alt+Space released without a click does nothing.
    lc::win::SetIdleDriver({});
    lc::win::InjectKey(VK_CONTROL, true);
    lc::win::InjectKey(VK_SPACE, true);
    lc::win::InjectKey(VK_MENU, true);
    lc::win::InjectKey(VK_SPACE, false);
    TrackTempZoom(kZoomOut);
    EXPECT_EQ(CurrentToolState(), 14);
    EXPECT_EQ(C().toolboxButton, 7);
}

}  // namespace
