// The page drawing pipeline.
//
// Stages, outermost first:
//   PaintPubWindow     the window's paint: validate only (nothing to draw), collect the area
//                      (deferring), put it off (input waiting), or draw it
//   DrawPubArea        white, pasteboard and pages, guides, the spread's objects, feedback
//   DrawPageRect       master items clipped to the spread (+1 inch), then the page's objects
//   DrawPageSegments   the object loop: layer, mask, interruption, culling, plug-in events
//   EngineDrawSegment  one object through the drawing-procedure table, fallback on failure
//
// State (one block, below): the registered window, RedrawFlags, RedrawNoInterruptDepth, the
// table in use and the screen table, the scheduled resume of the deferred region. The deferred
// region itself belongs to the current publication (DocumentState::deferredRedrawRegion).
//
// What an interruption leaves: the loop stops drawing at the next object, and every object it
// does not draw has its area invalidated (no erase), so the window's update region holds the
// rest of the page for a later paint. An interrupted paint keeps its whole update area as the
// deferred region; the resume scheduled for idle time makes it invalid again.
#include "view/DrawPipeline.h"

#include "view/AppPalette.h"
#include "view/DrawDC.h"
#include "view/EngineSession.h"
#include "view/EngineShapes.h"
#include "view/Handles.h"
#include "view/Masking.h"
#include "view/PageGuides.h"
#include "view/PlacedGraphics.h"
#include "view/ViewTransform.h"

#include "store/FrameDrawing.h"
#include "store/Layers.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "store/services/ColorServices.h"
#include "store/services/EditServices.h"
#include "store/services/ExchangeServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Gdi.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>

