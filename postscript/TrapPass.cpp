/*
 * Collects the shapes of a page from bottom to top and, before a new shape joins the list, writes
 * strokes where its colour borders another one beneath. BeginTrapPage resets the shared page
 * state, TrapPageBackground lays the paper at the bottom, and TrapSegmentPS turns a segment into
 * areas that pass first through TrapObject and then through AddTrapObject. TrapObject walks the
 * list downwards, lets the colour functions choose direction, width and paint, and hands the
 * result to WriteTrap. The order matters: a shape listed before it is trapped would be compared
 * with itself.
 */
#include "postscript/TrapPass.h"

#include "postscript/PSChannel.h"
#include "postscript/PSColorState.h"
#include "postscript/PSJob.h"
#include "postscript/PSPlates.h"
#include "postscript/PSShapes.h"
#include "postscript/PSText.h"

#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/ViewServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPaperColor = 2;
constexpr double kFixed = 4096.0;

// The cached specs and the ink table depend on the limits and on spotsAsProcess, so all of them
// are replaced together when a page begins or ends.
struct PageTraps {
    bool open = false;
    bool spotsAsProcess = false;
    TrapLimits limits;
    std::vector<TrapInk> inks;            // 0-3 process, then the spot colours met
    std::map<std::uint16_t, PSColorSpec> specs;   // by colour index, once a page
    std::vector<TrapShape> objects;       // bottom to top
};

// One instance serves the whole process, so only one page can be open at a time.
PageTraps& Traps()
{
    static PageTraps traps;
    return traps;
}

// The process inks' entries of the page's trap ink table.
void StartInkTable(PageTraps* t)
{
    // The process inks must hold entries 0-3: the search for spot inks in SpecOf starts at entry
    // 4.
    t->inks.assign(4, TrapInk{});
    for (int i = 0; i < 4; ++i) {
        TrapInk& ink = t->inks[static_cast<std::size_t>(i)];
        ink.source = 1;
        // The entry starts zeroed and the last byte is never written, so the name stays terminated
        // even when it is cut.
        std::strncpy(ink.name, PSProcessPlateName(i), sizeof ink.name - 1);
        // The same figure in two units: 1700 thousandths become a density of 1.7.
        ink.density = t->limits.process[i] * 0.001;
        ink.defaultDensity = t->limits.process[i];
    }
}

// The colour as the trapping sees it, loaded once a page; colour index 0 when it cannot be read.
const PSColorSpec& SpecOf(std::uint16_t color)
{
    PageTraps& t = Traps();
    // The returned reference points into the map and stays valid while further colours are added,
    // but not past BeginTrapPage or EndTrapPage, which replace the map.
    if (auto it = t.specs.find(color); it != t.specs.end())
        return it->second;
    PSColorSpec spec{};
    const ColorServices* colors = nullptr;
    OutputColor c{};
    if (GetServices(&colors) == lc::kNoErr &&
        colors->loadOutputColor(static_cast<std::int16_t>(color), &c) == lc::kNoErr) {
        // Paper counts as a process colour without any ink, whatever components its record holds.
        if (c.paper != 0) {
            std::memset(c.cmyk, 0, sizeof c.cmyk);
            c.process = 1;
            c.inkCount = 0;
        }
        // Only a colour with neither process nor ink-list components gets a table entry. With
        // spotsAsProcess none does, because spot colours then trap by their process equivalent.
        const bool spot = c.process == 0 && c.inkCount == 0 && !t.spotsAsProcess && color != 1;
        if (spot) {
            // A spot colour has an ink of its own in the table, found by its name.
            const std::string name(c.name, strnlen(c.name, sizeof c.name));
            bool known = false;
            for (std::size_t i = 4; i < t.inks.size() && !known; ++i)
                known = name == t.inks[i].name;
            if (!known) {
                TrapInk ink{};
                ink.source = 0;
                std::memcpy(ink.name, c.name, std::min(sizeof ink.name - 1, name.size()));
                t.inks.push_back(ink);
            }
        }
        // A new spot ink is entered before this call, since BuildPSColorSpec works from the table
        // as it is handed over.
        BuildPSColorSpec(&spec, color, c, t.inks, t.spotsAsProcess);
        if (spot)
            t.inks.back().density = ColourDensity(spec, 100, t.limits.process, t.inks);
    }
    // A failed load is stored as well, so an unreadable colour keeps index 0 for the rest of the
    // page and the service is not asked again.
    return t.specs[color] = spec;
}

