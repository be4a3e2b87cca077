// Drawing objects: pens, brushes, bitmaps, fonts and stock objects, their selection into DCs and
// their deletion. An object that any DC state names (current or saved) is in use and refuses
// DeleteObject, so a DC never draws with a freed object.
#include "platform/win/Gdi.h"

#include "platform/win/GdiInternal.h"
#include "platform/win/PaletteInternal.h"

#include <cstring>

namespace lc::win {

// Frees the owned surface when the table drops the object, or when a half-built bitmap goes out of
// scope on a failed creation. A Bitmap that was never given a surface is left alone.
Bitmap::~Bitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// The pointer is borrowed from the surface and lasts no longer than it. Code that writes through
// it marks the surface dirty afterwards, and code that reads after cairo may have drawn flushes
// first.
std::uint32_t* Bitmap::Pixels() const
{
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
}

// Cairo gives the stride in bytes; dividing by 4 lets callers step through rows of 32-bit pixels.
// Use it rather than the width, since cairo may pad rows.
int Bitmap::StrideWords() const
{
    return cairo_image_surface_get_stride(surface) / 4;
}

std::unique_ptr<Bitmap> MakeBitmap(int width, int height, bool mono)
{
    // Each side may be valid and the product still too large: 16384 x 16384 is exactly 2^28 and
    // passes, while 32767 x 32767 is refused. At four bytes a pixel the limit is 1 GiB.
    constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;
    if (width < 1 || height < 1 || width > 32767 || height > 32767 ||
        static_cast<std::int64_t>(width) * height > kMaxPixels) {
        IgnoreCode(Fail(kErrRefused), "bitmap size out of range");
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked for, and the error surface is released like any other.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        IgnoreCode(Fail(kErrNoMemory), "no pixels for the bitmap");
        return nullptr;
    }
    auto bitmap = std::make_unique<Bitmap>();
    // From here the Bitmap owns the surface, and its destructor releases it.
    bitmap->surface = surface;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->mono = mono;
    std::uint32_t* pixels = bitmap->Pixels();
    const int stride = bitmap->StrideWords();
    // Cairo hands out zeroed pixels; this pass sets the unused top byte to 0xFF, so black is
    // stored as 0xFF000000, the same value CreateBitmap writes for a clear bit.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = 0xFF000000u;
    // Cairo must be told of pixels written behind its back, or it may go on using what it had
    // cached.
    cairo_surface_mark_dirty(surface);
    return bitmap;
}

HBITMAP DefaultBitmap()
{
    GdiState& gdi = Gdi();
    // The kept handle is looked up each time, so the bitmap is made again if the handle no longer
    // names an object.
    if (gdi.objects.Lookup(gdi.defaultBitmap))
        return gdi.defaultBitmap;
    std::unique_ptr<Bitmap> bitmap = MakeBitmap(1, 1, true);
    if (!bitmap)
        return kNullHandle;
    // The stock flag exempts the bitmap from SelectBitmap's one-DC rule and makes DeleteObject
    // leave it in place, so many DCs can name it at once.
    bitmap->stock = true;
    gdi.defaultBitmap = gdi.objects.Add(std::move(bitmap));
    return gdi.defaultBitmap;
}

namespace {

// Hands ownership to the table. When the table gives no handle, the failure is recorded here, so
// creators can return the result as it is.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object)
{
    const HGDIOBJ handle = Gdi().objects.Add(std::move(object));
    if (handle == kNullHandle)
        IgnoreCode(Fail(kErrNoMemory), "the object table is full");
    return handle;
}

// Builds the object without the stock flag or a handle; GetStockObject adds both. Null means the
// index names nothing made here.
std::unique_ptr<GdiObject> MakeStock(int index)
{
    auto brush = [](Brush::Style style, COLORREF color) {
        auto b = std::make_unique<Brush>();
        b->style = style;
        b->color = color;
        return b;
    };
    auto pen = [](int style, COLORREF color) {
        auto p = std::make_unique<Pen>();
        p->style = style;
        p->color = color;
        return p;
    };
    // Stock fonts name no face, so each is the default face of the system code page.
    auto font = [](LONG height, BYTE pitch) {
        auto f = std::make_unique<Font>();
        f->logFont.lfHeight = height;
        f->logFont.lfWeight = FW_NORMAL;
        f->logFont.lfCharSet = DEFAULT_CHARSET;
        f->logFont.lfPitchAndFamily = pitch;
        return f;
    };
    switch (index) {
    case WHITE_BRUSH: return brush(Brush::Style::Solid, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return brush(Brush::Style::Solid, RGB(192, 192, 192));
    case GRAY_BRUSH: return brush(Brush::Style::Solid, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return brush(Brush::Style::Solid, RGB(64, 64, 64));
    case BLACK_BRUSH: return brush(Brush::Style::Solid, RGB(0, 0, 0));
    case NULL_BRUSH: return brush(Brush::Style::Null, 0);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(-12, FIXED_PITCH | FF_MODERN);
    case SYSTEM_FONT: return font(16, VARIABLE_PITCH | FF_SWISS);
    case ANSI_VAR_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: return font(-12, VARIABLE_PITCH | FF_SWISS);
    default: return nullptr;
    }
}

// Whether any DC state names the object.
bool IsSelectedAnywhere(HGDIOBJ handle)
{
    // Saved states count as well as current ones, because restoring a DC brings their handles back
    // into use. Regions never match: a DC state keeps its clip as a PixRegion value, not as a
    // handle.
    bool found = false;
    auto names = [handle](const DcState& s) {
        return s.pen == handle || s.brush == handle || s.bitmap == handle || s.font == handle;
    };
    Gdi().dcs.ForEach([&](std::uint32_t, const DeviceContext& dc) {
        if (names(dc.state))
            found = true;
        for (const DcState& s : dc.saved)
            if (names(s))
                found = true;
    });
    return found;
}

// Both refusals come before any change, so a refused selection leaves the DC and both bitmaps as
// they were. On success the caller gets the previous handle to select back later.
HGDIOBJ SelectBitmap(HDC dc, DeviceContext& context, HBITMAP handle, Bitmap& bitmap)
{
    if (context.kind != DcKind::Memory) {
        IgnoreCode(Fail(kErrRefused), "bitmaps go into memory DCs only");
        return kNullHandle;
    }
    // A bitmap already held by this same DC passes, so selecting it twice is allowed. Stock
    // bitmaps skip the test because they record no holder.
    if (!bitmap.stock && bitmap.selectedInto != kNullHandle && bitmap.selectedInto != dc) {
        IgnoreCode(Fail(kErrRefused), "the bitmap is selected into another DC");
        return kNullHandle;
    }
    const HBITMAP previous = context.state.bitmap;
    Bitmap* old = nullptr;
    // Frees the outgoing bitmap for other DCs. Nothing is released when the same bitmap is
    // selected again, when the old handle is stale, or when the old one is stock.
    if (previous != handle && FindObject(previous, ObjectKind::Bitmap, &old) == kNoErr &&
        !old->stock)
        old->selectedInto = kNullHandle;
    if (!bitmap.stock)
        bitmap.selectedInto = dc;
    context.state.bitmap = handle;
    return previous;
}

}  // namespace

}  // namespace lc::win

using namespace lc;
using namespace lc::win;

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_DOT && style != PS_NULL) {
        IgnoreCode(Fail(kErrRefused), "unknown pen style");
        return kNullHandle;
    }
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    // Dotted pens are always one unit wide. Other widths are clamped to 1..4096, so 0 or -3
    // becomes 1 and 5000 becomes 4096.
    pen->width = style == PS_DOT ? 1 : std::max(1, std::min(width, 4096));
    // Keeps the three colour bytes and drops the top byte, where a COLORREF can carry flags.
    pen->color = color & 0x00FFFFFFu;
    return AddObject(std::move(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto brush = std::make_unique<Brush>();
    brush->color = color & 0x00FFFFFFu;
    return AddObject(std::move(brush));
}

// The brush takes a copy of 64 pixels and no reference to the bitmap, so the bitmap can be changed
// or deleted afterwards without affecting the brush.
HBRUSH CreatePatternBrush(HBITMAP handle)
{
    Bitmap* bitmap = nullptr;
    if (FindObject(handle, ObjectKind::Bitmap, &bitmap) != kNoErr)
        return kNullHandle;
    // Finishes any pending cairo drawing, so that the direct reads below see the current pixels.
    cairo_surface_flush(bitmap->surface);
    auto brush = std::make_unique<Brush>();
    brush->style = Brush::Style::Pattern;
    brush->monoPattern = bitmap->mono;
    const std::uint32_t* pixels = bitmap->Pixels();
    const int stride = bitmap->StrideWords();
    // The modulo repeats a small bitmap to fill the tile: a width of 3 gives columns 0 1 2 0 1 2 0
    // 1. Of a larger bitmap just the top left 8x8 pixels are taken. The mask drops the top byte,
    // as the pattern holds 0x00RRGGBB.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            brush->pattern[static_cast<std::size_t>(y * 8 + x)] =
                pixels[static_cast<std::ptrdiff_t>(y % bitmap->height) * stride +
                       x % bitmap->width] &
                0x00FFFFFFu;
    return AddObject(std::move(brush));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || bitsPerPixel != 1) {
        IgnoreCode(Fail(kErrRefused), "only monochrome bitmaps are made this way");
        return kNullHandle;
    }
    std::unique_ptr<Bitmap> bitmap = MakeBitmap(width, height, true);
    if (!bitmap)
        return kNullHandle;
    // Without bits the bitmap stays black, as MakeBitmap left it.
    if (bits) {
        const auto* bytes = static_cast<const std::uint8_t*>(bits);
        // Source rows are padded to 16-bit words: a width of 9 gives (24 / 16) * 2 = 2 bytes, a
        // width of 17 gives 4. The caller's buffer must hold height times this many bytes.
        const int rowBytes = ((width + 15) / 16) * 2;
        std::uint32_t* pixels = bitmap->Pixels();
        const int stride = bitmap->StrideWords();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 9 reads byte 1 shifted
                // right by 6. A set bit becomes white.
                const bool white =
                    (bytes[static_cast<std::ptrdiff_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
                pixels[static_cast<std::ptrdiff_t>(y) * stride + x] =
                    white ? 0xFFFFFFFFu : 0xFF000000u;
            }
        cairo_surface_mark_dirty(bitmap->surface);
    }
    return AddObject(std::move(bitmap));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    bool mono = false;
    if (dc != kNullHandle) {
        DeviceContext* context = nullptr;
        if (FindDc(dc, &context) != kNoErr)
            return kNullHandle;
        Bitmap* selected = nullptr;
        // The new bitmap takes its depth from the one selected into a memory DC. A new memory DC
        // holds the monochrome default bitmap, so it yields a monochrome result; a window DC, an
        // information context or a null DC yields colour.
        if (context->kind == DcKind::Memory &&
            FindObject(context->state.bitmap, ObjectKind::Bitmap, &selected) == kNoErr)
            mono = selected->mono;
    }
    if (width < 0 || height < 0) {
        IgnoreCode(Fail(kErrRefused), "negative bitmap size");
        return kNullHandle;
    }
    // A zero extent is not an error: 0 x 50 gives a 1x1 monochrome bitmap. Negative sizes were
    // refused above.
    if (width == 0 || height == 0) {
        width = 1;
        height = 1;
        mono = true;
    }
    std::unique_ptr<Bitmap> bitmap = MakeBitmap(width, height, mono);
    return bitmap ? AddObject(std::move(bitmap)) : kNullHandle;
}

HGDIOBJ GetStockObject(int index)
{
    GdiState& gdi = Gdi();
    if (index < 0 || index >= static_cast<int>(gdi.stock.size())) {
        IgnoreCode(Fail(kErrRefused), "no such stock object");
        return kNullHandle;
    }
    // The slot is a reference, so the handle stored below serves later calls. Each stock object is
    // made on first request, and made again if its handle has gone stale.
    HGDIOBJ& slot = gdi.stock[static_cast<std::size_t>(index)];
    if (gdi.objects.Lookup(slot))
        return slot;
    std::unique_ptr<GdiObject> object = MakeStock(index);
    // Indexes inside the array can still have no object, since MakeStock covers only the ones it
    // lists.
    if (!object) {
        IgnoreCode(Fail(kErrRefused), "no such stock object");
        return kNullHandle;
    }
    // Set before the object enters the table, so its handle is never handed out without
    // DeleteObject's protection.
    object->stock = true;
    slot = AddObject(std::move(object));
    return slot;
}

// The kind of the object decides which part of the DC state is replaced. Both handles are checked
// first, so a stale one changes nothing.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle)
{
    DeviceContext* context = nullptr;
    if (FindDc(dc, &context) != kNoErr)
        return kNullHandle;
    GdiObject* object = nullptr;
    if (Gdi().objects.Find(handle, &object) != kNoErr)
        return kNullHandle;
    switch (object->kind) {
    case ObjectKind::Pen: {
        const HGDIOBJ previous = context->state.pen;
        context->state.pen = handle;
        return previous;
    }
    case ObjectKind::Brush: {
        const HGDIOBJ previous = context->state.brush;
        context->state.brush = handle;
        return previous;
    }
    case ObjectKind::Bitmap:
        return SelectBitmap(dc, *context, handle, static_cast<Bitmap&>(*object));
    case ObjectKind::Region:
        // A region becomes the DC's clip, and the value returned is SelectClipRgn's result cast to
        // a handle, not the previous object. It must not be selected back.
        return static_cast<HGDIOBJ>(SelectClipRgn(dc, handle));
    case ObjectKind::Font: {
        // A new DC's font is implicit until first replaced; the caller gets the stock font
        // back so that selecting it again restores the start.
        const HGDIOBJ previous =
            context->state.font != kNullHandle ? context->state.font : GetStockObject(SYSTEM_FONT);
        context->state.font = handle;
        return previous;
    }
    }
    return kNullHandle;
}

BOOL DeleteObject(HGDIOBJ handle)
{
    // Palettes are tried first, as they are deleted through their own function and not through
    // this object table.
    if (DeletePaletteObject(handle))
        return TRUE;
    GdiObject* object = nullptr;
    if (Gdi().objects.Find(handle, &object) != kNoErr)
        return FALSE;
    // Deleting a stock object reports success but keeps the object, so its handle stays good for
    // other users.
    if (object->stock)
        return TRUE;
    if (IsSelectedAnywhere(handle)) {
        IgnoreCode(Fail(kErrRefused), "the object is selected into a DC");
        return FALSE;
    }
    IgnoreCode(Gdi().objects.Remove(handle), "found just before");
    return TRUE;
}

int GetObjectA(HGDIOBJ handle, int size, void* out)
{
    GdiObject* object = nullptr;
    if (Gdi().objects.Find(handle, &object) != kNoErr)
        return 0;
    if (object->kind == ObjectKind::Font) {
        // A null buffer asks for the size needed; `size` is not looked at then.
        if (!out)
            return static_cast<int>(sizeof(LOGFONTA));
        if (size < static_cast<int>(sizeof(LOGFONTA))) {
            IgnoreCode(Fail(kErrRefused), "buffer too small for a LOGFONTA");
            return 0;
        }
        std::memcpy(out, &static_cast<const Font&>(*object).logFont, sizeof(LOGFONTA));
        return static_cast<int>(sizeof(LOGFONTA));
    }
    if (object->kind != ObjectKind::Bitmap) {
        IgnoreCode(Fail(kErrRefused), "only bitmaps and fonts are described");
        return 0;
    }
    const auto& bitmap = static_cast<const Bitmap&>(*object);
    if (!out)
        return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP))) {
        IgnoreCode(Fail(kErrRefused), "buffer too small for a BITMAP");
        return 0;
    }
    BITMAP description{};
    description.bmType = 0;
    description.bmWidth = bitmap.width;
    description.bmHeight = bitmap.height;
    description.bmPlanes = 1;
    description.bmBitsPixel = static_cast<WORD>(bitmap.mono ? 1 : 32);
    // Monochrome rows are described as packed bits padded to 16-bit words, the layout CreateBitmap
    // reads, although the surface stores 32 bits a pixel. A width of 17 gives 4 bytes in
    // monochrome and 68 in colour.
    description.bmWidthBytes =
        bitmap.mono ? ((bitmap.width + 15) / 16) * 2 : bitmap.width * 4;
    // The pixels are not exposed to the caller, so the pointer stays null.
    description.bmBits = nullptr;
    std::memcpy(out, &description, sizeof description);
    return static_cast<int>(sizeof(BITMAP));
}

DWORD GetObjectType(HGDIOBJ handle)
{
    if (GdiObject* object = Gdi().objects.Lookup(handle)) {
        switch (object->kind) {
        case ObjectKind::Pen: return OBJ_PEN;
        case ObjectKind::Brush: return OBJ_BRUSH;
        case ObjectKind::Bitmap: return OBJ_BITMAP;
        case ObjectKind::Region: return OBJ_REGION;
        case ObjectKind::Font: return OBJ_FONT;
        }
    }
    // A handle that names no drawing object may still name a DC. Window DCs and information
    // contexts both answer OBJ_DC; the failure is recorded once neither table knows the handle.
    if (DeviceContext* dc = Gdi().dcs.Lookup(handle))
        return dc->kind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
    IgnoreCode(Fail(kErrBadHandle), "answered as 0");
    return 0;
}
