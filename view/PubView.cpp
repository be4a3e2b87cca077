/*
 * Runs the window of a publication: creates it, turns its Windows messages into layout events and
 * hands those to replaceable hooks, shell services or the scroll and ruler code. PubViewWindowProc
 * finds the view through the window's user data and calls the matching handler; a FALSE from the
 * key, right button or cursor handlers passes the message on to DefWindowProcA. Handlers that work
 * on the publication open a CurrentScope, which makes the view's document current and brings the
 * former one back on leaving. The window handle is held by the view, its document, the current
 * publication's windowParts and the PubWindow registration, so opening, failing and closing must
 * keep these in step.
 */
#include "view/PubView.h"

#include "view/DrawPipeline.h"
#include "view/MouseTracking.h"
#include "view/Rulers.h"
#include "view/ScreenServices.h"
#include "view/WindowChildren.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Gdi.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/ListControls.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/ShellServices.h"
#include "store/services/ToolsServices.h"

#include <cstdlib>
#include <string_view>

namespace {

// Fills every hook that this code calls, so callers need no null test. The mouse and key defaults
// answer 0, which for a key means not taken, and the hit test still sets a kind so that the event
// is usable.
PubViewHooks DefaultHooks()
{
    PubViewHooks h{};
    h.dispatchMouseDown = [](LayoutEvent*, std::int16_t) { return std::int16_t{0}; };
    h.hitTest = [](LayoutEvent* event) { event->kind = kLayoutEventView; };
    h.dispatchKey = [](LayoutEvent*) { return std::int16_t{0}; };
    h.activateLayoutView = [](HWND) {};
    h.deactivateLayoutView = [](HWND) {};
    h.showPointInControlPalette = [](ShortPoint) {};
    return h;
}

// The view whose window is being created (its WM_CREATE binds the two).
PubView* g_creating = nullptr;

// Plug-in events of the publication window (no data).
constexpr std::int32_t kEventPubWindowSized = 96;
constexpr std::int32_t kEventPubWindowActivated = 97;
constexpr std::int32_t kEventPubWindowDeactivated = 98;

std::uint16_t ModifierFlags()
{
    std::uint16_t flags = 0;
    if (lc::win::IsKeyDown(VK_SHIFT))
        flags |= kLayoutFlagShift;
    if (lc::win::IsKeyDown(VK_CONTROL))
        flags |= kLayoutFlagCtrl;
    if (lc::win::IsKeyDown(VK_MENU))
        flags |= kLayoutFlagAlt;
    return flags;
}

}  // namespace

namespace {
// The flag is shared by all views; a static inside a function is set up on first use, whatever the
// order in which files are initialised.
bool& PaintSuppressed()
{
    static bool suppressed = false;
    return suppressed;
}
}  // namespace

void SetPubViewPaintSuppressed(std::int32_t on)
{
    PaintSuppressed() = on != 0;
}

bool IsPubViewPaintSuppressed()
{
    return PaintSuppressed();
}

PubViewHooks& ThePubViewHooks()
{
    static PubViewHooks hooks = DefaultHooks();
    return hooks;
}

// Assigns into the shared hooks object, so references taken from ThePubViewHooks earlier see the
// defaults too.
void ResetPubViewHooks()
{
    ThePubViewHooks() = DefaultHooks();
    PaintSuppressed() = false;
}

// ---- events ----

