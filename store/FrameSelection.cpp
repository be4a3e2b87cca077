/*
 * Answers questions about the selected frames of the current page and changes them or their
 * options. Work on the selection starts from GetPubContext and a walk that collects copies of the
 * matching records, so queries can decide without holding locks on the list. Changes go back to
 * the real record, which is found again by its key and locked. The option functions use the
 * publication's defaults when the walk succeeds but finds no frame. FrameOptsMoveContent is a dry
 * run for SetFrameOptions: it tries the alignments and fitting on copies and leaves the page as it
 * is.
 */
#include "store/FrameSelection.h"

#include "store/FrameContent.h"
#include "store/FrameFitting.h"
#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/SegmentAccess.h"
#include "store/Threads.h"
#include "store/services/ToolsServices.h"

#include <cstring>
#include <vector>

using frameinternal::ElementLock;

namespace {

// Starting value of the minimum search and its answer when no frame is selected. It is the largest
// 16-bit signed value, so a minimum that starts here can never be too large for the outputs.
constexpr std::int16_t kNoFrameSize = 32767;

bool IsSelectedObject(const SEGMENT& seg)
{
    return (seg.flags & kSegDeleted) == 0 && IsSegmentSelected(seg);
}

// A selected shape that may become a frame or stop being one.
bool IsChangeableShape(const SEGMENT& seg)
{
    return IsSelectedObject(seg) && frameinternal::IsFrameShapeKind(GetSegKind(seg)) &&
           (seg.flags & kSegNoFraming) == 0 && seg.maskKey == 0;
}

bool IsSelectedFrame(const SEGMENT& seg)
{
    return frameinternal::IsSelectedFrame(seg);
}

// An empty result means either that no frame is selected or that the walk failed, and the plain
// queries treat both alike. GetFrameOptions and SetFrameOptions run the walk themselves, because
// for them a failure taken as "none selected" would read or overwrite the defaults.
std::vector<SEGMENT> SelectedFrames(PUBCONTEXT* ctx)
{
    std::vector<SEGMENT> frames;
    if (lc::ErrCode err = frameinternal::CollectPageObjects(ctx, IsSelectedFrame, false, &frames);
        err != lc::kNoErr)
        frames.clear();   // the walk recorded its failure; a partial answer is not given
    return frames;
}

// The square-box test comes first, so a box with rounded corners falls through to the last line
// and is reported as a polygon.
std::uint8_t ShapeCode(const SEGMENT& frame)
{
    if (IsSquareBox(&frame))
        return kSegKindBox;
    return GetSegKind(frame) == kSegKindEllipse ? kSegKindEllipse : kSegKindPolygon;
}

bool HasAnyLink(const SEGMENT& frame)
{
    SEGREF link = kClearedSegRef;
    return GetFrameLinkRef(&frame, &link, false) || GetFrameLinkRef(&frame, &link, true);
}

// The options a frame inherits from the defaults when none is selected.
void TakeFrameDefaults(const DEFAULTSREC& defaults, FRAMEOPTS* opts)
{
    std::memcpy(opts->insets, defaults.frameInsets, sizeof opts->insets);
    opts->hAlign = defaults.frameHAlign;
    opts->vAlign = defaults.frameVAlign;
    opts->fitting = defaults.frameFitting;
    opts->proportional = defaults.frameProportional;
}

// Fields equal to kFrameOptMixed leave their default alone, and each inset is judged separately.
// With vAlign 1 and the other fields mixed, only frameVAlign is written.
void SetFrameDefaults(const FRAMEOPTS& opts)
{
    CurrentPubChange change;
    DEFAULTSREC& defaults = change->settings;
    for (std::size_t i = 0; i < 4; ++i)
        if (opts.insets[i] != kFrameOptMixed)
            defaults.frameInsets[i] = opts.insets[i];
    if (opts.hAlign != kFrameOptMixed)
        defaults.frameHAlign = opts.hAlign;
    if (opts.vAlign != kFrameOptMixed)
        defaults.frameVAlign = opts.vAlign;
    if (opts.fitting != kFrameOptMixed)
        defaults.frameFitting = opts.fitting;
    if (opts.proportional != kFrameOptMixed)
        defaults.frameProportional = opts.proportional;
}

// Applies the options to the selected frame `key`, redraws it and refits its content.
lc::ErrCode ApplyToSelectedFrame(PUBCONTEXT* ctx, const ToolsServices& tools, const FRAMEOPTS& opts,
                                 std::int32_t key)
{
    {
        SEGMENT* frame = frameinternal::LockByKey(ctx->pageObjects, key);
        if (!frame)
            return lc::Fail(lc::kErrRefused);
        ElementLock lock(ctx->pageObjects, frame);
        // Redrawn once before the change and once after the refit, so that both the old and the
        // new appearance are covered.
        tools.invalSegment(frame);
        if (lc::ErrCode err = ApplyFrameOpts(&opts, frame); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = MarkListDirty(ctx->pageObjects); err != lc::kNoErr)
            return err;
    }
    // The refit finds the frame by key, so it runs after the block above has ended and its lock
    // and pointer are gone.
    if (lc::ErrCode err = frameinternal::RefitFrameByKey(ctx, key); err != lc::kNoErr)
        return err;
    // Reads a fresh copy, since the refit may have changed the record. If it cannot be read, only
    // the second redraw is lost and the call still succeeds.
    SEGMENT frame;
    if (frameinternal::ReadByKey(ctx->pageObjects, key, &frame))
        tools.invalSegment(&frame);
    return lc::kNoErr;
}

// Whether the frame's content would move under the alignments and fitting of `opts`.
bool ContentWouldMove(PUBCONTEXT* ctx, const SEGMENT& frame, const FRAMEOPTS& opts)
{
    SEGMENT content;
    if (!frameinternal::ReadByKey(ctx->frameContents, frame.contentKey, &content))
        return false;
    // The options are tried on a copy of the frame. Insets are left out: only the alignments and
    // the fitting take part in the answer.
    SEGMENT changed;
    std::memcpy(&changed, &frame, sizeof changed);
    SetFrameHAlign(&changed, opts.hAlign);
    SetFrameVAlign(&changed, opts.vAlign);
    SetFrameFit(&changed, opts.fitting);
    // For text the distance to move is computed directly, so any nonzero part means a move. Other
    // content is judged by comparing where its corner should be with where it is now.
    if (GetSegKind(content) == kSegKindText) {
        ShortPoint move;
        return GetTextAlignMove(&content, &changed, &move) == lc::kNoErr &&
               (move.h != 0 || move.v != 0);
    }
    const SegXformContext xctx = SegXformContextOf(*ctx);
    ShortPoint target;
    frameinternal::PlacedSpace space;
    ShortPoint corner;
    if (ContentTargetPos(&changed, &content, nullptr, &target) != lc::kNoErr ||
        frameinternal::GetPlacedSpace(xctx, frame, &space) != lc::kNoErr ||
        frameinternal::GetPlacedTopLeft(xctx, content, &corner) != lc::kNoErr)
        return false;
    // The corner is converted from page coordinates into the frame's space, because the target is
    // given there and the two could not be compared otherwise.
    const ShortPoint at = frameinternal::PageToSpace(space, corner);
    return at.h != target.h || at.v != target.v;
}

}   // namespace