namespace {

// Page record flag: master items are shown on the page.
constexpr std::uint16_t kPageShowsMasterItems = 0x0008;
// State record: guides shown (options bit 8); non-printing objects shown (word 916 bit 8);
// the guides lie in front of the objects when word 1430 is 0.
constexpr std::uint16_t kGuidesShown = 0x0100;
constexpr std::uint16_t kSuppressedShown = 0x0100;
// SEGMENT flags the loop reads.
constexpr std::uint16_t kSegDrawable = 0x0100;
constexpr std::uint16_t kSeg2Suppressed = 0x0004;
constexpr std::uint16_t kSeg2CountsSelected = 0x00C0;
// One inch in page units: how far master items may spill past the pages.
constexpr std::int32_t kMasterSpill = 1440;
// Slots of the table.
constexpr int kSlotLine = 0;
constexpr int kSlotBox = 1;
constexpr int kSlotEllipse = 2;
constexpr int kSlotText = 9;
constexpr int kSlotEmbedded = 16;
// How soon the resume of the deferred region comes due (ms); its timer message comes only
// once no input or paint is waiting.
constexpr UINT kFlushElapse = 10;

struct PipelineState {
    HWND window = 0;
    HWND mainWindow = 0;
    std::uint16_t flags = 0;
    std::uint16_t noInterruptDepth = 0;
    const SegDrawProcTable* procs = nullptr;
    SegDrawProcTable screen{};
    bool screenFilled = false;
    UINT_PTR flushTimer = 0;
    // The frame whose shape the frame code asks for through the view table's drawSegment,
    // and the result of that shape.
    std::int32_t wrappedFrameKey = 0;
    bool wrappingFrame = false;
    bool wrappedShapeDrawn = false;
    std::uint16_t wrappedShapeResult = 0;
    bool drawingFrameContent = false;   // the frame code is drawing a frame's content
    // The page area of the object being drawn (the view table's drawSegment draws over it).
    ShortRect drawArea{};
    bool haveDrawArea = false;
};

PipelineState& State()
{
    static PipelineState state;
    return state;
}

HRGN DeferredRegion()
{
    return CurrentPub().deferredRedrawRegion;
}

void SetDeferredRegion(HRGN region)
{
    CurrentPubChange()->deferredRedrawRegion = region;
}

RECT ToRect(const ShortRect& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

ShortRect ToShortRect(const RECT& r)
{
    ShortRect s;
    s.left = static_cast<std::int16_t>(std::clamp<long>(r.left, -32767, 32767));
    s.top = static_cast<std::int16_t>(std::clamp<long>(r.top, -32767, 32767));
    s.right = static_cast<std::int16_t>(std::clamp<long>(r.right, -32767, 32767));
    s.bottom = static_cast<std::int16_t>(std::clamp<long>(r.bottom, -32767, 32767));
    return s;
}

std::int16_t Clamp16(std::int32_t v, std::int32_t limit)
{
    return static_cast<std::int16_t>(std::clamp(v, -limit, limit));
}

std::int32_t PageLimit()
{
    return 32767 - std::clamp(HandleSize(), 0, 32767);
}

bool CountsSelected(const SEGMENT& seg)
{
    return (seg.flags & kSegSelected) != 0 ||
           (seg.flags2 & kSeg2CountsSelected) == kSeg2CountsSelected;
}

// Binds the engine to the current drawing DC when it is unbound; true when this call bound it
// (the caller then unbinds).
bool BindIfUnbound()
{
    if (!IsEngineUnbound() || CurrentDrawDC() == 0)
        return false;
    return BindEngineToDC(ViewEngineBinding(CurrentDrawWindow())) == lc::kNoErr;
}

void SetPageBrushOrigin(HDC dc)
{
    SetBrushOrgEx(dc, PageToDeviceX(0), PageToDeviceY(0), nullptr);
}

std::uint16_t CallSlot(int slot, SEGMENT* seg, const ShortRect* area)
{
    const SegDrawProc proc = CurrentSegDrawProcs().slot[slot];
    return proc ? proc(seg, area) : std::uint16_t{0xFFFF};
}

// The shape of a box, ellipse or polygon alone.
std::uint16_t DrawShape(SEGMENT* seg, const ShortRect* area)
{
    switch (GetSegKind(*seg)) {
    case kSegKindBox:
        return CallSlot(kSlotBox, seg, area);
    case kSegKindEllipse:
        return CallSlot(kSlotEllipse, seg, area);
    default:
        return DrawPolygonSegment(seg, area);
    }
}

std::int32_t TrapLimit()
{
    const ColorServices* color = nullptr;
    if (GetServices(&color) != lc::kNoErr)
        return 0;
    return color->inkSetupTrapLimit();
}

// Boxes, ellipses and polygons: a frame with content drawn in layers or its shape with the
// content over it; any other object its shape alone.
std::uint16_t DrawWithFrame(SEGMENT* seg, const ShortRect* area)
{
    PipelineState& s = State();
    const std::uint16_t frameFlags = seg->frameFlags;
    const bool isFrame = (frameFlags & kFrameIsFrame) != 0;
    if (!isFrame)
        return DrawShape(seg, area);
    const std::int32_t contentKey = seg->contentKey;
    const std::uint8_t stroke32 = seg->box.stroke32;
    const std::uint16_t attr40 = seg->box.attr40;
    if (contentKey != -1 && (frameFlags & kFrameContentNotText) != 0 && stroke32 == 0 &&
        attr40 != 0) {
        // Fill under the content, the content, then the stroke over it.
        SEGMENT copy;
        std::memcpy(&copy, seg, sizeof copy);
        if (copy.box.fill != 0) {
            copy.box.attr40 = 0;
            lc::IgnoreCode(static_cast<lc::ErrCode>(DrawShape(&copy, area)),
                           "the fill layer's failure shows in the stroke layer's result");
            copy.box.attr40 = attr40;
        }
        const std::uint32_t weight = copy.box.strokeWeight;
        const std::uint32_t limit = static_cast<std::uint32_t>(std::max(TrapLimit(), 0));
        const std::uint32_t reduce = std::min(weight / 128, limit) * 64;
        copy.box.strokeWeight = weight - std::min(reduce, weight);
        lc::IgnoreCode(WriteFrameContentPS(&copy, area), "content is drawn as far as it can be");
        std::memcpy(&copy, seg, sizeof copy);
        copy.box.fill = 0;
        return DrawShape(&copy, area);
    }
    // The frame code draws the shape (through drawSegment, which lands in DrawShapeOfFrame
    // below) and the content, the empty frame's diagonals or the frame edge over it.
    const bool outerWrapping = s.wrappingFrame;
    const bool outerDrawn = s.wrappedShapeDrawn;
    const std::int32_t outerKey = s.wrappedFrameKey;
    s.wrappingFrame = true;
    s.wrappedShapeDrawn = false;
    s.wrappedFrameKey = seg->key;
    s.wrappedShapeResult = 0xFFFF;
    SEGMENT* frame = seg;
    const lc::ErrCode err = DrawFrame(&frame, area);
    const std::uint16_t result = err == lc::kNoErr && s.wrappedShapeDrawn
                                     ? s.wrappedShapeResult
                                     : std::uint16_t{0xFFFF};
    s.wrappingFrame = outerWrapping;
    s.wrappedShapeDrawn = outerDrawn;
    s.wrappedFrameKey = outerKey;
    return result;
}

// Dispatch by kind; `frames` puts boxes, ellipses and polygons through the frame wrapper.
std::uint16_t DispatchSegment(SEGMENT* seg, const ShortRect* area, bool frames)
{
    switch (GetSegKind(*seg)) {
    case kSegKindText: {
        // A frame's text is drawn once, by its frame (clipped to it): the same text met
        // anywhere else (its page-list counterpart) draws nothing.
        const std::uint16_t frameFlags = seg->frameFlags;
        const std::uint16_t flags = seg->flags;
        if (((frameFlags & kFrameIsContent) != 0 && !State().drawingFrameContent) ||
            (flags & kSegDrawable) == 0)
            return 0;
        return CallSlot(kSlotText, seg, area);
    }
    case kSegKindEmbedded:
        return CallSlot(kSlotEmbedded, seg, area);
    case kSegKindLine:
        return CallSlot(kSlotLine, seg, area);
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon:
        return frames ? DrawWithFrame(seg, area) : DrawShape(seg, area);
    case kSegKindImage:
        return CallSlot(3, seg, area);
    case 7:
    case 8: {
        // No screen procedure draws these kinds: answered without drawing.
        const int slot = GetSegKind(*seg) == 7 ? 7 : 4;
        return CurrentSegDrawProcs().slot[slot] ? CallSlot(slot, seg, area) : std::uint16_t{0};
    }
    case 9:
        return CallSlot(5, seg, area);
    case 10:
    case 15:
        return CallSlot(6, seg, area);
    case kSegKindBuiltInGraphic: {
        const bool standIn = seg->builtIn.byte50 == 6 && seg->attr4 == 0;
        if (standIn)
            seg->attr4 = 3;
        const std::uint16_t result = CallSlot(8, seg, area);
        if (standIn)
            seg->attr4 = 0;
        return result;
    }
    case kSegKindGroup:
        return 0;
    default:   // kind 13 and unknown kinds: no procedure
        return 0xFFFF;
    }
}

std::uint16_t DrawOne(SEGMENT* seg, const ShortRect* area, bool frames)
{
    const bool bound = BindIfUnbound();
    std::uint16_t result = DispatchSegment(seg, area, frames);
    if (result != 0 || EngineError() != 0) {
        ClearEngineError();
        // An interrupted drawing is repainted later; no placeholder over half of it.
        if ((RedrawFlags() & kRedrawAborted) == 0) {
            if (const SegDrawProc fallback = CurrentSegDrawProcs().slot[kSegDrawFallback])
                lc::IgnoreCode(static_cast<lc::ErrCode>(fallback(seg, area)),
                               "the placeholder is the last resort");
        }
    }
    if (bound)
        UnbindEngineDC();
    return result;
}

void ResumeDeferredRegion(HWND, UINT, UINT_PTR, DWORD);

void CancelFlushTimer()
{
    PipelineState& s = State();
    if (s.flushTimer != 0) {
        KillTimer(0, s.flushTimer);
        s.flushTimer = 0;
    }
}

void ResumeDeferredRegion(HWND, UINT, UINT_PTR, DWORD)
{
    PipelineState& s = State();
    CancelFlushTimer();
    // While deferring the region waits for the end of the deferral, which paints it.
    if ((s.flags & kRedrawDeferring) != 0)
        return;
    if (HRGN region = DeferredRegion()) {
        if (s.window)
            InvalidateRgn(s.window, region, FALSE);
        DeleteObject(region);
        SetDeferredRegion(0);
    }
}

// The object's area to repaint later: its bounds with the handles, within the page rectangle,
// in device pixels of the window.
void InvalidateUndrawn(const SEGMENT& seg, const ShortRect& pageRect)
{
    PipelineState& s = State();
    if (!s.window)
        return;
    ShortRect bounds = seg.bounds;
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr) {
        ShortRect exact{};
        if (tools->getSegBounds(&seg, &exact))
            bounds = exact;
    }
    const std::int32_t marginX = DeviceToPageDistX(static_cast<std::int16_t>(HandleSize()));
    const std::int32_t marginY = DeviceToPageDistY(static_cast<std::int16_t>(HandleSize()));
    ShortRect grown;
    grown.left = Clamp16(bounds.left - marginX, 32767);
    grown.top = Clamp16(bounds.top - marginY, 32767);
    grown.right = Clamp16(bounds.right + marginX, 32767);
    grown.bottom = Clamp16(bounds.bottom + marginY, 32767);
    ShortRect clipped{};
    if (!IntersectShortRects(&clipped, &grown, &pageRect))
        return;
    ShortRect device{};
    PageRectToDevice(&clipped, &device);
    RECT r = ToRect(device);
    r.right += 1;
    r.bottom += 1;
    InvalidateRect(s.window, &r, FALSE);
}

struct MaskCache {
    bool active = false;        // a mask clip is set up on the port now
    std::int32_t key = 0;       // the mask found last (0: none)
    bool found = false;
    alignas(8) SEGMENT mask{};   // aligned as a record in a list is, for its 16-bit fields
    MaskBandState bands;
    bool haveBandCount = false;
};

void EndMaskGroup(MaskCache* cache)
{
    if (cache->active) {
        AdvanceMaskBand(&cache->bands, true);
        cache->active = false;
    }
}

// The mask object of `key` in the list being drawn: the store finds a record by its id (the
// object's key) directly, without disturbing the walk in progress.
bool FindMask(HSTORELIST list, std::int32_t key, SEGMENT* out)
{
    const std::int32_t index = FSIndexOfId(list, key);
    if (index < 0 || FSReadBytes(list, index, 1, out) != lc::kNoErr)
        return false;
    const std::int32_t found = out->key;
    const std::uint16_t flags = out->flags;
    return found == key && (flags & kSegDeleted) == 0;
}

// Sets up the mask clip for the object; true when the object is now clipped by it.
bool BeginMask(HSTORELIST list, std::int32_t key, MaskCache* cache)
{
    if (key != cache->key) {
        EndMaskGroup(cache);
        cache->key = key;
        cache->found = FindMask(list, key, &cache->mask);
        cache->haveBandCount = false;
        cache->bands = MaskBandState{};
    }
    if (!cache->found)
        return false;
    if (cache->active)
        return true;
    if (ApplyMaskClip(&cache->mask, &cache->bands, !cache->haveBandCount) != lc::kNoErr)
        return false;
    cache->haveBandCount = true;
    cache->active = true;
    return true;
}

std::int32_t SendDrawEvent(std::int32_t event, SEGITER* it, std::int32_t key)
{
    DrawSegmentEventRecord record{};
    record.printing = 0;
    SEGPOS pos{-1, -1, 0};
    GetSegIterPos(it, &pos);
    record.pos = pos;
    record.key = key;
    return LCSetupAndDispatchEvent(event, &record);
}

// The rectangle an object is culled and clipped by.
ShortRect CullRect(const SEGMENT& seg, const MaskCache& cache, bool masked)
{
    ShortRect rect = masked ? cache.mask.bounds : seg.bounds;
    if (GetSegKind(seg) == kSegKindPolygon && seg.polygon.outlineSelector != 0) {
        const std::uint32_t weight = seg.polygon.strokeWeight;
        const std::int32_t steps =
            std::max<std::int32_t>(1, static_cast<std::int32_t>((weight + 32) / 64));
        const std::int32_t grow = std::min<std::int32_t>(10 * steps, 1440);
        const std::int32_t limit = PageLimit();
        rect.left = Clamp16(rect.left - grow, limit);
        rect.top = Clamp16(rect.top - grow, limit);
        rect.right = Clamp16(rect.right + grow, limit);
        rect.bottom = Clamp16(rect.bottom + grow, limit);
    }
    return rect;
}

}  // namespace

