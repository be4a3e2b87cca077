// The pasteboard, the pages and the guides (PageGuides.h).
#include "view/PageGuides.h"

#include "view/AppPalette.h"
#include "view/DrawDC.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"

#include "platform/base/ByteOrder.h"
#include "platform/win/Gdi.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

namespace {

// The three guide colours are defaults, used only while the caller has supplied no brush of its
// own.
constexpr COLORREF kGuideColor = RGB(0, 191, 255);
constexpr COLORREF kMarginColor = RGB(255, 0, 255);
constexpr COLORREF kColumnColor = RGB(128, 0, 255);
// Index 0 belongs to pasteboard style 0 and index 1 to every other style.
constexpr std::array<COLORREF, 2> kPasteboardColors{RGB(192, 192, 192), RGB(255, 255, 255)};

// Column words and edges of the page record (the column layout of each side).
constexpr std::size_t kColumnWordAt = 16;      // + 2 x side
// The left side's edges start at byte 32 and the right side's at 32 + 84 = 116.
constexpr std::size_t kColumnEdgesAt = 32;     // + 84 x side: 21 pairs {first, second}
// 21 columns with two 16-bit edges each: 21 x 4 = 84 bytes.
constexpr std::size_t kColumnSideBytes = 84;
constexpr int kMaxColumns = 21;
// The top bit of the column word is the direction and the low 15 bits are the count, so 0x8003
// means three horizontal columns.
constexpr std::uint16_t kColumnsHorizontal = 0x8000;
// The margin rectangle of each side in the master record's page part: the side's values.
constexpr std::size_t kMarginRectAt = 448;     // + 8 x side
// The slot values also serve as the side index in the record offsets, so they have to stay 0 and
// 1.
constexpr std::uint16_t kLeftSlot = 0;
constexpr std::uint16_t kRightSlot = 1;

struct Brushes {
    // The caller's brushes: used in preference to the defaults and never deleted here.
    PageDrawBrushes given;
    PageDrawBrushes made;   // the defaults made here, deleted by FreePageDrawBrushes
    std::uint16_t style = 0;
};

// One set shared by all drawing in this unit, built on first use. It has no locking of its own.
Brushes& TheBrushes()
{
    static Brushes brushes;
    return brushes;
}

// A given brush wins; otherwise the default is created on first need and kept in `*made`. If
// creation fails, `*made` stays 0, the caller gets 0 and the next call tries again.
HBRUSH BrushOf(HBRUSH given, HBRUSH* made, COLORREF colour)
{
    if (given != 0)
        return given;
    if (*made == 0)
        *made = CreateSolidBrush(colour);
    return *made;
}

HBRUSH GuideBrush()
{
    Brushes& b = TheBrushes();
    return BrushOf(b.given.guide, &b.made.guide, kGuideColor);
}
HBRUSH MarginBrush()
{
    Brushes& b = TheBrushes();
    return BrushOf(b.given.margin, &b.made.margin, kMarginColor);
}
HBRUSH ColumnBrush()
{
    Brushes& b = TheBrushes();
    return BrushOf(b.given.column, &b.made.column, kColumnColor);
}
HBRUSH PasteboardBrush()
{
    Brushes& b = TheBrushes();
    // Every style other than 0 shares the second entry, so an unknown style value cannot index
    // past the two brushes.
    const std::size_t i = b.style == 0 ? 0 : 1;
    return BrushOf(b.given.pasteboard[i], &b.made.pasteboard[i], kPasteboardColors[i]);
}

RECT DeviceRectOf(const ShortRect& page)
{
    ShortRect device{};
    PageRectToDevice(&page, &device);
    return RECT{device.left, device.top, device.right, device.bottom};
}

// Reads four little-endian words in the order left, top, right, bottom. The casts bring back the
// sign: 0xFFF6 becomes -10.
ShortRect LoadRect(const std::uint8_t* at)
{
    ShortRect r{};
    r.left = static_cast<std::int16_t>(lc::LoadLE16(at));
    r.top = static_cast<std::int16_t>(lc::LoadLE16(at + 2));
    r.right = static_cast<std::int16_t>(lc::LoadLE16(at + 4));
    r.bottom = static_cast<std::int16_t>(lc::LoadLE16(at + 6));
    return r;
}

void FillPart(HDC dc, long left, long top, long right, long bottom, HBRUSH brush)
{
    // Empty or inverted parts are skipped, so callers can pass clipped bands without checking
    // whether anything is left of them.
    if (right <= left || bottom <= top)
        return;
    const RECT part{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                    static_cast<LONG>(bottom)};
    FillRect(dc, &part, brush);
}

// The page slots on show: the first and the last page rectangle of the spread.
bool SlotShown(std::uint16_t slot)
{
    const DocumentState& g = CurrentPub();
    // The two flags have opposite senses: the left page shows unless marked absent, the right page
    // only when its flag is exactly 1.
    return slot == kLeftSlot ? g.leftPageAbsent == 0 : g.rightPagePresent == 1;
}

ShortRect PageRectOf(std::uint16_t slot)
{
    const DEFAULTSREC& s = CurrentPub().settings;
    if (slot == kLeftSlot) {
        const ShortRect left = s.leftPage;
        return left;
    }
    const ShortRect right = s.rightPage;
    return right;
}

// The page's paper brush (0 when it cannot be made).
HBRUSH PaperBrush(HDC dc, COLORREF paper)
{
    // A new brush on each call; the caller has to delete it.
    return CreateSolidBrush(ToPaletteColor(paper, dc));
}

// Fills, frames and shadows the page of `slot`; `brush` (the paper, may be 0: no fill) is the
// caller's.
void DrawPage(HDC dc, std::uint16_t slot, HBRUSH brush, int shadowHeight)
{
    const RECT d = DeviceRectOf(PageRectOf(slot));
    if (brush != 0)
        FillRect(dc, &d, brush);
    // FillRect leaves out the right and bottom edges, so the frame rectangle reaches one pixel
    // further on those sides than the paper.
    const RECT frame{d.left, d.top, d.right + 1, d.bottom + 1};
    PatFrameRect(frame, R2_BLACK);
    // The shadow: 2 pixels along the outer side, shadowHeight below, offset by 2 outward.
    const int side = slot == kRightSlot ? frame.right : frame.left - 2;
    const int shift = slot == kRightSlot ? 2 : -2;
    // For a right page framed 10, 20 to 111, 151 with shadowHeight 2, this strip starts at x 111,
    // y 22 and is 131 high, ending at 153. The strip below runs from x 12 to 113, so the two meet
    // in the corner.
    PatBlt(dc, side, frame.top + 2, 2, frame.bottom - frame.top - 2 + shadowHeight, BLACKNESS);
    PatBlt(dc, frame.left + shift, frame.bottom, frame.right - frame.left, shadowHeight,
           BLACKNESS);
}

// Fills `area` with `brush` except where the rectangles `holes` lie: the rest of the area cut
// into bands above, below, left and right of each hole in turn.
void FillAround(HDC dc, const RECT& area, std::span<const RECT> holes, HBRUSH brush)
{
    if (holes.empty()) {
        FillPart(dc, area.left, area.top, area.right, area.bottom, brush);
        return;
    }
    const RECT& h = holes.front();
    const auto rest = holes.subspan(1);
    const long top = std::max(area.top, h.top);
    const long bottom = std::min(area.bottom, h.bottom);
    const long left = std::max(area.left, h.left);
    const long right = std::min(area.right, h.right);
    // This hole does not touch the area, so it is dropped and the whole area goes on to the
    // remaining holes.
    if (top >= bottom || left >= right) {
        FillAround(dc, area, rest, brush);
        return;
    }
    // The four bands do not overlap. For area 0, 0 to 100, 100 and hole 20, 30 to 60, 70, the
    // full-width bands are y 0 to 30 and 70 to 100; between them lie x 0 to 20 and 60 to 100.
    const RECT bands[] = {
        {area.left, area.top, area.right, static_cast<LONG>(top)},
        {area.left, static_cast<LONG>(bottom), area.right, area.bottom},
        {area.left, static_cast<LONG>(top), static_cast<LONG>(left), static_cast<LONG>(bottom)},
        {static_cast<LONG>(right), static_cast<LONG>(top), area.right, static_cast<LONG>(bottom)},
    };
    // Each band is cut again by the remaining holes, which handles overlapping holes; the
    // recursion goes no deeper than the number of holes.
    for (const RECT& band : bands)
        if (band.left < band.right && band.top < band.bottom)
            FillAround(dc, band, rest, brush);
}

// Draws with `brush` selected into the current DC; the previous brush is put back.
template <typename Draw>
void WithBrush(HBRUSH brush, Draw&& draw)
{
    const HDC dc = CurrentDrawDC();
    // Without a DC or a brush, or when selecting fails, nothing is drawn and no error is reported.
    if (dc == 0 || brush == 0)
        return;
    const HGDIOBJ old = SelectObject(dc, brush);
    if (old == 0)
        return;
    draw();
    // GDI brushes should not be deleted while selected, so the old one goes back before
    // FreePageDrawBrushes can get to ours.
    SelectObject(dc, old);
}

// The page rectangle covering the pages on show; false when none is.
bool ShownPagesPageRect(ShortRect* out)
{
    bool any = false;
    ShortRect all{};
    for (std::uint16_t slot : {kLeftSlot, kRightSlot}) {
        if (!SlotShown(slot))
            continue;
        const ShortRect r = PageRectOf(slot);
        // The first page seeds the union. Starting from the zero rectangle would pull in the
        // origin, turning a page at 300 to 600 into 0 to 600.
        if (!any)
            all = r;
        all.left = std::min(all.left, r.left);
        all.top = std::min(all.top, r.top);
        all.right = std::max(all.right, r.right);
        all.bottom = std::max(all.bottom, r.bottom);
        any = true;
    }
    *out = all;
    // `*out` is written in either case; on false it is an all-zero rectangle.
    return any;
}

// The device rectangle covering the pages on show; false when none is.
bool ShownPagesRect(RECT* out)
{
    ShortRect all{};
    if (!ShownPagesPageRect(&all))
        return false;
    *out = DeviceRectOf(all);
    return true;
}

// Ruler guides belong to the spread, not to one page, so each line runs over the joint rectangle
// of the pages on show. Positions are stored in page units and converted one by one.
void DrawRulerGuides(const PageRecord& page)
{
    RECT across{};
    if (!ShownPagesRect(&across))
        return;
    const GuideCounts counts = ClampedGuideCounts(page);
    const int vertical = counts.vertical;
    const int horizontal = counts.horizontal;
    WithBrush(GuideBrush(), [&] {
        for (int i = 0; i < vertical; ++i) {
            const int x = PageToDeviceX(GetPageGuide(page, GuideAxis::Vertical,
                                                     static_cast<std::size_t>(i)));
            DrawVLine(x, across.top, across.bottom - across.top, R2_COPYPEN);
        }
        for (int i = 0; i < horizontal; ++i) {
            const int y = PageToDeviceY(GetPageGuide(page, GuideAxis::Horizontal,
                                                     static_cast<std::size_t>(i)));
            DrawHLine(across.left, y, across.right - across.left, R2_COPYPEN);
        }
    });
}

ShortRect MarginRectOf(std::uint16_t slot)
{
    // Margins come from the master's page part, not from the current page: byte 448 for the left
    // side, 456 for the right.
    return LoadRect(PageBytes(CurrentPub().master.page) + kMarginRectAt + 8 * slot);
}

void DrawMargins()
{
    WithBrush(MarginBrush(), [] {
        for (std::uint16_t slot : {kLeftSlot, kRightSlot})
            if (SlotShown(slot))
                PatFrameRect(DeviceRectOf(MarginRectOf(slot)), R2_COPYPEN);
    });
}

// The column layout of one side of the page record: its count (at most 21), its direction and
// the two edges of each column.
struct ColumnSide {
    // Keeps a pointer into `pageBytes` rather than a copy, so the page record has to outlive this
    // object.
    ColumnSide(const std::uint8_t* pageBytes, std::uint16_t slot)
        : edges(pageBytes + kColumnEdgesAt + kColumnSideBytes * slot)
    {
        const std::uint16_t word = lc::LoadLE16(pageBytes + kColumnWordAt + 2 * slot);
        // Limiting the count to 21 keeps every Edge call for a counted column inside the side's 84
        // bytes, whatever the word holds.
        count = std::min<int>(word & 0x7FFF, kMaxColumns);
        horizontal = (word & kColumnsHorizontal) != 0;
    }
    // Edge `which` (0 first, 1 second) of column `column`.
    std::int16_t Edge(int column, int which) const
    {
        // Four bytes per column and two per edge: the second edge of column 2 is at 4 x 2 + 2 =
        // 10.
        return static_cast<std::int16_t>(lc::LoadLE16(edges + 4 * column + 2 * which));
    }
    const std::uint8_t* edges;
    int count = 0;
    bool horizontal = false;
};

void DrawColumns(const PageRecord& page)
{
    const std::uint8_t* bytes = PageBytes(page);
    WithBrush(ColumnBrush(), [&] {
        for (std::uint16_t slot : {kLeftSlot, kRightSlot}) {
            if (!SlotShown(slot))
                continue;
            const ColumnSide side(bytes, slot);
            const bool horizontal = side.horizontal;
            const RECT area = DeviceRectOf(MarginRectOf(slot));
            // Only inner boundaries get lines, two each: three columns give four lines, while none
            // or one gives no line. The outermost edges are left out.
            for (int c = 0; c + 1 < side.count; ++c) {
                for (const std::int16_t at : {side.Edge(c, 1), side.Edge(c + 1, 0)}) {
                    // For horizontal columns the edges are y positions and the lines span the
                    // margin's width; otherwise they are x positions and the lines span its
                    // height.
                    if (horizontal)
                        DrawHLine(area.left, PageToDeviceY(at), area.right - area.left,
                                  R2_COPYPEN);
                    else
                        DrawVLine(PageToDeviceX(at), area.top, area.bottom - area.top,
                                  R2_COPYPEN);
                }
            }
        }
    });
}

}  // namespace

