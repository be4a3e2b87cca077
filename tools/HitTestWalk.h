// The hit-test walk of the layout view: what lies under a press on the current page, written
// into the press's event record as a hit code (kHit*, store/LayoutEvent.h), the object's
// position and a part word (a handle's number, HitHandle), before the tool dispatch sees it.
//
//   LayoutEvent press{};  press.flags = kLayoutFlagMouse;  press.x = ...;  press.y = ...;
//   HitTestPubPoint(&press);                 // press.kind, press.pos, press.part
//   DispatchToolMouseDown(&press, &CurrentToolState());
//
// The walk runs over the page's objects topmost first, frame contents and group records
// included. Only shown objects on shown, unlocked layers are hit; an object inside a frame
// only with Ctrl or Alt (a text block inside a frame never); a group member answers for its
// group. Of several objects under the point an unselected one above a selected one wins,
// unless the press is held; Ctrl-clicking again at one spot steps down through the stack.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/LayoutEvent.h"
#include "store/Segment.h"

#include <cstdint>

// The tolerance of every hit test: the selection-handle size in page units (y axis).
[[nodiscard]] std::int16_t HitTolerance();

// What the walk found: the hit code (kHitNothing when nothing), the position ({-1, -1, 0}
// none) and the part word.
struct HitResult {
    std::uint16_t code = kHitNothing;
    SEGPOS pos{-1, -1, 0};
    std::uint16_t part = 0;
};

// The walk for the page point (x, y) and the press `event` (its flags: Shift, Ctrl, Alt; its
// device point and time for the held-press test): handles of selected objects, then bodies.
// A store error ends the walk with what was found.
[[nodiscard]] HitResult HitTestSegments(const LayoutEvent* event, std::int16_t x, std::int16_t y,
                                        std::int16_t tolerance);

// The press's device point in page units run through HitTestSegments and, when nothing or an
// unselected object was hit while the guides lie in front, neither Ctrl nor Alt is held and
// the guides are shown and unlocked, through the guide test (kHitGuide, kHitColumn). Writes
// kind, position and part (the part left alone when it holds kTextPathPart). Null: nothing.
void HitTestPubPoint(LayoutEvent* event);
// The same for a page point given directly; the part is always written.
void HitTestTextAt(LayoutEvent* event, std::int16_t x, std::int16_t y);

// The text tools' test: the topmost shown text block under the press (counterparts passed
// over; a block inside a frame answers with its position in the frame-content list): code
// kHitBody with its position, else kHitNothing. Null: nothing.
void HitTestTextBlocks(LayoutEvent* event);

// Whether (x, y) lies inside the mask `maskKey` of an object in the current page's lists: a
// box by its bounds, an ellipse by its filled shape; a missing (or deleted) mask and masks of
// other kinds count as inside.
[[nodiscard]] bool PointInMask(std::int32_t maskKey, std::int16_t x, std::int16_t y);

// The kind of the object at `pos` (0 when nothing is there); with intoFrames a frame with
// content answers its content's kind. *key its key (-1 none) when not null.
[[nodiscard]] std::uint8_t GetSegKindAtPos(const SEGPOS* pos, bool intoFrames,
                                           std::int32_t* key);

// The part word a text path's press carries, which the walk leaves alone.
inline constexpr std::uint16_t kTextPathPart = 7654;