// The first point seeds all four sides; starting from zero instead would stretch every box to the
// page origin. An area without points leaves `b` as the caller had it.
void BoundsOf(const TrapArea& area, float b[4])
{
    bool any = false;
    for (const TrapContour& c : area)
        for (const TrapPoint& p : c) {
            const float x = static_cast<float>(p.x / kFixed), y = static_cast<float>(p.y / kFixed);
            if (!any) {
                b[0] = b[2] = x;
                b[1] = b[3] = y;
                any = true;
            }
            b[0] = std::min(b[0], x), b[2] = std::max(b[2], x);
            b[1] = std::min(b[1], y), b[3] = std::max(b[3], y);
        }
}

// Boxes apart by more than a unit do not meet.
bool BoxesMeet(const float a[4], const float b[4])
{
    // The margin of one unit keeps abutting shapes in play despite rounding: a right side at 10
    // still meets a left side at 11, but not one at 11.5.
    return !(a[2] < b[0] - 1 || a[0] > b[2] + 1 || a[3] < b[1] - 1 || a[1] > b[3] + 1);
}

bool Near(float a, float b) { return std::fabs(a - b) < 0.5f; }

// The common stretch of two abutting rectangles' sides: the lower box's left, right, top,
// bottom side tried in turn, the object on its far side.
bool FindAbuttingEdge(const TrapShape& o, const TrapShape& l, float edge[4])
{
    // Only upright rectangles qualify, because only for them are the bounds also the painted
    // sides. The box of an oval or a turned shape may touch where the shape itself does not.
    if (o.kind != kTrapFilledRect && o.kind != kTrapStrokedRect)
        return false;
    if (l.kind != kTrapFilledRect && l.kind != kTrapStrokedRect)
        return false;
    const float* a = o.bounds;
    const float* b = l.bounds;
    const float y1 = std::max(a[1], b[1]), y2 = std::min(a[3], b[3]);
    const float x1 = std::max(a[0], b[0]), x2 = std::min(a[2], b[2]);
    // Bounds (0, 0, 10, 10) against (10, 5, 20, 30) give the edge from (10, 5) to (10, 10). Boxes
    // that touch only at a corner have y2 equal to y1 and fail the test.
    if (Near(a[2], b[0]) && a[0] < b[0] && y2 > y1) {
        edge[0] = b[0], edge[1] = y1, edge[2] = b[0], edge[3] = y2;
        return true;
    }
    if (Near(a[0], b[2]) && a[2] > b[2] && y2 > y1) {
        edge[0] = b[2], edge[1] = y1, edge[2] = b[2], edge[3] = y2;
        return true;
    }
    if (Near(a[3], b[1]) && a[1] < b[1] && x2 > x1) {
        edge[0] = x1, edge[1] = b[1], edge[2] = x2, edge[3] = b[1];
        return true;
    }
    if (Near(a[1], b[3]) && a[3] > b[3] && x2 > x1) {
        edge[0] = x1, edge[1] = b[3], edge[2] = x2, edge[3] = b[3];
        return true;
    }
    return false;
}