std::int16_t ToolsToolState()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return 0;
    return tools->toolState();
}

// ---- registration and state ----

void SetPubWindow(HWND window)
{
    State().window = window;
    if (window) {
        SetRedrawInterruptCheck(&CheckRedrawInterrupt);
        SetPlacedRedrawCheck(&CheckRedrawInterrupt);
    }
}

HWND PubWindow()
{
    return State().window;
}

void SetMainWindow(HWND window)
{
    State().mainWindow = window;
}

HWND RegisteredMainWindow()
{
    return State().mainWindow;
}

std::uint16_t RedrawFlags()
{
    std::uint16_t flags = State().flags;
    if (EngineRedrawAborted() || PlacedRedrawAborted())
        flags |= kRedrawAborted;
    return flags;
}

void SetRedrawFlags(std::uint16_t mask, bool on)
{
    PipelineState& s = State();
    if (on) {
        s.flags |= mask;
        return;
    }
    s.flags = static_cast<std::uint16_t>(s.flags & ~mask);
    if ((mask & kRedrawAborted) != 0) {
        ClearEngineRedrawAborted();
        ClearPlacedRedrawAborted();
    }
}

std::uint16_t RedrawNoInterruptDepth()
{
    return State().noInterruptDepth;
}

void RaiseRedrawNoInterrupt()
{
    ++State().noInterruptDepth;
}

