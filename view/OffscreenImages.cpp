// Off-screen images: the budgeted bitmap choice, rendering into a memory DC, and the copies
// back onto the screen.
#include "view/OffscreenImages.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/EngineSession.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ViewServices.h"

#include "platform/memory/Memory.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Gdi.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kUnitScale = 0x10000;  // 1.0 in 16.16
constexpr std::int32_t kQuarterReduction = 4;
// The largest signed 16-bit value. RenderToBitmap and RenderSegmentImage hold each side to it;
// SaveSelectionImage holds sums of the sides to it.
constexpr std::int32_t kMaxSelectionExtent = 32767;

// The budget lasts from call to call, while registeredDC is borrowed for the length of a drawing:
// whoever sets it saves the earlier value, puts it back and deletes the DC itself.
struct OffscreenState {
    std::int32_t budget = 0;
    HDC registeredDC = 0;
};

OffscreenState& State()
{
    static OffscreenState state;
    return state;
}

// A DC the new bitmaps are made compatible with: the window's, or the screen's information
// context for window 0. Given back at scope end.
class ReferenceDC {
public:
    explicit ReferenceDC(HWND window) : m_window(window)
    {
        m_dc = window != 0 ? GetDC(window) : CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    }
    ~ReferenceDC()
    {
        if (m_dc == 0)
            return;
        // The two kinds of DC end differently: one from GetDC is returned with ReleaseDC, one from
        // CreateICA is destroyed with DeleteDC. m_window is kept to tell them apart.
        if (m_window != 0)
            ReleaseDC(m_window, m_dc);
        else
            DeleteDC(m_dc);
    }
    // A copy would give the same DC back twice.
    ReferenceDC(const ReferenceDC&) = delete;
    ReferenceDC& operator=(const ReferenceDC&) = delete;

    HDC dc() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc = 0;
};

// The bitmap size RenderToBitmap settled on.
struct BitmapChoice {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t reduction = 1;
    bool monochrome = false;
};

// Tries the full-size colour bitmap first, then one fallback. For 100 x 50 at 1 plane and 32 bits
// the colour estimate is 179200 and the monochrome one 5600. With a budget of 20000, a budgeted
// call gets a monochrome bitmap of 104 x 50, while a call with neither flag gets a colour one of
// 25 x 13, because 179200 / 9 = 19911 fits. *choice is written only on success.
lc::ErrCode ChooseBitmap(HDC reference, std::int32_t width, std::int32_t height, bool budgeted,
                         bool monochromeOnly, BitmapChoice* choice)
{
    const std::int64_t budget = State().budget;
    const std::int64_t colour =
        EstimateColorBitmapSize(width, height, GetDeviceCaps(reference, PLANES),
                                GetDeviceCaps(reference, BITSPIXEL));
    if (budget == 0 || colour <= budget) {
        *choice = BitmapChoice{width, height, 1, false};
        return lc::kNoErr;
    }
    if (budgeted || monochromeOnly) {
        if (EstimateMonoBitmapSize(width, height) > budget)
            return lc::Fail(lc::kErrNoMemory);
        *choice = BitmapChoice{(width & ~7) + 8, height, 1, true};
        return lc::kNoErr;
    }
    if (colour / 9 > budget)
        return lc::Fail(lc::kErrNoMemory);
    *choice = BitmapChoice{(width + kQuarterReduction - 1) / kQuarterReduction,
                           (height + kQuarterReduction - 1) / kQuarterReduction,
                           kQuarterReduction, false};
    return lc::kNoErr;
}

// Maps the window's device coordinates of `rect` onto the bitmap, reduced by `reduction`.
void MapRectToBitmap(HDC dc, const RECT& rect, std::int32_t reduction)
{
    // The extents take effect only in a mapping mode that allows scaling, so the mode is set
    // first. With a reduction of 4, four logical units make one pixel: for rect.left = 100, x =
    // 180 lands on bitmap column (180 - 100) / 4 = 20.
    if (reduction != 1) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, reduction, reduction, nullptr);
        SetViewportExtEx(dc, 1, 1, nullptr);
    }
    SetWindowOrgEx(dc, rect.left, rect.top, nullptr);
}

