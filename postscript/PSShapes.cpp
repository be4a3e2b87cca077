/*
 * Turns line, box, ellipse and polygon segments into operator lines of the print job, written
 * through PSPrintf. WriteSegmentPS chooses by kind: a line goes by its style to the solid,
 * multi-stroke or dashed writer, while a closed shape has its outline collected whole, its colours
 * set and then its path written between a pair of operators. GetShapePaintsPS tells beforehand
 * which colours such a segment paints and repeats the writers' conditions, so the two must change
 * together. Frame clips use the same collected outline, and placeholder boxes use the object's
 * turn matrix. The first error ends a method and is returned, but lines written before it stay in
 * the output.
 */
#include "postscript/PSShapes.h"

#include "postscript/PSChannel.h"
#include "postscript/PSColorState.h"
#include "postscript/PSText.h"

#include "store/SegXformStore.h"
#include "store/services/ViewServices.h"
#include "foundation/ItemTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::int16_t kPaperColorIndex = 2;
constexpr std::int16_t kFullTintPercent = 100;

// The multi-line styles: each stroke as (gap before it, width) in units of the style's total.
struct MultiStyle {
    // Rows of gapAndWidth past count are filler and are not read.
    int count;
    // Must equal the sum of the used gaps and widths, as in 10 + 60 + 10 = 80, because
    // MultiLineParts centres the strokes on half of it.
    std::int32_t total;
    std::int32_t gapAndWidth[3][2];
};
constexpr MultiStyle kMultiStyles[4] = {
    {2, 80, {{0, 10}, {60, 10}, {0, 0}}},
    {2, 100, {{0, 48}, {42, 10}, {0, 0}}},
    {2, 100, {{0, 10}, {42, 48}, {0, 0}}},
    {3, 120, {{0, 12}, {28, 40}, {28, 12}}},
};

// v of `total` scaled to weight w, rounded to the nearest unit (halves away from 0).
std::int32_t ScaleToWeight(std::int32_t w, std::int32_t v, std::int32_t total)
{
    // Works on the absolute value in 64 bits, so the product cannot overflow and the division
    // rounds both signs alike; the sign comes back at the end. With w 80, v -70 and total 160:
    // (11200 + 160) / 320 gives 35, returned as -35.
    const std::int64_t scaled = static_cast<std::int64_t>(w) * std::abs(v) * 2;
    const std::int64_t rounded = (scaled + total) / (2 * total);
    return static_cast<std::int32_t>(v < 0 ? -rounded : rounded);
}

std::uint16_t KindOf(const SEGMENT& seg) { return GetSegKind(seg); }

// A line keeps its stroke colour in attr4, but in a closed shape attr4 is the fill colour and the
// stroke has its own field in the box part. The tint is split the same way.
std::uint16_t StrokeColorOf(const SEGMENT& seg)
{
    return KindOf(seg) == kSegKindLine ? seg.attr4 : seg.box.attr40;
}
std::int16_t StrokeTintOf(const SEGMENT& seg)
{
    return static_cast<std::int16_t>(KindOf(seg) == kSegKindLine ? seg.attr224 : seg.box.attr44);
}

// A line between two points (page units) of one weight, in the current stroke colour.
lc::ErrCode WriteLineStroke(std::int32_t weight, double x1, double y1, double x2, double y2)
{
    return PSPrintf("%ld %g %g %g %g %s %s\n", weight, x1, y1, x2, y2, "F", "jbd^65");
}

lc::ErrCode WriteSolidLinePS(const SEGMENT& seg, std::int32_t weight)
{
    const ShortPoint a = seg.line.start, b = seg.line.end;
    return WriteLineStroke(weight, a.h, a.v, b.h, b.v);
}

