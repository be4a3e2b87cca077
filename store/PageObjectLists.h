// The object list of a page found by the page's id, and a story's text block found in such a
// list by its block key: what story storage and composition use to reach the page objects that
// show a story's text blocks.
//
//   const PageListIds lists{s.pageListId, s.masterListId, s.pasteboardListId};
//   HSTORELIST page = 0;
//   if (lc::ErrCode err = OpenPageObjectList(store, lists, pageId, onMaster, 0, &page);
//       err != lc::kNoErr)
//       return err;                      // kErrStoreNoList: the page has no object list
//   ListCloser closer(page);
//   std::int32_t at = -1;
//   SEGMENT block;
//   lc::ErrCode err = FindStoryTextBlock(storyId, key, page, &at, &block);
//
// The two pages of a spread keep their objects in the list of the page the program enters,
// so a text block of one page may stand in the list of the page beside it: `beside` names the
// page record before (-1) or after (1) the page's own in its list. Page and master records
// are read from their lists by their fixed layouts (PageRecords.h); a list of another record
// size is refused as damaged (kErrStoreDamaged), never read. Store errors pass up unchanged.
#pragma once

#include "store/Segment.h"

#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"

#include <cstdint>

// The ids of a publication's lists of page records, of master-page records and of the
// pasteboard's objects (DEFAULTSREC words 4, 5 and 12), -1 for none.
struct PageListIds {
    std::int16_t pages = -1;
    std::int16_t masters = -1;
    std::int16_t pasteboard = -1;
};

// The id of the object list of page `pageId` (a master page when `onMaster`), or of the page
// record `beside` it in its list (-1, 0, 1); the pasteboard's list for kPasteboardPageId
// (beside 0 only). *listId is -1 when the page is not in its list, the record beside it is
// not there, or the record names no list.
[[nodiscard]] lc::ErrCode FindPageObjectListId(HSTORE store, const PageListIds& lists,
                                               std::int32_t pageId, bool onMaster, int beside,
                                               std::int16_t* listId);

// Opens list `id`, which must hold page objects (SEGMENT records), writable when `writable`
// is 1. kErrStoreDamaged for a list of other records (closed again); *list is 0 on failure.
[[nodiscard]] lc::ErrCode OpenObjectList(HSTORE store, std::int16_t id, std::int16_t writable,
                                         HSTORELIST* list);

// Opens the object list of page `pageId` (as FindPageObjectListId finds it) writable.
// kErrStoreNoList when there is no such list; *list is 0 on failure.
[[nodiscard]] lc::ErrCode OpenPageObjectList(HSTORE store, const PageListIds& lists,
                                             std::int32_t pageId, bool onMaster, int beside,
                                             HSTORELIST* list);

// The first text block (page object of kind 1) in the object list `list` whose story id is
// `storyId` and whose block key is `key`: its index in *index and a copy in *out (when not
// null). kErrStoreNoId when no record matches (*index -1); kErrStoreDamaged for a list of
// other records; kErrRefused for a null index or list. Nothing stays locked.
[[nodiscard]] lc::ErrCode FindStoryTextBlock(std::int32_t storyId, std::int32_t key,
                                             HSTORELIST list, std::int32_t* index,
                                             SEGMENT* out);
