/*
 * Clips the engine port to a mask object's shape, in horizontal bands when needed, and sets or
 * clears the mask key of page objects. ApplyMaskClip builds the shape, saves the port state and
 * leaves band 0 set up. The caller draws, then calls AdvanceMaskBand and draws again after each 0
 * until it returns 1. MaskBandState carries the shape, pen, area and band number between these
 * calls, and its saved flag tells that a port state is still to be restored. MaskSelection and
 * UnmaskSelection walk the publication's store, rewrite maskKey and, once past their opening
 * checks, end in FinishMaskCommand.
 */
#include "view/Masking.h"

#include "view/DrawDC.h"
#include "view/DrawPipeline.h"
#include "view/EngineSession.h"
#include "view/EngineShapes.h"
#include "view/Handles.h"

#include "platform/plugmgr/EventDispatch.h"
#include "platform/win/Gdi.h"
#include "store/Groups.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ToolsServices.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

constexpr GReal kMaskMiterLimit = 1000 * 65536;
// The value of 1.0 in the a, b, c and d matrix entries, which carry 20 fraction bits. The
// translation is already in device values and is not divided.
constexpr double kMatrixOne = 1048576.0;
constexpr double kUnitsPerPixel = 4096.0;  // engine device values are pixels x 4096

bool IsMaskKind(std::uint8_t kind)
{
    return kind == kSegKindBox || kind == kSegKindEllipse || kind == kSegKindPolygon;
}

// Nulls the pointers after releasing, so a second call does nothing. ApplyMaskClip calls this on
// entry, so a new state must start with both pointers null.
void ReleaseObjects(MaskBandState* state)
{
    if (state->shape)
        state->shape->Release();
    if (state->widen)
        state->widen->Release();
    state->shape = nullptr;
    state->widen = nullptr;
}

// A device value (pixels x 4096) of the engine point (x, y) through m.
double DeviceX(const GMatrix& m, double x, double y)
{
    // With a = 1048576, c = 0, tx = 8192 and x = 4096 the result is 12288, which is pixel 3.
    const std::int32_t a = m.a, c = m.c, tx = m.tx;
    return (a * x + c * y) / kMatrixOne + tx;
}
double DeviceY(const GMatrix& m, double x, double y)
{
    const std::int32_t b = m.b, d = m.d, ty = m.ty;
    return (b * x + d * y) / kMatrixOne + ty;
}

// The mask's bounds, grown by half its stroke, in whole device pixels through the port's
// matrix, within the DC's clip box.
void ComputeArea(GPort* port, const SEGMENT& mask, MaskBandState* state)
{
    GMatrix view{};
    port->GetMatrix(&view);
    const ShortRect b = mask.bounds;
    // The weight is in 1/64 page unit, so weight / 128 is half the stroke in page units. A weight
    // of 640 gives 5, plus one unit of margin: 6.
    const double grow = std::ceil(mask.box.strokeWeight / 128.0) + 1;
    const double l = (std::min(b.left, b.right) - grow) * kEngineUnitsPerPageUnit;
    const double t = (std::min(b.top, b.bottom) - grow) * kEngineUnitsPerPageUnit;
    const double r = (std::max(b.left, b.right) + grow) * kEngineUnitsPerPageUnit;
    const double bo = (std::max(b.top, b.bottom) + grow) * kEngineUnitsPerPageUnit;
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = std::numeric_limits<double>::lowest(), maxY = maxX;
    // All four corners are mapped because a rotating or mirroring matrix can put any of them at an
    // extreme.
    for (const auto& [x, y] : {std::pair{l, t}, std::pair{r, t}, std::pair{r, bo},
                               std::pair{l, bo}}) {
        minX = std::min(minX, DeviceX(view, x, y));
        maxX = std::max(maxX, DeviceX(view, x, y));
        minY = std::min(minY, DeviceY(view, x, y));
        maxY = std::max(maxY, DeviceY(view, x, y));
    }
    // The limit keeps a pixel value times 65536 within 32 bits when SetUpBand builds its clip
    // rectangle: 32767 x 65536 = 2147418112.
    const auto pixel = [](double v) {
        return static_cast<std::int32_t>(std::clamp(v, -32767.0, 32767.0));
    };
    // Left and top round down, right and bottom round up, so partly covered pixels count: 5000 to
    // 9000 becomes pixels 1 to 3.
    std::int32_t left = pixel(std::floor(minX / kUnitsPerPixel));
    std::int32_t top = pixel(std::floor(minY / kUnitsPerPixel));
    std::int32_t right = pixel(std::ceil(maxX / kUnitsPerPixel));
    std::int32_t bottom = pixel(std::ceil(maxY / kUnitsPerPixel));
    RECT box{};
    const HDC dc = CurrentDrawDC();
    if (dc != 0 && GetClipBox(dc, &box) != RGN_ERROR) {
        left = std::max<std::int32_t>(left, box.left);
        top = std::max<std::int32_t>(top, box.top);
        right = std::min<std::int32_t>(right, box.right);
        bottom = std::min<std::int32_t>(bottom, box.bottom);
    }
    // A mask wholly outside the clip box would have its edges crossed here. It becomes an empty
    // area, so later width and height are never negative.
    if (right < left)
        right = left;
    if (bottom < top)
        bottom = top;
    state->areaLeft = left;
    state->areaTop = top;
    state->areaRight = right;
    state->areaBottom = bottom;
}

