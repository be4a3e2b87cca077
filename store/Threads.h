// Thread links between frames, finding objects again by key, and the counterparts that keep a
// frame's text content visible among the page's objects.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

struct PUBCONTEXT;
struct SEGITER;
struct SEGMENT;
struct SEGREF;

// ---- Links ------------------------------------------------------------------------------------

// Stores the old previous (next false) or next link into *old (when not null) and writes
// *value (null: a cleared link). Boxes, ellipses and polygons only.
void SetFrameLink(SEGMENT* seg, const SEGREF* value, SEGREF* old, bool next);
// Both links cleared.
void ClearFrameLinks(SEGMENT* seg);
// A usable link on that side; either side.
bool HasNextLink(const SEGMENT* seg);
bool HasPrevLink(const SEGMENT* seg);
bool IsThreaded(const SEGMENT* seg);

// ---- Finding objects --------------------------------------------------------------------------

// The key of the object at the reference's position; -1 for an unusable reference.
std::int32_t GetSegKeyAtPos(const SEGREF* ref);
// 0 with *out = {list id, index, state, key} where the object with `key` lies; 0xFFFF with all
// of *out zero when no list holds it.
std::uint16_t FindSegByKey(std::int32_t key, SEGREF* out);
// The frame at the reference, repairing the position from the key; null (walk ended) when the
// key is gone or the object is no frame.
SEGMENT* SegmentAtRef(SEGITER* it, PUBCONTEXT* ctx, SEGREF* ref);

// ---- Threads ----------------------------------------------------------------------------------

// Follows next links from the frame at *ref: which 0 to the last frame, 1 to the first
// following frame that holds content (else the last), 2 to the last frame before the first
// following frame that holds content. *ref is updated to the frame returned.
SEGMENT* FindThreadEnd(SEGREF* ref, SEGITER* it, bool turnPage, std::int16_t which);
// The end of the chain from this frame is an empty frame.
bool ThreadEndIsEmptyFrame(const SEGREF* ref);
// Takes one frame out of its chain, joining its neighbours (flags: 0x0001 keep a text
// content, 0x0010 keep another content, 0x0100 keep the story's hyperlinks).
[[nodiscard]] lc::ErrCode RemoveFromThread(SEGREF* frame, std::uint16_t flags, bool freeContent,
                                           PUBCONTEXT* ctx);

// ---- Counterparts -----------------------------------------------------------------------------

// The counterpart of a frame's text block, locked in `list`, when the block's link names that
// list; else null.
SEGMENT* LockSegCounterpart(const SEGMENT* text, HSTORELIST list);
// Creates the counterpart in the page's object list and links both ways.
[[nodiscard]] lc::ErrCode CreateSegCounterpart(SEGMENT* text, PUBCONTEXT* ctx);
// Ensures the counterpart and writes the text block into it.
[[nodiscard]] lc::ErrCode SyncSegCounterpart(SEGMENT* text, HSTORELIST list, bool reassign);
// Gives the counterpart of a frame's text block the vertical-text bit (set or cleared) and the
// recompose bit.
[[nodiscard]] lc::ErrCode SetCounterpartTextVertical(const SEGMENT* content, bool vertical);
// Removes the text block's entry from its story's block list and the content record of the
// frame (DeleteFrameContentRec).
[[nodiscard]] lc::ErrCode DeleteTextFrameContent(PUBCONTEXT* ctx, SEGMENT* frame);
// Sets the recompose bits of the story storage and of the block entry of the frame's text.
[[nodiscard]] lc::ErrCode MarkStoryBlockForRecompose(SEGMENT* frame, PUBCONTEXT* ctx);
