/*
 * Checks drawing into offscreen bitmaps: size estimates, the memory budget's choice of format,
 * where drawing lands, and how saved images, scaled bitmaps and DIBs come out again. Tests hand
 * RenderToBitmap and its relatives the DrawFill callback with a FillDrawing, which paints one
 * rectangle and records the state it saw; single pixels are then read back through the image's
 * kept DC. The budget outlives a call, so OffscreenImagesTest sets it to 0 around each test. That
 * fixture also compares object and DC counts, so a test must free each image, canvas and region
 * before it ends. Repainting a moved image needs a real window and has its own fixture.
 */
#include "view/OffscreenImages.h"

#include "view/DrawDC.h"

#include "platform/win/GlobalMemory.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "platform/win/Paint.h"
#include "platform/win/Region.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// FillRect leaves out the right and bottom edges, so {0, 0, 1, 20} paints column 0 alone. The
// brush is deleted at once because the fixture counts drawing objects.
void FillWith(HDC dc, const RECT& rect, COLORREF color)
{
    const HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A failed GetObjectA marks the test as failed but still returns a zeroed BITMAP, since ASSERT
// cannot be used in a function that returns a value.
BITMAP InfoOf(HBITMAP bitmap)
{
    BITMAP info{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    return info;
}

// Fills the rectangle it is given (window device coordinates) in a colour, and records what
// it saw of the target and of the engine's registered DC.
struct FillDrawing {
    RECT fill{};
    COLORREF color = kRed;
    // Handed back as the callback's result; a value other than kNoErr plays a drawing that fails.
    lc::ErrCode answer = lc::kNoErr;
    int calls = 0;
    OffscreenTarget seen{};
    HDC registeredWhileDrawing = 0;
    HDC currentWhileDrawing = 0;
};

// The data pointer must be a FillDrawing. The target is copied so a test can inspect it after
// rendering has ended, and the fill happens even when the answer is an error.
lc::ErrCode DrawFill(const OffscreenTarget& target, void* data)
{
    auto* drawing = static_cast<FillDrawing*>(data);
    ++drawing->calls;
    drawing->seen = target;
    drawing->registeredWhileDrawing = GetRegisteredOffscreenDC();
    drawing->currentWhileDrawing = CurrentDrawDC();
    FillWith(target.dc, drawing->fill, drawing->color);
    return drawing->answer;
}

// Resets the budget, and checks that a test gives back every DC and drawing object it made.
class OffscreenImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A budget of 0 means no limit: the "no budget" case below gets full colour although both
        // of its fallback flags are set.
        SetOffscreenMemoryBudget(0);
        // Shared objects (stock objects, the default bitmap) are made on first use.
        OffscreenImage warm;
        ASSERT_EQ(RenderToBitmap(0, RECT{0, 0, 2, 2}, nullptr, nullptr, true, false, false,
                                 &warm),
                  lc::kNoErr);
        FreeSegmentImage(&warm);
        // Counted after the warm-up image is freed, so the baseline holds the shared objects but
        // nothing that belongs to an image.
        m_objects = lc::win::CountGdiObjects();
        m_dcs = lc::win::CountDeviceContexts();
    }
    // Runs after the test body's locals are gone, so a Canvas has already given up its handles
    // when the counts are compared.
    void TearDown() override
    {
        SetOffscreenMemoryBudget(0);
        EXPECT_EQ(lc::win::CountGdiObjects(), m_objects) << "drawing objects leaked";
        EXPECT_EQ(lc::win::CountDeviceContexts(), m_dcs) << "DCs leaked";
    }

private:
    int m_objects = 0;
    int m_dcs = 0;
};