// Writes one trap between gsave and grestore. Without `edge` the object's whole outline is
// stroked, clipped to `clip`, the visible part of the lower shape. With `edge` only that straight
// stretch is stroked and `clip` is not used.
lc::ErrCode WriteTrap(const TrapShape& object, const TrapArea& clip, const TrapPaint& paint,
                      const float* edge)
{
    // currentmatrix fills trMTX with the matrix in force and leaves it on the stack, hence the
    // pop. The setmatrix below brings that matrix back once the clip path is built.
    lc::ErrCode err = PSPrintf("%s\n", "gsave trMTX currentmatrix pop");
    if (err == lc::kNoErr && !edge) {
        // The even-odd clip leaves holes in the visible area open whichever way their contours
        // run. eoclip keeps the current path, and the newpath that opens the next WriteTrapPath
        // drops it, so the clip contours are not stroked too.
        err = WriteTrapPath(clip);
        if (err == lc::kNoErr)
            err = PSPrintf("%s\n", "eoclip ");
    }
    if (err == lc::kNoErr)
        err = PSPrintf("%s\n", "trMTX setmatrix");
    if (err == lc::kNoErr)
        err = PSPrintf("%g %s %ld ", static_cast<double>(paint.width), "wcu^65", 0);
    if (err == lc::kNoErr)
        err = PSPrintf("%g %ld %s\n", 1000.0, 0, "Qy65");
    if (err == lc::kNoErr)
        err = WriteTrapColour(paint.first);
    // With an edge the path is written anew for each stroke; without one the stroke relies on the
    // outline already being the current path.
    const auto stroke = [&]() -> lc::ErrCode {
        if (edge)
            return PSPrintf("%s %s %s %.3g %.3g %s %.3g %.3g %s %s\n", "F", "bell^65", "newpath",
                            static_cast<double>(edge[0]), static_cast<double>(edge[1]), "@m65",
                            static_cast<double>(edge[2]), static_cast<double>(edge[3]), "@l65",
                            "x2`65");
        return PSPrintf("%s\n", "x2`65");
    };
    if (err == lc::kNoErr && !edge)
        err = WriteTrapPath(object.area);
    // The path belongs to the graphics state, so saving it here lets the second stroke use the
    // same outline after the first one is done. The edge case needs no save, as it rebuilds its
    // path.
    if (err == lc::kNoErr && paint.twice && !edge)
        err = PSPrintf("%s\n", "gsave");
    if (err == lc::kNoErr)
        err = stroke();
    if (err == lc::kNoErr && paint.twice) {
        if (!edge)
            err = PSPrintf("%s\n", "grestore");
        // The second colour has to follow the grestore, which would otherwise bring back the
        // graphics state from before it.
        if (err == lc::kNoErr)
            err = WriteTrapColour(paint.second);
        if (err == lc::kNoErr)
            err = stroke();
    }
    return err == lc::kNoErr ? PSPrintf("%s\n", "grestore") : err;
}

// The outline the display walks for a box, ellipse or polygon, curves flattened.
struct OutlineWalk {
    TrapArea area;
    TrapPoint controls[2];
    // Control points waiting in `controls` for the end point of their curve, 0 to 2.
    int held = 0;
};

// Called once for each point of the walk. A start opens a contour, points with flags 0 are held as
// curve controls, and any other point ends a line or, with two controls held, a curve. Coordinates
// arrive in the 1/4096 steps of an area and are stored unscaled.
lc::ErrCode KeepOutlinePoint(void* context, std::int32_t x, std::int32_t y, std::uint16_t flags)
{
    auto* w = static_cast<OutlineWalk*>(context);
    if ((flags & (kSegPathDone | kSegPathEnd)) != 0) {
        w->held = 0;
        return lc::kNoErr;
    }
    if ((flags & kSegPathStart) != 0) {
        w->area.push_back({{x, y}});
        w->held = 0;
        return lc::kNoErr;
    }
    // A point before any start has no contour to join; back() on an empty area would be undefined.
    if (w->area.empty())
        return lc::kNoErr;
    if (flags == 0) {
        if (w->held < 2)
            w->controls[w->held++] = {x, y};
        return lc::kNoErr;
    }
    TrapContour& c = w->area.back();
    if (w->held == 2) {
        const TrapPoint p0 = c.back(), p1 = w->controls[0], p2 = w->controls[1];
        constexpr int kSteps = 16;
        // Adds the 15 inner points of the Bézier curve; the end point itself is added below, exact
        // and unrounded. At i = 8 each coordinate is (p0 + 3 p1 + 3 p2 + p3) / 8, so 0, 0, 8, 8
        // give 4.
        for (int i = 1; i < kSteps; ++i) {
            const double t = static_cast<double>(i) / kSteps, u = 1 - t;
            const double bx = u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x +
                              t * t * t * x;
            const double by = u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y +
                              t * t * t * y;
            c.push_back({std::llround(bx), std::llround(by)});
        }
    }
    w->held = 0;
    c.push_back({x, y});
    return lc::kNoErr;
}