// The strokes are written as horizontal lines from 0 to the line's length, each shifted by its
// offset. They rely on the angle and start point handed to the operator before them, and the
// closing operator must follow the last stroke.
lc::ErrCode WriteMultiLinePS(const SEGMENT& seg, std::int32_t weight)
{
    PSStrokePart parts[3];
    const int count = MultiLineParts(seg.line.stroke32, weight, parts);
    const ShortPoint a = seg.line.start, b = seg.line.end;
    const double dx = b.h - a.h, dy = b.v - a.v;
    const double length = std::sqrt(dx * dx + dy * dy);
    double angle = 0;
    // A vertical line takes exactly 90 or -90 rather than a value converted from radians.
    if (dx == 0 && dy != 0)
        angle = dy > 0 ? 90 : -90;
    else if (dy != 0)
        angle = std::atan2(dy, dx) * 180.0 / 3.14159265358979323846;
    lc::ErrCode err = PSPrintf("%g %g %g %s\n", angle, static_cast<double>(a.h),
                               static_cast<double>(a.v), "lpd^65");
    // A thin line can round a stroke's width down to 0, so it is raised to 1 here: style 1 at
    // weight 3 gives (40 + 30) / 80 = 0. MultiLineParts itself does not raise it.
    for (int i = 0; i < count && err == lc::kNoErr; ++i)
        err = WriteLineStroke(std::max(parts[i].width, 1), 0, parts[i].offset, length,
                              parts[i].offset);
    return err == lc::kNoErr ? PSPrintf("%s\n", "jp^65") : err;
}

lc::ErrCode WriteDashedLinePS(const SEGMENT& seg, std::int32_t weight)
{
    const ShortPoint a = seg.line.start, b = seg.line.end;
    const double dx = b.h - a.h, dy = b.v - a.v;
    const auto length = static_cast<std::int32_t>(std::lround(std::sqrt(dx * dx + dy * dy)));
    const PSDashFit pattern = StyleDashPattern(seg.line.stroke32, weight);
    const PSDashFit fit = FitDashPattern(length, pattern.dash, pattern.gap);
    // A gap of 0 means the line is too short for two dashes and a gap between them, so it is drawn
    // solid.
    if (fit.gap == 0)
        return WriteSolidLinePS(seg, weight);
    if (seg.line.stroke32 == 7)
        return PSPrintf("%ld %ld %ld %g %g %g %g %s %s\n", fit.dash, fit.gap, weight,
                        static_cast<double>(a.h), static_cast<double>(a.v),
                        static_cast<double>(b.h), static_cast<double>(b.v), "F", "ws^65");
    return PSPrintf("%ld %ld %ld %g %g %g %g %s %s\n", fit.dash, fit.gap, weight,
                    static_cast<double>(a.h), static_cast<double>(a.v), static_cast<double>(b.h),
                    static_cast<double>(b.v), "F", "orr^65");
}

lc::ErrCode WriteLinePS(const SEGMENT& seg)
{
    const std::uint8_t style = seg.line.stroke32;
    // Styles are 0 for solid, 1-4 for multi-stroke and 5-7 for dashed; a higher one is refused
    // before anything is written.
    if (style > 7)
        return kErrBadShapeStyle;
    const std::int32_t weight = PSLineWeight(seg.line.strokeWeight);
    // A line without weight paints nothing and is no error. Leaving before the colour is set
    // matches GetShapePaintsPS, which reports no paint for it.
    if (weight == 0)
        return lc::kNoErr;
    // The colour must come before the strokes, since the three line writers draw in the current
    // stroke colour.
    if (lc::ErrCode err = SetStrokeColorPS(StrokeColorOf(seg), StrokeTintOf(seg), false, true);
        err != lc::kNoErr)
        return err;
    if (style == 0)
        return WriteSolidLinePS(seg, weight);
    if (style <= 4)
        return WriteMultiLinePS(seg, weight);
    return WriteDashedLinePS(seg, weight);
}

// The outline as the display walks it, kept until it is written whole.
struct PathPoint {
    std::int32_t x;
    std::int32_t y;
    std::uint16_t flags;
};