namespace {

// The flags of a press in a click run: each press within the double-click time of the one
// before and near it. The second is a double click, the third a triple click; a fourth starts
// a new run.
std::uint16_t ClickFlags(PubView::ClickRun* run, POINT point)
{
    // Unsigned on purpose: the subtraction below stays right when the message clock wraps. A press
    // at 0xFFFFFFF0 followed by one at 0x10 gives 0x20, that is 32 ms.
    const auto time = static_cast<DWORD>(GetMessageTime());
    const bool goesOn = run->count > 0 && run->count < 3 &&
                        time - run->time <= GetDoubleClickTime() &&
                        std::abs(point.x - run->point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::abs(point.y - run->point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    *run = PubView::ClickRun{time, point, goesOn ? run->count + 1 : 1};
    // The count here is already the new one. Four quick presses on one spot count 1, 2, 3, 1 and
    // so answer 0, double, triple, 0, because a count of 3 fails the test above.
    return run->count == 2 ? kLayoutFlagDouble : run->count == 3 ? kLayoutFlagTriple : 0;
}

}  // namespace

LayoutEvent MakeMouseEvent(POINT point)
{
    LayoutEvent event{};
    // The flags, point and time are filled in before the hit test, which receives the event half
    // built and completes it.
    event.flags = static_cast<std::uint16_t>(ModifierFlags() | kLayoutFlagMouse);
    event.x = static_cast<std::int16_t>(point.x);
    event.y = static_cast<std::int16_t>(point.y);
    event.time = static_cast<std::uint32_t>(GetMessageTime());
    const std::int16_t toolState = ToolsToolState();
    // The text tools (states up to 5) resolve their text position in the hit test too.
    if (toolState < 28 || toolState == 39)
        ThePubViewHooks().hitTest(&event);
    else
        event.kind = kLayoutEventView;
    return event;
}

LayoutEvent MakeKeyEvent(std::uint16_t key)
{
    LayoutEvent event{};
    event.kind = kLayoutEventKey;
    event.flags = ModifierFlags();
    // For a key event the part field carries the key code; the coordinates stay 0.
    event.part = key;
    event.time = static_cast<std::uint32_t>(GetMessageTime());
    return event;
}

// ---- the view ----

PubView::CurrentScope::CurrentScope(const PubView& view)
    : m_previous(nullptr), m_switched(view.m_document && view.m_document != CurrentPubDocument())
{
    // With no document, or with one that is already current, m_switched is false and neither the
    // constructor nor the destructor calls the shell.
    const ShellServices* shell = nullptr;
    if (m_switched && GetServices(&shell) == lc::kNoErr)
        m_previous = shell->swapCurrentPub(view.m_document);
}

// Scopes must end in the reverse order of their start, as local objects do, since each brings back
// the publication it found.
PubView::CurrentScope::~CurrentScope()
{
    const ShellServices* shell = nullptr;
    if (m_switched && GetServices(&shell) == lc::kNoErr)
        shell->restoreCurrentPub(m_previous);
}

PubView::PubView(PubDocument* document) : m_document(document) {}

// Closing here also clears the window's user data, which would otherwise point to a destroyed
// view.
PubView::~PubView()
{
    if (m_window)
        Close();
}

PubView* PubView::FromHandle(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    // The class is checked before the user data is read, because a window of another class may
    // keep anything in that slot. The answer is also null for a view window that Close has already
    // detached.
    char name[32] = {};
    if (GetClassNameA(window, name, sizeof name) == 0 ||
        std::string_view(name) != kPubViewClassName)
        return nullptr;
    return reinterpret_cast<PubView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool EnsurePubViewClass()
{
    // A class that is already registered counts as success, so Open can call this each time.
    WNDCLASSA existing{};
    if (GetClassInfoA(0, kPubViewClassName, &existing))
        return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = &PubViewWindowProc;
    wc.lpszClassName = kPubViewClassName;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW));
    return RegisterClassA(&wc) != 0;
}

// Refuses a view that already has a window. The new window is recorded in the publication that is
// current at the call; neither this method nor OnCreate switches to m_document first.
BOOL PubView::Open(HWND parent, const RECT& frame)
{
    if (m_window || !EnsurePubViewClass())
        return FALSE;
    const DWORD style = (parent ? WS_CHILD : WS_POPUP) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    const HWND before = CurrentPub().windowParts.window;
    // WM_CREATE arrives inside CreateWindowExA, before the handle is returned and before the user
    // data is set, so the window procedure learns its view from this variable. It is cleared right
    // after, and a WM_CREATE with no view waiting is refused with -1.
    g_creating = this;
    const HWND window = CreateWindowExA(0, kPubViewClassName, "", style, frame.left, frame.top,
                                        frame.right - frame.left, frame.bottom - frame.top,
                                        parent, 0, 0, nullptr);
    g_creating = nullptr;
    if (window != 0 && m_window == window)
        return TRUE;
    // OnCreate failed: the window went with the children it had; no handle stays behind.
    const HWND failed = CurrentPub().windowParts.window;
    // The failed handle is read from the publication and not from m_window, since WM_DESTROY may
    // have cleared m_window by now. If it equals the earlier handle, OnCreate never recorded a new
    // one and there are no children to remove.
    if (failed != before) {
        DestroyPubChildWindows();
        CurrentPubChange change;
        change->windowParts.window = before;
    }
    if (failed != 0 && PubWindow() == failed)
        SetPubWindow(0);
    if (m_document && failed != 0 && m_document->Window() == failed)
        m_document->SetWindow(0);
    if (window != 0)
        DestroyWindow(window);
    m_window = 0;
    return FALSE;
}

// Records the handle everywhere before LayoutRulers runs. If that answers 0, the window procedure
// returns -1, Windows destroys the window and CreateWindowExA returns null, which leads Open into
// its clean-up.
BOOL PubView::OnCreate(HWND window)
{
    m_window = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    {
        CurrentPubChange change;
        change->windowParts.window = window;
    }
    if (m_document)
        m_document->SetWindow(window);
    SetPubWindow(window);
    return LayoutRulers() != 0;
}

// Works from the inside out: children first, while the publication is current, then the recorded
// handles, then the window. Each shared handle is cleared only if it still names this window, so
// another view's registration survives.
BOOL PubView::Close()
{
    if (!m_window)
        return FALSE;
    const HWND window = m_window;
    {
        // The inner block ends the scope, so the former publication is current again before the
        // window itself is destroyed.
        CurrentScope scope(*this);
        DestroyPubChildWindows();
        if (CurrentPub().windowParts.window == window) {
            DiscardDeferredRegion();
            CurrentPubChange change;
            change->windowParts.window = 0;
        }
    }
    if (PubWindow() == window)
        SetPubWindow(0);
    if (m_document && m_document->Window() == window)
        m_document->SetWindow(0);
    // Detached before DestroyWindow, so the messages sent during destruction go to DefWindowProcA
    // and no longer reach this view.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    m_window = 0;
    DestroyWindow(window);
    return TRUE;
}

BOOL PubView::OnPaint()
{
    // While another publication is pushed current, the paint waits for it to be popped.
    if (IsPubViewPaintSuppressed() && m_document && m_document->Window() != 0) {
        // BeginPaint and EndPaint validate the update region although nothing is drawn; without
        // them Windows would keep sending WM_PAINT. Drawing the area later takes a new
        // invalidation.
        PAINTSTRUCT ps;
        BeginPaint(m_window, &ps);
        EndPaint(m_window, &ps);
        return TRUE;
    }
    CurrentScope scope(*this);
    // PaintPubWindow takes no window argument, so this view is registered for the length of the
    // call and the former registration is put back afterwards.
    const HWND registered = PubWindow();
    if (registered != m_window)
        SetPubWindow(m_window);
    PaintPubWindow();
    if (registered != m_window)
        SetPubWindow(registered);
    return TRUE;
}

// Unlike painting, activation leaves this window registered. The plug-in event goes out while this
// view's publication is current.
BOOL PubView::OnActivate()
{
    CurrentScope scope(*this);
    if (PubWindow() != m_window)
        SetPubWindow(m_window);
    ThePubViewHooks().activateLayoutView(m_window);
    LCSetupAndDispatchEvent(kEventPubWindowActivated, nullptr);
    return TRUE;
}

BOOL PubView::OnDeactivate()
{
    // Sent before the scope opens, so plug-ins see whichever publication is current at that
    // moment; the hook below runs with this view's.
    LCSetupAndDispatchEvent(kEventPubWindowDeactivated, nullptr);
    CurrentScope scope(*this);
    ThePubViewHooks().deactivateLayoutView(m_window);
    return TRUE;
}

BOOL PubView::OnSize(UINT type, int width, int height)
{
    CurrentScope scope(*this);
    // An empty size that does not come from minimizing is ignored altogether: no layout, no
    // scaling and no plug-in event.
    if (width == 0 && height == 0 && type != SIZE_MINIMIZED)
        return TRUE;
    // The publication's window is set to this one for the layout and put back before the scale is
    // applied.
    const HWND saved = CurrentPub().windowParts.window;
    if (saved != m_window) {
        CurrentPubChange change;
        change->windowParts.window = m_window;
    }
    if (const HWND sizeBox = CurrentPub().windowParts.sizeBox) {
        const LONG style = GetWindowLongA(sizeBox, GWL_STYLE);
        const LONG grip = static_cast<LONG>(SBS_SIZEGRIP);
        const LONG disabled = static_cast<LONG>(WS_DISABLED);
        // A maximized window cannot be sized by its corner, so the grip goes and the box is
        // disabled; any other size reverses both. For example 0x50000010 becomes 0x58000000 when
        // maximized, and 0x50000010 again on restore.
        SetWindowLongA(sizeBox, GWL_STYLE,
                       type == SIZE_MAXIMIZED ? ((style & ~grip) | disabled)
                                              : ((style & ~disabled) | grip));
    }
    if (type != SIZE_MINIMIZED) {
        LayoutRulers();
        SetCursor(LoadCursorA(0, MAKEINTRESOURCEA(IDC_ARROW)));
    }
    if (saved != m_window) {
        CurrentPubChange change;
        change->windowParts.window = saved;
    }
    ApplyPubViewScale();
    LCSetupAndDispatchEvent(kEventPubWindowSized, nullptr);
    return TRUE;
}

// Destroys nothing itself: the main window is sent the File Close command. SendMessageA returns
// after the command has run, and no member is read after it, in case the view went with the
// publication.
BOOL PubView::OnCloseRequest()
{
    // The close acts on the current publication: this one stays current.
    const ShellServices* shell = nullptr;
    if (m_document && m_document != CurrentPubDocument() && GetServices(&shell) == lc::kNoErr)
        shell->swapCurrentPub(m_document);
    DiscardDeferredRegion();
    if (const HWND main = RegisteredMainWindow())
        SendMessageA(main, WM_COMMAND, kCommandFileClose, 0);
    return TRUE;
}

// FALSE lets DefWindowProcA choose the cursor. Help mode is asked before the document, so its
// cursor shows even in a view without one.
BOOL PubView::OnSetCursor(POINT point)
{
    PubViewHooks& hooks = ThePubViewHooks();
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr || !shell->layoutViewOwnsPointer())
        return FALSE;
    if (ShowHelpCursorInHelpMode())
        return TRUE;
    if (!m_document)
        return FALSE;
    CurrentScope scope(*this);
    RevealCursor();
    // Passed by address below, so a position changed by snapping is the one that the ruler markers
    // and the control palette show. Tool states up to kToolStateSnapsAbove keep the plain point.
    ShortPoint at(static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y));
    if (ToolsToolState() > kToolStateSnapsAbove)
        lc::IgnoreCode(static_cast<lc::ErrCode>(FollowScrollWithCursor(0, &at, kSnapModeAll)),
                       "an unsnapped point still shows");
    if (const ToolsServices* tools = nullptr; GetServices(&tools) == lc::kNoErr)
        tools->updateToolCursor();
    if ((CurrentPub().settings.options & kViewOptionRulers) != 0)
        MoveRulerMarkers(at);
    hooks.showPointInControlPalette(at);
    return TRUE;
}

