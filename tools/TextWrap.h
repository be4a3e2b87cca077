// Text wrap: which text blocks an object's wrap touches (marking), and the wrap area of a text
// block computed against the objects that push its text and stored with the block
// (recomputing). The area's stored form is described in compose/WrapContours.h.
//
// Marking is cheap and runs around every change: it sets the wrap mark (kSegRecompose, bit 15
// of a SEGMENT's first word) on the text blocks to re-wrap and the pending flag. Recomputing
// runs once per change: every marked text block of the current page gets its area again; a
// block whose area came out different has the new list in SEGMENT bytes 44-45 and in its
// block record, and its story is marked for composition, which RecomputePageTextWrap then
// runs through the compose table.
//
//   MarkWrapAffectedBlocks(&movedCopy, true, true);     // before and after the move
//   if (TextWrapPending()) err = RecomputePageTextWrap();
#pragma once

#include "compose/WrapContours.h"
#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/Groups.h"
#include "store/Segment.h"

#include <cstdint>

struct ToolsServices;

// SEGMENT fields of the text wrap.
inline constexpr std::uint8_t kWrapModeNone = 1;          // byte 14: pushes no text
inline constexpr std::uint8_t kWrapModeRect = 2;          // the standoff rectangle
// kWrapModePolygon (8, the point list of bytes 26-27) is the store's (store/Groups.h).

// Text-block words the wrap keeps (the text part's bytes 50 and 52): the offset of the first
// free row below the block's top, and the depth at which the wrap stops the block's text
// (0 none).
[[nodiscard]] inline std::int16_t WrapTopOffset(const SEGMENT& block)
{
    return static_cast<std::int16_t>(block.text.reserved50);
}
[[nodiscard]] inline std::int16_t WrapDepthLimit(const SEGMENT& block)
{
    return static_cast<std::int16_t>(block.text.reserved52);
}

// a.left < b.right, a.top < b.bottom, b.left < a.right, b.top < a.bottom: rectangles that
// only touch do not overlap.
[[nodiscard]] bool RectsOverlapStrict(const ShortRect& a, const ShortRect& b);

// The bounds of an object's wrap boundary in page coordinates: the standoff rectangle around
// its base rectangle (through its transform, as the bounds of the mapped corners), or the
// bounds of its boundary points offset by its (left, top). With openIt the boundary's list is
// opened read-only from the current publication's store for the call; else `list` (the open
// boundary list) is read. kErrRefused (0xFFFF) for a polygon boundary without a list, an
// empty list, a transformed rectangle that leaves the 16-bit range, or a null argument; store
// codes pass up. *out is untouched on failure.
[[nodiscard]] lc::ErrCode GetWrapBoundaryBounds(const SEGMENT* seg, bool openIt,
                                                HSTORELIST list, ShortRect* out);

// The vertices of an object's wrap boundary in page coordinates, in order: a standoff
// rectangle's top-left, top-right, bottom-right, bottom-left around its base rectangle,
// through its transform; a boundary polygon's points offset by its (left, top), read from its
// list in `store`. kErrRefused for a polygon boundary without a list or points, or a corner
// that leaves the page space; store codes pass up.
[[nodiscard]] lc::ErrCode BoundaryOutline(const SEGMENT& seg, HSTORE store, WrapOutline* out);

// The text area of a text block: its rectangle from its top to top + its composed depth
// (bytes 48-49); for a transformed block the same taken from its base rectangle, mapped, as
// bounds. Null arguments: nothing.
void GetTextBlockTextBounds(const SEGMENT* block, ShortRect* out);

// 1 when the text area of `a` meets the bounds of b's wrap boundary (strictly). The area is,
// with useStoredArea false, the bounds of a's wrap list when it has one (a store error gives
// 0), else GetTextBlockTextBounds; with useStoredArea true, `rect` when given, else a's
// rectangle with its bottom at top + its wrap depth limit when that is positive.
[[nodiscard]] std::int16_t WrapAreaOverlaps(const SEGMENT* a, const SEGMENT* b,
                                            bool useStoredArea, const ShortRect* rect);