void ResetMapping(HDC dc)
{
    // MM_TEXT brings the scale back to one unit per pixel but leaves the origins alone, so both
    // are cleared separately. Later copies can then address the kept DC in plain bitmap pixels.
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
}

// A rectangle with swapped edges counts as empty too, which lets RenderRectImage detect a clip
// that misses its area.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

void SetOffscreenMemoryBudget(std::int32_t budget) { State().budget = std::max(budget, 0); }

std::int32_t GetOffscreenMemoryBudget() { return State().budget; }

HDC GetRegisteredOffscreenDC() { return State().registeredDC; }

std::int64_t EstimateColorBitmapSize(std::int32_t width, std::int32_t height,
                                     std::int32_t planes, std::int32_t bitsPerPixel)
{
    if (width <= 0 || height <= 0 || planes <= 0 || bitsPerPixel <= 0)
        return 0;
    // Rows are counted in 16-pixel words, so 100 pixels take 7 words, or 112 pixels. Widening
    // before the addition keeps a width near the 32-bit limit from overflowing.
    const std::int64_t words = (static_cast<std::int64_t>(width) + 15) / 16;
    // The product counts bits, not bytes, so the budget it is compared with is measured in bits as
    // well.
    return planes * words * bitsPerPixel * height * 16;
}

std::int64_t EstimateMonoBitmapSize(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The 23 is the 8 pixels ChooseBitmap adds to the width plus 15 for rounding up to a word. A
    // width of 100 gives (96 + 23) / 16 = 7 words, which is what the 104-pixel bitmap needs.
    const std::int64_t words = ((static_cast<std::int64_t>(width) & ~7) + 23) / 16;
    return static_cast<std::int64_t>(height) * words * 16;
}

