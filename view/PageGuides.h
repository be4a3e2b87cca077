// What the layout view draws under (or over) the objects of a spread: the pasteboard with the
// pages on it, and the guides -- ruler guides, margin frames and column guides.
//
//   DrawPasteboardOverWhite(paint);   // FillRect(dc, &paint, white); DrawPasteboard(paint);
//   if (guides shown and drawn behind) DrawGuides();
//   ... the objects ...
//
// Both draw into CurrentDrawDC() (DrawDC.h) in device pixels through the current view
// transform (ViewTransform.h), and read the current publication (CurrentPub()): its state
// record (the page and pasteboard rectangles), the shown-side words of the spread
// (DocumentState::leftPageAbsent, the first page rectangle on show, and rightPagePresent, the
// last: 0 the left page, 1 the right page), the current page record (ruler guides and column
// guides) and the current master record (margins). With no current DC nothing is drawn.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// The brushes pages and guides are drawn with. Start-up makes them and hands them over; until
// it does (and for every brush left 0) a brush of the default colour is made on first use:
// ruler guides light blue, margins magenta, columns violet, the pasteboard light grey (style
// 0) or white (style 1). The brushes handed over stay the caller's.
struct PageDrawBrushes {
    HBRUSH guide = 0;
    HBRUSH margin = 0;
    HBRUSH column = 0;
    HBRUSH pasteboard[2] = {0, 0};
};
void SetPageDrawBrushes(const PageDrawBrushes& brushes);
// The default brushes made here deleted (shutdown, tests); the brushes handed over are
// forgotten.
void FreePageDrawBrushes();

// The pasteboard style word: 0 the first pasteboard brush and page shadows 2 pixels high,
// anything else the second brush and shadows 1 pixel high.
void SetPasteboardStyle(std::uint16_t style);
[[nodiscard]] std::uint16_t PasteboardStyle();

// The pasteboard and the pages of the spread on show. On a palette display the application
// palette is realized first. The pasteboard rectangle of the state record (bytes 72-79, in
// device pixels grown by one pixel right and bottom) is framed in black and the parts of
// `viewRect` outside it are filled with the pasteboard brush. Then the right page (when the
// spread's last page rectangle is the right one) and the left page (when its first one is the
// left one): each filled with the paper colour (colour 2 at full strength, GetDrawColors;
// white when it cannot be read), framed in black (its device rectangle grown by one pixel right
// and bottom) and given a black drop shadow 2 pixels wide along its outer side (right of the
// right page, left of the left page) and below it.
void DrawPasteboard(const RECT& viewRect);
// The same over `viewRect` filled white first, as the layout view draws its area: the white
// goes only where the pages' paper does not go over it.
void DrawPasteboardOverWhite(const RECT& viewRect);

// Ruler guides, margin frames and column guides, in this order, each drawn through ROP2 code
// 13 (the brush copied):
// - ruler guides of the current page record: the vertical ones from the start of its guide
//   array, the horizontal ones from its end (counts at bytes 20 and 22, taken only as far as
//   the 120 slots go), each a one-pixel line across the pages on show, with the guide brush;
// - the margin frame of each page on show, with the margin brush: the left page's margin
//   rectangle is the master record's first side value pair (page part bytes 448-455), the
//   right page's its second (456-463), four 16-bit page coordinates left, top, right, bottom;
// - the column guides of each page on show, with the column brush: the page record's column
//   word of the side (bytes 16 and 18; count in the low 15 bits, at most 21; bit 15: the
//   columns run horizontally) and its column edges (21 pairs at 32 + 84 x side: the first and
//   second edge of each column); two lines at every boundary between neighbouring columns,
//   the second edge of the one and the first edge of the next, across the margin rectangle.
void DrawGuides();

// Hit codes of a press on a guide, and the part word with them: a ruler guide's slot + 1
// (vertical guides from slot 0, horizontal ones from slot 119 down), a column guide's boundary
// number from 1 in the low byte, bit 8 for the right page and bit 9 when the press is on the
// first edge of the next column rather than the last edge of the column before.
inline constexpr std::int16_t kHitRulerGuide = 5;
inline constexpr std::int16_t kHitColumnGuide = 6;
inline constexpr std::uint16_t kColumnGuideRightPage = 0x0100;
inline constexpr std::uint16_t kColumnGuideNextEdge = 0x0200;

// Whether the page point (x, y) lies within `tolerance` page units of a guide of the current
// page: first the ruler guides across the pages on show, then the column guides inside each
// shown page's margins. 1 with *part and *code set (the nearest guide of the kind found), else
// 0 with both untouched. Null outputs: 0.
[[nodiscard]] std::int16_t HitTestGuides(std::int16_t x, std::int16_t y, std::uint16_t* part,
                                         std::int16_t* code, std::int16_t tolerance);
