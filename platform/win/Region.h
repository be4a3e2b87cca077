// Stands in for the region calls of the window system: rectangle and polygon regions, their
// combinations and tests, and filling, framing, inverting and painting them on a DC. Regions
// are sets of pixels on pixman; an HRGN is a drawing object (DeleteObject frees it).
//
// Coordinates are device pixels; a rectangle (left, top, right, bottom) holds the pixels with
// left <= x < right and top <= y < bottom. A region call on a stale or non-region handle
// answers its failure value (RGN_ERROR, 0 or FALSE) and changes nothing.
#pragma once

#include "platform/win/Gdi.h"

inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// An empty rectangle (right <= left or bottom <= top) gives an empty region. 0 when no
// region can be made.
[[nodiscard]] HRGN CreateRectRgn(int left, int top, int right, int bottom);
[[nodiscard]] HRGN CreateRectRgnIndirect(const RECT* rect);
// The pixels whose centres lie inside the polygon, by `fillMode` (ALTERNATE: even-odd,
// WINDING: nonzero). Fewer than 3 points give an empty region; a null list, a negative count
// or an unknown mode answer 0.
[[nodiscard]] HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// dest = src1 <mode> src2 (src2 unused by RGN_COPY). dest may be either source. Answers
// NULLREGION, SIMPLEREGION or COMPLEXREGION for the result; RGN_ERROR (dest unchanged) for a
// bad handle or mode.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
// The bounding box (all zero for an empty region) and the region's kind.
int GetRgnBox(HRGN region, RECT* out);
BOOL PtInRegion(HRGN region, int x, int y);
// TRUE when any pixel of the rectangle is in the region.
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);

// Drawing a region (logical coordinates, through the DC's mapping and clip). FillRgn uses the
// brush given, PaintRgn the selected brush; FrameRgn draws a border `width` x `height` pixels
// inside the region's edge; InvertRgn inverts the destination.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL PaintRgn(HDC dc, HRGN region);
