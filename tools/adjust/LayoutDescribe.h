// Describing a page or a spread for the layout rules: the snapshot of the page and master
// records taken before the change, each side before (DescribeOldPage) and after
// (DescribeNewPage) it, the objects on the described area (CollectObjectFacts), and the guides
// the rules gave back written into the current page record (StoreGuideFacts).
//
//   PageSnapshot z;
//   if (lc::ErrCode err = TakePageSnapshot(&z); err != lc::kNoErr) return err;   // before
//   ... the change ...
//   SetPageFactsSide(&spread.right, 1, 0);
//   if (DescribeOldPage(z, page, false, &spread.right) == lc::kNoErr)
//       DescribeNewPage(&spread.right);
//   CollectObjectFacts(&spread, z);
//
// Counts read from a record are clamped to what it holds (120 guide slots, 21 columns a side),
// so a damaged record never reads past them.
#pragma once

#include "platform/base/ErrCode.h"
#include "store/PageRecords.h"
#include "tools/adjust/LayoutFacts.h"

#include <cstdint>
#include <vector>

// The page and master records and the page geometry before the change.
struct PageSnapshot {
    std::vector<PageRecord> pages;
    std::vector<MasterPageRecord> masters;
    DEFAULTSREC settings{};
    std::int16_t firstPage = 1;
    std::int16_t lastPage = 0;
    bool facing = false;
    bool doubleSided = false;
    bool taken = false;
    // The object list of the page shown and the keys it held (sorted). A change of the page
    // geometry leaves some of them off the page, and leaving the page moves those to the
    // pasteboard, from where the next page entered takes them: only their own page adjusts them.
    std::int16_t shownListId = -1;
    std::vector<std::int32_t> shownKeys;
};

// Copies the current publication's page and master records and its state record; store errors
// (nothing is taken then).
[[nodiscard]] lc::ErrCode TakePageSnapshot(PageSnapshot* snapshot);
// Replaces the snapshot's record of the current page by the page record in memory (the one the
// view shows, its columns and guides as entered) and its master by the master in memory.
void SnapshotCurrentPage(PageSnapshot* snapshot);

// 0 a left page, 1 a right page, 2 a two-page spread, of page number n of the current
// publication (while a master page is current: its kind).
[[nodiscard]] std::int16_t GetPageSide(std::int32_t n);

// The side's margins of a master record; those of the state record when the master keeps none.
[[nodiscard]] ShortRect SideMargins(const MasterPageRecord* master, const DEFAULTSREC& settings,
                                    int side);

// Page n (master index n with `master`) as it was: margins, guides and columns of the facts'
// side from the snapshot, brought into the new coordinates by the page offset table. Store
// errors are none here: kErrRefused for a page the snapshot does not hold.
[[nodiscard]] lc::ErrCode DescribeOldPage(const PageSnapshot& snapshot, std::int32_t n,
                                          bool master, PageFacts* facts);
// The facts' side as it is now: the current master's margins and the current page record's
// columns.
void DescribeNewPage(PageFacts* facts);
// Adds to the numbers of the side's guide facts.
void RenumberGuideFacts(PageFacts* facts, std::uint16_t horizontalAdd, std::uint16_t verticalAdd);

// Whether r lies wholly off the old page area of page n (0 when it overlaps or touches it).
[[nodiscard]] bool IsOutsidePageArea(const ShortRect& r, std::int32_t n,
                                     const PageSnapshot& snapshot, const SpreadFacts& spread);
// One fact per object of the current page on the described area: not a group's member, not
// deleted, not held in place (unless loosen-locks is on), not one of the snapshot's shown page
// while another page is current.
void CollectObjectFacts(SpreadFacts* spread, const PageSnapshot& snapshot);

// The guides of the side into the current page record, each at most once, while slots are free.
void StoreGuideFacts(const PageFacts& facts);
// Both guide counts of the current page record set to 0.
void ClearCurrentPageGuides();