// Marks what a change of `object` affects (the object's record, or a copy of it taken before
// the change) in the current page's object list: a text block is marked by the first object
// that pushes its text; any other object that pushes text marks the text blocks whose area
// its boundary meets (on a master page it also widens the master rewrap area). Selected
// objects count only with includeSelected. Store errors end the walk silently.
void MarkWrapAffectedBlocks(const SEGMENT* object, bool includeSelected, bool useStoredArea);

// Widens the master rewrap area of the publication state (pendingWrapRect, pendingWrapKind:
// 0 empty, 1 left page, 2 right page, 3 spread) by the bounds of the object's wrap boundary;
// an empty area takes those bounds and the side of the current page. An object whose bounds
// cannot be read changes nothing. The page switch re-wraps the pages in that area when the
// view leaves the master page.
void AccumulateRewrapArea(const SEGMENT* object);
// Clears the wrap mark of every object of the current page's object list and of every frame
// content, and the pending flag.
void ClearWrapMarks();
// Whether a mark was set since the last ClearWrapMarks or RecomputePageTextWrap.
[[nodiscard]] bool TextWrapPending();

// Re-wraps every marked text block of the current page (a block inside a frame has its frame
// refitted instead; a block that is itself a frame is left alone) and recomposes the stories
// that need it (the compose table's recomposeStories, flag 0). The first error of a block's
// wrap ends the walk and is answered; else the recomposition's code. The pending flag is
// cleared.
[[nodiscard]] lc::ErrCode RecomputePageTextWrap();
// RecomputePageTextWrap when a mark waits (the frame's keys): a failure leaves the blocks
// marked for the next pass.
void RecomputePendingTextWrap();

// Computes the wrap area of the text block `block` (a copy of element `index` of `list`)
// against the objects of `list` (and of the master list with includeMaster, unless the block
// lies on the pasteboard) and stores it (StoreTextBlockWrap). On failure the new lists are
// deleted, the block keeps its old area and its mark, and the code is answered. kErrRefused
// for a null block, one that is not a text block, or one whose record at `index` has another
// key.
[[nodiscard]] lc::ErrCode WrapTextAroundSeg(std::int32_t index, SEGMENT* block, HSTORELIST list,
                                            std::int16_t includeMaster);

// Decides between the block's old wrap list (`oldId`) and the new one (`newId`, -1 when the
// area did not change) and writes the block's wrap words back into element `index` of `list`
// (and *block): the list id, the top offset (`top`, when a list is kept), the depth limit
// (`depth`) and the cleared mark. A block whose list changed has its block record given the
// new id and marked, and its story marked for composition; an area that came out equal to the
// stored one keeps the old list and marks nothing. *storyMarked tells (may be null).
[[nodiscard]] lc::ErrCode StoreTextBlockWrap(std::int32_t index, SEGMENT* block, HSTORELIST list,
                                             std::int16_t oldId, std::int16_t newId,
                                             std::int16_t top, std::int16_t depth,
                                             bool* storyMarked);

// The rewrap protocol around a change of `object`: PrepareRewrap before it (the marks of an
// earlier change are cleared first while the space bar is up, or with force), then
// RewrapAfterChange (the object's new record) after it, which recomputes the marked blocks
// while the space bar is up, or with force; holding the space bar during a drag defers the
// recomputation to the first key message that finds it released. RewrapAfterChange answers
// RecomputePageTextWrap's code, kErrRefused for a null object.
void PrepareRewrap(const SEGMENT* object, bool includeSelected, bool force);
[[nodiscard]] lc::ErrCode RewrapAfterChange(const SEGMENT* object, bool includeSelected,
                                            bool force);

// Re-wraps the text blocks of the pages first..last (indexes in the page list) against their
// master items. In a facing publication only right pages and the last page are taken; in a
// double-sided one side 1 passes over right pages and side 2 left pages. With `rect` only the
// blocks whose area meets it. The first store error ends the walk and is answered; the current
// lists are as they were.
[[nodiscard]] lc::ErrCode ApplyMasterWraps(std::int32_t first, std::int32_t last,
                                           std::uint16_t side, const ShortRect* rect);

// Sets the text-wrap entries of the tools table.
void SetTextWrapEntries(ToolsServices* table);