lc::ErrCode ChangeToFrame()
{
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> shapes;
    if (lc::ErrCode err = frameinternal::CollectPageObjects(&ctx, IsChangeableShape, true, &shapes);
        err != lc::kNoErr)
        return err;
    for (const SEGMENT& shape : shapes) {
        const bool isFrame = (shape.frameFlags & kFrameIsFrame) != 0;
        if (isFrame && shape.contentKey != -1)
            continue;   // a frame with content stays a frame
        if (isFrame && HasAnyLink(shape)) {
            // The frame leaves its thread while it still has its frame flag and before its record
            // is locked below.
            SEGREF ref = frameinternal::RefOnPage(ctx, shape.key);
            if (lc::ErrCode err = RemoveFromThread(&ref, 0, false, &ctx); err != lc::kNoErr)
                return err;
        }
        // Locked by key only now, after the thread removal has finished with the records. A shape
        // that is no longer found is skipped and the rest go on.
        SEGMENT* seg = frameinternal::LockByKey(ctx.pageObjects, shape.key);
        if (!seg)
            continue;
        ElementLock lock(ctx.pageObjects, seg);
        if (isFrame) {
            // Only the frame bit is cleared; the other bits of frameFlags keep their values.
            seg->frameFlags = static_cast<std::uint16_t>(seg->frameFlags & ~kFrameIsFrame);
        } else if (lc::ErrCode err = MakeEmptyFrame(seg, &CurrentPub().settings);
                   err != lc::kNoErr) {
            return err;
        }
        if (lc::ErrCode err = MarkListDirty(ctx.pageObjects); err != lc::kNoErr)
            return err;
        tools->invalSegment(seg);
    }
    return lc::kNoErr;
}

bool CanChangeToFrame(int* allFrames)
{
    if (allFrames)
        *allFrames = 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> selected;
    if (frameinternal::CollectPageObjects(&ctx, IsSelectedObject, false, &selected) != lc::kNoErr ||
        selected.empty())
        return false;
    int plain = 0;
    int empty = 0;
    for (const SEGMENT& seg : selected) {
        // One unsuitable object makes the whole answer false, although ChangeToFrame itself would
        // just pass over it.
        if (!IsChangeableShape(seg))
            return false;
        if ((seg.frameFlags & kFrameIsFrame) == 0)
            ++plain;
        else if (seg.contentKey == -1)
            ++empty;
        else
            return false;
    }
    // The command would turn plain shapes into frames and empty frames into shapes, so a mixture
    // has no single meaning: two plain shapes and one empty frame give false.
    if (plain != 0 && empty != 0)
        return false;
    if (allFrames)
        *allFrames = empty != 0 ? 1 : 0;
    return true;
}

