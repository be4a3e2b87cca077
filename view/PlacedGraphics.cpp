// The placeholders of objects that cannot be drawn and the playback of placed graphics' stored
// metafiles. Device rectangles come from the view transform; everything draws into
// CurrentDrawDC().
#include "view/PlacedGraphics.h"

#include "foundation/BitmapImage.h"
#include "platform/metafile/Metafile.h"
#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"
#include "view/DrawDC.h"
#include "view/Handles.h"
#include "view/ViewTransform.h"

#include <algorithm>

namespace {

// Polled by GRMFInterrupt during playback; while it is null no playback is interrupted.
PlacedRedrawCheck g_redrawCheck = nullptr;
// Raised by GRMFInterrupt and lowered only by ClearPlacedRedrawAborted; starting another playback
// does not reset it.
bool g_redrawAborted = false;

// The stored metafile of a placed graphic is never larger than this; a list claiming more is
// refused rather than read.
constexpr std::uint32_t kMaxStoredMetafileBytes = 64u * 1024u * 1024u;

// The kinds for which WholeOnDevice reads the two graphic rectangles; for other kinds it leaves
// `seg->graphic` alone.
bool IsGraphicKind(std::uint8_t kind)
{
    return kind == kSegKindEmbedded || (kind >= kSegKindImage && kind <= 10) || kind == 15;
}

ShortRect DeviceBounds(const SEGMENT* seg)
{
    const ShortRect bounds = seg->bounds;
    ShortRect device{};
    PageRectToDevice(&bounds, &device);
    return device;
}

// The graphic's whole extent (byte 40) mapped onto `device` as its visible part (byte 32)
// fills the device: past the device's sides where the graphic is cropped. The device
// rectangle itself for an object without a usable visible part.
ShortRect WholeOnDevice(const SEGMENT* seg, const ShortRect& device)
{
    if (!IsGraphicKind(GetSegKind(*seg)))
        return device;
    const ShortRect visible = seg->graphic.rect32;
    const ShortRect whole = seg->graphic.rect40;
    // The visible part is the source extent of the mapping, so without a positive width and height
    // there is no scale to compute.
    if (visible.right <= visible.left || visible.bottom <= visible.top)
        return device;
    ShortRect out{};
    // Example across: visible 100..300 on device 10..110 is a scale of one half, so a whole extent
    // of 0..400 lands on -40..160.
    MapRectBetween(&whole, &out, &visible, &device);
    return out;
}

// Answers the playback code the drawing procedures report: 0 drawn (also when interrupted: the
// redraw-aborted mark carries that), 0xFFFF not drawn.
std::uint16_t DrawResultOf(std::uint16_t played)
{
    return played == 0 || played == static_cast<std::uint16_t>(kErrMetafileStopped)
               ? 0
               : kPlacedNotDrawn;
}

}  // namespace

// Draws a grey box with a diagonal cross. Clip, brush, pen and raster mode are all changed after
// SaveDC, so the single RestoreDC at the end takes them back together.
std::uint16_t DrawPlaceholderBox(SEGMENT* seg, const ShortRect* /*area*/)
{
    const HDC dc = CurrentDrawDC();
    if (seg == nullptr || dc == 0)
        return kPlacedNotDrawn;
    const ShortRect device = DeviceBounds(seg);
    const int saved = SaveDC(dc);
    if (saved == 0)
        return kPlacedNotDrawn;
    // The cross below may run far past the box when the graphic is cropped; this clip cuts it at
    // the object's edges.
    IntersectClipRect(dc, device.left, device.top, device.right, device.bottom);
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The raster mode ANDs brush and pen with what is already there: white ground turns light
    // grey, while dark content under the box stays visible.
    SetROP2(dc, R2_MASKPEN);
    Rectangle(dc, device.left, device.top, device.right, device.bottom);
    // The diagonals join the corners of the uncropped picture, so they cross at its centre, which
    // need not be the centre of the box.
    const ShortRect cross = WholeOnDevice(seg, device);
    MoveToEx(dc, cross.left, cross.top, nullptr);
    LineTo(dc, cross.right, cross.bottom);
    MoveToEx(dc, cross.left, cross.bottom, nullptr);
    LineTo(dc, cross.right, cross.top);
    RestoreDC(dc, saved);
    return 0;
}

