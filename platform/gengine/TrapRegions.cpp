/*
 * Converts contours to Clipper paths, runs a boolean operation or an offset on them and converts
 * the result back. Union, difference and intersection pass through Combine, which fills both
 * operands by the non-zero rule; outlining and offsetting go through ClipperOffset instead. No
 * state is kept between calls.
 */
#include "platform/gengine/TrapRegions.h"

#include <polyclipping/clipper.hpp>

#include <cmath>

namespace {

ClipperLib::Paths ToPaths(const TrapArea& a)
{
    ClipperLib::Paths out;
    out.reserve(a.size());
    for (const TrapContour& c : a) {
        ClipperLib::Path p;
        p.reserve(c.size());
        for (const TrapPoint& pt : c)
            p.emplace_back(pt.x, pt.y);
        out.push_back(std::move(p));
    }
    return out;
}

TrapArea FromPaths(const ClipperLib::Paths& paths)
{
    TrapArea out;
    for (const ClipperLib::Path& p : paths) {
        // Fewer than three points enclose nothing, so such a path is dropped.
        if (p.size() < 3)
            continue;
        TrapContour c;
        c.reserve(p.size());
        for (const ClipperLib::IntPoint& pt : p)
            c.push_back({pt.X, pt.Y});
        out.push_back(std::move(c));
    }
    return out;
}

TrapArea Combine(const TrapArea& a, const TrapArea& b, ClipperLib::ClipType type)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPaths(a), ClipperLib::ptSubject, true);
    clipper.AddPaths(ToPaths(b), ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return FromPaths(result);
}

}  // namespace

TrapArea TrapAreaMinus(const TrapArea& a, const TrapArea& b)
{
    // A union with nothing still runs Clipper, so overlapping contours of `a` come back merged, as
    // they would from a difference.
    if (b.empty())
        return Combine(a, {}, ClipperLib::ctUnion);
    return Combine(a, b, ClipperLib::ctDifference);
}

TrapArea TrapAreaCommon(const TrapArea& a, const TrapArea& b)
{
    return Combine(a, b, ClipperLib::ctIntersection);
}

void TrapAreaAdd(TrapArea* into, const TrapArea& b)
{
    *into = Combine(*into, b, ClipperLib::ctUnion);
}

TrapArea TrapAreaOutline(const TrapArea& a, double width, bool round, double miterLimit)
{
    ClipperLib::ClipperOffset offset(miterLimit > 1 ? miterLimit : 2.0);
    offset.AddPaths(ToPaths(a), round ? ClipperLib::jtRound : ClipperLib::jtMiter,
                    ClipperLib::etClosedLine);
    ClipperLib::Paths result;
    // A closed line is offset to both sides: a width of 10 reaches 5 outwards and 5 inwards.
    offset.Execute(result, width / 2);
    return FromPaths(result);
}

TrapArea TrapAreaOffset(const TrapArea& a, double delta)
{
    ClipperLib::ClipperOffset offset(4.0);
    offset.AddPaths(ToPaths(a), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths result;
    offset.Execute(result, delta);
    return FromPaths(result);
}

bool TrapAreaEmpty(const TrapArea& a)
{
    // Clipper signs the area by orientation, hence fabs. Each contour is judged alone: a triangle
    // with legs of 1 has area 0.5 and still counts as nothing.
    for (const ClipperLib::Path& p : ToPaths(a))
        if (std::fabs(ClipperLib::Area(p)) > 0.5)
            return false;
    return true;
}
