/*
 * Turns a view kind or a zoom command into a display scale, a scroll position and scroll limits
 * for the current page. The kind, percent, centre and device offset are words of the current page
 * record, while the hooks, the computed geometry and the minimum reduction sit in one shared
 * static. A command runs through ApplyViewCommand into SetViewSize, which stores the words,
 * applies the scale and then computes the geometry again, because the scroll limits depend on the
 * scale. The device offset depends on it too, so it has to be brought up to date before
 * ScrollToViewCenter derives the view origin from it.
 */
#include "view/ViewSize.h"

#include "view/DeviceContexts.h"
#include "view/DrawPipeline.h"
#include "view/Handles.h"
#include "view/Rulers.h"
#include "view/WindowChildren.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/services/EditServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/PluginServices.h"
#include "store/services/ToolsServices.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "platform/win/Gdi.h"
#include "platform/win/Window.h"

#include <algorithm>

namespace {

// At 96 pixels per inch and actual size, 1440 page units cover 96 pixels, so one pixel is 15
// units.
constexpr std::int16_t kPageUnitsPerInch = 1440;
constexpr std::int16_t kDefaultDpi = 96;
// The client area a fit fills is inset by this much on each side (less at the bottom).
constexpr std::int32_t kFitInsetSide = 4;
constexpr std::int32_t kFitInsetBottom = 2;
constexpr std::int16_t kMaxFitMagnification = 128;   // a fit shows at most 200 %
// Also the largest 16-bit value: FillScale caps its result here, so the callers can narrow it
// without overflow.
constexpr std::int16_t kEmptyFit = 32767;
// The zoom tool's zooming states and the distance back to its resting states.
constexpr std::int16_t kZoomToolZooming = 24;
constexpr std::int16_t kZoomToolZoomingOut = 25;
constexpr std::int16_t kZoomToolRestOffset = 4;
// A custom reduction at or below this is not yet computed: the tools recompute it first.
constexpr std::int16_t kUncomputedMinReduction = 31;

// One set for the whole program, not one per publication: geometry holds the result of the last
// RecalcViewGeometry. The initial minReduction of 0 counts as uncomputed, so the first custom size
// asks the tools for it.
struct ViewSizeGlobals {
    ViewWindowHooks hooks;
    ViewGeometry geometry;
    std::int16_t minReduction = 0;
};

ViewSizeGlobals& G()
{
    static ViewSizeGlobals globals;
    return globals;
}

// Null when no tools table is registered; callers test for that and go on without the tools.
const ToolsServices* Tools()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return nullptr;
    return tools;
}

// The tool state decides when the tools are registered; the store handle is asked only without
// them.
bool PubIsOpen()
{
    if (const ToolsServices* tools = Tools())
        return tools->toolState() != kToolStateNoPub;
    return CurrentPub().store != 0;
}

// The offset is in bytes, and the word is read as signed because centres and offsets left of or
// above the page origin are negative (0xFFFF reads as -1).
std::int16_t PageWord(std::size_t at)
{
    return static_cast<std::int16_t>(lc::LoadLE16(PageBytes(CurrentPub().page) + at));
}

void SetPageWord(std::size_t at, std::int16_t value)
{
    CurrentPubChange change;
    lc::StoreLE16(PageBytes(&change->page) + at, static_cast<std::uint16_t>(value));
}

ViewWindowParts Parts()
{
    ViewWindowParts parts;
    GetPubViewWindowParts(&parts);
    return parts;
}

// A negative answer becomes 0, which DisplayDpi then replaces with the default.
std::int16_t Clamp16Dpi(int dpi)
{
    return static_cast<std::int16_t>(std::clamp(dpi, 0, 32767));
}

}  // namespace

