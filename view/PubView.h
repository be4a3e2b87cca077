// The publication window: one per open publication, a child window of the main window, whose
// object (PubView) turns the window's messages into the program's actions. It paints through
// the drawing pipeline, hands mouse-downs and keys to the tools, scroll-bar requests to the
// scrolling code (WindowChildren.h), and owns the child windows.
//
//   auto* view = new PubView(document);
//   if (!view->Open(mainWindow, frame)) { delete view; ... }   // OnCreate: window, children
//   ...
//   view->Close();                                             // children, then the window
//   delete view;
//
// Every handler that can run for a window whose publication is not current makes that
// publication current first (the shell's swapCurrentPub, without redraw) and switches back
// before returning. In context-help mode a click only leaves help mode, and the pointer is the
// help cursor (the shell's leaveHelpMode and showHelpCursor).
#pragma once

#include "store/LayoutEvent.h"

#include "foundation/Geometry.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

class PubDocument;

inline constexpr const char* kPubViewClassName = "LCPubView";

// Menu command File > Close, sent to the main window when the window is asked to close.
inline constexpr std::uint16_t kCommandFileClose = 517;
// Tool states the view tells apart.
inline constexpr std::int16_t kToolStateContextHelp = 38;
// Above this tool state the pointer's position is snapped to the guides while it moves.
inline constexpr std::int16_t kToolStateSnapsAbove = 7;

// While a walk of other publications holds the current publication switched (the store's
// PushCurrentPub sets it through the view table's setPaintSuppressed: 1 on), a publication
// window's paints are only validated.
void SetPubViewPaintSuppressed(std::int32_t on);
[[nodiscard]] bool IsPubViewPaintSuppressed();

// What the view asks of the folders above it (the program's tool wiring fills them). Every
// entry has a default that does nothing and takes nothing.
struct PubViewHooks {
    // The tool's mouse-down (answers nonzero when taken); the hit test of a layout point, which
    // fills the event's kind and hit fields; the tools' key dispatch. The tool state is the
    // tools' table's (ToolsToolState).
    std::int16_t (*dispatchMouseDown)(LayoutEvent* event, std::int16_t toolState);
    void (*hitTest)(LayoutEvent* event);
    std::int16_t (*dispatchKey)(LayoutEvent* event);
    // FIXME(layout view activation): the main window taken back from the story editor, the
    // Undo item and the palettes refreshed, the palettes told of the active view; nothing in
    // the shell does this work on a view's activation yet.
    void (*activateLayoutView)(HWND window);
    void (*deactivateLayoutView)(HWND window);
    // The pointer over the window, while it is the view's (the shell's layoutViewOwnsPointer;
    // the pointer that typing hid shows again first): the tools' cursor (ToolsServices::
    // updateToolCursor), then the point shown in the control palette.
    void (*showPointInControlPalette)(ShortPoint point);
};
[[nodiscard]] PubViewHooks& ThePubViewHooks();
void ResetPubViewHooks();

class PubView {
public:
    explicit PubView(PubDocument* document);
    PubView(const PubView&) = delete;
    PubView& operator=(const PubView&) = delete;
    // Closes a window still open.
    virtual ~PubView();

    // Creates the window at `frame` (parent coordinates) as a hidden child of `parent`
    // (0: a top-level window) and runs OnCreate. 0 when it cannot be created.
    BOOL Open(HWND parent, const RECT& frame);
    // The view's publication made current, the children destroyed, the window destroyed, the
    // publication that was current made current again. 0 when it was not open.
    virtual BOOL Close();

    // The window's messages. Nonzero when taken.
    // WM_CREATE (through Open): the handle kept as the publication's window and registered
    // with the drawing pipeline, the children created (LayoutRulers), whose result is the
    // result.
    virtual BOOL OnCreate(HWND window);
    virtual BOOL OnPaint();
    virtual BOOL OnActivate();
    virtual BOOL OnDeactivate();
    // WM_SIZE: the size box styled, the children placed again, the scale applied again.
    virtual BOOL OnSize(UINT type, int width, int height);
    // WM_CLOSE: the deferred repaint discarded and File > Close sent to the main window.
    virtual BOOL OnCloseRequest();
    // WM_SETCURSOR over the client area at `point` (client coordinates): the tool's cursor,
    // the rulers' markers and the control palette follow the pointer (snapped to the guides in
    // the object tool states); FALSE leaves the cursor to the default handling.
    virtual BOOL OnSetCursor(POINT point);
    // A left-button press at `point` (client coordinates), with `forcedFlags` added to the
    // event's flags: to the current tool, unless on the size box or in context-help mode.
    virtual BOOL OnMouseDown(POINT point, std::uint16_t forcedFlags);
    // The right button (of `window`, which must be the publication window): the view size
    // toggled (Ctrl; Shift unless the preference is set; no Shift when it is), else the
    // context menu.
    virtual BOOL OnRightMouseDown(HWND window, POINT point);
    // The keyboard's context-menu request: the context menu with the point (-1, -1).
    virtual BOOL OnContextMenuKey();
    virtual BOOL OnHScroll(std::uint16_t code, std::int16_t position);
    virtual BOOL OnVScroll(std::uint16_t code, std::int16_t position);
    virtual BOOL OnKey(UINT message, WPARAM key, LPARAM lParam);
    // Text committed by the input method (WM_IME_REPORT's block, WM_IME_CHAR's character) to
    // the tools as one event of kind kLayoutEventImeText; TRUE when the tools took it.
    BOOL OnImeText(HGLOBAL text);
    BOOL OnImeChar(std::uint16_t code);

    [[nodiscard]] HWND Handle() const { return m_window; }
    // Lets go of the window and the publication without touching either (the program ends
    // while the window is still open: the window system goes with it).
    void Abandon()
    {
        m_window = 0;
        m_document = nullptr;
    }
    [[nodiscard]] PubDocument* Document() const { return m_document; }
    [[nodiscard]] static PubView* FromHandle(HWND window);

    // The presses of a click run (double and triple clicks): the last one's time and point,
    // and how many there were.
    struct ClickRun {
        DWORD time = 0;
        POINT point{};
        int count = 0;
    };

    // Makes the view's publication current for the life of the scope (also for the window's
    // children, the rulers, which paint their own publication's state).
    class CurrentScope {
    public:
        explicit CurrentScope(const PubView& view);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        PubDocument* m_previous;
        bool m_switched;
    };

private:
    // A press in the window of a publication that is not current makes that publication the
    // current one (and its window the front one), as choosing it in the Window menu does.
    void TakeCurrentOnPress() const;
    // A scroll event of `kind` (kLayoutEventHScroll / kLayoutEventVScroll) to the scrolling code.
    BOOL OnScroll(std::int16_t kind, std::uint16_t code, std::int16_t position);

    friend LRESULT PubViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    PubDocument* m_document;
    HWND m_window = 0;
    std::uint16_t m_words[2] = {0, 0};
    ClickRun m_clicks;
};

// The window procedure of kPubViewClassName (registered by EnsurePubViewClass).
LRESULT PubViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
[[nodiscard]] bool EnsurePubViewClass();

// The layout event of a mouse-down at `point` (client coordinates): the modifier flags and
// kLayoutFlagMouse, the point, the message time; kind and hit fields from the hit test for
// the tool states that hit-test (above 5: below 28 and 39), kind kLayoutEventView otherwise.
[[nodiscard]] LayoutEvent MakeMouseEvent(POINT point);
// The layout event of a key: kind kLayoutEventKey, the modifier flags, the key code, the time.
[[nodiscard]] LayoutEvent MakeKeyEvent(std::uint16_t key);
