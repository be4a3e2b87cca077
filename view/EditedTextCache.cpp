// The edited-text image cache.
//
// The image holds what lies under the edited story: its blocks' drawable flags are cleared
// while the image is rendered and set again after, so the text itself is drawn fresh over the
// copied image each time. The redraw nesting count is raised meanwhile so that the redraw
// interruption never leaves a half-rendered image in the cache.
#include "view/EditedTextCache.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/PageGuides.h"
#include "view/ScreenServices.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/Segment.h"
#include "store/services/ShellServices.h"

#include "platform/win/Gdi.h"
#include "platform/win/Region.h"

#include <algorithm>
#include <memory>

namespace {

// Options word of the publication state: guides shown; word 1430 nonzero: guides behind.
constexpr std::uint16_t kGuidesShown = 0x0100;
// Renders of more pixels than this show the wait cursor.
constexpr std::int64_t kSlowRenderPixels = 512 * 512;

// Null until Ensure makes the state. The drawing and reset functions call this and test for null,
// so they never create a record themselves.
std::unique_ptr<EditedTextState>& Record()
{
    static std::unique_ptr<EditedTextState> record;
    return record;
}

// Once made, the state lives until the program ends, because ending an edit only empties its
// fields.
EditedTextState* Ensure()
{
    std::unique_ptr<EditedTextState>& r = Record();
    if (!r)
        r = std::make_unique<EditedTextState>();
    return r.get();
}

// The minimum and maximum put the corners in order whichever way the conversion leaves them:
// device left 40 and right 10 give 10 to 40. The width and height tests further down rely on this.
RECT DeviceRectOf(const ShortRect& page)
{
    ShortRect device{};
    PageRectToDevice(&page, &device);
    return RECT{std::min(device.left, device.right), std::min(device.top, device.bottom),
                std::max(device.left, device.right), std::max(device.top, device.bottom)};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Equal edges count as enclosed, so an image made for exactly the block's area still serves it.
bool Encloses(const ShortRect& outer, const ShortRect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// The test against -1 keeps a record without a block from matching a block whose own story id is
// -1. The kind is tested before the text fields are read, since they mean something only for a
// text object.
bool IsEditedBlock(const EditedTextState* r, const SEGMENT* block)
{
    return r != nullptr && block != nullptr && r->storyId != -1 &&
           GetSegKind(*block) == kSegKindText && block->text.storyId == r->storyId &&
           block->text.blockEntryId == r->blockId;
}

// The block's page area: its bounds, reaching down at least its composed depth.
ShortRect BlockArea(const SEGMENT* block, std::int16_t* bottomLimit)
{
    ShortRect area = block->bounds;
    // The sum is made in 32 bits and capped before it is narrowed. Top 100, bottom 400 and depth
    // 500 give bottom 600; depth 250 leaves 400; top 32000 and depth 1000 give 32767 instead of
    // wrapping to a negative number.
    const std::int32_t depthBottom = static_cast<std::int32_t>(area.top) + block->text.depth;
    if (block->text.depth > 0 && depthBottom > area.bottom)
        area.bottom = static_cast<std::int16_t>(std::min(depthBottom, 32767));
    if (bottomLimit)
        *bottomLimit = area.bottom;
    return area;
}

// The cursor is optional: without the shell services or their cursor entry nothing happens, and
// the render goes on.
void SetWaitCursor(std::int16_t on)
{
    const ShellServices* shell = nullptr;
    if (GetServices(&shell) == lc::kNoErr && shell->setWaitCursor != nullptr)
        shell->setWaitCursor(on);
}

// The image and its valid mark are left alone here, so a caller that drops the image must clear
// the mark itself, as ResetEditedCache does.
void ClearRects(EditedTextState* r)
{
    r->pageRect = ShortRect{};
    r->deviceRect = RECT{};
    r->lastDrawn = RECT{};
    r->usable = false;
}

}  // namespace

const EditedTextState* GetEditedTextState() { return Record().get(); }

void SetEditedTextBlock(std::int32_t storyId, std::int32_t blockId)
{
    EditedTextState* r = Ensure();
    if (r->storyId == storyId && r->blockId == blockId && storyId != -1)
        return;
    // The ids stay -1 until the work is done, so a lookup that fails leaves no block recorded
    // instead of the previous one.
    r->storyId = -1;
    r->blockId = -1;
    ShortRect bounds{};
    if (FindTextBlockBounds(storyId, blockId, &bounds) != 0)
        return;
    RaiseRedrawNoInterrupt();
    lc::IgnoreCode(MarkStoryBlocks(storyId, false), "the flags are set again just below");
    // A ShortRect counts its edges as inside, so one with left equal to right still need not be
    // empty. The strict comparisons also turn away such bounds without width or height.
    if (!bounds.Empty() && bounds.right > bounds.left && bounds.bottom > bounds.top) {
        r->pageRect = bounds;
        r->usable = true;
    }
    lc::IgnoreCode(MarkStoryBlocks(storyId, true), "a list that cannot be written stays drawn");
    LowerRedrawNoInterrupt();
    r->storyId = storyId;
    r->blockId = blockId;
}

// With the valid mark cleared, BlitEditedCache copies nothing until a refresh has rendered a new
// image.
void ResetEditedCache()
{
    EditedTextState* r = Record().get();
    if (r == nullptr)
        return;
    FreeSegmentImage(&r->image);
    r->valid = false;
    ClearRects(r);
}

void ClearEditedTextBlock()
{
    ResetEditedCache();
    if (EditedTextState* r = Record().get()) {
        r->storyId = -1;
        r->blockId = -1;
    }
    DiscardAreaBuffer();
}

// The area argument is not used: the image covers the block as a whole, so later redraws of other
// parts of it can share one render.
void RefreshEditedCache(const SEGMENT* block, const RECT&)
{
    EditedTextState* r = Record().get();
    if (r == nullptr || block == nullptr || GetSegKind(*block) != kSegKindText)
        return;
    std::int16_t bottomLimit = 0;
    const ShortRect blockArea = BlockArea(block, &bottomLimit);
    // The device rectangle is worked out afresh and compared with the stored one. After a scroll
    // by 50 pixels the page rectangle is unchanged but its device position differs by 50, so the
    // image is rendered again.
    if (r->valid && r->zoomStamp == CurrentZoomStamp() && Encloses(r->pageRect, blockArea) &&
        SameRect(DeviceRectOf(r->pageRect), r->deviceRect))
        return;

    ResetEditedCache();
    const std::int32_t story = block->text.storyId;
    RaiseRedrawNoInterrupt();
    // From here on there must be no early return: the cleared flags and the raised count are both
    // undone at the end, also when the render fails.
    lc::IgnoreCode(MarkStoryBlocks(story, false), "the flags are set again below");
    r->bottomLimit = bottomLimit;
    RECT device = DeviceRectOf(blockArea);
    // Taken before the budget step, which may shorten the device rectangle.
    const std::int32_t blockHeight = device.bottom - device.top;
    ShortRect pageArea = blockArea;
    bool haveArea = device.right > device.left && device.bottom > device.top;
    if (haveArea && !FitAreaToBudget(&device, blockHeight)) {
        // Shortened to what the budget allows (emptied below the block's height).
        haveArea = device.right > device.left && device.bottom > device.top;
        // The page area is converted back only after a shortening, so that it matches the smaller
        // image. Otherwise the block's exact page area is kept, and no rounding can make it too
        // small to enclose the block at the next check.
        if (haveArea) {
            ShortRect shortDevice(device);
            DeviceRectToPage(&shortDevice, &pageArea);
        }
    }
    if (haveArea) {
        // The product is made in 64 bits. An area of 600 by 400 is 240000 pixels and shows no wait
        // cursor; 600 by 500 is 300000, above the limit of 262144, and does.
        const std::int64_t pixels = static_cast<std::int64_t>(device.right - device.left) *
                                    (device.bottom - device.top);
        const bool slow = pixels > kSlowRenderPixels;
        if (slow)
            SetWaitCursor(1);
        OffscreenImage image;
        if (RenderAreaImage(pageArea, &image) == lc::kNoErr) {
            r->image = image;
            r->valid = true;
            r->pageRect = pageArea;
            // The rectangle comes from the image itself, because BlitEditedCache subtracts its
            // corner to find the source pixels.
            r->deviceRect = image.deviceRect;
            r->usable = true;
            r->zoomStamp = CurrentZoomStamp();
        }
        if (slow)
            SetWaitCursor(0);
    }
    if (!r->valid)
        ClearRects(r);
    lc::IgnoreCode(MarkStoryBlocks(story, true), "a list that cannot be written stays drawn");
    LowerRedrawNoInterrupt();
}

void BlitEditedCache(const RECT& area)
{
    EditedTextState* r = Record().get();
    const HDC dc = CurrentDrawDC();
    if (r == nullptr || !r->valid || dc == 0 || r->image.dc == 0)
        return;
    // Only the overlap is copied. With the area at 100 to 300 and the image at 150 to 400 across,
    // the columns 150 to 300 are drawn, starting at column 0 of the image.
    const RECT part{std::max(area.left, r->deviceRect.left), std::max(area.top, r->deviceRect.top),
                    std::min(area.right, r->deviceRect.right),
                    std::min(area.bottom, r->deviceRect.bottom)};
    if (part.right <= part.left || part.bottom <= part.top)
        return;
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, r->image.dc,
           part.left - r->deviceRect.left, part.top - r->deviceRect.top, SRCCOPY);
    r->lastDrawn = part;
}

void DrawEditedArea(const RECT& area, const SEGMENT* block)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0 || area.right <= area.left || area.bottom <= area.top || IsOutputPrinting())
        return;
    RaiseRedrawNoInterrupt();
    // The saved state brings back the caller's clip at the end; the early return above comes
    // before both this and the raised count.
    const int saved = SaveDC(dc);
    if (!IsDrawingIntoAreaBuffer())
        IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    FillPageBackground(area);
    DrawPasteboard(area);
    const DEFAULTSREC& settings = CurrentPub().settings;
    const bool guidesShown = (settings.options & kGuidesShown) != 0;
    const bool guidesBehind = settings.prefWord1430 != 0;
    if (guidesShown && guidesBehind)
        DrawGuides();
    if (IsEditedBlock(Record().get(), block)) {
        RefreshEditedCache(block, area);
        BlitEditedCache(area);
    }
    // The copied image replaces the pixels under it, so guides meant to lie in front have to be
    // drawn after it.
    if (guidesShown && !guidesBehind)
        DrawGuides();
    RestoreDC(dc, saved);
    LowerRedrawNoInterrupt();
}

void DrawEditedRegion(HRGN region, const RECT& box, const SEGMENT* block)
{
    const HDC dc = CurrentDrawDC();
    if (dc == 0)
        return;
    RECT bounds{};
    // A box result of 0 means the call failed, and the plain rectangle is drawn instead. A valid
    // but empty region gives an empty box, for which DrawEditedArea draws nothing.
    if (region == 0 || GetRgnBox(region, &bounds) == 0) {
        DrawEditedArea(box, block);
        return;
    }
    const int saved = SaveDC(dc);
    // Selecting the region replaces the current clip with a copy, so the caller keeps its region.
    // DrawEditedArea then narrows the clip inside a saved state of its own.
    SelectClipRgn(dc, region);
    DrawEditedArea(bounds, block);
    RestoreDC(dc, saved);
}
