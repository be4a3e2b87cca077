/*
 * Draws shapes through a port onto a small cairo image surface and reads single pixels back to
 * check fills, strokes, dashes, clips and error codes. The fixture builds a session, then a
 * context, then a port bound to the fake device, and its makers keep each object so that teardown
 * can release it. A drawing travels from the port to BeginDrawing, which hands over the surface,
 * its origin and the current clip list, and At then reads the result. Other tests skip the pixels
 * and examine the contours and bounds that shapes report. Probed pixels are chosen so that their
 * centres fall clearly inside or outside the expected area.
 */
#include "platform/gengine/EngineInternal.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Shapes, pens, paints and shape clips, probed in the pixels of a small surface.
namespace lc::gengine {
namespace {

constexpr std::int32_t kUnit = 4096;  // one device pixel at the identity matrix
// Two scales are in use and differ by a factor of 16: shape coordinates and pen widths count kUnit
// per pixel, while dash lengths, stroke parts, miter limits and SetClipRect take 16.16 numbers. A
// value given in the wrong scale still compiles.
constexpr GReal kOne = 0x10000;       // 1.0 in 16.16
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;  // 0x00BBGGRR
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;

// A white 120 x 100 surface standing for a DC whose device (0, 0) lies at (10, 5).
class FakeDevice final : public GDeviceAccess {
public:
    FakeDevice()
    {
        // The device origin (10, 5) leaves 110 x 95 pixels to the right and below it, which is why
        // full-area fills in the tests run from (0, 0) to (110, 95).
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 100);
        Clear();
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;
    ~FakeDevice() { cairo_surface_destroy(surface); }

    // Tests that draw several cases in the same place call this between them, so that a pixel left
    // by one case cannot satisfy the next. It wipes the whole surface, whatever clip is set.
    void Clear()
    {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }

    std::int32_t BeginDrawing(std::uint32_t, GDeviceView* view) override
    {
        // Counting the calls lets a test prove that a drawing was dropped before it reached the
        // device, which white pixels alone would not show.
        ++begun;
        *view = GDeviceView{surface, 10, 5, clip.data(), static_cast<std::int32_t>(clip.size())};
        // The view points straight into the clip vector, so clip may be replaced between drawings
        // but must not change while one is under way.
        return 1;
    }
    // Nothing is copied back here because the drawing goes directly into the surface that At
    // reads.
    void EndDrawing(std::uint32_t, const GDeviceView&, const GRect&) override {}

    // The colour 0x00BBGGRR at device (x, y).
    std::uint32_t At(int x, int y)
    {
        // Cairo requires a flush before the pixel memory is read directly, since drawing may still
        // be pending.
        cairo_surface_flush(surface);
        // The stride is in bytes, so the row is found on the byte pointer first and is only then
        // read as 32-bit pixels. Device (0, 0) becomes surface column 10 of row 5.
        const auto* row = cairo_image_surface_get_data(surface) +
                          (y + 5) * cairo_image_surface_get_stride(surface);
        // The top byte of an RGB24 pixel is unused and its content is undefined, so it is masked
        // off before any comparison.
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x + 10] & 0xFFFFFF;
        // Cairo keeps red in bits 16 to 23 while the test colours keep it in the low byte, so the
        // outer bytes change places: 0xFF0000 read from the surface becomes 0x0000FF, which is
        // kRed.
        return ((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16);
    }

    cairo_surface_t* surface = nullptr;
    std::vector<GRect> clip{{0, 0, 120, 100}};
    int begun = 0;
};

GRect Px(int l, int t, int r, int b) { return {l * kUnit, t * kUnit, r * kUnit, b * kUnit}; }
// Takes fractions of a pixel, unlike Px. The product is cut toward zero, and 2.5 gives exactly
// 10240.
GPoint Pt(double x, double y)
{
    return {static_cast<GReal>(x * kUnit), static_cast<GReal>(y * kUnit)};
}

struct ErrorLog {
    std::vector<std::int32_t> codes;
    // The context must be the ErrorLog itself. Codes are appended in the order told, so the length
    // of the list also shows that no further error was reported.
    static void Tell(std::int32_t code, void* context)
    {
        static_cast<ErrorLog*>(context)->codes.push_back(code);
    }
};

// A session with its context and a port bound to the fake device.
class ShapeTest : public ::testing::Test {
protected:
    // Each step needs the object made by the one before. A failed ASSERT ends the set-up and skips
    // the test body, but TearDown still runs, so the later members may then be null.
    void SetUp() override
    {
        m_session = NewSession(nullptr);
        ASSERT_NE(m_session, nullptr);
        m_session->SetErrorProc(&ErrorLog::Tell, &m_errors);
        ASSERT_EQ(m_session->NewDrawContext(&m_context), kNoErr);
        ASSERT_EQ(m_context->NewPort(kGPortInterface, &m_port), kNoErr);
        ASSERT_EQ(m_port->BindDC(77, kGBindScreen, &m_device), kNoErr);
    }
    void TearDown() override
    {
        // Disarmed first, because a failed ASSERT can leave a test with a fault still armed, and
        // it would then strike during the releases or in the next test.
        AllocationFaults().Disarm();
        for (GShape* s : m_shapes)
            s->Release();
        for (GPaintObject* p : m_paints)
            p->Release();
        for (GPenObject* p : m_pens)
            p->Release();
        // The port, context and session are checked for null because set-up may have stopped early
        // and because a test may release one itself and clear the member.
        if (m_port)
            m_port->Release();
        if (m_context)
            m_context->Release();
        if (m_session)
            m_session->Release();
    }

