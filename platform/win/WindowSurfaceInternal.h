// The seam between the window manager and the drawing side of platform/win. Internal to the
// folder: nothing outside platform/win includes it.
//
// Every top-level window owns one cairo image surface the size of its window rectangle
// (CAIRO_FORMAT_RGB24; 32 bits a pixel, 0x00RRGGBB in native order). Child windows have no
// surface of their own: they draw into their top-level ancestor's surface, at their client
// origin, through the clip of their visible region. All coordinates below are surface
// coordinates: (0,0) is the top-left corner of the top-level window's rectangle.
//
// The window manager answers the first group; the drawing side implements the second.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <cairo.h>
#include <pixman.h>

namespace lc::win {

// ---- answered by the window manager (Window*.cpp) ----

// The surface a window draws into: its own when top-level, its top-level ancestor's when a
// child. Null for a stale HWND. The window manager keeps ownership; the pointer stays valid
// until the top-level window is destroyed or resized (a resize replaces the surface and
// copies the old pixels across).
cairo_surface_t* WindowSurface(HWND window);

// Where the window's client area's (0,0) sits in WindowSurface(window). False for a stale HWND.
bool WindowClientOrigin(HWND window, POINT* out);

// The part of the window's client area that can be drawn on, in surface coordinates: the
// client rectangle clipped by every ancestor's client area, minus the children's rectangles
// when the window has WS_CLIPCHILDREN, minus the rectangles of its siblings above it in
// z-order when it has WS_CLIPSIBLINGS (the same for each ancestor). Hidden windows, and
// windows with a hidden ancestor, have an empty region. `out` must be initialised by the
// caller (pixman_region32_init) and is overwritten. False (and `out` emptied) for a stale HWND.
bool WindowVisibleRegion(HWND window, pixman_region32_t* out);

// The same, for the whole window rectangle rather than the client area (GetWindowDC).
bool WindowVisibleRegionWhole(HWND window, pixman_region32_t* out);

// ---- implemented by the drawing side (DC / GDI files) ----

// A DC that draws on `window`: origin at the client origin, clipped to `clip` (surface
// coordinates, copied by the call; null means the visible region of the client area).
// `paintDc` is true for the DC of BeginPaint, false for GetDC / GetWindowDC. Answers 0 when
// the window is stale or no DC can be made.
HDC CreateWindowDCInternal(HWND window, const pixman_region32_t* clip, bool paintDc);

// Releases a DC made by CreateWindowDCInternal; unknown DCs are ignored.
void ReleaseWindowDCInternal(HDC dc);

// The region of an HRGN, in its own (logical = device) coordinates. `out` is initialised by
// the caller and overwritten. False for a stale or non-region handle.
bool RegionOf(HRGN region, pixman_region32_t* out);

// Replaces the contents of an existing HRGN by `in` (GetUpdateRgn and ScrollWindowEx write
// through this). False for a stale or non-region handle.
bool SetRegionOf(HRGN region, const pixman_region32_t* in);

// Fills `rect` (logical coordinates of `dc`) with `brush` through the DC's clip, for
// WM_ERASEBKGND. `brush` is an HBRUSH or, as class backgrounds customarily are, a system
// colour index + 1 (COLOR_WINDOW + 1 ...; values 1..31 are never issued as handles).
void FillBackgroundInternal(HDC dc, const RECT* rect, HBRUSH brush);

}  // namespace lc::win