// Both results are at least 1 whatever the display answers; FillScale divides by them.
void DisplayDpi(std::int16_t* x, std::int16_t* y)
{
    const HDC display = GetDisplayIC();
    *x = Clamp16Dpi(display ? GetDeviceCaps(display, LOGPIXELSX) : 0);
    *y = Clamp16Dpi(display ? GetDeviceCaps(display, LOGPIXELSY) : 0);
    if (*x <= 0)
        *x = kDefaultDpi;
    if (*y <= 0)
        *y = kDefaultDpi;
}

namespace {

// The range leaves out -32768, so a clamped value can be negated and still fit in 16 bits.
std::int16_t Clamp16(std::int32_t v)
{
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32767, 32767));
}

// The device offset of the stored centre at the present scale.
void UpdateDeviceOffset()
{
    // The conversion uses the transform in force at the time of the call, so after a change of
    // scale this must run once the new transform is set. A centre at 1440 units gives 96 pixels at
    // actual size on a 96 dpi display, and 48 at 50 %.
    const std::int16_t cx = PageWord(kPageViewCenterAt);
    const std::int16_t cy = PageWord(kPageViewCenterAt + 2);
    SetPageWord(kPageViewDeviceOffsetAt, Clamp16(PageToDeviceDistX(cx)));
    SetPageWord(kPageViewDeviceOffsetAt + 2, Clamp16(PageToDeviceDistY(cy)));
}

// Writes centre and offset together, so the two words describe the same point at the present
// scale.
void SetCenter(std::int32_t x, std::int32_t y)
{
    SetPageWord(kPageViewCenterAt, Clamp16(x));
    SetPageWord(kPageViewCenterAt + 2, Clamp16(y));
    UpdateDeviceOffset();
}

void RestZoomTool()
{
    const ToolsServices* tools = Tools();
    if (!tools)
        return;
    const std::int16_t state = tools->toolState();
    if (state == kZoomToolZooming || state == kZoomToolZoomingOut) {
        // 24 goes back to 20 and 25 to 21; in other states neither the tool nor its cursor is
        // touched.
        tools->setToolState(static_cast<std::int16_t>(state - kZoomToolRestOffset));
        tools->updateToolCursor();
    }
}

// Writes the kind into every page record of the publication (the current page's copy too).
lc::ErrCode WriteKindToAllPages(std::int16_t kind)
{
    const DocumentState& state = CurrentPub();
    if (state.store == 0)
        return lc::kNoErr;
    HSTORELIST pages = 0;
    if (lc::ErrCode err = FSOpenList(state.store, state.settings.pageListId, 1, &pages);
        err != lc::kNoErr)
        return err;
    lc::ErrCode result = lc::kNoErr;
    // The walk has no count to go by: it ends at the first index that yields no record.
    for (std::int32_t i = 0;; ++i) {
        std::uint8_t* record = FSLockElement(pages, i, 0);
        if (!record)
            break;
        lc::StoreLE16(record + kPageViewKindAt, static_cast<std::uint16_t>(kind));
        // A failure stops the walk, but the pages already written keep the new kind, and the list
        // is still flushed and closed below.
        if (lc::ErrCode err = FSMarkModified(FSGetListCurrentBlock(pages)); err != lc::kNoErr) {
            result = err;
            break;
        }
    }
    // Flush and close are both tried whatever went before, and the first error met is the one
    // returned.
    if (lc::ErrCode err = FSFlushList(pages); err != lc::kNoErr && result == lc::kNoErr)
        result = err;
    if (lc::ErrCode err = FSCloseList(pages); err != lc::kNoErr && result == lc::kNoErr)
        result = err;
    // The current state holds its own copy of the page record, which the walk over the list does
    // not reach.
    SetPageWord(kPageViewKindAt, kind);
    return result;
}

}  // namespace

void SetViewWindowHooks(const ViewWindowHooks& hooks)
{
    G().hooks = hooks;
}

// The reference is to the shared geometry, whose values change with the next RecalcViewGeometry;
// copy what must outlast it.
const ViewGeometry& CurrentViewGeometry()
{
    return G().geometry;
}