// Unlike DrawPlaceholderBox it follows the object's transform, draws no cross and sets no clip. It
// does not save the DC, so each of the three settings it changes must be put back by hand.
std::uint16_t DrawFallbackPlaceholder(SEGMENT* seg, const ShortRect* /*area*/)
{
    const HDC dc = CurrentDrawDC();
    if (seg == nullptr || dc == 0)
        return kPlacedNotDrawn;
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const int oldRop = SetROP2(dc, R2_MASKPEN);
    std::uint16_t result = 0;
    if (SegHasXform(*seg)) {
        Quad quad{};
        if (GetSegDeviceQuad(seg, ShortRect(0, 0, 0, 0), &quad) == lc::kNoErr) {
            POINT corners[4];
            for (int i = 0; i < 4; ++i) {
                const ShortPoint p = quad.points[i];
                corners[i] = {p.h, p.v};
            }
            Polygon(dc, corners, 4);
        } else {
            // No early return here: the brush, pen and raster mode still have to be restored
            // below.
            result = kPlacedNotDrawn;  // the transform cannot be read
        }
    } else {
        const ShortRect device = DeviceBounds(seg);
        Rectangle(dc, device.left, device.top, device.right, device.bottom);
    }
    // Zero is GDI's failure answer for these calls, in which case there is no earlier value to put
    // back.
    if (oldRop != 0)
        SetROP2(dc, oldRop);
    if (oldPen != 0)
        SelectObject(dc, oldPen);
    if (oldBrush != 0)
        SelectObject(dc, oldBrush);
    return result;
}

// Reduces a stored data kind to a format PlayPlacedMetafileBytes accepts. A preview is played as a
// WMF; 0 means there is nothing playable.
std::uint8_t PlayedFormat(std::uint8_t dataKind)
{
    switch (dataKind) {
    case kPlacedFormatWmf:
    case kPlacedFormatPreview: return kPlacedFormatWmf;
    case kPlacedFormatEmf: return kPlacedFormatEmf;
    default: return 0;
    }
}

std::uint16_t DrawPlacedGraphic(SEGMENT* seg, const ShortRect* /*area*/)
{
    const HDC dc = CurrentDrawDC();
    if (seg == nullptr || dc == 0)
        return kPlacedNotDrawn;
    // Linked files are drawn from their link records, which this publication store does not
    // hold yet: a linked graphic draws from its own stored preview, as when the link fails.
    const std::uint8_t format = PlayedFormat(seg->graphic.createdKind);
    const std::int16_t listId = seg->graphic.dataListId;
    if (format == 0)
        return kPlacedNotDrawn;
    // Only a raster display gets the interrupt procedure; on other devices, such as printers, the
    // redraw check is not asked and playback is not cut short by it.
    const bool screen = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
    return DrawResultOf(PlayPlacedMetafile(CurrentPub().store, dc, seg, listId, format, screen));
}

