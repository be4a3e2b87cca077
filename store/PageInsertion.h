// Inserting new pages into the current publication: each new page gets a page record made from
// the master that stands on its side and an empty object list of its own.
//
//   // Three pages after the last one, each taking the guides and layout of masters 1 and 2 as
//   // its own and showing no master:
//   const DEFAULTSREC& s = CurrentPub().settings;
//   lc::ErrCode err = InsertPages(s.firstPageNumber + s.pageCount, 3, kNoMasterPageId,
//                                 kNoMasterPageId);
//
// Call it between pages (after SavePageRecord), as the page list changes under the current
// page's index.
#pragma once

#include "platform/base/ErrCode.h"

#include <cstdint>

// Inserts `count` pages so that the first of them gets page number `first` (first page number
// .. first page number + page count: a page number of the publication, or the one after its
// last page). The two page-record templates come from the master records whose ids are
// `leftMasterId` and `rightMasterId`; -5 (kNoMasterPageId) takes the first master record of
// the list for the left side and the second for the right, and makes the side's pages keep
// those guides and layout entries as their own (flag bit 2, words 24 and 26 set) with no
// master applied. A template is the master's page part with the master-page bit cleared, the
// master-items bit set, the master id given for its side, view kind 7, words 8 and 10 cleared
// and words 12 and 14 from the view (newPageViewWords). A page takes the template of the side
// it stands on (IsRightPageNum: in a single-sided publication every page the right one). Each
// page gets a new object list (record type 25) and the state's page count grows by one; when
// the current page is an ordinary page at or after the insertion point, its number moves with
// it, so that it keeps naming its record.
// Refused with kErrRefused, nothing changed: a count below 1, a first page outside the range
// above, more than 999 pages in all. kErrStoreWrongType, nothing changed, when the page or
// master list holds records of another size; kErrStoreNoId for a master id the master list
// does not have, kErrStoreNoElement for -5 with fewer than two master records;
// kErrServiceMissing while the view's table is not registered. Other store codes pass up: a
// page whose record cannot be inserted has its new object list deleted, and the pages inserted
// before it stay (they are counted).
[[nodiscard]] lc::ErrCode InsertPages(std::int16_t first, std::int16_t count,
                                      std::int32_t leftMasterId, std::int32_t rightMasterId);
