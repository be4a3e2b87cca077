// Used only inside platform/gengine: the engine's shapes, pens and paints as the port and the
// outline maker see them, and the geometry both work on.
//
// A shape's outline is an immutable ShapeGeometry, shared by the shape and by the outlines
// made from it. Everything works on its flattened contours (Flatten): drawing flattens it
// within a quarter of a device pixel, the iterator and stroked outlines by the shape's own
// flatness.
#pragma once

#include "platform/gengine/EngineInternal.h"

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lc::gengine {

// Engine coordinates as doubles, for geometry that is cut or offset.
struct DPoint {
    double x;
    double y;
};

// A flattened contour: its corners in order, no two in a row equal; a closed contour's last
// corner joins its first (and is not repeated).
struct FlatContour {
    std::vector<DPoint> points;
    bool closed = false;
};

// The default flatness: 1/4 of a page unit.
inline constexpr std::int32_t kDefaultFlatness = 1024;

struct ShapeGeometry {
    std::int32_t kind = 0;
    GRect rect{};           // rect, round rect, ellipse: normalised
    double rx = 0;          // round rect: corner radii, held to half the sides
    double ry = 0;
    GPoint from{};          // line
    GPoint to{};
    // A path's contours as they were given; closed joins each contour's end to its start.
    std::vector<std::vector<GSegment>> path;
    bool closed = false;
    // An outline's contours (always closed).
    std::vector<std::vector<GPoint>> outline;
};

// Whether the shape's contours enclose an area (what a fill fills): all kinds but lines and
// open paths.
[[nodiscard]] bool IsFillable(const ShapeGeometry& g);

// The bounds of the outline, engine coordinates.
[[nodiscard]] GRect GetGeometryBounds(const ShapeGeometry& g);

// The outline as flattened contours, no point more than `tolerance` engine coordinates off the
// true outline. kErrNoMemory (out is then cleared).
[[nodiscard]] ErrCode Flatten(const ShapeGeometry& g, double tolerance,
                              std::vector<FlatContour>* out);

// Offsets a flattened contour by `distance` engine coordinates to the right of its direction
// (negative: to the left, outwards for the engine's own clockwise shapes). Corners on the
// outside of a turn are joined as `join` says (a miter up to `miterLimit` times the distance,
// else a bevel; round arcs within `tolerance`); an open contour's ends move square to it.
void OffsetContour(const FlatContour& in, double distance, std::int32_t join, double miterLimit,
                   double tolerance, FlatContour* out);
// The same with the unit directions of the contour's edges given (GetDirections), the corners
// into *points.
void OffsetContour(const FlatContour& in, const std::vector<DPoint>& directions, double distance,
                   std::int32_t join, double miterLimit, double tolerance,
                   std::vector<DPoint>* points);
// The unit direction of each edge of the contour, from corner i to the next one (the last
// one back to the first), and when asked the length of them all.
void GetDirections(const FlatContour& in, std::vector<DPoint>* directions,
                   double* perimeter = nullptr);

// Cuts a contour into its dashes (open pieces), the lengths alternately dash and gap, starting
// `phase` into the pattern; the pattern restarts with each contour. Each piece goes to the
// cutter's sink as it is cut (in the cutter's own reused contour). False when the cutter has
// passed more than kMaxDashPieces in all.
inline constexpr std::size_t kMaxDashPieces = 50000;
struct DashCutter {
    void (*sink)(const FlatContour& piece, void* context) = nullptr;
    void* context = nullptr;
    std::size_t pieces = 0;
    FlatContour piece;
};
[[nodiscard]] bool CutDashes(const FlatContour& c, const double* lengths, std::int32_t count,
                             double phase, DashCutter& cutter);

class EngineShape final : public GShape {
public:
    // A new shape of the geometry in *shape; kErrNoMemory (then *shape is null).
    [[nodiscard]] static ErrCode New(std::shared_ptr<const ShapeGeometry> geometry,
                                     GShape** shape);
    // A new geometry block (not make_shared: see Engine.cpp), kErrNoMemory.
    [[nodiscard]] static ErrCode NewGeometry(std::shared_ptr<ShapeGeometry>* geometry);

    void Release() override { delete this; }
    std::int32_t Kind() override { return m_geometry->kind; }
    void GetBounds(GRect* bounds) override;
    void SetFlatness(std::int32_t tolerance) override;
    ErrCode NewIterator(GContourIterator** iterator) override;

    [[nodiscard]] const std::shared_ptr<const ShapeGeometry>& Geometry() const
    {
        return m_geometry;
    }
    [[nodiscard]] double Tolerance() const { return m_tolerance; }

private:
    explicit EngineShape(std::shared_ptr<const ShapeGeometry> geometry)
        : m_geometry(std::move(geometry))
    {
    }

    std::shared_ptr<const ShapeGeometry> m_geometry;
    double m_tolerance = kDefaultFlatness;
};

// Shapes, pens and paints reach the port through the abstract interface; every one of them
// was made by this engine.
inline EngineShape* AsEngineShape(GShape* shape) { return static_cast<EngineShape*>(shape); }

struct RasterSource;

class EnginePaint final : public GPaintObject {
public:
    // A solid paint (rows null) or an 8 x 8 pattern; kErrNoMemory.
    [[nodiscard]] static ErrCode New(std::uint32_t foreground, const std::uint8_t* rows,
                                     std::uint32_t background, GPaintObject** paint);

    void Release() override { Unref(); }
    void AddRef() { ++m_refs; }
    void Unref();

    // The paint as pixels of a cairo image surface.
    void GetSource(RasterSource* source) const;

private:
    EnginePaint() = default;
    ~EnginePaint() = default;

    std::uint32_t m_color = 0;
    bool m_pattern = false;
    std::uint32_t m_tile[64] = {};  // a pattern's pixels, row by row
    int m_refs = 1;
};

inline EnginePaint* AsEnginePaint(GPaintObject* paint) { return static_cast<EnginePaint*>(paint); }

// What a pen strokes with: the pen's settings, read by the stroker.
struct PenSpec {
    std::int32_t width = 0;
    std::int32_t cap = kGCapButt;
    std::int32_t join = kGJoinMiter;
    double miterLimit = 10.0;
    EnginePaint* paint = nullptr;
    EnginePaint* gapPaint = nullptr;
    std::int32_t dashCount = 0;
    double dashes[kGMaxDashes] = {};  // multiples of the width
    double dashPhase = 0;
    std::int32_t partCount = 0;        // 0: a single stroke
    GStrokePart parts[kGMaxStrokeParts] = {};
};

class EnginePen final : public GPenObject {
public:
    // A new pen in *pen; kErrNoMemory.
    [[nodiscard]] static ErrCode New(GPenObject** pen);

    void Release() override { delete this; }
    void SetWidth(std::int32_t width) override { m_spec.width = width < 0 ? 0 : width; }
    std::int32_t Width() override { return m_spec.width; }
    void SetCapsAndJoin(std::int32_t cap, std::int32_t join) override;
    void SetMiterLimit(GReal limit) override;
    void SetPaint(GPaintObject* paint) override { Hold(&m_spec.paint, paint); }
    void SetGapPaint(GPaintObject* paint) override { Hold(&m_spec.gapPaint, paint); }
    ErrCode SetDash(const GReal* lengths, std::int32_t count, GReal phase) override;
    ErrCode SetCompound(const GStrokePart* parts, std::int32_t count) override;

    [[nodiscard]] const PenSpec& Spec() const { return m_spec; }

private:
    EnginePen() = default;
    ~EnginePen();
    static void Hold(EnginePaint** slot, GPaintObject* paint);

    PenSpec m_spec;
};

inline EnginePen* AsEnginePen(GPenObject* pen) { return static_cast<EnginePen*>(pen); }

struct RasterTarget;
class RasterClip;
class EdgeList;

// Fills the shape with `fill` (when not null and the shape has an area) and strokes it with
// `pen` (when not null) into the target's pixels inside the clip, the shape mapped by
// `toSurface`; grows *drawn by the pixels painted. `edges` is working space. kErrNoMemory,
// kGErrBadGeometry (more dashes than can be cut).
[[nodiscard]] ErrCode PaintShape(const RasterTarget& target, const RasterClip& clip,
                                 const ShapeGeometry& g, const cairo_matrix_t& toSurface,
                                 const EnginePaint* fill, const PenSpec* pen, EdgeList& edges,
                                 GRect* drawn);

// How far a flattened curve may stray from the true one, in device pixels: well inside a
// pixel, so aliased edges land where the exact curve would put them.
inline constexpr double kDeviceFlatness = 0.25;

// How far the matrix stretches a unit length at most (the longer of its columns).
[[nodiscard]] double GetStretch(const cairo_matrix_t& m);

// The flattened contours of the shape mapped to device pixels by `toDevice`, flattened finely
// enough for drawing and no coarser than `tolerance` engine coordinates. kErrNoMemory.
[[nodiscard]] ErrCode FlattenToDevice(const ShapeGeometry& g, double tolerance,
                                      const cairo_matrix_t& toDevice,
                                      std::vector<FlatContour>* out);

// The area the pen's stroke covers (with fill, the shape's own area too) as closed contours:
// outer contours clockwise on the page, holes the other way. kErrNoMemory, kGErrBadGeometry.
[[nodiscard]] ErrCode MakeStrokedOutline(const ShapeGeometry& g, double tolerance,
                                         const PenSpec& pen, bool fill,
                                         std::vector<std::vector<GPoint>>* out);

}  // namespace lc::gengine