// Both estimates count units of 16 pixels. Colour rounds the width up, so 64 gives 4 units;
// monochrome uses ((width & ~7) + 23) / 16, so 64 gives 87 / 16 = 5. Colour multiplies by planes,
// bits, height and 16, monochrome by height and 16.
TEST_F(OffscreenImagesTest, SizeEstimatesFollowTheirFormulas)
{
    struct Case {
        std::int32_t width, height, planes, bits;
        // 64 bits wide because the largest colour case comes to 34358689792, which is also why its
        // product starts with 1LL. An empty or negative extent counts as 0.
        std::int64_t colour, mono;
    };
    const Case cases[] = {
        {64, 10, 1, 32, 1 * 4 * 32 * 10 * 16, 10 * 5 * 16},
        {1, 1, 1, 32, 1 * 1 * 32 * 1 * 16, 1 * 1 * 16},
        {17, 3, 1, 8, 1 * 2 * 8 * 3 * 16, 3 * 2 * 16},    // 17 & ~7 = 16; (16 + 23) / 16 = 2
        {9, 2, 3, 4, 3 * 1 * 4 * 2 * 16, 2 * 1 * 16},     // 9 & ~7 = 8; 31 / 16 = 1
        {32767, 32767, 1, 32, 1LL * 2048 * 32 * 32767 * 16, 32767LL * 2048 * 16},
        {0, 5, 1, 32, 0, 0},
        {5, -1, 1, 32, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(EstimateColorBitmapSize(c.width, c.height, c.planes, c.bits), c.colour);
        EXPECT_EQ(EstimateMonoBitmapSize(c.width, c.height), c.mono);
    }
}

// A 64 x 10 rectangle on the 32-bit screen: colour 20480, monochrome 800, a ninth of the
// colour estimate 2275.
TEST_F(OffscreenImagesTest, TheBudgetChoosesColourMonochromeOrQuarterSize)
{
    struct Case {
        const char* name;
        std::int32_t budget;
        bool budgeted, monochromeOnly;
        lc::ErrCode code;
        int width, height, bitsPixel, reduction;
    };
    // Monochrome widens the bitmap to (64 & ~7) + 8 = 72 pixels. Quarter size gives 64 / 4 = 16 by
    // 10 / 4 rounded up = 3.
    const Case cases[] = {
        {"no budget", 0, true, true, lc::kNoErr, 64, 10, 32, 1},
        {"colour just fits", 20480, true, false, lc::kNoErr, 64, 10, 32, 1},
        {"budgeted falls to mono", 20479, true, false, lc::kNoErr, 72, 10, 1, 1},
        {"mono only falls to mono", 20479, false, true, lc::kNoErr, 72, 10, 1, 1},
        {"mono just fits", 800, true, false, lc::kNoErr, 72, 10, 1, 1},
        {"mono too big", 799, true, false, lc::kErrNoMemory, 0, 0, 0, 0},
        {"quarter size", 20479, false, false, lc::kNoErr, 16, 3, 32, 4},
        {"quarter just fits", 2275, false, false, lc::kNoErr, 16, 3, 32, 4},
        {"quarter too big", 2274, false, false, lc::kErrNoMemory, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOffscreenMemoryBudget(c.budget);
        OffscreenImage image;
        image.bitmap = 12345;  // overwritten whatever happens
        // The rectangle does not start at the origin, so the expected 64 x 10 must come from
        // differences: 164 - 100 and 30 - 20.
        ASSERT_EQ(RenderToBitmap(0, RECT{100, 20, 164, 30}, nullptr, nullptr, true, c.budgeted,
                                 c.monochromeOnly, &image),
                  c.code);
        // A failure has to clear both handles, so there is nothing to free before the next case.
        if (c.code != lc::kNoErr) {
            EXPECT_EQ(image.bitmap, 0u);
            EXPECT_EQ(image.dc, 0u);
            continue;
        }
        const BITMAP info = InfoOf(image.bitmap);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        // The unary plus makes a promoted temporary, because EXPECT_EQ takes its arguments by
        // reference.
        EXPECT_EQ(+info.bmBitsPixel, c.bitsPixel);
        EXPECT_EQ(image.reduction, c.reduction);
        EXPECT_EQ(image.monochrome, c.bitsPixel == 1);
        // No callback was passed, so the last pixel shows the background fill reaching the far
        // corner, including the padded columns of the monochrome bitmap.
        EXPECT_EQ(GetPixel(image.dc, c.width - 1, c.height - 1), kWhite) << "filled white";
        FreeSegmentImage(&image);
        // Freeing also zeroes the handle in the caller's structure.
        EXPECT_EQ(image.bitmap, 0u);
    }
}

// The bitmap's pixel (0, 0) stands for the rectangle's corner (100, 50). The fill from (110, 60)
// to (120, 70) therefore lands on pixels 10 to 19 in both directions, while the callback keeps
// using window coordinates.
TEST_F(OffscreenImagesTest, DrawingLandsAtTheRectanglesPlaceInTheBitmap)
{
    FillDrawing drawing;
    drawing.fill = RECT{110, 60, 120, 70};  // window coordinates
    OffscreenImage image;
    const HDC outer = CreateCompatibleDC(0);
    // A DC of the test's own is made current first, so putting back the previous one can be told
    // apart from merely clearing it.
    const HDC before = SetCurrentDrawDC(outer);
    ASSERT_EQ(RenderToBitmap(0, RECT{100, 50, 140, 80}, &DrawFill, &drawing, true, false, false,
                             &image),
              lc::kNoErr);
    EXPECT_EQ(CurrentDrawDC(), outer) << "the current drawing DC is put back";
    // The test's DC is taken out of use before it is deleted, so the current drawing DC does not
    // name a dead handle.
    SetCurrentDrawDC(before);
    DeleteDC(outer);
    EXPECT_EQ(drawing.calls, 1);
    // The kept DC is the very one the callback drew into, which is why the handles can be compared
    // after the call.
    EXPECT_EQ(drawing.seen.dc, image.dc);
    EXPECT_EQ(drawing.registeredWhileDrawing, image.dc);
    EXPECT_EQ(drawing.currentWhileDrawing, image.dc);
    EXPECT_EQ(GetRegisteredOffscreenDC(), 0u) << "cleared after drawing";
    // The callback is told the rectangle in window coordinates, not one moved to 0.
    EXPECT_EQ(drawing.seen.deviceRect.left, 100);
    EXPECT_EQ(drawing.seen.reduction, 1);
    // The kept DC is back at the bitmap's own coordinates.
    EXPECT_EQ(GetMapMode(image.dc), MM_TEXT);
    // The first and last red pixels, followed by their white neighbours on either side, pin both
    // edges of the fill to the pixel.
    EXPECT_EQ(GetPixel(image.dc, 10, 10), kRed);
    EXPECT_EQ(GetPixel(image.dc, 19, 19), kRed);
    EXPECT_EQ(GetPixel(image.dc, 9, 10), kWhite);
    EXPECT_EQ(GetPixel(image.dc, 20, 19), kWhite);
    EXPECT_EQ(GetPixel(image.dc, 39, 29), kWhite);
    FreeSegmentImage(&image);
}

// The callback draws at full size and the DC's mapping does the reduction: 200 of 400 columns
// become 50 of 100, so column 49 is red and column 50 white. All 40 rows become 10.
TEST_F(OffscreenImagesTest, AQuarterSizeBitmapGetsTheDrawingReduced)
{
    // 400 x 40: colour 1 * 25 * 32 * 40 * 16 = 512000 is over the budget, a ninth 56888 not.
    SetOffscreenMemoryBudget(100000);
    FillDrawing drawing;
    drawing.fill = RECT{0, 0, 200, 40};  // the left half
    OffscreenImage image;
    ASSERT_EQ(RenderToBitmap(0, RECT{0, 0, 400, 40}, &DrawFill, &drawing, true, false, false,
                             &image),
              lc::kNoErr);
    EXPECT_EQ(drawing.seen.reduction, 4);
    const BITMAP info = InfoOf(image.bitmap);
    EXPECT_EQ(info.bmWidth, 100);
    EXPECT_EQ(info.bmHeight, 10);
    EXPECT_EQ(GetPixel(image.dc, 0, 0), kRed);
    EXPECT_EQ(GetPixel(image.dc, 49, 9), kRed);
    EXPECT_EQ(GetPixel(image.dc, 50, 0), kWhite);
    EXPECT_EQ(GetPixel(image.dc, 99, 9), kWhite);
    FreeSegmentImage(&image);
}

// The drawing's own error code must come through unchanged, with the bitmap handle cleared and the
// registered DC reset. TearDown's counts show whether the bitmap and DC made before the failure
// were released.
TEST_F(OffscreenImagesTest, FailuresLeaveNoImageAndNothingMade)
{
    FillDrawing failing;
    failing.answer = 1234;
    OffscreenImage image;
    EXPECT_EQ(RenderToBitmap(0, RECT{0, 0, 10, 10}, &DrawFill, &failing, true, false, false,
                             &image),
              1234);
    EXPECT_EQ(image.bitmap, 0u);
    EXPECT_EQ(GetRegisteredOffscreenDC(), 0u);

    // In order: zero width, negative height (4 - 5), a width of 40000, and a height of 32768, one
    // more than the 32767 the size estimates are tested with.
    const RECT refused[] = {{5, 5, 5, 10}, {5, 5, 10, 4}, {0, 0, 40000, 2}, {0, 0, 2, 32768}};
    for (const RECT& r : refused) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << ","
                                        << r.bottom);
        EXPECT_EQ(RenderToBitmap(0, r, nullptr, nullptr, true, false, false, &image),
                  lc::kErrRefused);
        EXPECT_EQ(image.bitmap, 0u);
    }
    // Without a place for the result the call is refused before it can hand out handles that
    // nobody could free.
    EXPECT_EQ(RenderToBitmap(0, RECT{0, 0, 4, 4}, nullptr, nullptr, true, false, false, nullptr),
              lc::kErrRefused);
    // A stale window has no DC to be compatible with.
    EXPECT_EQ(RenderToBitmap(0x7FFF1234, RECT{0, 0, 4, 4}, nullptr, nullptr, true, false, false,
                             &image),
              lc::kErrRefused);
}

