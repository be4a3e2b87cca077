// The selection feedback after a paint (SelectionFeedback.h).
#include "exchange/SelectionFeedback.h"

#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Scopes.h"
#include "store/Segment.h"
#include "store/services/EditServices.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ToolsServices.h"

namespace {

// The text tool with a range of text selected.
constexpr std::int16_t kTextRangeState = 5;
// The hand tool, and the hand over a hyperlink to an anchor or to a URL.
constexpr std::int16_t kHandState = 28;
constexpr std::int16_t kHandOverLink = 36;
constexpr std::int16_t kHandOverUrl = 37;

// The last area the page painter announced, in device units.
ShortRect& DrawArea()
{
    static ShortRect area{};
    return area;
}

bool Covers(const ShortRect& outer, const ShortRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

void SetFeedbackDrawArea(const ShortRect* deviceRect)
{
    if (deviceRect)
        DrawArea() = *deviceRect;
}

ShortRect FeedbackDrawArea()
{
    return DrawArea();
}

std::int32_t DrawAllSelectionHandles()
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return 0;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (ctx.pageObjects == 0)
        return 0;
    std::int32_t drawn = 0;
    SEGITER it;
    InitSegIter(&it, ctx.store);
    SegWalkEnder scope(&it);
    for (const SEGMENT* seg = FirstSegment(&it, &ctx,
                                           kWalkObjects | kWalkInline | kWalkGroups |
                                               kWalkFrameContent | kWalkReadOnly,
                                           0, 1);
         seg; seg = NextSegment(&it, 1)) {
        if ((seg->flags2 & kSeg2GroupMember) != 0 && (seg->flags & kSegSelected) == 0)
            continue;
        if ((seg->flags & kSegHandlesShown) == 0)
            continue;
        tools->drawSegHandles(seg, 1);
        ++drawn;
        // FIXME(hyperlinks palette): the hyper-content mark of the object's item follows its
        // selection bit.
        // FIXME(polygon vertex reshaping): a polygon in reshape mode shows its vertex handles.
    }
    return drawn;
}

void RedrawSelectionFeedback(std::int16_t /*flag: always drawing within a paint*/)
{
    const ToolsServices* tools = nullptr;
    if (GetServices(&tools) != lc::kNoErr)
        return;
    bool shownNow = false;
    {
        CurrentPubChange change;
        if (change->selectionFeedback != kSelectionFeedbackShown) {
            change->selectionFeedback = kSelectionFeedbackShown;
            shownNow = true;
        }
    }
    const std::int16_t state = tools->toolState();
    if (state == kTextRangeState) {
        // The text highlight the paint drew over, inverted again in the painted area.
        const EditServices* edit = nullptr;
        if (GetServices(&edit) == lc::kNoErr)
            edit->redrawTextHighlight();
        return;
    }
    if (state < 6)
        return;
    if (state == kHandState || state == kHandOverLink || state == kHandOverUrl) {
        // The hand and the hand over a hyperlink: the link source frames.
        const HyperlinkServices* hyperlinks = nullptr;
        if (GetServices(&hyperlinks) == lc::kNoErr)
            hyperlinks->drawLinkFrames();
        return;
    }
    if (DrawAllSelectionHandles() > 0 && shownNow &&
        !Covers(DrawArea(), CurrentPub().viewGeometry.viewRect))
        tools->invalPubView();
}