bool GetSelFrameShape(std::uint8_t* out)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const std::vector<SEGMENT> frames = SelectedFrames(&ctx);
    if (frames.empty())
        return false;
    if (!out)
        return true;
    const std::uint8_t first = ShapeCode(frames.front());
    *out = first;
    // Later frames are compared only by being square-cornered or not. An ellipse followed by a
    // polygon still reports the ellipse, while an ellipse followed by a square box reports mixed.
    const bool firstSquare = IsSquareBox(&frames.front());
    for (const SEGMENT& frame : frames)
        if (IsSquareBox(&frame) != firstSquare)
            *out = kFrameOptMixed;
    return true;
}

bool AnySelFrameMarked()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const SEGMENT& frame : SelectedFrames(&ctx))
        if ((frame.flags & kSegCounterpart) != 0)
            return true;
    return false;
}

std::uint8_t GetSelFrameContentKind()
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Tells "no frame looked at yet" from a shared kind of none. Without it, a first frame holding
    // text would differ from the initial value and be reported as mixed.
    bool seen = false;
    std::uint8_t shared = kSegKindNone;
    for (const SEGMENT& frame : SelectedFrames(&ctx)) {
        std::uint8_t kind = GetFrameContentKind(&frame, &ctx);
        // An empty frame of a thread is waiting for the thread's text.
        if (kind == kSegKindNone && frame.contentKey == -1 && IsThreaded(&frame))
            kind = kSegKindText;
        if (seen && kind != shared)
            return kFrameOptMixed;
        shared = kind;
        seen = true;
    }
    return shared;
}

lc::ErrCode GetFrameOptions(FRAMEOPTS* opts, const SEGMENT* frame)
{
    if (!opts)
        return lc::Fail(lc::kErrRefused);
    if (frame) {
        ReadFrameOpts(frame, opts);
        return lc::kNoErr;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> frames;
    if (lc::ErrCode err = frameinternal::CollectPageObjects(&ctx, IsSelectedFrame, false, &frames);
        err != lc::kNoErr)
        return err;
    if (frames.empty()) {
        TakeFrameDefaults(CurrentPub().settings, opts);
        return lc::kNoErr;
    }
    ReadFrameOpts(&frames.front(), opts);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        FRAMEOPTS other;
        ReadFrameOpts(&frames[i], &other);
        MergeFrameOpts(opts, &other);
    }
    return lc::kNoErr;
}

lc::ErrCode SetFrameOptions(const FRAMEOPTS* opts, SEGMENT* frame)
{
    if (!opts || (frame && !IsFrame(frame)))
        return lc::Fail(lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    if (lc::ErrCode err = GetServices(&tools); err != lc::kNoErr)
        return err;
    // For a given frame the options are applied and it is redrawn, but marking the list changed
    // and refitting the content happen only on the selection path below.
    if (frame) {
        if (lc::ErrCode err = ApplyFrameOpts(opts, frame); err != lc::kNoErr)
            return err;
        tools->invalSegment(frame);
        return lc::kNoErr;
    }
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    std::vector<SEGMENT> frames;
    if (lc::ErrCode err = frameinternal::CollectPageObjects(&ctx, IsSelectedFrame, false, &frames);
        err != lc::kNoErr)
        return err;
    if (frames.empty()) {
        SetFrameDefaults(*opts);
        return lc::kNoErr;
    }
    // Stops at the first failure; frames handled before it keep their new options.
    for (const SEGMENT& selected : frames)
        if (lc::ErrCode err = ApplyToSelectedFrame(&ctx, *tools, *opts, selected.key);
            err != lc::kNoErr)
            return err;
    return lc::kNoErr;
}

// Width and height are minimised separately and may come from different frames: 100 by 40 and 60
// by 90 give 60 by 40.
void GetSelFramesMinSize(std::int16_t* minWidth, std::int16_t* minHeight)
{
    std::int32_t width = kNoFrameSize;
    std::int32_t height = kNoFrameSize;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    for (const SEGMENT& frame : SelectedFrames(&ctx)) {
        const ShortRect r = frame.bounds;
        // Held in 32 bits because the difference of two 16-bit edges can exceed 16 bits: from
        // -10000 to 30000 is 40000, which then loses to the starting 32767.
        const std::int32_t w = static_cast<std::int32_t>(r.right) - r.left;
        const std::int32_t h = static_cast<std::int32_t>(r.bottom) - r.top;
        if (w < width)
            width = w;
        if (h < height)
            height = h;
    }
    if (minWidth)
        *minWidth = static_cast<std::int16_t>(width);
    if (minHeight)
        *minHeight = static_cast<std::int16_t>(height);
}

bool FrameOptsMoveContent(const FRAMEOPTS* opts)
{
    if (!opts)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // Empty frames have nothing to move and are skipped; the first content that would move settles
    // the answer.
    for (const SEGMENT& frame : SelectedFrames(&ctx))
        if (frame.contentKey != -1 && ContentWouldMove(&ctx, frame, *opts))
            return true;
    return false;
}
