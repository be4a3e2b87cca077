// Device contexts: creation and release, the save stack, map modes, clipping, attributes and
// device capabilities. A DC holds handles only; what it draws on is found again at each call
// (GetTarget), so a window that was resized or destroyed meanwhile is followed or refused.
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowSurfaceInternal.h"

#include <cmath>
#include <cstdint>
#include <strings.h>

namespace lc::win {

// The one GdiState lives as a part of State(); the DC table, the object table and the screen
// settings used below all come from it.
GdiState& Gdi()
{
    return State().Part<GdiState>();
}

ErrCode FindDc(HDC dc, DeviceContext** out)
{
    return Gdi().dcs.Find(dc, out);
}

ScreenConfig GetScreenConfig()
{
    return Gdi().screen;
}

ErrCode SetScreenConfig(const ScreenConfig& config)
{
    // Everything is checked before anything is stored, so a refused configuration leaves the old
    // one in force. The lower bound on dpi also keeps the divisions in GetDeviceCaps away from
    // zero.
    if (config.width < 1 || config.width > 32767 || config.height < 1 ||
        config.height > 32767 || config.dpi < 24 || config.dpi > 1200 ||
        (config.bitsPerPixel != 1 && config.bitsPerPixel != 8 && config.bitsPerPixel != 16 &&
         config.bitsPerPixel != 24 && config.bitsPerPixel != 32))
        return Fail(kErrRefused);
    Gdi().screen = config;
    return kNoErr;
}

int CountGdiObjects()
{
    return static_cast<int>(Gdi().objects.Count());
}

int CountDeviceContexts()
{
    return static_cast<int>(Gdi().dcs.Count());
}

namespace {

// Rounds a / b to nearest, halves away from zero, in 64 bits.
LONG RoundDiv(std::int64_t a, std::int64_t b)
{
    // The sign moves to the dividend so that adding half the divisor rounds the right way. The
    // divisor must not be zero; SetExtent keeps zeros out of the extents that end up here.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // C++ division cuts toward zero, so a negative dividend is rounded as a positive one and
    // negated: 5 / 2 gives (5 + 1) / 2 = 3, and -5 / 2 gives -3.
    const std::int64_t q = a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
    return static_cast<LONG>(q);
}

// Only MM_TWIPS and MM_TEXT dictate their extents. MM_ANISOTROPIC matches neither branch, so it
// starts from the extents the previous mode left behind and the caller may then change them.
void SetFixedExtents(const DeviceContext& dc, DcState& s)
{
    if (s.mapMode == MM_TWIPS) {
        const int dpiX = dc.printer ? dc.printer->dpiX : Gdi().screen.dpi;
        const int dpiY = dc.printer ? dc.printer->dpiY : Gdi().screen.dpi;
        s.windowExt = {1440, 1440};
        // 1440 twips make one inch, hence dpi pixels. The minus sign lets logical y grow upwards:
        // at 96 dpi the point (720, 720) lands at (48, -48).
        s.viewportExt = {dpiX, -dpiY};
    } else if (s.mapMode == MM_TEXT) {
        s.windowExt = {1, 1};
        s.viewportExt = {1, 1};
    }
}

// The pointer is borrowed from the DC table and must not be used once the DC has been removed from
// it.
DeviceContext* DcOrNull(HDC dc)
{
    DeviceContext* context = nullptr;
    IgnoreCode(FindDc(dc, &context), "the caller answers its own failure value");
    return context;
}

// Makes the DC's default state and selects the stock objects.
std::unique_ptr<DeviceContext> MakeDc(DcKind kind)
{
    // Only the pen and brush are chosen here; a memory DC gets its bitmap afterwards in
    // CreateCompatibleDC, and a window DC its window in CreateWindowDCInternal.
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = kind;
    dc->state.pen = GetStockObject(BLACK_PEN);
    dc->state.brush = GetStockObject(WHITE_BRUSH);
    return dc;
}

bool IsDisplayName(const char* name)
{
    return name && strcasecmp(name, "DISPLAY") == 0;
}

bool IsBuiltInPrinter(const char* driver, const char* device)
{
    return driver && device && strcasecmp(driver, "PostScript") == 0 &&
           strcasecmp(device, "File") == 0;
}

// The driver name decides when there is one, otherwise the device name: ("DISPLAY", null) and
// (null, "DISPLAY") both mean the screen. The resulting DC answers measurements and keeps
// attributes, but GetBareTarget finds it no surface.
HDC MakeInformationContext(const char* driver, const char* device)
{
    const bool display = driver ? IsDisplayName(driver) : IsDisplayName(device);
    const bool printer = !display && IsBuiltInPrinter(driver, device);
    if (!display && !printer) {
        IgnoreCode(Fail(kErrRefused), "only the display and the built-in printer are known");
        return kNullHandle;
    }
    std::unique_ptr<DeviceContext> dc = MakeDc(DcKind::Information);
    // The page is static and not owned by the DC. A null printer is what tells the other functions
    // to use the screen's measures.
    if (printer)
        dc->printer = &BuiltInPrinter();
    return Gdi().dcs.Add(std::move(dc));
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

int Millimetres(int dots, int dpi)
{
    // An inch is 25.4 mm: the built-in page's 2400 printable dots at 300 dpi make 203.2, rounded
    // to 203.
    return static_cast<int>(std::lround(dots * 25.4 / dpi));
}

PrinterPage MakeBuiltInPrinter()
{
    constexpr int kDpi = 300;
    constexpr int kMargin = kDpi / 4;
    PrinterPage page;
    page.dpiX = kDpi;
    page.dpiY = kDpi;
    // The multiplication must come first: 300 * 17 / 2 is 2550 dots, while 17 / 2 in integers
    // would lose the half inch. Less 75 dots of margin on both sides, 2400 are printable.
    page.paperWidth = kDpi * 17 / 2;
    page.paperHeight = kDpi * 11;
    page.printable = {kMargin, kMargin, page.paperWidth - kMargin, page.paperHeight - kMargin};
    return page;
}

// A printer's answers; false for an index the screen's table answers alike.
bool PrinterCaps(const PrinterPage& p, int index, int* out)
{
    switch (index) {
    case TECHNOLOGY: *out = DT_RASPRINTER; return true;
    case HORZSIZE: *out = Millimetres(Width(p.printable), p.dpiX); return true;
    case VERTSIZE: *out = Millimetres(Height(p.printable), p.dpiY); return true;
    case HORZRES: *out = Width(p.printable); return true;
    case VERTRES: *out = Height(p.printable); return true;
    case BITSPIXEL: *out = 1; return true;
    case NUMCOLORS: *out = 2; return true;
    // Only the two DIB transfers are reported, without the RC_BITBLT and RC_STRETCHBLT that the
    // screen offers.
    case RASTERCAPS: *out = RC_DIBTODEV | RC_STRETCHDIB; return true;
    case ASPECTX: *out = p.dpiX; return true;
    case ASPECTY: *out = p.dpiY; return true;
    // The length of the diagonal, for 300 by 300 dpi 424.26, rounded to 424.
    case ASPECTXY:
        *out = static_cast<int>(std::lround(std::hypot(p.dpiX, p.dpiY)));
        return true;
    case LOGPIXELSX: *out = p.dpiX; return true;
    case LOGPIXELSY: *out = p.dpiY; return true;
    case PHYSICALWIDTH: *out = p.paperWidth; return true;
    case PHYSICALHEIGHT: *out = p.paperHeight; return true;
    case PHYSICALOFFSETX: *out = p.printable.left; return true;
    case PHYSICALOFFSETY: *out = p.printable.top; return true;
    default: return false;
    }
}

// The kind returned by the clip functions. With a target it describes what can really be drawn on,
// window visibility included; without one, as for an information DC, only the DC's own clip
// counts.
int ClipKind(const DeviceContext& dc)
{
    Target target;
    if (GetTarget(dc, &target))
        return target.clip.Kind();
    if (dc.state.hasClip)
        return dc.state.clip.Kind();
    return SIMPLEREGION;
}

// Declared ahead because DeviceBounds needs it before its definition further down.
bool GetBareTarget(const DeviceContext& dc, Target* out);

// A DC's first own clip starts from everything rather than from what is visible now, so that
// a window uncovered later while the DC is held is drawn on.
PixRegion Everything()
{
    // Far beyond the permitted screen size, yet small enough that the full width of 1 << 30 and a
    // shift by a window origin still fit in 32 bits.
    constexpr LONG kFar = 1 << 29;
    return PixRegion(RECT{-kFar, -kFar, kFar, kFar});
}

// The region a DC may draw on before its own clip, in device coordinates.
PixRegion DeviceBounds(const DeviceContext& dc)
{
    Target target;
    if (GetBareTarget(dc, &target)) {
        // The target's clip is in surface coordinates. With an origin of (100, 50), a visible area
        // from x 100 to 300 becomes 0 to 200 in device coordinates.
        target.clip.Translate(-target.originX, -target.originY);
        return target.clip;
    }
    // Device coordinates of a printer start at the corner of the printable area, not of the paper.
    if (dc.printer)
        return PixRegion(RECT{0, 0, Width(dc.printer->printable), Height(dc.printer->printable)});
    const ScreenConfig& screen = Gdi().screen;
    return PixRegion(RECT{0, 0, screen.width, screen.height});
}

}  // namespace

const PrinterPage& BuiltInPrinter()
{
    // Built once on first use and never moved, so DCs may keep its address.
    static const PrinterPage page = MakeBuiltInPrinter();
    return page;
}

// Takes off the window origin, scales by viewport over window extent, then adds the viewport
// origin. With windowOrg 10, extents 96 over 1440 and viewportOrg 5, x = 730 gives 720 * 96 / 1440
// + 5 = 53. The product is formed in 64 bits because it can exceed 32.
POINT ToDevice(const DcState& s, POINT p)
{
    const std::int64_t x = static_cast<std::int64_t>(p.x) - s.windowOrg.x;
    const std::int64_t y = static_cast<std::int64_t>(p.y) - s.windowOrg.y;
    return {RoundDiv(x * s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x,
            RoundDiv(y * s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y};
}

// The inverse of ToDevice: 53 goes back to 48 * 1440 / 96 + 10 = 730. Rounding means a round trip
// need not return the same point; at 96 dpi a logical 7 twips maps to pixel 0 and back to 0.
POINT ToLogical(const DcState& s, POINT p)
{
    const std::int64_t x = static_cast<std::int64_t>(p.x) - s.viewportOrg.x;
    const std::int64_t y = static_cast<std::int64_t>(p.y) - s.viewportOrg.y;
    return {RoundDiv(x * s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x,
            RoundDiv(y * s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y};
}

RECT ToDeviceRect(const DcState& s, int left, int top, int right, int bottom)
{
    const POINT a = ToDevice(s, {left, top});
    const POINT b = ToDevice(s, {right, bottom});
    // A negative extent swaps the edges, so they are sorted again. In MM_TWIPS at 96 dpi, top 0
    // and bottom 1440 map to 0 and -96, and the result runs from -96 to 0.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int ToDeviceWidth(const DcState& s, int width)
{
    const LONG w = RoundDiv(static_cast<std::int64_t>(width) * s.viewportExt.cx, s.windowExt.cx);
    // The sign of the extent does not matter for a width, and the result is at least one pixel: 5
    // twips at 96 dpi round to 0 and still come out as 1.
    return std::max(1, static_cast<int>(std::abs(w)));
}

std::uint32_t PixelOf(COLORREF color, bool mono)
{
    const std::uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    // The weights add up to 100, so comparing with 128 * 100 avoids a division. Pure red reaches
    // 7650 and turns black; pure green reaches 15045 and turns white.
    if (mono)
        return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 0xFFFFFFFFu : 0xFF000000u;
    // COLORREF keeps red in its lowest byte while the pixel keeps it in bits 16 to 23, so the
    // channels change places; alpha is always opaque.
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

COLORREF ColorOf(std::uint32_t pixel)
{
    // Drops the alpha byte, so a colour passed through PixelOf without mono comes back unchanged.
    return RGB(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
               static_cast<int>(pixel & 0xFF));
}

namespace {

// The target without the DC's own clip.
bool GetBareTarget(const DeviceContext& dc, Target* out)
{
    if (dc.kind == DcKind::Information)
        return false;
    if (dc.kind == DcKind::Memory) {
        Bitmap* bitmap = nullptr;
        // The bitmap is looked up by handle on each call, so one that no longer exists makes the
        // call fail instead of leaving a stale pointer.
        if (FindObject(dc.state.bitmap, ObjectKind::Bitmap, &bitmap) != kNoErr)
            return false;
        // Cairo may still hold drawing back; it must reach memory before the pixels are touched
        // directly.
        cairo_surface_flush(bitmap->surface);
        out->surface = bitmap->surface;
        out->pixels = bitmap->Pixels();
        out->stride = bitmap->StrideWords();
        out->width = bitmap->width;
        out->height = bitmap->height;
        out->mono = bitmap->mono;
        // In a memory DC, device and surface coordinates are the same.
        out->originX = 0;
        out->originY = 0;
        out->clip = PixRegion(RECT{0, 0, bitmap->width, bitmap->height});
    } else {
        cairo_surface_t* surface = WindowSurface(dc.window);
        POINT origin{0, 0};
        if (!surface || !WindowClientOrigin(dc.window, &origin))
            return false;
        if (dc.wholeWindow) {
            // The window rectangle's corner relative to the client origin, from the window
            // manager's screen coordinates.
            RECT windowRect{};
            POINT client{0, 0};
            if (!GetWindowRect(dc.window, &windowRect) || !ClientToScreen(dc.window, &client))
                return false;
            // Moves the origin from the client corner to the window corner. For a window at screen
            // x 200 whose client area starts at 204 and lies at x 4 in the surface, 4 + 200 - 204
            // gives 0.
            origin.x += windowRect.left - client.x;
            origin.y += windowRect.top - client.y;
        }
        cairo_surface_flush(surface);
        out->surface = surface;
        out->pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
        // Cairo counts the stride in bytes, whereas the pixels are addressed as 32-bit words.
        out->stride = cairo_image_surface_get_stride(surface) / 4;
        out->width = cairo_image_surface_get_width(surface);
        out->height = cairo_image_surface_get_height(surface);
        out->mono = false;
        out->originX = origin.x;
        out->originY = origin.y;
        // Cairo answers null for a surface that is finished or is not an image.
        if (!out->pixels)
            return false;
        // A clip handed over at creation replaces the live visible region for the DC's whole life;
        // other window DCs ask for the region at every call.
        if (dc.fixedClip) {
            pixman_region32_copy(out->clip.Raw(), dc.baseClip.Raw());
        } else {
            const bool ok = dc.wholeWindow ? WindowVisibleRegionWhole(dc.window, out->clip.Raw())
                                           : WindowVisibleRegion(dc.window, out->clip.Raw());
            if (!ok)
                return false;
        }
        // Whatever region was found, the clip ends up inside the surface, so drawing that respects
        // it stays within the pixel memory.
        out->clip.Intersect(PixRegion(RECT{0, 0, out->width, out->height}));
    }
    return true;
}

}  // namespace

bool GetTarget(const DeviceContext& dc, Target* out)
{
    if (!GetBareTarget(dc, out))
        return false;
    if (dc.state.hasClip) {
        // The DC's clip is stored in device coordinates. It is shifted to the surface in a copy,
        // so the stored one stays valid when the window's origin changes.
        PixRegion user = dc.state.clip;
        user.Translate(out->originX, out->originY);
        out->clip.Intersect(user);
    }
    return true;
}

HDC CreateWindowDCInternal(HWND window, const pixman_region32_t* clip, bool paintDc)
{
    if (!WindowSurface(window)) {
        IgnoreCode(Fail(kErrBadHandle), "answered as a null DC");
        return kNullHandle;
    }
    std::unique_ptr<DeviceContext> dc = MakeDc(DcKind::Window);
    dc->window = window;
    // The clip is copied and remains the caller's. A null clip makes the DC follow what is visible
    // at the time of each drawing call.
    if (clip) {
        dc->fixedClip = true;
        pixman_region32_copy(dc->baseClip.Raw(), clip);
    }
    (void)paintDc;
    return Gdi().dcs.Add(std::move(dc));
}

void ReleaseWindowDCInternal(HDC dc)
{
    DeviceContext* context = Gdi().dcs.Lookup(dc);
    // Other kinds of DC and unknown handles are passed over silently.
    if (context && context->kind == DcKind::Window)
        IgnoreCode(Gdi().dcs.Remove(dc), "looked up just before");
}

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

// Each successful call adds a new DC to the table, which stays until ReleaseDC. Without a window
// the answer is an information context for the screen.
HDC GetDC(HWND window)
{
    if (window == kNullHandle)
        return MakeInformationContext("DISPLAY", nullptr);
    return CreateWindowDCInternal(window, nullptr, false);
}

HDC GetWindowDC(HWND window)
{
    if (window == kNullHandle)
        return MakeInformationContext("DISPLAY", nullptr);
    const HDC dc = CreateWindowDCInternal(window, nullptr, false);
    // The flag only marks the DC; GetBareTarget works out the window corner anew at each use, so a
    // moved window needs no update here.
    if (DeviceContext* context = Gdi().dcs.Lookup(dc))
        context->wholeWindow = true;
    return dc;
}

int ReleaseDC(HWND window, HDC dc)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return 0;
    // A DC is released with the window it was obtained for. A null window goes with an information
    // DC, matching what GetDC and GetWindowDC return for it; memory DCs are refused.
    const bool screenIc = window == kNullHandle && context->kind == DcKind::Information;
    if (!screenIc && (context->kind != DcKind::Window || context->window != window)) {
        IgnoreCode(Fail(kErrRefused), "not this window's DC");
        return 0;
    }
    IgnoreCode(Gdi().dcs.Remove(dc), "looked up just before");
    return 1;
}

// The given DC is only checked for validity. None of its attributes carry over, and the new DC
// starts with the defaults of MakeDc.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc != kNullHandle && !DcOrNull(dc))
        return kNullHandle;
    const HDC handle = Gdi().dcs.Add(MakeDc(DcKind::Memory));
    DeviceContext* context = Gdi().dcs.Lookup(handle);
    if (!context)
        return kNullHandle;
    // A memory DC needs a bitmap to have a target at all, so it starts with the default one; if
    // there is none, the DC is taken out of the table again.
    context->state.bitmap = DefaultBitmap();
    if (context->state.bitmap == kNullHandle) {
        IgnoreCode(Gdi().dcs.Remove(handle), "just added");
        IgnoreCode(Fail(kErrNoMemory), "answered as a null DC");
        return kNullHandle;
    }
    return handle;
}

HDC CreateICA(const char* driver, const char* device, const char*, const void*)
{
    return MakeInformationContext(driver, device);
}

// Gives the same information context as CreateICA; in both, the last two arguments are ignored.
HDC CreateDCA(const char* driver, const char* device, const char*, const void*)
{
    return MakeInformationContext(driver, device);
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    if (context->kind == DcKind::Window) {
        IgnoreCode(Fail(kErrRefused), "window DCs are released, not deleted");
        return FALSE;
    }
    // The bitmaps of its current and saved states are free to go into other DCs again.
    std::vector<HBITMAP> bitmaps{context->state.bitmap};
    // The handles are gathered before Remove, because the context and its saved states are gone
    // afterwards.
    for (const DcState& s : context->saved)
        bitmaps.push_back(s.bitmap);
    IgnoreCode(Gdi().dcs.Remove(dc), "looked up just before");
    for (HBITMAP handle : bitmaps) {
        Bitmap* bitmap = nullptr;
        // A bitmap named in a saved state may have moved to another DC since, so the mark is
        // cleared only where it still names this one.
        if (FindObject(handle, ObjectKind::Bitmap, &bitmap) == kNoErr &&
            bitmap->selectedInto == dc)
            bitmap->selectedInto = kNullHandle;
    }
    return TRUE;
}

int SaveDC(HDC dc)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return 0;
    context->saved.push_back(context->state);
    // The depth after the push serves as the identifier: the first save answers 1, which leaves 0
    // free for failure.
    return static_cast<int>(context->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDc)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    const int depth = static_cast<int>(context->saved.size());
    // Negative numbers count back from the newest state. With three saved, -1 means level 3 and -3
    // level 1, while -4 gives 0 and is refused.
    const int level = savedDc < 0 ? depth + 1 + savedDc : savedDc;
    if (savedDc == 0 || level < 1 || level > depth) {
        IgnoreCode(Fail(kErrRefused), "no such saved state");
        return FALSE;
    }
    DcState restored = context->saved[static_cast<std::size_t>(level - 1)];
    // A memory DC's bitmap changes hands like a SelectObject.
    if (context->kind == DcKind::Memory && restored.bitmap != context->state.bitmap) {
        Bitmap* next = nullptr;
        // All checks come before the first change, so a refusal leaves the DC, its bitmaps and the
        // save stack as they were. Stock bitmaps are exempt because their use is not tracked in
        // selectedInto.
        if (FindObject(restored.bitmap, ObjectKind::Bitmap, &next) != kNoErr ||
            (!next->stock && next->selectedInto != kNullHandle && next->selectedInto != dc)) {
            IgnoreCode(Fail(kErrRefused), "the saved bitmap is gone or taken");
            return FALSE;
        }
        Bitmap* current = nullptr;
        if (FindObject(context->state.bitmap, ObjectKind::Bitmap, &current) == kNoErr &&
            !current->stock)
            current->selectedInto = kNullHandle;
        if (!next->stock)
            next->selectedInto = dc;
    }
    context->state = std::move(restored);
    // The restored level and all newer ones are dropped: restoring level 2 of 3 leaves one saved
    // state.
    context->saved.resize(static_cast<std::size_t>(level - 1));
    return TRUE;
}

int SetMapMode(HDC dc, int mode)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return 0;
    if (mode != MM_TEXT && mode != MM_TWIPS && mode != MM_ANISOTROPIC) {
        IgnoreCode(Fail(kErrRefused), "unknown map mode");
        return 0;
    }
    const int previous = context->state.mapMode;
    context->state.mapMode = mode;
    // Must follow the change of mapMode, since it picks the extents by the new mode; the origins
    // are kept.
    SetFixedExtents(*context, context->state);
    return previous;
}

int GetMapMode(HDC dc)
{
    DeviceContext* context = DcOrNull(dc);
    return context ? context->state.mapMode : 0;
}

namespace {

// The field pointer lets the window, viewport and brush origins share this code. The old value is
// handed out before it is overwritten.
BOOL SetOrigin(HDC dc, int x, int y, POINT* previous, POINT DcState::*field)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.*field;
    context->state.*field = {x, y};
    return TRUE;
}

BOOL SetExtent(HDC dc, int x, int y, SIZE* previous, SIZE DcState::*field)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.*field;
    // Modes with fixed extents ignore the request but still answer TRUE, with the unchanged extent
    // in previous. This comes before the zero check, so a zero extent is an error in
    // MM_ANISOTROPIC only.
    if (context->state.mapMode != MM_ANISOTROPIC)
        return TRUE;
    // Both extents serve as divisors in ToDevice and ToLogical, so zero may not be stored.
    if (x == 0 || y == 0) {
        IgnoreCode(Fail(kErrRefused), "a zero extent");
        return FALSE;
    }
    context->state.*field = {x, y};
    return TRUE;
}

template <typename T>
BOOL GetField(HDC dc, T* out, T DcState::*field)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context || !out)
        return FALSE;
    *out = context->state.*field;
    return TRUE;
}

BOOL MapPoints(HDC dc, POINT* points, int count, POINT (*map)(const DcState&, POINT))
{
    DeviceContext* context = DcOrNull(dc);
    // A count of zero succeeds even with a null array. The points are converted in place, and
    // nothing is changed when the arguments are refused.
    if (!context || count < 0 || (count > 0 && !points))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = map(context->state, points[i]);
    return TRUE;
}

}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return SetOrigin(dc, x, y, previous, &DcState::windowOrg);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return SetOrigin(dc, x, y, previous, &DcState::viewportOrg);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous)
{
    return SetExtent(dc, x, y, previous, &DcState::windowExt);
}
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous)
{
    return SetExtent(dc, x, y, previous, &DcState::viewportExt);
}
BOOL GetWindowOrgEx(HDC dc, POINT* out) { return GetField(dc, out, &DcState::windowOrg); }
BOOL GetViewportOrgEx(HDC dc, POINT* out) { return GetField(dc, out, &DcState::viewportOrg); }
BOOL GetWindowExtEx(HDC dc, SIZE* out) { return GetField(dc, out, &DcState::windowExt); }
BOOL GetViewportExtEx(HDC dc, SIZE* out) { return GetField(dc, out, &DcState::viewportExt); }
BOOL GetBrushOrgEx(HDC dc, POINT* out) { return GetField(dc, out, &DcState::brushOrg); }