void LowerRedrawNoInterrupt()
{
    PipelineState& s = State();
    if (s.noInterruptDepth > 0)
        --s.noInterruptDepth;
}

const SegDrawProcTable* ScreenSegDrawProcs()
{
    PipelineState& s = State();
    if (!s.screenFilled)
        RefreshScreenSegDrawProcs();
    return &s.screen;
}

void RefreshScreenSegDrawProcs()
{
    PipelineState& s = State();
    s.screen = {};
    const ExchangeServices* exchange = nullptr;
    if (GetServices(&exchange) == lc::kNoErr) {
        exchange->initSegDrawProcs(&s.screen, kSegDrawScreen);
        s.screenFilled = true;
    }
}

const SegDrawProcTable* SetSegDrawProcs(const SegDrawProcTable* table)
{
    PipelineState& s = State();
    const SegDrawProcTable* previous = s.procs;
    s.procs = table;
    return previous;
}

const SegDrawProcTable& CurrentSegDrawProcs()
{
    PipelineState& s = State();
    return s.procs ? *s.procs : *ScreenSegDrawProcs();
}

void FlushDeferredRegion()
{
    PipelineState& s = State();
    if (!DeferredRegion() || s.flushTimer != 0)
        return;
    s.flushTimer = SetTimer(0, 0, kFlushElapse, &ResumeDeferredRegion);
}

