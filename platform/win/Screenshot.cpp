// Screenshots: a window, as drawn so far, to a PNG file. Children draw into their top-level
// window's image, so the part of that image under the window's rectangle shows the window with
// its children (and whatever overlaps it there, as on a screen).
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/Window.h"
#include "platform/win/WindowSurfaceInternal.h"

#include <algorithm>

namespace lc::win {
namespace {

ErrCode WritePng(cairo_surface_t* surface, const char* path)
{
    if (!path || !*path)
        return Fail(kErrRefused);
    if (cairo_surface_write_to_png(surface, path) != CAIRO_STATUS_SUCCESS)
        return Fail(kErrRefused);
    return kNoErr;
}

}  // namespace

ErrCode SaveWindowPng(HWND window, const char* path)
{
    cairo_surface_t* surface = WindowSurface(window);
    POINT origin{0, 0};
    RECT windowRect{};
    POINT client{0, 0};
    if (!surface || !WindowClientOrigin(window, &origin) || !GetWindowRect(window, &windowRect) ||
        !ClientToScreen(window, &client))
        return Fail(kErrBadHandle);
    // The window rectangle in surface coordinates, clamped to the surface.
    const int surfaceWidth = cairo_image_surface_get_width(surface);
    const int surfaceHeight = cairo_image_surface_get_height(surface);
    const int left = std::clamp(origin.x + windowRect.left - client.x, 0, surfaceWidth);
    const int top = std::clamp(origin.y + windowRect.top - client.y, 0, surfaceHeight);
    const int right = std::clamp(left + (windowRect.right - windowRect.left), 0, surfaceWidth);
    const int bottom = std::clamp(top + (windowRect.bottom - windowRect.top), 0, surfaceHeight);
    if (right <= left || bottom <= top)
        return Fail(kErrRefused);
    cairo_surface_flush(surface);
    cairo_surface_t* crop = cairo_surface_create_for_rectangle(surface, left, top, right - left,
                                                               bottom - top);
    cairo_surface_t* copy =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, right - left, bottom - top);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, crop, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    const ErrCode err = cairo_surface_status(copy) == CAIRO_STATUS_SUCCESS
                            ? WritePng(copy, path)
                            : Fail(kErrNoMemory);
    cairo_surface_destroy(copy);
    cairo_surface_destroy(crop);
    return err;
}

ErrCode SaveBitmapPng(HBITMAP handle, const char* path)
{
    Bitmap* bitmap = nullptr;
    if (ErrCode err = FindObject(handle, ObjectKind::Bitmap, &bitmap); err != kNoErr)
        return err;
    cairo_surface_flush(bitmap->surface);
    return WritePng(bitmap->surface, path);
}

}  // namespace lc::win