BOOL LPtoDP(HDC dc, POINT* points, int count)
{
    return MapPoints(dc, points, count, &ToDevice);
}

BOOL DPtoLP(HDC dc, POINT* points, int count)
{
    return MapPoints(dc, points, count, &ToLogical);
}

// The region is taken in device coordinates and, unlike the rectangles of IntersectClipRect, not
// mapped. A null region removes the DC's own clip, leaving just the bounds of its target.
int SelectClipRgn(HDC dc, HRGN region)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return RGN_ERROR;
    if (region == kNullHandle) {
        context->state.hasClip = false;
        context->state.clip = PixRegion();
        return ClipKind(*context);
    }
    RegionObject* object = nullptr;
    if (FindObject(region, ObjectKind::Region, &object) != kNoErr)
        return RGN_ERROR;
    context->state.hasClip = true;
    // The DC keeps the region's value, not its handle, so later changes to the region object do
    // not reach the clip.
    context->state.clip = object->region;
    return ClipKind(*context);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return RGN_ERROR;
    // The rectangle is mapped now, with the current origins and extents; changing these later does
    // not move the clip.
    const PixRegion rect(ToDeviceRect(context->state, left, top, right, bottom));
    if (!context->state.hasClip) {
        context->state.clip = Everything();
        context->state.hasClip = true;
    }
    context->state.clip.Intersect(rect);
    return ClipKind(*context);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return RGN_ERROR;
    const PixRegion rect(ToDeviceRect(context->state, left, top, right, bottom));
    // Without a clip of its own the DC needs a region to cut from. Subtracting from the empty
    // default would leave nothing to draw on, whereas here everything but the rectangle remains.
    if (!context->state.hasClip) {
        context->state.clip = Everything();
        context->state.hasClip = true;
    }
    context->state.clip.Subtract(rect);
    return ClipKind(*context);
}

