// The X11 presenter: top-level windows as X windows, their surfaces put on the screen, X
// input turned into injected input, and the waiting of the message loops done on the
// display's connection.
//
// Changes reach the display at each flush, which every waiting loop does before it blocks:
// the windows are compared with what the display was last told (place, size, shown, title),
// the texts of those whose texts changed are published again (_LC_TEXT), and the damaged
// parts of their surfaces are sent, through a shared-memory image when the server takes one
// and a plain image put otherwise.
#include "platform/win/Presenter.h"

#include "platform/win/ClipboardInternal.h"
#include "platform/win/X11Selection.h"
#include "platform/win/XdndInternal.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuInternal.h"
#include "platform/win/Messages.h"
#include "platform/win/PresenterInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowManagerInternal.h"
#include "platform/win/WindowSurfaceInternal.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

// Xlib last: its macros (None, Bool, Status...) must not reach the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

namespace lc::win {

bool g_presenting = false;

namespace {

using XWindow = ::Window;

struct Shown {
    XWindow id = 0;
    RECT rect{};        // screen rectangle the display was last told or reported
    bool mapped = false;
    bool overrideRedirect = false;
    std::string title;  // code-page bytes last sent
    std::string texts;  // the UTF-8 _LC_TEXT last sent
    bool textsSent = false;
    bool textsChanged = true;
    XIC ic = nullptr;
    bool icAtSpot = false;  // the input context composes at the spot
    POINT spot{};           // the input method's spot, client coordinates
    OwnedRegion damage;  // surface coordinates
};

struct Presenter {
    Display* display = nullptr;
    int screen = 0;
    Visual* visual = nullptr;
    XWindow root = 0;
    GC gc = nullptr;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    Atom lcText = 0;
    Atom clipboard = 0;
    Atom targets = 0;
    Atom clipProperty = 0;
    // The unmapped window that holds the display's clipboard for us and receives what we
    // read of another client's.
    XWindow clipWindow = 0;
    // Answers too large for one property, sent in pieces (INCR) as each requestor deletes
    // the piece before.
    struct IncrSend {
        XWindow requestor = 0;
        Atom property = 0;
        Atom type = 0;
        std::string bytes;
        std::size_t sent = 0;
        std::int64_t lastMs = 0;
    };
    std::vector<IncrSend> incrSends;
    bool lost = false;
    std::int64_t clockOffset = 0;  // virtual = monotonic + offset

    bool shmAvailable = false;
    bool shmAllowed = true;
    XShmSegmentInfo shm{};
    XImage* shmImage = nullptr;

