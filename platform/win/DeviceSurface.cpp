#include "platform/win/DeviceSurface.h"

#include "platform/win/GdiInternal.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using namespace lc::win;

namespace {

// The target worked out by the last BeginDeviceSurface, for its EndDeviceSurface: nothing
// draws through the DC between the two but the caller on the surface's pixels, so the target
// and clip are the same, and the drawn area is noted without working them out again.
struct OpenSurface {
    HDC dc = 0;
    Target target;
};

OpenSurface& Open()
{
    static OpenSurface open;
    return open;
}

}  // namespace

bool BeginDeviceSurface(HDC dc, DeviceSurfaceView* out)
{
    if (!out)
        return false;
    out->surface = nullptr;
    out->originX = 0;
    out->originY = 0;
    out->scaleX = 1;
    out->scaleY = 1;
    out->clip.clear();   // keeps its room: a page of shapes asks once a shape
    OpenSurface& open = Open();
    open.dc = 0;
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != lc::kNoErr || context->kind == DcKind::Information)
        return false;
    Target& target = open.target;
    if (!GetTarget(*context, &target) || !target.surface)
        return false;
    open.dc = dc;
    // Pixels written directly by the other drawing calls must be seen by cairo.
    cairo_surface_mark_dirty(target.surface);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(target.clip.Raw(), &count);
    out->clip.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out->clip.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    // Device (0, 0) of a drawing library is where the DC puts its logical (0, 0): the window
    // and viewport origins move it as they move every other drawing of the DC (an area
    // buffer's viewport origin stands the area's top left at the buffer's).
    const POINT logicalOrigin = ToDevice(context->state, POINT{0, 0});
    auto sum = [](int a, LONG b) {
        return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} + b, INT32_MIN, INT32_MAX));
    };
    out->surface = target.surface;
    out->originX = sum(target.originX, logicalOrigin.x);
    out->originY = sum(target.originY, logicalOrigin.y);
    // The extents are never 0 (the DC refuses them).
    const DcState& state = context->state;
    out->scaleX = static_cast<double>(state.viewportExt.cx) / state.windowExt.cx;
    out->scaleY = static_cast<double>(state.viewportExt.cy) / state.windowExt.cy;
    return true;
}

void EndDeviceSurface(HDC dc, const RECT& drawn)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != lc::kNoErr)
        return;
    OpenSurface& open = Open();
    if (open.dc == dc) {
        open.dc = 0;
        NoteDrawn(*context, open.target, &drawn);
        return;
    }
    Target target;
    if (!GetTarget(*context, &target))
        return;
    NoteDrawn(*context, target, &drawn);
}
