// Regions bounded by outlines: the outlines' segments as a planar graph of edges whose two
// sides carry the tags of the outlines they lie inside, the merge of two such regions, and
// the writing of the faces that a tag mask selects as new closed contours.
//
//   PathRegion clip;                          // the current clipping outline, tag 1
//   PathRegion shape;                         // a graphic's outline, tag 2
//   lc::ErrCode err = clip.Build(*clipPath, 1, FillRule::NonZero, CurveMode::Straighten);
//   if (err == lc::kNoErr)
//       err = shape.Build(*shapePath, 2, FillRule::NonZero, CurveMode::Straighten);
//   if (err == lc::kNoErr)
//       err = clip.Merge(shape);              // shape is left empty
//   if (err == lc::kNoErr)
//       err = clip.Output(*newClipPath, 3);   // what lies inside both
//
// Coordinates are Real (16.16). A problem met on the way (a vertex with too many edges, a
// face that cannot be walked, a point that no probe can place) does not stop the work: it is
// reported to the graphics engine's session (lc::GetEngineSession) with class
// kGErrClassGeometry and one of the codes below, and the region goes on with what it has.
// Before descending into the contours nested in a contour the session is asked for its
// state, and an abort pending skips the nested ones. Without a session nothing is reported
// and nothing is interrupted.
//
// A region is built (Build, or AddSegment and CloseContour followed by
// RemoveSelfIntersections, BuildContours and Classify), optionally merged with another,
// written out any number of times with different masks, and cleared. Its contours are made
// when they are first needed and dropped by classification, merging and clearing.
#pragma once

#include "foundation/CurveSeg.h"
#include "foundation/Geometry.h"

#include "platform/base/ErrCode.h"
#include "platform/gengine/GEngine.h"

#include <cstdint>
#include <memory>

class PathEdge;
class PathContour;

// How the inside of a self-overlapping outline is decided.
enum class FillRule : std::uint8_t {
    EvenOdd,   // inside where a ray from the point crosses the outline an odd number of times
    NonZero,   // inside where the outline winds around the point at all
};

// Whether a region keeps its curves exactly. Straighten turns curves that are nearly lines
// into lines and removes the self-crossings of the outline; Keep does neither.
enum class CurveMode : std::uint8_t { Straighten, Keep };

// The codes of the session reports, all with class kGErrClassGeometry (263).
//   kRegionErrVertexFull       more than 25 edge ends would meet at one vertex; not joined
//   kRegionErrRingTooLong      a vertex ring longer than 24 steps; left as it is
//   kRegionErrFaceWalk         a face walk met a face already walked; no contour for it
//   kRegionErrContainment      no probe could tell whether one contour lies in another
//   kRegionErrOutputWalk       a contour being written met a face already written
//   kRegionErrClassification   no probe could tell whether a face lies inside the outline
inline constexpr std::uint32_t kRegionErrVertexFull = 0x801F00F8;
inline constexpr std::uint32_t kRegionErrRingTooLong = 0x801F00FF;
inline constexpr std::uint32_t kRegionErrFaceWalk = 0x801F02C5;
inline constexpr std::uint32_t kRegionErrContainment = 0x801F031A;
inline constexpr std::uint32_t kRegionErrOutputWalk = 0x801F0356;
inline constexpr std::uint32_t kRegionErrClassification = 0x801F05F4;
// A source contour that made no edge: it never got more than 1040 from its start (a contour
// of zero length, or one point repeated).
inline constexpr std::uint32_t kRegionErrEmptyContour = 0x801F0010;
// A segment with a point beyond +-kMaxRegionCoordinate, dropped: the region's measures of
// such outlines would not fit in a Real.
inline constexpr std::uint32_t kRegionErrCoordinateRange = 0x801F0011;
// With class kGErrClassWorkspace (262): the region reached kMaxRegionEdges edges or memory
// ran out; edges that would have been made are missing.
inline constexpr std::uint32_t kRegionErrWorkspace = 0x8029004E;

// The largest coordinate of any point of a region's segments, 8191.0: the extent of a region
// then fits a Real, and a probe ray across the whole region ends inside the Real range.
inline constexpr Real kMaxRegionCoordinate = 0x1FFF0000;
// The most edges one region makes. Merging, removing self-crossings and resolving take time
// that grows with the square of the edge count (pieces made by cuts included), so the count
// is bounded rather than the memory: two full regions merge in seconds, not minutes.
inline constexpr std::int32_t kMaxRegionEdges = 16384;

class PathRegion {
public:
    PathRegion();
    ~PathRegion();
    PathRegion(const PathRegion&) = delete;
    PathRegion& operator=(const PathRegion&) = delete;

