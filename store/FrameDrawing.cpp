/*
 * Draws frames, their content and their marks through the view table. Each drawing function first
 * checks that the record is a frame and then fetches the table, so a refusal or a missing table
 * draws nothing. Content is found by the frame's key, copied to the stack and drawn between a
 * pushed and a popped clip rectangle. DrawFrame joins the pieces: an empty frame goes to
 * DrawEmptyFrameCross and, on screen, one without a visible stroke to DrawFrameEdge. Only
 * DrawFrameEdge writes to the frame's record, and it puts the old values back before it returns.
 */
#include "store/FrameDrawing.h"

#include "store/FrameInternal.h"
#include "store/FrameOptions.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/SegXformStore.h"
#include "store/Segment.h"
#include "store/services/ViewServices.h"

#include <cstring>

namespace {

// A copy of the frame's content; false for an empty frame or a content that is not there.
bool ReadContent(const SEGMENT& frame, SEGMENT* out)
{
    if (frame.contentKey == -1)
        return false;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST list = 0;
    if (frameinternal::GetContentListOf(frame, ctx, &list) != lc::kNoErr)
        return false;
    return frameinternal::ReadByKey(list, frame.contentKey, out);
}

// The rectangle the content is clipped to: the frame's interior, or for a turned frame (whose
// interior is not a page rectangle) its bounds; within `clip` when given.
ShortRect ContentClip(const SEGMENT& frame, const ShortRect* clip)
{
    // The interior is taken without the stroke's edge, so only the insets count: a left bound of
    // 100 with a left inset of 10 clips from 110, whatever the stroke weight.
    ShortRect r = SegHasXform(frame) ? frame.bounds
                                     : frameinternal::FrameInterior(frame, frame.bounds, false);
    if (clip)
        r *= *clip;
    return r;
}

// Push and pop stay paired with no exit between them, so the clip does not outlast the one
// drawing.
void DrawContentClipped(const ViewServices& view, const SEGMENT& content, const ShortRect& clip)
{
    view.pushClipRect(&clip);
    view.drawSegment(&content);
    view.popClip();
}

bool HasVisibleStroke(const SEGMENT& frame)
{
    // Bytes 34-37 and 40-41 lie at the same offsets in boxes and polygons.
    return frame.box.strokeWeight != 0 && frame.box.attr40 != 0;
}

}   // namespace

lc::ErrCode DrawFrame(SEGMENT** frame, const ShortRect* clip)
{
    if (!frame || !IsFrame(*frame))
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    SEGMENT* seg = *frame;
    const bool printing = view->isPrinting();
    SEGMENT content;
    // A key whose record cannot be read counts as no content, so such a frame is skipped in print
    // and gets its diagonals on screen.
    const bool hasContent = ReadContent(*seg, &content);
    if (!hasContent && printing)
        return lc::kNoErr;   // an empty frame is a placeholder, never printed

    view->drawSegment(seg);
    if (hasContent)
        DrawContentClipped(*view, content, ContentClip(*seg, clip));
    else if (lc::ErrCode err = DrawEmptyFrameCross(seg); err != lc::kNoErr)
        return err;
    // The edge comes last so that it lies over the content, which is clipped by the insets but not
    // by the stroke.
    if (!printing && (CurrentPub().settings.options & kShowFrameEdges) != 0 &&
        !HasVisibleStroke(*seg))
        return DrawFrameEdge(seg);
    return lc::kNoErr;
}

lc::ErrCode DrawEmptyFrameCross(const SEGMENT* frame)
{
    if (!IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    frameinternal::PlacedSpace space;
    if (lc::ErrCode err =
            frameinternal::GetPlacedSpace(GetCurrentSegXformContext(), *frame, &space);
        err != lc::kNoErr)
        return err;
    // The corners are those of the rectangle before rotation, and each is mapped to the page by
    // itself; the corners of the bounds would miss those of a turned frame.
    const ShortRect r = space.rect;
    using frameinternal::SpaceToPage;
    view->drawLine(SpaceToPage(space, ShortPoint(r.left, r.top)),
                   SpaceToPage(space, ShortPoint(r.right, r.bottom)));
    view->drawLine(SpaceToPage(space, ShortPoint(r.right, r.top)),
                   SpaceToPage(space, ShortPoint(r.left, r.bottom)));
    return lc::kNoErr;
}

lc::ErrCode DrawFrameEdge(SEGMENT* frame)
{
    if (!IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    // The drawing reads the record itself: the edge's stroke is put into it for the one call.
    SEGMENT own;
    // Seven fields are overwritten below and the same seven restored after the call. A field added
    // to one group has to be added to the other, or the drawing stroke stays in the record.
    std::memcpy(&own, frame, sizeof own);
    frame->box.stroke32 = 0;
    frame->box.stroke33 = 0;
    frame->box.fill = 0;
    frame->box.strokeWeight = kFrameEdgeWeight;
    frame->box.attr40 = kFrameEdgeAttr40;
    frame->box.attr44 = kFrameEdgeAttr44;
    frame->attr4 = 0;
    view->drawSegment(frame);
    frame->box.stroke32 = own.box.stroke32;
    frame->box.stroke33 = own.box.stroke33;
    frame->box.fill = own.box.fill;
    frame->box.strokeWeight = own.box.strokeWeight;
    frame->box.attr40 = own.box.attr40;
    frame->box.attr44 = own.box.attr44;
    frame->attr4 = own.attr4;
    return lc::kNoErr;
}

lc::ErrCode DrawThreadMarks(SEGMENT** frame, std::int16_t pattern)
{
    if (!frame || !IsFrame(*frame))
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    const SEGMENT* seg = *frame;
    SEGREF previous = kClearedSegRef;
    SEGREF next = kClearedSegRef;
    // The second link is looked up only when the first one is found; the references themselves are
    // not used further.
    const bool bothLinks =
        GetFrameLinkRef(seg, &previous, false) && GetFrameLinkRef(seg, &next, true);
    SEGMENT content;
    // ReadContent has to come first in this test, as the copy holds a record only when it answers
    // true.
    const bool markedText = ReadContent(*seg, &content) && GetSegKind(content) == kSegKindText &&
                            content.text.option41 == 4;
    view->drawThreadMarks(seg, bothLinks || markedText ? std::int16_t{2} : pattern);
    return lc::kNoErr;
}

lc::ErrCode WriteFrameContentPS(const SEGMENT* frame, const ShortRect* bounds)
{
    if (!IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    SEGMENT content;
    if (!ReadContent(*frame, &content))
        return lc::kNoErr;
    DrawContentClipped(*view, content, ContentClip(*frame, bounds));
    return lc::kNoErr;
}

lc::ErrCode DrawFrameDragFeedback(const SEGMENT* frame, ShortPoint delta)
{
    if (!IsFrame(frame))
        return lc::Fail(lc::kErrRefused);
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    SEGMENT content;
    if (!ReadContent(*frame, &content))
        return lc::kNoErr;
    ShortRect area = frame->bounds;
    OffsetRect16(&area, delta);
    ShortRect clip = ContentClip(*frame, nullptr);
    OffsetRect16(&clip, delta);
    // Only the stack copy of the content is moved; the stored record keeps its place during the
    // drag.
    ShortRect moved = content.bounds;
    OffsetRect16(&moved, delta);
    content.bounds = moved;
    // The off-screen drawing starts after the last early return, so each begin is matched by its
    // end.
    view->beginOffscreen(&area);
    DrawContentClipped(*view, content, clip);
    view->endOffscreen();
    return lc::kNoErr;
}