int GetClipBox(HDC dc, RECT* out)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context || !out)
        return RGN_ERROR;
    // DeviceBounds, unlike GetTarget, also has an answer for DCs without a surface, namely the
    // printable page or the screen, so their clip box can be asked for too.
    PixRegion visible = DeviceBounds(*context);
    if (context->state.hasClip)
        visible.Intersect(context->state.clip);
    const RECT box = visible.Box();
    // The box goes back through the map mode, and the corners are sorted because a negative extent
    // turns them round.
    const POINT a = ToLogical(context->state, {box.left, box.top});
    const POINT b = ToLogical(context->state, {box.right, box.bottom});
    *out = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return visible.Kind();
}

BOOL RectVisible(HDC dc, const RECT* rect)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context || !rect)
        return FALSE;
    PixRegion visible = DeviceBounds(*context);
    if (context->state.hasClip)
        visible.Intersect(context->state.clip);
    // The rectangle is logical and is mapped before the test. A partial overlap is enough for
    // TRUE; a rectangle that maps to no area gives FALSE.
    visible.Intersect(
        PixRegion(ToDeviceRect(context->state, rect->left, rect->top, rect->right, rect->bottom)));
    return visible.IsEmpty() ? FALSE : TRUE;
}

namespace {

// Answers the old value so that callers can put it back later, or the given failure value for an
// unknown DC, in which case nothing is stored.
template <typename T>
T SetAttribute(HDC dc, T value, T DcState::*field, T failure)
{
    DeviceContext* context = DcOrNull(dc);
    if (!context)
        return failure;
    const T previous = context->state.*field;
    context->state.*field = value;
    return previous;
}

template <typename T>
T GetAttribute(HDC dc, T DcState::*field, T failure)
{
    DeviceContext* context = DcOrNull(dc);
    return context ? context->state.*field : failure;
}

COLORREF PlainColor(COLORREF color)
{
    // Palette-relative colours are their RGB value on a true-colour screen.
    return color & 0x00FFFFFFu;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    return SetAttribute(dc, PlainColor(color), &DcState::textColor, CLR_INVALID);
}
COLORREF GetTextColor(HDC dc) { return GetAttribute(dc, &DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return SetAttribute(dc, PlainColor(color), &DcState::bkColor, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return GetAttribute(dc, &DcState::bkColor, CLR_INVALID); }

int SetBkMode(HDC dc, int mode)
{
    // Modes are checked before they are stored, so an unknown one leaves the current mode in place
    // and is answered with 0.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        IgnoreCode(Fail(kErrRefused), "unknown background mode");
        return 0;
    }
    return SetAttribute(dc, mode, &DcState::bkMode, 0);
}
int GetBkMode(HDC dc) { return GetAttribute(dc, &DcState::bkMode, 0); }

int SetROP2(HDC dc, int mode)
{
    // The ROP2 modes are consecutive numbers from R2_BLACK to R2_WHITE, so a range check covers
    // them.
    if (mode < R2_BLACK || mode > R2_WHITE) {
        IgnoreCode(Fail(kErrRefused), "unknown ROP2 mode");
        return 0;
    }
    return SetAttribute(dc, mode, &DcState::rop2, 0);
}
int GetROP2(HDC dc) { return GetAttribute(dc, &DcState::rop2, 0); }

int SetPolyFillMode(HDC dc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING) {
        IgnoreCode(Fail(kErrRefused), "unknown fill mode");
        return 0;
    }
    return SetAttribute(dc, mode, &DcState::polyFillMode, 0);
}

int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < 1 || mode > 4) {
        IgnoreCode(Fail(kErrRefused), "unknown stretch mode");
        return 0;
    }
    return SetAttribute(dc, mode, &DcState::stretchMode, 0);
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return SetOrigin(dc, x, y, previous, &DcState::brushOrg);
}

