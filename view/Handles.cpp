// Selection handles and text-block tabs (Handles.h).
#include "view/Handles.h"

#include "view/DrawDC.h"
#include "view/ViewTransform.h"

#include "store/Layers.h"
#include "store/PointLists.h"
#include "store/SegXformStore.h"

#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct HandleMetrics {
    int size = 6;
    int offset = 3;
};

HandleMetrics& Metrics()
{
    static HandleMetrics metrics;
    return metrics;
}

constexpr COLORREF kDefaultHandleColor = RGB(0, 0, 0);
constexpr COLORREF kMoreTabColor = RGB(0, 191, 191);

// The default black layer colour: handles of it invert.
bool IsDefaultLayerColor(std::int16_t layerColor)
{
    return layerColor == kNoLayerColor || layerColor == 0;
}

// Symbols are 9 pixels wide: the row bits below are shifted into the top of a 16-bit row.
constexpr std::uint16_t Row(std::uint16_t nine)
{
    return static_cast<std::uint16_t>(nine << 7);
}

constexpr std::array<std::array<std::uint16_t, 8>, kTabSymbolCount> kTabSymbols{{
    // 0: top tab with "+": open at the bottom, where it meets the block.
    {Row(0b111111111), Row(0b100000001), Row(0b100010001), Row(0b101111101),
     Row(0b100010001), Row(0b100000001), Row(0b100000001), Row(0b100000001)},
    // 1: empty top tab.
    {Row(0b111111111), Row(0b100000001), Row(0b100000001), Row(0b100000001),
     Row(0b100000001), Row(0b100000001), Row(0b100000001), Row(0b100000001)},
    // 2: empty bottom tab: open at the top.
    {Row(0b100000001), Row(0b100000001), Row(0b100000001), Row(0b100000001),
     Row(0b100000001), Row(0b100000001), Row(0b100000001), Row(0b111111111)},
    // 3: bottom tab with "+".
    {Row(0b100000001), Row(0b100000001), Row(0b100010001), Row(0b101111101),
     Row(0b100010001), Row(0b100000001), Row(0b100000001), Row(0b111111111)},
    // 4: bottom tab with a filled down-pointing triangle.
    {Row(0b100000001), Row(0b100000001), Row(0b101111101), Row(0b100111001),
     Row(0b100010001), Row(0b100000001), Row(0b100000001), Row(0b111111111)},
}};

constexpr int kSymbolWidth = 9;
constexpr int kSymbolHeight = 8;

struct PatternState {
    HBITMAP bitmap = 0;
    HDC dc = 0;
    HGDIOBJ oldBitmap = 0;
    std::int16_t uses = 0;
    std::int16_t index = 0;
};

PatternState& Pattern()
{
    static PatternState state;
    return state;
}

// The bitmap bits of a symbol: rows of two bytes, the leftmost pixel in the top bit.
std::array<std::uint8_t, 16> SymbolBits(std::int16_t index)
{
    std::array<std::uint8_t, 16> bits{};
    const auto& rows = kTabSymbols[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bits[2 * i] = static_cast<std::uint8_t>(rows[i] >> 8);
        bits[2 * i + 1] = static_cast<std::uint8_t>(rows[i] & 0xFF);
    }
    return bits;
}

void Square(HDC dc, int x, int y, DWORD rop)
{
    const HandleMetrics& m = Metrics();
    PatBlt(dc, x - m.offset, y - m.offset, m.size, m.size, rop);
}

int Mid(long a, long b)
{
    return static_cast<int>((a + b) / 2);
}

// Byte 34 of boxes, ellipses and polygons: the stroke weight (1/64 of a unit).
std::uint32_t StrokeWeightOf(const SEGMENT& seg)
{
    const std::uint8_t kind = GetSegKind(seg);
    if (kind != kSegKindBox && kind != kSegKindEllipse && kind != kSegKindPolygon)
        return 0;
    std::uint32_t weight = 0;
    std::memcpy(&weight, reinterpret_cast<const std::uint8_t*>(&seg) + 34, sizeof weight);
    return weight;
}