void DiscardDeferredRegion()
{
    CancelFlushTimer();
    if (HRGN region = DeferredRegion()) {
        DeleteObject(region);
        SetDeferredRegion(0);
    }
}

// ---- paint ----

std::int16_t PaintPubWindow()
{
    PipelineState& s = State();
    const HWND window = s.window;
    if (!window)
        return 0;
    // What was invalidated before this paint is painted by it: object redraws batch anew.
    ResetInvalBatch(&*CurrentPubChange());
    PAINTSTRUCT ps{};
    // Nothing of a publication to draw: the area is only validated.
    if (CurrentPub().colors == 0 || ToolsToolState() == 1) {
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    if ((s.flags & kRedrawDeferring) != 0) {
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        if (update) {
            GetUpdateRgn(window, update, FALSE);
            if (HRGN deferred = DeferredRegion())
                CombineRgn(deferred, deferred, update, RGN_OR);
            else if (HRGN copy = CreateRectRgn(0, 0, 0, 0)) {
                CombineRgn(copy, update, 0, RGN_COPY);
                SetDeferredRegion(copy);
            }
        }
        const HDC dc = BeginPaint(window, &ps);
        if (dc && update)
            FillRgn(dc, update, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(window, &ps);
        if (update)
            DeleteObject(update);
        return 0;
    }
    if (CheckRedrawInterrupt() == 1) {
        if (HRGN update = CreateRectRgn(0, 0, 0, 0)) {
            if (HRGN deferred = DeferredRegion()) {
                InvalidateRgn(window, deferred, FALSE);
                DiscardDeferredRegion();
            }
            if (GetUpdateRgn(window, update, FALSE) > NULLREGION)
                SetDeferredRegion(update);
            else
                DeleteObject(update);
            BeginPaint(window, &ps);
            EndPaint(window, &ps);
            FlushDeferredRegion();
            return 0;
        }
        // Without a region to keep the area in, the paint draws it now.
    }
    if (HRGN deferred = DeferredRegion()) {
        InvalidateRgn(window, deferred, FALSE);
        DiscardDeferredRegion();
    }
    const EditServices* edit = nullptr;
    const bool caret = GetServices(&edit) == lc::kNoErr;
    if (caret)
        edit->caretAroundPaint(0);
    s.flags |= kRedrawPainting;
    const HDC dc = BeginPaint(window, &ps);
    HDC previousDC = CurrentDrawDC();
    HWND previousWindow = CurrentDrawWindow();
    if (dc && RectVisible(dc, &ps.rcPaint)) {
        SetCurrentDrawDC(dc);
        SetCurrentDrawWindow(window);
        SetPageBrushOrigin(dc);
        DrawPubArea(&ps.rcPaint, ps.fErase);
    }
    EndPaint(window, &ps);
    s.flags = static_cast<std::uint16_t>(s.flags & ~kRedrawPainting);
    if (caret)
        edit->caretAroundPaint(1);
    SetCurrentDrawDC(previousDC);
    SetCurrentDrawWindow(previousWindow);
    if (DeferredRegion())
        FlushDeferredRegion();
    return 0;
}

void UpdatePubWindow()
{
    PipelineState& s = State();
    if (s.noInterruptDepth != 0) {
        PaintPubWindow();
        return;
    }
    s.noInterruptDepth = 1;
    PaintPubWindow();
    --s.noInterruptDepth;
}

std::uint16_t DeferPubRedraw(std::int16_t resume)
{
    PipelineState& s = State();
    if (!s.window) {
        SetRedrawFlags(kRedrawDeferring, resume == 0);
        return 0;
    }
    if (resume == 0) {
        if (!DeferredRegion()) {
            HRGN region = CreateRectRgn(0, 0, 0, 0);
            if (!region)
                return 0xFFFF;
            SetDeferredRegion(region);
        }
        s.flags |= kRedrawDeferring;
        return 0;
    }
    if (HRGN region = DeferredRegion()) {
        RECT box{};
        if (GetRgnBox(region, &box) > NULLREGION)
            InvalidateRgn(s.window, region, TRUE);
        DiscardDeferredRegion();
    }
    s.flags = static_cast<std::uint16_t>(s.flags & ~kRedrawDeferring);
    UpdatePubWindow();
    return 0;
}

void DrawPubArea(const RECT* paintRect, BOOL)
{
    if (!paintRect)
        return;
    const HDC dc = CurrentDrawDC();
    if (!dc)
        return;
    SetPageBrushOrigin(dc);
    DrawPasteboardOverWhite(*paintRect);
    const DEFAULTSREC& settings = CurrentPub().settings;
    const bool guidesShown = (settings.options & kGuidesShown) != 0;
    const bool guidesBehind = settings.prefWord1430 != 0;
    if (guidesShown && guidesBehind)
        DrawGuides();
    const ShortRect area = ToShortRect(*paintRect);
    DrawPageRect(&area, nullptr, nullptr, 0);
    if (guidesShown && !guidesBehind)
        DrawGuides();
    if (ToolsToolState() > 2) {
        const ExchangeServices* exchange = nullptr;
        if (GetServices(&exchange) == lc::kNoErr)
            exchange->redrawSelectionFeedback(1);
    }
}

std::int16_t DrawPageRect(const ShortRect* deviceRect, const ShortRect* deviceRect2,
                          const SegDrawProcTable* procs, std::uint16_t flags)
{
    if (!deviceRect)
        return 0;
    PipelineState& s = State();
    const ExchangeServices* exchange = nullptr;
    if (GetServices(&exchange) == lc::kNoErr)
        exchange->setDrawArea(deviceRect2 ? deviceRect2 : deviceRect);
    // The table given is in use for this drawing only: callers pass tables of their own.
    const SegDrawProcTable* previousProcs = s.procs;
    s.procs = procs;
    ShortRect pageRect{};
    DeviceAreaToPageArea(deviceRect, &pageRect);
    ShortRect pageRect2{};
    if (deviceRect2)
        DeviceAreaToPageArea(deviceRect2, &pageRect2);
    const ShortRect* second = deviceRect2 ? &pageRect2 : nullptr;

    const DocumentState& pub = CurrentPub();
    std::int16_t result = 0;
    const std::uint16_t pageFlags = pub.page.flags;
    const HSTORELIST masters = pub.masterObjects;
    const HDC dc = CurrentDrawDC();
    if ((pageFlags & kPageShowsMasterItems) != 0 && (flags & kDrawSelectedOnly) == 0 &&
        masters != 0 && FSGetListElementCount(masters) != 0 && dc) {
        const ShortRect pages[2] = {pub.settings.leftPage, pub.settings.rightPage};
        const ShortRect& first = pages[pub.leftPageAbsent != 0 ? 1 : 0];
        const ShortRect& last = pages[pub.rightPagePresent != 0 ? 1 : 0];
        ShortRect spread;
        spread.left = Clamp16(first.left - kMasterSpill, 32767);
        spread.top = Clamp16(first.top - kMasterSpill, 32767);
        spread.right = Clamp16(last.right + kMasterSpill, 32767);
        spread.bottom = Clamp16(first.bottom + kMasterSpill, 32767);
        ShortRect masterRect{};
        if (IntersectShortRects(&masterRect, &spread, &pageRect)) {
            ShortRect clip{};
            if (deviceRect2)
                clip = *deviceRect2;
            else
                PageRectToDevice(&masterRect, &clip);
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, clip.left, clip.top, clip.right + 1, clip.bottom + 1);
            result = DrawPageSegments(masters, &masterRect, second, 0);
            RestoreDC(dc, saved);
        }
    }
    if (result == 0 && pub.pageObjects != 0)
        result = DrawPageSegments(pub.pageObjects, &pageRect, second, flags);
    s.procs = previousProcs;
    return result;
}

std::int16_t DrawPageSegments(HSTORELIST list, const ShortRect* pageRect,
                              const ShortRect* pageRect2, std::uint16_t flags)
{
    if (!list || !pageRect)
        return 0;
    PipelineState& s = State();
    const HDC dc = CurrentDrawDC();
    if (!dc)
        return 0;
    const ShortRect page = *pageRect;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    ctx.pageObjects = list;
    ctx.masterObjects = 0;
    RealizeAppPalette(dc);
    const bool bound = IsEngineUnbound() &&
                       BindEngineToDC(ViewEngineBinding(CurrentDrawWindow())) == lc::kNoErr;
    const bool showSuppressed =
        (CurrentPub().settings.options916 & kSuppressedShown) != 0;

    MaskCache mask;
    bool aborted = false;
    bool haveLayer = false;
    std::int32_t layerKey = 0;
    bool layerShown = true;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* current = FirstSegment(&it, &ctx, kWalkObjects | kWalkGroups, 0, 1); current;
         current = NextSegment(&it, 1)) {
        // Drawing may walk the same list (masks, plug-ins): work on a copy of the object.
        SEGMENT seg;
        std::memcpy(&seg, current, sizeof seg);
        const std::int32_t key = seg.layerKey;
        if (!haveLayer || key != layerKey) {
            layerKey = key;
            haveLayer = true;
            layerShown = IsLayerShown(key) != 0;
        }
        ClearEngineError();

        const std::int32_t maskKey = seg.maskKey;
        bool masked = false;
        if (maskKey != 0 && maskKey != -1) {
            if (!aborted)
                masked = BeginMask(list, maskKey, &mask);
        } else {
            EndMaskGroup(&mask);
        }

        if (!aborted && CheckRedrawInterrupt() == 1)
            aborted = true;
        else if (!aborted)
            NoteRedrawChecked();

        const std::uint8_t kind = GetSegKind(seg);
        if (!layerShown || EngineError() != 0 || (seg.flags & kSegDrawable) == 0 || kind == 0)
            continue;
        if ((seg.flags2 & kSeg2Suppressed) != 0 && !showSuppressed)
            continue;
        const ShortRect rect = CullRect(seg, mask, masked);
        ShortRect area{};
        if (!IntersectShortRects(&area, &rect, &page))
            continue;
        if ((flags & kDrawSelectedOnly) != 0 && !CountsSelected(seg))
            continue;
        if (pageRect2 && !IntersectShortRects(&area, &area, pageRect2))
            continue;

        ShortRect device{};
        PageRectToDevice(&rect, &device);
        RECT deviceRect = ToRect(device);
        if (deviceRect.right == deviceRect.left) {
            deviceRect.left -= 1;
            deviceRect.right += 1;
        }
        if (deviceRect.bottom == deviceRect.top) {
            deviceRect.top -= 1;
            deviceRect.bottom += 1;
        }
        const bool visible = RectVisible(dc, &deviceRect) != FALSE;
        if (!visible && (flags & kDrawInvisibleToo) == 0)
            continue;
        for (;;) {
            if (!aborted) {
                if (SendDrawEvent(kEventBeforeDrawSegment, &it, seg.key) == 0) {
                    s.drawArea = area;
                    s.haveDrawArea = true;
                    lc::IgnoreCode(static_cast<lc::ErrCode>(EngineDrawSegment(&seg, &area)),
                                   "a failed object shows its placeholder; the loop goes on");
                    s.haveDrawArea = false;
                    SendDrawEvent(kEventAfterDrawSegment, &it, seg.key);
                }
                if ((RedrawFlags() & kRedrawAborted) != 0) {
                    SetRedrawFlags(kRedrawAborted, false);
                    aborted = true;
                }
            }
            if (aborted) {
                EndMaskGroup(&mask);
                InvalidateUndrawn(seg, pageRect2 ? *pageRect2 : page);
                break;
            }
            if (!masked || !mask.active)
                break;
            // One drawing per band of the mask clip.
            if (AdvanceMaskBand(&mask.bands, false) != 0) {
                mask.active = false;
                break;
            }
        }
    }
    EndMaskGroup(&mask);
    ForgetRedrawChecked();
    if (bound)
        UnbindEngineDC();
    return 0;
}