// The colour's overprint as the colour operators set it for a fill or a stroke.
bool OverprintsPS(std::uint16_t color, std::int16_t percent, std::uint16_t autoFlag)
{
    const ColorServices* colors = nullptr;
    OutputColor c{};
    // A colour that cannot be loaded counts as not overprinting, so its shape still goes through
    // the trapping.
    if (GetServices(&colors) != lc::kNoErr ||
        colors->loadOutputColor(static_cast<std::int16_t>(color), &c) != lc::kNoErr)
        return false;
    if (c.overprint != 0)
        return true;
    // `autoFlag` picks the option bit for fills or for strokes, so black can overprint in one and
    // knock out in the other.
    return (CurrentPub().settings.inkOptions & autoFlag) != 0 && IsAutoOverprintBlack(c, percent);
}

// A line as the band its stroke paints (square ends left flush with its end points).
lc::ErrCode TrapLinePS(const SEGMENT& seg)
{
    PSShapePaint paints[2];
    // A line is handled only with exactly one paint; otherwise it is neither trapped nor listed.
    if (GetShapePaintsPS(seg, paints) != 1)
        return lc::kNoErr;
    const double x0 = seg.line.start.h * kFixed, y0 = seg.line.start.v * kFixed;
    const double x1 = seg.line.end.h * kFixed, y1 = seg.line.end.v * kFixed;
    const double length = std::hypot(x1 - x0, y1 - y0);
    // The normal below divides by the length, so a line of no length has to leave here.
    if (length == 0)
        return lc::kNoErr;
    const double half = PSLineWeight(seg.line.strokeWeight) * kFixed / 2;
    // The normal scaled to half the weight. A line from (0, 0) to (100, 0) of weight 4 gives nx =
    // 0 and ny = 8192 steps, so the band runs from 2 units on one side to 2 on the other.
    const double nx = -(y1 - y0) / length * half, ny = (x1 - x0) / length * half;
    TrapShape s;
    s.kind = kTrapLine;
    s.color = paints[0].color;
    s.percent = paints[0].percent;
    s.overprint = OverprintsPS(s.color, s.percent, kAutoOverprintStrokes);
    s.area = {{{std::llround(x0 + nx), std::llround(y0 + ny)},
               {std::llround(x1 + nx), std::llround(y1 + ny)},
               {std::llround(x1 - nx), std::llround(y1 - ny)},
               {std::llround(x0 - nx), std::llround(y0 - ny)}}};
    // kErrRefused only means that the line overprints and got no trap. It still joins the list,
    // since later shapes may lie over it.
    if (lc::ErrCode err = TrapObject(s); err != lc::kNoErr && err != lc::kErrRefused)
        return err;
    AddTrapObject(std::move(s));
    return lc::kNoErr;
}

}  // namespace

bool IsTrappingActive(const PRINTREC& record)
{
    if (CurrentPub().store == 0 || (CurrentPub().settings.inkOptions & kTrappingOn) == 0)
        return false;
    return !IsCompositeNotToFile(record);
}

TrapLimits CurrentTrapLimits()
{
    // The ink words are stored in thousandths: 950 in word 3 becomes a black limit of 0.95. Words
    // 2 and 4 hold text sizes, which this pass does not use.
    const DEFAULTSREC& s = CurrentPub().settings;
    TrapLimits l;
    l.defaultWidth = static_cast<float>(s.inkValue2308);
    l.blackWidth = static_cast<float>(s.inkValue2312);
    l.stepLimit = s.inkWords[0] * 0.001f;
    l.centreline = s.inkWords[1] * 0.001f;
    l.blackLimit = s.inkWords[3] * 0.001f;
    std::memcpy(l.process, s.processInkDefaults, sizeof l.process);
    return l;
}

lc::ErrCode BeginTrapPage(bool spotsAsProcess)
{
    PageTraps& t = Traps();
    // Everything of the previous page goes first. The limits must be in place before
    // StartInkTable, which takes the ink densities from them.
    t = PageTraps{};
    t.limits = CurrentTrapLimits();
    t.spotsAsProcess = spotsAsProcess;
    StartInkTable(&t);
    t.open = true;
    return lc::kNoErr;
}

void EndTrapPage() { Traps() = PageTraps{}; }

bool IsTrapPageOpen() { return Traps().open; }

void TrapPageBackground(const ShortRect& page)
{
    ClearTrapObjects();
    TrapShape p;
    p.kind = kTrapPage;
    p.color = kPaperColor;
    // The LL factor makes the products 64 bits wide. The four corners are enough, as a contour
    // closes itself.
    const std::int64_t l = page.left * 4096LL, tp = page.top * 4096LL;
    const std::int64_t r = page.right * 4096LL, b = page.bottom * 4096LL;
    p.area = {{{l, tp}, {r, tp}, {r, b}, {l, b}}};
    AddTrapObject(std::move(p));
}