// Makes this view's publication current for good, where a CurrentScope does so just for a while.
void PubView::TakeCurrentOnPress() const
{
    if (!m_document || m_document == CurrentPubDocument())
        return;
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) != lc::kNoErr)
        return;
    // The store is read in a short scope of its own. That scope must end before activatePubWindow,
    // or its destructor would bring the former publication back over the activation.
    HSTORE store = 0;
    {
        CurrentScope scope(*this);
        store = CurrentPub().store;
    }
    // When it cannot, the press still goes to this window's publication for its while.
    static_cast<void>(shell->activatePubWindow(store));
}

BOOL PubView::OnMouseDown(POINT point, std::uint16_t forcedFlags)
{
    PubViewHooks& hooks = ThePubViewHooks();
    // Comes before the scope: if the activation succeeds the scope has nothing to switch, and if
    // it fails the scope still directs the press to this publication.
    TakeCurrentOnPress();
    CurrentScope scope(*this);
    const std::int16_t toolState = ToolsToolState();
    // In context help the click is used up by leaving help mode and never reaches the tools.
    if (toolState == kToolStateContextHelp) {
        static_cast<void>(LeaveHelpModeOnClick());
        return TRUE;
    }
    LayoutEvent event = MakeMouseEvent(point);
    event.flags = static_cast<std::uint16_t>(event.flags | forcedFlags);
    // Windows passes presses over a disabled child to its parent, so a press on the size box that
    // OnSize disabled arrives here. It must not act on the page beneath.
    const HWND sizeBox = CurrentPub().windowParts.sizeBox;
    if (sizeBox && ChildWindowFromPoint(m_window, point) == sizeBox)
        return TRUE;
    hooks.dispatchMouseDown(&event, toolState);
    return TRUE;
}

