// Questions about the column guides of page records that the column-guides command and the
// master pages palette ask: whether a side's columns were set by hand, whether two records
// carry the same columns on a side, and the settings record of the current page.
#pragma once

#include "foundation/Geometry.h"
#include "store/PageRecords.h"
#include "tools/adjust/LayoutAdjust.h"

#include <cstdint>

// Whether the stored edges of side 0 (left) or 1 (right) of `page` differ from `count` columns
// `gutter` apart spread evenly over [start, end] (the column area's left and right, or top and
// bottom with bit 15 of count). A side out of range answers false.
[[nodiscard]] bool ColumnsAreCustom(const PageRecord& page, int side, std::uint16_t count,
                                    std::int16_t gutter, std::int16_t start, std::int16_t end);
// The settings record's keep flags from ColumnsAreCustom for both sides, over the sides'
// column areas `areas` (left, right) and the record's counts and gutters.
void MarkCustomColumns(const PageRecord& page, ColumnGuideSpec* spec, const ShortRect areas[2]);
// Whether count, gutter and every edge pair of the side are the same in both records (counts
// clamped to the 20 columns a side holds).
[[nodiscard]] bool SameColumnGuides(const PageRecord& a, const PageRecord& b, int side);
// The settings record of the current page. Tool state 1 (no publication): the right page
// alone, the defaults' column count and gutter on both sides, no keep or separate flag.
// Otherwise the sides present, counts and gutters of the current page record, the keep flags
// by MarkCustomColumns, and the separate flag when both pages are present and the record's
// flag 0x20 is set, the keep flags differ or the counts do. Both ways the column-area widths,
// the unit word and the adjust flag (guide option bit 6).
void GetColumnGuideSpec(std::int16_t toolState, ColumnGuideSpec* out);