// A bitmap can be selected into one DC at a time. With the keep-DC argument false, the render must
// have let go of it, otherwise SelectObject below would return 0.
TEST_F(OffscreenImagesTest, WithoutItsDcTheBitmapIsFreeToSelect)
{
    FillDrawing drawing;
    drawing.fill = RECT{0, 0, 3, 3};
    OffscreenImage image;
    ASSERT_EQ(RenderToBitmap(0, RECT{0, 0, 6, 6}, &DrawFill, &drawing, false, false, false,
                             &image),
              lc::kNoErr);
    EXPECT_EQ(image.dc, 0u);
    const HDC dc = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(dc, image.bitmap);
    ASSERT_NE(old, 0u);
    EXPECT_EQ(GetPixel(dc, 2, 2), kRed);
    EXPECT_EQ(GetPixel(dc, 3, 3), kWhite);
    // The old bitmap goes back in first, so the image's bitmap is free when FreeSegmentImage
    // deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    FreeSegmentImage(&image);
}

// The extents are limited apart from the memory budget, which is 0 during the table. A width plus
// twice the height of 32767 is still accepted, as in 1 + 2 x 16383 and 32765 + 2 x 1.
TEST_F(OffscreenImagesTest, SelectionImagesAreRefusedBeyondTheExtentLimits)
{
    struct Case {
        RECT rect;
        lc::ErrCode code;
    };
    const Case cases[] = {
        {{0, 0, 1, 16383}, lc::kNoErr},             // width + 2 x height = 32767
        {{0, 0, 1, 16384}, lc::kErrRefused},        // 32769
        {{10, 0, 32767 + 10, 1}, lc::kErrRefused},  // width + 2 x height = 32769
        {{0, 0, 32765, 1}, lc::kNoErr},             // 32767
        {{0, 0, 20000, 12768}, lc::kErrRefused},    // width + height = 32768
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.right << "x" << c.rect.bottom);
        OffscreenImage image;
        EXPECT_EQ(SaveSelectionImage(0, c.rect, nullptr, nullptr, &image), c.code);
        // Success and the two handles go together: a refused call leaves both at 0, and
        // FreeSegmentImage is then given an empty image.
        EXPECT_EQ(image.bitmap != 0, c.code == lc::kNoErr);
        EXPECT_EQ(image.dc != 0, c.code == lc::kNoErr) << "the saved image keeps its DC";
        FreeSegmentImage(&image);
    }
    // Over the budget a selection is saved in monochrome, never at a quarter of its size.
    SetOffscreenMemoryBudget(1000);
    OffscreenImage image;
    ASSERT_EQ(SaveSelectionImage(0, RECT{0, 0, 64, 10}, nullptr, nullptr, &image), lc::kNoErr);
    EXPECT_TRUE(image.monochrome);
    EXPECT_EQ(image.reduction, 1);
    FreeSegmentImage(&image);
}