void SetMinViewReduction(std::int16_t reduction)
{
    G().minReduction = reduction;
}

std::int16_t MinViewReduction()
{
    return G().minReduction;
}

ShortRect PasteboardRect()
{
    return CurrentPub().settings.pasteboardLimit;
}

ShortRect SpreadRect()
{
    const DEFAULTSREC& s = CurrentPub().settings;
    ShortRect spread = s.rightPage;
    // A right page from 0 to 12240 gives a spread from -12240 to 12240, with the fold at x = 0.
    // Without facing pages the page itself is the spread.
    if (IsFacing(s)) {
        spread.left = std::min<std::int16_t>(s.rightPage.left, Clamp16(-s.rightPage.right));
        spread.right = std::max<std::int16_t>(s.rightPage.right, Clamp16(-s.rightPage.left));
    }
    return spread;
}

namespace {

// The reduction at which a page-unit extent fills the window's inset client area, without a
// limit on the magnification; kEmptyFit when the client area is empty.
std::int64_t FillScale(std::int32_t extentX, std::int32_t extentY)
{
    const ViewWindowParts parts = Parts();
    std::int16_t dpiX = 0, dpiY = 0;
    DisplayDpi(&dpiX, &dpiY);
    // A client area 800 pixels wide with a 20 pixel ruler and a 16 pixel scroll bar leaves 800 -
    // 20 - 16 - 8 = 756 pixels.
    const std::int32_t width = (parts.client.right - parts.client.left) - parts.rulerWidth -
                               parts.scrollBarWidth - 2 * kFitInsetSide;
    const std::int32_t height = (parts.client.bottom - parts.client.top) - parts.rulerHeight -
                                parts.scrollBarHeight - kFitInsetSide - kFitInsetBottom;
    // The page units the area shows at actual size: 756 pixels at 96 dpi are 11340 units.
    const std::int64_t pageW = static_cast<std::int64_t>(width) * kPageUnitsPerInch / dpiX;
    const std::int64_t pageH = static_cast<std::int64_t>(height) * kPageUnitsPerInch / dpiY;
    // Also keeps a zero out of the divisions below.
    if (pageW <= 0 || pageH <= 0)
        return kEmptyFit;
    // An extent of 12240 units over 11340 gives 276, about 93 %. A negative extent counts as 0.
    const std::int64_t fitX = static_cast<std::int64_t>(std::max(extentX, 0)) * 256 / pageW;
    const std::int64_t fitY = static_cast<std::int64_t>(std::max(extentY, 0)) * 256 / pageH;
    // The larger reduction wins, so that the extent fits in both directions.
    return std::min<std::int64_t>(std::max(fitX, fitY), kEmptyFit);
}

}  // namespace

std::int16_t FitViewScale(std::int32_t extentX, std::int32_t extentY)
{
    // A larger number is a smaller picture, so the maximum limits the magnification: a fill scale
    // of 90 becomes 128.
    return static_cast<std::int16_t>(std::max<std::int64_t>(FillScale(extentX, extentY),
                                                            kMaxFitMagnification));
}

std::int16_t ViewScaleForRect(const ShortRect& rect)
{
    const std::int64_t scale = FillScale(static_cast<std::int32_t>(rect.right) - rect.left,
                                         static_cast<std::int32_t>(rect.bottom) - rect.top);
    // The lower bound is at least 1, so even an empty rectangle does not yield a reduction of 0.
    return static_cast<std::int16_t>(std::max<std::int64_t>(scale, std::max<std::int16_t>(G().minReduction, 1)));
}