std::uint16_t EngineDrawSegment(SEGMENT* seg, const ShortRect* area)
{
    if (!seg || !area)
        return 0xFFFF;
    return DrawOne(seg, area, true);
}

std::uint16_t DrawSegmentWithoutFallback(SEGMENT* seg, const ShortRect* area)
{
    if (!seg || !area)
        return 0xFFFF;
    const bool bound = BindIfUnbound();
    const std::uint16_t result = DispatchSegment(seg, area, true);
    if (bound)
        UnbindEngineDC();
    return result;
}

void DrawNewSegment(SEGMENT* seg)
{
    PipelineState& s = State();
    if (!seg || !s.window || (s.flags & kRedrawDeferring) != 0)
        return;
    const HDC dc = PushWindowDC(s.window);
    if (!dc)
        return;
    RealizeAppPalette(dc);
    const bool bound = BindIfUnbound();
    SetPageBrushOrigin(dc);
    RECT client{};
    GetClientRect(s.window, &client);
    const ShortRect deviceView = ToShortRect(client);
    ShortRect area{};
    DeviceAreaToPageArea(&deviceView, &area);
    lc::IgnoreCode(static_cast<lc::ErrCode>(EngineDrawSegment(seg, &area)),
                   "a failed object shows its placeholder");
    if (IsSegmentSelected(*seg)) {
        const ToolsServices* tools = nullptr;
        if (GetServices(&tools) == lc::kNoErr)
            tools->drawSegHandles(seg, 1);
    }
    if (bound)
        UnbindEngineDC();
    PopWindowDC(s.window);
}

