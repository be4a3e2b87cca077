/*
 * Draws through a port onto a small cairo image and reads single pixels back to check shapes,
 * pens, clips, matrices and bindings, along with refused calls and failed allocations. PortTest
 * makes a context, a port from it and a binding to FakeDevice before each of its tests. A drawing
 * call asks FakeDevice for its surface, origin and clip through BeginDrawing and reports the drawn
 * rectangle through EndDrawing. Px and Scale turn pixels into the port's units, and At reads a
 * pixel using the same origin. AllocationFaults outlasts a single test, so whoever arms it has to
 * leave it disarmed.
 */
#include "platform/gengine/EngineInternal.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lc::gengine {
namespace {

constexpr std::int32_t kUnit = 4096;  // one device pixel at the identity matrix
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;   // 0x00BBGGRR
constexpr std::uint32_t kBlue = 0xFF0000;

// A white 100 x 100 surface standing for a DC whose device (0, 0) lies at (10, 5).
class FakeDevice final : public GDeviceAccess {
public:
    FakeDevice()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;
    ~FakeDevice() { cairo_surface_destroy(surface); }

    // The view points into `clip` itself, so the vector may be changed between drawing calls but
    // not during one. The count of calls lets a test tell that the device was never asked.
    std::int32_t BeginDrawing(std::uint32_t dc, GDeviceView* view) override
    {
        ++begun;
        lastDc = dc;
        *view = GDeviceView{surface, 10, 5, clip.data(), static_cast<std::int32_t>(clip.size())};
        return 1;
    }
    void EndDrawing(std::uint32_t, const GDeviceView&, const GRect& d) override
    {
        ++ended;
        drawn = d;
    }

    // The colour 0x00BBGGRR at device (x, y).
    std::uint32_t At(int x, int y)
    {
        // Cairo may hold back drawing, so the surface is flushed before its memory is read
        // directly.
        cairo_surface_flush(surface);
        // The stride is in bytes, so the row is found on the byte pointer and only then read as
        // 32-bit pixels. At(20, 30) reads surface pixel (30, 35).
        const auto* row = cairo_image_surface_get_data(surface) +
                          (y + 5) * cairo_image_surface_get_stride(surface);
        // The top byte of an RGB24 pixel is undefined and has to be masked off.
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x + 10] & 0xFFFFFF;
        // Cairo keeps red in the high byte and the engine in the low one, so the two ends are
        // swapped: 0xFF0000 on the surface is returned as 0x0000FF.
        return ((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16);
    }

    cairo_surface_t* surface = nullptr;
    std::vector<GRect> clip{{0, 0, 100, 100}};
    int begun = 0;
    int ended = 0;
    std::uint32_t lastDc = 0;
    GRect drawn{};
};

// From whole device pixels at the identity matrix to the port's units: 20 becomes 81920.
GRect Px(int l, int t, int r, int b) { return {l * kUnit, t * kUnit, r * kUnit, b * kUnit}; }

// The factors are fractions of kGMatrixOne, while the translation is in the units of Px: Scale(2,
// 2, 10, 0) has a tx of 40960.
GMatrix Scale(double sx, double sy, double tx, double ty)
{
    GMatrix m{};
    m.a = static_cast<std::int32_t>(sx * kGMatrixOne);
    m.d = static_cast<std::int32_t>(sy * kGMatrixOne);
    m.tx = static_cast<std::int32_t>(tx * kUnit);
    m.ty = static_cast<std::int32_t>(ty * kUnit);
    return m;
}

class PortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(NewDrawContext(&m_context), kNoErr);
        ASSERT_EQ(m_context->NewPort(kGPortInterface, &m_port), kNoErr);
        ASSERT_EQ(m_port->BindDC(77, kGBindScreen, &m_device), kNoErr);
    }
    void TearDown() override
    {
        // Comes first and always runs, so a test that stops early at a failed ASSERT cannot leave
        // a fault armed for the next one.
        AllocationFaults().Disarm();
        // TearDown also runs when SetUp stops halfway, so either pointer may still be null. The
        // device is a member and outlives the port bound to it.
        if (m_port)
            m_port->Release();
        if (m_context)
            m_context->Release();
    }

    FakeDevice m_device;
    GDrawContext* m_context = nullptr;
    GPort* m_port = nullptr;
    const GPaint m_red{kRed};
};