// The quadrilateral's handles, as DrawRectHandles places them on a rectangle. Corners: 0
// left-top, 1 left-bottom, 2 right-bottom, 3 right-top.
void DrawQuadHandles(const Quad& q, std::int16_t layerColor, bool show, std::int16_t style)
{
    const auto mid = [&q](int a, int b) {
        return POINT{Mid(q.points[a].h, q.points[b].h), Mid(q.points[a].v, q.points[b].v)};
    };
    if (style != kHandleStyleMiddles)
        for (const ShortPoint& p : q.points)
            DrawHandle(layerColor, p.h, p.v, show, false);
    if (style == kHandleStyleAll || style == kHandleStyleMiddles)
        for (const POINT p : {mid(0, 3), mid(1, 2)})
            DrawHandle(layerColor, p.x, p.y, show, false);
    for (const POINT p : {mid(0, 1), mid(3, 2)})
        DrawHandle(layerColor, p.x, p.y, show, false);
}

// Blits the current symbol with its left column at x and top row at y, XORed.
void BlitSymbol(HDC dc, int x, int y)
{
    const PatternState& p = Pattern();
    if (p.dc == 0)
        return;
    const bool more = p.index == kTabBottomMore;
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, more ? kMoreTabColor : RGB(255, 255, 255));
    BitBlt(dc, x, y, kSymbolWidth, kSymbolHeight, p.dc, 0, 0, SRCINVERT);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

bool IsTopSymbol(std::int16_t index)
{
    return index == kTabTopPlus || index == kTabTopEmpty;
}

}  // namespace

void SetHandleMetrics(int size, int offset)
{
    Metrics().size = std::max(size, 1);
    Metrics().offset = offset;
}

int HandleSize()
{
    return Metrics().size;
}

int HandleOffset()
{
    return Metrics().offset;
}

COLORREF HandleColorOf(std::int16_t layerColor)
{
    if (layerColor == kNoLayerColor)
        return kDefaultHandleColor;
    if (layerColor == static_cast<std::int16_t>(kLayerCustomColor)) {
        LayerRGB rgb{};
        GetLayerBrushRGB(&rgb);
        return RGB(rgb.red, rgb.green, rgb.blue);
    }
    return GetLayerColorRef(layerColor);
}

void DrawHandle(std::int16_t layerColor, int x, int y, bool show, bool noLayerColor)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const COLORREF colour = HandleColorOf(layerColor);
    if (IsDefaultLayerColor(layerColor) && colour == 0) {
        Square(dc, x, y, DSTINVERT);
        return;
    }
    if (noLayerColor) {
        Square(dc, x, y, PATINVERT);
        return;
    }
    if (!show) {
        Square(dc, x, y, WHITENESS);
        const HWND window = CurrentDrawWindow();
        if (window != 0) {
            const HandleMetrics& m = Metrics();
            const RECT square{x - m.offset, y - m.offset, x - m.offset + m.size,
                              y - m.offset + m.size};
            InvalidateRect(window, &square, FALSE);
        }
        return;
    }
    ColorBrushSelection brush;
    if (!SelectColorBrush(colour, &brush))
        return;
    Square(dc, x, y, PATCOPY);
    RestoreColorBrush(&brush);
}

void DrawHollowHandle(int x, int y)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const HandleMetrics& m = Metrics();
    const int left = x - m.offset;
    const int top = y - m.offset;
    PatBlt(dc, left, top, m.size, m.size, PATINVERT);
    if (m.size > 2)
        PatBlt(dc, left + 1, top + 1, m.size - 2, m.size - 2, PATINVERT);
}