BOOL PubView::OnRightMouseDown(HWND window, POINT point)
{
    TakeCurrentOnPress();
    CurrentScope scope(*this);
    if (ToolsToolState() == kToolStateContextHelp) {
        static_cast<void>(LeaveHelpModeOnClick());
        return FALSE;
    }
    const ShellServices* shell = nullptr;
    if (window != CurrentPub().windowParts.window || GetServices(&shell) != lc::kNoErr)
        return FALSE;
    LayoutEvent event = MakeMouseEvent(point);
    const bool ctrl = (event.flags & kLayoutFlagCtrl) != 0;
    const bool shift = (event.flags & kLayoutFlagShift) != 0;
    const bool zooms = shell->rightButtonZooms() != 0;
    // Ctrl always zooms, and Shift reverses the shell's setting. With the setting off, a plain
    // press opens the menu and Shift zooms; with it on, a plain press zooms and Shift opens the
    // menu.
    if (ctrl || (shift && !zooms) || (!shift && zooms)) {
        // The view size toggles about the point (the option bit is the event's Shift).
        if (!ctrl && shift)
            event.flags = static_cast<std::uint16_t>(event.flags & ~kLayoutFlagShift);
        ToggleViewSize(ShortPoint(event.x, event.y), event.flags);
        return TRUE;
    }
    shell->showLayoutContextMenu(&event);
    return TRUE;
}