// Half the size, rounded down, lies left of and above the origin: 11 / 2 = 5 gives -5 to 6, and 7
// / 2 = 3 gives -3 to 4. The origin is therefore pixel (5, 3) of the bitmap.
TEST_F(OffscreenImagesTest, SegmentImagesAreCentredOnTheOrigin)
{
    FillDrawing drawing;
    drawing.fill = RECT{0, 0, 1, 1};  // the pixel at the origin
    OffscreenImage image;
    ASSERT_EQ(RenderSegmentImage(0, 11, 7, &DrawFill, &drawing, &image), lc::kNoErr);
    EXPECT_EQ(drawing.seen.deviceRect.left, -5);
    EXPECT_EQ(drawing.seen.deviceRect.top, -3);
    EXPECT_EQ(drawing.seen.deviceRect.right, 6);
    EXPECT_EQ(drawing.seen.deviceRect.bottom, 4);
    const BITMAP info = InfoOf(image.bitmap);
    EXPECT_EQ(info.bmWidth, 11);
    EXPECT_EQ(info.bmHeight, 7);
    EXPECT_EQ(GetPixel(image.dc, 5, 3), kRed);
    EXPECT_EQ(GetPixel(image.dc, 4, 3), kWhite);
    EXPECT_EQ(GetPixel(image.dc, 6, 4), kWhite);
    FreeSegmentImage(&image);

    // A zero or negative size is refused; no rectangle could be centred on the origin.
    EXPECT_EQ(RenderSegmentImage(0, 0, 7, &DrawFill, &drawing, &image), lc::kErrRefused);
    EXPECT_EQ(RenderSegmentImage(0, 5, -1, &DrawFill, &drawing, &image), lc::kErrRefused);
}