TEST_F(PortTest, FilledRectangleCoversItsInsideOnly)
{
    const GRect r = Px(20, 30, 40, 50);
    ASSERT_EQ(m_port->DrawRect(&r, &m_red, nullptr), kNoErr);
    // The right and bottom edges are exclusive: a rectangle from 20 to 40 colours pixels 20 to 39.
    EXPECT_EQ(m_device.At(20, 30), kRed);
    EXPECT_EQ(m_device.At(39, 49), kRed);
    EXPECT_EQ(m_device.At(30, 40), kRed);
    EXPECT_EQ(m_device.At(19, 40), kWhite);
    EXPECT_EQ(m_device.At(40, 40), kWhite);
    EXPECT_EQ(m_device.At(30, 50), kWhite);
    EXPECT_EQ(m_device.lastDc, 77u);
    // One drawing call opens and closes the device exactly once.
    EXPECT_EQ(m_device.begun, 1);
    EXPECT_EQ(m_device.ended, 1);
}

TEST_F(PortTest, StrokedRectangleLeavesItsInside)
{
    const GRect r = Px(20, 20, 60, 60);
    const GPen pen{4 * kUnit, kBlue};
    ASSERT_EQ(m_port->DrawRect(&r, nullptr, &pen), kNoErr);
    // The pen is centred on the edge: 4 wide at x = 20 it covers pixels 18 to 21, and at x = 60
    // pixels 58 to 61.
    EXPECT_EQ(m_device.At(20, 40), kBlue);   // on the left edge
    EXPECT_EQ(m_device.At(18, 40), kBlue);   // half the width outside
    EXPECT_EQ(m_device.At(59, 40), kBlue);
    EXPECT_EQ(m_device.At(40, 40), kWhite);  // inside
    EXPECT_EQ(m_device.At(15, 40), kWhite);  // beyond the pen
}