lc::ErrCode RenderToBitmap(HWND window, const RECT& deviceRect, OffscreenDrawProc draw,
                           void* data, bool keepDC, bool budgeted, bool monochromeOnly,
                           OffscreenImage* image)
{
    // *image is overwritten without freeing what it held, so an earlier image must go through
    // FreeSegmentImage first. Emptying it ahead of the other checks means that each later failure
    // leaves an empty image behind.
    if (image == nullptr)
        return lc::Fail(lc::kErrRefused);
    *image = OffscreenImage{};
    if (IsEmpty(deviceRect))
        return lc::Fail(lc::kErrRefused);
    // The subtraction is done in 64 bits because two 32-bit edges can lie further apart than 32
    // bits can express. Once the limit has been checked, narrowing loses nothing.
    const std::int64_t width64 = static_cast<std::int64_t>(deviceRect.right) - deviceRect.left;
    const std::int64_t height64 = static_cast<std::int64_t>(deviceRect.bottom) - deviceRect.top;
    if (width64 > kMaxSelectionExtent || height64 > kMaxSelectionExtent)
        return lc::Fail(lc::kErrRefused);
    const auto width = static_cast<std::int32_t>(width64);
    const auto height = static_cast<std::int32_t>(height64);

    ReferenceDC reference(window);
    if (reference.dc() == 0)
        return lc::Fail(lc::kErrRefused);
    BitmapChoice choice;
    if (lc::ErrCode err = ChooseBitmap(reference.dc(), width, height, budgeted, monochromeOnly,
                                       &choice);
        err != lc::kNoErr)
        return err;

    const HDC dc = CreateCompatibleDC(reference.dc());
    // The colour bitmap is made compatible with the reference DC, not with the new memory DC: a
    // fresh memory DC holds a 1 x 1 monochrome bitmap, and a bitmap compatible with it would be
    // monochrome too.
    const HBITMAP bitmap =
        choice.monochrome ? CreateBitmap(choice.width, choice.height, 1, 1, nullptr)
                          : CreateCompatibleBitmap(reference.dc(), choice.width, choice.height);
    const HGDIOBJ original = (dc != 0 && bitmap != 0) ? SelectObject(dc, bitmap) : 0;
    // A zero here covers a failure of any of the three steps. The bitmap is then not selected into
    // the DC, so both can be deleted directly.
    if (original == 0) {
        if (dc != 0)
            DeleteDC(dc);
        if (bitmap != 0)
            DeleteObject(bitmap);
        return lc::Fail(lc::kErrRefused);
    }
    // A new bitmap's pixels are undefined until they are written. The fill comes before the
    // mapping is set, so its coordinates are bitmap pixels and reach every edge.
    PatBlt(dc, 0, 0, choice.width, choice.height, WHITENESS);

    lc::ErrCode drawn = lc::kNoErr;
    if (draw != nullptr) {
        MapRectToBitmap(dc, deviceRect, choice.reduction);
        // The earlier registration is saved instead of being assumed 0, so a drawing that starts
        // inside another one hands the outer DC back when it ends. The same holds for the current
        // drawing DC.
        const HDC previous = State().registeredDC;
        State().registeredDC = dc;
        const HDC previousDrawDC = SetCurrentDrawDC(dc);
        drawn = draw(OffscreenTarget{dc, deviceRect, choice.reduction, choice.monochrome}, data);
        SetCurrentDrawDC(previousDrawDC);
        State().registeredDC = previous;
        ResetMapping(dc);
    }
    // The original bitmap goes back into the DC before the DC is deleted, which leaves the new
    // bitmap free to be returned alone or deleted. A failed drawing takes this path even with
    // keepDC.
    if (drawn != lc::kNoErr || !keepDC) {
        SelectObject(dc, original);
        DeleteDC(dc);
        if (drawn != lc::kNoErr) {
            DeleteObject(bitmap);
            return drawn;
        }
    }
    *image = OffscreenImage{bitmap, keepDC ? dc : 0, deviceRect, choice.reduction,
                            choice.monochrome};
    return lc::kNoErr;
}

lc::ErrCode SaveSelectionImage(HWND window, const RECT& deviceRect, OffscreenDrawProc draw,
                               void* data, OffscreenImage* image)
{
    if (image != nullptr)
        *image = OffscreenImage{};
    // Wider selections overflow the 16-bit device coordinates the copies are made in.
    const std::int64_t width = static_cast<std::int64_t>(deviceRect.right) - deviceRect.left;
    // Both sides can be in range and still be refused: 10000 x 12000 gives 10000 + 2 * 12000 =
    // 34000. An empty or swapped rectangle may pass here and is refused by RenderToBitmap.
    const std::int64_t height = static_cast<std::int64_t>(deviceRect.bottom) - deviceRect.top;
    if (width + height > kMaxSelectionExtent || width + 2 * height > kMaxSelectionExtent)
        return lc::Fail(lc::kErrRefused);
    // Passing `budgeted` rules out the quarter-size fallback, so a saved selection has a reduction
    // of 1.
    return RenderToBitmap(window, deviceRect, draw, data, true, true, false, image);
}

lc::ErrCode RenderSegmentImage(HWND window, std::int32_t width, std::int32_t height,
                               OffscreenDrawProc draw, void* data, OffscreenImage* image)
{
    if (image != nullptr)
        *image = OffscreenImage{};
    if (width <= 0 || height <= 0 || width > kMaxSelectionExtent || height > kMaxSelectionExtent)
        return lc::Fail(lc::kErrRefused);
    // An odd size puts its extra pixel on the right or bottom: 5 x 4 becomes left -2, top -2,
    // right 3, bottom 2. Subtracting the half from the full size keeps the exact width and height.
    const RECT centred{-(width / 2), -(height / 2), width - width / 2, height - height / 2};
    return RenderToBitmap(window, centred, draw, data, true, false, false, image);
}