// The view table's drawSegment: the frame code asks for a frame's shape (the wrapper is
// drawing it), or for a frame's content, drawn as any object.
void DrawSegmentForFrameCode(const SEGMENT* seg)
{
    if (!seg)
        return;
    PipelineState& s = State();
    SEGMENT copy;
    std::memcpy(&copy, seg, sizeof copy);
    const ShortRect area = s.haveDrawArea ? s.drawArea : copy.bounds;
    const std::uint16_t frameFlags = copy.frameFlags;
    if ((frameFlags & kFrameIsFrame) != 0) {
        const std::int32_t key = copy.key;
        if (s.wrappingFrame && !s.wrappedShapeDrawn && key == s.wrappedFrameKey) {
            // The frame wrapper's own shape: its result goes back to the wrapper, which
            // draws the placeholder when it failed.
            s.wrappedShapeResult = DrawShape(&copy, &area);
            s.wrappedShapeDrawn = true;
            return;
        }
        lc::IgnoreCode(static_cast<lc::ErrCode>(DrawOne(&copy, &area, false)),
                       "a frame that cannot be drawn shows its placeholder");
        return;
    }
    const bool outerContent = s.drawingFrameContent;
    s.drawingFrameContent = true;
    lc::IgnoreCode(static_cast<lc::ErrCode>(DrawOne(&copy, &area, true)),
                   "content that cannot be drawn shows its placeholder");
    s.drawingFrameContent = outerContent;
}