lc::ErrCode KeepPathPoint(void* context, std::int32_t x, std::int32_t y, std::uint16_t flags)
{
    static_cast<std::vector<PathPoint>*>(context)->push_back({x, y, flags});
    return lc::kNoErr;
}

// The outline as path operators (page units x 4096 to page units): "@m65" opens a contour,
// "@l65" a straight line, "@c65" a curve after its two control points, "@cp65" closes it and
// "r2`65" ends it.
lc::ErrCode WritePath(const std::vector<PathPoint>& points)
{
    // Up to two control points wait here until the point that ends their curve arrives. A point
    // with no flags is a control point; one with other flags ends a curve when two are held and a
    // straight line otherwise.
    double held[4] = {};
    int heldCount = 0;
    lc::ErrCode err = lc::kNoErr;
    for (std::size_t i = 0; i < points.size() && err == lc::kNoErr; ++i) {
        const PathPoint& p = points[i];
        const double px = p.x / 4096.0, py = p.y / 4096.0;
        // The flags are tested in order of rank: done stops the walk with nothing written, then
        // end, then start. A point carrying several of them is handled by the first that matches.
        if ((p.flags & kSegPathDone) != 0)
            break;
        if ((p.flags & kSegPathEnd) != 0) {
            // Control points left over are dropped at an end or a start, so they cannot bend the
            // first segment of the next contour.
            heldCount = 0;
            if ((p.flags & kSegPathClosed) != 0)
                err = PSPrintf("%s\n", "@cp65");
            if (err == lc::kNoErr)
                err = PSPrintf("%s \n", "r2`65");
        } else if ((p.flags & kSegPathStart) != 0) {
            heldCount = 0;
            err = PSPrintf("%.3g %.3g %s\n", px, py, "@m65");
        } else if (p.flags == 0) {
            if (heldCount < 2) {
                held[heldCount * 2] = px;
                held[heldCount * 2 + 1] = py;
                ++heldCount;
            }
        } else if (heldCount == 2) {
            heldCount = 0;
            err = PSPrintf("%.3g %.3g %.3g %.3g %.3g %.3g %s\n", held[0], held[1], held[2],
                           held[3], px, py, "@c65");
        } else {
            heldCount = 0;
            err = PSPrintf("%.3g %.3g %s\n", px, py, "@l65");
        }
    }
    return err;
}

// The object's outline as the display walks it, collected whole.
lc::ErrCode CollectOutline(const SEGMENT& seg, std::vector<PathPoint>* outline)
{
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    // The vector travels as an untyped pointer that KeepPathPoint casts back, so both must keep
    // the same type. Points stay in the order of the walk, on which WritePath depends.
    return view->enumSegmentPath(&seg, &KeepPathPoint, outline);
}