void DrawRectHandles(const RECT& rect, std::int16_t layerColor, bool show, std::int16_t style)
{
    const int left = rect.left;
    const int top = rect.top;
    const int right = rect.right - 1;
    const int bottom = rect.bottom - 1;
    const int midX = Mid(rect.left, rect.right);
    const int midY = Mid(rect.top, rect.bottom);
    if (style == kHandleStyleCorners || style == kHandleStyleAll ||
        style == kHandleStyleCornersAndSides) {
        DrawHandle(layerColor, left, top, show, false);
        DrawHandle(layerColor, right, top, show, false);
        DrawHandle(layerColor, left, bottom, show, false);
        DrawHandle(layerColor, right, bottom, show, false);
    }
    if (style == kHandleStyleAll || style == kHandleStyleMiddles) {
        DrawHandle(layerColor, midX, top, show, false);
        DrawHandle(layerColor, midX, bottom, show, false);
    }
    DrawHandle(layerColor, left, midY, show, false);
    DrawHandle(layerColor, right, midY, show, false);
}

void DrawLineHandles(const RECT& ends, std::int16_t layerColor, bool show)
{
    DrawHandle(layerColor, ends.left, ends.top, show, false);
    DrawHandle(layerColor, ends.right, ends.bottom, show, false);
}

lc::ErrCode GetSegDeviceQuad(const SEGMENT* seg, const ShortRect& grow, Quad* out)
{
    if (seg == nullptr || out == nullptr)
        return lc::Fail(lc::kErrRefused);
    SEGXFORM x{};
    if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), seg, &x); err != lc::kNoErr)
        return err;
    ShortRect base = x.baseRect;
    if (GetSegKind(*seg) == kSegKindPolygon) {
        const std::int16_t points = seg->polygon.pointListId;
        ShortRect bounds{};
        if (points > 0 && GetPointListBounds(seg, points, true, 0, &bounds, false) == lc::kNoErr)
            base = bounds;
    }
    const auto moved = [](std::int16_t v, std::int32_t by) {
        return static_cast<std::int16_t>(std::clamp<std::int32_t>(v + by, -32767, 32767));
    };
    base.left = moved(base.left, -grow.left);
    base.top = moved(base.top, -grow.top);
    base.right = moved(base.right, grow.right);
    base.bottom = moved(base.bottom, grow.bottom);
    DMATRIX m;
    BuildSegDMatrix(x, m);
    Quad quad{};
    if (!XformRectToQuadD(base, quad, m))
        return lc::Fail(lc::kErrRefused);
    for (ShortPoint& p : quad.points)
        PagePointToDevice(&p, &p);
    *out = quad;
    return lc::kNoErr;
}

lc::ErrCode DrawSegmentHandles(const SEGMENT* seg, bool show, std::int16_t style)
{
    if (seg == nullptr)
        return lc::Fail(lc::kErrRefused);
    ShortRect grow{};
    grow.left = grow.top = grow.right = grow.bottom = 0;
    if (style == kHandleStyleMiddles) {
        const std::uint32_t rounded = (StrokeWeightOf(*seg) + 32) / 64;
        const std::int16_t inset = static_cast<std::int16_t>(std::clamp<std::uint32_t>(rounded, 3, 0x3FFF));
        grow.left = grow.top = grow.right = grow.bottom = static_cast<std::int16_t>(-inset);
    }
    Quad quad{};
    if (lc::ErrCode err = GetSegDeviceQuad(seg, grow, &quad); err != lc::kNoErr)
        return err;
    const std::int32_t layerKey = seg->layerKey;
    DrawQuadHandles(quad, GetLayerBrushColor(layerKey), show, style);
    return lc::kNoErr;
}