lc::ErrCode RenderRectImage(HWND window, const RECT& rect, const RECT* other, const RECT* clip,
                            OffscreenDrawProc draw, void* data, OffscreenImage* image,
                            POINT* offset)
{
    if (image != nullptr)
        *image = OffscreenImage{};
    if (offset != nullptr)
        *offset = POINT{0, 0};
    // For rect {10, 10, 50, 50} and other {40, 20, 90, 60} the union is {10, 10, 90, 60}. A clip
    // of {0, 0, 80, 100} cuts it to {10, 10, 80, 60}, so the image shows 70 x 50 pixels and
    // *offset is (10, 10).
    RECT area = rect;
    if (other != nullptr && !IsEmpty(*other)) {
        // An empty `rect` is replaced, not merged, since its coordinates would otherwise stretch
        // the union towards a place where nothing is shown.
        area = IsEmpty(rect) ? *other
                             : RECT{std::min(rect.left, other->left),
                                    std::min(rect.top, other->top),
                                    std::max(rect.right, other->right),
                                    std::max(rect.bottom, other->bottom)};
    }
    if (clip != nullptr)
        area = RECT{std::max(area.left, clip->left), std::max(area.top, clip->top),
                    std::min(area.right, clip->right), std::min(area.bottom, clip->bottom)};
    if (IsEmpty(area))
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = RenderToBitmap(window, area, draw, data, true, true, false, image);
        err != lc::kNoErr)
        return err;
    // *offset is set only after the rendering succeeds; on failure it stays (0, 0).
    if (offset != nullptr)
        *offset = POINT{area.left, area.top};
    return lc::kNoErr;
}

lc::ErrCode BlitSavedImage(HDC dc, const OffscreenImage& image, const RECT& dest, POINT source,
                           HRGN clipA, HRGN clipB, bool invert)
{
    if (image.bitmap == 0 || image.dc == 0 || GetObjectType(dc) == 0)
        return lc::Fail(lc::kErrRefused);
    // The saved level lets RestoreDC undo the clip selected below, whatever clip the caller had
    // set. Every path after this point must reach that RestoreDC.
    const int saved = SaveDC(dc);
    if (saved == 0)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode result = lc::kNoErr;
    if (clipA != 0 || clipB != 0) {
        // CombineRgn needs an existing region to write into, so an empty one is made first. With a
        // single region given, RGN_COPY duplicates it and leaves the caller's handle untouched.
        const HRGN clip = CreateRectRgn(0, 0, 0, 0);
        const int kind = clip == 0 ? RGN_ERROR
                         : clipA != 0 && clipB != 0 ? CombineRgn(clip, clipA, clipB, RGN_OR)
                                                    : CombineRgn(clip, clipA != 0 ? clipA : clipB,
                                                                 0, RGN_COPY);
        if (kind == RGN_ERROR || SelectClipRgn(dc, clip) == RGN_ERROR)
            result = lc::Fail(lc::kErrRefused);
        // SelectClipRgn works with a copy of the region, so the handle can be deleted before the
        // copy to the screen is made.
        if (clip != 0)
            DeleteObject(clip);
    }
    // With DSxn a white source pixel leaves the destination as it is and a black one inverts it.
    // The white fill of a rendered image therefore stays invisible, and a second identical copy
    // restores the screen.
    if (result == lc::kNoErr &&
        !BitBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                image.dc, source.x, source.y, invert ? ROP_DSxn : SRCCOPY))
        result = lc::Fail(lc::kErrRefused);
    RestoreDC(dc, saved);
    return result;
}

