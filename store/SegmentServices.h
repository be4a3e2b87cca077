// Hooks through which the page-object accessors reach work done above the store: redrawing an
// object, aligning and refitting a frame's content, turning a frame for vertical text, the
// counterpart of a frame's text, resizing a polygon through its points, and the frame-content
// list of the internal clipboard. store/ may not link those subsystems, so each registers its
// operations here when it starts.
//
// Every entry may be null, and with no table registered every entry counts as null. The
// records the accessors own are still changed exactly as with the hooks (flag bits, bounds,
// transform records); only nothing is redrawn, aligned, refitted or turned, no counterpart is
// updated, a polygon keeps its size, and a frame held by the clipboard has no content.
//
//   SegmentServiceHooks hooks{};
//   hooks.invalSegment = &InvalSegment;
//   RegisterSegmentServiceHooks(&hooks);     // copied
//   ...
//   RegisterSegmentServiceHooks(nullptr);    // inert again
//
// Registration is process-wide and meant for start-up, shutdown and tests.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Segment.h"

#include <cstdint>

struct PUBCONTEXT;

struct SegmentServiceHooks {
    // Invalidates the area of one object so that it is redrawn.
    void (*invalSegment)(const SEGMENT* seg);
    // Places a frame's content by the frame's alignment options.
    void (*alignFrameContent)(SEGMENT* content, SEGMENT* frame);
    // Fits a frame's content again; the content is looked up when *content is null, and the
    // hook updates *frame when the frame's record moved.
    void (*refitFrameContent)(SEGMENT** frame, SEGMENT** content, PUBCONTEXT* ctx,
                              std::int16_t flag);
    // Turns a frame's transform by `angle` thousandths of a degree (270000 or -270000) for
    // vertical text. A code other than kNoErr stops the change of direction.
    lc::ErrCode (*turnFrameForVertical)(SEGMENT* frame, std::int32_t angle);
    // Gives the counterpart of a frame's text block (bytes 66-69 of the content) the
    // vertical-text bit (set or cleared) and the recompose bit.
    void (*setCounterpartTextVertical)(const SEGMENT* content, bool vertical);
    // Sets the base rectangle of a polygon, scaling its points with it.
    void (*resizePolygonBase)(SEGMENT* polygon, const ShortRect* rect);
    // The frame-content list of the current internal clipboard slot; 0 when none.
    HSTORELIST (*clipboardContentList)();
};

// Copies the table; null goes back to the inert behaviour above.
void RegisterSegmentServiceHooks(const SegmentServiceHooks* hooks);
// The registered table; never null (all entries null while none is registered).
const SegmentServiceHooks& GetSegmentServiceHooks();
