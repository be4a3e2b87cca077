// The trapping pass of a PostScript page: each shape a page writes is first compared with the
// shapes written beneath it, and where its outline lies over a shape of another colour a thin
// trap is stroked along that part of the outline, in a colour mixed from the two, before the
// shape itself. The pass runs when the publication's ink setup turns trapping on (bit 0 of its
// option word) and the job is not a composite sent to a printer.
//
//   if (IsTrappingActive(record)) { BeginTrapPage(spotsAsProcess); TrapPageBackground(page); }
//   err = TrapSegmentPS(seg);          // before each object is written
//   ClearTrapObjects(); EndTrapPage();
//
// Coordinates are page units; shapes are areas in 1/4096 of a page unit.
#pragma once

#include "postscript/TrapColours.h"

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/gengine/TrapRegions.h"
#include "print/PrintRecord.h"
#include "store/Segment.h"

#include <cstdint>

// Bit 0 of the ink setup's option word (postscript/TrapSettings.h: trappingOn).
inline constexpr std::uint16_t kTrappingOn = 0x0001;

// Trap object kinds.
inline constexpr std::int16_t kTrapFilledRect = 1;
inline constexpr std::int16_t kTrapFilledOval = 3;
inline constexpr std::int16_t kTrapFilledPolygon = 4;
inline constexpr std::int16_t kTrapLine = 6;
inline constexpr std::int16_t kTrapStrokedRect = 7;
inline constexpr std::int16_t kTrapStrokedShape = 11;
inline constexpr std::int16_t kTrapOpaque = 13;   // hides what lies beneath; never trapped
inline constexpr std::int16_t kTrapPage = 14;

// Whether pages of this job get traps: trapping on in the current publication and the job not
// a composite sent to a printer.
[[nodiscard]] bool IsTrappingActive(const PRINTREC& record);

// The settings of the current publication as the pass uses them.
[[nodiscard]] TrapLimits CurrentTrapLimits();

// One object as the pass keeps it.
struct TrapShape {
    std::int16_t kind = 0;
    std::uint16_t color = 0;     // colour index
    std::int16_t percent = 100;  // of the colour
    bool overprint = false;
    float bounds[4] = {};        // left, top, right, bottom
    TrapArea area;               // what it paints
};

// The trap state of a page; kErrMemory when it cannot be had.
[[nodiscard]] lc::ErrCode BeginTrapPage(bool spotsAsProcess);
void EndTrapPage();
[[nodiscard]] bool IsTrapPageOpen();
// The page itself as the lowest object (paper); the list emptied first.
void TrapPageBackground(const ShortRect& page);
void ClearTrapObjects();

// The traps of `object` against the objects beneath it; -1 (nothing written) when it
// overprints; the channel's code.
[[nodiscard]] lc::ErrCode TrapObject(const TrapShape& object);
// The object on top of the page's list.
void AddTrapObject(TrapShape object);

// A line, box, ellipse or polygon: its fill and its stroke trapped and added; a placed
// graphic or picture added as opaque. Nothing while no trap page is open. The colour
// service's, the view's or the channel's code.
[[nodiscard]] lc::ErrCode TrapSegmentPS(const SEGMENT& seg);

// The area's contours as "newpath", "x y @m65", "x y @l65" and "@cp65" lines.
[[nodiscard]] lc::ErrCode WriteTrapPath(const TrapArea& area);
// A trap colour line: "c m y k (name) tint _process h`65" (or "_spot").
[[nodiscard]] lc::ErrCode WriteTrapColour(const PSColorSpec& colour);