TEST_F(PortTest, EllipseFillsItsCentreButNotTheBoundingCorners)
{
    const GRect r = Px(10, 10, 70, 50);
    ASSERT_EQ(m_port->DrawEllipse(&r, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(40, 30), kRed);
    // The centre is (40, 30) and the half axes are 30 and 20. The middle of pixel 12 lies 27.5
    // from the centre, just inside the 30.
    EXPECT_EQ(m_device.At(12, 30), kRed);  // near the left end of the long axis
    EXPECT_EQ(m_device.At(10, 10), kWhite);
    EXPECT_EQ(m_device.At(69, 10), kWhite);
    EXPECT_EQ(m_device.At(10, 49), kWhite);
    EXPECT_EQ(m_device.At(69, 49), kWhite);
}

TEST_F(PortTest, RoundedRectangleCutsItsCornersOnly)
{
    const GRect r = Px(10, 10, 70, 50);
    ASSERT_EQ(m_port->DrawRoundRect(&r, 10 * kUnit, 10 * kUnit, &m_red, nullptr), kNoErr);
    // The corner's arc has its centre at (20, 20) and a radius of 10. The middle of pixel (10, 10)
    // is about 13.4 away and stays white; that of (14, 14), checked below, is about 7.8 away and
    // is filled.
    EXPECT_EQ(m_device.At(10, 10), kWhite);
    EXPECT_EQ(m_device.At(69, 49), kWhite);
    EXPECT_EQ(m_device.At(40, 10), kRed);  // middle of the top edge
    EXPECT_EQ(m_device.At(10, 30), kRed);  // middle of the left edge
    EXPECT_EQ(m_device.At(14, 14), kRed);  // inside the corner's arc
    // Radii of 0 give a plain rectangle; radii beyond half the sides are held to half.
    const GRect square = Px(75, 10, 85, 20);
    ASSERT_EQ(m_port->DrawRoundRect(&square, 0, 5 * kUnit, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(75, 10), kRed);
    const GRect round = Px(75, 30, 85, 40);
    // Radii of 50 are held to 5, half of the side of 10, which makes a circle: its centre is
    // filled and its corner pixel is not.
    ASSERT_EQ(m_port->DrawRoundRect(&round, 50 * kUnit, 50 * kUnit, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(80, 35), kRed);
    EXPECT_EQ(m_device.At(75, 30), kWhite);
}

TEST_F(PortTest, LineDrawsAlongItsPathWithThePenWidth)
{
    const GPen pen{3 * kUnit, kBlue};
    ASSERT_EQ(m_port->DrawLine({10 * kUnit, 20 * kUnit}, {80 * kUnit, 20 * kUnit}, &pen), kNoErr);
    for (int x : {10, 45, 79})
        EXPECT_EQ(m_device.At(x, 20), kBlue) << x;
    // Three pixels centred on y = 20 reach from 18.5 to 21.5. Rows 19 and 20 are covered in full,
    // rows 18 and 21 only by half, so those two have no firm colour to check.
    EXPECT_EQ(m_device.At(45, 19), kBlue);
    EXPECT_EQ(m_device.At(45, 23), kWhite);
    EXPECT_EQ(m_device.At(45, 16), kWhite);
    EXPECT_EQ(m_device.At(9, 20), kWhite);   // butt ends
    EXPECT_EQ(m_device.At(81, 20), kWhite);
    // Width 0: one device pixel whatever the matrix.
    m_port->SetMatrix(Scale(8, 8, 0, 0));
    const GPen hair{0, kRed};
    ASSERT_EQ(m_port->DrawLine({kUnit, 5 * kUnit}, {10 * kUnit, 5 * kUnit}, &hair), kNoErr);
    // The line lies at y = 5 * 8 = 40. A pen one unit wide would be scaled to 8 pixels and colour
    // rows 38 and 42 as well.
    EXPECT_EQ(m_device.At(40, 40), kRed);
    EXPECT_EQ(m_device.At(40, 42), kWhite);
    EXPECT_EQ(m_device.At(40, 38), kWhite);
    // No pen, nothing drawn.
    ASSERT_EQ(m_port->DrawLine({0, 60 * kUnit}, {90 * kUnit, 60 * kUnit}, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(40, 60), kWhite);
}

TEST_F(PortTest, ClipKeepsShapesOut)
{
    // The port's clip, 16.16 device pixels: the left half.
    m_port->SetClipRect(GRect{0, 0, 50 << 16, 90 << 16});
    const GRect r = Px(20, 20, 80, 40);
    ASSERT_EQ(m_port->DrawRect(&r, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(49, 30), kRed);
    EXPECT_EQ(m_device.At(50, 30), kWhite);
    EXPECT_EQ(m_device.At(79, 30), kWhite);
    // The extra 10 is the surface column of the device's x = 0, so the clip's edge at 50 is
    // surface column 60.
    EXPECT_LE(m_device.drawn.right, 50 + 10);  // in surface pixels
    // The DC's own clip, given by the device: only its rectangles are drawn.
    m_device.clip = {{10 + 20, 5 + 50, 10 + 30, 5 + 60}};
    // Ends at 45, inside the port's clip, so only the device's rectangle, (20, 50) to (30, 60),
    // cuts it here. The white pixels read below lie to the right of that and under it.
    const GRect below = Px(0, 45, 45, 70);
    ASSERT_EQ(m_port->DrawRect(&below, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(25, 55), kRed);
    EXPECT_EQ(m_device.At(35, 55), kWhite);
    EXPECT_EQ(m_device.At(25, 65), kWhite);
    // No rectangles at all: nothing may be drawn.
    m_device.clip.clear();
    const GRect all = Px(0, 0, 90, 90);
    ASSERT_EQ(m_port->DrawRect(&all, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(5, 5), kWhite);
}

TEST_F(PortTest, MatrixScalesAndConcatenatesInOrder)
{
    m_port->SetMatrix(Scale(2, 2, 10, 0));
    GMatrix got{};
    m_port->GetMatrix(&got);
    // The unary plus hands EXPECT_EQ a copy of the value instead of a reference to the field.
    EXPECT_EQ(+got.a, 2 * kGMatrixOne);
    EXPECT_EQ(+got.tx, 10 * kUnit);
    // Unit square (5, 5)-(10, 10) lands on device (20, 10)-(30, 20).
    const GRect r = Px(5, 5, 10, 10);
    ASSERT_EQ(m_port->DrawRect(&r, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(20, 10), kRed);
    EXPECT_EQ(m_device.At(29, 19), kRed);
    EXPECT_EQ(m_device.At(19, 15), kWhite);
    EXPECT_EQ(m_device.At(30, 15), kWhite);
    // An object's translation by (20, 0) goes first, then the view's scale: (25..30) * 2 + 10.
    m_port->ConcatMatrix(Scale(1, 1, 20, 0));
    m_port->GetMatrix(&got);
    EXPECT_EQ(+got.a, 2 * kGMatrixOne);
    // 20 * 2 + 10 = 50. Joined in the other order the translation would be 10 + 20 = 30.
    EXPECT_EQ(+got.tx, 50 * kUnit);
    const GPaint blue{kBlue};
    ASSERT_EQ(m_port->DrawRect(&r, &blue, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(60, 10), kBlue);
    EXPECT_EQ(m_device.At(69, 19), kBlue);
    EXPECT_EQ(m_device.At(70, 15), kWhite);
    // A matrix that flattens everything draws nothing.
    m_port->SetMatrix(Scale(0, 1, 0, 0));
    const GRect big = Px(0, 0, 90, 90);
    ASSERT_EQ(m_port->DrawRect(&big, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(80, 80), kWhite);
}

TEST_F(PortTest, RestoreBringsBackMatrixAndClip)
{
    // A new port has nothing saved, so there is nothing to restore.
    EXPECT_EQ(m_port->RestoreState(), kErrRefused);
    ASSERT_EQ(m_port->SaveState(), kNoErr);
    m_port->SetMatrix(Scale(3, 3, 0, 0));
    m_port->SetClipRect(GRect{0, 0, 1 << 16, 1 << 16});
    ASSERT_EQ(m_port->RestoreState(), kNoErr);
    GMatrix got{};
    m_port->GetMatrix(&got);
    EXPECT_EQ(+got.a, kGMatrixOne);
    EXPECT_EQ(+got.kind, 4);
    // Fails if either half of the state were lost: the clip of one pixel would hide the rectangle,
    // and the scale of 3 would move it to 60 to 90.
    const GRect r = Px(20, 20, 30, 30);
    ASSERT_EQ(m_port->DrawRect(&r, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(25, 25), kRed);
    EXPECT_EQ(m_port->RestoreState(), kErrRefused);
    // A save that cannot get memory is refused and leaves the stack as it was.
    AllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(m_port->SaveState(), kErrNoMemory);
    // Had the failed save left an entry behind, this restore would succeed.
    EXPECT_EQ(m_port->RestoreState(), kErrRefused);
}

TEST_F(PortTest, BindingRulesAndUnboundDrawing)
{
    EXPECT_EQ(m_port->BoundDC(), 77u);
    // Refused in turn: a binding kind of 300, a DC without a device, and a device without a DC.
    EXPECT_EQ(m_port->BindDC(78, 300, &m_device), kErrRefused);
    EXPECT_EQ(m_port->BindDC(78, kGBindOutput, nullptr), kErrRefused);
    EXPECT_EQ(m_port->BindDC(0, kGBindScreen, &m_device), kErrRefused);
    EXPECT_EQ(m_port->BoundDC(), 77u);  // refusals keep the binding
    // A DC of 0 with no device takes the binding away.
    ASSERT_EQ(m_port->BindDC(0, 0, nullptr), kNoErr);
    EXPECT_EQ(m_port->BoundDC(), 0u);
    const GRect r = Px(20, 20, 30, 30);
    // Drawing on an unbound port succeeds and does nothing; the old device is not asked either.
    EXPECT_EQ(m_port->DrawRect(&r, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.begun, 0);
    EXPECT_EQ(m_device.At(25, 25), kWhite);
    // Null shapes are refused; empty ones draw nothing.
    ASSERT_EQ(m_port->BindDC(78, kGBindOutput, &m_device), kNoErr);
    EXPECT_EQ(m_port->DrawRect(nullptr, &m_red, nullptr), kErrRefused);
    EXPECT_EQ(m_port->DrawEllipse(nullptr, &m_red, nullptr), kErrRefused);
    EXPECT_EQ(m_port->DrawRoundRect(nullptr, 1, 1, &m_red, nullptr), kErrRefused);
    const GRect flat = Px(20, 20, 20, 60);
    EXPECT_EQ(m_port->DrawEllipse(&flat, &m_red, nullptr), kNoErr);
    // An ellipse of no width is turned away before the device is asked, so the count is still 0.
    EXPECT_EQ(m_device.begun, 0);
    // A reversed rectangle is the same rectangle.
    const GRect reversed = Px(30, 30, 20, 20);
    EXPECT_EQ(m_port->DrawRect(&reversed, &m_red, nullptr), kNoErr);
    EXPECT_EQ(m_device.At(25, 25), kRed);
}

TEST(DrawContext, RefusesOtherInterfacesAndFailedAllocations)
{
    GDrawContext* context = nullptr;
    EXPECT_EQ(NewDrawContext(nullptr), kErrRefused);
    AllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(NewDrawContext(&context), kErrNoMemory);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(NewDrawContext(&context), kNoErr);
    // Starts as a non-null value that must never be used, so the check below shows that a refused
    // NewPort writes null.
    GPort* port = reinterpret_cast<GPort*>(1);
    EXPECT_EQ(context->NewPort(131328, &port), kErrRefused);
    EXPECT_EQ(port, nullptr);
    // Only the next allocation fails, so the same call made again afterwards succeeds.
    AllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(context->NewPort(kGPortInterface, &port), kErrNoMemory);
    EXPECT_EQ(port, nullptr);
    ASSERT_EQ(context->NewPort(kGPortInterface, &port), kNoErr);
    context->Release();  // the port outlives its context
    GMatrix m{};
    // Read after the context's release: the port still answers and has kept its identity matrix.
    port->GetMatrix(&m);
    EXPECT_EQ(+m.d, kGMatrixOne);
    port->Release();
    AllocationFaults().Disarm();
}

TEST(DrawContext, SessionMakesIt)
{
    ErrCode err = kNoErr;
    GSession* session = NewSession(&err);
    ASSERT_NE(session, nullptr);
    GDrawContext* context = nullptr;
    EXPECT_EQ(session->NewDrawContext(nullptr), kErrRefused);
    ASSERT_EQ(session->NewDrawContext(&context), kNoErr);
    // The session's context is released before the session itself.
    context->Release();
    session->Release();
}

}  // namespace
}  // namespace lc::gengine