lc::ErrCode WriteClosedShapePS(const SEGMENT& seg)
{
    const std::uint8_t style = seg.box.stroke32;
    std::int32_t mode = 0, value = 0;
    if (style > 7)
        return kErrBadShapeStyle;
    if (lc::ErrCode err = ShapeFillPS(seg.box.fill, &mode, &value); err != lc::kNoErr)
        return err;
    // Collected before the colours and operators go out, so an outline that cannot be read leaves
    // none of this shape in the output.
    std::vector<PathPoint> outline;
    if (lc::ErrCode err = CollectOutline(seg, &outline); err != lc::kNoErr)
        return err;
    const std::int32_t weight = PSLineWeight(seg.box.strokeWeight);
    lc::ErrCode err = lc::kNoErr;
    if (mode != 0) {
        // Fill kind 1 paints with the paper colour at full tint, whatever colour the object holds;
        // the other fills use the object's own colour and tint.
        const bool paper = seg.box.fill == 1;
        err = SetFillColorPS(paper ? static_cast<std::uint16_t>(kPaperColorIndex) : seg.attr4,
                             paper ? kFullTintPercent : static_cast<std::int16_t>(seg.attr224),
                             false, 1000);
    }
    // Called even when no stroke shows; the last argument is true only with a nonzero weight and a
    // nonzero stroke colour index, the test GetShapePaintsPS also makes.
    if (err == lc::kNoErr)
        err = SetStrokeColorPS(StrokeColorOf(seg), StrokeTintOf(seg), false,
                               weight != 0 && seg.box.attr40 != 0);
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "yy`65");
    PSStrokePart parts[3];
    // Only the number of strokes is used here: 2 for styles 1-3, 3 for style 4 and 1 for the rest.
    // The style was checked above, so -1 cannot come back.
    const int strokes = MultiLineParts(style, weight, parts);
    // Mode 2 has one operand more, the shade as a fraction: fill kind 3 has value 1 and writes
    // 0.125, kind 10 has value 8 and writes 1.
    if (err == lc::kNoErr)
        err = mode == 2 ? PSPrintf("%ld %ld %g %ld %s\n", weight, strokes, value / 8.0, mode, "Qy65")
                        : PSPrintf("%ld %ld %ld %s\n", weight, strokes, mode, "Qy65");
    if (err == lc::kNoErr)
        err = WritePath(outline);
    return err == lc::kNoErr ? PSPrintf("%s\n", "yyq65") : err;
}

}  // namespace

// The outline is fetched first, so a failure there writes nothing and needs no EndFrameClipPS.
lc::ErrCode BeginFrameClipPS(const SEGMENT& frame)
{
    std::vector<PathPoint> outline;
    if (lc::ErrCode err = CollectOutline(frame, &outline); err != lc::kNoErr)
        return err;
    lc::ErrCode err = PSPrintf("%s\n%s %s\n%s\n", "NN2`65", "F", "bell^65", "newpath");
    if (err == lc::kNoErr)
        err = WritePath(outline);
    return err == lc::kNoErr ? PSPrintf("%s\n", "NN3`65") : err;
}

// Call once after the contents of a frame whose BeginFrameClipPS succeeded: grestore pops one
// saved graphics state, and a surplus one would undo the state of whatever encloses the frame.
lc::ErrCode EndFrameClipPS() { return PSPrintf("%s \n", "grestore"); }

// An object with no transform, or an identity one, reports its bounds and no turn. Otherwise the
// area is the rectangle before the transform, which is right only when drawn through the matrix.
// On error *out is left as it was.
lc::ErrCode GetPSObjectTurn(const SEGMENT& seg, PSObjectTurn* out)
{
    PSObjectTurn turn;
    turn.area = seg.bounds;
    if (SegHasXform(seg)) {
        SEGXFORM x{};
        if (lc::ErrCode err = BuildSegXform(GetCurrentSegXformContext(), &seg, &x);
            err != lc::kNoErr)
            return err;
        if (!IsIdentityXform(x)) {
            turn.turned = true;
            turn.area = x.baseRect;
            BuildSegDMatrix(x, turn.matrix);
        }
    }
    *out = turn;
    return lc::kNoErr;
}

// The flag is written last and so lies on top of the stack, where an operator can read it before
// deciding whether six matrix numbers lie below.
lc::ErrCode WritePSMatrixOperand(const PSObjectTurn& turn)
{
    if (!turn.turned)
        return PSPrintf("%s ", "F");
    const DMATRIX& m = turn.matrix;
    return PSPrintf("%g %g %g %g %g %g %s ", m.a, m.b, m.c, m.d, m.tx, m.ty, "T");
}

// Coordinates written after this are those of turn.area. The concat stays in force until the
// graphics state is restored, which is left to the caller.
lc::ErrCode WritePSTurnConcat(const PSObjectTurn& turn)
{
    if (!turn.turned)
        return lc::kNoErr;
    const DMATRIX& m = turn.matrix;
    return PSPrintf("[%g %g %g %g %g %g] concat\n", m.a, m.b, m.c, m.d, m.tx, m.ty);
}

