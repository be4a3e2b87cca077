// The display-pixels callback: a filter's pixel map drawn into a DC, read back pixel for pixel,
// and maps that do not hold together refused with nothing drawn.
#include "platform/filterhost/HostSuites.h"

#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

using namespace lc::filter;
using namespace lc::filterhost;

constexpr int kCanvas = 24;
// No drawn sample can equal this colour: grey pixels have three equal components, and in the RGB
// maps green is red plus 71 modulo 256, never red plus 1. Touched therefore misses no drawn pixel.
constexpr COLORREF kUntouched = RGB(1, 2, 3);

// A 32-bit memory DC filled with kUntouched.
class Canvas {
public:
    Canvas()
    {
        HDC screen = GetDC(0);
        // Made from the screen DC, since a fresh memory DC holds a one-pixel monochrome bitmap and
        // a bitmap compatible with that would have no colour.
        m_bitmap = CreateCompatibleBitmap(screen, kCanvas, kCanvas);
        ReleaseDC(0, screen);
        m_dc = CreateCompatibleDC(0);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(kUntouched);
        RECT all{0, 0, kCanvas, kCanvas};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        // The old bitmap goes back first: GDI does not delete a bitmap that is still selected into
        // a DC.
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    HDC dc() const { return m_dc; }
    // How many pixels no longer hold kUntouched.
    int Touched() const
    {
        int touched = 0;
        for (int y = 0; y < kCanvas; ++y)
            for (int x = 0; x < kCanvas; ++x)
                touched += GetPixel(m_dc, x, y) != kUntouched;
        return touched;
    }

private:
    HBITMAP m_bitmap = 0;
    HDC m_dc = 0;
    HGDIOBJ m_old = 0;
};

// A sample that differs by position and plane; x, y in the map's bounds coordinates.
std::uint8_t Sample(int x, int y, int plane)
{
    // The cast wraps modulo 256. Sample(31, 22, 0) is 1147 + 242 + 5 = 1394, giving 114; planes 1
    // and 2 at that place give 185 and 0.
    return static_cast<std::uint8_t>(x * 37 + y * 11 + plane * 71 + 5);
}

// A map of `planes` planes over `bounds`, rows padded, interleaved in columns of `colBytes`
// or planar (one image per plane).
struct Built {
    FilterPixelMap map;
    std::vector<std::uint8_t> bytes;
};

Built Build(std::int32_t mode, int planes, FilterRect32 bounds, int colBytes, bool planar)
{
    Built b;
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    // The 3 padding bytes make the row stride differ from width * colBytes, so code that steps by
    // the pixel width alone reads the wrong samples from the second row on.
    const int rowBytes = width * colBytes + 3;
    // Distance from one plane's sample to the next for the same pixel: 1 when interleaved, a whole
    // plane when planar. For 10 x 12 pixels with colBytes 1, rows take 13 bytes and a plane 156.
    const int planeBytes = planar ? rowBytes * height : 1;
    // Padding and any spare fourth byte keep 0xEE, while every sample position is overwritten
    // below.
    b.bytes.assign(static_cast<std::size_t>(planar ? planeBytes * planes : rowBytes * height), 0xEE);
    // Offsets count from the map's top left corner, but the sample is computed from bounds
    // coordinates, so the test can predict a pixel from its place in the image.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p)
                b.bytes[static_cast<std::size_t>(y * rowBytes + x * colBytes + p * planeBytes)] =
                    Sample(bounds.left + x, bounds.top + y, p);
    b.map.bounds = bounds;
    b.map.imageMode = mode;
    b.map.rowBytes = rowBytes;
    b.map.colBytes = colBytes;
    b.map.planeBytes = planeBytes;
    // The map points into the vector's own buffer. Moving a Built keeps that valid, but resizing
    // bytes or using a copy's map after the first Built is gone would leave it dangling.
    b.map.baseAddr = b.bytes.data();
    return b;
}

class DisplayPixels : public ::testing::Test {
protected:
    // The record is process-wide; without this reset the exact displayCalls counts below would
    // include calls from earlier tests.
    void SetUp() override { ResetHostRecord(); }
};

TEST_F(DisplayPixels, GreyAndRgbMapsDrawTheirRectangleAtTheDestination)
{
    struct Case {
        const char* name;
        std::int32_t mode;
        int planes;
        int colBytes;
        bool planar;
    };
    const Case cases[] = {
        {"grey", kFilterModeGrey, 1, 1, false},
        {"RGB", kFilterModeRgb, 3, 3, false},
        {"RGB with a fourth byte", kFilterModeRgb, 3, 4, false},
        {"RGB planar", kFilterModeRgb, 3, 1, true},
    };
    // The map covers (20, 30)..(32, 40); the rectangle drawn is an inner part of it.
    const FilterRect32 bounds{20, 30, 32, 40};
    // Rectangles are top, left, bottom, right. This one is 7 x 7 pixels and starts 2 rows and 1
    // column inside the bounds, so both the bounds' origin and the inner offset must be applied to
    // find the right samples.
    const FilterRect32 drawn{22, 31, 29, 38};
    const int dstRow = 5, dstCol = 9;
    for (const Case& c : cases) {
        const Built b = Build(c.mode, c.planes, bounds, c.colBytes, c.planar);
        Canvas canvas;
        ASSERT_EQ(HostDisplayPixels(&b.map, &drawn, dstRow, dstCol, canvas.dc()), kFilterResultOk)
            << c.name;
        for (int y = 0; y < kCanvas; ++y)
            for (int x = 0; x < kCanvas; ++x) {
                // Goes backwards from canvas to map: canvas pixel (9, 5) is map column 31, row 22.
                // Canvas pixels that land outside the drawn rectangle must still hold the
                // background, which also catches drawing past its edges.
                const int mapX = drawn.left + x - dstCol, mapY = drawn.top + y - dstRow;
                COLORREF expected = kUntouched;
                if (mapX >= drawn.left && mapX < drawn.right && mapY >= drawn.top &&
                    mapY < drawn.bottom) {
                    const int r = Sample(mapX, mapY, 0);
                    // Grey repeats its one sample in all three components. For map column 31, row
                    // 22 that is RGB(114, 114, 114), and for the RGB maps RGB(114, 185, 0).
                    expected = c.planes == 1
                                   ? RGB(r, r, r)
                                   : RGB(r, Sample(mapX, mapY, 1), Sample(mapX, mapY, 2));
                }
                ASSERT_EQ(GetPixel(canvas.dc(), x, y), expected)
                    << c.name << " at " << x << ", " << y;
            }
    }
    EXPECT_EQ(CurrentHostRecord().displayCalls, 4);
}

TEST_F(DisplayPixels, CmykInkIsShownAsItsColour)
{
    // No ink, full cyan, full black, half magenta: one pixel each, interleaved.
    std::uint8_t inks[] = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 128, 0, 0};
    FilterPixelMap map;
    // One row of four columns, so the 16-byte rows hold four 4-byte pixels without padding.
    map.bounds = {0, 0, 1, 4};
    map.imageMode = kFilterModeCmyk;
    map.rowBytes = 16;
    map.colBytes = 4;
    map.planeBytes = 1;
    map.baseAddr = inks;
    Canvas canvas;
    ASSERT_EQ(HostDisplayPixels(&map, &map.bounds, 0, 0, canvas.dc()), kFilterResultOk);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), RGB(0, 255, 255));
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 0), RGB(0, 0, 0));
    // Ink is subtracted from white: 128 of magenta takes green down to 255 - 128 = 127 and leaves
    // red and blue full.
    EXPECT_EQ(GetPixel(canvas.dc(), 3, 0), RGB(255, 127, 255));
    // The pixel without ink counts as well, because white differs from the background.
    EXPECT_EQ(canvas.Touched(), 4);
}