// The rectangle drawn is the union of first and other, cut by the clip. Here the union runs from
// (10, 5) to (40, 20); the clip moves the top to 8 and the right to 35.
TEST_F(OffscreenImagesTest, RectImagesCoverTheUnionWithinTheClip)
{
    const RECT first{10, 10, 30, 20};
    const RECT second{25, 5, 40, 15};
    // Zero width but far from first: if it were counted, the union would stretch to (50, 60).
    const RECT empty{50, 50, 50, 60};
    const RECT clip{0, 8, 35, 100};
    struct Case {
        const char* name;
        const RECT* other;
        const RECT* clip;
        RECT expected;
    };
    const Case cases[] = {
        {"first only", nullptr, nullptr, first},
        {"empty other", &empty, nullptr, first},
        {"union", &second, nullptr, {10, 5, 40, 20}},
        {"union clipped", &second, &clip, {10, 8, 35, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillDrawing drawing;
        // The fill matches the expected rectangle exactly, so red in both opposite corners shows
        // that the bitmap's position as well as its size is right.
        drawing.fill = c.expected;
        OffscreenImage image;
        // Receives the window position of the bitmap's top left pixel; -1 is no expected answer,
        // so a value left unwritten would be noticed.
        POINT offset{-1, -1};
        ASSERT_EQ(RenderRectImage(0, first, c.other, c.clip, &DrawFill, &drawing, &image,
                                  &offset),
                  lc::kNoErr);
        EXPECT_EQ(offset.x, c.expected.left);
        EXPECT_EQ(offset.y, c.expected.top);
        const BITMAP info = InfoOf(image.bitmap);
        EXPECT_EQ(info.bmWidth, c.expected.right - c.expected.left);
        EXPECT_EQ(info.bmHeight, c.expected.bottom - c.expected.top);
        EXPECT_EQ(GetPixel(image.dc, 0, 0), kRed);
        EXPECT_EQ(GetPixel(image.dc, info.bmWidth - 1, info.bmHeight - 1), kRed);
        FreeSegmentImage(&image);
    }
    // This clip does not touch first, so nothing is left to draw. The call is refused and must
    // still reset the offset from 7 to 0.
    const RECT outside{100, 100, 200, 200};
    OffscreenImage image;
    POINT offset{7, 7};
    EXPECT_EQ(RenderRectImage(0, first, nullptr, &outside, nullptr, nullptr, &image, &offset),
              lc::kErrRefused);
    EXPECT_EQ(image.bitmap, 0u);
    EXPECT_EQ(offset.x, 0);
}

// A memory DC over its own colour bitmap, freed at scope end.
class Canvas {
public:
    // The bitmap is made compatible with the screen, not with the memory DC: a new memory DC holds
    // a 1 x 1 monochrome bitmap, and a bitmap compatible with that would be monochrome too.
    Canvas(int width, int height, COLORREF color)
    {
        const HDC screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        DeleteDC(screen);
        m_old = SelectObject(m_dc, m_bitmap);
        FillWith(m_dc, RECT{0, 0, width, height}, color);
    }
    // The original bitmap is selected back first, so that ours is no longer in use when it is
    // deleted. After Release this selects the same object once more.
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_bitmap);
    }
    // The class owns raw handles, so a copy would delete the same DC and bitmap a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc; }
    HBITMAP bitmap() const { return m_bitmap; }
    // Gives the bitmap out of the DC (for calls that take a free bitmap).
    void Release() { SelectObject(m_dc, m_old); }

private:
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_old = 0;
};

// A 20 x 20 image: red, with a blue left column.
OffscreenImage RedImage(FillDrawing* drawing)
{
    drawing->fill = RECT{0, 0, 20, 20};
    OffscreenImage image;
    EXPECT_EQ(RenderToBitmap(0, RECT{0, 0, 20, 20}, &DrawFill, drawing, true, false, false,
                             &image),
              lc::kNoErr);
    FillWith(image.dc, RECT{0, 0, 1, 20}, kBlue);
    return image;
}

