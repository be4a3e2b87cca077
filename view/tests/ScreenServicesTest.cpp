// Screen services: the area buffer and its budget, off-screen buffers, the text colour and
// greeking, page fills, the text blocks of a story, scripts, and the pointer while typing.
#include "view/ScreenServices.h"

#include "view/DrawDC.h"
#include "view/OffscreenImages.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/win/Gdi.h"
#include "platform/win/Input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kPaper = RGB(250, 240, 200);
constexpr std::int16_t kRedColor = 5;

int& ColorReads()
{
    static int reads = 0;
    return reads;
}

// Colours by id: 2 the paper, 5 red, anything else black.
ColorServices TestColors()
{
    ColorServices colors = servicetest::QuietColor();
    colors.getColorRGB = [](std::int16_t id, std::int16_t, std::uint32_t* out) {
        ++ColorReads();
        *out = id == 2 ? kPaper : id == kRedColor ? kRed : RGB(0, 0, 0);
        return lc::kNoErr;
    };
    return colors;
}

// The show count of the pointer, read without changing it.
int ShowCount()
{
    const int count = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return count - 1;
}

class ScreenServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(RegisterServices(TestColors()), lc::kNoErr);
        ASSERT_TRUE(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 200, 10}));
        m_screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        m_dc = CreateCompatibleDC(m_screen);
        m_bitmap = CreateCompatibleBitmap(m_screen, 400, 300);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, 400, 300, WHITENESS);
        m_previous = SetCurrentDrawDC(m_dc);
        SetOffscreenMemoryBudget(0);
        ForgetScreenTextColor();
    }
    void TearDown() override
    {
        DiscardAreaBuffer();
        SetOffscreenMemoryBudget(0);
        ForgetScreenTextColor();
        SetCurrentDrawDC(m_previous);
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        DeleteDC(m_screen);
    }

    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y) & 0x00FFFFFF; }

    PubFixture m_pub;
    HDC m_screen = 0;
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_old = 0;
    HDC m_previous = 0;
};

void FillCurrent(const RECT& r, COLORREF colour)
{
    const HBRUSH brush = CreateSolidBrush(colour);
    FillRect(CurrentDrawDC(), &r, brush);
    DeleteObject(brush);
}

// With room in the budget the area is drawn into the buffer, in the window's device
// coordinates, and shows only when the buffer ends; over the budget no buffer is made and the
// drawing goes straight to the DC.
TEST_F(ScreenServicesTest, AreaBufferWithinTheBudgetOnly)
{
    const RECT area{100, 50, 300, 150};
    ASSERT_TRUE(BeginAreaBuffer(area));
    EXPECT_NE(CurrentDrawDC(), m_dc);
    EXPECT_TRUE(IsDrawingIntoAreaBuffer());
    FillCurrent(RECT{120, 60, 140, 80}, kRed);
    EXPECT_EQ(At(130, 70), kWhite) << "nothing shows before the end";
    EndAreaBuffer(false, 0);
    EXPECT_EQ(CurrentDrawDC(), m_dc);
    EXPECT_EQ(At(130, 70), kRed);
    EXPECT_EQ(At(119, 70), kWhite);

    // A budget too small for the area and its 10 spare rows.
    SetOffscreenMemoryBudget(static_cast<std::int32_t>(OffscreenBufferBytes(200, 105)));
    DiscardAreaBuffer();
    EXPECT_FALSE(BeginAreaBuffer(area));
    EXPECT_EQ(CurrentDrawDC(), m_dc) << "drawing goes direct";
    FillCurrent(RECT{200, 60, 220, 80}, kRed);
    EXPECT_EQ(At(210, 70), kRed);
    EndAreaBuffer(false, 0);
    EXPECT_EQ(CurrentDrawDC(), m_dc);

    SetOffscreenMemoryBudget(static_cast<std::int32_t>(OffscreenBufferBytes(200, 110)));
    EXPECT_TRUE(BeginAreaBuffer(area));
    EndAreaBuffer(false, 0);
}

// A smaller area keeps the buffer the last one made.
TEST_F(ScreenServicesTest, AreaBufferIsKeptForSmallerAreas)
{
    ASSERT_TRUE(BeginAreaBuffer(RECT{0, 0, 200, 100}));
    const HDC first = CurrentDrawDC();
    EndAreaBuffer(false, 0);
    ASSERT_TRUE(BeginAreaBuffer(RECT{10, 10, 110, 60}));
    EXPECT_EQ(CurrentDrawDC(), first);
    EndAreaBuffer(false, 0);
    ASSERT_TRUE(BeginAreaBuffer(RECT{0, 0, 300, 100}));
    EndAreaBuffer(false, 0);
}

