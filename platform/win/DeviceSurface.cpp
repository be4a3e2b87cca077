#include "platform/win/DeviceSurface.h"

#include "platform/win/GdiInternal.h"

using namespace lc::win;

bool BeginDeviceSurface(HDC dc, DeviceSurfaceView* out)
{
    if (!out)
        return false;
    *out = DeviceSurfaceView{};
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != lc::kNoErr || context->kind == DcKind::Information)
        return false;
    Target target;
    if (!GetTarget(*context, &target) || !target.surface)
        return false;
    // Pixels written directly by the other drawing calls must be seen by cairo.
    cairo_surface_mark_dirty(target.surface);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(target.clip.Raw(), &count);
    out->clip.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out->clip.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    out->surface = target.surface;
    out->originX = target.originX;
    out->originY = target.originY;
    return true;
}

void EndDeviceSurface(HDC dc, const RECT& drawn)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != lc::kNoErr)
        return;
    Target target;
    if (!GetTarget(*context, &target))
        return;
    NoteDrawn(*context, target, &drawn);
}
