// What a page takes from its master when it is entered: the ruler guides and the layout
// entries of its sides, and, when the two pages of a spread use different masters, a composite
// master built for the spread (its guides and layout entry in the current master record, its
// objects in a scratch list of the defaults store).
//
//   // Entering page n without guides of its own:
//   if (!PageKeepsOwnGuides(CurrentPub().page)) {
//       CurrentPubChange change;
//       const PageRecord master = change->master.page;
//       CopyMasterGuidesBySide(n, &change->page, master);
//   }
//
// The guide functions work on records in memory and cannot fail: a null record is refused
// (nothing happens, or the code says so), and stored guide counts are taken only as far as the
// 120 slots reach, so a damaged record never makes them read or write outside it. The spread
// functions read the current publication (CurrentPub(): its store, state record, page and
// master lists and current master record) and answer the store's codes.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"

#include <cstdint>

struct SEGMENT;

// ---- Layout entries -------------------------------------------------------------------------

// Copies the layout entry of `srcSide` of `src` (its word at 16 + 2 x side, its word at
// 28 + 2 x side and its 84 bytes at 32 + 84 x side) over that of `destSide` of *dest; the
// side values at 448 do not travel with it. kErrRefused, nothing copied, for a null dest or a
// side other than 0 and 1.
[[nodiscard]] lc::ErrCode CopyPageInfoEntry(PageRecord* dest, int destSide, const PageRecord& src,
                                            int srcSide);

// ---- Ruler guides ---------------------------------------------------------------------------

// Gives the page `page` (page number n of the current publication) the guides of its master
// page part. In a facing publication a page that stands alone on its side of the spine (the
// first page when its number is odd, the last page when its number is even) takes all
// horizontal guides and only the vertical guides of its own side: in left-to-right order an
// odd first page those right of the spine (x > 0) and an even last page those at or left of it
// (x <= 0); in right-to-left order the other way round (CopySideGuides). Every other page takes
// all of the master's guides (CopyAllGuides). Null page: nothing.
void CopyMasterGuidesBySide(std::int32_t n, PageRecord* page, const PageRecord& master);

// Empties both guide arrays of *dest, then takes src's vertical guides from the last to the
// first (so their order is reversed): with `left` those at or left of `position`, with `right`
// those right of it; then all of src's horizontal guides in their order. Null dest: nothing.
void CopySideGuides(PageRecord* dest, const PageRecord& src, bool left, bool right,
                    std::int16_t position);

// Copies the 240 guide bytes and both counts from src to *dest as they stand. Null dest:
// nothing.
void CopyAllGuides(PageRecord* dest, const PageRecord& src);

// Adds to *dest, while both its arrays together hold fewer than 120 guides, the vertical
// guides of *source left of the spine (x < 0, with `left`) and right of it (x > 0, with
// `right`) that dest does not have, and, with `horizontal`, source's horizontal guides that
// dest does not have, each in source's order. A guide at x = 0 is never taken. 0; -1, nothing
// changed, for a null record or when neither side is chosen.
[[nodiscard]] std::int16_t MergeGuides(const PageRecord* source, PageRecord* dest, bool left,
                                       bool right, bool horizontal);

// Whether one of the first `count` entries of `guides` is `value` (a linear search); false for
// a null array or a count of 0 or less.
[[nodiscard]] bool ContainsGuide(const std::int16_t* guides, std::int32_t count,
                                 std::int16_t value);

// ---- Spread masters ---------------------------------------------------------------------------

// Makes the current master record (CurrentPub().master) the composite master of a spread whose
// other page uses the master `otherMasterId`. The other source is the master record with that
// id in the master list, or, for -5 (no master), the page record before `pageId` in the page
// list. The master loses its vertical guides at or left of the left page's right edge (state
// record word 60; each one removed is replaced by the last); it takes the source's layout entry
// of side 1 (rightSide) or 0 and that side's two 32-bit values, and MergeGuides(source, master,
// left side, horizontal). kErrStoreNoId (a page id or master id not in its list) or
// kErrStoreNoElement (no page before the page), through lc::Fail, and the store's codes of the
// lists; the master record is unchanged on every failure.
[[nodiscard]] lc::ErrCode ComposeSpreadMaster(std::int32_t pageId, std::int32_t otherMasterId,
                                              bool rightSide);

// Builds the composite master objects of a spread in a new list of SEGMENT records of
// `defaultsStore`, whose id goes to *listId:
// - the objects of the left master that lie on the left page (ExpIsSegOnLeftPage), copied in
//   their order. -5 (*leftId) gives none. The master whose objects stand for the left page is
//   found from *leftId, which is updated to it: in a facing publication a master of kind 1
//   stands for the record before it and a master of a pair (kinds 2 and 3) for the right
//   master of its pair; in a double-sided publication without facing pages a master of kind 1
//   stands for the record before it. Deleted proxies among the copies are removed;
// - the objects of the right master (-5: none) that lie off the left page
//   (IsMarkedObjectInPageArea), layer by layer: the objects of each layer met are marked with
//   the layer key -2 in the right master's list, copied to the layer's insertion index in the
//   new list (LayerInsertIndex; a layer the layer list does not know goes to the end), and the
//   layer key written back in both lists.
// The master lists are the current publication's; the right master's object list is opened
// for writing while its layers are marked, and every mark is put back. On failure the new list
// is deleted, *listId is -1 and *leftId is as it was: kErrRefused for a null argument,
// kErrStoreNoId (through lc::Fail) for a master id not in the master list, the store's codes.
[[nodiscard]] lc::ErrCode BuildSpreadMasterList(HSTORE defaultsStore, std::int32_t* leftId,
                                                std::int32_t rightId, std::int16_t* listId);

// The predicate with which the right master's objects are copied: 0 unless the layer key is -2;
// a group member answers whether its stored left-page bit (second flag word 0x0400) is clear;
// any other object whether its rectangle does not meet the left page rectangle: its bounds,
// united with its transformed bounds from the tools (getSegBounds) unless it is a text block,
// the left edge moved right by one unit (and the right edge with it where they would cross).
// Without the tools table the failure is recorded (lc::Fail) and the stored bounds are used. A
// null record answers 0.
extern "C" int IsMarkedObjectInPageArea(SEGMENT* seg);