BOOL PubView::OnContextMenuKey()
{
    CurrentScope scope(*this);
    LayoutEvent event{};
    event.kind = kLayoutEventView;
    event.flags = ModifierFlags();
    // The point (-1, -1) stands for a request without a position; no hit test is made and the kind
    // is set directly.
    event.x = -1;
    event.y = -1;
    event.time = static_cast<std::uint32_t>(GetMessageTime());
    if (const ShellServices* shell = nullptr; GetServices(&shell) == lc::kNoErr)
        shell->showLayoutContextMenu(&event);
    return TRUE;
}

BOOL PubView::OnHScroll(std::uint16_t code, std::int16_t position)
{
    return OnScroll(kLayoutEventHScroll, code, position);
}

BOOL PubView::OnVScroll(std::uint16_t code, std::int16_t position)
{
    return OnScroll(kLayoutEventVScroll, code, position);
}

BOOL PubView::OnScroll(std::int16_t kind, std::uint16_t code, std::int16_t position)
{
    CurrentScope scope(*this);
    LayoutEvent event{};
    event.kind = kind;
    event.x = position;   // a thumb event carries the position in both words
    event.y = position;
    event.part = code;
    TrackPubScrollBar(event);
    return TRUE;
}

BOOL PubView::OnKey(UINT message, WPARAM key, LPARAM)
{
    // Left to DefWindowProcA, which handles Alt with a letter as a menu shortcut.
    if (message == WM_SYSCHAR)
        return FALSE;
    CurrentScope scope(*this);
    LayoutEvent event = MakeKeyEvent(static_cast<std::uint16_t>(key));
    return ThePubViewHooks().dispatchKey(&event) != 0 ? TRUE : FALSE;
}

BOOL PubView::OnImeText(HGLOBAL text)
{
    CurrentScope scope(*this);
    LayoutEvent event = MakeKeyEvent(0);
    event.kind = kLayoutEventImeText;
    // The handle travels in the story field and stays the caller's. OnImeChar frees its block as
    // soon as this returns, so a dispatchKey hook must not keep it.
    event.story = static_cast<std::int32_t>(text);
    return ThePubViewHooks().dispatchKey(&event) != 0 ? TRUE : FALSE;
}

