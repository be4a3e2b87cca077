// Autoflow: the next column of an autoflowing story, the page turns and new pages it takes, and
// the next text block of the story made there.
//
// Columns are the column guides of each side of the current page record (the page's own or
// those entered from its master): per side a count word whose bit 15 says the columns run
// down the page, and up to 21 pairs of edges. A column's rectangle takes the pair on one axis
// and the side's margins (in the master record) on the other. A side without column guides
// is one column between its margins (the master's, else the publication's), so that a new
// publication takes placed text page after page. The flow runs through the
// columns of a side (right to left for vertical text in side-by-side columns), then the other
// side of the spread, then the next page, inserting pages at the end when it runs out:
//
//   ShortRect area = firstBlockRect;
//   for (;;) {
//       ... compose into a block at `area`; stop when all text is placed ...
//       const std::int16_t next = FlowToNextColumn(&area, true, false);
//       if (next != 0) break;            // -1: no column left; another value: an error
//   }
//
// Everything works on the current publication (CurrentPub) and its current page.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/PageRecords.h"

#include <cstdint>

struct ComposeState;
struct ToolsServices;

// Messages a flow that cannot go on answers: the next page number lies outside 1..9999, or
// the publication already has its 999 pages.
inline constexpr lc::ErrCode kErrFlowPageNumber = 5224;
inline constexpr lc::ErrCode kErrFlowTooManyPages = 5203;

// Answers of the column search: no column left (not an error).
inline constexpr std::int16_t kFlowNoColumn = -1;
// NextFlowColumnIndex: the column before a side's first (the search starts there) and the
// answer when no column is left.
inline constexpr std::int16_t kFlowColumnStart = -2;

// The longest column: a longer axis is cut to this when the master's extent exceeds it too;
// otherwise a column reaches this far past its end along the flow.
inline constexpr std::int32_t kFlowMaxColumnLength = 30240;
inline constexpr std::int32_t kFlowColumnOverhang = 20;
// The smallest free column: across the lines and along them.
inline constexpr std::int32_t kFlowMinColumnDepth = 720;
inline constexpr std::int32_t kFlowMinColumnWidth = 240;

// ---- Column guides of a page record ---------------------------------------------------------
// Sides are 0 (left) and 1 (right); up to 21 columns a side.
inline constexpr std::int16_t kFlowMaxColumns = 21;
inline constexpr std::uint16_t kColumnsRunDown = 0x8000;

// The side's column count (its count word without bit 15, at most 21) and whether its
// columns run down the page (bit 15: each column is a top and a bottom edge).
[[nodiscard]] std::int16_t PageColumnCount(const PageRecord& page, int side);
[[nodiscard]] bool PageColumnsRunDown(const PageRecord& page, int side);
// The two edges of column `column` of the side (left and right, or top and bottom).
void GetPageColumn(const PageRecord& page, int side, int column, std::int16_t* start,
                   std::int16_t* end);
// Writes the side's columns: `count` pairs of edges (at most 21 kept) and the run-down bit.
void SetPageColumns(PageRecord* page, int side, const std::int16_t (*edges)[2], int count,
                    bool runDown);
// The margins the flow sees on a side: the master's, else the publication's.
[[nodiscard]] ShortRect FlowSideMargins(int side);
// The side's margin rectangle kept in the master record (bytes 484 + 8 x side).
[[nodiscard]] ShortRect MasterSideMargins(const MasterPageRecord& master, int side);
void SetMasterSideMargins(MasterPageRecord* master, int side, const ShortRect& margins);

// ---- The column search ------------------------------------------------------------------------

// The index of the column after `column` in flow order on the side (kFlowColumnStart: the
// side's first), moving to the other side of the spread when the side has none left; then
// *pageNumber and *side name the other side. kFlowColumnStart when the side is the spread's
// last or the other side's page does not exist.
[[nodiscard]] std::int16_t NextFlowColumnIndex(const PageRecord& page, std::int32_t* pageNumber,
                                               std::int16_t* side, std::int16_t column);