// The fixed values are 25600 divided by the percentage, as in 25600 / 75 = 341. The fits depend on
// the window's present size, so the same kind can give another value after a resize.
std::int16_t GetViewScale(std::int16_t kind, std::int16_t percent)
{
    switch (kind) {
    case kView400: return 64;
    case kView200: return 128;
    case kViewActual: return 256;
    case kView75: return 341;
    case kView50: return 512;
    case kView25: return 1024;
    case kViewFitPasteboard: {
        const ShortRect r = PasteboardRect();
        return FitViewScale(r.right - r.left, r.bottom - r.top);
    }
    case kViewFitSpread: {
        const ShortRect r = SpreadRect();
        return FitViewScale(r.right - r.left, r.bottom - r.top);
    }
    case kViewCustom:
    case kViewCustomKeepOrigin: {
        // The minimum is read again after this call, so a value the tools set through
        // SetMinViewReduction takes effect at once.
        if (G().minReduction <= kUncomputedMinReduction) {
            if (const ToolsServices* tools = Tools())
                tools->computeMaxViewScale();
        }
        // Despite its name, percent is a reduction in 256ths here: with a minimum of 64, a value
        // of 40 becomes 64 and 100 stays 100.
        const std::int16_t reduction = std::max(percent, G().minReduction);
        // A zero or negative reduction is no size at all: show the page at actual size.
        return reduction > 0 ? reduction : 256;
    }
    default:
        return 256;
    }
}

// A custom view at 300 lies between actual size (256) and 75 % (341). Zooming out counts from
// actual size, so the step lands on 75 %; zooming in counts from 75 % and lands on actual size.
std::int16_t NearestViewKind(std::int16_t kind, std::int16_t percent, std::int16_t direction)
{
    if (kind >= kView400 && kind <= kView25)
        return kind;
    const std::int32_t scale = GetViewScale(kind, percent);
    for (std::int16_t k = kView400; k <= kView25; ++k)
        if (GetViewScale(k, 0) == scale)
            return k;
    if (direction == 2) {
        // The fixed reductions grow with the kind: the last one smaller than the scale.
        std::int16_t found = kViewCustom;
        for (std::int16_t k = kView400; k <= kView25; ++k)
            if (GetViewScale(k, 0) < scale)
                found = k;
        return found;
    }
    // Any direction other than 2 is taken as zooming in; the first larger reduction is the
    // nearest, since they ascend.
    for (std::int16_t k = kView400; k <= kView25; ++k)
        if (GetViewScale(k, 0) > scale)
            return k;
    return kViewFitPasteboard;
}