// Clips the port to band `band` of `count`: the strip of the area and the mask's shape. The
// port's state saved for the clip is brought back first.
lc::ErrCode SetUpBand(GPort* port, const MaskBandState& state, std::int32_t band,
                      std::int32_t count)
{
    // Restoring drops the previous band's clip, and saving again leaves one state for the next
    // band or for the final restore. The caller must therefore have saved a state before the first
    // call.
    if (port->RestoreState() != lc::kNoErr || port->SaveState() != lc::kNoErr)
        return lc::Fail(lc::kErrRefused);
    const std::int32_t height = MaskBandHeight(state.areaBottom - state.areaTop, count);
    std::int32_t top = state.areaTop;
    std::int32_t bottom = state.areaBottom;
    if (count > 1) {
        // For an area from 100 to 200 in 4 bands, height is 25 and band 1 covers 125 to 150, moved
        // out by the overlap at both ends but kept within the area.
        top = std::max(state.areaTop, state.areaTop + band * height - kMaskBandOverlap);
        bottom = std::min(state.areaBottom,
                          state.areaTop + (band + 1) * height + kMaskBandOverlap);
    }
    port->ResetClip();
    // With more bands than rows, a late band can start below the area's bottom. Taking the larger
    // value makes its rectangle empty instead of inverted.
    port->SetClipRect(GRect{state.areaLeft * 65536, top * 65536, state.areaRight * 65536,
                            std::max(top, bottom) * 65536});
    GMatrix view{};
    port->GetMatrix(&view);
    // The object's matrix applies to the mask shape only. The view matrix is put back even when
    // clipping fails, so what is drawn in the band is not transformed with the mask.
    if (state.transformed)
        port->ConcatMatrix(state.matrix);
    const lc::ErrCode err = port->ClipToShape(state.shape, state.widen);
    if (state.transformed)
        port->SetMatrix(view);
    return err;
}

// Sets up the first band of `count`, having checked that every band's clip can be made.
lc::ErrCode SetUpBands(GPort* port, const MaskBandState& state, std::int32_t count)
{
    // Counting down leaves band 0 as the active clip at the end. Trying every band first means a
    // clip that is too complex is found before anything has been drawn.
    for (std::int32_t band = count - 1; band >= 0; --band)
        if (lc::ErrCode err = SetUpBand(port, state, band, count); err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

lc::ErrCode MakeWidenPen(GDrawContext* context, const SEGMENT& mask, GPenObject** out)
{
    *out = nullptr;
    // A mask without a stroke succeeds with a null pen, so null here does not mean failure.
    if (mask.box.strokeWeight == 0)
        return lc::kNoErr;
    GPenObject* pen = nullptr;
    if (lc::ErrCode err = context->NewPen(&pen); err != lc::kNoErr)
        return err;
    GPaintObject* paint = nullptr;
    if (lc::ErrCode err = context->NewSolidPaint(0, &paint); err != lc::kNoErr) {
        pen->Release();
        return err;
    }
    // The product is formed in 64 bits and capped, since a large weight would otherwise overflow
    // the 32-bit pen width.
    const std::int64_t width =
        static_cast<std::int64_t>(mask.box.strokeWeight) * kPenWidthPerWeight;
    pen->SetWidth(static_cast<std::int32_t>(
        std::min<std::int64_t>(width, std::numeric_limits<std::int32_t>::max())));
    pen->SetMiterLimit(kMaskMiterLimit);
    pen->SetPaint(paint);
    paint->Release();
    *out = pen;
    return lc::kNoErr;
}

// ---- commands -----------------------------------------------------------------------------

// Erases the handles shown, recomputes the group bounds and draws the handles of all selected
// objects again, each drawing in a window DC of the publication window.
void RedrawSelectionHandles(PUBCONTEXT* ctx)
{
    const HWND window = PubWindow();
    const auto drawHandles = [window](const SEGMENT* seg, bool show) {
        if (window == 0)
            return;
        // A failed push returns before the pop below, so pushes and pops stay paired.
        if (PushWindowDC(window) == 0)
            return;
        lc::IgnoreCode(DrawSegmentHandles(seg, show, kHandleStyleAll),
                       "handles that cannot be placed are not drawn");
        PopWindowDC(window);
    };
    SEGITER it;
    InitSegIter(&it, ctx->store);
    // Old handles must go before the group bounds change. Black handles are removed by inverting
    // them a second time, which works only at the place where they were drawn.
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1))
        if (IsSegmentSelected(*seg) && (seg->flags & kSegHandlesShown) != 0)
            drawHandles(seg, false);
    bool changed = false;
    lc::IgnoreCode(UpdateGroupBounds(ctx, 0, &changed), "the bounds stay as they were");
    InitSegIter(&it, ctx->store);
    for (SEGMENT* seg = FirstSegment(&it, ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (!IsSegmentSelected(*seg))
            continue;
        drawHandles(seg, true);
        // Records that the handles are on screen, so that the next redraw erases them first.
        seg->flags = static_cast<std::uint16_t>(seg->flags | kSegHandlesShown);
        DirtyCurSegment(&it);
    }
}

// Key 0 is no mask; so is -1, which some records carry.
bool HasMask(const SEGMENT& seg)
{
    return seg.maskKey != 0 && seg.maskKey != -1;
}

bool Deleted(const SEGMENT& seg)
{
    return (seg.flags & kSegDeleted) != 0;
}

void Invalidate(const SEGMENT* seg)
{
    // Without the service the repaint is skipped silently and the mask command still goes on.
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) == lc::kNoErr && tools->invalSegment)
        tools->invalSegment(seg);
}

