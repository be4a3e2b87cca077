// Ruler guides and column guides of the current page: a new guide dragged out of a ruler,
// clearing the guides, the undo of a guide change, and the column maths.
//
// A page record holds at most 120 ruler guides (vertical ones from slot 0 up, horizontal ones
// from slot 119 down) and at most 20 columns per side. Counts read from a record are clamped
// to what its arrays hold, so a damaged record never reads or writes past them.
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "store/PageRecords.h"

#include <cstdint>

struct LayoutEvent;

inline constexpr std::int16_t kMaxColumns = 20;
inline constexpr std::int32_t kMinColumnWidth = 240;
inline constexpr std::uint16_t kUndoStringGuides = 10235;
inline constexpr std::uint16_t kRedoStringGuides = 10236;
inline constexpr std::int16_t kGuideEventVertical = 20;   // a press in the vertical ruler

// Whether a guide of that direction lies at `position`.
[[nodiscard]] bool IsGuideAt(const PageRecord& page, GuideAxis axis, std::int16_t position);
// Adds a guide at `position`: 1 added, 0 a duplicate (nothing added), kErrRefused when 120
// guides exist (nothing changed). The record's flag 0x04 is set unless refused; the counts
// are written back clamped.
[[nodiscard]] std::int16_t AddRulerGuide(PageRecord* page, GuideAxis axis, std::int16_t position);
// Removes the guide in `slot` of the axis (the others close up); false for a slot the clamped
// count does not hold.
bool RemoveRulerGuide(PageRecord* page, GuideAxis axis, std::int16_t slot);

// Every ruler guide of the current page removed (flag 0x04 set, the page view redrawn).
void ClearAllGuides();
// Records the current page record for the one-level undo under `stringId` (10235 guides,
// 10230 the page command); undoing twice redoes.
void SetGuidesUndo(std::int16_t stringId);
void UndoGuides(std::int16_t* toolState);
void FreeGuidesUndo(void* context);

// A press in a ruler (event kind 20 the vertical ruler: a vertical guide from x; else a
// horizontal one from y; x and y in the ruler window's client pixels): tracks a new guide and
// adds it where it is released inside the spread's visible page area, with undo and plug-in
// event 39. Nothing with the rulers hidden or 120 guides.
void DragGuideFromRuler(const LayoutEvent& event);
// A pointer-tool press on ruler guide `event->part` - 1 (a slot of the page's 120; event x and
// y the press in the publication window's pixels): the guide follows the mouse and is moved
// where it is let go, or removed when let go outside the spread's visible page area or onto
// another guide of its direction; with undo and plug-in event 39.
void DragExistingGuide(LayoutEvent* event);
// Follows a guide drag from device point `start` of the publication window until the button
// comes up; true with *position (page units) when it was let go inside the spread's pages on
// show, within the visible page view.
bool TrackGuideDrag(bool vertical, ShortPoint start, std::int16_t* position);
// Adds a guide at page position `position` as a finished drag does (undo, flag, event 39);
// the part a plug-in command and the ruler drag share. Answers AddRulerGuide's result.
std::int16_t DropNewGuide(GuideAxis axis, std::int16_t position);

// ---- Columns ----------------------------------------------------------------------------

// The count (bit 15 the orientation, kept) cut to what fits `span` units: (span + gutter) /
// (gutter + 240), at most 20 and at least 1.
[[nodiscard]] std::uint16_t FitColumnCount(std::uint16_t count, std::int16_t gutter,
                                           std::int32_t span);
// Evenly spaced columns over [start, end] on side 0 (left) or 1 (right): the count (fitted,
// at least 1; bit 15 the columns run down) and gutter stored, the edges written (read them
// with Autoflow.h's PageColumnCount and GetPageColumn). False, nothing changed, for another side.
bool SpreadColumnGuides(PageRecord* page, int side, std::uint16_t count, std::int16_t gutter,
                        std::int16_t start, std::int16_t end);

// The tools table's setColumnGuides: each default master page's two sides get `columns`
// columns `gutter` apart spread over the margin rectangles of `settings` (the masters keep
// no margins of their own: the flow takes the publication's); without settings one column
// and no gutter over an empty area.
void SetDefaultMasterColumnGuides(const DEFAULTSREC* settings, std::uint16_t columns,
                                  std::uint16_t gutter, MasterPageRecord* left,
                                  MasterPageRecord* right);

// A column boundary of a page side, as a hit on a column guide names it in its part word:
// the low byte the 1-based number of the column before the gutter (0: the first column's
// first edge; the count: the last column's second edge), bit 8 the right side, bit 9 the
// line grabbed is the next column's first edge. The gutter's two edges move together, each
// neighbouring column kept at least 240 wide (the area's edge beyond the first and the last).
struct ColumnBoundary {
    bool valid = false;
    int side = 0;
    bool runDown = false;
    std::int32_t index = 0;   // the column after the boundary
    std::int32_t at = 0;      // where the grabbed line lies now
    std::int32_t low = 0;     // where it may go
    std::int32_t high = 0;
};
[[nodiscard]] ColumnBoundary FindColumnBoundary(const PageRecord& page, std::uint16_t part,
                                                const ShortRect& area);
// Moves the boundary's edges by `offset` and marks the side's columns set by hand; false
// for an invalid boundary or no offset.
bool MoveColumnBoundary(PageRecord* page, const ColumnBoundary& b, std::int32_t offset);
// A press on a column boundary: tracked as an inverted line (interactive), or set to the
// event's page position (a plug-in command), clamped to the boundary's range; a change is
// one undo of the page record.
void DragColumnGuide(LayoutEvent* event, std::int16_t interactive, std::int16_t flag);