    // Makers that keep what they make until the test ends.
    GShape* Keep(GShape* s)
    {
        if (s)
            m_shapes.push_back(s);
        return s;
    }
    GShape* Rect(GRect r)
    {
        GShape* s = nullptr;
        EXPECT_EQ(m_context->NewRectShape(r, &s), kNoErr);
        return Keep(s);
    }
    GShape* Ellipse(GRect r)
    {
        GShape* s = nullptr;
        EXPECT_EQ(m_context->NewEllipseShape(r, &s), kNoErr);
        return Keep(s);
    }
    GShape* Line(GPoint a, GPoint b)
    {
        GShape* s = nullptr;
        EXPECT_EQ(m_context->NewLineShape(a, b, &s), kNoErr);
        return Keep(s);
    }
    GPaintObject* Solid(std::uint32_t color)
    {
        GPaintObject* p = nullptr;
        EXPECT_EQ(m_context->NewSolidPaint(color, &p), kNoErr);
        if (p)
            m_paints.push_back(p);
        return p;
    }
    // Width is in shape units, not pixels. The pen is stored before it is configured, and its
    // paint is kept separately in m_paints, so each gets its own release at teardown.
    GPenObject* Pen(std::int32_t width, std::uint32_t color)
    {
        GPenObject* p = nullptr;
        EXPECT_EQ(m_context->NewPen(&p), kNoErr);
        if (!p)
            return nullptr;
        m_pens.push_back(p);
        p->SetWidth(width);
        p->SetPaint(Solid(color));
        return p;
    }