// Reads the window's parts afresh and converts through the current transform, so it has to run
// again after a change of either the window or the scale.
void RecalcViewGeometry()
{
    const ViewWindowParts parts = Parts();
    ViewGeometry& g = G().geometry;
    const RECT& c = parts.client;
    g.viewRect = c;
    g.viewRect.left += parts.rulerWidth;
    g.viewRect.top += parts.rulerHeight;
    g.viewRect.right -= parts.scrollBarWidth;
    g.viewRect.bottom -= parts.scrollBarHeight;
    // A window smaller than its frame of children has an empty view, not an inverted one.
    g.viewRect.right = std::max(g.viewRect.right, g.viewRect.left);
    g.viewRect.bottom = std::max(g.viewRect.bottom, g.viewRect.top);
    // The midpoint of the view, rounded up: with a client from 0 to 800, a ruler of 20 and a
    // scroll bar of 16 it is 805 / 2 = 402.
    g.center.h = Clamp16((parts.rulerWidth + c.left + c.right - parts.scrollBarWidth + 1) / 2);
    g.center.v = Clamp16((parts.rulerHeight + c.top + c.bottom - parts.scrollBarHeight + 1) / 2);

    // The centre's offset may go as far as keeps the pasteboard's edge at the view's edge.
    const ShortRect board = PasteboardRect();
    // With the centre at 402, the view's left at 20 and the board's left edge at -1000 pixels, the
    // minimum is -1000 + 382 = -618. At that offset the page origin stands at 1020 and the board's
    // edge at 20, exactly the view's edge.
    g.scrollMinX = PageToDeviceDistX(board.left) + (g.center.h - g.viewRect.left);
    g.scrollMaxX = PageToDeviceDistX(board.right) - (g.viewRect.right - g.center.h);
    g.scrollMinY = PageToDeviceDistY(board.top) + (g.center.v - g.viewRect.top);
    g.scrollMaxY = PageToDeviceDistY(board.bottom) - (g.viewRect.bottom - g.center.v);
    // A pasteboard narrower than the view turns the limits round. Both then take the middle value,
    // which leaves one position with the board centred: 282 and -282 become 0.
    if (g.scrollMinX > g.scrollMaxX)
        g.scrollMinX = g.scrollMaxX = (g.scrollMinX + g.scrollMaxX) / 2;
    if (g.scrollMinY > g.scrollMaxY)
        g.scrollMinY = g.scrollMaxY = (g.scrollMinY + g.scrollMaxY) / 2;

    // Everything else that draws in the view reads the rectangle and limits from the state.
    {
        CurrentPubChange change;
        change->viewGeometry.viewRect = ShortRect(g.viewRect);
        // The state's limits are clamped to 16 bits, whereas the shared geometry keeps the full
        // 32-bit values.
        change->viewGeometry.scrollLimits.left = Clamp16(g.scrollMinX);
        change->viewGeometry.scrollLimits.right = Clamp16(g.scrollMaxX);
        change->viewGeometry.scrollLimits.top = Clamp16(g.scrollMinY);
        change->viewGeometry.scrollLimits.bottom = Clamp16(g.scrollMaxY);
    }

    // The margin is in page units and so changes with the scale; the added 1 makes up for rounding
    // in the halving and conversion.
    const std::int16_t half = static_cast<std::int16_t>(HandleSize() / 2);
    g.handleMarginX = Clamp16(DeviceToPageDistX(half) + 1);
    g.handleMarginY = Clamp16(DeviceToPageDistY(half) + 1);
}

void ScrollToViewCenter()
{
    // The centre of the current publication's own view rectangle (the one RecalcViewGeometry
    // left in its state), so that every open publication keeps its own.
    const ShortRect& view = CurrentPub().viewGeometry.viewRect;
    // Rounded the same way as the centre in RecalcViewGeometry, so the two agree.
    const std::int32_t centerX = (static_cast<std::int32_t>(view.left) + view.right + 1) / 2;
    const std::int32_t centerY = (static_cast<std::int32_t>(view.top) + view.bottom + 1) / 2;
    // The offset is the distance from the page origin to the centre: with the centre at 402 and an
    // offset of 96, the origin goes to 306. The scroll limits are not checked here.
    const std::int32_t x = centerX - PageWord(kPageViewDeviceOffsetAt);
    const std::int32_t y = centerY - PageWord(kPageViewDeviceOffsetAt + 2);
    SetViewOrigin(Clamp16(x), Clamp16(y));
}

void ApplyViewScale(std::int16_t kind, std::int16_t percent)
{
    std::int16_t dpiX = 0, dpiY = 0;
    DisplayDpi(&dpiX, &dpiY);
    // A copy, not a reference: it must still hold the old scale after SetViewTransform for the
    // comparison below.
    const ViewTransform before = CurrentViewTransform();
    // The old origin is carried over, which is what leaves the view in place for
    // kViewCustomKeepOrigin.
    const ViewRecord record{dpiX,     dpiY, kPageUnitsPerInch, kPageUnitsPerInch,
                            GetViewScale(kind, percent), before.originX, before.originY};
    if (!SetViewTransform(record))
        return;
    if (kind == kViewCustomKeepOrigin)
        return;
    // The offset of the centre changes with the scale: take it at the new one. At the same
    // scale the stored offset stands (it may have been brought inside the scroll limits).
    const ViewTransform& now = CurrentViewTransform();
    if (now.zoom != before.zoom || now.numX != before.numX || now.numY != before.numY ||
        now.denX != before.denX || now.denY != before.denY)
        UpdateDeviceOffset();
    ScrollToViewCenter();
}

