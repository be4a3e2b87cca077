// Text wrap contours: the wrap area of a text block (its text area with the outlines of the
// objects that push its text taken out), the contour operations that build it, and the free
// horizontal stretches of the stored area at one height, which line composition intersects
// into the free intervals of a line band (compose/FreeIntervals.h).
//
// ---- The stored wrap area ------------------------------------------------------------------
// A text block's wrap list (SEGMENT bytes 44-45 of the text block, copied into bytes 16-17 of
// its StoryBlockRecord) is a point list of record type 17: {x, y} per record, in twips
// relative to the top-left corner of the block's text area (the untransformed block rectangle).
// It holds one or more closed contours one after the other; each contour but the last ends
// with the separator record {-32768, -32768} (WrapContourEnd), a value no clipped coordinate
// takes. A contour is closed implicitly (its last point joins its first).
//
// A row point is free when the winding sum of the contours there is positive: walking an edge
// downwards (y growing) counts +1 to the points right of it, upwards -1. The writer keeps two
// orientations:
//   - the text area (the first contour: the block rectangle, or what is left of it above an
//     object that stops the text) runs down its left side: top-left, bottom-left,
//     bottom-right, top-right;
//   - every obstacle (an object's outline clipped to the text area) runs the other way.
// So a point is free exactly when it lies inside the text area and inside no obstacle,
// however the obstacles overlap each other. A list without separators is one contour.
//
// The stretches at a height y are those of the twip row [y, y + 1): an edge counts on that row
// when its upper end is at or above y and its lower end below it, so a line band touching an
// obstacle's top or bottom edge stays free, and one lying over it is not.
//
//   WrapWorkRecord work{};
//   InitWrapWork(&work, width, height);
//   WrapObstacle box = WrapObstacleFromRect({100, 200, 900, 600});
//   if (!SkipWrapObstacle(&work, box)) lc::IgnoreCode(ClipWrapRegionAround(&work, box, 4), "");
//   std::int16_t listId = -1;
//   if (work.changed) err = FinishWrapRegion(&work, store, &listId);
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/store/Store.h"
#include "store/PubContext.h"

#include <cstdint>
#include <vector>

inline constexpr std::int16_t kWrapSeparatorCoord = -32768;
// The record between two contours of a wrap list: {kWrapSeparatorCoord, kWrapSeparatorCoord}.
[[nodiscard]] ShortPoint WrapContourEnd();
[[nodiscard]] inline bool IsWrapContourEnd(const ShortPoint& p)
{
    return p.h == kWrapSeparatorCoord && p.v == kWrapSeparatorCoord;
}
// The most obstacle contours one block's area keeps, and the most crossings of one outline
// with the text area that a trace follows.
inline constexpr int kMaxWrapContours = 16;
inline constexpr int kMaxWrapCrossings = 30;
// The most stretches one height yields.
inline constexpr int kMaxWrapStretches = 16;
// "No point appended yet" in a work record's last point.
inline constexpr std::int16_t kNoLastPoint = -32768;   // 0x8000

// A point of an outline in block coordinates, 32-bit so that an object far from the block
// keeps its shape until it is clipped.
struct WrapPoint {
    std::int32_t x;
    std::int32_t y;
    friend bool operator==(const WrapPoint&, const WrapPoint&) = default;
};
using WrapOutline = std::vector<WrapPoint>;