    FakeDevice m_device;
    ErrorLog m_errors;
    GSession* m_session = nullptr;
    GDrawContext* m_context = nullptr;
    GPort* m_port = nullptr;
    std::vector<GShape*> m_shapes;
    std::vector<GPaintObject*> m_paints;
    std::vector<GPenObject*> m_pens;
};

// The contours a shape yields, as points (each segment's end, after the first start).
std::vector<std::vector<GPoint>> Points(GShape* shape)
{
    std::vector<std::vector<GPoint>> out;
    GContourIterator* it = nullptr;
    EXPECT_EQ(shape->NewIterator(&it), kNoErr);
    if (!it)
        return out;
    while (it->NextContour()) {
        out.emplace_back();
        GSegment s{};
        while (it->NextSegment(&s)) {
            EXPECT_EQ(s.kind, kGSegLine);
            if (out.back().empty())
                out.back().push_back(s.p0);
            out.back().push_back(s.p2);
        }
    }
    it->Release();
    return out;
}

TEST_F(ShapeTest, FillsThenStrokesAndOpenShapesAreNotFilled)
{
    GShape* box = Rect(Px(20, 20, 60, 60));
    // The pen of 4 reaches 2 pixels to each side of the edge at x = 20, so it covers columns 18 to
    // 21. Column 21 is also inside the fill, which makes it the pixel that reveals the drawing
    // order.
    ASSERT_EQ(m_port->DrawShape(box, Solid(kRed), Pen(4 * kUnit, kBlue)), kNoErr);
    EXPECT_EQ(m_device.At(40, 40), kRed);
    EXPECT_EQ(m_device.At(21, 40), kBlue) << "the stroke lies over the fill";
    EXPECT_EQ(m_device.At(18, 40), kBlue);
    EXPECT_EQ(m_device.At(16, 40), kWhite);

    // An open path (an L) is stroked but not filled; closed, the same path is filled too.
    GPath* path = nullptr;
    ASSERT_EQ(m_session->NewPath(&path), kNoErr);
    const GPoint a = Pt(70, 10), b = Pt(110, 10), c = Pt(110, 50);
    // A line segment uses its first and last points; the middle one matters for curves and simply
    // repeats the start here.
    ASSERT_EQ(path->AddSegment({kGSegLine, a, a, b, 0, 0}), kNoErr);
    ASSERT_EQ(path->AddSegment({kGSegLine, b, b, c, 0, 0}), kNoErr);
    GShape* open = nullptr;
    GShape* closed = nullptr;
    ASSERT_EQ(m_context->NewPathShape(path, 0, &open), kNoErr);
    ASSERT_EQ(m_context->NewPathShape(path, 1, &closed), kNoErr);
    path->Release();  // the shapes keep their own copy
    Keep(open);
    Keep(closed);
    ASSERT_EQ(m_port->DrawShape(open, Solid(kRed), Pen(2 * kUnit, kBlue)), kNoErr);
    EXPECT_EQ(m_device.At(90, 10), kBlue);
    EXPECT_EQ(m_device.At(100, 20), kWhite);
    // Closing adds the diagonal from (110, 50) back to (70, 10). At x = 100 it passes y = 40, so
    // (100, 20) lies inside the triangle, and at x = 80 it passes y = 20, so (80, 40) lies
    // outside.
    ASSERT_EQ(m_port->DrawShape(closed, Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(m_device.At(100, 20), kRed);
    EXPECT_EQ(m_device.At(80, 40), kWhite) << "below the closing diagonal";

    // Nothing to draw with: nothing is asked of the device.
    const int begun = m_device.begun;
    // A new pen has no paint until SetPaint is called, so it strokes nothing. The line in the next
    // drawing is open and has no pen, so its fill paint has nothing to fill. Both still count as
    // success.
    GPenObject* unpainted = nullptr;
    ASSERT_EQ(m_context->NewPen(&unpainted), kNoErr);
    m_pens.push_back(unpainted);
    EXPECT_EQ(m_port->DrawShape(box, nullptr, unpainted), kNoErr);
    EXPECT_EQ(m_port->DrawShape(Line(Pt(0, 0), Pt(9, 9)), Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(m_device.begun, begun);
    EXPECT_EQ(m_port->DrawShape(nullptr, Solid(kRed), nullptr), kErrRefused);
}

TEST_F(ShapeTest, PatternRepeatsFromTheDeviceOrigin)
{
    // One foreground pixel per tile, at its top left.
    const std::uint8_t rows[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    GPaintObject* dots = nullptr;
    ASSERT_EQ(m_context->NewPatternPaint(rows, kBlue, kGreen, &dots), kNoErr);
    m_paints.push_back(dots);
    ASSERT_EQ(m_port->DrawShape(Rect(Px(3, 3, 45, 45)), dots, nullptr), kNoErr);
    // A shape moved by the matrix does not move the pattern.
    GMatrix shift{};
    shift.a = shift.d = kGMatrixOne;
    // 53 is not a multiple of 8. If the pattern moved with the matrix, its dots would fall at 53,
    // 61, 69 and so on, and the checks at 56 and 88 would find green.
    shift.tx = 53 * kUnit;
    m_port->SetMatrix(shift);
    ASSERT_EQ(m_port->DrawShape(Rect(Px(0, 3, 40, 45)), dots, nullptr), kNoErr);
    // Columns 8, 16 and 40 lie in the first rectangle and 56 and 88 in the shifted one, which
    // covers 53 to 92. The surface origin (10, 5) is not a multiple of 8 either, so tiling from
    // the surface corner would fail too.
    for (int x : {8, 16, 40, 56, 88}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(m_device.At(x, 8), kBlue);
        EXPECT_EQ(m_device.At(x, 32), kBlue);
        EXPECT_EQ(m_device.At(x + 1, 8), kGreen);
        EXPECT_EQ(m_device.At(x, 9), kGreen);
        EXPECT_EQ(m_device.At(x + 3, 15), kGreen);
    }
    EXPECT_EQ(m_port->DrawShape(nullptr, dots, nullptr), kErrRefused);
    // The pointer starts as a non-null dummy so that the check can tell a result set to null by
    // the refused call from one left untouched.
    GPaintObject* none = reinterpret_cast<GPaintObject*>(1);
    EXPECT_EQ(m_context->NewPatternPaint(nullptr, kBlue, kGreen, &none), kErrRefused);
    EXPECT_EQ(none, nullptr);
}

// A horizontal line stroked 2 pixels wide from x = 10, dashes of 4 and gaps of 2 pen widths:
// on 10-17, off 18-21, on 22-29, ...
TEST_F(ShapeTest, DashesAlternateAlongTheOutlineAndGapsShowTheGapPaint)
{
    struct Case {
        GReal phase;
        bool gapPaint;
        int y;
        const char* what;
    };
    const Case cases[] = {
        {0, false, 20, "from the start of the pattern"},
        {4 * kOne, false, 30, "starting in the first gap"},
        {0, true, 40, "with a gap paint"},
    };
    // Dash lengths are multiples of the pen's width, so with a pen of 2 pixels these are 8 on and
    // 4 off, a period of 12.
    const GReal dash[2] = {4 * kOne, 2 * kOne};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GPenObject* pen = Pen(2 * kUnit, kBlue);
        ASSERT_EQ(pen->SetDash(dash, 2, c.phase), kNoErr);
        if (c.gapPaint)
            pen->SetGapPaint(Solid(kGreen));
        ASSERT_EQ(m_port->DrawShape(Line(Pt(10, c.y), Pt(100, c.y)), nullptr, pen), kNoErr);
        const std::uint32_t gap = c.gapPaint ? kGreen : kWhite;
        const bool shifted = c.phase != 0;
        for (int x : {11, 16, 23, 28, 35}) {
            SCOPED_TRACE(x);
            // A phase of 4 widths skips the first 8 pixels of the pattern. With a period of 12
            // this equals moving it 4 to the right: off 10-13, on 14-21, off 22-25, on 26-33. The
            // same probes therefore serve with 4 added.
            EXPECT_EQ(m_device.At(x + (shifted ? 4 : 0), c.y), kBlue);
        }
        for (int x : {18, 21, 31})
            EXPECT_EQ(m_device.At(x + (shifted ? 4 : 0), c.y), gap) << x;
        if (shifted) {
            EXPECT_EQ(m_device.At(11, c.y), kWhite) << "the line starts in a gap";
        }
        // The pen covers rows y - 1 and y, so two rows down is clear of it even though column 16
        // can lie in a dash.
        EXPECT_EQ(m_device.At(16, c.y + 2), kWhite) << "beyond the pen";
    }
}

// A pen 8 pixels wide: a line's end at x = 20 and a rectangle's corner at (70, 20).
TEST_F(ShapeTest, CapsAndJoinsShapeTheEndsAndCorners)
{
    struct Case {
        std::int32_t style;
        std::uint32_t beyondEnd, endCorner, nearCorner, farCorner;
        const char* what;
    };
    const Case cases[] = {
        {0, kWhite, kWhite, kBlue, kBlue, "butt ends, mitred corners"},
        {1, kBlue, kWhite, kBlue, kWhite, "round"},
        {2, kBlue, kBlue, kWhite, kWhite, "square ends, bevelled corners"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_device.Clear();
        GPenObject* pen = Pen(8 * kUnit, kBlue);
        // The one number sets both the cap and the join, so each case checks a pair of styles
        // together.
        pen->SetCapsAndJoin(c.style, c.style);
        ASSERT_EQ(m_port->DrawShape(Line(Pt(20, 50), Pt(60, 50)), nullptr, pen), kNoErr);
        ASSERT_EQ(m_port->DrawShape(Rect(Px(70, 20, 100, 40)), nullptr, pen), kNoErr);
        EXPECT_EQ(m_device.At(21, 50), kBlue);
        EXPECT_EQ(m_device.At(17, 50), c.beyondEnd);
        // The centre of pixel (16, 46) is 3.5 left of and 3.5 above the line's end, about 4.95
        // away. A round cap of radius 4 misses it, while a square cap, reaching 4 in both
        // directions, covers it.
        EXPECT_EQ(m_device.At(16, 46), c.endCorner);
        // This centre is 2.5 out in both directions from the corner, about 3.54 away. A round join
        // of radius 4 covers it, but a bevel stops where the two offsets add up to 4, and here
        // they make 5. The next pixel, 3.5 out both ways, is reached by the mitre alone.
        EXPECT_EQ(m_device.At(67, 17), c.nearCorner);
        EXPECT_EQ(m_device.At(66, 16), c.farCorner);
        EXPECT_EQ(m_device.At(85, 30), kWhite);
    }
}

TEST_F(ShapeTest, DashAndCompoundSettingsAreCheckedAndBadOnesChangeNothing)
{
    GPenObject* pen = Pen(2 * kUnit, kBlue);
    const GReal good[2] = {kOne, kOne};
    const GReal zero[2] = {kOne, 0};
    const GReal odd[3] = {kOne, kOne, kOne};
    // A valid dash is set first so that the refused calls after it have something to spoil. The
    // drawing further down shows that it survived.
    ASSERT_EQ(pen->SetDash(good, 2, 0), kNoErr);
    EXPECT_EQ(pen->SetDash(zero, 2, 0), kErrRefused);
    EXPECT_EQ(pen->SetDash(odd, 3, 0), kErrRefused);
    EXPECT_EQ(pen->SetDash(nullptr, 2, 0), kErrRefused);
    const GStrokePart parts[2] = {{-kOne / 3, kOne / 3}, {kOne / 3, 0}};
    EXPECT_EQ(pen->SetCompound(parts, 2), kErrRefused);
    // The count exceeds the two entries in the array, so this call depends on being refused before
    // anything past the second entry is read.
    EXPECT_EQ(pen->SetCompound(parts, kGMaxStrokeParts + 1), kErrRefused);
    EXPECT_EQ(pen->SetCompound(nullptr, 2), kErrRefused);
    EXPECT_EQ(pen->SetCompound(nullptr, 0), kNoErr) << "single again";
    // Still dashed, single: a line shows its first gap.
    ASSERT_EQ(m_port->DrawShape(Line(Pt(10, 20), Pt(100, 20)), nullptr, pen), kNoErr);
    // Dashes and gaps of one width are 2 pixels each: on 10-11, off 12-13. A lost dash setting
    // would paint column 13.
    EXPECT_EQ(m_device.At(11, 20), kBlue);
    EXPECT_EQ(m_device.At(13, 20), kWhite);
    EXPECT_EQ(pen->Width(), 2 * kUnit);

    // Dashes of 1/65536 of the width: millions along the line. The drawing is refused as bad
    // geometry (and told) rather than cut without end.
    const GReal tiny[2] = {1, 1};
    ASSERT_EQ(pen->SetDash(tiny, 2, 0), kNoErr);
    m_device.Clear();
    EXPECT_EQ(m_port->DrawShape(Line(Pt(10, 20), Pt(100, 20)), nullptr, pen), kGErrBadGeometry);
    // Exactly one code means that the refused settings above were answered through their return
    // values without calling the error procedure.
    ASSERT_EQ(m_errors.codes.size(), 1u);
    EXPECT_EQ(m_errors.codes[0], kGErrBadGeometry);
    EXPECT_EQ(m_device.At(11, 20), kWhite);
    GShape* outline = reinterpret_cast<GShape*>(1);
    // The newest kept shape is the line just drawn; making another shape in between would change
    // what is tested here.
    EXPECT_EQ(m_context->NewStrokedShape(m_shapes.back(), pen, 0, &outline), kGErrBadGeometry);
    EXPECT_EQ(outline, nullptr);
}

// Two strokes of a third of the pen's width, a third to each side: a gap between them.
TEST_F(ShapeTest, CompoundPartsAreParallelStrokesAtTheirOffsets)
{
    GPenObject* pen = Pen(9 * kUnit, kBlue);
    // Each part gives its centre's offset from the outline and then its width, both as fractions
    // of the pen. With 9 pixels the parts are 3 wide and centred 3 above and 3 below.
    const GStrokePart parts[2] = {{-kOne / 3, kOne / 3}, {kOne / 3, kOne / 3}};
    ASSERT_EQ(pen->SetCompound(parts, 2), kNoErr);
    // Left of a rightwards line is up the page: the first part lies above.
    ASSERT_EQ(m_port->DrawShape(Line(Pt(10, 20), Pt(100, 20)), nullptr, pen), kNoErr);
    // The parts cover y = 15.5 to 18.5 and 21.5 to 24.5. Rows 15, 18, 21 and 24 have their centres
    // on those edges, where rounding would decide, so they are left out.
    for (int y : {16, 17, 22, 23})
        EXPECT_EQ(m_device.At(50, y), kBlue) << y;
    for (int y : {14, 19, 20, 25})
        EXPECT_EQ(m_device.At(50, y), kWhite) << y;

    // A pen wider than a small circle covers its middle too.
    ASSERT_EQ(m_port->DrawShape(Ellipse(Px(100, 10, 104, 14)), nullptr, Pen(8 * kUnit, kRed)),
              kNoErr);
    for (int x : {97, 101, 102, 106})
        EXPECT_EQ(m_device.At(x, 12), kRed) << x;
    EXPECT_EQ(m_device.At(95, 12), kWhite);

    // A clockwise rectangle: the left part runs outside it, the right part inside.
    GPenObject* two = Pen(9 * kUnit, kRed);
    const GStrokePart uneven[2] = {{-kOne / 3, kOne / 3}, {kOne / 3, kOne / 6}};
    ASSERT_EQ(two->SetCompound(uneven, 2), kNoErr);
    ASSERT_EQ(m_port->DrawShape(Rect(Px(40, 40, 90, 90)), nullptr, two), kNoErr);
    // The outer part spans 35.5 to 38.5 and the inner one, a sixth of 9 pixels wide, spans 42.25
    // to 43.75. Column 43 is the one whose centre, 43.5, lies in the inner part.
    EXPECT_EQ(m_device.At(36, 65), kRed);   // outer part around x = 37
    EXPECT_EQ(m_device.At(40, 65), kWhite); // between the parts
    EXPECT_EQ(m_device.At(43, 65), kRed);   // inner part around x = 43
    EXPECT_EQ(m_device.At(45, 65), kWhite);
    EXPECT_EQ(m_device.At(65, 36), kRed);   // the same along the top
    EXPECT_EQ(m_device.At(65, 43), kRed);
    EXPECT_EQ(m_device.At(65, 40), kWhite);
}

TEST_F(ShapeTest, ClipsToShapesKeptOnTheStateStack)
{
    GShape* everything = Rect(Px(0, 0, 110, 95));
    GPaintObject* red = Solid(kRed);
    ASSERT_EQ(m_port->SaveState(), kNoErr);
    GShape* oval = Ellipse(Px(20, 20, 80, 60));
    ASSERT_EQ(m_port->ClipToShape(oval, nullptr), kNoErr);
    oval->Release();  // the clip keeps its own copy
    // Removes the oval that was just released, so that teardown does not release it twice. This
    // works because no shape was kept after it.
    m_shapes.pop_back();
    ASSERT_EQ(m_port->DrawShape(everything, red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(50, 40), kRed);
    EXPECT_EQ(m_device.At(22, 40), kRed);
    EXPECT_EQ(m_device.At(21, 21), kWhite) << "the ellipse's bounding corner";
    EXPECT_EQ(m_device.At(90, 40), kWhite);
    EXPECT_EQ(m_device.At(50, 70), kWhite);
    // The plain drawings are clipped too.
    const GPaint blue{kBlue};
    const GRect all = Px(0, 0, 110, 95);
    ASSERT_EQ(m_port->DrawRect(&all, &blue, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(50, 40), kBlue);
    EXPECT_EQ(m_device.At(90, 40), kWhite);

    // The clip was set after SaveState, so restoring must drop it. Pixel (90, 40), white under the
    // clip, now turns red.
    ASSERT_EQ(m_port->RestoreState(), kNoErr);
    ASSERT_EQ(m_port->DrawShape(everything, red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(90, 40), kRed) << "restored: unclipped";

    // A clip through a matrix, then ResetClip.
    m_device.Clear();
    GMatrix twice{};
    twice.a = twice.d = 2 * kGMatrixOne;
    m_port->SetMatrix(twice);
    ASSERT_EQ(m_port->ClipToShape(Rect(Px(10, 10, 20, 20)), nullptr), kNoErr);
    GMatrix identity{};
    identity.a = identity.d = kGMatrixOne;
    // The clip is fixed in device space when it is set: the rectangle from 10 to 20 was doubled to
    // 20 to 40. Going back to the identity must not shrink it.
    m_port->SetMatrix(identity);
    ASSERT_EQ(m_port->DrawShape(everything, red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(21, 21), kRed);
    EXPECT_EQ(m_device.At(39, 39), kRed);
    EXPECT_EQ(m_device.At(41, 30), kWhite);
    EXPECT_EQ(m_device.At(19, 30), kWhite);
    m_port->ResetClip();
    ASSERT_EQ(m_port->DrawShape(everything, red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(60, 60), kRed);
}

TEST_F(ShapeTest, ShapesKeepToTheDcsRectanglesAndHairlinesStayOnePixel)
{
    // Two rectangles of the DC (surface pixels) and a shape clip across both.
    m_device.clip = {{10 + 10, 5 + 10, 10 + 30, 5 + 30}, {10 + 50, 5 + 10, 10 + 70, 5 + 30}};
    ASSERT_EQ(m_port->ClipToShape(Rect(Px(20, 0, 60, 100)), nullptr), kNoErr);
    ASSERT_EQ(m_port->DrawShape(Rect(Px(0, 0, 110, 95)), Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(m_device.At(25, 20), kRed);
    EXPECT_EQ(m_device.At(55, 29), kRed);
    EXPECT_EQ(m_device.At(15, 20), kWhite) << "outside the shape clip";
    EXPECT_EQ(m_device.At(40, 20), kWhite) << "between the DC's rectangles";
    EXPECT_EQ(m_device.At(65, 20), kWhite) << "outside the shape clip";
    EXPECT_EQ(m_device.At(25, 30), kWhite) << "below the DC's rectangles";

    // Width 0: one device pixel whatever the matrix, below the outline.
    m_device.clip = {{0, 0, 120, 100}};
    m_port->ResetClip();
    GMatrix four{};
    four.a = four.d = 4 * kGMatrixOne;
    m_port->SetMatrix(four);
    // Four times the size puts the line at y = 80, exactly between rows 79 and 80. A width scaled
    // by the matrix, or a hairline centred on the edge, could ink the wrong row; only row 80 may
    // be touched.
    ASSERT_EQ(m_port->DrawShape(Line(Pt(2.5, 20), Pt(25, 20)), nullptr, Pen(0, kBlue)), kNoErr);
    EXPECT_EQ(m_device.At(50, 80), kBlue);
    EXPECT_EQ(m_device.At(50, 79), kWhite);
    EXPECT_EQ(m_device.At(50, 81), kWhite);
}

TEST_F(ShapeTest, APenThinnerThanAPixelStillDrawsEveryEdgeOnePixelWide)
{
    // Half size: the outline's edges fall at .8 of a pixel and the pen is 0.3 pixel wide, so a
    // stroke of its true width would cover no pixel centre along any edge.
    GMatrix half{};
    half.a = half.d = kGMatrixOne / 2;
    m_port->SetMatrix(half);
    // Halved, the edges lie at x = 10.8 and 40.8 and y = 15.8 and 30.8. A true stroke on the left
    // would span 10.65 to 10.95, between the centres 10.5 and 11.5. The pixel holding the edge is
    // the one expected to be inked.
    const GRect r{static_cast<std::int32_t>(21.6 * kUnit), static_cast<std::int32_t>(31.6 * kUnit),
                  static_cast<std::int32_t>(81.6 * kUnit), static_cast<std::int32_t>(61.6 * kUnit)};
    ASSERT_EQ(m_port->DrawShape(Rect(r), nullptr, Pen(static_cast<std::int32_t>(0.6 * kUnit), kBlue)),
              kNoErr);
    EXPECT_EQ(m_device.At(25, 15), kBlue) << "top";
    EXPECT_EQ(m_device.At(25, 30), kBlue) << "bottom";
    EXPECT_EQ(m_device.At(10, 22), kBlue) << "left";
    EXPECT_EQ(m_device.At(40, 22), kBlue) << "right";
    EXPECT_EQ(m_device.At(25, 14), kWhite);
    EXPECT_EQ(m_device.At(25, 16), kWhite) << "one pixel wide";
    EXPECT_EQ(m_device.At(25, 22), kWhite);
}

TEST_F(ShapeTest, ACompoundPenThinnerThanAPixelDrawsOneUnbrokenLine)
{
    // Two parts of a quarter of a pen a tenth of a pixel wide: widened to the pixel, each part
    // would still be a quarter of it and miss the pixel centres of a slanted line.
    GPenObject* pen = Pen(static_cast<std::int32_t>(0.1 * kUnit), kBlue);
    // The parts cover the outer quarters of the pen and leave its middle half empty, so even the
    // centre line of the stroke is bare unless such a thin pen is drawn as one.
    const GStrokePart parts[2] = {{-3 * kOne / 8, kOne / 4}, {3 * kOne / 8, kOne / 4}};
    ASSERT_EQ(pen->SetCompound(parts, 2), kNoErr);
    ASSERT_EQ(m_port->DrawShape(Line(Pt(10, 10), Pt(82, 46)), nullptr, pen), kNoErr);
    int missed = 0;
    for (int x = 11; x < 82; ++x) {
        // The line rises 36 over 72 columns, half a pixel for each. A row either way is accepted
        // because the rounding of those half steps may pick a neighbour.
        const int y = 10 + (x - 10) / 2;
        bool inked = false;
        for (int dy = -1; dy <= 1; ++dy)
            inked = inked || m_device.At(x, y + dy) == kBlue;
        missed += inked ? 0 : 1;
    }
    EXPECT_EQ(missed, 0) << "columns without the line";
}

TEST_F(ShapeTest, AWidenedClipTakesInTheStrokeArea)
{
    GPenObject* pen = Pen(10 * kUnit, kBlue);
    // The high limit keeps the right-angled corners mitred. A bevelled corner would miss pixel
    // (26, 26), whose centre is 3.5 out in both directions, since the two together exceed the half
    // width of 5.
    pen->SetMiterLimit(1000 * kOne);
    ASSERT_EQ(m_port->ClipToShape(Rect(Px(30, 30, 50, 50)), pen), kNoErr);
    ASSERT_EQ(m_port->DrawShape(Rect(Px(0, 0, 110, 95)), Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(m_device.At(40, 40), kRed) << "the shape's own area";
    EXPECT_EQ(m_device.At(26, 40), kRed) << "the stroke's outer half";
    EXPECT_EQ(m_device.At(26, 26), kRed) << "a mitred corner";
    EXPECT_EQ(m_device.At(24, 40), kWhite);
    EXPECT_EQ(m_device.At(56, 40), kWhite);
}

// A port keeps the clips it has made for the same clip asked for again: one shape clipped
// again and again, its pen changed in place between times and the matrix changed, is clipped
// as it is asked each time, never as a clip kept from an earlier asking.
TEST_F(ShapeTest, AClipAskedForAgainFollowsThePenAndTheMatrixOfEachAsking)
{
    GShape* box = Rect(Px(30, 30, 50, 50));
    GShape* everything = Rect(Px(0, 0, 110, 95));
    GPenObject* pen = Pen(10 * kUnit, kBlue);
    pen->SetMiterLimit(1000 * kOne);
    GMatrix identity{};
    identity.a = identity.d = kGMatrixOne;
    GMatrix twice{};
    twice.a = twice.d = 2 * kGMatrixOne;
    struct Case {
        const char* what;
        std::int32_t penWidth;  // -1: no widening
        const GMatrix* matrix;
        int inX, inY, outX, outY;  // a pixel inside the clip, one outside
    };
    // Successive rows often probe where an earlier clip would give the opposite answer. Pixel 26
    // is inside the area for a pen of 10, which starts at 25, but outside that for a pen of 4,
    // which starts at 28.
    const Case cases[] = {
        {"the shape itself", -1, &identity, 31, 40, 29, 40},
        {"widened by a pen of 10", 10, &identity, 26, 40, 24, 40},
        {"the same pen made 4 wide", 4, &identity, 29, 40, 26, 40},
        {"through a doubling matrix", -1, &twice, 61, 70, 40, 40},
        {"the shape itself again", -1, &identity, 31, 40, 29, 40},
        {"the pen of 4 again", 4, &identity, 29, 40, 26, 40},
    };
    for (const Case& c : cases) {
        m_device.Clear();
        // Clips intersect with what is already set, so without this each case would be narrowed by
        // the one before.
        m_port->ResetClip();
        if (c.penWidth >= 0)
            pen->SetWidth(c.penWidth * kUnit);
        m_port->SetMatrix(*c.matrix);
        ASSERT_EQ(m_port->ClipToShape(box, c.penWidth >= 0 ? pen : nullptr), kNoErr) << c.what;
        // Only the clip is meant to go through the case's matrix; the fill that reveals it is
        // drawn unscaled.
        m_port->SetMatrix(identity);
        ASSERT_EQ(m_port->DrawShape(everything, Solid(kRed), nullptr), kNoErr) << c.what;
        EXPECT_EQ(m_device.At(c.inX, c.inY), kRed) << c.what;
        EXPECT_EQ(m_device.At(c.outX, c.outY), kWhite) << c.what;
    }
}

// An ellipse clip flattens into dozens of edges: over a limit of 12 the whole clip area is
// refused, a thin band through its left end meets only a few of them.
TEST_F(ShapeTest, AClipTooComplexForItsAreaIsRefusedAndABandSucceeds)
{
    GShape* oval = Ellipse(Px(10, 10, 100, 90));
    GShape* everything = Rect(Px(0, 0, 110, 95));
    m_port->SetClipComplexityLimit(12);
    // This rectangle is in 16.16 pixels, not in kUnit like the shapes. It limits the area for
    // which the ellipse's edges are counted.
    m_port->SetClipRect(GRect{0, 0, 110 << 16, 95 << 16});
    EXPECT_EQ(m_port->ClipToShape(oval, nullptr), kGErrClipTooComplex);
    ASSERT_EQ(m_errors.codes.size(), 1u);
    EXPECT_EQ(m_errors.codes[0], kGErrClipTooComplex);
    ASSERT_EQ(m_port->DrawShape(everything, Solid(kRed), nullptr), kNoErr);
    // Pixel (11, 11) is in the corner of the ellipse's bounding box, outside the curve. Red there
    // shows that the refused ellipse was not applied, even in part.
    EXPECT_EQ(m_device.At(11, 11), kRed) << "the clip is unchanged";

    m_device.Clear();
    // Seven rows from 45 to 52 cross the ellipse near its ends at x = 10 and x = 100. The edges
    // above and below the band no longer count, and the result is the intersection of the band and
    // the ellipse.
    m_port->SetClipRect(GRect{0, 45 << 16, 110 << 16, 52 << 16});
    ASSERT_EQ(m_port->ClipToShape(oval, nullptr), kNoErr);
    ASSERT_EQ(m_port->DrawShape(everything, Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(m_device.At(50, 48), kRed);
    EXPECT_EQ(m_device.At(8, 48), kWhite) << "left of the ellipse";
    EXPECT_EQ(m_device.At(50, 44), kWhite) << "above the band";
    // No limit: any clip is taken.
    m_port->ResetClip();
    m_port->SetClipComplexityLimit(0);
    EXPECT_EQ(m_port->ClipToShape(oval, nullptr), kNoErr);
    // Still the single code from the refusal, so neither accepted clip reported an error.
    EXPECT_EQ(m_errors.codes.size(), 1u);
}

TEST_F(ShapeTest, AnAbortPendingStopsDrawingAndAReleasedSessionIsNotAsked)
{
    struct Interrupt {
        int asked = 0;
        static std::int32_t Ask(void* context)
        {
            ++static_cast<Interrupt*>(context)->asked;
            return 1;
        }
    } interrupt;
    m_session->SetInterruptProc(&Interrupt::Ask, &interrupt);
    GShape* box = Rect(Px(20, 20, 60, 60));
    // An interrupted drawing answers success, so a caller cannot tell from the code that nothing
    // was drawn. The procedure is asked before the device is.
    EXPECT_EQ(m_port->DrawShape(box, Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(interrupt.asked, 1);
    EXPECT_EQ(m_device.begun, 0);
    EXPECT_EQ(m_device.At(40, 40), kWhite);
    m_session->ClearAbort();
    m_session->SetInterruptProc(nullptr, nullptr);
    EXPECT_EQ(m_port->DrawShape(box, Solid(kRed), nullptr), kNoErr);
    EXPECT_EQ(m_device.At(40, 40), kRed);

    // The context and the port outlive the session: they draw on, uninterrupted.
    GShape* small = Rect(Px(70, 20, 80, 30));
    m_session->SetInterruptProc(&Interrupt::Ask, &interrupt);
    m_session->Release();
    // Cleared so that teardown does not release the session a second time; the context is treated
    // likewise.
    m_session = nullptr;
    m_context->Release();
    m_context = nullptr;
    EXPECT_EQ(m_port->DrawShape(small, m_paints[0], nullptr), kNoErr);
    EXPECT_EQ(m_device.At(75, 25), kRed);
    EXPECT_EQ(interrupt.asked, 1);
    EXPECT_EQ(m_port->ClipToShape(box, nullptr), kNoErr);
}

TEST_F(ShapeTest, StrokedOutlinesCoverThePensArea)
{
    // This test uses plain shape units and no port: the pen is 100 units wide and reaches 50 to
    // each side.
    GPenObject* pen = Pen(100, kBlue);
    GShape* outline = nullptr;
    GRect bounds{};
    struct Case {
        GShape* shape;
        std::int32_t fill;
        GRect bounds;
        std::size_t contours;
        const char* what;
    };
    GShape* box = Rect({0, 0, 1000, 1000});
    GShape* line = Line({0, 0}, {1000, 0});
    const Case cases[] = {
        {box, 0, {-50, -50, 1050, 1050}, 2, "a ring: outside and hole"},
        {box, 1, {-50, -50, 1050, 1050}, 1, "the ring filled"},
        {line, 0, {0, -50, 1000, 50}, 1, "butt ends"},
        {line, 1, {0, -50, 1000, 50}, 1, "a line has nothing to fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(m_context->NewStrokedShape(c.shape, pen, c.fill, &outline), kNoErr);
        // The same variable receives each new outline, so each one is kept before the next call
        // overwrites it.
        Keep(outline);
        EXPECT_EQ(outline->Kind(), kGShapeOutline);
        outline->GetBounds(&bounds);
        EXPECT_NEAR(bounds.left, c.bounds.left, 2);
        EXPECT_NEAR(bounds.top, c.bounds.top, 2);
        EXPECT_NEAR(bounds.right, c.bounds.right, 2);
        EXPECT_NEAR(bounds.bottom, c.bounds.bottom, 2);
        EXPECT_EQ(Points(outline).size(), c.contours);
    }
    // Dashes of 2 and gaps of 3 widths along 1000 units: dashes at 0, 500.
    const GReal dash[2] = {2 * kOne, 3 * kOne};
    ASSERT_EQ(pen->SetDash(dash, 2, 0), kNoErr);
    ASSERT_EQ(m_context->NewStrokedShape(line, pen, 0, &outline), kNoErr);
    Keep(outline);
    // Dashes take 200 units and gaps 300, so the dashes run 0 to 200 and 500 to 700. A third would
    // begin at 1000, exactly the line's end, and must not appear as an empty contour.
    EXPECT_EQ(Points(outline).size(), 2u);
    // Two parts with a gap: two bands, each a third of the width.
    ASSERT_EQ(pen->SetDash(nullptr, 0, 0), kNoErr);
    const GStrokePart parts[2] = {{-kOne / 3, kOne / 3}, {kOne / 3, kOne / 3}};
    ASSERT_EQ(pen->SetCompound(parts, 2), kNoErr);
    pen->SetCapsAndJoin(kGCapSquare, kGJoinMiter);
    ASSERT_EQ(m_context->NewStrokedShape(line, pen, 0, &outline), kNoErr);
    Keep(outline);
    EXPECT_EQ(Points(outline).size(), 2u);
    outline->GetBounds(&bounds);
    // The upper part is centred at -33.3 and is 33.3 wide, so its top is at -50. Its square cap
    // extends half its own width, 16.7, to the left rather than the pen's 50.
    EXPECT_NEAR(bounds.top, -50, 2);
    EXPECT_NEAR(bounds.left, -17, 2) << "square ends of the parts' half width";

    EXPECT_EQ(m_context->NewStrokedShape(nullptr, pen, 0, &outline), kErrRefused);
    EXPECT_EQ(outline, nullptr);
    EXPECT_EQ(m_context->NewStrokedShape(box, nullptr, 0, &outline), kErrRefused);
}

TEST_F(ShapeTest, FlatteningStaysWithinTheToleranceAndBoundsAreTight)
{
    // An ellipse of radii 4000 and 2000 around (5000, 3000).
    GShape* oval = Ellipse({1000, 1000, 9000, 5000});
    for (std::int32_t tolerance : {0, 8, 100}) {
        SCOPED_TRACE(tolerance);
        oval->SetFlatness(tolerance);
        // Zero does not demand an exact outline; that case is held to a loose bound of 1024 units
        // instead.
        const double allowed = tolerance == 0 ? 1024 : tolerance;
        const auto contours = Points(oval);
        ASSERT_EQ(contours.size(), 1u);
        const auto& p = contours[0];
        EXPECT_EQ(p.front().x, p.back().x) << "closed by its last segment";
        EXPECT_EQ(p.front().y, p.back().y);
        // The first point is repeated at the end, so walking neighbouring pairs also covers the
        // closing edge.
        for (std::size_t i = 0; i + 1 < p.size(); ++i) {
            // The midpoint of every edge stays near the ellipse.
            const double mx = (p[i].x + p[i + 1].x) / 2.0 - 5000;
            const double my = (p[i].y + p[i + 1].y) / 2.0 - 3000;
            // Dividing by the radii turns the ellipse into a unit circle, so 1 - r is how far an
            // edge has sunk inside it. Multiplying by the larger radius can overstate the gap,
            // never understate it, and the extra 1 allows for rounded points.
            const double r = std::hypot(mx / 4000, my / 2000);
            EXPECT_LT((1 - r) * 4000, allowed + 1) << i;
        }
        if (tolerance == 8) {
            // A coarse outline must not pass unnoticed. A circle of radius 4000 cut with a sagitta
            // of 8 needs about 50 edges, so more than 40 points is a modest demand.
            EXPECT_GT(p.size(), 40u);
        }
    }
    GRect bounds{};
    oval->GetBounds(&bounds);
    EXPECT_EQ(bounds.left, 1000);
    EXPECT_EQ(bounds.bottom, 5000);

    // A quadratic from (0, 0) over (1000, 2000) to (2000, 0) peaks at y = 1000.
    GPath* path = nullptr;
    ASSERT_EQ(m_session->NewPath(&path), kNoErr);
    ASSERT_EQ(path->AddSegment({kGSegCurve, {0, 0}, {1000, 2000}, {2000, 0}, 0, 0}), kNoErr);
    GShape* arch = nullptr;
    ASSERT_EQ(m_context->NewPathShape(path, 0, &arch), kNoErr);
    path->Release();
    Keep(arch);
    arch->GetBounds(&bounds);
    EXPECT_EQ(bounds.top, 0);
    // The bounds must follow the curve, not its control point: halfway along, the height is half
    // of the control's 2000.
    EXPECT_EQ(bounds.bottom, 1000);
    EXPECT_EQ(bounds.right, 2000);
    arch->SetFlatness(10);
    const auto contours = Points(arch);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_GT(contours[0].size(), 4u);
    for (const GPoint& q : contours[0]) {
        // On the curve y = x (2000 - x) / 1000, give or take rounding.
        const double want = q.x * (2000.0 - q.x) / 1000;
        EXPECT_NEAR(q.y, want, 2) << q.x;
    }
    EXPECT_EQ(contours[0].back().x, 2000) << "open: not joined back";
}

// Every allocation fails in turn: each maker answers kErrNoMemory with a null object, each
// drawing answers it (and tells the error procedure), and nothing leaks.
TEST_F(ShapeTest, FailedAllocationsLeaveNothingHalfMade)
{
    const std::uint8_t rows[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    const GReal dash[2] = {2 * kOne, kOne};
    const GStrokePart parts[2] = {{-kOne / 3, kOne / 3}, {kOne / 3, kOne / 3}};
    // Round n lets the nth allocation fail, so the failure moves one step further each time. The
    // loop ends with the first round in which no fault was injected, which is also a complete run
    // without failure.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        m_errors.codes.clear();
        AllocationFaults().Arm(n, FaultRepeat::Once);
        std::vector<ErrCode> answers;
        GShape* oval = nullptr;
        GShape* outline = nullptr;
        GPenObject* pen = nullptr;
        GPaintObject* paint = nullptr;
        GPaintObject* pattern = nullptr;
        GPath* path = nullptr;
        GShape* poly = nullptr;
        answers.push_back(m_context->NewEllipseShape(Px(10, 10, 60, 50), &oval));
        answers.push_back(m_context->NewPen(&pen));
        answers.push_back(m_context->NewSolidPaint(kBlue, &paint));
        answers.push_back(m_context->NewPatternPaint(rows, kRed, kGreen, &pattern));
        answers.push_back(m_session->NewPath(&path));
        if (path) {
            const GPoint a = Pt(70, 10), b = Pt(100, 40), c = Pt(70, 40);
            // A failure here just leaves a segment out, and the path is used as it is. That is why
            // these codes are not among the answers.
            IgnoreCode(path->AddSegment({kGSegLine, a, a, b, 0, 0}), "a shorter polygon");
            IgnoreCode(path->AddSegment({kGSegCurve, b, Pt(100, 60), c, 0, 0}), "likewise");
            answers.push_back(m_context->NewPathShape(path, 1, &poly));
            path->Release();
        }
        if (pen) {
            pen->SetWidth(3 * kUnit);
            // The paint or the pattern may be null in a round where its maker failed, so this also
            // puts an incomplete pen through the drawing.
            pen->SetPaint(paint);
            pen->SetGapPaint(pattern);
            IgnoreCode(pen->SetDash(dash, 2, 0), "cannot fail");
            IgnoreCode(pen->SetCompound(parts, 2), "cannot fail");
        }
        if (oval && pen) {
            answers.push_back(m_context->NewStrokedShape(oval, pen, 1, &outline));
            answers.push_back(m_port->SaveState());
            answers.push_back(m_port->ClipToShape(oval, pen));
            answers.push_back(m_port->DrawShape(oval, pattern, pen));
            if (poly)
                answers.push_back(m_port->DrawShape(poly, paint, pen));
            IgnoreCode(m_port->RestoreState(), "balanced when saved");
        }
        // Disarmed before the checks and releases so that they run without faults. The returned
        // count tells whether this round reached its allocation.
        const int injected = AllocationFaults().Disarm();
        int failures = 0;
        for (ErrCode err : answers) {
            EXPECT_TRUE(err == kNoErr || err == kErrNoMemory) << err;
            failures += err != kNoErr;
        }
        // One fault may spoil at most one answer. There can be fewer failures than faults because
        // some of the codes are ignored above.
        EXPECT_LE(failures, injected);
        if (!oval && !pen && !paint && !pattern) {
            EXPECT_EQ(injected, 1);
        }
        // The callers get kErrNoMemory back while the error procedure is told a different code, so
        // the two lists are checked separately.
        for (std::int32_t code : m_errors.codes)
            EXPECT_EQ(code, kGErrNoWorkspace);
        for (GShape* s : {oval, outline, poly})
            if (s)
                s->Release();
        if (pen)
            pen->Release();
        if (paint)
            paint->Release();
        if (pattern)
            pattern->Release();
        // If SaveState was the call that failed, RestoreState could not undo the clip. Resetting
        // it gives the next round the same start.
        m_port->ResetClip();
        if (injected == 0)
            break;
    }
}

}  // namespace
}  // namespace lc::gengine
