// The small drawing layer every drawing routine uses: the current drawing DC and the nesting of
// window DCs taken outside a paint, one-pixel lines and frames drawn with PatBlt through a ROP2
// code, the vertex marker, a solid colour brush, the marching and dotted frames.
//
//   HDC dc = PushWindowDC(window);      // 0: refused (three deep already) or no DC
//   if (dc != 0) {
//       DrawHLine(x, y, width, R2_NOTXORPEN);
//       PopWindowDC(window);            // only after a push that gave a DC
//   }
//
// Lines and frames take a ROP2 code n (1-16, R2_BLACK .. R2_WHITE) and draw with the PatBlt
// operation of the same effect on the destination, with the brush selected into the current
// drawing DC. Everything here draws into CurrentDrawDC() in device coordinates; with no current
// DC nothing is drawn.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cstdint>

// ---- the current drawing DC and the window-DC stack ----

// The DC the drawing routines draw into (0: none).
[[nodiscard]] HDC CurrentDrawDC();
// Makes `dc` the current drawing DC (a paint, an off-screen render); answers the previous one
// so that the caller can put it back. The window-DC stack is not touched.
HDC SetCurrentDrawDC(HDC dc);

// The window the current drawing DC belongs to (0: an off-screen DC, or unknown): what
// drawing that must be repainted later invalidates. PushWindowDC and PopWindowDC keep it with
// the DC; a paint or an off-screen render sets it beside SetCurrentDrawDC and answers the
// previous one.
[[nodiscard]] HWND CurrentDrawWindow();
HWND SetCurrentDrawWindow(HWND window);

inline constexpr std::int16_t kMaxWindowDCDepth = 3;

// Below depth 3: keeps the current drawing DC when the depth is 1 or 2, makes GetDC(window)
// the current DC and goes one deeper; answers that DC. At depth 3, and when the window gives no
// DC, nothing changes and the answer is 0: the caller then must not pop.
[[nodiscard]] HDC PushWindowDC(HWND window);
// Above depth 0: gives the current DC back to `window`, goes one shallower and makes the DC kept
// for the new depth current (none at depth 0). Nothing at depth 0.
void PopWindowDC(HWND window);
// The nesting depth, 0-3.
[[nodiscard]] std::int16_t WindowDCDepth();

// ---- raster operations, lines and frames ----

// The PatBlt operation with the effect of ROP2 code n on the destination (1 BLACKNESS ..
// 16 WHITENESS); 0 for a code outside 1-16.
[[nodiscard]] DWORD RopToPatBlt(int n);

// A vertical line of `height` pixels down from (x, y), a horizontal one of `width` pixels right
// from it, through ROP2 code n.
void DrawVLine(int x, int y, int height, int n);
void DrawHLine(int x, int y, int width, int n);
// A one-pixel frame just inside `rect`: the left column (at least one pixel high, so a
// zero-height rectangle still shows a column), the right column when the width exceeds 1, the
// top and bottom rows between the columns when the width is 3-32769 and the height at least 2.
// Each pixel is drawn once, so a frame through an inverting code drawn twice is gone.
void PatFrameRect(const RECT& rect, int n);
// As PatFrameRect with both columns always drawn (a one-pixel-wide rectangle draws its column
// twice).
void PatFrameRectSides(const RECT& rect, int n);

// A straight line from a to b with the selected pen (the last point excluded).
void DrawSegmentLine(POINT a, POINT b);
// Polygon of `dc` through the first `count` points, at most 80; nothing for fewer than 2.
void DrawPolygonPoints(HDC dc, const POINT* points, int count);

// ---- vertex markers ----

// Bit 0: show vertex markers; bit 1: show edges.
inline constexpr std::uint16_t kShowVertexMarkers = 0x0001;
inline constexpr std::uint16_t kShowVertexEdges = 0x0002;

// Mode 1 shows edges only, 2 markers only, 0 and any other value both.
void SetVertexDisplayMode(std::int16_t mode);
[[nodiscard]] std::uint16_t GetVertexDisplayMode();

// Inverts the 5x5 diamond marker with its top-left corner at (x + c, y + c),
// c = (-handleSize - 2) / 2. The marker bitmap and its memory DC (compatible with the current
// drawing DC) are made on first use; false when they cannot be made or there is no current DC.
bool DrawVertexMarker(int x, int y, int handleSize);
// Frees the marker bitmap and its DC (made again on the next use).
void FreeVertexMarker();

// ---- colour brush ----

// What SelectColorBrush selected and what it replaced.
struct ColorBrushSelection {
    HBRUSH brush = 0;
    HGDIOBJ oldBrush = 0;
    HGDIOBJ oldPen = 0;
};

// Selects a new solid brush of `colour` (palette-relative when ToPaletteColor makes it so) and
// the null pen into the current drawing DC. False (and nothing selected) with no current DC
// or when the brush cannot be made.
bool SelectColorBrush(COLORREF colour, ColorBrushSelection* out);
// Puts the previous brush and pen back and deletes the brush; the selection is cleared.
void RestoreColorBrush(ColorBrushSelection* selection);

// ---- colours to draw with ----

// Set on a monochrome display: GetDrawColors answers black on white.
void SetMonochromeDisplay(bool monochrome);
[[nodiscard]] bool IsMonochromeDisplay();

// The tint argument that asks for a colour at full strength.
inline constexpr std::int16_t kFullTint = static_cast<std::int16_t>(61166);

// The colours to draw colour `colorId` at `tint` with, through the colour table
// (store/Services.h): *foreground its display colour, *background that of the paper colour
// (colour 2) at full strength. On a monochrome display the foreground is black unless it is
// white, and the background white. On failure (no colour table, a colour that cannot be read)
// black on white and the code; null outputs are refused (kErrRefused).
[[nodiscard]] lc::ErrCode GetDrawColors(std::int16_t colorId, std::int16_t tint,
                                        COLORREF* foreground, COLORREF* background);

// ---- marching and dotted frames ----

// The 8x8 pattern brush of the marching frame, made on first use with a use count.
bool InitMarchingPattern();
void FreeMarchingPattern();
// The phase (0-15) of the marching pattern.
[[nodiscard]] std::int16_t MarchingPhase();
void SetMarchingPhase(std::int16_t phase);
// Inverts the frame of `rect` with the marching pattern, its black pixels in `foreground` and
// its white ones in `background`, the pattern aligned on ((phase - pageOrigin.x) & 15,
// -pageOrigin.y & 15) (pageOrigin: the page's device origin). Drawn twice it is gone.
void DrawMarchingFrame(const RECT& rect, POINT pageOrigin, COLORREF foreground,
                       COLORREF background);
// Draws the frame, advances the phase by 2 and draws it again: the old frame goes and the next
// step of the march appears.
void StepMarchingFrame(const RECT& rect, POINT pageOrigin, COLORREF foreground,
                       COLORREF background);

// The frame of `rect` grown by one pixel right and bottom, drawn with the shared dotted brush
// through ROP2 code 10, the dots aligned on the page origin. Drawn twice it is gone.
void DrawDottedFrame(const RECT& rect, POINT pageOrigin);
// Deletes the shared brushes and bitmaps (shutdown, tests).
void FreeDrawObjects();