TEST(ScreenServicesBudget, FitAreaToBudgetShortensOrEmpties)
{
    const std::int64_t row = OffscreenBufferBytes(100, 1);
    struct Case {
        std::int32_t budget;
        std::int32_t minimum;
        bool fits;
        RECT out;
        const char* what;
    };
    const Case cases[] = {
        {0, 10, true, {0, 0, 100, 50}, "no budget"},
        {static_cast<std::int32_t>(row * 50), 10, true, {0, 0, 100, 50}, "exactly"},
        {static_cast<std::int32_t>(row * 20), 10, false, {0, 0, 100, 20}, "shortened"},
        {static_cast<std::int32_t>(row * 5), 10, false, {0, 0, 0, 0}, "below the minimum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOffscreenMemoryBudget(c.budget);
        RECT area{0, 0, 100, 50};
        EXPECT_EQ(FitAreaToBudget(&area, c.minimum), c.fits);
        EXPECT_EQ(area.left, c.out.left);
        EXPECT_EQ(area.right, c.out.right);
        EXPECT_EQ(area.bottom, c.out.bottom);
    }
    SetOffscreenMemoryBudget(0);
}

TEST_F(ScreenServicesTest, OffscreenBuffersAreMadeKeptAndFreed)
{
    OffscreenBuffer* mono = NewOffscreen(kOffscreenMono, 40, 20);
    ASSERT_NE(mono, nullptr);
    BITMAP info{};
    ASSERT_GT(GetObjectA(mono->bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmBitsPixel, 1);
    OffscreenBuffer* colour = NewOffscreen(kOffscreenColor, 40, 20);
    ASSERT_NE(colour, nullptr);
    ASSERT_GT(GetObjectA(colour->bitmap, sizeof info, &info), 0);
    EXPECT_GT(info.bmBitsPixel, 1);

    const HBITMAP kept = colour->bitmap;
    EXPECT_EQ(ResizeOffscreen(colour, kOffscreenColor, 30, 20), lc::kNoErr);
    EXPECT_EQ(colour->bitmap, kept) << "a smaller size keeps the bitmap";
    EXPECT_EQ(ResizeOffscreen(colour, kOffscreenColor, 50, 20), lc::kNoErr);
    EXPECT_NE(colour->bitmap, kept);
    EXPECT_EQ(colour->width, 50);
    EXPECT_EQ(ResizeOffscreen(colour, kOffscreenMono, 10, 10), lc::kNoErr);
    EXPECT_EQ(colour->kind, kOffscreenMono) << "another kind is made again";
    EXPECT_EQ(ResizeOffscreen(colour, kOffscreenMono, 0, 10), lc::kErrRefused);

    const int objects = lc::win::CountGdiObjects();
    DeleteOffscreen(mono);
    DeleteOffscreen(colour);
    EXPECT_EQ(lc::win::CountGdiObjects(), objects - 2);
    EXPECT_EQ(NewOffscreen(kOffscreenColor, 0, 5), nullptr);
}

// The text colour is set from the colour table, remembered, and not read again while the
// same colour is current.
TEST_F(ScreenServicesTest, ScreenTextColorIsRememberedAndSetOnlyWhenItChanges)
{
    std::int16_t color = 0;
    std::int16_t tint = 0;
    GetLastScreenTextColor(&color, &tint);
    EXPECT_EQ(color, kNoScreenTextColor);
    EXPECT_EQ(tint, kNoScreenTextTint);
    ASSERT_EQ(SetScreenTextColor(m_dc, kRedColor, 100), lc::kNoErr);
    EXPECT_EQ(GetTextColor(m_dc) & 0x00FFFFFF, kRed);
    GetLastScreenTextColor(&color, &tint);
    EXPECT_EQ(color, kRedColor);
    EXPECT_EQ(tint, 100);
    const int reads = ColorReads();
    EXPECT_EQ(EnsureScreenTextColor(m_dc, kRedColor, 100), lc::kNoErr);
    EXPECT_EQ(ColorReads(), reads);
    EXPECT_EQ(EnsureScreenTextColor(m_dc, kRedColor, 50), lc::kNoErr);
    EXPECT_GT(ColorReads(), reads) << "another tint";
    // A DC whose text colour was changed behind the cache is set again.
    SetTextColor(m_dc, RGB(0, 0, 0));
    EXPECT_EQ(EnsureScreenTextColor(m_dc, kRedColor, 50), lc::kNoErr);
    EXPECT_EQ(GetTextColor(m_dc) & 0x00FFFFFF, kRed);
}

TEST_F(ScreenServicesTest, GreekingFollowsTheThresholdBelowFullSize)
{
    {
        CurrentPubChange change;
        change->settings.prefWord1426 = 6;   // pixels
    }
    struct Case {
        std::int16_t zoom;
        std::uint16_t tenths;
        bool printing;
        bool greeked;
        const char* what;
    };
    // At 25 % a 12-point size is 240 twips, 4 pixels; 24 points 8 pixels.
    const Case cases[] = {
        {256, 40, false, false, "100 %: never"},
        {128, 40, false, false, "200 %: never"},
        {1024, 120, false, true, "25 %, below the threshold"},
        {1024, 240, false, false, "25 %, above it"},
        {1024, 120, true, false, "printing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetViewTransform(ViewRecord{96, 96, 1440, 1440, c.zoom, 0, 0}));
        ViewServices view = servicetest::QuietView();
        static bool printing = false;
        printing = c.printing;
        view.isPrinting = [] { return printing; };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        lc::TypeSpec spec{};
        spec.size = c.tenths;
        EXPECT_EQ(IsGreeked(spec), c.greeked);
    }
}

// The page part of an area takes the paper colour, the rest white.
TEST_F(ScreenServicesTest, PageBackgroundIsPaperOnThePagesOnly)
{
    // The pages start at page y 0, device y 10.
    PatBlt(m_dc, 0, 0, 400, 300, BLACKNESS);
    FillPageBackground(RECT{150, 0, 250, 40});
    EXPECT_EQ(At(160, 5), kWhite);
    EXPECT_EQ(At(160, 15), kPaper);
    EXPECT_EQ(At(240, 35), kPaper);
    EXPECT_EQ(At(260, 35), RGB(0, 0, 0)) << "outside the area";
}

// The blocks of a story: their drawable flag set and cleared together, their bounds found by
// story and block, and the text blocks and pictures under an area.
TEST_F(ScreenServicesTest, StoryBlocksAreMarkedFoundAndCollected)
{
    const HSTORELIST page = m_pub.PageObjects();
    m_pub.AddTextBlock(page, 7, 1, -1);
    m_pub.AddTextBlock(page, 7, 2, -1);
    m_pub.AddTextBlock(page, 8, 1, -1);
    m_pub.AddObject(page, kSegKindBox);
    auto seg = [&](std::int32_t index) {
        return reinterpret_cast<SEGMENT*>(FSLockElement(page, index, 0));
    };
    // Block 2 of story 7 moved to (100, 200)-(300, 400).
    {
        SEGMENT* s = seg(1);
        s->bounds = ShortRect{100, 200, 300, 400};
        ASSERT_EQ(MarkListDirty(page), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(page), lc::kNoErr);
    }
    auto flags = [&](std::int32_t index) {
        const std::uint16_t f = seg(index)->flags;
        lc::IgnoreCode(FSReleaseElement(page), "locked just above");
        return f;
    };

    ASSERT_EQ(MarkStoryBlocks(7, true), lc::kNoErr);
    ASSERT_EQ(MarkStoryBlocks(8, true), lc::kNoErr);
    const std::uint16_t box = flags(3);
    EXPECT_EQ(box & 0x0100, 0) << "not a text block";
    ASSERT_EQ(MarkStoryBlocks(7, false), lc::kNoErr);
    EXPECT_EQ(flags(0) & 0x0100, 0);
    EXPECT_EQ(flags(1) & 0x0100, 0);
    EXPECT_NE(flags(2) & 0x0100, 0) << "another story";
    EXPECT_EQ(flags(3), box);
    ASSERT_EQ(MarkStoryBlocks(7, true), lc::kNoErr);
    EXPECT_NE(flags(0) & 0x0100, 0);
    EXPECT_NE(flags(1) & 0x0100, 0);

    ShortRect bounds{};
    EXPECT_EQ(FindTextBlockBounds(7, 2, &bounds), 0);
    EXPECT_EQ(bounds, (ShortRect{100, 200, 300, 400}));
    EXPECT_EQ(FindTextBlockBounds(7, 9, &bounds), -1);

    ShortRect under{};
    std::int16_t kind = -1;
    ASSERT_EQ(UnionTextUnder(ShortRect{0, 0, 150, 250}, &under, &kind), lc::kNoErr);
    EXPECT_EQ(under, (ShortRect{0, 0, 300, 400}));
    EXPECT_EQ(kind, kUnderNothing);
    m_pub.AddObject(page, kSegKindImage);
    ASSERT_EQ(UnionTextUnder(ShortRect{0, 0, 5, 5}, &under, &kind), lc::kNoErr);
    EXPECT_EQ(kind, kUnderPicture);
    ASSERT_EQ(UnionTextUnder(ShortRect{1000, 1000, 1100, 1100}, &under, &kind), lc::kNoErr);
    EXPECT_TRUE(under.Empty());

    // A frame at (2000, 2000)-(2400, 2400) with a line 32 units wide (inset 1) holds text of
    // story 8: inside the inset it is not collected, reaching out of it it is.
    const HSTORELIST contents = m_pub.FrameContents();
    const auto [frameKey, textKey] = m_pub.AddFrame(page, kSegKindText);
    auto place = [&](HSTORELIST list, std::int32_t key, ShortRect bounds) {
        auto* s = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, key), 0));
        ASSERT_NE(s, nullptr);
        s->bounds = bounds;
        if (GetSegKind(*s) == kSegKindText)
            s->text.storyId = 8;
        else
            s->box.strokeWeight = 32;
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    };
    place(page, frameKey, ShortRect{2000, 2000, 2400, 2400});
    place(contents, textKey, ShortRect{2001, 2001, 2399, 2399});
    ASSERT_EQ(MarkStoryBlocks(8, true), lc::kNoErr);
    const ShortRect aroundFrame{1900, 1900, 2500, 2500};
    ASSERT_EQ(UnionTextUnder(aroundFrame, &under, &kind), lc::kNoErr);
    EXPECT_TRUE(under.Empty()) << "inside the frame's inset";
    place(contents, textKey, ShortRect{2000, 2001, 2399, 2399});
    ASSERT_EQ(UnionTextUnder(aroundFrame, &under, &kind), lc::kNoErr);
    EXPECT_EQ(under, (ShortRect{2000, 2001, 2399, 2399}));
}