lc::ErrCode RepaintBehindImage(HWND window, HRGN oldArea, HRGN newArea,
                               const OffscreenImage& image, const RECT& dest, POINT source)
{
    const HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    if (uncovered == 0)
        return lc::Fail(lc::kErrRefused);
    // The exclusive or leaves out the overlap, which is not invalidated. Moving a 100-pixel-wide
    // area from x = 0 to x = 20 yields the strips 0 to 20 and 100 to 120, so the region holds
    // newly covered pixels as well as uncovered ones.
    const int kind = CombineRgn(uncovered, oldArea, newArea, RGN_XOR);
    lc::ErrCode result = lc::kNoErr;
    if (kind == RGN_ERROR) {
        result = lc::Fail(lc::kErrRefused);
    } else if (kind != NULLREGION) {
        // FALSE leaves the background unerased, so BeginPaint does not clear the strips before the
        // image is copied.
        if (!InvalidateRgn(window, uncovered, FALSE)) {
            result = lc::Fail(lc::kErrRefused);
        } else {
            PAINTSTRUCT paint{};
            const HDC dc = BeginPaint(window, &paint);
            if (dc == 0) {
                result = lc::Fail(lc::kErrRefused);
            } else {
                // No clip regions are passed because the DC from BeginPaint is already limited to
                // the window's update region. EndPaint follows even when the copy fails, as each
                // successful BeginPaint needs it.
                result = BlitSavedImage(dc, image, dest, source, 0, 0, false);
                EndPaint(window, &paint);
            }
        }
    }
    DeleteObject(uncovered);
    return result;
}

lc::ErrCode DrawBitmapScaled(HDC dc, POINT at, HBITMAP bitmap, std::int32_t scale)
{
    BITMAP info{};
    // A null or invalid bitmap handle makes GetObjectA return 0, so it is refused here along with
    // a bad DC.
    if (scale <= 0 || GetObjectType(dc) == 0 ||
        GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info))
        return lc::Fail(lc::kErrRefused);
    const HDC source = CreateCompatibleDC(dc);
    // A bitmap can be selected into one DC at a time. One still held by a kept image DC makes
    // SelectObject return 0, and the call is refused.
    const HGDIOBJ original = source != 0 ? SelectObject(source, bitmap) : 0;
    if (original == 0) {
        if (source != 0)
            DeleteDC(source);
        return lc::Fail(lc::kErrRefused);
    }
    BOOL drawn = FALSE;
    if (scale == kUnitScale) {
        drawn = BitBlt(dc, at.x, at.y, info.bmWidth, info.bmHeight, source, 0, 0, ROP_DSxn);
    } else {
        // The scale is a 16.16 factor divided by 1.0: a 100-pixel side at 0x8000 comes out as 50.
        const std::int32_t width = VMMulDivRound16(info.bmWidth, scale, kUnitScale, 0);
        const std::int32_t height = VMMulDivRound16(info.bmHeight, scale, kUnitScale, 0);
        drawn = StretchBlt(dc, at.x, at.y, width, height, source, 0, 0, info.bmWidth,
                           info.bmHeight, ROP_DSxn);
    }
    SelectObject(source, original);
    DeleteDC(source);
    return drawn ? lc::kNoErr : lc::Fail(lc::kErrRefused);
}

