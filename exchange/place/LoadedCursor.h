// The loaded place cursor: the item a new-item place (mode 114) leaves pending, and its
// placing by the next click in the layout view. A story goes into a new text block that takes
// the column under the click (from the click down to 20 units past the bottom margin, less
// where another text block lies below), or is flowed from column to column when the cursor
// autoflows (tool 31).
//
//   PendingStory() = storyId;  CurrentToolState() = 30;    // after the import
//   PlaceLoadedTextAt(point, &event, &CurrentToolState());  // the click
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

inline constexpr std::int16_t kAlertTextPlaceFailed = 8201;
inline constexpr std::int16_t kAlertUnplacedDelete = 8202;
// A story partly placed already cannot go into an empty frame whole: alert 7402 with 7405.
inline constexpr std::int16_t kAlertFramePlaceRefused = 7402;
inline constexpr lc::ErrCode kErrStoryPartlyPlaced = 7405;
// A story open in a story editor clicked into an empty frame: alert 8222 with 5426, and the
// story is placed at the click instead.
inline constexpr std::int16_t kAlertStoryInEditorFrame = 8222;
inline constexpr lc::ErrCode kErrStoryInEditorFrame = 5426;

// The pending story (-1 none) of the publication whose store is `store`, and the place of
// flowing it on: the index in its block list after which it goes on (0 nothing placed yet).
// Another publication made current sees nothing pending.
struct PendingPlace {
    HSTORE store = 0;
    std::int32_t storyId = -1;
    std::int32_t flowPosition = 0;
    bool continueAtEnd = false;
    std::uint8_t direction = 0;    // 1 vertical text
};
[[nodiscard]] PendingPlace& ThePendingPlace();
// The direction a story placed in the current publication takes: 1 when the publication is
// set up for vertical text, else 0. A placed story's blocks, their rectangle from the click
// (ComputeTextPlaceRect) and its flow follow the pending story's direction, not the text
// tool's mode.
[[nodiscard]] std::uint8_t PlaceDirectionOfPub();

// The autoflow preference (Layout > Autoflow): 1 on.
[[nodiscard]] std::int16_t& AutoflowWord();
void ToggleAutoflow();
// Whether a story is loaded for placing.
[[nodiscard]] bool PlaceCursorLoaded();

// The rectangle a click at `point` (page coordinates) gives a loaded story: kNoErr with *rect,
// for vertical text (the publication's flow mode) running left of the click and down from it,
// or kErrRefused when the point is in no column and the text blocks below leave it less than
// 720 units across the lines or 240 along them (the click is then refused).
[[nodiscard]] lc::ErrCode ComputeTextPlaceRect(ShortPoint point, ShortRect* rect, bool* inColumn);

// The key of the topmost empty frame of the current page whose bounds hold `point`; -1 none.
[[nodiscard]] std::int32_t EmptyFrameKeyAt(ShortPoint point);
// The whole pending story put into the empty frame `frameKey` of the current page: composed
// into a text block over the frame's interior that becomes the frame's content
// (PlaceIntoFrame), and the pending item cleared. kErrRefused, nothing changed, without a
// pending story here or an empty frame of that key on the page; kErrStoryPartlyPlaced, still
// pending, when part of the story is placed already; the codes of the composition and of
// PlaceIntoFrame (the story stays pending then).
[[nodiscard]] lc::ErrCode FlowPendingStoryIntoFrame(std::int32_t frameKey);

// A click of the loaded text cursor: on an empty frame (the one event->pos names, else the
// topmost whose bounds hold the point) the whole story
// goes into the frame (a partly placed story is refused with alert 7402, still loaded; a
// story open in a story editor shows alert 8222 and is placed at the click, never flowed);
// elsewhere the story is placed there (tool 7), or a beep and the cursor still loaded when the
// place is refused; an error alert (8201) and tool 6 on failure. A click on an object other
// than an empty frame never flows automatically.
// With `dragged` (page coordinates) the block takes that rectangle instead of the one the
// click gives, and the story never flows automatically.
void PlaceLoadedTextAt(ShortPoint point, const LayoutEvent* event, std::int16_t* toolState,
                       const ShortRect* dragged = nullptr);
// The tools' hook: the event's device point in page coordinates; a drag of the mouse from it
// (at least 240 units along the lines and a device pixel across them) is the rectangle.
void PlaceLoadedTextEvent(LayoutEvent* event, std::int16_t* toolState);

// The loaded text cursor taken up again from the text block `block` of the current page: the
// rest of its story, flowing on after the block (bottomHandle: its bottom handle was
// clicked) or from the block itself, empty block entries before that place passed over, in
// the block's direction; *toolState 31 when the bottom handle of the story's last block was
// clicked and Autoflow is on, else 30. Alert 8201 and kErrNothingLeftToPlace, nothing
// loaded, for the last block's bottom handle of a story placed whole; kErrRefused for a
// block that is no text block of its story.
inline constexpr lc::ErrCode kErrNothingLeftToPlace = 5409;
[[nodiscard]] lc::ErrCode LoadTextCursorFromBlock(const SEGMENT& block, bool bottomHandle,
                                                  std::int16_t* toolState);

// The pending story given up: deleted when nothing of it is placed (a failed delete shows
// 8202); a partly placed story stays.
[[nodiscard]] lc::ErrCode FreeUnplacedStory();
void ClearPendingPlace();
