// Lines, boxes, ellipses and polygons drawn with the graphics engine: the drawing procedures of
// the drawing-procedure table (and the polygon procedure), the engine shapes, paints and pens
// built from a page object, the polygon outline as a path, the outline points that text flows
// inside, and the stroked outline handed to PostScript output.
//
// Everything draws through the session's port (view/EngineSession.h), which the caller has
// bound to the drawing DC with the view's matrix. Engine coordinates are page units x 4096.
//
//   std::uint16_t result = DrawBoxOrEllipse(seg, &area);   // 0 = drawn
//
//   GPaintObject* fill = nullptr;                           // null: no fill
//   if (MakeFillPaint(EngineContext(), seg, &fill) == lc::kNoErr && fill) ... fill->Release();
#pragma once

#include "foundation/Geometry.h"
#include "platform/base/ErrCode.h"
#include "platform/gengine/GEngine.h"
#include "store/Segment.h"
#include "store/services/ViewServices.h"

#include <cstdint>
#include <vector>

// Page units to engine coordinates.
inline constexpr std::int32_t kEngineUnitsPerPageUnit = 4096;
// A line weight (1/64 page unit) to an engine pen width.
inline constexpr std::int32_t kPenWidthPerWeight = 64;

// The result of a drawing procedure that drew nothing because something failed.
inline constexpr std::uint16_t kShapeNotDrawn = 0xFFFF;

// ---- drawing procedures (SegDrawProc of store/Services.h; 0 = drawn) -----------------------

// A line (kind 3): its end points with the pen of its style, weight, colour and tint; nothing
// (0) with weight 0 or when its colour is not on the current output. A line's end points are
// page points already (transforming a line maps them), so no object matrix applies.
std::uint16_t DrawLineSegment(SEGMENT* seg, const ShortRect* area);
// A box (kind 4; rounded by its corner index) or an ellipse (kind 5): filled by its fill kind
// and stroked by its pen. A stroke or fill whose colour is not on the current output is left
// out; with neither on it nothing is drawn (0).
std::uint16_t DrawBoxOrEllipse(SEGMENT* seg, const ShortRect* area);
// A polygon (kind 12), filled and stroked as a box.
std::uint16_t DrawPolygonSegment(SEGMENT* seg, const ShortRect* area);

// ---- paths --------------------------------------------------------------------------------

// Adds the polygon's outline to `path` as one contour (engine coordinates): the given points
// (count of them) or, with points null, the stored points of an irregular polygon (its point
// list, store/PointLists.h), closed; a regular polygon is BuildRegularPolygon(sides, 1000.0,
// inset) fitted into the object's bounds (a transformed one's base rectangle). kErrRefused
// for a null argument or an object that is not a polygon; the store's code when the points
// cannot be read.
[[nodiscard]] lc::ErrCode BuildPolygonPath(const SEGMENT* seg, GPathTarget* path,
                                           const ShortPoint* points, std::int32_t count);

struct PolygonVertex {
    double x;
    double y;
};
// The vertices of a regular polygon about (0, 0) with y pointing down: none for fewer than 3
// sides; else for i = 0 .. sides - 1 the vertex at angle 2 pi i / sides + pi / sides + pi / 2
// on `radius`, and with 0 < inset < 1 an inner vertex after each at angle
// 2 pi (i + 1) / sides + pi / 2 on radius cos(pi / sides) (1 - inset) (a star).
[[nodiscard]] std::vector<PolygonVertex> RegularPolygonVertices(std::int32_t sides,
                                                                double radius, double inset);
// Adds RegularPolygonVertices as one closed contour of line segments to `path`, each vertex
// rounded to whole engine coordinates. Nothing for fewer than 3 sides (0); kErrRefused for
// a null path.
[[nodiscard]] lc::ErrCode BuildRegularPolygon(GPathTarget* path, std::int32_t sides,
                                              double radius, double inset);

// ---- engine objects of a page object -------------------------------------------------------

// The engine shape of a line, box, ellipse or polygon, in its own (untransformed) space: a
// box's rectangle or rounded rectangle, an ellipse, the polygon path, the line between its end
// points. kErrRefused for another kind or a null argument; the engine's code.
[[nodiscard]] lc::ErrCode MakeSegmentShape(GDrawContext* context, const SEGMENT* seg,
                                           GShape** shape);
