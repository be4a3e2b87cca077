// Tests over one page object that the store library's filter and move operations and the
// object walks call back, where an object lies on the current spread, and the rules that tie
// page ids, page numbers, spreads and page sides together.
//
//   lc::ErrCode err = FSFilterList(list, nullptr, &AsStorePredicate<ExpIsSegDeleted>, nullptr);
//
// The exported predicates take one locked record and answer nonzero for true. They lock and
// unlock nothing and change nothing, so a move or filter that fails part-way leaves every
// record as it was. Page rules read the current publication's state (CurrentPub(),
// PageRecords.h); the transformed bounds of an object come from the tools table of
// store/Services.h.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/Segment.h"

#include <cstdint>

// Exported with default visibility, under their own (C) names, for plug-ins.
#define LC_EXPORTED extern "C" __attribute__((visibility("default")))

// ---- Exported predicates ------------------------------------------------------------------
// A null record answers 0.

// Selected (first flag word bit 10).
LC_EXPORTED int ExpIsSegSelected(SEGMENT* seg);
// Deleted (first flag word bit 12).
LC_EXPORTED int ExpIsSegDeleted(SEGMENT* seg);
// A deleted proxy (the page-list record standing for a frame's content).
LC_EXPORTED int ExpIsProxyDeleted(SEGMENT* seg);
// An emptied, deleted record (kind 0 and deleted).
LC_EXPORTED int ExpIsSegNullDeleted(SEGMENT* seg);
// The object lies on the pasteboard of the current spread: a group member and an object in a
// frame (or a proxy) answer their stored bits, any other object IsSegOnPasteboard. 0 when the
// pointer does not address 258 readable bytes.
LC_EXPORTED int ExpIsSegOnPasteBd(SEGMENT* seg);
// The same answer for a record known to be readable (one the store library hands to a move of
// ours, or a copy): no probe of the memory, which costs a system call per record.
int IsSegOnPasteBdInPlace(SEGMENT* seg);
// IsSegOnLeftPage.
LC_EXPORTED int ExpIsSegOnLeftPage(SEGMENT* seg);
// The object belongs to the move of a layer's selection to another page: the caller has
// given the layer's objects the layer key -2. Answers as the move needs it and changes
// nothing; a selected group member it accepts must leave its group once the move has
// succeeded: use MoveLayerSelection, which does both.
LC_EXPORTED int ExpIsLayerSelSegOnPage(SEGMENT* seg);
// The objects that carry a selection into a new group: a selected object that is no group
// member or is itself a group record, or an unselected member of a selected group lying in
// no frame and being no proxy.
LC_EXPORTED int IsTopSegSelected(SEGMENT* seg);
// A group member carrying the temporary gathering mark (second flag word 0x0040 and 0x0200),
// the records GatherGroupMembers moves inside their group.
LC_EXPORTED int IsGroupSegmentMarked(SEGMENT* seg);

#undef LC_EXPORTED

// A predicate of the form above, as the store library's filter, move and copy operations
// take it.
template <int (*Predicate)(SEGMENT*)>
int AsStorePredicate(void* record)
{
    return Predicate(static_cast<SEGMENT*>(record));
}

// Moves the objects of `source` that ExpIsLayerSelSegOnPage accepts, in order, before
// element `index` (-2 the end) of `target` (another list). Once the move has succeeded the
// moved selected group members that are no group records leave their group (group key -1,
// second flag word bits 6, 8 and 10 cleared); when it fails nothing is ungrouped. The store's
// code; kErrNoMemory when the keys cannot be noted (nothing moved).
[[nodiscard]] lc::ErrCode MoveLayerSelection(HSTORELIST source, HSTORELIST target,
                                             std::int32_t index);

// ---- Pasteboard and page side ---------------------------------------------------------------

// The object's rectangle (its bounds, united with its transformed bounds from the tools'
// getSegBounds unless it is a text block or has no text wrap, byte 14 = 1) does not overlap or
// touch the spread rectangle. Without the tools table the failure is recorded (lc::Fail,
// kErrServiceMissing) and the stored bounds alone are used, as when the tools cannot compute
// the transformed bounds: a predicate has no code to answer.
bool IsSegOnPasteboard(const SEGMENT* seg);
// The object's rectangle, its left edge moved right by one unit when it lies left of its
// right edge, overlaps or touches the left page rectangle.
bool IsSegBoundsOnLeftPage(const SEGMENT* seg);
// A group member answers its stored bit, an object in a frame or a proxy its stored content
// bit, any other object IsSegBoundsOnLeftPage.
bool IsSegOnLeftPage(const SEGMENT* seg);
// 1 when the rectangles overlap or touch, else 0.
int RectsOverlap(ShortRect a, ShortRect b);
// All four coordinates equal.
bool SameShortRect(ShortRect a, ShortRect b);

// ---- Page ids and numbers -------------------------------------------------------------------

// Special page ids and the page numbers that stand for them.
inline constexpr std::int16_t kPasteboardPageNumber = 0x7FF2;

// The list index of a page number: number - first-page number below 0x7FF0, number - 0x7FF0
// (a master's index) above.
std::int32_t PageNumberToIndex(std::int32_t number);
// Special ids -2, -3, -4, -6 give 0x7FF2-0x7FF5 whatever the list; another special id stands
// for the current page. Otherwise the index of the id in `pageList`, plus the first-page
// number unless raw; -1 when the id is not in the list.
std::int32_t PageIdToIndex(HSTORELIST pageList, std::int32_t pageId, bool raw);
// Whether page number n stands on the right: double-sided publications odd pages (even ones
// in right-to-left order); single-sided publications every page, none in right-to-left order.
// A null settings record answers false.
bool IsRightPageNum(const DEFAULTSREC* settings, std::int32_t n);
// Records n as the current page number (and the master flag) and computes which halves of the
// spread are shown. True when both pages of a spread are shown.
bool SetCurrentPageNumber(std::int16_t n, bool master);

// The ids of the pages of the spread that holds the page (both the page's own id when it
// stands alone or the publication has no facing pages). A special id stands for the current
// page. Null out-parameters: nothing. A page not found keeps its own id on both sides.
void GetSpreadPageIdsOrCurrent(std::int32_t pageId, bool master, std::int32_t* leftId,
                               std::int32_t* rightId);
// For a master page the ids of its master spread; for an ordinary page the ids of the masters
// applied to the pages of its spread.
void GetSpreadMasterIds(std::int32_t pageId, bool master, std::int32_t* leftId,
                        std::int32_t* rightId);
// The id of the spread's page that holds the object (leftId or rightId), or -2 for the
// pasteboard. When the spread is not the current page's, the spread state is switched to it
// for the test and restored afterwards. A null object answers -2.
std::int32_t GetSegPageOfSpread(const SEGMENT* seg, std::int32_t leftId, std::int32_t rightId,
                                bool master);

// Brings the page id kept for a text block in its story's block list up to date: 1 when the
// block now lies on another page of the current spread (or, with oldBounds, moved onto or
// off the pasteboard), after writing the entry (page id at byte 6; flag word at 18: bit 4,
// bit 6 the current page's master bit, clear for the pasteboard, bit 2) and marking the
// story (byte 24 bit 2). 0 when nothing changed, for anything but a text block, and when the
// story, its block list or the entry cannot be found (nothing is written then).
int ReassignSegPage(const SEGMENT* block, const ShortRect* oldBounds);
