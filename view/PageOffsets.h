// The page offset table of a layout adjustment: while it exists, every shift the page
// management gives the contents of a page or a master page (MovePageObjects when the sides of
// the publication change) is added to that page's (x, y) pair, so that the adjustment can bring
// the geometry it saw before the change into the coordinates after it.
//
//   AllocPageOffsets(masterCount, pageCount);   // before the change
//   ... ApplyDocumentSetup ...                  // shifts recorded
//   const PageOffset d = GetPageOffset(false, pageIndex);
//   FreePageOffsets();
//
// Entries: one per master record, then one per page (page index + master count). Without a
// table every offset is (0, 0) and nothing is recorded.
#pragma once

#include <cstdint>

struct PageOffset {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// Replaces any table by a zeroed one for that many masters and pages. False (no table) when
// either count is negative or the table cannot be had.
bool AllocPageOffsets(std::int32_t masterCount, std::int32_t pageCount);
void FreePageOffsets();
[[nodiscard]] bool PageOffsetsExist();
[[nodiscard]] std::int32_t PageOffsetMasterCount();
// Adds (dx, dy) to the pair of master `index` (master) or page `index`; nothing without a
// table or for an index it does not hold.
void AddPageOffset(bool master, std::int32_t index, std::int32_t dx, std::int32_t dy);
// The pair; (0, 0) without a table or for an index it does not hold.
[[nodiscard]] PageOffset GetPageOffset(bool master, std::int32_t index);