// The object's own transform as an engine matrix (base space to page, engine coordinates),
// true when it has one; false (m untouched) when it has none or it cannot be read.
[[nodiscard]] bool GetSegEngineMatrix(const SEGMENT* seg, GMatrix* m);

// The fill paint of a box, ellipse or polygon from its fill kind, colour and tint: none (a
// null *paint and 0) for fill kind 0; the engine's code when the paint cannot be made.
[[nodiscard]] lc::ErrCode MakeFillPaint(GDrawContext* context, const SEGMENT* seg,
                                        GPaintObject** paint);

// The pen codes of MakeStrokePen. For a line, its orientation code (LineOrientation): the
// parts of a compound stroke as the line-style row lists them (0, 2; the first part to the left
// of the line's drawing direction) or mirrored (1: the line was drawn the other way). For the
// closed outlines (which run clockwise, so the first part is outside): 2 miter joins (boxes,
// polygons), 1 round joins (ellipses).
inline constexpr std::int32_t kPenPartsAsListed = 0;
inline constexpr std::int32_t kPenPartsMirrored = 1;
inline constexpr std::int32_t kPenPartsBox = 2;

// The pen of a line, box, ellipse or polygon: width weight x 64, the paint of its line colour
// and tint (a line's object colour, word 4 and tint word 224; the others' line colour word 40
// and tint word 44), with stroke option bit 1 (flag word 2) a gap paint of the colour pair's
// other colour, the style's end style, and a compound or dashed stroke as its line style
// asks. None (a null *pen and 0) with weight 0 or line colour 0 (no colour); the colour
// table's or the engine's code when a part cannot be made (nothing is kept).
[[nodiscard]] lc::ErrCode MakeStrokePen(GDrawContext* context, const SEGMENT* seg,
                                        std::int32_t orientation, GPenObject** pen);

// The orientation code of a line for MakeStrokePen: 0 slanted; horizontal: 1 when it runs
// right to left and is not flipped (byte 38) or runs left to right and is flipped, else 2;
// vertical likewise with byte 39 (downwards counting as left to right).
[[nodiscard]] std::int32_t LineOrientation(const SEGMENT* seg);

// The width of the polygon's stroked outline as the engine measures it, in line-weight units
// (1/64 page unit), at least 1; kept in the polygon's cache field at byte 60. 1 (and nothing
// stored) when the engine cannot measure it.
std::int32_t GetEngineStrokeWidth(SEGMENT* seg);

// The outline of a box, ellipse or polygon as PostScript output walks it (SegPathPointProc of
// store/services/ViewServices.h): MakeSegmentShape's contours through the object's transform,
// each quadratic curve raised to a cubic one. kErrRefused for a null argument or another kind;
// the engine's code, or the callback's nonzero answer, which stops the walk.
[[nodiscard]] lc::ErrCode EnumSegmentPath(const SEGMENT* seg, SegPathPointProc proc,
                                          void* context);

// ---- outlines -----------------------------------------------------------------------------

inline constexpr std::int32_t kMaxOutlinePoints = 768;

// The outline of a box, rounded box, ellipse or polygon as at most kMaxOutlinePoints page
// points, in order, for text to flow inside: a box's four corners (through its transform), a
// rounded box's quarter-circle corners and an ellipse's arcs sampled every 60 units, a
// polygon's engine outline flattened. With `inset` the outline is moved in by the line
// weight (weight / 64 units). `size` is the caller's size argument of the star rule. *count
// the number written; kErrRefused for a null argument or another kind.
[[nodiscard]] lc::ErrCode BuildOutlinePoints(const SEGMENT* seg, bool inset, std::int32_t size,
                                             ShortPoint* points, std::int32_t* count);

// Whether a star polygon's flattened outline is taken with the star flag (finer flattening
// near its sharp points): sides x inset above 400, or one of the steps of weight and size.
[[nodiscard]] bool StarOutlineFlag(std::int32_t sides, std::int32_t insetPercent,
                                   std::int32_t weight, std::int32_t size);

// The area the object's stroke covers, with the pen it is drawn with (a line as a two-point
// path), in engine coordinates of the object's own space (GetSegEngineMatrix maps it onto
// the page): what PostScript output writes for the stroke. kErrRefused without a stroke or
// for another kind; the engine's code.
[[nodiscard]] lc::ErrCode BuildStrokedShape(GDrawContext* context, const SEGMENT* seg,
                                            GShape** outline);
