// The square handles drawn over the page to show a selection, in device coordinates into the
// current drawing DC (DrawDC.h). These handles invert what is under them, so drawing the same
// handles a second time removes them.
//
// A handle at (x, y) covers the w x w square from (x - e, y - e), w the handle size and e its
// half offset.
#pragma once

#include "platform/base/PlatformGeometry.h"

#include <cstdint>

// The handle size w and half offset e in pixels (the application metrics give them at
// start-up; 6 and 3 until then). A size below 1 is taken as 1.
void SetHandleMetrics(int size, int offset);
[[nodiscard]] int HandleSize();
[[nodiscard]] int HandleOffset();

// Handle positions on a rectangle: corners (styles 0, 1, 2), the middles of the top and bottom
// edges (styles 1 and 3), the middles of the left and right edges (all styles).
inline constexpr std::int16_t kHandleStyleCorners = 0;
inline constexpr std::int16_t kHandleStyleAll = 1;
inline constexpr std::int16_t kHandleStyleCornersAndSides = 2;
inline constexpr std::int16_t kHandleStyleMiddles = 3;

// The w x w square and the (w - 2) x (w - 2) square inside it, both inverted through the
// brush (PATINVERT): a hollow handle.
void DrawHollowHandle(int x, int y);
// Inverts the handles of `style` on the device rectangle; the right and bottom handles sit one
// pixel inside it.
void DrawRectHandles(const RECT& rect, std::int16_t style);
// Inverts the handles at the two end points of a line.
void DrawLineHandles(POINT a, POINT b);