namespace {

// A placeholder's box where the object lies, turned with it; `name` (escaped) first in the
// named form.
lc::ErrCode WritePlaceholder(const SEGMENT& seg, const std::string* name, const char* op)
{
    // Resolved before the first operand, so a transform that cannot be built leaves no stray
    // operands on the stack.
    PSObjectTurn turn;
    if (lc::ErrCode err = GetPSObjectTurn(seg, &turn); err != lc::kNoErr)
        return err;
    const ShortRect b = turn.area;
    lc::ErrCode err = name ? PSPrintf("(%s) ", name->c_str()) : lc::kNoErr;
    if (err == lc::kNoErr)
        err = PSPrintf("%ld %ld %ld %ld %ld ", kPlaceholderWeight,
                       static_cast<std::int32_t>(b.left), static_cast<std::int32_t>(b.top),
                       static_cast<std::int32_t>(b.right), static_cast<std::int32_t>(b.bottom));
    if (err == lc::kNoErr)
        err = WritePSMatrixOperand(turn);
    return err == lc::kNoErr ? PSPrintf("%s\n", op) : err;
}

}  // namespace

lc::ErrCode WritePlaceholderBoxPS(const SEGMENT& seg)
{
    return WritePlaceholder(seg, nullptr, "b1`65");
}

lc::ErrCode WritePlaceholderNamedPS(const SEGMENT& seg, std::string_view name)
{
    std::string inside;
    AppendPSStringText(name, &inside, 63);
    return WritePlaceholder(seg, &inside, "e1`65");
}

// Fills parts with each stroke's offset from the line's centre and its width, and returns their
// number, or -1 for a style above 7. Dashed styles count as one full stroke. Style 1 at weight 80
// gives offsets -35 and 35, each 10 wide.
int MultiLineParts(std::uint8_t style, std::int32_t weight, PSStrokePart parts[3])
{
    if (style > 7)
        return -1;
    if (style == 0 || style > 4) {
        parts[0] = {0, weight};
        return 1;
    }
    const MultiStyle& s = kMultiStyles[style - 1];
    std::int32_t at = 0;
    for (int i = 0; i < s.count; ++i) {
        at += s.gapAndWidth[i][0];
        const std::int32_t width = s.gapAndWidth[i][1];
        // The stroke's centre, from the middle of the style's total.
        const std::int32_t centre2 = 2 * at + width - s.total;
        // The centre is held doubled to keep half units whole, hence the doubled total. For style
        // 1's first stroke it is 0 + 10 - 80 = -70, meaning -35 of 80.
        const std::int32_t offset = ScaleToWeight(weight, centre2, 2 * s.total);
        parts[i] = {offset, (s.total / 2 + weight * width) / s.total};
        at += width;
    }
    return s.count;
}

// Stretches the gap so that the line ends on a dash. Length 1000 with dash 200 and gap 60 leaves
// 800 after the first dash, room for 3 periods of 260 with 20 over; each gap gains 20 / 3 = 6 and
// becomes 66. The division drops up to n - 1 units. Gap 0 in the result means one unbroken stroke.
PSDashFit FitDashPattern(std::int32_t length, std::int32_t dash, std::int32_t gap)
{
    if (dash <= 0 || length <= dash)
        return {std::max(length, 0), 0};
    const std::int32_t period = dash + std::max(gap, 0);
    const std::int32_t n = period > 0 ? (length - dash) / period : 0;
    if (n < 1)
        return {length, 0};
    return {dash, gap + ((length - dash) % period) / n};
}

// Dash and gap grow with the weight above a minimum: style 5 gives 200 and 60 at weight 100, but
// 300 and 150 at weight 300. Other styles give 0 and 0, which FitDashPattern turns into an
// unbroken stroke.
PSDashFit StyleDashPattern(std::uint8_t style, std::int32_t weight)
{
    switch (style) {
    case 5: return {std::max(200, weight), std::max(60, weight / 2)};
    case 6: return {std::max(80, weight), std::max(80, weight / 2)};
    case 7: return {std::max(80, weight), std::max(80, weight / 4)};
    default: return {0, 0};
    }
}