// Each block uses a fresh canvas, whose background colour shows where nothing was written. The
// image stays the same throughout and is freed once at the end.
TEST_F(OffscreenImagesTest, SavedImagesCopyOrInvertIntoTheDc)
{
    FillDrawing drawing;
    OffscreenImage image = RedImage(&drawing);
    {
        Canvas canvas(40, 40, kBlack);
        // The destination is 10 x 10 and the image 20 x 20, so the copy is cut off rather than
        // scaled: column 5 takes source column 0, column 14 takes source column 9, and column 15
        // stays black.
        ASSERT_EQ(BlitSavedImage(canvas.dc(), image, RECT{5, 5, 15, 15}, POINT{0, 0}, 0, 0, false),
                  lc::kNoErr);
        EXPECT_EQ(GetPixel(canvas.dc(), 5, 5), kBlue);
        EXPECT_EQ(GetPixel(canvas.dc(), 6, 5), kRed);
        EXPECT_EQ(GetPixel(canvas.dc(), 14, 14), kRed);
        EXPECT_EQ(GetPixel(canvas.dc(), 15, 15), kBlack);
        EXPECT_EQ(GetPixel(canvas.dc(), 4, 4), kBlack);
    }
    {
        // Not (source xor destination): over black the inverse of the image, over white the
        // image itself; drawn twice it restores the destination.
        Canvas canvas(40, 40, kBlack);
        FillWith(canvas.dc(), RECT{20, 0, 40, 40}, kWhite);
        // Ten columns lie over black and ten over white, so one call tests both backgrounds.
        const RECT dest{10, 0, 30, 20};
        ASSERT_EQ(BlitSavedImage(canvas.dc(), image, dest, POINT{0, 0}, 0, 0, true), lc::kNoErr);
        // Red xor black is red, whose inverse is (0, 255, 255). Over white the xor gives (0, 255,
        // 255) and the inverse is red again.
        EXPECT_EQ(GetPixel(canvas.dc(), 15, 5), RGB(0, 255, 255));
        EXPECT_EQ(GetPixel(canvas.dc(), 25, 5), kRed);
        ASSERT_EQ(BlitSavedImage(canvas.dc(), image, dest, POINT{0, 0}, 0, 0, true), lc::kNoErr);
        // Looks at the whole canvas, so a stray pixel outside the destination would also be found.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(GetPixel(canvas.dc(), x, y), x < 20 ? kBlack : kWhite)
                    << x << "," << y;
    }
    {
        // From an origin inside the image, limited to the union of two regions; the DC's
        // own clip is unchanged afterwards.
        Canvas canvas(40, 40, kBlack);
        const HRGN a = CreateRectRgn(0, 0, 8, 40);
        const HRGN b = CreateRectRgn(30, 0, 40, 40);
        // With an origin of -20, destination x takes source x - 20. Column 30 gets source column
        // 10 and is red; column 5 would need source column -15, which does not exist. Column 25
        // has a source pixel but lies between the regions.
        ASSERT_EQ(BlitSavedImage(canvas.dc(), image, RECT{0, 0, 40, 10}, POINT{-20, 0}, a, b,
                                 false),
                  lc::kNoErr);
        EXPECT_EQ(GetPixel(canvas.dc(), 5, 5), kBlack) << "no source pixel there";
        EXPECT_EQ(GetPixel(canvas.dc(), 30, 5), kRed);
        EXPECT_EQ(GetPixel(canvas.dc(), 25, 5), kBlack) << "outside both regions";
        EXPECT_EQ(GetPixel(canvas.dc(), 30, 10), kBlack) << "outside the destination";
        // Source origin 0: the blue column lands inside region a.
        ASSERT_EQ(BlitSavedImage(canvas.dc(), image, RECT{0, 20, 40, 30}, POINT{0, 0}, a, 0,
                                 false),
                  lc::kNoErr);
        EXPECT_EQ(GetPixel(canvas.dc(), 0, 20), kBlue);
        EXPECT_EQ(GetPixel(canvas.dc(), 7, 20), kRed);
        EXPECT_EQ(GetPixel(canvas.dc(), 8, 20), kBlack);
        // Column 20 is outside region a, so this fill could not show if the blit had left its clip
        // in the DC.
        FillWith(canvas.dc(), RECT{20, 35, 21, 36}, kBlue);
        EXPECT_EQ(GetPixel(canvas.dc(), 20, 35), kBlue) << "the clip was given back";
        // The blit does not take over the regions; the test deletes them itself.
        DeleteObject(a);
        DeleteObject(b);
    }
    Canvas canvas(4, 4, kBlack);
    EXPECT_EQ(BlitSavedImage(0x7FFF0001, image, RECT{0, 0, 4, 4}, POINT{0, 0}, 0, 0, false),
              lc::kErrRefused);
    EXPECT_EQ(BlitSavedImage(canvas.dc(), OffscreenImage{}, RECT{0, 0, 4, 4}, POINT{0, 0}, 0, 0,
                             false),
              lc::kErrRefused);
    FreeSegmentImage(&image);
}