    // Empties the region, then adds every contour of source (each segment straightened first
    // unless curves are kept), removes the self-crossings unless curves are kept, and marks
    // the side of every edge that lies inside the outline by `rule` with `tag`. The source's
    // iterator is released before returning. A source that gives no iterator gives its code
    // and leaves the region empty; kErrNoMemory (reported as kRegionErrWorkspace) leaves what
    // was built before memory ran out.
    [[nodiscard]] lc::ErrCode Build(GPathSource& source, std::uint16_t tag, FillRule rule,
                                    CurveMode curves);

    // Adds a segment to the contour in progress, its two sides tagged with tags0 (left, the
    // side at +pi/2 from its direction) and tags1: the segment borders the regions of those
    // tags, and each tag is on the side that lies inside its region. A start more than 1040
    // from where the contour stands (the end of its last edge, or the start of its first
    // segment) is first bridged by a line. A segment no longer than 1024 (ChordLength)
    // makes no edge, and one with a point beyond kMaxRegionCoordinate is dropped and
    // reported. kErrNoMemory when an
    // edge could not be made (reported as kRegionErrWorkspace); the region is consistent then.
    [[nodiscard]] lc::ErrCode AddSegment(const CurveSeg& segment, std::uint16_t tags0,
                                         std::uint16_t tags1);
    // Ends the contour in progress: its last edge is joined to its first, with a closing line
    // unless the two points are within 127 of each other. A contour that made no edge is
    // reported as kRegionErrEmptyContour. kErrNoMemory as for AddSegment.
    [[nodiscard]] lc::ErrCode CloseContour();

    // Splits the edges where they cross each other, merges the edges that run together and
    // orders the edges around every vertex. kErrNoMemory when a split could not be made; the
    // crossings found until then are resolved.
    [[nodiscard]] lc::ErrCode RemoveSelfIntersections();
    // Walks every face of the graph into a contour, dropping faces smaller than 2048 across.
    // kErrNoMemory when a contour could not be made; the ones made are kept.
    [[nodiscard]] lc::ErrCode BuildContours();
    // Decides for each contour whether its face lies inside the region's outline by `rule`,
    // tags every side on the face's border with `tag` if it does, and drops the contours.
    // Every edge then borders the region of `tag`. Edges that were merged because they run
    // together count as often as the segments they stand for.
    void Classify(std::uint16_t tag, FillRule rule);

    // Joins the edges of other into this region, split where they cross these and merged
    // where they run together with these, so that each side keeps the tags of both. other is
    // left empty. Merging a region with itself gives kErrRefused and changes nothing.
    // kErrNoMemory when a split could not be made; the merge is completed without it.
    [[nodiscard]] lc::ErrCode Merge(PathRegion& other);

    // Writes to target, as closed contours, the faces that lie inside exactly the regions
    // whose tags make up mask (3: inside the regions of tags 1 and 2 and no other), each
    // with the face on the left of its direction: the borders of a face run counterclockwise
    // with y up, those of its holes clockwise. A target's failure stops the writing and is
    // the result; the contours written before it stay on the target. An abort pending in the
    // session skips the nested faces of this output only.
    [[nodiscard]] lc::ErrCode Output(GPathTarget& target, std::uint16_t mask);

    // Frees every edge and contour; the region is as new.
    void Clear();

    // The bounds of all edges (each segment's bounds grown by 256), empty for an empty
    // region.
    [[nodiscard]] const LongRect& Bounds() const { return m_bounds; }

private:
    friend class PathEdge;

    // A new edge with the given segment and tags in the edge list after `after` (at the end
    // for null), its links on its own ends; null when the region holds kMaxRegionEdges edges
    // or memory is out, both reported.
    [[nodiscard]] PathEdge* NewEdge(PathEdge* after, const CurveSeg& segment,
                                    std::uint16_t tags0, std::uint16_t tags1);
    // An edge for the contour in progress, joined to its last edge.
    [[nodiscard]] lc::ErrCode AddEdge(const CurveSeg& segment, std::uint16_t tags0,
                                      std::uint16_t tags1);
    void Resolve();
    // Both false when an abort pending stopped a descent, leaving contours too high up.
    bool Nest();
    bool InsertContour(std::unique_ptr<PathContour> contour);
    void FreeContours();
    void ClearVisited();
    void ResetContourInProgress();
    [[nodiscard]] Real Extent() const;

    // The edge list, which owns the edges through their next links.
    std::unique_ptr<PathEdge> m_edges;
    PathEdge* m_lastInList = nullptr;
    std::int32_t m_edgeCount = 0;
    // The contour list, or once nested the top level of the contour tree.
    std::unique_ptr<PathContour> m_contours;
    bool m_nested = false;
    // The contour in progress: its first and last edge, and the point it started from.
    PathEdge* m_firstEdge = nullptr;
    PathEdge* m_lastEdge = nullptr;
    FixPoint m_contourStart{};
    bool m_contourStarted = false;
    LongRect m_bounds;
};