// ---- geometry ----

void DeviceAreaToPageArea(const ShortRect* deviceRect, ShortRect* out)
{
    if (!deviceRect || !out)
        return;
    const ShortRect d = *deviceRect;
    const std::int32_t growX = DeviceToPageDistX(1) / 2 + 1;
    const std::int32_t growY = DeviceToPageDistY(1) / 2 + 1;
    const std::int32_t limit = PageLimit();
    out->left = Clamp16(DeviceToPageXLong(d.left) - growX, limit);
    out->top = Clamp16(DeviceToPageYLong(d.top) - growY, limit);
    out->right = Clamp16(DeviceToPageXLong(d.right) + growX, limit);
    out->bottom = Clamp16(DeviceToPageYLong(d.bottom) + growY, limit);
}

std::int16_t IntersectShortRects(ShortRect* out, const ShortRect* a, const ShortRect* b)
{
    if (!out || !a || !b)
        return 0;
    const ShortRect x = *a;
    const ShortRect y = *b;
    out->left = std::max(x.left, y.left);
    out->top = std::max(x.top, y.top);
    out->right = std::min(x.right, y.right);
    out->bottom = std::min(x.bottom, y.bottom);
    return out->left <= out->right && out->top <= out->bottom ? 1 : 0;
}

EngineBinding ViewEngineBinding(HWND window)
{
    const ViewTransform& t = CurrentViewTransform();
    EngineBinding b;
    b.numX = t.numX;
    b.denX = t.denX;
    b.numY = t.numY;
    b.denY = t.denY;
    b.originX = t.originX;
    b.originY = t.originY;
    b.printing = false;
    b.window = window;
    return b;
}
