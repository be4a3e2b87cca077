// Drawing a page of shapes through the engine's port at 100 %: 2,000 boxes, ellipses and
// polygons (half of them stars) on an 800 x 1000 pixel surface, a third of them dashed, a third
// compound, three in four filled (some with a pattern) and one in twenty clipped to an ellipse. DrawPage draws shapes made
// once; BuildAndDrawPage also makes the shapes, pens and paints per drawing, as the page view
// does for every object it draws.
#include "platform/gengine/EngineInternal.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace lc::gengine;

constexpr int kWidth = 800;
constexpr int kHeight = 1000;
constexpr int kShapes = 2000;
// Shapes 8 to 48 pixels a side: together about twice the page's area.
constexpr double kSmallest = 8;
constexpr double kLargest = 48;
// Page units (1/1440 inch) x 4096 to device pixels x 4096 at 96 pixels an inch.
constexpr std::int32_t kTwip = 4096;
// 1440 / 96 = 15.
constexpr double kTwipsPerPixel = 15.0;

// The drawing target: one image surface with its origin at (0, 0) and a single clip rectangle over
// the whole of it, so the device cuts shapes only at the page's edges. The view handed out points
// at `surface` and `clip`, so the Device has to outlive any port bound to it.
class Device final : public GDeviceAccess {
public:
    Device() { surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() { cairo_surface_destroy(surface); }
    std::int32_t BeginDrawing(std::uint32_t, GDeviceView* view) override
    {
        *view = GDeviceView{surface, 0, 0, &clip, 1};
        return 1;
    }
    void EndDrawing(std::uint32_t, const GDeviceView&, const GRect&) override {}
    void Clear()
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }

    cairo_surface_t* surface;
    GRect clip{0, 0, kWidth, kHeight};
};

// One object of the page, described as the view keeps it.
struct Item {
    int kind;  // 0 box, 1 ellipse, 2 polygon
    // In 1/4096 of a twip, the unit the engine's matrix in Engine expects.
    GRect bounds;
    int sides;
    // How far a star's notches are pulled in from the middle of the polygon's edges, as a
    // fraction; 0 makes a plain polygon.
    double inset;
    // Pen width in the units of `bounds`. A negative value makes Make leave the pen without a
    // paint.
    std::int32_t weight;
    int stroke;  // 0 plain, 1 dashed, 2 compound
    int fill;    // 0 none, 1 solid, 2 pattern
    bool masked;
    std::uint32_t color;
};

// The seed is fixed, so each benchmark gets the same page and their times can be compared. The
// values depend on the order of the uniform() calls: one more or one fewer changes the items after
// it.
std::vector<Item> MakePage()
{
    std::mt19937 random(1234);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    std::vector<Item> items;
    for (int i = 0; i < kShapes; ++i) {
        Item it{};
        it.kind = i % 3;
        const double w = uniform(kSmallest, kLargest), h = uniform(kSmallest, kLargest);
        const double x = uniform(0, kWidth - w), y = uniform(0, kHeight - h);
        // Truncates to whole twips before scaling: 10.5 pixels is 157.5 twips, kept as 157 and
        // stored as 643072. The page's far edge, 1000 * 15 * 4096 = 61440000, fits well within 32
        // bits.
        auto twips = [](double px) { return static_cast<std::int32_t>(px * kTwipsPerPixel) * kTwip; };
        it.bounds = GRect{twips(x), twips(y), twips(x + w), twips(y + h)};
        it.sides = 5 + i % 4;
        it.inset = (i % 2) ? 0.4 : 0;
        it.weight = static_cast<std::int32_t>(uniform(1, 4) * kTwipsPerPixel) * kTwip;
        // Dividing by 3 first keeps the stroke independent of the kind, which is i % 3: within
        // nine items in a row each kind meets each stroke once.
        it.stroke = (i / 3) % 3;
        // The test for no fill comes first, so of twenty items in a row five have none, three a
        // pattern (5, 10 and 15, but not 0) and twelve a solid colour.
        it.fill = i % 4 == 0 ? 0 : (i % 5 == 0 ? 2 : 1);
        it.masked = i % 20 == 7;
        it.color = static_cast<std::uint32_t>(random()) & 0xFFFFFF;
        items.push_back(it);
    }
    return items;
}

// The objects one item draws with.
struct Drawn {
    GShape* shape = nullptr;
    GShape* mask = nullptr;
    GPenObject* pen = nullptr;
    GPaintObject* fill = nullptr;
    void Release()
    {
        if (shape) shape->Release();
        if (mask) mask->Release();
        if (pen) pen->Release();
        if (fill) fill->Release();
        *this = Drawn{};
    }
};