// Calls GetDIBits twice: first without a buffer to learn the size of the rows, then into a block
// laid out as header, colour table and rows.
lc::ErrCode GetBitmapDIB(HBITMAP bitmap, HGLOBAL* dib)
{
    if (dib == nullptr)
        return lc::Fail(lc::kErrRefused);
    *dib = 0;
    BITMAP info{};
    if (GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info))
        return lc::Fail(lc::kErrRefused);
    ReferenceDC screen(0);
    if (screen.dc() == 0)
        return lc::Fail(lc::kErrRefused);
    const int depth = GetDeviceCaps(screen.dc(), PLANES) * GetDeviceCaps(screen.dc(), BITSPIXEL);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = info.bmWidth;
    // A positive height asks for bottom-up rows.
    header.biHeight = info.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(depth);
    header.biCompression = BI_RGB;
    // The sizing call may write a colour table after the header: give it room.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } probe{header, {}};
    // With no buffer, GetDIBits fills in biSizeImage. A size of 0 is refused because the block
    // below would have no room for the rows.
    if (GetDIBits(screen.dc(), bitmap, 0, static_cast<UINT>(info.bmHeight), nullptr,
                  reinterpret_cast<BITMAPINFO*>(&probe), DIB_RGB_COLORS) == 0 ||
        probe.header.biSizeImage == 0)
        return lc::Fail(lc::kErrRefused);

    // A depth of 8 gives 256 entries, or 1024 bytes; above 8 bits there is no table. A 100 x 50
    // bitmap at 8 bits therefore takes 40 + 1024 + 5000 = 6064 bytes.
    const std::size_t colours = depth <= 8 ? (std::size_t{1} << depth) : 0;
    const std::size_t tableBytes = colours * sizeof(RGBQUAD);
    const std::size_t total = sizeof(BITMAPINFOHEADER) + tableBytes + probe.header.biSizeImage;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    if (block == 0)
        return lc::Fail(lc::kErrNoMemory);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return lc::Fail(lc::kErrNoMemory);
    }
    // The probe's header is copied, not the one built above, because it carries the size that was
    // reported. The second GetDIBits call writes the colour table itself.
    std::memcpy(bytes, &probe.header, sizeof(BITMAPINFOHEADER));
    const int rows = GetDIBits(screen.dc(), bitmap, 0, static_cast<UINT>(info.bmHeight),
                               bytes + sizeof(BITMAPINFOHEADER) + tableBytes,
                               reinterpret_cast<BITMAPINFO*>(bytes), DIB_RGB_COLORS);
    GlobalUnlock(block);
    // A partial read counts as failure, so the caller never receives a block with missing rows.
    if (rows != info.bmHeight) {
        GlobalFree(block);
        return lc::Fail(lc::kErrRefused);
    }
    *dib = block;
    return lc::kNoErr;
}

void FreeSegmentImage(OffscreenImage* image)
{
    if (image == nullptr)
        return;
    // The DC goes first: a bitmap cannot be deleted while it is selected into a DC.
    if (image->dc != 0)
        DeleteDC(image->dc);
    if (image->bitmap != 0)
        DeleteObject(image->bitmap);
    *image = OffscreenImage{};
}

lc::ErrCode DrawSelectedSegments(const RECT& deviceRect, const SegDrawProcTable* table,
                                 bool /*redrawBoxes*/, bool includeLocked)
{
    const HDC dc = CurrentDrawDC();
    const HSTORELIST list = CurrentPub().pageObjects;
    // This return comes before any state is changed. From here on the procedure table and the
    // engine binding must be put back, so the walk below has no early return.
    if (!dc || !list)
        return lc::kNoErr;
    // Brush patterns are anchored to the page's origin, so they keep their place on the page
    // wherever the view is.
    SetBrushOrgEx(dc, PageToDeviceX(0), PageToDeviceY(0), nullptr);
    const SegDrawProcTable* previous = SetSegDrawProcs(table);
    ShortRect device;
    // The page conversion takes 16-bit edges. Clamping keeps an edge beyond the range at its own
    // end, where a plain cast would wrap 40000 round to -25536.
    device.left = static_cast<std::int16_t>(std::clamp<long>(deviceRect.left, -32767, 32767));
    device.top = static_cast<std::int16_t>(std::clamp<long>(deviceRect.top, -32767, 32767));
    device.right = static_cast<std::int16_t>(std::clamp<long>(deviceRect.right, -32767, 32767));
    device.bottom =
        static_cast<std::int16_t>(std::clamp<long>(deviceRect.bottom, -32767, 32767));
    ShortRect pageRect{};
    DeviceAreaToPageArea(&device, &pageRect);
    // The engine is bound here only if nobody has bound it, and `bound` makes sure that a caller's
    // own binding is not released at the end.
    const bool bound =
        IsEngineUnbound() && BindEngineToDC(ViewEngineBinding(CurrentDrawWindow())) == lc::kNoErr;

    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* current = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups, 0, 1); current;
         current = NextSegment(&it, 1)) {
        SEGMENT seg;
        // The engine is handed a copy, so changes it makes to `seg` do not reach the stored
        // record.
        std::memcpy(&seg, current, sizeof seg);
        const std::uint16_t flags = seg.flags;
        if ((flags & kSegDeleted) != 0 || !IsSegmentSelected(seg))
            continue;
        if ((flags & kSegCounterpart) != 0 && !includeLocked)
            continue;
        const ShortRect bounds = seg.bounds;
        ShortRect area{};
        // `area` receives the part of the object's bounds inside the requested rectangle, and the
        // engine gets that as its drawing area. An object that misses the rectangle is skipped.
        if (!IntersectShortRects(&area, &bounds, &pageRect))
            continue;
        lc::IgnoreCode(static_cast<lc::ErrCode>(EngineDrawSegment(&seg, &area)),
                       "a failed object shows its placeholder");
    }
    if (bound)
        UnbindEngineDC();
    SetSegDrawProcs(previous);
    return it.error;
}