void ClearTrapObjects() { Traps().objects.clear(); }

void AddTrapObject(TrapShape object)
{
    // Without an open page nothing is kept, so callers need not check first.
    if (!Traps().open)
        return;
    BoundsOf(object.area, object.bounds);
    Traps().objects.push_back(std::move(object));
}

// Compares the shape with the listed ones from the top down and writes a trap for each lower
// colour that still shows and calls for one. The shape itself is not added. The first failing
// write ends the walk.
lc::ErrCode TrapObject(const TrapShape& in)
{
    PageTraps& t = Traps();
    if (!t.open || in.area.empty())
        return lc::kNoErr;
    if (in.overprint)
        return lc::kErrRefused;
    TrapShape object = in;
    BoundsOf(object.area, object.bounds);
    // `object` is a copy because its bounds are worked out here; whatever the caller left in them
    // is ignored.
    const PSColorSpec a = SpecOf(object.color);
    const double da = ColourDensity(a, object.percent, t.limits.process, t.inks);
    TrapArea coverage;
    lc::ErrCode err = lc::kNoErr;
    for (std::size_t i = t.objects.size(); i-- > 0 && err == lc::kNoErr;) {
        const TrapShape& lower = t.objects[i];
        if (!BoxesMeet(object.bounds, lower.bounds))
            continue;
        // `coverage` holds the shapes passed so far, all of them above this one. With A below B, B
        // is seen whole, A only where B leaves it free, and the page only outside both. Adding the
        // shape before taking `visible` would leave nothing of it.
        const TrapArea visible = TrapAreaMinus(lower.area, coverage);
        TrapAreaAdd(&coverage, lower.area);
        // Tested after the shape has joined the coverage, so an opaque object hides what is
        // beneath it without being trapped.
        if (lower.kind == kTrapOpaque)
            continue;
        const PSColorSpec b = SpecOf(lower.color);
        // Against bare paper only a rich black gets a trap; other colours have no ink beneath them
        // to meet.
        if (lower.kind == kTrapPage && !IsRichBlack(a, t.limits))
            continue;
        float edge[4];
        const bool abutting = FindAbuttingEdge(object, lower, edge);
        // Abutting rectangles need not overlap, so their shared side is trapped without asking for
        // a visible part.
        if (!abutting && TrapAreaEmpty(visible))
            continue;
        const double db = ColourDensity(b, lower.percent, t.limits.process, t.inks);
        const std::int16_t direction = ChooseTrapDirection(a, da, b, db, t.limits);
        if (direction == kTrapNone)
            continue;
        TrapPaint paint;
        if (!SetupTrapColours(a, object.percent, b, lower.percent, direction,
                              TrapWidthFor(a, b, t.limits), t.limits, &paint))
            continue;
        // A lower shape that shows nowhere the trap reaches gets none.
        if (!abutting &&
            TrapAreaEmpty(TrapAreaCommon(
                visible, TrapAreaOutline(object.area, paint.width * kFixed, false, 4))))
            continue;
        err = WriteTrap(object, visible, paint, abutting ? edge : nullptr);
    }
    return err;
}