// The scale is 16.16 fixed point, with 0x10000 as 1.0. The side is rounded to the nearest pixel: 4
// x 0x6000 is exactly 1.5 and becomes 2, while 4 x 0x5FFF is just below and becomes 1.
TEST_F(OffscreenImagesTest, BitmapsDrawAtTheirSizeOrScaled)
{
    struct Case {
        std::int32_t scale;
        int side;  // drawn side in pixels
    };
    const Case cases[] = {
        {0x10000, 4},
        {0x18000, 6},   // 1.5
        {0x8000, 2},    // 0.5
        {0x6000, 2},    // 4 x 0.375 = 1.5, rounded up
        {0x5FFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.scale);
        Canvas source(4, 4, kRed);
        // The bitmap must be out of its DC before drawing, as the refusal after the loop shows.
        source.Release();
        Canvas canvas(20, 20, kWhite);
        ASSERT_EQ(DrawBitmapScaled(canvas.dc(), POINT{3, 5}, source.bitmap(), c.scale),
                  lc::kNoErr);
        // Both corners of the drawn square are red and the pixels just beyond it white, so a side
        // one pixel too long or too short fails.
        EXPECT_EQ(GetPixel(canvas.dc(), 3, 5), kRed);
        EXPECT_EQ(GetPixel(canvas.dc(), 3 + c.side - 1, 5 + c.side - 1), kRed);
        EXPECT_EQ(GetPixel(canvas.dc(), 3 + c.side, 5), kWhite);
        EXPECT_EQ(GetPixel(canvas.dc(), 3, 5 + c.side), kWhite);
        EXPECT_EQ(GetPixel(canvas.dc(), 2, 5), kWhite);
    }
    Canvas source(4, 4, kRed);
    Canvas canvas(20, 20, kWhite);
    EXPECT_EQ(DrawBitmapScaled(canvas.dc(), POINT{0, 0}, source.bitmap(), 0x10000),
              lc::kErrRefused)
        << "still selected into its DC";
    source.Release();
    EXPECT_EQ(DrawBitmapScaled(canvas.dc(), POINT{0, 0}, source.bitmap(), 0), lc::kErrRefused);
    EXPECT_EQ(DrawBitmapScaled(canvas.dc(), POINT{0, 0}, source.bitmap(), -0x10000),
              lc::kErrRefused);
    EXPECT_EQ(DrawBitmapScaled(canvas.dc(), POINT{0, 0}, 0x7FFF0002, 0x10000), lc::kErrRefused);
    // None of the refused calls may have painted before giving up.
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), kWhite);
}

// Both depths need 12 bytes a row: 3 x 4 = 12 at 32 bits, and 3 x 3 = 9 padded to 12 at 24 bits.
// Equal block sizes are therefore expected, and the pixel offsets tell the formats apart.
TEST_F(OffscreenImagesTest, DibsComeAtTheDisplaysDepthBottomUp)
{
    const lc::win::ScreenConfig saved = lc::win::GetScreenConfig();
    struct Case {
        int depth;
        std::size_t rowBytes;
    };
    const Case cases[] = {{32, 12}, {24, 12}};  // 3 pixels a row, rows padded to 4 bytes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        lc::win::ScreenConfig config = saved;
        config.bitsPerPixel = c.depth;
        ASSERT_EQ(lc::win::SetScreenConfig(config), lc::kNoErr);
        // Made after the depth is set, because the canvas takes its bitmap format from the screen.
        Canvas source(3, 2, kWhite);
        // Three different components in each pixel make a swapped byte order visible.
        SetPixel(source.dc(), 0, 0, RGB(10, 20, 30));
        SetPixel(source.dc(), 2, 1, RGB(40, 50, 60));
        source.Release();

        HGLOBAL block = 0;
        ASSERT_EQ(GetBitmapDIB(source.bitmap(), &block), lc::kNoErr);
        ASSERT_NE(block, 0u);
        // The block is the header directly followed by the two rows, with no colour table between
        // them.
        ASSERT_EQ(GlobalSize(block), sizeof(BITMAPINFOHEADER) + 2 * c.rowBytes);
        const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        BITMAPINFOHEADER header;
        std::memcpy(&header, bytes, sizeof header);
        EXPECT_EQ(+header.biWidth, 3);
        EXPECT_EQ(+header.biHeight, 2);
        EXPECT_EQ(+header.biBitCount, c.depth);
        const std::uint8_t* rows = bytes + sizeof header;
        const std::size_t pixel = static_cast<std::size_t>(c.depth / 8);
        // Bottom-up: the top row comes second. Pixels are blue, green, red.
        const std::uint8_t* topLeft = rows + c.rowBytes;
        EXPECT_EQ(topLeft[0], 30);
        EXPECT_EQ(topLeft[1], 20);
        EXPECT_EQ(topLeft[2], 10);
        // The bottom row is stored first, so pixel (2, 1) starts two pixels into the rows: at byte
        // 8 for 32 bits and byte 6 for 24.
        const std::uint8_t* bottomRight = rows + 2 * pixel;
        EXPECT_EQ(bottomRight[0], 60);
        EXPECT_EQ(bottomRight[2], 40);
        EXPECT_EQ(rows[pixel], 255) << "white";
        GlobalUnlock(block);
        // The block belongs to the caller once the call succeeds.
        GlobalFree(block);
    }
    ASSERT_EQ(lc::win::SetScreenConfig(saved), lc::kNoErr);

    // Starts with a value that is not 0, so the check below proves that the refusal cleared it.
    HGLOBAL block = 99;
    EXPECT_EQ(GetBitmapDIB(0x7FFF0003, &block), lc::kErrRefused);
    EXPECT_EQ(block, 0u);
}