// Places the vertices on the ellipse inscribed in the item's bounds. A star gets one more point
// after each vertex, halfway in angle to the next one. Returns null when the path or the shape
// cannot be made.
GShape* MakePolygon(GSession* session, GDrawContext* context, const Item& it)
{
    GPath* path = nullptr;
    if (session->NewPath(&path) != lc::kNoErr)
        return nullptr;
    const double cx = (it.bounds.left + static_cast<double>(it.bounds.right)) / 2;
    const double cy = (it.bounds.top + static_cast<double>(it.bounds.bottom)) / 2;
    const double rx = (it.bounds.right - static_cast<double>(it.bounds.left)) / 2;
    const double ry = (it.bounds.bottom - static_cast<double>(it.bounds.top)) / 2;
    std::vector<GPoint> points;
    for (int i = 0; i < it.sides; ++i) {
        // With 5 sides the first vertex lies at 36 + 90 = 126 degrees and the next at 198; the
        // notch between them, at angle b, lies at 162.
        const double a = 2 * M_PI * i / it.sides + M_PI / it.sides + M_PI / 2;
        points.push_back({static_cast<GReal>(cx + rx * std::cos(a)),
                          static_cast<GReal>(cy + ry * std::sin(a))});
        if (it.inset > 0) {
            const double b = 2 * M_PI * (i + 1) / it.sides + M_PI / 2;
            // cos(pi / sides) is the distance from the centre to the middle of an edge, for a
            // radius of 1. With 5 sides and an inset of 0.4 the notch lies at 0.809 * 0.6, about
            // 0.49 of the radius.
            const double k = std::cos(M_PI / it.sides) * (1 - it.inset);
            points.push_back({static_cast<GReal>(cx + rx * k * std::cos(b)),
                              static_cast<GReal>(cy + ry * k * std::sin(b))});
        }
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The index wraps round, so the last segment runs back to the first point and closes the
        // outline.
        const GPoint a = points[i], b = points[(i + 1) % points.size()];
        lc::IgnoreCode(path->AddSegment({kGSegLine, a, a, b, 0, 0}), "a benchmark");
    }
    GShape* shape = nullptr;
    lc::IgnoreCode(context->NewPathShape(path, 1, &shape), "a benchmark");
    path->Release();
    return shape;
}

// Makes the shape, pen, fill and mask of one item. The caller owns what comes back and must call
// Release on it; `fill` and `mask` stay null when the item has none, and DrawOne relies on that.
Drawn Make(GSession* session, GDrawContext* context, const Item& it)
{
    Drawn d;
    switch (it.kind) {
    case 0:
        lc::IgnoreCode(context->NewRectShape(it.bounds, &d.shape), "a benchmark");
        break;
    case 1:
        lc::IgnoreCode(context->NewEllipseShape(it.bounds, &d.shape), "a benchmark");
        break;
    default:
        d.shape = MakePolygon(session, context, it);
        break;
    }
    GPaintObject* ink = nullptr;
    lc::IgnoreCode(context->NewSolidPaint(it.color, &ink), "a benchmark");
    lc::IgnoreCode(context->NewPen(&d.pen), "a benchmark");
    d.pen->SetWidth(it.weight);
    // DrawPageOf passes a weight of -1 to switch strokes off: the pen is still made and handed to
    // DrawShape, only without a paint.
    if (it.weight >= 0)
        d.pen->SetPaint(ink);
    // Drops Make's own reference, whether or not the pen was given the paint.
    ink->Release();
    if (it.stroke == 1) {
        static constexpr GReal kDash[4] = {3 << 16, 2 << 16, 1 << 16, 2 << 16};
        lc::IgnoreCode(d.pen->SetDash(kDash, 4, 0), "a benchmark");
    } else if (it.stroke == 2) {
        // Fractions in 16.16, where 0x8000 is one half. 0x1555 is half of 0x2AAA, so the outer two
        // parts are set in from -0.5 and 0.5 by half their own size.
        static constexpr GStrokePart kParts[3] = {
            {-0x8000 + 0x1555, 0x2AAA}, {0, 0x2000}, {0x8000 - 0x1555, 0x2AAA}};
        lc::IgnoreCode(d.pen->SetCompound(kParts, 3), "a benchmark");
    }
    if (it.fill == 1) {
        // Flips the top bit of each colour channel, so the fill always differs from the stroke:
        // 0x102030 gives 0x90A0B0.
        lc::IgnoreCode(context->NewSolidPaint(it.color ^ 0x808080, &d.fill), "a benchmark");
    } else if (it.fill == 2) {
        static constexpr std::uint8_t kRows[8] = {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11};
        lc::IgnoreCode(context->NewPatternPaint(kRows, it.color, 0xFFFFFF, &d.fill),
                       "a benchmark");
    }
    if (it.masked) {
        GRect m = it.bounds;
        // A sixth comes off each side, so the mask keeps two thirds of the width and height: of
        // 60, 10 go left and right and 40 remain.
        const std::int32_t qx = (m.right - m.left) / 6, qy = (m.bottom - m.top) / 6;
        m = GRect{m.left + qx, m.top + qy, m.right - qx, m.bottom - qy};
        lc::IgnoreCode(context->NewEllipseShape(m, &d.mask), "a benchmark");
    }
    return d;
}