// Inverted shapes come back when drawn twice; an outline leaves the inside alone; a frame's
// interior is filled with the current brush.
TEST_F(ScreenServicesTest, InvertedShapesAndFrameInteriors)
{
    SEGMENT box{};
    SetSegKind(&box, kSegKindBox);
    box.bounds = ShortRect{150, 150, 1500, 1500};   // device (10, 10)-(100, 100) from x 200
    // Device x = 200 + page / 15: (210, 20)-(300, 110).
    InvertShapeInterior(&box);
    EXPECT_EQ(At(250, 60), RGB(0, 0, 0));
    EXPECT_EQ(At(205, 60), kWhite);
    InvertShapeInterior(&box);
    EXPECT_EQ(At(250, 60), kWhite);
    InvertShapeOutline(&box);
    EXPECT_EQ(At(210, 60), RGB(0, 0, 0));
    EXPECT_EQ(At(250, 60), kWhite);
    InvertShapeOutline(&box);
    EXPECT_EQ(At(210, 60), kWhite);

    const HBRUSH red = CreateSolidBrush(kRed);
    const HGDIOBJ old = SelectObject(m_dc, red);
    FillFrameInterior(&box, m_dc, nullptr);
    EXPECT_EQ(At(250, 60), kRed);
    const RECT area{10, 200, 20, 210};
    FillFrameInterior(nullptr, m_dc, &area);
    EXPECT_EQ(At(15, 205), kRed);
    EXPECT_EQ(At(25, 205), kWhite);
    SelectObject(m_dc, old);
    DeleteObject(red);
}