lc::ErrCode DrawSelectionProc(const OffscreenTarget& target, void* data)
{
    SelectionDrawRequest request;
    if (data)
        request = *static_cast<const SelectionDrawRequest*>(data);
    RaiseRedrawNoInterrupt();
    // The engine follows the DC's origins but not its scaling: the view's origin moves instead
    // of the DC's, so that the rectangle starts at the bitmap's (0, 0) for every drawing.
    RECT rect = target.deviceRect;
    std::uint32_t savedOrigin = 0;
    POINT savedWindowOrigin{0, 0};
    const bool moved = target.reduction == 1;
    // The window origin set by RenderToBitmap is cleared, since it would shift GDI output a second
    // time once the view has moved. For rect.left = 300 and a view origin of 50, the origin
    // becomes -250 and the rectangle starts at 0. A reduced target keeps its DC mapping and its
    // rectangle.
    if (moved) {
        const ViewTransform& view = CurrentViewTransform();
        savedOrigin = SetViewOrigin(static_cast<std::int16_t>(view.originX - rect.left),
                                    static_cast<std::int16_t>(view.originY - rect.top));
        SetWindowOrgEx(target.dc, 0, 0, &savedWindowOrigin);
        rect = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    }
    const lc::ErrCode err = DrawSelectedSegments(rect, request.table, false, request.includeLocked);
    if (moved) {
        SetWindowOrgEx(target.dc, savedWindowOrigin.x, savedWindowOrigin.y, nullptr);
        // The earlier origin comes back packed, x in the low word and y in the high word. The
        // 16-bit casts restore the sign: 0xFF06 becomes -250 again.
        SetViewOrigin(static_cast<std::int16_t>(savedOrigin & 0xFFFF),
                      static_cast<std::int16_t>(savedOrigin >> 16));
    }
    LowerRedrawNoInterrupt();
    return err;
}

namespace {

// One drawing that goes through a bitmap: the DC it goes back onto, the bitmap's DC, the
// device area, and whether the engine was bound when it began.
struct OffscreenDrawing {
    // A `dc` of 0 marks an entry that drew straight to the current DC, and EndOffscreenDrawing
    // then has nothing to undo.
    HDC target = 0;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ original = 0;
    HDC previousRegistered = 0;
    RECT device{};
    std::uint32_t savedOrigin = 0;
    bool engineWasBound = false;
};

constexpr int kMostOffscreenSide = 8192;

// Works as a stack: EndOffscreenDrawing takes the newest entry, so pairs must close in the reverse
// of the order they were opened in.
std::vector<OffscreenDrawing>& OffscreenDrawings()
{
    static std::vector<OffscreenDrawing> drawings;
    return drawings;
}

}  // namespace

