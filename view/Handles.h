// The square handles drawn over the page to show a selection, and the tab symbols of text
// blocks, in device coordinates into the current drawing DC (DrawDC.h).
//
// A handle at (x, y) covers the w x w square from (x - e, y - e), w the handle size and e its
// half offset. Handles are drawn in the colour of the object's layer: the layer colour is the
// colour index GetLayerBrushColor (store/Layers.h) answers for the layer (0-26 the layer colour
// table, 27 the layer's own colour, the one the cached layer brush was just built for), -1 for
// no layer colour. Handles of the default black colour (index 0 or -1) invert what is under
// them (DSTINVERT), so drawing them twice removes them. Any other colour is copied on show;
// a hide paints the square white and invalidates it in the window of the drawing DC
// (CurrentDrawWindow) without erasing, so that the page repaints under it.
//
//   DrawRectHandles(deviceRect, GetLayerBrushColor(seg->layerKey), true, kHandleStyleAll);
#pragma once

#include "foundation/Matrix.h"
#include "store/Segment.h"

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// The handle size w and half offset e in pixels (the application metrics give them at
// start-up; 6 and 3 until then). A size below 1 is taken as 1.
void SetHandleMetrics(int size, int offset);
[[nodiscard]] int HandleSize();
[[nodiscard]] int HandleOffset();

inline constexpr std::int16_t kNoLayerColor = -1;

// The colour handles of layer colour `layerColor` are drawn in: the layer colour table's colour
// (GetLayerColorRef), for 27 the colour of the cached layer brush, for -1 the default colour
// (black).
[[nodiscard]] COLORREF HandleColorOf(std::int16_t layerColor);

// One handle at (x, y): the default black colour inverts the square (DSTINVERT); otherwise
// `noLayerColor` inverts it through the DC's own brush (PATINVERT); otherwise `show` copies a
// brush of the layer colour (PATCOPY) and a hide paints it white (WHITENESS) and invalidates
// it so that the page repaints under it.
void DrawHandle(std::int16_t layerColor, int x, int y, bool show, bool noLayerColor);

// The w x w square and the (w - 2) x (w - 2) square inside it, both inverted through the
// brush (PATINVERT): a hollow handle.
void DrawHollowHandle(int x, int y);

// Handle positions on a rectangle: corners (styles 0, 1, 2), the middles of the top and bottom
// edges (styles 1 and 3), the middles of the left and right edges (all styles).
inline constexpr std::int16_t kHandleStyleCorners = 0;
inline constexpr std::int16_t kHandleStyleAll = 1;
inline constexpr std::int16_t kHandleStyleCornersAndSides = 2;
inline constexpr std::int16_t kHandleStyleMiddles = 3;

// The handles of `style` on the device rectangle; the right and bottom handles sit one pixel
// inside it.
void DrawRectHandles(const RECT& rect, std::int16_t layerColor, bool show, std::int16_t style);
// The handles at the two end points of a line: (left, top) and (right, bottom) of `ends`, as
// given (not ordered).
void DrawLineHandles(const RECT& ends, std::int16_t layerColor, bool show);

// The quadrilateral of an object in device pixels: the base rectangle of its transform
// (BuildSegXform, store/SegXformStore.h; for a polygon with a point list, the bounds of its
// points), its sides moved out by `grow` (left, top, right, bottom; negative moves them in),
// mapped through the object's matrix to the page and through the view transform. Corners:
// left-top, left-bottom, right-bottom, right-top. kErrRefused for a null argument or a
// quadrilateral that leaves the page space; the transform list's codes.
[[nodiscard]] lc::ErrCode GetSegDeviceQuad(const SEGMENT* seg, const ShortRect& grow, Quad* out);

// The handles of a transformed object on its quadrilateral in device pixels, in the colour of
// its layer: the corners unless style 3, the edge middles as DrawRectHandles places them.
// Style 3 first insets the base rectangle by max(3, round(stroke weight / 64)). The codes of
// GetSegDeviceQuad.
[[nodiscard]] lc::ErrCode DrawSegmentHandles(const SEGMENT* seg, bool show, std::int16_t style);

// ---- text-block tab symbols ----

// The five symbols of a text block's tabs, 9 x 8 pixels each.
inline constexpr std::int16_t kTabTopPlus = 0;       // top tab with "+" (more text to place)
inline constexpr std::int16_t kTabTopEmpty = 1;      // empty top tab
inline constexpr std::int16_t kTabBottomEmpty = 2;   // empty bottom tab
inline constexpr std::int16_t kTabBottomPlus = 3;    // bottom tab with "+"
inline constexpr std::int16_t kTabBottomMore = 4;    // bottom tab with a filled down triangle
inline constexpr std::int16_t kTabSymbolCount = 5;

// The 16 x 8 monochrome bitmap the current symbol is loaded into, and its memory DC
// (compatible with the current drawing DC), made by the first Begin and freed by the last End.
// False when they cannot be made (nothing counted then).
[[nodiscard]] bool BeginPatternBitmap();
void EndPatternBitmap();
// Loads symbol `index` (0-4) into the bitmap and remembers it; false for another index or
// without a bitmap.
bool SetPatternBitmap(std::int16_t index);
[[nodiscard]] std::int16_t PatternBitmapIndex();
// The rows of symbol `index` as they are loaded: 8 rows of 16 bits, the leftmost pixel in the
// top bit, 1 = drawn. Null for another index.
[[nodiscard]] const std::uint16_t* PatternBitmapRows(std::int16_t index);

// The tab of a text block at its device rectangle, with the current symbol (SetPatternBitmap,
// inside Begin/EndPatternBitmap): symbols 0 and 1 sit above the top edge (top - 8), 2-4 below
// the bottom edge (bottom + 1), their left column at (left + right) / 2 - 5, XORed onto the
// page (SRCINVERT; symbol 4 in RGB(0, 191, 191)). A one-pixel inverted line runs across the
// block at that edge (the top row, or the bottom row bottom - 1, which a zero-height block does
// not have), and unless `noCorners` the handles of `layerColor` sit at both ends of it. A
// rotated block (`rotated` with its device quadrilateral `outline`: corners left-top,
// left-bottom, right-bottom, right-top) has the line along the matching edge of its outline
// instead, inverted with a one-pixel pen, its handles at the edge's ends and the symbol at the
// edge's middle. Drawn twice with the same arguments everything inverted is gone.
void DrawTextBlockTabs(const RECT& rect, std::int16_t layerColor, bool show, bool noCorners,
                       const Quad* outline, bool rotated);