// Reads the whole list as one run of bytes. An empty list is a success with an empty vector, so
// callers test for that themselves; on failure *out keeps its old content.
lc::ErrCode ReadStoredMetafile(HSTORE store, std::int16_t listId, std::vector<std::uint8_t>* out)
{
    if (out == nullptr || listId == -1 || listId == 0 || store == 0)
        return lc::Fail(lc::kErrRefused);
    HSTORELIST list = 0;
    if (lc::ErrCode err = FSOpenList(store, listId, 0, &list); err != lc::kNoErr)
        return err;
    // Widened before multiplying so that the size limit sees the true product: 131072 elements of
    // 32768 bytes make 2^32, which 32 bits would hold as 0.
    const std::uint64_t bytes =
        std::uint64_t{FSGetListElementCount(list)} * FSGetListElementSize(list);
    lc::ErrCode err = lc::kNoErr;
    std::vector<std::uint8_t> data;
    if (bytes > kMaxStoredMetafileBytes) {
        err = lc::Fail(kErrStoreTooLarge);
    } else if (bytes > 0) {
        data.resize(static_cast<std::size_t>(bytes));
        err = FSReadBytes(list, 0, FSGetListElementCount(list), data.data());
    }
    // The list is closed on each path after a successful open. A close error is reported only when
    // nothing failed earlier, so the first cause is kept.
    const lc::ErrCode closed = FSCloseList(list);
    if (err == lc::kNoErr)
        err = closed;
    if (err == lc::kNoErr)
        *out = std::move(data);
    return err;
}

std::uint16_t PlayPlacedMetafile(HSTORE store, HDC dc, const SEGMENT* seg, std::int16_t recordId,
                                 std::uint8_t format, bool screen)
{
    std::vector<std::uint8_t> bytes;
    if (seg == nullptr || ReadStoredMetafile(store, recordId, &bytes) != lc::kNoErr ||
        bytes.empty())
        return kPlacedNotDrawn;
    return PlayPlacedMetafileBytes(dc, seg, bytes.data(), bytes.size(), format, screen);
}

namespace {

// SetupMetafileDC onto the device rectangle `device`, clipped to it when `clip` is set.
void SetupMetafileOn(HDC dc, const SEGMENT* seg, const ShortRect& device, bool clip)
{
    // The clip comes before the mapping changes: IntersectClipRect takes logical coordinates, and
    // after them the same numbers would be read in the metafile's window units.
    if (clip)
        IntersectClipRect(dc, device.left, device.top, device.right, device.bottom);
    const ShortRect viewport = WholeOnDevice(seg, device);
    const ShortRect whole = seg->graphic.rect40;
    // Has to precede the extent calls, which GDI ignores in the fixed mapping modes.
    SetMapMode(dc, MM_ANISOTROPIC);
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    // Added to the origin the DC already has, so an offset set by the caller survives: origin 20
    // and viewport left 40 give 60.
    SetViewportOrgEx(dc, origin.x + viewport.left, origin.y + viewport.top, nullptr);
    // The extents are kept at 1 or more, since a zero extent gives no scale; a graphic thinner
    // than a device pixel is mapped onto one pixel.
    SetViewportExtEx(dc, std::max(1, viewport.right - viewport.left),
                     std::max(1, viewport.bottom - viewport.top), nullptr);
    // Window and viewport together map the whole extent onto its device place: with a window 1440
    // wide from 0 and a viewport of 96 pixels, x = 720 lands 48 pixels from the left.
    SetWindowOrgEx(dc, whole.left, whole.top, nullptr);
    SetWindowExtEx(dc, std::max(1, whole.right - whole.left), std::max(1, whole.bottom - whole.top),
                   nullptr);
    // From here on the drawing state is set to fixed values, so that a metafile which does not set
    // its own pen, colours or modes does not inherit those of the page drawn before it.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY)
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    MoveToEx(dc, 0, 0, nullptr);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, OPAQUE);
    SetROP2(dc, R2_COPYPEN);
    SetStretchBltMode(dc, 1);  // BLACKONWHITE
    SetPolyFillMode(dc, ALTERNATE);
    SetTextAlign(dc, 0);
    // Extra character spacing: the platform's DCs have none.
}