// Stores the handles without taking ownership, so they must stay valid until they are replaced or
// FreePageDrawBrushes is called. Brushes replaced here are not deleted.
void SetPageDrawBrushes(const PageDrawBrushes& brushes)
{
    TheBrushes().given = brushes;
}

void FreePageDrawBrushes()
{
    Brushes& b = TheBrushes();
    for (HBRUSH* brush :
         {&b.made.guide, &b.made.margin, &b.made.column, &b.made.pasteboard[0],
          &b.made.pasteboard[1]}) {
        // Clearing the handle after deletion makes a second call harmless and lets BrushOf create
        // the default afresh if drawing goes on.
        if (*brush != 0)
            DeleteObject(*brush);
        *brush = 0;
    }
    // The caller's brushes are only forgotten, not deleted; the pasteboard style is kept.
    b.given = PageDrawBrushes{};
}

// Only stores the value: the brush and the shadow height follow it the next time the pasteboard is
// drawn.
void SetPasteboardStyle(std::uint16_t style)
{
    TheBrushes().style = style;
}

std::uint16_t PasteboardStyle()
{
    return TheBrushes().style;
}

namespace {

// Draws from back to front: the optional white, the board's frame, the pasteboard around it, then
// the pages with their shadows. The paper brushes are made early because the white fill needs to
// know which pages will cover themselves.
void DrawPasteboardOn(const RECT& viewRect, bool white)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    // Comes before the paper brushes are made, since their colour is matched to the palette
    // through this DC.
    if (IsPaletteDisplay())
        RealizeAppPalette(dc);
    COLORREF ink = RGB(0, 0, 0);
    COLORREF paper = RGB(255, 255, 255);
    constexpr std::int16_t kPaperColorId = 2;
    // On failure the paper is set to white again, so the result does not depend on what the call
    // left in it.
    if (GetDrawColors(kPaperColorId, kFullTint, &ink, &paper) != lc::kNoErr)
        paper = RGB(255, 255, 255);
    // The slots drawn, the right page first, with their paper brushes.
    struct Shown {
        std::uint16_t slot;
        HBRUSH brush;
    };
    std::array<Shown, 2> shown{};
    std::size_t count = 0;
    // The right page comes first, so the left page and its shadow are drawn over it where they
    // meet.
    for (std::uint16_t slot : {kRightSlot, kLeftSlot})
        if (SlotShown(slot))
            shown[count++] = Shown{slot, PaperBrush(dc, paper)};
    if (white) {
        // The white goes only where the paper does not cover it.
        std::array<RECT, 2> papers{};
        std::size_t holes = 0;
        // A page whose paper brush could not be made is no hole: DrawPage will not fill it, so the
        // white has to cover it.
        for (std::size_t i = 0; i < count; ++i)
            if (shown[i].brush != 0)
                papers[holes++] = DeviceRectOf(PageRectOf(shown[i].slot));
        FillAround(dc, viewRect, std::span<const RECT>(papers.data(), holes),
                   static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    const RECT device = DeviceRectOf(CurrentPub().settings.pasteboardLimit);
    const RECT board{device.left, device.top, device.right + 1, device.bottom + 1};
    PatFrameRect(board, R2_BLACK);
    const HBRUSH brush = PasteboardBrush();
    if (brush != 0) {
        const RECT& v = viewRect;
        // Four bands around the board, clipped to the view: above and below at full width, left
        // and right only between them. A view lying wholly inside the board leaves all four empty.
        FillPart(dc, v.left, v.top, v.right, std::min(v.bottom, board.top), brush);
        FillPart(dc, v.left, std::max(v.top, board.bottom), v.right, v.bottom, brush);
        const long top = std::max(v.top, board.top);
        const long bottom = std::min(v.bottom, board.bottom);
        FillPart(dc, v.left, top, std::min(v.right, board.left), bottom, brush);
        FillPart(dc, std::max(v.left, board.right), top, v.right, bottom, brush);
    }
    const int shadowHeight = TheBrushes().style == 0 ? 2 : 1;
    // Each paper brush is deleted right after its page is drawn. This is the only place that frees
    // them, so a return added between their creation and this loop would leak them.
    for (std::size_t i = 0; i < count; ++i) {
        DrawPage(dc, shown[i].slot, shown[i].brush, shadowHeight);
        if (shown[i].brush != 0)
            DeleteObject(shown[i].brush);
    }
}

}  // namespace

void DrawPasteboard(const RECT& viewRect)
{
    // The space between the pages and the board's frame is not painted here; whatever the DC
    // already shows there stays.
    DrawPasteboardOn(viewRect, false);
}

void DrawPasteboardOverWhite(const RECT& viewRect)
{
    DrawPasteboardOn(viewRect, true);
}

void DrawGuides()
{
    if (CurrentDrawDC() == 0)
        return;
    // Ruler guides and columns are drawn from one copy of the page record. Columns come last and
    // so lie on top where lines coincide.
    const PageRecord page = CurrentPub().page;
    DrawRulerGuides(page);
    DrawMargins();
    DrawColumns(page);
}

// Works in page units, not device pixels. Returns 1 with `*part` and `*code` set on a hit; on 0
// neither is written. A ruler guide within reach wins over any column guide, even a closer one.
std::int16_t HitTestGuides(std::int16_t x, std::int16_t y, std::uint16_t* part,
                           std::int16_t* code, std::int16_t tolerance)
{
    if (!part || !code)
        return 0;
    const PageRecord& page = CurrentPub().page;
    // A negative tolerance counts as 0, which accepts only an exact hit. The 32-bit type keeps
    // differences of two 16-bit positions from overflowing.
    const std::int32_t tol = std::max<std::int32_t>(tolerance, 0);
    const auto within = [tol](std::int32_t a, std::int32_t b) { return std::abs(a - b) <= tol; };
    const auto across = [tol](std::int32_t v, std::int32_t low, std::int32_t high) {
        return v >= low - tol && v <= high + tol;
    };

    // Ruler guides run across the pages on show; the nearest within the tolerance.
    ShortRect shown{};
    if (ShownPagesPageRect(&shown)) {
        const GuideCounts counts = ClampedGuideCounts(page);
        const int vertical = counts.vertical;
        const int horizontal = counts.horizontal;
        // Starting one above the tolerance lets the strict comparison accept distances up to
        // exactly `tol`. On a tie the earlier guide stays, and vertical guides are tried before
        // horizontal ones.
        std::int32_t best = tol + 1;
        int bestSlot = -1;
        const auto nearest = [&](GuideAxis axis, int count, std::int32_t at, bool fromEnd) {
            for (int i = 0; i < count; ++i) {
                const std::int32_t d =
                    std::abs(at - GetPageGuide(page, axis, static_cast<std::size_t>(i)));
                if (d < best) {
                    best = d;
                    // Vertical guides count slots up from the start and horizontal ones down from
                    // the end. After the +1 below, vertical guide 0 is part 1 and horizontal guide
                    // 0 is part kPageGuideSlots.
                    bestSlot = fromEnd ? static_cast<int>(kPageGuideSlots) - 1 - i : i;
                }
            }
        };
        // A vertical guide can be hit only beside the pages' height, widened by the tolerance, and
        // a horizontal one only along their width.
        if (across(y, shown.top, shown.bottom))
            nearest(GuideAxis::Vertical, vertical, x, false);
        if (across(x, shown.left, shown.right))
            nearest(GuideAxis::Horizontal, horizontal, y, true);
        if (bestSlot >= 0) {
            *part = static_cast<std::uint16_t>(bestSlot + 1);
            *code = kHitRulerGuide;
            return 1;
        }
    }

    // Column guides: the two edges at every boundary between neighbouring columns, inside the
    // side's margins.
    const std::uint8_t* bytes = PageBytes(page);
    for (std::uint16_t slot : {kLeftSlot, kRightSlot}) {
        if (!SlotShown(slot))
            continue;
        const ColumnSide side(bytes, slot);
        const bool horizontal = side.horizontal;
        const ShortRect area = MarginRectOf(slot);
        // The lines of horizontal columns run along x, so x has to lie within the margins; for
        // vertical columns it is y.
        if (horizontal ? !across(x, area.left, area.right) : !across(y, area.top, area.bottom))
            continue;
        for (int c = 0; c + 1 < side.count; ++c) {
            const std::int16_t at[2] = {side.Edge(c, 1), side.Edge(c + 1, 0)};
            // The first edge within the tolerance is taken, not the nearest. The part holds the
            // boundary counted from 1 plus flags: the next column's edge at the second boundary of
            // a right page gives 2 with kColumnGuideRightPage and kColumnGuideNextEdge added.
            for (int which = 0; which < 2; ++which) {
                if (!within(horizontal ? y : x, at[which]))
                    continue;
                *part = static_cast<std::uint16_t>((c + 1) |
                                                   (slot == kRightSlot ? kColumnGuideRightPage : 0) |
                                                   (which == 1 ? kColumnGuideNextEdge : 0));
                *code = kHitColumnGuide;
                return 1;
            }
        }
    }
    return 0;
}