TEST_F(DisplayPixels, MapsThatDoNotHoldTogetherAreRefusedAndDrawNothing)
{
    const FilterRect32 bounds{0, 0, 6, 8};
    struct Case {
        const char* name;
        // Receives the map, rectangle and destination column of an otherwise valid call and breaks
        // it. The lambdas capture nothing, which is what lets them convert to this plain function
        // pointer.
        void (*spoil)(FilterPixelMap& map, FilterRect32& rect, std::int32_t& dstCol);
    };
    const Case cases[] = {
        {"null base", [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.baseAddr = nullptr; }},
        {"unknown mode", [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.imageMode = 2; }},
        {"above the bounds", [](FilterPixelMap&, FilterRect32& r, std::int32_t&) { r.top = -1; }},
        {"left of the bounds", [](FilterPixelMap&, FilterRect32& r, std::int32_t&) { r.left = -1; }},
        {"below the bounds", [](FilterPixelMap&, FilterRect32& r, std::int32_t&) { r.bottom = 7; }},
        {"right of the bounds", [](FilterPixelMap&, FilterRect32& r, std::int32_t&) { r.right = 9; }},
        {"inverted rectangle", [](FilterPixelMap&, FilterRect32& r, std::int32_t&) { r.bottom = r.top - 1; }},
        {"inverted bounds",
         [](FilterPixelMap& m, FilterRect32& r, std::int32_t&) {
             // Top 6 lies below bottom 0. The rectangle itself is well ordered here, so the case
             // is not just a repeat of the inverted rectangle.
             m.bounds = {6, 0, 0, 8};
             r = {1, 0, 2, 8};
         }},
        {"rows too short", [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.rowBytes = 23; }},
        {"negative rows", [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.rowBytes = -27; }},
        {"no column bytes", [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.colBytes = 0; }},
        {"planes overlap the next pixel",
         [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.planeBytes = 2; }},
        {"no plane bytes", [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.planeBytes = 0; }},
        {"bounds wider than any image",
         [](FilterPixelMap& m, FilterRect32& r, std::int32_t&) {
             // The width, INT32_MAX - INT32_MIN, is 4294967295 and overflows 32-bit signed
             // arithmetic. The rectangle lies inside these bounds, so comparing edges alone would
             // let the map through.
             m.bounds = {0, INT32_MIN, 6, INT32_MAX};
             r = {0, 0, 6, 8};
         }},
        {"huge column bytes",
         [](FilterPixelMap& m, FilterRect32&, std::int32_t&) { m.colBytes = INT32_MAX; }},
        {"destination past the device's coordinates",
         [](FilterPixelMap&, FilterRect32&, std::int32_t& dstCol) { dstCol = INT32_MAX - 4; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh valid map: 8 columns of 3 bytes plus 3 padding, 27 bytes a
        // row. A rowBytes of 23 is thus one short of the 24 needed, and planeBytes 2 puts the
        // third plane at offset 4, inside the next pixel.
        Built b = Build(kFilterModeRgb, 3, bounds, 3, false);
        FilterRect32 rect = bounds;
        // At column 2, row 2 the 8 x 6 rectangle fits on the canvas, so anything drawn before a
        // refusal would show up in Touched. The last case moves the column to INT32_MAX - 4, where
        // adding the width of 8 overflows.
        std::int32_t dstCol = 2;
        c.spoil(b.map, rect, dstCol);
        Canvas canvas;
        EXPECT_EQ(HostDisplayPixels(&b.map, &rect, 2, dstCol, canvas.dc()), kFilterErrParam)
            << c.name;
        EXPECT_EQ(canvas.Touched(), 0) << c.name;
    }

    // An unspoiled map, so each refusal below comes from the one bad argument.
    const Built good = Build(kFilterModeRgb, 3, bounds, 3, false);
    Canvas canvas;
    EXPECT_EQ(HostDisplayPixels(nullptr, &bounds, 0, 0, canvas.dc()), kFilterErrParam);
    EXPECT_EQ(HostDisplayPixels(&good.map, nullptr, 0, 0, canvas.dc()), kFilterErrParam);
    EXPECT_EQ(HostDisplayPixels(&good.map, &bounds, 0, 0, 0), kFilterErrParam);
    // A handle that was valid once must be refused just like 0.
    HDC stale = CreateCompatibleDC(0);
    DeleteDC(stale);
    EXPECT_EQ(HostDisplayPixels(&good.map, &bounds, 0, 0, stale), kFilterErrParam);
    EXPECT_EQ(canvas.Touched(), 0);
    // An empty rectangle inside the bounds is drawn: as nothing.
    const FilterRect32 empty{3, 4, 3, 4};
    EXPECT_EQ(HostDisplayPixels(&good.map, &empty, 0, 0, canvas.dc()), kFilterResultOk);
    EXPECT_EQ(canvas.Touched(), 0);
    // Refused calls count too: one per case, then the two null pointers, the zero and the deleted
    // DC, and the empty rectangle.
    EXPECT_EQ(CurrentHostRecord().displayCalls, static_cast<int>(std::size(cases)) + 5);
}

}  // namespace