lc::ErrCode TrapSegmentPS(const SEGMENT& seg)
{
    if (!Traps().open)
        return lc::kNoErr;
    const std::uint8_t kind = GetSegKind(seg);
    // These kinds are left out of the list too, so shapes above them are compared with whatever
    // lies further down.
    if (kind == kSegKindText || kind == kSegKindGroup || kind == kSegKindNone)
        return lc::kNoErr;
    if (kind != kSegKindBox && kind != kSegKindEllipse && kind != kSegKindPolygon) {
        if (kind == kSegKindLine)
            return TrapLinePS(seg);
        // A placed graphic or picture hides what lies beneath it.
        TrapShape opaque;
        opaque.kind = kTrapOpaque;
        const ShortRect& r = seg.bounds;
        const std::int64_t l = r.left * 4096LL, tp = r.top * 4096LL;
        const std::int64_t rt = r.right * 4096LL, b = r.bottom * 4096LL;
        opaque.area = {{{l, tp}, {rt, tp}, {rt, b}, {l, b}}};
        AddTrapObject(std::move(opaque));
        return lc::kNoErr;
    }
    const ViewServices* view = nullptr;
    if (lc::ErrCode err = GetServices(&view); err != lc::kNoErr)
        return err;
    OutlineWalk walk;
    if (lc::ErrCode err = view->enumSegmentPath(&seg, &KeepOutlinePoint, &walk); err != lc::kNoErr)
        return err;
    PSObjectTurn turn;
    // A turn that cannot be read counts as a turn. The box is then kept as a general shape, and
    // FindAbuttingEdge does not take its bounds for its sides.
    const bool turned = GetPSObjectTurn(seg, &turn) != lc::kNoErr || turn.turned;
    PSShapePaint paints[2];
    const int count = GetShapePaintsPS(seg, paints);
    std::int32_t mode = 0, value = 0;
    const bool filled = ShapeFillPS(seg.box.fill, &mode, &value) == lc::kNoErr && mode == 1;
    for (int i = 0; i < count; ++i) {
        // With mode 0 there is no fill, and the first paint is already the stroke.
        const bool fill = i == 0 && mode != 0;
        // A pattern fill paints its colour in places only: it neither traps nor covers.
        if (fill && !filled)
            continue;
        TrapShape s;
        s.color = paints[i].color;
        s.percent = paints[i].percent;
        s.overprint = OverprintsPS(s.color, s.percent, fill ? kAutoOverprintFills
                                                            : kAutoOverprintStrokes);
        if (fill) {
            s.kind = kind == kSegKindBox && !turned ? kTrapFilledRect
                     : kind == kSegKindEllipse     ? kTrapFilledOval
                                                   : kTrapFilledPolygon;
            s.area = walk.area;
        } else {
            s.kind = kind == kSegKindBox && !turned ? kTrapStrokedRect : kTrapStrokedShape;
            s.area = TrapAreaOutline(walk.area, PSLineWeight(seg.box.strokeWeight) * kFixed,
                                     false, 4);
        }
        // The fill is listed before the stroke's turn comes, so the stroke is also trapped against
        // the fill of its own object. An overprinting paint is refused a trap but listed all the
        // same.
        if (lc::ErrCode err = TrapObject(s); err != lc::kNoErr && err != lc::kErrRefused)
            return err;
        AddTrapObject(std::move(s));
    }
    return lc::kNoErr;
}

lc::ErrCode WriteTrapPath(const TrapArea& area)
{
    if (area.empty())
        return lc::kNoErr;
    lc::ErrCode err = PSPrintf("%s\n", "newpath");
    for (const TrapContour& c : area) {
        if (c.empty() || err != lc::kNoErr)
            continue;
        err = PSPrintf("%.2g %.2g %s\n", c[0].x / kFixed, c[0].y / kFixed, "@m65");
        // A contour is closed: its last straight line back to the start is the closepath.
        std::size_t n = c.size();
        // The n > 1 test keeps a contour of a single point from being emptied. A rectangle given
        // as five points with the start repeated is written as one move, three lines and the
        // close.
        if (n > 1 && c[n - 1].x == c[0].x && c[n - 1].y == c[0].y)
            --n;
        for (std::size_t i = 1; i < n && err == lc::kNoErr; ++i)
            err = PSPrintf("%.2g %.2g %s\n", c[i].x / kFixed, c[i].y / kFixed, "@l65");
        if (err == lc::kNoErr)
            err = PSPrintf("%s\n", "@cp65");
    }
    return err;
}

// The name's length is bounded by its field, so a name filling all 32 bytes is read without a
// terminator. Every kind other than process, multi-ink included, is written as _spot.
lc::ErrCode WriteTrapColour(const PSColorSpec& colour)
{
    std::string name;
    AppendPSStringText(std::string_view(colour.name, strnlen(colour.name, sizeof colour.name)),
                       &name);
    return PSPrintf("%g %g %g %g (%s) %g %s %s\n", static_cast<double>(colour.cyan),
                    static_cast<double>(colour.magenta), static_cast<double>(colour.yellow),
                    static_cast<double>(colour.black), name.c_str(),
                    static_cast<double>(colour.tint),
                    colour.kind == kSpecProcess ? "_process" : "_spot", "h`65");
}