bool BeginPatternBitmap()
{
    PatternState& p = Pattern();
    if (p.uses == 0) {
        const std::array<std::uint8_t, 16> bits = SymbolBits(p.index);
        const HBITMAP bitmap = CreateBitmap(16, kSymbolHeight, 1, 1, bits.data());
        const HDC dc = bitmap != 0 ? CreateCompatibleDC(CurrentDrawDC()) : 0;
        const HGDIOBJ old = dc != 0 ? SelectObject(dc, bitmap) : 0;
        if (old == 0) {
            if (dc != 0)
                DeleteDC(dc);
            if (bitmap != 0)
                DeleteObject(bitmap);
            return false;
        }
        p.bitmap = bitmap;
        p.dc = dc;
        p.oldBitmap = old;
    }
    ++p.uses;
    return true;
}

void EndPatternBitmap()
{
    PatternState& p = Pattern();
    if (p.uses <= 0 || --p.uses > 0)
        return;
    SelectObject(p.dc, p.oldBitmap);
    DeleteDC(p.dc);
    DeleteObject(p.bitmap);
    p.dc = 0;
    p.bitmap = 0;
    p.oldBitmap = 0;
}

bool SetPatternBitmap(std::int16_t index)
{
    PatternState& p = Pattern();
    if (index < 0 || index >= kTabSymbolCount || p.dc == 0)
        return false;
    // A fresh bitmap with the symbol's bits takes the place of the old one in the memory DC.
    const std::array<std::uint8_t, 16> bits = SymbolBits(index);
    const HBITMAP bitmap = CreateBitmap(16, kSymbolHeight, 1, 1, bits.data());
    if (bitmap == 0)
        return false;
    const HGDIOBJ previous = SelectObject(p.dc, bitmap);
    if (previous == 0) {
        DeleteObject(bitmap);
        return false;
    }
    DeleteObject(p.bitmap);
    p.bitmap = bitmap;
    p.index = index;
    return true;
}

std::int16_t PatternBitmapIndex()
{
    return Pattern().index;
}

const std::uint16_t* PatternBitmapRows(std::int16_t index)
{
    if (index < 0 || index >= kTabSymbolCount)
        return nullptr;
    return kTabSymbols[static_cast<std::size_t>(index)].data();
}

void DrawTextBlockTabs(const RECT& rect, std::int16_t layerColor, bool show, bool noCorners,
                       const Quad* outline, bool rotated)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    const bool top = IsTopSymbol(Pattern().index);
    if (rotated && outline != nullptr) {
        // The edge of the outline that the tab belongs to: top 0 -> 3, bottom 1 -> 2.
        const ShortPoint a = outline->points[top ? 0 : 1];
        const ShortPoint b = outline->points[top ? 3 : 2];
        const int midX = Mid(a.h, b.h);
        const int midY = Mid(a.v, b.v);
        BlitSymbol(dc, midX - 5, top ? midY - kSymbolHeight : midY + 1);
        const HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        const HGDIOBJ oldPen = pen != 0 ? SelectObject(dc, pen) : 0;
        const int oldRop = SetROP2(dc, R2_NOT);
        DrawSegmentLine(POINT{a.h, a.v}, POINT{b.h, b.v});
        SetROP2(dc, oldRop);
        if (oldPen != 0)
            SelectObject(dc, oldPen);
        if (pen != 0)
            DeleteObject(pen);
        if (!noCorners) {
            DrawHandle(layerColor, a.h, a.v, show, false);
            DrawHandle(layerColor, b.h, b.v, show, false);
        }
        return;
    }
    const int symbolX = Mid(rect.left, rect.right) - 5;
    BlitSymbol(dc, symbolX, top ? rect.top - kSymbolHeight : rect.bottom + 1);
    // The row of the block at that edge; a zero-height block has no bottom row.
    const int edgeY = top ? rect.top : rect.bottom - 1;
    const bool hasRow = top || rect.bottom > rect.top;
    if (!hasRow)
        return;
    DrawHLine(rect.left, edgeY, rect.right - rect.left, R2_NOT);
    if (!noCorners) {
        DrawHandle(layerColor, rect.left, edgeY, show, false);
        DrawHandle(layerColor, rect.right - 1, edgeY, show, false);
    }
}
