#include "platform/gengine/EngineObjects.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <new>

// Stroked outlines: the area a pen's stroke covers, as polygons. Each compound part offsets
// the flattened outline by its offset (the same corner offsetting the drawing uses), cuts it
// into dashes, and widens it by half its width with Clipper's offsetting; the parts (and with
// a fill the shape's own area) are then united under the non-zero rule. Engine coordinates
// are Clipper's integer coordinates as they are.
namespace lc::gengine {
namespace {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

constexpr double kFix = 65536.0;

struct TooManyDashes {};

IntPoint ToInt(const DPoint& p) { return IntPoint(std::llround(p.x), std::llround(p.y)); }

Path ToPath(const std::vector<DPoint>& points)
{
    Path path;
    path.reserve(points.size());
    for (const DPoint& p : points)
        path.push_back(ToInt(p));
    return path;
}

ClipperLib::JoinType ClipperJoin(std::int32_t join)
{
    switch (join) {
    case kGJoinRound:
        return ClipperLib::jtRound;
    case kGJoinBevel:
        return ClipperLib::jtSquare;  // the nearest Clipper has
    default:
        return ClipperLib::jtMiter;
    }
}

ClipperLib::EndType ClipperEnd(std::int32_t cap)
{
    switch (cap) {
    case kGCapRound:
        return ClipperLib::etOpenRound;
    case kGCapSquare:
        return ClipperLib::etOpenSquare;
    default:
        return ClipperLib::etOpenButt;
    }
}

std::int32_t ToInt32(cInt v)
{
    return static_cast<std::int32_t>(
        std::clamp<cInt>(v, static_cast<cInt>(INT32_MIN), static_cast<cInt>(INT32_MAX)));
}

void StrokeArea(const std::vector<FlatContour>& flat, const PenSpec& pen, double tolerance,
                Paths* area)
{
    const double width = pen.width;
    static constexpr GStrokePart kSingle{0, 0x10000};
    const GStrokePart* parts = pen.partCount > 1 ? pen.parts : &kSingle;
    const std::int32_t partCount = pen.partCount > 1 ? pen.partCount : 1;
    double dashes[kGMaxDashes];
    for (std::int32_t i = 0; i < pen.dashCount; ++i)
        dashes[i] = pen.dashes[i] * width;
    // Clipper's miter limit counts in half widths too, but goes no lower than 2.
    ClipperLib::ClipperOffset offsetter(std::max(pen.miterLimit, 2.0), std::max(tolerance, 1.0));
    const ClipperLib::JoinType join = ClipperJoin(pen.join);
    const ClipperLib::EndType openEnd = ClipperEnd(pen.cap);
    FlatContour moved;
    DashCutter cutter;
    for (std::int32_t p = 0; p < partCount; ++p) {
        offsetter.Clear();
        const double offset = parts[p].offset / kFix * width;
        for (const FlatContour& c : flat) {
            OffsetContour(c, offset, kGJoinMiter, pen.miterLimit, tolerance, &moved);
            if (pen.dashCount > 0) {
                struct Adder {
                    ClipperLib::ClipperOffset* offsetter;
                    ClipperLib::JoinType join;
                    ClipperLib::EndType end;
                } adder{&offsetter, join, openEnd};
                cutter.context = &adder;
                cutter.sink = [](const FlatContour& piece, void* context) {
                    auto* a = static_cast<Adder*>(context);
                    a->offsetter->AddPath(ToPath(piece.points), a->join, a->end);
                };
                if (!CutDashes(moved, dashes, pen.dashCount, pen.dashPhase * width, cutter))
                    throw TooManyDashes{};
            } else {
                offsetter.AddPath(ToPath(moved.points), join,
                                  moved.closed ? ClipperLib::etClosedLine : openEnd);
            }
        }
        Paths band;
        offsetter.Execute(band, parts[p].width / kFix * width / 2);
        area->insert(area->end(), band.begin(), band.end());
    }
}

// The area the pen's stroke covers (and the contours' own with fill), united. Throws
// bad_alloc, TooManyDashes, or Clipper's range error.
void StrokedArea(const ShapeGeometry& g, const std::vector<FlatContour>& flat, const PenSpec& pen,
                 double tolerance, bool fill, Paths* united)
{
    Paths area;
    // A pen of width 0 draws one device pixel at any scale: it covers no area of its own.
    if (pen.width > 0)
        StrokeArea(flat, pen, tolerance, &area);
    if (fill && IsFillable(g))
        for (const FlatContour& c : flat)
            if (c.closed && c.points.size() > 2)
                area.push_back(ToPath(c.points));
    ClipperLib::Clipper clipper;
    clipper.AddPaths(area, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, *united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

}  // namespace

ErrCode MakeStrokedOutline(const ShapeGeometry& g, double tolerance, const PenSpec& pen,
                           bool fill, std::vector<std::vector<GPoint>>* out)
{
    out->clear();
    std::vector<FlatContour> flat;
    if (ErrCode err = Flatten(g, tolerance, &flat); err != kNoErr)
        return err;
    if (AllocationFaults().ShouldFail())
        return Fail(kErrNoMemory);
    try {
        Paths united;
        if (fill && IsFillable(g) && pen.width > 0 && pen.partCount <= 1 && pen.dashCount == 0 &&
            std::all_of(flat.begin(), flat.end(), [](const FlatContour& c) { return c.closed; })) {
            // A plain pen around closed contours, with their area: the contours grown by half
            // the pen's width, in one pass (the offsetter unites what it makes).
            ClipperLib::ClipperOffset grower(std::max(pen.miterLimit, 2.0),
                                             std::max(tolerance, 1.0));
            for (const FlatContour& c : flat)
                if (c.points.size() > 2)
                    grower.AddPath(ToPath(c.points), ClipperJoin(pen.join),
                                   ClipperLib::etClosedPolygon);
            grower.Execute(united, pen.width / 2);
        } else {
            StrokedArea(g, flat, pen, tolerance, fill, &united);
        }
        out->reserve(united.size());
        for (const Path& path : united) {
            std::vector<GPoint> points;
            points.reserve(path.size());
            for (const IntPoint& p : path)
                points.push_back(GPoint{ToInt32(p.X), ToInt32(p.Y)});
            out->push_back(std::move(points));
        }
    } catch (const std::bad_alloc&) {
        out->clear();
        return Fail(kErrNoMemory);
    } catch (...) {
        // Coordinates beyond Clipper's range, or more dashes than can be cut.
        out->clear();
        return Fail(kGErrBadGeometry);
    }
    return kNoErr;
}

}  // namespace lc::gengine