std::int32_t PSCornerRadius(std::uint8_t corner, std::int32_t weight)
{
    static constexpr std::int32_t kHeavyFactor[6] = {0, 4, 5, 6, 7, 8};
    if (corner > 5)
        return 0;
    // Up to weight 240 the radius depends on the corner alone, 180 for corner 2. Above that it
    // follows the weight: corner 2 at 300 gives 5 * 150 / 2 = 375.
    if (weight <= 240)
        return 90 * corner;
    return kHeavyFactor[corner] * (weight / 2) / 2;
}

// Mode 0 is no fill, mode 1 a solid one (kinds 1 and 2) and mode 2 a shade whose value 1-8 comes
// from kinds 3-10. For a kind above 10 the outputs stay untouched.
lc::ErrCode ShapeFillPS(std::uint8_t fillKind, std::int32_t* mode, std::int32_t* value)
{
    if (fillKind > 10)
        return kErrBadShapeStyle;
    if (fillKind == 0) {
        *mode = 0;
        *value = 0;
    } else if (fillKind <= 2) {
        *mode = 1;
        *value = fillKind == 1 ? 0 : 1000;
    } else {
        *mode = 2;
        *value = fillKind - 2;
    }
    return lc::kNoErr;
}

std::int32_t PSLineWeight(std::uint32_t stored)
{
    if (stored == 0)
        return 0;
    // Divides by 64 to the nearest unit, so 96 gives 2. A weight that is not 0 never becomes 0: 10
    // would round away but gives 1, since 0 means no stroke to the callers.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>((stored + 32) >> 6));
}

bool HasShapeStylePS(const SEGMENT& seg)
{
    switch (KindOf(seg)) {
    case kSegKindLine: return seg.line.stroke32 <= 7;
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon: return seg.box.stroke32 <= 7 && seg.box.fill <= 10;
    default: return true;
    }
}

// Fills out with the fill first and then the stroke, and returns how many entries are valid; the
// rest stay untouched. A style the writers would refuse counts as no paint.
int GetShapePaintsPS(const SEGMENT& seg, PSShapePaint out[2])
{
    if (!HasShapeStylePS(seg))
        return 0;
    const std::uint16_t kind = KindOf(seg);
    if (kind == kSegKindLine) {
        if (PSLineWeight(seg.line.strokeWeight) == 0)
            return 0;
        out[0] = {StrokeColorOf(seg), StrokeTintOf(seg)};
        return 1;
    }
    if (kind != kSegKindBox && kind != kSegKindEllipse && kind != kSegKindPolygon)
        return 0;
    int count = 0;
    std::int32_t mode = 0, value = 0;
    if (ShapeFillPS(seg.box.fill, &mode, &value) == lc::kNoErr && mode != 0) {
        const bool paper = seg.box.fill == 1;
        out[count++] = {paper ? static_cast<std::uint16_t>(kPaperColorIndex) : seg.attr4,
                        paper ? kFullTintPercent : static_cast<std::int16_t>(seg.attr224)};
    }
    if (PSLineWeight(seg.box.strokeWeight) != 0 && seg.box.attr40 != 0)
        out[count++] = {StrokeColorOf(seg), StrokeTintOf(seg)};
    return count;
}

lc::ErrCode WriteSegmentPS(const SEGMENT& seg)
{
    switch (KindOf(seg)) {
    case kSegKindLine: return WriteLinePS(seg);
    case kSegKindBox:
    case kSegKindEllipse:
    case kSegKindPolygon: return WriteClosedShapePS(seg);
    // Other kinds write nothing and are no error.
    default: return lc::kNoErr;
    }
}