    XIM im = nullptr;
    bool imOverTheSpot = false;  // the input method composes over the spot
    std::map<HWND, std::unique_ptr<Shown>> windows;
    std::map<std::uintptr_t, ::Cursor> cursors;
    HCURSOR definedCursor = 0;
};

Presenter* g_presenter = nullptr;
bool g_shmAllowed = true;
bool g_shmFailed = false;

std::int64_t MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Xlib calls this when the connection breaks; returning from it (rather than exiting, as
// the default does) lets the program's loop end in order.
void OnConnectionLost(Display*, void*)
{
    if (!g_presenter || g_presenter->lost)
        return;
    g_presenter->lost = true;
    g_presenting = false;
    PostQuitMessage(0);
}

int QuietIoError(Display*)
{
    return 0;
}

int NoteShmError(Display*, XErrorEvent*)
{
    g_shmFailed = true;
    return 0;
}

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

void ReleaseShm(Presenter& p)
{
    if (!p.shmImage)
        return;
    if (!p.lost) {
        XShmDetach(p.display, &p.shm);
        XSync(p.display, False);
    }
    XDestroyImage(p.shmImage);
    shmdt(p.shm.shmaddr);
    p.shmImage = nullptr;
    p.shm = XShmSegmentInfo{};
}

// A shared image of at least width x height; false (and the plain path used) when the
// server refuses the segment.
bool EnsureShm(Presenter& p, int width, int height)
{
    if (p.shmImage && p.shmImage->width >= width && p.shmImage->height >= height)
        return true;
    if (p.shmImage) {
        width = std::max(width, p.shmImage->width);
        height = std::max(height, p.shmImage->height);
    }
    ReleaseShm(p);
    XImage* image = XShmCreateImage(p.display, p.visual, 24, ZPixmap, nullptr, &p.shm,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image)
        return false;
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    p.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (p.shm.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    p.shm.shmaddr = static_cast<char*>(shmat(p.shm.shmid, nullptr, 0));
    if (p.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(p.shm.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    image->data = p.shm.shmaddr;
    p.shm.readOnly = False;
    g_shmFailed = false;
    XErrorHandler previous = XSetErrorHandler(&NoteShmError);
    XShmAttach(p.display, &p.shm);
    XSync(p.display, False);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes when both sides have detached, even after a crash.
    shmctl(p.shm.shmid, IPC_RMID, nullptr);
    if (g_shmFailed) {
        XDestroyImage(image);
        shmdt(p.shm.shmaddr);
        p.shm = XShmSegmentInfo{};
        p.shmAvailable = false;
        return false;
    }
    p.shmImage = image;
    return true;
}

bool IsOverrideRedirect(const Window& window)
{
    if (!(window.style & WS_POPUP) || (window.style & WS_CAPTION) == WS_CAPTION ||
        (window.style & WS_THICKFRAME))
        return false;
    if (window.exStyle & WS_EX_DLGMODALFRAME)
        return false;
    return !(window.windowClass && window.windowClass->name == "#32770");
}

void SendTitle(Presenter& p, Shown& shown, const std::string& text)
{
    std::string utf8;
    if (CodePageToUtf8(text, GetSystemCodePage(), &utf8) != kNoErr)
        utf8.clear();  // an unknown code page: no title rather than a wrong one
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    XChangeProperty(p.display, shown.id, p.netWmName, p.utf8String, 8, PropModeReplace, bytes,
                    static_cast<int>(utf8.size()));
    // WM_NAME in the standard encodings (Latin-1 when it can be, compound text otherwise).
    char* list[] = {utf8.data()};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(p.display, list, 1, XStdICCTextStyle, &property) >= Success) {
        XSetWMName(p.display, shown.id, &property);
        XFree(property.value);
    }
    shown.title = text;
}

// Readers get at most this much of a window's texts.
constexpr std::size_t kMaxPublishedTexts = 200000;

// The texts of the visible window `hwnd` and of its visible descendants, in the order of the
// children lists; empty texts are left out.
void AddChildTexts(HWND hwnd, std::vector<std::string>* lines)
{
    const Window* window = LookupWindow(hwnd);
    if (!window || !(window->style & WS_VISIBLE))
        return;
    if (!window->text.empty())
        lines->push_back(window->text);
    for (const HWND child : window->children)
        AddChildTexts(child, lines);
}

// _LC_TEXT: what the window says, so that tests and assistive tools read it without OCR. The
// window's own text first, then a tracked menu's items or the texts of the visible child
// controls, one a line, in UTF-8.
void PublishTexts(Presenter& p, HWND hwnd, const Window& window, Shown& shown)
{
    shown.textsChanged = false;
    std::vector<std::string> lines{window.text};
    std::vector<std::string> items;
    if (ShownMenuTexts(hwnd, &items))
        lines.insert(lines.end(), items.begin(), items.end());
    for (const HWND child : window.children)
        AddChildTexts(child, &lines);
    std::string utf8;
    for (std::size_t i = 0; i < lines.size() && utf8.size() < kMaxPublishedTexts; ++i) {
        std::string line;
        if (CodePageToUtf8(lines[i], GetSystemCodePage(), &line) != kNoErr)
            line.clear();  // bytes the code page does not have: an empty line, not a wrong one
        if (i > 0)
            utf8 += '\n';
        utf8 += line;
    }
    if (utf8.size() > kMaxPublishedTexts) {
        std::size_t end = kMaxPublishedTexts;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;  // not inside a character
        utf8.resize(end);
    }
    if (shown.textsSent && utf8 == shown.texts)
        return;
    XChangeProperty(p.display, shown.id, p.lcText, p.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()),
                    static_cast<int>(utf8.size()));
    shown.texts = std::move(utf8);
    shown.textsSent = true;
}

void CreateShown(Presenter& p, HWND hwnd, const Window& window, Shown& shown)
{
    const RECT& r = window.rect;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = 0;  // None: the surface paints everything
    attributes.bit_gravity = NorthWestGravity;
    attributes.override_redirect = IsOverrideRedirect(window) ? True : False;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | ExposureMask | StructureNotifyMask;
    const unsigned width = static_cast<unsigned>(std::max<LONG>(1, r.right - r.left));
    const unsigned height = static_cast<unsigned>(std::max<LONG>(1, r.bottom - r.top));
    shown.id = XCreateWindow(p.display, p.root, r.left, r.top, width, height, 0, 24, InputOutput,
                             p.visual, CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask,
                             &attributes);
    shown.rect = r;
    shown.overrideRedirect = attributes.override_redirect == True;
    XSetWMProtocols(p.display, shown.id, &p.wmDeleteWindow, 1);
    XdndMakeAware(p.display, shown.id);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = static_cast<int>(width);
    hints.height = static_cast<int>(height);
    XSetWMNormalHints(p.display, shown.id, &hints);
    XWMHints wmHints{};
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(p.display, shown.id, &wmHints);
    SendTitle(p, shown, window.text);
    // A dialog or message box stays above its owner under a window manager.
    if (const auto owner = p.windows.find(window.owner);
        window.owner && owner != p.windows.end() && !attributes.override_redirect)
        XSetTransientForHint(p.display, shown.id, owner->second->id);
    if (p.im && p.imOverTheSpot) {
        // Composed text shows at the spot the window last asked for.
        XPoint spot{static_cast<short>(shown.spot.x), static_cast<short>(shown.spot.y)};
        XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
        shown.ic = XCreateIC(p.im, XNInputStyle, XIMPreeditPosition | XIMStatusNothing,
                             XNClientWindow, shown.id, XNFocusWindow, shown.id,
                             XNPreeditAttributes, preedit, nullptr);
        XFree(preedit);
        shown.icAtSpot = shown.ic != nullptr;
    }
    if (p.im && !shown.ic)
        shown.ic = XCreateIC(p.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                             XNClientWindow, shown.id, XNFocusWindow, shown.id, nullptr);
    (void)hwnd;
}

void DestroyShown(Presenter& p, Shown& shown)
{
    if (shown.ic)
        XDestroyIC(shown.ic);
    if (!p.lost && shown.id)
        XDestroyWindow(p.display, shown.id);
}

void DamageAll(Shown& shown)
{
    shown.damage.SetRect(RECT{0, 0, shown.rect.right - shown.rect.left,
                              shown.rect.bottom - shown.rect.top});
}

// Brings the display's windows in line with the window manager's top-level windows.
void Reconcile(Presenter& p)
{
    WindowManager& wm = Manager();
    for (auto it = p.windows.begin(); it != p.windows.end();) {
        const bool alive = LookupWindow(it->first) != nullptr &&
                           std::find(wm.topLevel.begin(), wm.topLevel.end(), it->first) !=
                               wm.topLevel.end();
        if (alive) {
            ++it;
            continue;
        }
        DestroyShown(p, *it->second);
        it = p.windows.erase(it);
    }
    // Bottom of the z-order first, so that maps raise them in the right order.
    for (auto it = wm.topLevel.rbegin(); it != wm.topLevel.rend(); ++it) {
        const HWND hwnd = *it;
        const Window* window = LookupWindow(hwnd);
        if (!window)
            continue;
        const bool visible = (window->style & WS_VISIBLE) && !window->minimized;
        auto found = p.windows.find(hwnd);
        if (found == p.windows.end()) {
            if (!visible)
                continue;
            auto shown = std::make_unique<Shown>();
            CreateShown(p, hwnd, *window, *shown);
            found = p.windows.emplace(hwnd, std::move(shown)).first;
        }
        Shown& shown = *found->second;
        const RECT& r = window->rect;
        if (std::memcmp(&r, &shown.rect, sizeof r) != 0) {
            const bool resized = (r.right - r.left) != (shown.rect.right - shown.rect.left) ||
                                 (r.bottom - r.top) != (shown.rect.bottom - shown.rect.top);
            XMoveResizeWindow(p.display, shown.id, r.left, r.top,
                              static_cast<unsigned>(std::max<LONG>(1, r.right - r.left)),
                              static_cast<unsigned>(std::max<LONG>(1, r.bottom - r.top)));
            shown.rect = r;
            if (resized)
                DamageAll(shown);
        }
        if (window->text != shown.title)
            SendTitle(p, shown, window->text);
        if (shown.textsChanged)
            PublishTexts(p, hwnd, *window, shown);
        if (visible != shown.mapped) {
            if (visible) {
                XMapRaised(p.display, shown.id);
                DamageAll(shown);
            } else {
                XUnmapWindow(p.display, shown.id);
            }
            shown.mapped = visible;
        }
    }
}

unsigned FontCursorOf(std::uintptr_t id)
{
    switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_APPSTARTING: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_sb_up_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_X_cursor;
    case 32649: return XC_hand2;  // the hand
    default: return XC_left_ptr;
    }
}

void FollowCursor(Presenter& p)
{
    const HCURSOR cursor = Manager().cursor;
    if (cursor == p.definedCursor)
        return;
    p.definedCursor = cursor;
    const unsigned shape = FontCursorOf(StandardCursorId(cursor));
    auto found = p.cursors.find(shape);
    if (found == p.cursors.end())
        found = p.cursors.emplace(shape, XCreateFontCursor(p.display, shape)).first;
    for (auto& [hwnd, shown] : p.windows)
        XDefineCursor(p.display, shown->id, found->second);
}

void PutBox(Presenter& p, const Shown& shown, cairo_surface_t* surface, const pixman_box32_t& b)
{
    const int width = b.x2 - b.x1;
    const int height = b.y2 - b.y1;
    if (width <= 0 || height <= 0)
        return;
    auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface);
    if (p.shmAvailable && p.shmAllowed && g_shmAllowed && EnsureShm(p, width, height)) {
        // Packed at the image's origin: one copy of the rows, one request.
        for (int y = 0; y < height; ++y)
            std::memcpy(p.shmImage->data + static_cast<size_t>(y) * static_cast<size_t>(p.shmImage->bytes_per_line),
                        data + static_cast<size_t>(b.y1 + y) * static_cast<size_t>(stride) +
                            static_cast<size_t>(b.x1) * 4,
                        static_cast<size_t>(width) * 4);
        XShmPutImage(p.display, shown.id, p.gc, p.shmImage, 0, 0, b.x1, b.y1,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
        // The segment is reused by the next put: the server must have read it.
        XSync(p.display, False);
        return;
    }
    XImage* image = XCreateImage(p.display, p.visual, 24, ZPixmap, 0, data,
                                 static_cast<unsigned>(cairo_image_surface_get_width(surface)),
                                 static_cast<unsigned>(cairo_image_surface_get_height(surface)),
                                 32, stride);
    if (!image)
        return;
    image->byte_order = LSBFirst;
    XPutImage(p.display, shown.id, p.gc, image, b.x1, b.y1, b.x1, b.y1,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    image->data = nullptr;  // the surface's pixels, not the image's
    XDestroyImage(image);
}

void SendDamage(Presenter& p)
{
    for (auto& [hwnd, shownPtr] : p.windows) {
        Shown& shown = *shownPtr;
        if (!shown.mapped || shown.damage.IsEmpty())
            continue;
        cairo_surface_t* surface = WindowSurface(hwnd);
        if (!surface) {
            shown.damage.Clear();
            continue;
        }
        cairo_surface_flush(surface);
        shown.damage.IntersectRect(RECT{0, 0, cairo_image_surface_get_width(surface),
                                        cairo_image_surface_get_height(surface)});
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(shown.damage.Get(), &count);
        if (count > 16) {
            // Many small pieces cost more in requests than the extents cost in pixels.
            const pixman_box32_t* extents = pixman_region32_extents(shown.damage.Get());
            PutBox(p, shown, surface, *extents);
        } else {
            for (int i = 0; i < count; ++i)
                PutBox(p, shown, surface, boxes[i]);
        }
        shown.damage.Clear();
        if (p.lost)
            return;
    }
}

void Flush(Presenter& p)
{
    if (p.lost)
        return;
    Reconcile(p);
    FollowCursor(p);
    SendDamage(p);
    if (!p.lost)
        XFlush(p.display);
}

HWND FindByX(Presenter& p, XWindow id, Shown** out = nullptr)
{
    for (auto& [hwnd, shown] : p.windows)
        if (shown->id == id) {
            if (out)
                *out = shown.get();
            return LookupWindow(hwnd) ? hwnd : 0;
        }
    return 0;
}

unsigned Modifiers(unsigned state)
{
    unsigned mods = 0;
    if (state & ShiftMask)
        mods |= kModShift;
    if (state & ControlMask)
        mods |= kModControl;
    if (state & Mod1Mask)
        mods |= kModAlt;
    return mods;
}

int VirtualKeyOf(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24)
        return static_cast<int>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<int>(0x60 + (sym - XK_KP_0));
    switch (sym) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Menu: return 0x5D;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_semicolon: return 0xBA;
    case XK_equal: return 0xBB;
    case XK_comma: return 0xBC;
    case XK_minus: return 0xBD;
    case XK_period: return 0xBE;
    case XK_slash: return 0xBF;
    case XK_grave: return 0xC0;
    case XK_bracketleft: return 0xDB;
    case XK_backslash: return 0xDC;
    case XK_bracketright: return 0xDD;
    case XK_apostrophe: return 0xDE;
    default: return 0;
    }
}

// The modifier a key is, so that its own press or release does not restate it.
unsigned OwnModifier(int vk)
{
    switch (vk) {
    case VK_SHIFT: return kModShift;
    case VK_CONTROL: return kModControl;
    case VK_MENU: return kModAlt;
    default: return 0;
    }
}

void HandleKey(Presenter& p, XKeyEvent& event, HWND hwnd, Shown* shown)
{
    const bool down = event.type == KeyPress;
    if (down && shown && shown->ic) {
        char buffer[256];
        KeySym sym = 0;
        Status status = 0;
        const int length = Xutf8LookupString(shown->ic, &event, buffer, sizeof buffer - 1, &sym,
                                             &status);
        const bool text = (status == XLookupChars || status == XLookupBoth) && length > 0;
        bool ascii = true;
        for (int i = 0; i < length; ++i)
            ascii = ascii && static_cast<unsigned char>(buffer[i]) < 0x80;
        // A commit from the input method: no key of its own, or text beyond ASCII.
        if (text && (event.keycode == 0 || !ascii)) {
            DeliverImeText(hwnd, std::string(buffer, static_cast<size_t>(length)));
            return;
        }
    }
    (void)p;
    const int vk = VirtualKeyOf(XLookupKeysym(&event, 0));
    if (vk == 0)
        return;
    InjectKey(vk, down, Modifiers(event.state) & ~OwnModifier(vk));
}

POINT ScreenPoint(const Shown& shown, int x, int y)
{
    return POINT{shown.rect.left + x, shown.rect.top + y};
}

// ---- Answers in pieces (INCR) ---------------------------------------------------------------

constexpr std::int64_t kIncrIdleMs = 5000;   // a requestor silent this long is given up

// The largest answer sent whole, and the size of each piece of a larger one: well inside the
// server's request size.
std::size_t IncrPieceSize(const Presenter& p)
{
    const std::size_t request = static_cast<std::size_t>(XMaxRequestSize(p.display)) * 4;
    return std::min<std::size_t>(256 * 1024, request > 1024 ? request - 1024 : 1024);
}

// Ends a transfer; the requestor's property changes are no longer heard once none is left.
std::vector<Presenter::IncrSend>::iterator EndIncrSend(Presenter& p,
                                                      std::vector<Presenter::IncrSend>::iterator it)
{
    const XWindow requestor = it->requestor;
    it = p.incrSends.erase(it);
    if (std::none_of(p.incrSends.begin(), p.incrSends.end(),
                     [&](const Presenter::IncrSend& s) { return s.requestor == requestor; }))
        XSelectInput(p.display, requestor, NoEventMask);
    return it;
}

// Transfers whose requestor stopped asking for the next piece.
void DropIdleIncrSends(Presenter& p)
{
    const std::int64_t now = MonotonicMs();
    for (auto it = p.incrSends.begin(); it != p.incrSends.end();)
        it = now - it->lastMs > kIncrIdleMs ? EndIncrSend(p, it) : it + 1;
}

// Answers with INCR and the total size; the pieces follow as the requestor deletes the
// property.
void StartIncrSend(Presenter& p, XWindow requestor, Atom property, Atom type, std::string bytes)
{
    DropIdleIncrSends(p);
    XSelectInput(p.display, requestor, PropertyChangeMask);
    const long size = static_cast<long>(bytes.size());
    XChangeProperty(p.display, requestor, property, XInternAtom(p.display, "INCR", False), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    Presenter::IncrSend send;
    send.requestor = requestor;
    send.property = property;
    send.type = type;
    send.bytes = std::move(bytes);
    send.lastMs = MonotonicMs();
    p.incrSends.push_back(std::move(send));
}

// A requestor deleted the property of a transfer: the next piece, or the empty one that ends
// it.
void ContinueIncrSend(Presenter& p, const XPropertyEvent& event)
{
    if (event.state != PropertyDelete)
        return;
    auto& sends = p.incrSends;
    const auto it = std::find_if(sends.begin(), sends.end(), [&](const Presenter::IncrSend& s) {
        return s.requestor == event.window && s.property == event.atom;
    });
    if (it == sends.end())
        return;
    const std::size_t piece = std::min(IncrPieceSize(p), it->bytes.size() - it->sent);
    XChangeProperty(p.display, it->requestor, it->property, it->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(it->bytes.data() + it->sent),
                    static_cast<int>(piece));
    it->sent += piece;
    it->lastMs = MonotonicMs();
    if (piece == 0)
        EndIncrSend(p, it);
    XFlush(p.display);
}

// Another client asks for a target of the clipboard we hold: TARGETS lists what we have,
// any other target is rendered as the clipboard's owner renders it.
void AnswerSelectionRequest(Presenter& p, const XSelectionRequestEvent& request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property == None ? request.target : request.property;
    if (request.selection == p.clipboard && request.owner == p.clipWindow) {
        if (request.target == p.targets) {
            std::vector<Atom> atoms = {p.targets};
            for (const std::string& name : ClipboardTargetsForDisplay())
                atoms.push_back(XInternAtom(p.display, name.c_str(), False));
            XChangeProperty(p.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.data()),
                            static_cast<int>(atoms.size()));
            reply.property = property;
        } else if (char* name = XGetAtomName(p.display, request.target)) {
            std::string bytes;
            const bool have = ClipboardBytesForDisplay(name, &bytes);
            XFree(name);
            if (have) {
                if (bytes.size() > IncrPieceSize(p))
                    StartIncrSend(p, request.requestor, property, request.target, std::move(bytes));
                else
                    XChangeProperty(p.display, request.requestor, property, request.target, 8,
                                    PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
                reply.property = property;
            }
        }
    }
    XEvent event{};
    event.xselection = reply;
    XSendEvent(p.display, request.requestor, False, 0, &event);
    XFlush(p.display);
}

// Handles one event; true when it became input (a key, a button or a move).
bool HandleEvent(Presenter& p, XEvent& event)
{
    if (XFilterEvent(&event, 0))
        return false;
    if (event.type == SelectionRequest) {
        AnswerSelectionRequest(p, event.xselectionrequest);
        return false;
    }
    if (event.type == PropertyNotify && !p.incrSends.empty()) {
        ContinueIncrSend(p, event.xproperty);
        return false;
    }
    if (event.type == SelectionClear) {
        if (event.xselectionclear.window == p.clipWindow &&
            event.xselectionclear.selection == p.clipboard)
            ClipboardTakenByDisplay();
        return false;
    }
    Shown* shown = nullptr;
    const HWND hwnd = FindByX(p, event.xany.window, &shown);
    if (!hwnd || !shown) {
        // A key let go over a window gone since (a dialog its press closed) still ends the
        // key's hold: else Alt or Ctrl would stay down for every key after it.
        if (event.type != KeyRelease)
            return false;
        HandleKey(p, event.xkey, 0, nullptr);
        return true;
    }
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        HandleKey(p, event.xkey, hwnd, shown);
        return true;
    case ButtonPress:
    case ButtonRelease: {
        MouseButton button = MouseButton::Left;
        if (event.xbutton.button == Button2)
            button = MouseButton::Middle;
        else if (event.xbutton.button == Button3)
            button = MouseButton::Right;
        else if (event.xbutton.button != Button1)
            break;  // the wheel: no wheel message here
        InjectMouseButton(button, event.type == ButtonPress,
                          ScreenPoint(*shown, event.xbutton.x, event.xbutton.y),
                          Modifiers(event.xbutton.state));
        return true;
    }
    case MotionNotify:
        InjectMouseMove(ScreenPoint(*shown, event.xmotion.x, event.xmotion.y),
                        Modifiers(event.xmotion.state));
        return true;
    case EnterNotify:
        p.definedCursor = static_cast<HCURSOR>(-1);  // define it again on this window
        FollowCursor(p);
        InjectMouseMove(ScreenPoint(*shown, event.xcrossing.x, event.xcrossing.y),
                        Modifiers(event.xcrossing.state));
        break;
    case LeaveNotify:
        break;
    case FocusIn:
        if (shown->ic)
            XSetICFocus(shown->ic);
        if (event.xfocus.detail != NotifyPointer && GetActiveWindow() != hwnd &&
            IsWindowEnabled(hwnd))
            SetActiveWindow(hwnd);
        break;
    case FocusOut:
        if (shown->ic)
            XUnsetICFocus(shown->ic);
        break;
    case Expose:
        shown->damage.UnionRect(RECT{event.xexpose.x, event.xexpose.y,
                                     event.xexpose.x + event.xexpose.width,
                                     event.xexpose.y + event.xexpose.height});
        break;
    case ConfigureNotify: {
        if (shown->overrideRedirect)
            break;
        int x = event.xconfigure.x;
        int y = event.xconfigure.y;
        if (!event.xconfigure.send_event) {
            XWindow child = 0;
            XTranslateCoordinates(p.display, shown->id, p.root, 0, 0, &x, &y, &child);
        }
        const RECT reported{x, y, x + event.xconfigure.width, y + event.xconfigure.height};
        if (std::memcmp(&reported, &shown->rect, sizeof reported) == 0)
            break;
        const bool resized = event.xconfigure.width != shown->rect.right - shown->rect.left ||
                             event.xconfigure.height != shown->rect.bottom - shown->rect.top;
        shown->rect = reported;
        SetWindowPos(hwnd, 0, x, y, event.xconfigure.width, event.xconfigure.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (resized)
            DamageAll(*shown);
        break;
    }
    case ClientMessage:
        if (XdndClientMessage(p.display, shown->id, hwnd, event.xclient))
            break;
        if (event.xclient.message_type == p.wmProtocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == p.wmDeleteWindow && IsWindowEnabled(hwnd))
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
    return false;
}

// Handles the events that have arrived, up to the first that became input: the program
// takes each input in its turn, as loops that read the key and mouse state (a drag) expect,
// and the rest stays queued for the next turn.
void HandleEvents(Presenter& p)
{
    while (!p.lost && XPending(p.display) > 0) {
        XEvent event{};
        XNextEvent(p.display, &event);
        if (p.lost)
            break;
        FollowRealTimeInternal();
        if (HandleEvent(p, event))
            break;
    }
}

// Milliseconds until the next timer is due; -1 when there is none.
int NextTimerDelay()
{
    const WindowManager& wm = Manager();
    std::int64_t best = -1;
    for (const Timer& timer : wm.timers) {
        const std::int64_t delay =
            timer.due > wm.now ? static_cast<std::int64_t>(timer.due - wm.now) : 0;
        if (best < 0 || delay < best)
            best = delay;
    }
    return static_cast<int>(std::min<std::int64_t>(best, 0x7FFFFFFF));
}

}  // namespace

// One WM_IME_CHAR per character of the system code page, a double-byte character as one
// value, lead byte high.
void DeliverImeText(HWND top, const std::string& utf8)
{
    std::string bytes;
    if (Utf8ToCodePage(utf8, GetSystemCodePage(), &bytes) != kNoErr || bytes.empty())
        return;
    HWND target = GetFocus();
    if (!target || TopLevelOf(target) != top)
        target = top;
    std::vector<WPARAM> characters;
    for (size_t i = 0; i < bytes.size(); ++i) {
        WPARAM code = static_cast<unsigned char>(bytes[i]);
        if (code >= 0x80 && i + 1 < bytes.size())
            code = (code << 8) | static_cast<unsigned char>(bytes[++i]);
        characters.push_back(code);
    }
    if (characters.size() > 1) {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        if (void* text = block ? GlobalLock(block) : nullptr) {
            std::memcpy(text, bytes.c_str(), bytes.size() + 1);
            GlobalUnlock(block);
            const LRESULT taken = SendMessageA(target, WM_IME_REPORT, IR_STRING,
                                               static_cast<LPARAM>(block));
            // Ours whatever the receiver did: locks it left are dropped, and a handle it
            // freed against the rule is refused without harm.
            while (GlobalUnlock(block)) {
            }
            GlobalFree(block);
            if (taken != 0 || !LookupWindow(target))
                return;
        } else if (block) {
            GlobalFree(block);
        }
    }
    for (const WPARAM code : characters)
        PostMessageA(target, WM_IME_CHAR, code, 1);
}

bool SetPresenterImeSpot(HWND top, POINT spot)
{
    if (!g_presenter)
        return false;
    const auto found = g_presenter->windows.find(top);
    if (found == g_presenter->windows.end())
        return false;
    Shown& shown = *found->second;
    shown.spot = spot;
    if (!shown.ic || !shown.icAtSpot)
        return false;
    XPoint at{static_cast<short>(spot.x), static_cast<short>(spot.y)};
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &at, nullptr);
    const char* failed = XSetICValues(shown.ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
    return failed == nullptr;
}

void FollowRealTimeInternal()
{
    if (!g_presenter)
        return;
    const std::int64_t real = MonotonicMs() + g_presenter->clockOffset;
    std::uint64_t& now = Manager().now;
    if (real > 0 && static_cast<std::uint64_t>(real) > now)
        now = static_cast<std::uint64_t>(real);
}

void NoteTextsChangedInternal(HWND window)
{
    if (!g_presenter)
        return;
    const auto found = g_presenter->windows.find(TopLevelOf(window));
    if (found != g_presenter->windows.end())
        found->second->textsChanged = true;
}

void NoteDamageInternal(HWND window, const pixman_region32_t* surfaceRegion)
{
    if (!g_presenter)
        return;
    const auto found = g_presenter->windows.find(TopLevelOf(window));
    if (found == g_presenter->windows.end())
        return;  // not on the display yet: the whole surface goes when it is mapped
    OwnedRegion& damage = found->second->damage;
    pixman_region32_union(damage.Get(), damage.Get(), surfaceRegion);
}

bool PresenterWait()
{
    Presenter* p = g_presenter;
    if (!p || p->lost)
        return false;
    Flush(*p);
    if (p->lost)
        return true;  // the quit is queued
    if (XPending(p->display) == 0 && !p->lost) {
        FollowRealTimeInternal();
        pollfd fd{ConnectionNumber(p->display), POLLIN, 0};
        poll(&fd, 1, NextTimerDelay());
        FollowRealTimeInternal();
    }
    HandleEvents(*p);
    return true;
}

void PresenterPoll()
{
    Presenter* p = g_presenter;
    if (!p || p->lost)
        return;
    FollowRealTimeInternal();
    Flush(*p);
    if (!p->lost && XEventsQueued(p->display, QueuedAfterReading) > 0)
        HandleEvents(*p);
}

void PresenterSleep(DWORD milliseconds)
{
    Presenter* p = g_presenter;
    if (!p || p->lost)
        return;
    Flush(*p);
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
    FollowRealTimeInternal();
}

void SetPresenterSharedMemory(bool allowed)
{
    g_shmAllowed = allowed;
}

bool PresenterUsesSharedMemory()
{
    return g_presenter && g_presenter->shmAvailable && g_shmAllowed;
}

void PresenterSync()
{
    if (g_presenter && !g_presenter->lost)
        XSync(g_presenter->display, False);
}

bool StartPresenter(const char* displayName)
{
    if (g_presenter)
        return !g_presenter->lost;
    const char* name = displayName ? displayName : std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    const int screen = DefaultScreen(display);
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.depth = 24;
    wanted.c_class = TrueColor;
    wanted.red_mask = 0xFF0000;
    wanted.green_mask = 0x00FF00;
    wanted.blue_mask = 0x0000FF;
    int count = 0;
    XVisualInfo* infos = XGetVisualInfo(
        display, VisualScreenMask | VisualDepthMask | VisualClassMask | VisualRedMaskMask |
                     VisualGreenMaskMask | VisualBlueMaskMask,
        &wanted, &count);
    if (!infos || count == 0) {
        if (infos)
            XFree(infos);
        XCloseDisplay(display);
        return false;
    }
    auto* p = new Presenter;
    p->display = display;
    p->screen = screen;
    p->visual = infos[0].visual;
    XFree(infos);
    p->root = RootWindow(display, screen);
    p->gc = XCreateGC(display, p->root, 0, nullptr);
    p->wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    p->wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    p->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    p->utf8String = XInternAtom(display, "UTF8_STRING", False);
    p->lcText = XInternAtom(display, "_LC_TEXT", False);
    p->clipboard = XInternAtom(display, "CLIPBOARD", False);
    p->targets = XInternAtom(display, "TARGETS", False);
    p->clipProperty = XInternAtom(display, "_LC_CLIPBOARD", False);
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    p->shmAvailable = XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
    XSetIOErrorHandler(&QuietIoError);
    XSetIOErrorExitHandler(display, &OnConnectionLost, nullptr);
    XSetErrorHandler(&IgnoreXError);
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    // An input method serves the character type of the user's locale (Korean input needs a
    // UTF-8 one); only LC_CTYPE is taken, and the program's own text stays code-page bytes.
    if (const char* current = std::setlocale(LC_CTYPE, nullptr);
        current && std::strcmp(current, "C") == 0 && !std::setlocale(LC_CTYPE, ""))
        std::setlocale(LC_CTYPE, "C");
    if (XSupportsLocale()) {
        XSetLocaleModifiers("");
        p->im = XOpenIM(display, nullptr, nullptr, nullptr);
        XIMStyles* styles = nullptr;
        if (p->im && XGetIMValues(p->im, XNQueryInputStyle, &styles, nullptr) == nullptr &&
            styles) {
            for (unsigned short i = 0; i < styles->count_styles; ++i)
                if (styles->supported_styles[i] == (XIMPreeditPosition | XIMStatusNothing))
                    p->imOverTheSpot = true;
            XFree(styles);
        }
    }
    // The clock goes on from where it is, at the pace of real time.
    p->clockOffset = static_cast<std::int64_t>(Manager().now) - MonotonicMs();
    g_presenter = p;
    g_presenting = true;
    Flush(*p);
    return true;
}

bool IsPresenting()
{
    return g_presenting;
}

void StopPresenter()
{
    Presenter* p = g_presenter;
    if (!p)
        return;
    g_presenting = false;
    XdndReset();
    for (auto& [hwnd, shown] : p->windows)
        DestroyShown(*p, *shown);
    p->windows.clear();
    // A lost display is closed too: once its connection has failed Xlib sends nothing more
    // on it (requests are dropped, replies not waited for), so these calls only free what
    // Xlib allocated for the cursors, the input method, the GC and the connection.
    ReleaseShm(*p);
    for (auto& [shape, cursor] : p->cursors)
        XFreeCursor(p->display, cursor);
    if (p->im)
        XCloseIM(p->im);
    if (p->clipWindow)
        XDestroyWindow(p->display, p->clipWindow);
    XFreeGC(p->display, p->gc);
    XCloseDisplay(p->display);
    g_presenter = nullptr;
    delete p;
}

std::uint32_t PresenterWindowId(HWND window)
{
    if (!g_presenter)
        return 0;
    const auto found = g_presenter->windows.find(window);
    return found == g_presenter->windows.end() ? 0 : static_cast<std::uint32_t>(found->second->id);
}

void PresenterFlush()
{
    if (g_presenter && !g_presenter->lost) {
        Flush(*g_presenter);
        if (!g_presenter->lost)
            HandleEvents(*g_presenter);
    }
}

// ---- The clipboard ------------------------------------------------------------------------

namespace {

constexpr int kClipboardWaitMs = 1000;
// How long an owner's list of targets is taken as still true.
constexpr int kTargetsKeptMs = 300;

XWindow ClipWindow(Presenter& p)
{
    if (!p.clipWindow) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        p.clipWindow = XCreateWindow(p.display, p.root, -10, -10, 1, 1, 0, CopyFromParent,
                                     InputOnly, CopyFromParent, CWEventMask, &attributes);
    }
    return p.clipWindow;
}

// Converts the clipboard to `target` into our window's property and reads it: 8-bit data as
// bytes, 32-bit data as one long a value. False when nobody answered in time or refused.
bool ReadSelection(Presenter& p, Atom target, std::string* bytes, std::vector<long>* longs)
{
    return ReadX11Selection(p.display, ClipWindow(p), p.clipboard, target, p.clipProperty,
                            CurrentTime, kClipboardWaitMs, &p.lost, bytes, longs);
}

}  // namespace

bool PresenterClaimClipboard()
{
    Presenter* p = g_presenter;
    if (!p || p->lost)
        return false;
    const XWindow window = ClipWindow(*p);
    XSetSelectionOwner(p->display, p->clipboard, window, CurrentTime);
    XFlush(p->display);
    return XGetSelectionOwner(p->display, p->clipboard) == window;
}

bool PresenterOwnsClipboard()
{
    Presenter* p = g_presenter;
    if (!p || p->lost || !p->clipWindow)
        return false;
    return XGetSelectionOwner(p->display, p->clipboard) == p->clipWindow;
}

bool PresenterReadClipboard(const std::string& target, std::string* bytes)
{
    Presenter* p = g_presenter;
    if (!p || p->lost || !bytes || target.empty())
        return false;
    if (XGetSelectionOwner(p->display, p->clipboard) == None)
        return false;
    return ReadSelection(*p, XInternAtom(p->display, target.c_str(), False), bytes, nullptr);
}

void PresenterHandClipboardToManager(int waitMs)
{
    Presenter* p = g_presenter;
    if (!p || p->lost || !p->clipWindow ||
        XGetSelectionOwner(p->display, p->clipboard) != p->clipWindow)
        return;
    const Atom manager = XInternAtom(p->display, "CLIPBOARD_MANAGER", False);
    if (XGetSelectionOwner(p->display, manager) == None)
        return;
    // No property: the manager keeps every target.
    XConvertSelection(p->display, manager, XInternAtom(p->display, "SAVE_TARGETS", False), None,
                      p->clipWindow, CurrentTime);
    XFlush(p->display);
    const std::int64_t until = MonotonicMs() + waitMs;
    while (!p->lost) {
        while (!p->lost && XPending(p->display) > 0) {
            XEvent event{};
            XNextEvent(p->display, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == p->clipWindow &&
                event.xselection.selection == manager)
                return;
            // The manager's conversions are answered; input at the end of the program is not
            // taken any more.
            if (event.type == SelectionRequest)
                AnswerSelectionRequest(*p, event.xselectionrequest);
            else if (event.type == PropertyNotify && !p->incrSends.empty())
                ContinueIncrSend(*p, event.xproperty);
        }
        const std::int64_t left = until - MonotonicMs();
        if (left <= 0)
            return;
        pollfd fd{ConnectionNumber(p->display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left, 50)));
    }
}

bool PresenterClipboardTargets(std::vector<std::string>* targets)
{
    Presenter* p = g_presenter;
    if (!p || p->lost || !targets)
        return false;
    targets->clear();
    const XWindow owner = XGetSelectionOwner(p->display, p->clipboard);
    if (owner == None)
        return false;
    // One command-state pass asks about a dozen formats in a row: the owner's list (or its
    // silence) is kept for a moment, so an owner that does not answer costs one wait, not one a
    // format.
    static XWindow keptOwner = None;
    static std::chrono::steady_clock::time_point keptUntil;
    static bool keptAnswer = false;
    static std::vector<std::string> kept;
    const auto now = std::chrono::steady_clock::now();
    if (owner == keptOwner && now < keptUntil) {
        *targets = kept;
        return keptAnswer;
    }
    std::vector<long> atoms;
    keptAnswer = ReadSelection(*p, p->targets, nullptr, &atoms);
    kept.clear();
    for (long atom : atoms) {
        if (char* name = XGetAtomName(p->display, static_cast<Atom>(atom))) {
            kept.emplace_back(name);
            XFree(name);
        }
    }
    keptOwner = owner;
    keptUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTargetsKeptMs);
    *targets = kept;
    return keptAnswer;
}

}  // namespace lc::win