void DrawOne(GPort* port, const Drawn& d)
{
    // The clip is set between a save and a restore; without them it would go on cutting the shapes
    // drawn after this one.
    if (d.mask) {
        lc::IgnoreCode(port->SaveState(), "a benchmark");
        lc::IgnoreCode(port->ClipToShape(d.mask, nullptr), "a benchmark");
    }
    lc::IgnoreCode(port->DrawShape(d.shape, d.fill, d.pen), "a benchmark");
    if (d.mask)
        lc::IgnoreCode(port->RestoreState(), "a benchmark");
}

// The session, context and port the benchmarks draw with, bound to a Device of its own. The
// destructor's body releases the port while `device` still exists, since members are destroyed
// after it.
struct Engine {
    Engine()
    {
        session = NewSession(nullptr);
        lc::IgnoreCode(session->NewDrawContext(&context), "a benchmark");
        lc::IgnoreCode(context->NewPort(kGPortInterface, &port), "a benchmark");
        lc::IgnoreCode(port->BindDC(1, kGBindScreen, &device), "a benchmark");
        GMatrix m{};
        // One fifteenth, so that 15 twips come out as one pixel, both counted in 1/4096.
        m.a = m.d = static_cast<std::int32_t>(kGMatrixOne / kTwipsPerPixel);
        port->SetMatrix(m);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine()
    {
        port->Release();
        context->Release();
        session->Release();
    }
    Device device;
    GSession* session = nullptr;
    GDrawContext* context = nullptr;
    GPort* port = nullptr;
};

void DrawPage(benchmark::State& state)
{
    Engine engine;
    const std::vector<Item> items = MakePage();
    std::vector<Drawn> drawn;
    for (const Item& it : items)
        drawn.push_back(Make(engine.session, engine.context, it));
    for (auto _ : state) {
        // Each pass starts on a white page, and the clearing is kept out of the measured time.
        state.PauseTiming();
        engine.device.Clear();
        state.ResumeTiming();
        for (const Drawn& d : drawn)
            DrawOne(engine.port, d);
    }
    // The objects go before `engine` releases the context and session they were made from.
    for (Drawn& d : drawn)
        d.Release();
    state.counters["shapes"] = kShapes;
}
BENCHMARK(DrawPage)->Unit(benchmark::kMillisecond);

void BuildAndDrawPage(benchmark::State& state)
{
    Engine engine;
    const std::vector<Item> items = MakePage();
    for (auto _ : state) {
        state.PauseTiming();
        engine.device.Clear();
        state.ResumeTiming();
        // Making, drawing and releasing are all timed here, so the difference from DrawPage is the
        // cost of the objects themselves.
        for (const Item& it : items) {
            Drawn d = Make(engine.session, engine.context, it);
            DrawOne(engine.port, d);
            d.Release();
        }
    }
    state.counters["shapes"] = kShapes;
}
BENCHMARK(BuildAndDrawPage)->Unit(benchmark::kMillisecond);

// One kind at a time, to see where the time goes: every stroke plain (0), dashed (1) or
// compound (2); the fills as on the page (-1), none (0), solid (1) or patterned (2); the
// strokes drawn (1) or not (0). No masks.
void DrawPageOf(benchmark::State& state)
{
    Engine engine;
    std::vector<Item> items = MakePage();
    std::vector<Drawn> drawn;
    // The items are altered before Make sees them, so the objects already carry the chosen stroke
    // and fill when timing starts.
    for (Item& it : items) {
        it.stroke = static_cast<int>(state.range(0));
        if (state.range(1) >= 0)
            it.fill = static_cast<int>(state.range(1));
        if (state.range(2) == 0)
            it.weight = -1;
        it.masked = false;
        drawn.push_back(Make(engine.session, engine.context, it));
    }
    for (auto _ : state) {
        state.PauseTiming();
        engine.device.Clear();
        state.ResumeTiming();
        for (const Drawn& d : drawn)
            DrawOne(engine.port, d);
    }
    for (Drawn& d : drawn)
        d.Release();
}
// The arguments are stroke, fill and whether strokes are drawn. The last set has neither fill nor
// pen paint, which leaves the cost of the drawing calls themselves.
BENCHMARK(DrawPageOf)
    ->Args({0, -1, 1})
    ->Args({1, -1, 1})
    ->Args({2, -1, 1})
    ->Args({0, 0, 1})
    ->Args({0, 1, 0})
    ->Args({0, 2, 0})
    ->Args({0, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