// Plays the metafile onto the device rectangle `device` of dc, as PlayPlacedMetafileBytes.
lc::ErrCode PlayOnDevice(HDC dc, const SEGMENT* seg, const std::uint8_t* data, std::size_t size,
                         std::uint8_t format, MetafileInterruptProc interrupt,
                         const ShortRect& device)
{
    // The save also covers what the metafile itself changes in the DC, and RestoreDC runs after a
    // failed or interrupted playback too.
    const int saved = SaveDC(dc);
    if (saved == 0)
        return lc::Fail(lc::kErrRefused);
    SetupMetafileOn(dc, seg, device, true);
    lc::ErrCode played = lc::kNoErr;
    if (format == kPlacedFormatWmf) {
        // Needs no target rectangle: WMF records draw in logical units through the mapping just
        // set up.
        played = PlayMetafileBits(dc, data, size, interrupt, 0);
    } else {
        // The whole picture fills the window, the graphic's whole extent; the clip keeps its
        // visible part.
        const ShortRect whole = seg->graphic.rect40;
        const RECT target{whole.left, whole.top, whole.right, whole.bottom};
        played = PlayEnhMetafileBits(dc, data, size, &target, interrupt, 0);
    }
    RestoreDC(dc, saved);
    return played;
}

}  // namespace

std::uint16_t PlayPlacedMetafileBytes(HDC dc, const SEGMENT* seg, const std::uint8_t* data,
                                      std::size_t size, std::uint8_t format, bool screen)
{
    // Takes only the two playable formats; a raw kPlacedFormatPreview is refused, so callers pass
    // it through PlayedFormat first.
    if (seg == nullptr || data == nullptr ||
        (format != kPlacedFormatWmf && format != kPlacedFormatEmf))
        return kPlacedNotDrawn;
    const lc::ErrCode played = PlayOnDevice(dc, seg, data, size, format,
                                            screen ? GRMFInterrupt : nullptr, DeviceBounds(seg));
    // Other codes go out cut to 16 bits, kErrMetafileStopped among them; DrawResultOf cuts its
    // constant the same way before comparing.
    return played == lc::kErrRefused ? kPlacedNotDrawn : static_cast<std::uint16_t>(played);
}

// Leaves its changes in the DC, so the caller does the SaveDC and RestoreDC around it. With
// `printerPostScriptEmbedded` set no clip is applied.
void SetupMetafileDC(HDC dc, const SEGMENT* seg, bool printerPostScriptEmbedded)
{
    if (seg != nullptr)
        SetupMetafileOn(dc, seg, DeviceBounds(seg), !printerPostScriptEmbedded);
}