void SetViewSize(std::int16_t kind, std::int16_t percent, std::int16_t keepCenter)
{
    if (!PubIsOpen())
        return;
    // The words are stored first because the later steps, and whatever reads the page record
    // meanwhile, go by them.
    SetPageWord(kPageViewKindAt, kind);
    SetPageWord(kPageViewPercentAt, percent);
    RecalcViewGeometry();
    if (kind == kViewFitSpread && !keepCenter) {
        const ShortRect spread = SpreadRect();
        // For a facing spread from -12240 to 12240 this is 0, the fold. Only the centre is set
        // here; its device offset follows once the new scale is in force.
        SetPageWord(kPageViewCenterAt, Clamp16((spread.left + spread.right) / 2));
        SetPageWord(kPageViewCenterAt + 2, Clamp16((spread.top + spread.bottom) / 2));
    }
    ApplyViewScale(kind, percent);
    // The scroll limits follow the new scale; the view stands on the stored centre.
    RecalcViewGeometry();
    // Taken afresh even at an unchanged scale, where ApplyViewScale leaves the stored offset
    // alone, so the scroll bars are set from the true centre.
    if (kind != kViewCustomKeepOrigin) {
        UpdateDeviceOffset();
        ScrollToViewCenter();
    }
    SetPubScrollBars();
    // The position may have been brought inside the limits: the origin follows it.
    if (kind != kViewCustomKeepOrigin)
        ScrollToViewCenter();
    if (const ToolsServices* tools = Tools())
        tools->invalPubView();
    InvalRulers();
    const EditServices* edit = nullptr;
    if (GetServices(&edit) == lc::kNoErr) {
        std::int32_t start = 0, length = 0, story = 0;
        // The three values are not used; the call only tells whether there is a text selection to
        // locate again.
        if (edit->getTextSelRange(&start, &length, &story))
            lc::IgnoreCode(edit->locateTextSelection(), "the selection is drawn where it was");
    }
}

std::int16_t ViewKindOfCommand(std::uint16_t commandId, std::uint16_t flags)
{
    const bool option = (flags & kViewCmdOption) != 0;
    switch (commandId) {
    case kCmdViewActualSize: return kViewActual;
    case kCmdViewFitWindow: return option ? kViewFitPasteboard : kViewFitSpread;
    case kCmdViewPasteboard: return kViewFitPasteboard;
    case kCmdView25: return kView25;
    case kCmdView50: return kView50;
    case kCmdView75: return kView75;
    case kCmdViewActual: return kViewActual;
    case kCmdView200: return option ? kView400 : kView200;
    case kCmdView400: return kView400;
    default: return -1;
    }
}

lc::ErrCode ApplyViewCommand(std::uint16_t commandId, std::uint16_t flags)
{
    // An unknown id is refused before the check for an open publication, so it is refused without
    // one too.
    const std::int16_t kind = ViewKindOfCommand(commandId, flags);
    if (kind < 0)
        return lc::Fail(lc::kErrRefused);
    if (!PubIsOpen())
        return lc::kNoErr;
    // Must be read before WriteKindToAllPages, which stores the new kind in the current page as
    // well and would make the two equal.
    const bool changes = kind != PageWord(kPageViewKindAt);
    lc::ErrCode result = lc::kNoErr;
    const bool allPages = (flags & kViewCmdAllPages) != 0;
    // With every page the view size is one recorded command, not one more for the page shown.
    const PluginServices* plugins = nullptr;
    // True only when the plug-in table was found, so the pointer is valid wherever suspend is
    // tested. Each suspend needs its resume: there must be no return between them.
    const bool suspend = allPages && GetServices(&plugins) == lc::kNoErr;
    if (allPages) {
        // A failure here does not stop the command: the page shown still changes size, and the
        // error is returned at the end.
        result = WriteKindToAllPages(kind);
        if (suspend)
            plugins->suspendScriptRecording();
    }
    // Choosing the kind already in force keeps the stored centre. For the spread fit, SetViewSize
    // replaces the centre chosen here with the spread's.
    if (changes)
        UpdateSelectionCenter();
    SetViewSize(kind, 0, 0);
    if (suspend)
        plugins->resumeScriptRecording();
    RestZoomTool();
    return result;
}

