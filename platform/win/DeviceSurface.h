// The pixels behind a DC, for a drawing library of its own (the graphics engine) that draws
// with cairo straight into them.
//
//   DeviceSurfaceView view;
//   if (BeginDeviceSurface(dc, &view)) {
//       ... draw on view.surface, device (0, 0) at (view.originX, view.originY), inside
//       ... view.clip only
//       EndDeviceSurface(dc, drawnBounds);
//   }
//
// The view holds for one drawing: a window's surface may be replaced when the window is
// resized, and the DC's clip may change, so ask again for every drawing.
#pragma once

#include "platform/base/PlatformGeometry.h"
#include "platform/base/PlatformTypes.h"

#include <vector>

struct DeviceSurfaceView {
    void* surface = nullptr;  // cairo_surface_t*, an image surface (RGB24)
    // Where device (0, 0) lies in the surface: the DC's logical (0, 0), through its window and
    // viewport origins and extents.
    int originX = 0;
    int originY = 0;
    // Surface pixels to one logical unit, across and down (the viewport extent over the
    // window extent: 1 in MM_TEXT), for the library to scale its drawing by about the origin.
    double scaleX = 1;
    double scaleY = 1;
    // Where drawing may go, surface pixels: the visible part of a window, the DC's clip and
    // the surface bounds. Empty when nothing may be drawn.
    std::vector<RECT> clip;
};

// Fills *out for drawing on dc. False (out cleared) for a stale DC, an information context,
// or a DC whose window or bitmap is gone.
[[nodiscard]] bool BeginDeviceSurface(HDC dc, DeviceSurfaceView* out);
// The drawing on dc is done: the surface is marked changed and, for a window DC, `drawn`
// (surface pixels) within its clip is noted for the display. Nothing for a stale DC.
void EndDeviceSurface(HDC dc, const RECT& drawn);