// One wrapping object as the block sees it: its standoff outline, closed, in the block's
// coordinates, and the outline's bounds.
struct WrapObstacle {
    WrapOutline outline;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// One obstacle contour of a block: its offset from the block's left edge (the least x of its
// points) and its points, in the obstacle orientation. The work record keeps them in order of
// that offset.
struct WrapContourEntry {
    std::int16_t offset;
    std::vector<ShortPoint> points;
};

// The working state of one block's wrap computation.
struct WrapWorkRecord {
    lc::ErrCode error = lc::kNoErr;     // the first failure; later steps do nothing
    std::int16_t width = 0;             // the block's text area
    std::int16_t height = 0;
    std::int16_t areaBottom = 0;        // the text area runs from 0 to here (0: nothing left)
    std::vector<WrapContourEntry> contours;
    bool changed = false;               // the area differs from the plain block rectangle
    std::int16_t depthLimit = 0;        // where the wrap stops the block's text; 0 none
    ShortPoint last{kNoLastPoint, kNoLastPoint};   // the last point appended
};

// ---- Contour operations --------------------------------------------------------------------

// Appends (x, y) unless it equals *last; *last becomes (x, y) either way.
void AppendPointIfNew(std::vector<ShortPoint>* points, std::int16_t x, std::int16_t y,
                      ShortPoint* last);

// x of edge a-b at height y: a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), rounded to nearest
// (halves away from zero). kErrRefused for a horizontal edge, *x untouched.
[[nodiscard]] lc::ErrCode EdgeXAtY(WrapPoint a, WrapPoint b, std::int32_t y, std::int32_t* x);

// The sign of the cross product (q - p) x (r - p): 2 positive, 1 negative, 0 collinear or q
// equal to r.
[[nodiscard]] std::int16_t TurnDirection(WrapPoint p, WrapPoint q, WrapPoint r);

// The outcode of edge a-b against the band [top, bottom]: a gives 1 above, 2 inside, 4 below;
// b gives 16, 32, 64; the sum names the case (17, 18, 20, 33, 34, 36, 65, 66, 68).
inline constexpr std::uint8_t kBandAbove = 1;
inline constexpr std::uint8_t kBandInside = 2;
inline constexpr std::uint8_t kBandBelow = 4;
[[nodiscard]] std::uint8_t ClassifyEdgeInBand(WrapPoint a, WrapPoint b, std::int32_t top,
                                              std::int32_t bottom);

// The part of a closed outline inside the band [top, bottom], as one closed contour walked in
// the outline's direction: the points inside the band, the crossings with the band's edges, and
// where the outline runs outside the band, its path along the band's edge. Empty when the
// outline never reaches into the band. Repeated and collinear points are left out.
[[nodiscard]] std::vector<WrapPoint> ClipOutlineToBand(const WrapOutline& outline,
                                                       std::int32_t top, std::int32_t bottom);

// The parts of a closed outline inside the rectangle [left, right] x [top, bottom], as closed
// contours in the orientation of the text area: the outline followed from each crossing into
// the rectangle to the next crossing out, and on along the rectangle's edge to the next
// crossing in. Only the first kMaxWrapCrossings crossings along the outline are followed. An
// outline that never crosses gives itself when it lies inside, the rectangle when it
// surrounds it, and nothing otherwise.
[[nodiscard]] std::vector<std::vector<WrapPoint>> TraceOutlineInRect(const WrapOutline& outline,
                                                                     std::int32_t left,
                                                                     std::int32_t top,
                                                                     std::int32_t right,
                                                                     std::int32_t bottom);

// The outline of a rectangle (a standoff rectangle in block coordinates) as an obstacle.
[[nodiscard]] WrapObstacle WrapObstacleFromRect(std::int32_t left, std::int32_t top,
                                                std::int32_t right, std::int32_t bottom);
// An obstacle from outline points; its bounds from the points (all 0 for no points).
[[nodiscard]] WrapObstacle WrapObstacleFromOutline(WrapOutline outline);

// ---- The block's wrap area -----------------------------------------------------------------

// A fresh work record for a text area of width x height: the whole rectangle, unchanged.
void InitWrapWork(WrapWorkRecord* work, std::int16_t width, std::int16_t height);

// Lowers the work record's depth limit for an object that stops the text (wrap kind 2) and
// lies across the block's width: the limit becomes the object's top (at least 0), unless a
// smaller limit is set already. Other kinds and narrower objects leave the limit.
void LowerDepthForJumpWrap(WrapWorkRecord* work, const WrapObstacle& obstacle,
                           std::uint8_t kind);

// True when the object cannot clip what is left of the area: it lies wholly above, below, left
// or right of it (touching counts as apart), or at or below the depth at which the text
// already stops, or the area is used up. For an object that stops the text (text-flow mode 2)
// it lowers the depth limit first (LowerDepthForJumpWrap).
[[nodiscard]] bool SkipWrapObstacle(WrapWorkRecord* work, const WrapObstacle& obstacle,
                                    std::uint8_t flowMode);

// Text-flow mode 1: the text jumps over the object: the rows from its top to its bottom are
// taken out across the whole width.
[[nodiscard]] lc::ErrCode ClipWrapRegionMode1(WrapWorkRecord* work, const WrapObstacle& obstacle);
// Text-flow mode 2: the text stops at the object: the area ends at its top.
[[nodiscard]] lc::ErrCode ClipWrapRegionMode2(WrapWorkRecord* work, const WrapObstacle& obstacle);
// Text-flow modes 4 and 8 (`flag`): the text runs around the object: its outline, clipped to
// the area, becomes an obstacle contour (AddWrapContour).
[[nodiscard]] lc::ErrCode ClipWrapRegionAround(WrapWorkRecord* work,
                                               const WrapObstacle& obstacle, std::uint8_t flag);
// Adds the part of the obstacle's outline inside the text area as obstacle contours: the band
// walk (ClipOutlineToBand) when the object starts above the area and ends below it, else the
// trace (TraceOutlineInRect). A block holding kMaxWrapContours contours already takes no more:
// its text then stops at the object's top instead (the depth limit), so that no text runs over
// an object it cannot wrap around. kNoErr also when nothing is added.
[[nodiscard]] lc::ErrCode AddWrapContour(WrapWorkRecord* work, const WrapObstacle& obstacle);

// The points of the area in the stored form (see the top of this file); empty when nothing of
// the area is left.
[[nodiscard]] std::vector<ShortPoint> WrapRegionPoints(const WrapWorkRecord& work);
// The top of what is left of the area: the first height with a free stretch at least
// minWidth wide; the area's height when there is none.
[[nodiscard]] std::int16_t WrapRegionTop(const WrapWorkRecord& work, std::int16_t minWidth);

// Writes the area into a new point list of `store` (WrapRegionPoints); its id in *listId.
// With no points left the list holds the one separator record (a list with no stretch
// anywhere). On failure nothing is left in the store, *listId is -1 and the work record keeps
// the code. A work record holding a failure answers it at once.
[[nodiscard]] lc::ErrCode FinishWrapRegion(WrapWorkRecord* work, HSTORE store,
                                           std::int16_t* listId);

// ---- Reading a stored area -----------------------------------------------------------------

// The free stretches at height y (the twip row [y, y + 1)) of the area in `list`: *count pairs
// {left, right} in stretches (it must hold 2 * kMaxWrapStretches values), ascending, touching
// stretches joined, each at least minWidth wide; the leftmost kMaxWrapStretches are kept.
// kErrRefused for a null output or list (nothing written); kErrStoreWrongType for a list that
// is not a point list; store codes pass up with *count 0. `ctx` is not read (the list is open).
[[nodiscard]] lc::ErrCode BandFreeStretches(const PUBCONTEXT* ctx, HSTORELIST list,
                                            std::int16_t y, std::int16_t minWidth,
                                            std::int16_t* count, std::int16_t* stretches);
// The same over points in memory (the stored form).
void FreeStretchesOfPoints(const std::vector<ShortPoint>& points, std::int32_t y,
                           std::int32_t minWidth, std::int16_t* count, std::int16_t* stretches);