// Finishes a mask command: the handles when a group member changed, then event 65.
lc::ErrCode FinishMaskCommand(PUBCONTEXT* ctx, bool memberChanged, lc::ErrCode err)
{
    if (memberChanged)
        RedrawSelectionHandles(ctx);
    // Sent after an error too, because objects visited before the error may already have a new
    // mask key.
    LCSetupAndDispatchEvent(kMaskChangedEvent, nullptr);
    return err;
}

}  // namespace

std::int32_t MaskBandHeight(std::int32_t height, std::int32_t count)
{
    if (count < 1 || height <= 0)
        return std::max(height, 0);
    // Rounds up so the bands cover every row: 10 rows in 4 bands give 3, with bands starting at
    // rows 0, 3, 6 and 9. The 64-bit sum cannot overflow.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(height) + count - 1) / count);
}

lc::ErrCode ApplyMaskClip(const SEGMENT* mask, MaskBandState* state, bool first)
{
    if (!mask || !state || !IsMaskKind(GetSegKind(*mask)))
        return lc::Fail(lc::kErrRefused);
    GPort* port = EnginePort();
    GDrawContext* context = EngineContext();
    // A clip still open from an earlier call is finished first. Otherwise its saved port state
    // would never be restored.
    if (state->saved)
        AdvanceMaskBand(state, true);
    ReleaseObjects(state);
    if (!port || !context || port->BoundDC() == 0)
        return lc::Fail(lc::kErrRefused);
    // Unless this is the first use, the search starts at the count that worked last time, which
    // AdvanceMaskBand leaves in the state.
    std::int32_t count = first || state->bandCount < 1 ? 1 : state->bandCount;
    if (lc::ErrCode err = MakeSegmentShape(context, mask, &state->shape); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = MakeWidenPen(context, *mask, &state->widen); err != lc::kNoErr) {
        ReleaseObjects(state);
        return err;
    }
    state->transformed = GetSegEngineMatrix(mask, &state->matrix);
    ComputeArea(port, *mask, state);
    if (lc::ErrCode err = port->SaveState(); err != lc::kNoErr) {
        ReleaseObjects(state);
        return err;
    }
    state->saved = true;
    lc::ErrCode err = lc::kNoErr;
    // Only a clip that is too complex is retried, with twice the bands: 1, 2, 4 and so on, until
    // the count reaches kMaxMaskBands. Any other error ends the loop at once.
    for (;;) {
        err = SetUpBands(port, *state, count);
        if (err != kGErrClipTooComplex || count >= kMaxMaskBands)
            break;
        count *= 2;
    }
    if (err != lc::kNoErr) {
        // Undoes whatever clip the failed attempt left on the port, so the caller gets it back as
        // it was.
        lc::IgnoreCode(port->RestoreState(), "saved just above");
        state->saved = false;
        ReleaseObjects(state);
        return err;
    }
    state->bandCount = count;
    state->band = 0;
    return lc::kNoErr;
}

