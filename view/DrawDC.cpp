// The current drawing DC, the window-DC stack and the PatBlt drawing helpers (DrawDC.h).
//
// The stack keeps one DC for each of depths 1 and 2: a push from depth 1 or 2 keeps the DC that
// was current so that its pop can put it back; a push from depth 0 keeps nothing, so the last pop
// leaves no current DC. The marker bitmap, the marching pattern and the dotted brush are made on
// first use and live until freed.
#include "view/DrawDC.h"

#include "view/AppPalette.h"

#include "store/services/ColorServices.h"

#include "platform/win/Gdi.h"

#include <algorithm>
#include <array>

namespace {

// One shared instance serves every routine here, so there is a single current DC at a time. A push
// or pop moves `current` and `window` together, but the two setters change them one at a time.
struct DrawState {
    HDC current = 0;
    HWND window = 0;   // the window of the current DC
    std::int16_t depth = 0;
    std::array<HDC, 2> saved{};   // the DCs kept by the pushes from depths 1 and 2
    std::array<HWND, 2> savedWindows{};
    bool monochrome = false;

    std::uint16_t vertexMode = kShowVertexMarkers | kShowVertexEdges;
    HBITMAP markerBitmap = 0;
    HDC markerDc = 0;
    HGDIOBJ markerOldBitmap = 0;

    HBITMAP marchBitmap = 0;
    HBRUSH marchBrush = 0;
    std::int16_t marchUses = 0;
    std::int16_t marchPhase = 0;

    HBRUSH dottedBrush = 0;
};

DrawState& State()
{
    static DrawState state;
    return state;
}

// ROP2 code n at index n: the PatBlt operation with the same effect of pattern on destination.
constexpr std::array<DWORD, 17> kRopTable{
    0,
    BLACKNESS,     // 1 R2_BLACK
    0x000500A9,    // 2 R2_NOTMERGEPEN  DPon
    0x000A0329,    // 3 R2_MASKNOTPEN   DPna
    0x000F0001,    // 4 R2_NOTCOPYPEN   Pn
    0x00500325,    // 5 R2_MASKPENNOT   PDna
    DSTINVERT,     // 6 R2_NOT
    PATINVERT,     // 7 R2_XORPEN
    0x005F00E9,    // 8 R2_NOTMASKPEN   DPan
    0x00A000C9,    // 9 R2_MASKPEN      DPa
    0x00A50065,    // 10 R2_NOTXORPEN   PDxn
    0x00AA0029,    // 11 R2_NOP         D
    0x00AF0229,    // 12 R2_MERGENOTPEN DPno
    PATCOPY,       // 13 R2_COPYPEN
    0x00F50225,    // 14 R2_MERGEPENNOT PDno
    0x00FA0089,    // 15 R2_MERGEPEN    DPo
    WHITENESS,     // 16 R2_WHITE
};

// Lines and frames reach PatBlt through here, with whatever brush is selected in the current DC.
// No DC, an unknown code or an empty size draws nothing.
void Blit(int x, int y, int width, int height, int n)
{
    const HDC dc = State().current;
    const DWORD rop = RopToPatBlt(n);
    if (dc == 0 || rop == 0 || width <= 0 || height <= 0)
        return;
    PatBlt(dc, x, y, width, height, rop);
}

// The columns take the corners and the rows run between them; an XOR-type code would otherwise
// undo itself at the corners. For (10, 10, 20, 15) the columns are at x = 10 and 19, 5 high, and
// the rows start at x = 11, 8 wide, at y = 10 and 14.
void DrawFrame(const RECT& rect, int n, bool bothColumns)
{
    const long width = static_cast<long>(rect.right) - rect.left;
    const long height = static_cast<long>(rect.bottom) - rect.top;
    const int columnHeight = static_cast<int>(std::max<long>(height, 1));
    Blit(rect.left, rect.top, 1, columnHeight, n);
    if (width > 1 || bothColumns)
        Blit(rect.right - 1, rect.top, 1, columnHeight, n);
    // A width of 2 is already covered by the columns, and the longest row is 32767 pixels.
    if (width >= 3 && width <= 32769 && height >= 2) {
        Blit(rect.left + 1, rect.top, static_cast<int>(width - 2), 1, n);
        Blit(rect.left + 1, rect.bottom - 1, static_cast<int>(width - 2), 1, n);
    }
}

// Rows of 16-bit-aligned bytes, most significant bit leftmost, 1 = white.
constexpr std::array<std::uint8_t, 10> kMarkerBits{0x20, 0, 0x70, 0, 0xF8, 0, 0x70, 0, 0x20, 0};
// Diagonal stripes four pixels wide: the march moves them along the frame.
constexpr std::array<std::uint8_t, 16> kMarchBits{0x0F, 0, 0x87, 0, 0xC3, 0, 0xE1, 0,
                                                  0xF0, 0, 0x78, 0, 0x3C, 0, 0x1E, 0};
// Every other pixel.
constexpr std::array<std::uint8_t, 16> kDottedBits{0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0,
                                                   0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};

// Draws the frame of `rect` through ROP2 code n with `brush`, its pattern aligned on `origin`;
// the DC's brush and brush origin are put back.
void PatternFrame(const RECT& rect, HBRUSH brush, POINT origin, int n)
{
    const HDC dc = State().current;
    if (dc == 0 || brush == 0)
        return;
    POINT oldOrigin{};
    // The origin applies to the brush selected next, so it has to be set before SelectObject.
    SetBrushOrgEx(dc, origin.x, origin.y, &oldOrigin);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    if (oldBrush != 0) {
        PatFrameRect(rect, n);
        SelectObject(dc, oldBrush);
    }
    SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
}

}  // namespace