void BeginOffscreenDrawing(const ShortRect* pageRect)
{
    OffscreenDrawing d;
    const HDC target = CurrentDrawDC();
    ShortRect device{};
    if (pageRect)
        PageRectToDevice(pageRect, &device);
    // The converted edges are put in order, so a rectangle that comes out flipped still has a
    // positive size. A null pageRect leaves zeros here and fails the size test.
    d.device = RECT{std::min(device.left, device.right), std::min(device.top, device.bottom),
                    std::max(device.left, device.right), std::max(device.top, device.bottom)};
    const int width = d.device.right - d.device.left;
    const int height = d.device.bottom - d.device.top;
    if (target != 0 && pageRect && width > 0 && height > 0 && width <= kMostOffscreenSide &&
        height <= kMostOffscreenSide) {
        d.dc = CreateCompatibleDC(target);
        d.bitmap = d.dc != 0 ? CreateCompatibleBitmap(target, width, height) : 0;
        d.original = d.bitmap != 0 ? SelectObject(d.dc, d.bitmap) : 0;
        if (d.original == 0) {
            if (d.bitmap != 0)
                DeleteObject(d.bitmap);
            if (d.dc != 0)
                DeleteDC(d.dc);
            // Clearing the entry drops the deleted handles, so it is treated like a drawing that
            // never had a bitmap.
            d = OffscreenDrawing{};
        } else {
            d.target = target;
            // The current content is copied in first, so whatever the drawing leaves untouched
            // comes back unchanged at the end.
            BitBlt(d.dc, 0, 0, width, height, target, d.device.left, d.device.top, SRCCOPY);
            // The view's origin moves so that the area starts at the bitmap's (0, 0): the
            // engine draws in device pixels, whatever the DC's mapping.
            const ViewTransform& view = CurrentViewTransform();
            d.savedOrigin = SetViewOrigin(static_cast<std::int16_t>(view.originX - d.device.left),
                                          static_cast<std::int16_t>(view.originY - d.device.top));
            d.engineWasBound = !IsEngineUnbound();
            // A bound engine would go on drawing into the old DC. Once it is unbound,
            // DrawSelectedSegments finds it free and binds it while the bitmap's DC is current.
            if (d.engineWasBound)
                UnbindEngineDC();
            d.previousRegistered = State().registeredDC;
            State().registeredDC = d.dc;
            SetCurrentDrawDC(d.dc);
        }
    }
    // An entry is pushed even when no bitmap was made. Otherwise the matching EndOffscreenDrawing
    // would close the enclosing drawing instead.
    OffscreenDrawings().push_back(d);
}

void EndOffscreenDrawing()
{
    std::vector<OffscreenDrawing>& drawings = OffscreenDrawings();
    if (drawings.empty())
        return;
    const OffscreenDrawing d = drawings.back();
    drawings.pop_back();
    if (d.dc == 0)
        return;
    // Drawing in between may have bound the engine to the bitmap's DC, so the binding is released
    // before that DC is deleted.
    if (!IsEngineUnbound())
        UnbindEngineDC();
    State().registeredDC = d.previousRegistered;
    // The DC and the view origin are restored before the engine is bound again below, so that it
    // takes up the state it had at the start.
    SetCurrentDrawDC(d.target);
    SetViewOrigin(static_cast<std::int16_t>(d.savedOrigin & 0xFFFF),
                  static_cast<std::int16_t>(d.savedOrigin >> 16));
    BitBlt(d.target, d.device.left, d.device.top, d.device.right - d.device.left,
           d.device.bottom - d.device.top, d.dc, 0, 0, SRCCOPY);
    // Putting the original bitmap back releases d.bitmap, which can then be deleted ahead of the
    // DC.
    SelectObject(d.dc, d.original);
    DeleteObject(d.bitmap);
    DeleteDC(d.dc);
    if (d.engineWasBound)
        lc::IgnoreCode(BindEngineToDC(ViewEngineBinding(CurrentDrawWindow())),
                       "as it was bound before: the same DC and view");
}