int GetDeviceCaps(HDC dc, int index)
{
    const DeviceContext* context = DcOrNull(dc);
    if (!context)
        return 0;
    // A printer's own table goes first; indexes it does not know, such as PLANES or TEXTCAPS, fall
    // through to the screen's answers.
    if (int answer = 0; context->printer && PrinterCaps(*context->printer, index, &answer))
        return answer;
    const ScreenConfig& screen = Gdi().screen;
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // 1024 pixels at 96 dpi make 270.9 mm, answered as 271.
    case HORZSIZE: return static_cast<int>(std::lround(screen.width * 25.4 / screen.dpi));
    case VERTSIZE: return static_cast<int>(std::lround(screen.height * 25.4 / screen.dpi));
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    case BITSPIXEL: return screen.bitsPerPixel;
    case PLANES: return 1;
    // Depths up to 8 bits give a count, 256 for 8; deeper screens answer -1, as there is no
    // limited colour table.
    case NUMCOLORS: return screen.bitsPerPixel <= 8 ? (1 << screen.bitsPerPixel) : -1;
    case TEXTCAPS: return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    // The diagonal of the 36 by 36 above: about 50.9, rounded to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return screen.dpi;
    case LOGPIXELSY: return screen.dpi;
    case SIZEPALETTE: return 0;
    // A screen has no paper, so zero is the proper answer; listing these indexes keeps them from
    // being refused as unknown.
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: break;
    }
    IgnoreCode(Fail(kErrRefused), "unknown capability index");
    return 0;
}