// Returns 0 when another band is ready to be drawn and 1 when the clip is gone. `finish` ends it
// early, and a state with nothing saved also gives 1.
std::int16_t AdvanceMaskBand(MaskBandState* state, bool finish)
{
    if (!state || !state->saved)
        return 1;
    GPort* port = EnginePort();
    // Bands past the area's last row are empty: a clip of more bands than rows ends there.
    const std::int32_t height = state->areaBottom - state->areaTop;
    // With 10 rows and 16 bands each band is one row high, so after band 9 the test 10 x 1 < 10
    // fails and the clip ends.
    const std::int32_t next = state->band + 1;
    if (port && !finish && next < state->bandCount &&
        static_cast<std::int64_t>(next) * MaskBandHeight(height, state->bandCount) < height) {
        ++state->band;
        // If the band cannot be set up, control falls through to the restore below and the caller
        // sees a finished clip.
        if (SetUpBand(port, *state, state->band, state->bandCount) == lc::kNoErr)
            return 0;
    }
    if (port)
        lc::IgnoreCode(port->RestoreState(), "the state saved by ApplyMaskClip");
    state->saved = false;
    state->band = 0;
    ReleaseObjects(state);
    return 1;
}

lc::ErrCode MaskSelection(std::int32_t maskKey, bool group)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0)
        return lc::Fail(lc::kErrRefused);
    // The mask: the key given, or the first selected box, ellipse or polygon not a frame.
    std::int32_t key = 0;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects | kWalkReadOnly, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (Deleted(*seg))
            continue;
        // A given key need not belong to a selected object, but its kind is still checked below,
        // so a key of another kind is refused.
        const bool found = maskKey != 0 ? seg->key == maskKey
                                        : IsSegmentSelected(*seg) &&
                                              IsMaskKind(GetSegKind(*seg)) &&
                                              (seg->frameFlags & kFrameIsFrame) == 0;
        if (found) {
            key = IsMaskKind(GetSegKind(*seg)) ? seg->key : 0;
            // The walk is left before it has run out, so it is ended explicitly before the
            // iterator is used again.
            EndSegIter(&it);
            break;
        }
    }
    if (it.error != lc::kNoErr)
        return it.error;
    // Refused before any object has been changed, so no event is sent.
    if (key == 0)
        return lc::Fail(lc::kErrRefused);

    bool memberChanged = false;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        // The mask itself is passed over so that it never masks itself. Objects already under this
        // mask need no repaint.
        if (Deleted(*seg) || seg->key == key || !IsSegmentSelected(*seg) ||
            seg->maskKey == key)
            continue;
        seg->maskKey = key;
        DirtyCurSegment(&it);
        Invalidate(seg);
        if ((seg->flags2 & kSeg2GroupMember) != 0)
            memberChanged = true;
    }
    lc::ErrCode err = it.error;
    // Grouping waits for a complete walk, since after an error only some objects may carry the
    // key.
    if (err == lc::kNoErr && group)
        err = GroupSelection(1);
    return FinishMaskCommand(&ctx, memberChanged, err);
}

// Works in two walks. The first frees selected objects from their masks and collects the keys of
// selected boxes, ellipses and polygons; the second frees whatever those keys still mask.
lc::ErrCode UnmaskSelection(bool group)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.store == 0)
        return lc::Fail(lc::kErrRefused);
    bool memberChanged = false;
    std::set<std::int32_t> masks;
    const auto clear = [&memberChanged](SEGITER* walk, SEGMENT* seg) {
        seg->maskKey = 0;
        DirtyCurSegment(walk);
        Invalidate(seg);
        if ((seg->flags2 & kSeg2GroupMember) != 0)
            memberChanged = true;
    };
    SEGITER it;
    InitSegIter(&it, ctx.store);
    for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
         seg = NextSegment(&it, 1)) {
        if (Deleted(*seg) || !IsSegmentSelected(*seg))
            continue;
        if (IsMaskKind(GetSegKind(*seg))) {
            const std::int32_t key = seg->key;
            // The key is collected whether or not anything uses it as a mask; an unused one simply
            // matches nothing later.
            masks.insert(key);
        }
        if (HasMask(*seg))
            clear(&it, seg);
    }
    lc::ErrCode err = it.error;
    if (err == lc::kNoErr && !masks.empty()) {
        InitSegIter(&it, ctx.store);
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, 0, 1); seg;
             seg = NextSegment(&it, 1))
            if (const std::int32_t key = seg->maskKey; HasMask(*seg) && masks.count(key) != 0)
                clear(&it, seg);
        err = it.error;
    }
    if (err == lc::kNoErr && group)
        err = UngroupSelection();
    return FinishMaskCommand(&ctx, memberChanged, err);
}