HDC CurrentDrawDC()
{
    return State().current;
}

HDC SetCurrentDrawDC(HDC dc)
{
    const HDC previous = State().current;
    State().current = dc;
    return previous;
}

HWND CurrentDrawWindow()
{
    return State().window;
}

HWND SetCurrentDrawWindow(HWND window)
{
    const HWND previous = State().window;
    State().window = window;
    return previous;
}

// GetDC comes before any change, so a refused push leaves the stack alone. Pushing A, B and C in
// turn leaves A in saved[0], B in saved[1] and C current.
HDC PushWindowDC(HWND window)
{
    DrawState& s = State();
    if (s.depth >= kMaxWindowDCDepth)
        return 0;
    const HDC dc = GetDC(window);
    if (dc == 0)
        return 0;
    if (s.depth >= 1) {
        s.saved[static_cast<std::size_t>(s.depth - 1)] = s.current;
        s.savedWindows[static_cast<std::size_t>(s.depth - 1)] = s.window;
    }
    s.current = dc;
    s.window = window;
    ++s.depth;
    return dc;
}

// Releases whatever DC is current, so a caller that swapped in another with SetCurrentDrawDC must
// put it back first, and `window` must be the one given to the matching push.
void PopWindowDC(HWND window)
{
    DrawState& s = State();
    if (s.depth <= 0)
        return;
    ReleaseDC(window, s.current);
    --s.depth;
    if (s.depth >= 1) {
        HDC& kept = s.saved[static_cast<std::size_t>(s.depth - 1)];
        HWND& keptWindow = s.savedWindows[static_cast<std::size_t>(s.depth - 1)];
        s.current = kept;
        s.window = keptWindow;
        kept = 0;
        keptWindow = 0;
    } else {
        s.current = 0;
        s.window = 0;
    }
}

std::int16_t WindowDCDepth()
{
    return State().depth;
}

DWORD RopToPatBlt(int n)
{
    // 0 can stand for a refused code because none of the table's slots 1 to 16 holds 0; Blit
    // relies on this.
    return n >= 1 && n <= 16 ? kRopTable[static_cast<std::size_t>(n)] : 0;
}

void DrawVLine(int x, int y, int height, int n)
{
    Blit(x, y, 1, height, n);
}

void DrawHLine(int x, int y, int width, int n)
{
    Blit(x, y, width, 1, n);
}

void PatFrameRect(const RECT& rect, int n)
{
    DrawFrame(rect, n, false);
}

void PatFrameRectSides(const RECT& rect, int n)
{
    DrawFrame(rect, n, true);
}