void ToggleViewSize(ShortPoint devicePoint, std::uint16_t flags)
{
    if (!PubIsOpen())
        return;
    ShortPoint page(0, 0);
    // The click has to be converted before the scale changes, since afterwards the same pixel lies
    // over another page point.
    DevicePointToPage(&devicePoint, &page);
    SetCenter(page.h, page.v);
    const std::int16_t kind = PageWord(kPageViewKindAt);
    std::int16_t next = 0;
    // Any kind outside the pair goes to the closer view first: from 50 % a plain click gives
    // actual size, and one with the option bit gives 200 %.
    if (flags & kViewCmdOption)
        next = kind == kView200 ? kViewActual : kView200;
    else
        next = kind == kViewActual ? kViewFitSpread : kViewActual;
    // The last argument keeps the clicked point as the centre even when the toggle goes to the
    // spread fit.
    SetViewSize(next, 0, 1);
    RestZoomTool();
}

void SetViewCenterFromRect(const ShortRect& rect)
{
    SetCenter((static_cast<std::int32_t>(rect.left) + rect.right) / 2,
              (static_cast<std::int32_t>(rect.top) + rect.bottom) / 2);
}

void CenterViewOnPagePoint(std::int16_t x, std::int16_t y)
{
    // Sets neither the scroll bars nor any redraw, and the point is not held inside the scroll
    // limits; that is left to the caller.
    SetCenter(x, y);
    RecalcViewGeometry();
    ScrollToViewCenter();
}

void UpdateSelectionCenter()
{
    const ViewWindowHooks& hooks = G().hooks;
    ShortRect rect{};
    // A hook that is null or answers false passes the choice on to the next source.
    if (hooks.selectedObjectsBounds && hooks.selectedObjectsBounds(&rect)) {
        SetViewCenterFromRect(rect);
        return;
    }
    if (hooks.textSelectionRect && hooks.textSelectionRect(&rect)) {
        SetViewCenterFromRect(rect);
        return;
    }
    const ToolsServices* tools = Tools();
    ShortPoint caret(0, 0);
    bool vertical = false;
    if (tools && tools->toolState() == kToolStateCaretBeforeStory && hooks.insertionPoint &&
        hooks.insertionPoint(&caret, &vertical)) {
        // A box at the insertion point: one unit wide and an inch high, or an inch wide
        // ending at the point for vertical text.
        if (vertical)
            rect = ShortRect(Clamp16(caret.h - kPageUnitsPerInch), caret.v, caret.h,
                             Clamp16(caret.v + 1));
        else
            rect = ShortRect(caret.h, caret.v, Clamp16(caret.h + 1),
                             Clamp16(caret.v + kPageUnitsPerInch));
        // The box puts the centre half an inch (720 units) below the point, or to its left for
        // vertical text, where the text will run.
        SetViewCenterFromRect(rect);
        return;
    }
    SetViewCenterFromRect(SpreadRect());
}

void BringPubWindowToFront()
{
    // The publication window first among its frame's windows.
    const HWND window = PubWindow();
    const HWND frame = window != 0 ? GetParent(window) : 0;
    // The first child is the frontmost one, so a window already in front is not raised again.
    if (frame != 0 && GetWindow(frame, GW_CHILD) != window)
        BringWindowToTop(window);
    // The palettes are refreshed even when there is no publication window to raise.
    if (const PaletteServices* palettes = nullptr; GetServices(&palettes) == lc::kNoErr)
        palettes->refreshPalettes();
}