// The rectangle of column `column` of the side: its edges on one axis, the side's margins on
// the other, the cut to kFlowMaxColumnLength or the overhang along the flow.
[[nodiscard]] ShortRect FlowColumnRect(int side, int column);

// The free part of a column rectangle among the text blocks of the current page whose layer
// is shown: a block over the column's starting edge (its top; its right edge for vertical
// text) moves that edge past it, or empties the rectangle when it reaches the far edge; a
// block further on ends the rectangle at its near edge. 0 when what is left is at least
// kFlowMinColumnDepth across the lines and kFlowMinColumnWidth along them, else 0xFFFF.
[[nodiscard]] std::uint16_t FitColumnAmongTextBlocks(ShortRect* rect);

// The side of the spread on show that holds the point (-1 none), and the column of the side
// that holds it (-1 none).
[[nodiscard]] int FindPageSideAt(ShortPoint point);
[[nodiscard]] int ColumnAtPoint(const PageRecord& page, int side, ShortPoint point);

// The next free column of the current spread. Starting at the spread's first side
// (fromSpreadStart), at its other side (fromOtherSide: the side a page inserted without a turn
// stands on), or else after the column that holds the rectangle's top-left corner (top-right
// for vertical text). 0 with *rect the column's rectangle, or kFlowNoColumn.
[[nodiscard]] std::int16_t FindNextFlowColumn(ShortRect* rect, bool fromSpreadStart,
                                              bool fromOtherSide);

// Turns to the next page of the flow (two pages on for facing pages, one when the page count
// and first page number add up to an odd number, near the limits, or for single pages),
// inserting the pages at the end when they do not exist. *turned is true when the new page
// became current; false when the new page joined the current spread. kErrFlowPageNumber,
// kErrFlowTooManyPages, or the code of the insertion or the page switch. When the
// publication's option byte asks for it (kDefaultsFlowUpdatesAtOnce) the window is updated at
// once after a successful step, with flag bit 3 cleared for the update unless `keep` is set.
inline constexpr std::uint8_t kDefaultsFlowUpdatesAtOnce = 0x10;   // DEFAULTSREC byte 958
[[nodiscard]] lc::ErrCode AdvanceFlowPage(bool* turned, bool* inserted, bool keep);

// Clears the selection marks of every object of the current page (selected, handles shown,
// selected as a group member, selected through its frame) and the page's own mark; a newly
// stored object outside frames gets its second stored mark.
[[nodiscard]] lc::ErrCode ClearPageMarks();

// The next column of the flow, turning and inserting pages as needed. With `resume` the flow
// goes on from the last column of the current page (the current spread is full) to the next
// page. 0 with *rect the column, kFlowNoColumn when there is none (a page just inserted offers
// no free column), or the error of the page turn.
[[nodiscard]] std::int16_t FlowToNextColumn(ShortRect* rect, bool resume, bool keep);

// Makes the story's next text block at `rect` on the current page (its block record appended
// after the last one). kNoErr or the composition's code.
[[nodiscard]] lc::ErrCode PlaceFlowBlock(const ShortRect& rect, ComposeState* state);
// The next text block of the story in the next free column of the current spread after the
// block that just filled. True when it was made.
[[nodiscard]] bool ContinueFlowBlock(ComposeState* state);

// Puts the story's remaining text into the empty frame that `frame` (the frame holding the
// pass's current block) continues its thread in: a new text block after the current one with
// the frame's interior as its rectangle, put into the frame as its content, its block record
// sized to the shape it took there. The block record and the object go again when the frame
// refuses it (its code). A frame of another page than the one the pass works on takes nothing
// now: the current block is marked overset and kNoErr answered. kErrRefused when `frame` leads
// to no empty frame. `flag` is not used.
[[nodiscard]] lc::ErrCode FlowIntoNextFrame(ComposeState* state, const SEGMENT* frame,
                                            std::int16_t flag);

// Sets the autoflow entries of the tools table (nextAutoflowColumn, autoflowNextBlock,
// flowIntoNextFrame).
void SetAutoflowEntries(ToolsServices* table);