void DrawSegmentLine(POINT a, POINT b)
{
    const HDC dc = State().current;
    if (dc == 0)
        return;
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

// Draws into the DC it is given, not the current one, with that DC's pen and brush. Polygon closes
// the shape itself, so of 100 points the 80th is joined to the first.
void DrawPolygonPoints(HDC dc, const POINT* points, int count)
{
    constexpr int kMaxPolygonPoints = 80;
    if (points == nullptr || count < 2)
        return;
    Polygon(dc, points, std::min(count, kMaxPolygonPoints));
}

void SetVertexDisplayMode(std::int16_t mode)
{
    std::uint16_t shown = kShowVertexMarkers | kShowVertexEdges;
    if (mode == 1)
        shown = kShowVertexEdges;
    else if (mode == 2)
        shown = kShowVertexMarkers;
    State().vertexMode = shown;
}

// Answers the stored bits, not the mode number: mode 1 reads back as 0x0002 and mode 2 as 0x0001,
// so the result is no argument for SetVertexDisplayMode.
std::uint16_t GetVertexDisplayMode()
{
    return State().vertexMode;
}

bool DrawVertexMarker(int x, int y, int handleSize)
{
    DrawState& s = State();
    if (s.current == 0)
        return false;
    // The three marker fields are stored only when every step worked, so a nonzero markerDc means
    // the marker is ready. After a failure the next call tries again.
    if (s.markerDc == 0) {
        const HBITMAP bitmap = CreateBitmap(16, 5, 1, 1, kMarkerBits.data());
        const HDC dc = bitmap != 0 ? CreateCompatibleDC(s.current) : 0;
        const HGDIOBJ old = dc != 0 ? SelectObject(dc, bitmap) : 0;
        if (old == 0) {
            if (dc != 0)
                DeleteDC(dc);
            if (bitmap != 0)
                DeleteObject(bitmap);
            return false;
        }
        s.markerBitmap = bitmap;
        s.markerDc = dc;
        s.markerOldBitmap = old;
    }
    // Integer division rounds toward zero: a handleSize of 5 gives -7 / 2 = -3, one of 6 gives -4.
    const int c = (-handleSize - 2) / 2;
    // The XOR copy removes the marker when repeated at the same place. GDI maps the monochrome
    // bits to the DC's text and background colours, so those must be the same both times.
    return BitBlt(s.current, x + c, y + c, 5, 5, s.markerDc, 0, 0, SRCINVERT) != FALSE;
}

void FreeVertexMarker()
{
    DrawState& s = State();
    if (s.markerDc != 0) {
        // A bitmap cannot be deleted while a DC holds it, so the old one goes back in first.
        SelectObject(s.markerDc, s.markerOldBitmap);
        DeleteDC(s.markerDc);
    }
    if (s.markerBitmap != 0)
        DeleteObject(s.markerBitmap);
    s.markerDc = 0;
    s.markerBitmap = 0;
    s.markerOldBitmap = 0;
}

// Clears `out` first, so RestoreColorBrush after a failure finds no brush and does nothing. Each
// success needs one restore while the same DC is current.
bool SelectColorBrush(COLORREF colour, ColorBrushSelection* out)
{
    if (out == nullptr)
        return false;
    *out = ColorBrushSelection{};
    const HDC dc = State().current;
    if (dc == 0)
        return false;
    const HBRUSH brush = CreateSolidBrush(ToPaletteColor(colour, dc));
    if (brush == 0)
        return false;
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    if (oldBrush == 0) {
        DeleteObject(brush);
        return false;
    }
    out->brush = brush;
    out->oldBrush = oldBrush;
    out->oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    return true;
}

void RestoreColorBrush(ColorBrushSelection* selection)
{
    if (selection == nullptr || selection->brush == 0)
        return;
    const HDC dc = State().current;
    if (dc != 0) {
        SelectObject(dc, selection->oldBrush);
        if (selection->oldPen != 0)
            SelectObject(dc, selection->oldPen);
    }
    // Fails (and keeps the brush) only when the DC changed under the selection.
    DeleteObject(selection->brush);
    *selection = ColorBrushSelection{};
}

void SetMonochromeDisplay(bool monochrome)
{
    State().monochrome = monochrome;
}

bool IsMonochromeDisplay()
{
    return State().monochrome;
}

lc::ErrCode GetDrawColors(std::int16_t colorId, std::int16_t tint, COLORREF* foreground,
                          COLORREF* background)
{
    constexpr COLORREF kBlack = RGB(0, 0, 0);
    constexpr COLORREF kWhite = RGB(255, 255, 255);
    constexpr std::int16_t kPaperColorId = 2;
    if (foreground == nullptr || background == nullptr)
        return lc::Fail(lc::kErrRefused);
    *foreground = kBlack;
    *background = kWhite;
    const ColorServices* color = nullptr;
    if (lc::ErrCode err = GetServices(&color); err != lc::kNoErr)
        return err;
    std::uint32_t fg = kBlack;
    std::uint32_t bg = kWhite;
    // Both colours are read into locals, so a failure on the second does not leave a mixed pair in
    // the outputs.
    if (lc::ErrCode err = color->getColorRGB(colorId, tint, &fg); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = color->getColorRGB(kPaperColorId, kFullTint, &bg); err != lc::kNoErr)
        return err;
    // The mask drops the top byte, where a COLORREF can carry palette flags: 0x02FFFFFF still
    // counts as white. The background keeps the white set at the start.
    if (State().monochrome) {
        *foreground = (fg & 0x00FFFFFFu) == kWhite ? kWhite : kBlack;
        return lc::kNoErr;
    }
    *foreground = fg;
    *background = bg;
    return lc::kNoErr;
}

// Every call that answers true needs one FreeMarchingPattern; a false one adds no use.
bool InitMarchingPattern()
{
    DrawState& s = State();
    if (s.marchUses == 0) {
        const HBITMAP bitmap = CreateBitmap(16, 8, 1, 1, kMarchBits.data());
        const HBRUSH brush = bitmap != 0 ? CreatePatternBrush(bitmap) : 0;
        if (brush == 0) {
            if (bitmap != 0)
                DeleteObject(bitmap);
            return false;
        }
        s.marchBitmap = bitmap;
        s.marchBrush = brush;
    }
    ++s.marchUses;
    return true;
}

void FreeMarchingPattern()
{
    DrawState& s = State();
    if (s.marchUses <= 0 || --s.marchUses > 0)
        return;
    DeleteObject(s.marchBrush);
    DeleteObject(s.marchBitmap);
    s.marchBrush = 0;
    s.marchBitmap = 0;
}

std::int16_t MarchingPhase()
{
    return State().marchPhase;
}

void SetMarchingPhase(std::int16_t phase)
{
    // Keeps the low four bits, so 16 wraps to 0 and -2 becomes 14.
    State().marchPhase = static_cast<std::int16_t>(phase & 15);
}

void DrawMarchingFrame(const RECT& rect, POINT pageOrigin, COLORREF foreground,
                       COLORREF background)
{
    DrawState& s = State();
    if (s.current == 0 || s.marchBrush == 0)
        return;
    const COLORREF oldText = SetTextColor(s.current, foreground);
    const COLORREF oldBack = SetBkColor(s.current, background);
    // The mask also brings negative offsets into 0-15: phase 6 with a page x of 10 gives -4 & 15 =
    // 12.
    const POINT origin{(s.marchPhase - pageOrigin.x) & 15, -pageOrigin.y & 15};
    PatternFrame(rect, s.marchBrush, origin, R2_XORPEN);
    SetTextColor(s.current, oldText);
    SetBkColor(s.current, oldBack);
}

// The first draw erases the old frame only if that was drawn with the same rectangle, page origin,
// colours and phase, so callers must not change these between steps.
void StepMarchingFrame(const RECT& rect, POINT pageOrigin, COLORREF foreground,
                       COLORREF background)
{
    DrawMarchingFrame(rect, pageOrigin, foreground, background);
    SetMarchingPhase(static_cast<std::int16_t>(State().marchPhase + 2));
    DrawMarchingFrame(rect, pageOrigin, foreground, background);
}

void DrawDottedFrame(const RECT& rect, POINT pageOrigin)
{
    DrawState& s = State();
    if (s.current == 0)
        return;
    if (s.dottedBrush == 0) {
        const HBITMAP bitmap = CreateBitmap(16, 8, 1, 1, kDottedBits.data());
        if (bitmap == 0)
            return;
        s.dottedBrush = CreatePatternBrush(bitmap);
        // The brush keeps its own copy of the pattern, so the bitmap can go at once.
        DeleteObject(bitmap);
        if (s.dottedBrush == 0)
            return;
    }
    // PatFrameRect draws just inside the right and bottom edges, so growing by one puts those
    // lines on `right` and `bottom` themselves: (0, 0, 10, 10) gets its right column at x = 10.
    const RECT grown{rect.left, rect.top, rect.right + 1, rect.bottom + 1};
    PatternFrame(grown, s.dottedBrush, pageOrigin, R2_NOTXORPEN);
}

void FreeDrawObjects()
{
    DrawState& s = State();
    FreeVertexMarker();
    // Frees the pattern however many uses are still counted; a remaining user must call
    // InitMarchingPattern again before drawing.
    while (s.marchUses > 0)
        FreeMarchingPattern();
    if (s.dottedBrush != 0)
        DeleteObject(s.dottedBrush);
    s.dottedBrush = 0;
}