TEST(ScreenServicesScripts, ScriptOfCharset)
{
    struct Case {
        std::uint8_t charSet;
        std::int16_t script;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {77, 0}, {128, 1}, {129, 3}, {134, 25},
                          {136, 2}, {130, 0}, {161, 0}, {255, SystemScript()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charSet));
        EXPECT_EQ(ScriptOfCharset(c.charSet), c.script);
    }
    InitSystemScript();
    EXPECT_EQ(SystemScript(), 3) << "the system font's Korean set";
}

// Hidden twice, shown once: the pointer shows again as soon as the count is back at zero,
// not above it; a reveal with nothing hidden changes nothing.
TEST_F(ScreenServicesTest, RevealAfterTwoObscuresShowsThePointerOnce)
{
    const int start = ShowCount();
    ASSERT_GE(start, 0);
    ObscureCursor();
    EXPECT_LT(ShowCount(), 0);
    ObscureCursor();
    EXPECT_LT(ShowCount(), 0);
    EXPECT_EQ(CursorHiddenCount(), 2);
    RevealCursor();
    EXPECT_EQ(ShowCount(), 0);
    EXPECT_EQ(CursorHiddenCount(), 0);
    RevealCursor();
    EXPECT_EQ(ShowCount(), 0) << "nothing hidden, nothing shown";

    // In the story editor the toolbox ends its tracking instead.
    static int ended = 0;
    static bool storyActive = true;
    StoryEditorServices story = servicetest::QuietStoryEditor();
    story.isStoryEditorActive = [] { return storyActive; };
    ASSERT_EQ(RegisterServices(story), lc::kNoErr);
    ScreenCursorHooks hooks;
    hooks.endToolboxTracking = [] { ++ended; };
    SetScreenCursorHooks(hooks);
    ObscureCursor();
    RevealCursor();
    EXPECT_EQ(ended, 1);
    EXPECT_LT(ShowCount(), 0);
    storyActive = false;
    RevealCursor();
    EXPECT_EQ(ShowCount(), 0);
    EXPECT_EQ(ended, 1);
    SetScreenCursorHooks(ScreenCursorHooks{});
}

}  // namespace