// ---- repainting behind a moved image, in a window ----

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Gives each test a visible, white 100 x 100 window with nothing waiting to be painted, so red or
// blue pixels come from the call under test.
class RepaintBehindImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "OffscreenTestWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
        // A popup style without border or caption makes the client area the full 100 x 100, so
        // window and image coordinates agree.
        m_window = CreateWindowExA(0, "OffscreenTestWindow", "pub", WS_POPUP | WS_VISIBLE, 0, 0,
                                   100, 100, 0, 0, 0, nullptr);
        ASSERT_NE(m_window, 0u);
        // Clears the update region left by showing the window; the later NULLREGION check depends
        // on it.
        ValidateRect(m_window, nullptr);
        const HDC dc = GetDC(m_window);
        FillWith(dc, RECT{0, 0, 100, 100}, kWhite);
        ReleaseDC(m_window, dc);
    }
    void TearDown() override { lc::win::ResetWindowManager(); }

    COLORREF PixelAt(int x, int y) const
    {
        const HDC dc = GetDC(m_window);
        const COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(m_window, dc);
        return color;
    }

    HWND m_window = 0;
};

// The areas overlap from 20 to 50 in both directions. Old without new and new without old take
// pixels from the red image; the overlap and the outside must keep the window's white.
TEST_F(RepaintBehindImageTest, OnlyTheSymmetricDifferenceIsRepainted)
{
    FillDrawing drawing;
    drawing.fill = RECT{0, 0, 100, 100};
    OffscreenImage image;
    ASSERT_EQ(RenderToBitmap(m_window, RECT{0, 0, 100, 100}, &DrawFill, &drawing, true, false,
                             false, &image),
              lc::kNoErr);
    const HRGN oldArea = CreateRectRgn(0, 0, 50, 50);
    const HRGN newArea = CreateRectRgn(20, 20, 70, 70);
    ASSERT_EQ(RepaintBehindImage(m_window, oldArea, newArea, image, RECT{0, 0, 100, 100},
                                 POINT{0, 0}),
              lc::kNoErr);
    EXPECT_EQ(PixelAt(10, 10), kRed) << "left by the image";
    EXPECT_EQ(PixelAt(60, 60), kRed) << "newly covered";
    EXPECT_EQ(PixelAt(30, 30), kWhite) << "covered before and after";
    EXPECT_EQ(PixelAt(80, 80), kWhite) << "never covered";
    // GetUpdateRgn writes into an existing region, so an empty one is made for it. An empty result
    // shows that the repaint was not left for a later WM_PAINT.
    const HRGN update = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(m_window, update, FALSE), NULLREGION) << "painted at once";

    // The same area before and after: nothing to repaint.
    const HRGN same = CreateRectRgn(20, 20, 70, 70);
    // The image turns blue so that any repainting now would show up at (30, 30), which is inside
    // both areas.
    FillWith(image.dc, RECT{0, 0, 100, 100}, kBlue);
    ASSERT_EQ(RepaintBehindImage(m_window, newArea, same, image, RECT{0, 0, 100, 100},
                                 POINT{0, 0}),
              lc::kNoErr);
    EXPECT_EQ(PixelAt(30, 30), kWhite);
    EXPECT_EQ(RepaintBehindImage(m_window, 0x7FFF0004, same, image, RECT{0, 0, 100, 100},
                                 POINT{0, 0}),
              lc::kErrRefused);
    for (HRGN region : {oldArea, newArea, update, same})
        DeleteObject(region);
    FreeSegmentImage(&image);
}

}  // namespace