BOOL PubView::OnImeChar(std::uint16_t code)
{
    // One character: a single byte as a typed key, a double-byte one as a two-byte string.
    if (code < 0x100)
        return OnKey(WM_CHAR, code, 0);
    // Two bytes and the terminating zero. If allocating or locking fails, the FALSE passes
    // WM_IME_CHAR to DefWindowProcA.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    auto* bytes = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!bytes) {
        if (block)
            GlobalFree(block);
        return FALSE;
    }
    // The high byte is the lead byte and goes first: 0x82A0 is stored as 0x82, 0xA0, 0.
    bytes[0] = static_cast<char>(code >> 8);
    bytes[1] = static_cast<char>(code & 0xFF);
    bytes[2] = '\0';
    // Unlocked before it is handed on, so that the receiver does its own locking.
    GlobalUnlock(block);
    const BOOL taken = OnImeText(block);
    GlobalFree(block);
    return taken;
}

LRESULT PubViewWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled ahead of the lookup below, because the user data is empty until OnCreate has set it.
    if (message == WM_CREATE) {
        PubView* view = g_creating;
        if (!view)
            return -1;
        return view->OnCreate(window) ? 0 : -1;
    }
    PubView* view = reinterpret_cast<PubView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // True for the messages that precede WM_CREATE and for those that follow Close.
    if (!view)
        return DefWindowProcA(window, message, wParam, lParam);
    // The macros keep the sign, so a point left of or above the client area comes out negative. It
    // has meaning for the mouse button messages alone.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        view->OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Nonzero tells Windows that the erasing is done, so the class brush does not flash before
        // the paint.
        return 1;   // the paint draws the white background
    case WM_SIZE:
        view->OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)),
                     HIWORD(static_cast<std::uintptr_t>(lParam)));
        return 0;
    case WM_CLOSE:
        view->OnCloseRequest();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            view->OnDeactivate();
        else
            view->OnActivate();
        return 0;
    case WM_SETCURSOR: {
        // Over the client area only; the frame and the children keep their own cursors.
        if (static_cast<HWND>(wParam) != window || LOWORD(lParam) != HTCLIENT)
            break;
        // WM_SETCURSOR carries no position, so the pointer is read in screen coordinates and
        // converted.
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(window, &at);
        if (view->OnSetCursor(at))
            return TRUE;
        break;
    }
    case WM_CONTEXTMENU:
        // The keyboard's request (Shift+F10, the menu key) comes without a point; a right click
        // has been answered by WM_RBUTTONDOWN already.
        if (lParam == static_cast<LPARAM>(-1)) {
            view->OnContextMenuKey();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        // The class is registered without CS_DBLCLKS, so Windows sends every press as
        // WM_LBUTTONDOWN and no double-click message; the run kept in the view supplies the double
        // and triple flags.
        view->OnMouseDown(point, ClickFlags(&view->m_clicks, point));
        return 0;
    case WM_RBUTTONDOWN:
        if (view->OnRightMouseDown(window, point))
            return 0;
        break;
    case WM_HSCROLL:
        view->OnHScroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
        view->OnVScroll(LOWORD(wParam), static_cast<std::int16_t>(HIWORD(wParam)));
        return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
        if (view->OnKey(message, wParam, lParam))
            return 0;
        break;
    case WM_IME_REPORT:
        if (wParam == IR_STRING && view->OnImeText(static_cast<HGLOBAL>(static_cast<std::uintptr_t>(lParam))))
            return 1;
        break;
    case WM_IME_CHAR:
        if (view->OnImeChar(static_cast<std::uint16_t>(wParam)))
            return 0;
        break;
    case WM_DESTROY:
        // Reached when something other than Close destroys the window, such as the end of its
        // parent or a failed creation. Clearing m_window keeps the destructor from closing a dead
        // handle.
        if (view->m_window == window) {
            view->m_window = 0;
            if (PubWindow() == window)
                SetPubWindow(0);
        }
        break;
    default:
        break;
    }
    // Messages that a handler declined end up here together with those that no case names.
    return DefWindowProcA(window, message, wParam, lParam);
}