// Plays the stored metafile into a screen-compatible bitmap and reads that back as an image. Each
// step runs only if the ones before it succeeded, and the cleanup tests each handle; *out is
// written only on success.
lc::ErrCode RenderPlacedPicture(HSTORE store, const SEGMENT& seg, std::int32_t* resolution,
                                std::uint16_t depth, lc::image::Image* out)
{
    const std::uint8_t format = PlayedFormat(seg.graphic.createdKind);
    if (out == nullptr || resolution == nullptr || format == 0)
        return lc::Fail(lc::kErrRefused);
    const HDC screen = GetDC(0);
    // In and out: a resolution of 0 or less is replaced by the screen's, or 96 without a screen
    // DC, and the caller sees that value even if rendering fails later.
    if (*resolution <= 0)
        *resolution = screen != 0 ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const std::int32_t ppi = *resolution;
    // Actual size: the object's bounds (twips) at ppi.
    const auto pixels = [ppi](std::int32_t twips) {
        // Adding 720, half of 1440, rounds to the nearest pixel: 1000 twips at 96 ppi give 96720 /
        // 1440 = 67.
        return static_cast<std::int64_t>((std::int64_t{twips} * ppi + 720) / 1440);
    };
    const std::int64_t width = pixels(seg.bounds.right - seg.bounds.left);
    const std::int64_t height = pixels(seg.bounds.bottom - seg.bounds.top);
    std::vector<std::uint8_t> bytes;
    lc::ErrCode err = lc::kNoErr;
    // The upper limit is what the 16-bit ShortRect below can hold; empty or inverted bounds come
    // out below 1.
    if (width < 1 || height < 1 || width > 32767 || height > 32767)
        err = lc::Fail(lc::kErrRefused);
    else if ((err = ReadStoredMetafile(store, seg.graphic.dataListId, &bytes)) == lc::kNoErr &&
             bytes.empty())
        err = lc::Fail(lc::kErrRefused);
    const HDC memory = err == lc::kNoErr ? CreateCompatibleDC(0) : 0;
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    const HBITMAP bitmap = memory != 0 && screen != 0
                               ? CreateCompatibleBitmap(screen, int(width), int(height))
                               : 0;
    if (screen != 0)
        ReleaseDC(0, screen);
    // Also reached when the screen DC or the memory DC could not be had, since no bitmap is made
    // then.
    if (err == lc::kNoErr && bitmap == 0)
        err = lc::Fail(lc::kErrNoMemory);
    lc::image::Image image;
    if (err == lc::kNoErr) {
        const HGDIOBJ old = SelectObject(memory, bitmap);
        const RECT all{0, 0, LONG(width), LONG(height)};
        // A new bitmap has undefined content; what the metafile leaves unpainted comes out white.
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const ShortRect device(0, 0, static_cast<std::int16_t>(width),
                               static_cast<std::int16_t>(height));
        err = PlayOnDevice(memory, &seg, bytes.data(), bytes.size(), format, nullptr, device);
        // Deselected first: ReadBitmapImage then gets a bitmap that no DC holds, and DeleteObject
        // cannot delete one that is still selected.
        SelectObject(memory, old);
        if (err == lc::kNoErr)
            err = ReadBitmapImage(memory, bitmap, std::int32_t(width), std::int32_t(height), depth,
                                  &image);
    }
    if (bitmap != 0)
        DeleteObject(bitmap);
    if (memory != 0)
        DeleteDC(memory);
    if (err == lc::kNoErr)
        *out = std::move(image);
    return err;
}

std::int32_t GRMFInterrupt(std::int32_t event, std::int32_t /*data*/)
{
    // Other events go on without asking the check, and only an answer of exactly 1 stops the
    // playback.
    if (event != kMetafileEventProgress || g_redrawCheck == nullptr || g_redrawCheck() != 1)
        return 0;
    g_redrawAborted = true;
    return kMetafileStop;
}

void SetPlacedRedrawCheck(PlacedRedrawCheck check)
{
    g_redrawCheck = check;
}

// To learn about one drawing, call ClearPlacedRedrawAborted before it, as the mark may stem from
// an earlier one.
bool PlacedRedrawAborted()
{
    return g_redrawAborted;
}

void ClearPlacedRedrawAborted()
{
    g_redrawAborted = false;
}

// `out` is input too: its right and bottom are scaled by the source's size over `width` and
// `height`. With right 100, a source 300 wide and `width` 200 the new right is (30000 + 100) / 200
// = 150. A zero divisor or null pointer answers 0 and leaves *out alone.
std::int16_t FitRectAspect(const ShortRect* source, std::uint16_t width, std::uint16_t height,
                           ShortRect* out)
{
    if (source == nullptr || out == nullptr || width == 0 || height == 0)
        return 0;
    const std::uint32_t c = static_cast<std::uint16_t>(out->right);
    const std::uint32_t d = static_cast<std::uint16_t>(out->bottom);
    // Taken as unsigned 16-bit, a source from -20000 to 20000 keeps its width of 40000. Even the
    // largest product plus its rounding half fits in 32 bits.
    const std::uint32_t w = static_cast<std::uint16_t>(source->right - source->left);
    const std::uint32_t h = static_cast<std::uint16_t>(source->bottom - source->top);
    // All inputs have been read by now, so `source` and `out` may be the same rectangle.
    out->left = 0;
    out->top = 0;
    out->right = static_cast<std::int16_t>((c * w + width / 2u) / width);
    out->bottom = static_cast<std::int16_t>((d * h + height / 2u) / height);
    return 1;
}
