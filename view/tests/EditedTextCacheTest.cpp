// The edited-text image cache: made once for the edited block, kept while the zoom stamp and
// the block's place hold, made again when either changes, not made over the budget, and drawn
// back over the area being redrawn.
#include "view/EditedTextCache.h"

#include "view/DrawDC.h"
#include "view/OffscreenImages.h"
#include "view/ScreenServices.h"
#include "view/ViewTransform.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "platform/win/Gdi.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

COLORREF& Paper()
{
    static COLORREF paper = RGB(250, 240, 200);
    return paper;
}

ColorServices PaperColors()
{
    ColorServices colors = servicetest::QuietColor();
    colors.getColorRGB = [](std::int16_t id, std::int16_t, std::uint32_t* out) {
        *out = id == 2 ? Paper() : RGB(0, 0, 0);
        return lc::kNoErr;
    };
    return colors;
}

class EditedTextCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Paper() = RGB(250, 240, 200);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(RegisterServices(PaperColors()), lc::kNoErr);
        ASSERT_TRUE(SetViewTransform(ViewRecord{96, 96, 1440, 1440, 256, 0, 0}));
        m_screen = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
        m_dc = CreateCompatibleDC(m_screen);
        m_bitmap = CreateCompatibleBitmap(m_screen, 400, 300);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, 400, 300, BLACKNESS);
        m_previous = SetCurrentDrawDC(m_dc);
        SetOffscreenMemoryBudget(0);

        // Block 1 of story 7 at device (100, 100)-(300, 200), 15 twips a pixel.
        const HSTORELIST page = m_pub.PageObjects();
        m_pub.AddTextBlock(page, 7, 1, -1);
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, 0, 0));
        ASSERT_NE(seg, nullptr);
        seg->bounds = ShortRect{1500, 1500, 4500, 3000};
        ASSERT_EQ(MarkListDirty(page), lc::kNoErr);
        m_block = *seg;
        ASSERT_EQ(FSReleaseElement(page), lc::kNoErr);
        ASSERT_EQ(MarkStoryBlocks(7, true), lc::kNoErr);
        m_block.flags = static_cast<std::uint16_t>(m_block.flags | 0x0100);
    }
    void TearDown() override
    {
        ClearEditedTextBlock();
        SetOffscreenMemoryBudget(0);
        SetCurrentDrawDC(m_previous);
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        DeleteDC(m_screen);
    }

    bool BlockDrawable()
    {
        const HSTORELIST page = m_pub.PageObjects();
        const auto* seg = reinterpret_cast<const SEGMENT*>(FSLockElement(page, 0, 0));
        const bool on = seg != nullptr && (seg->flags & 0x0100) != 0;
        lc::IgnoreCode(FSReleaseElement(page), "locked just above");
        return on;
    }

    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y) & 0x00FFFFFF; }

    PubFixture m_pub;
    SEGMENT m_block{};
    HDC m_screen = 0;
    HDC m_dc = 0;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_old = 0;
    HDC m_previous = 0;
};

TEST_F(EditedTextCacheTest, BlockIsRecordedFromItsBounds)
{
    SetEditedTextBlock(7, 1);
    const EditedTextState* s = GetEditedTextState();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->storyId, 7);
    EXPECT_EQ(s->blockId, 1);
    EXPECT_EQ(s->pageRect, (ShortRect{1500, 1500, 4500, 3000}));
    EXPECT_TRUE(BlockDrawable()) << "the story's flags are set again";
    SetEditedTextBlock(7, 5);
    EXPECT_EQ(s->storyId, -1) << "no such block: none is recorded";
}

// The image is made once; a zoom change (another zoom stamp) makes it again even though the
// block did not move, and so does a scroll that moves the block's device rectangle.
TEST_F(EditedTextCacheTest, ZoomStampOrScrollMakesTheImageAgain)
{
    SetEditedTextBlock(7, 1);
    const EditedTextState* s = GetEditedTextState();
    ASSERT_NE(s, nullptr);
    const RECT area{100, 100, 300, 200};
    RefreshEditedCache(&m_block, area);
    ASSERT_TRUE(s->valid);
    const HBITMAP first = s->image.bitmap;
    EXPECT_EQ(s->zoomStamp, CurrentZoomStamp());
    EXPECT_EQ(s->deviceRect.left, 100);
    EXPECT_EQ(s->deviceRect.bottom, 200);
    EXPECT_TRUE(BlockDrawable());

    RefreshEditedCache(&m_block, area);
    EXPECT_EQ(s->image.bitmap, first) << "nothing changed: the image is kept";

    const std::int16_t stamp = CurrentZoomStamp();
    {
        CurrentPubChange change;
        change->zoomStamp = static_cast<std::int16_t>(stamp + 1);
    }
    RefreshEditedCache(&m_block, area);
    ASSERT_TRUE(s->valid);
    EXPECT_NE(s->image.bitmap, first);
    EXPECT_EQ(s->zoomStamp, stamp + 1);

    const HBITMAP second = s->image.bitmap;
    static_cast<void>(SetViewOrigin(-20, 0));
    RefreshEditedCache(&m_block, area);
    ASSERT_TRUE(s->valid);
    EXPECT_NE(s->image.bitmap, second);
    EXPECT_EQ(s->deviceRect.left, 80);
}

// Over the budget no image is made: the rectangles are cleared and the area is drawn
// directly.
TEST_F(EditedTextCacheTest, NoImageOverTheBudget)
{
    SetEditedTextBlock(7, 1);
    const EditedTextState* s = GetEditedTextState();
    ASSERT_NE(s, nullptr);
    SetOffscreenMemoryBudget(static_cast<std::int32_t>(OffscreenBufferBytes(200, 50)));
    RefreshEditedCache(&m_block, RECT{100, 100, 300, 200});
    EXPECT_FALSE(s->valid);
    EXPECT_EQ(s->image.bitmap, 0u);
    EXPECT_EQ(s->deviceRect.right, 0);
    EXPECT_TRUE(BlockDrawable());

    DrawEditedArea(RECT{100, 100, 300, 200}, &m_block);
    EXPECT_EQ(At(150, 150), Paper()) << "the page drawn straight into the DC";
    EXPECT_EQ(At(90, 150), RGB(0, 0, 0)) << "clipped to the area";
}

// Redrawing the edited block's area copies the cached image over it: what it showed when it
// was made comes back, even after the paper colour changed.
TEST_F(EditedTextCacheTest, EditedAreaIsDrawnFromTheImage)
{
    SetEditedTextBlock(7, 1);
    const RECT area{100, 100, 300, 200};
    DrawEditedArea(area, &m_block);
    const COLORREF made = Paper();
    EXPECT_EQ(At(150, 150), made);

    Paper() = RGB(200, 255, 200);
    PatBlt(m_dc, 0, 0, 400, 300, BLACKNESS);
    DrawEditedArea(RECT{120, 120, 160, 160}, &m_block);
    EXPECT_EQ(At(130, 130), made) << "from the cached image";
    EXPECT_EQ(At(170, 130), RGB(0, 0, 0)) << "only the area";

    // Another block is drawn without the cache.
    SEGMENT other = m_block;
    other.text.blockEntryId = 2;
    DrawEditedArea(RECT{120, 120, 160, 160}, &other);
    EXPECT_EQ(At(130, 130), Paper());

    ClearEditedTextBlock();
    const EditedTextState* s = GetEditedTextState();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->storyId, -1);
    EXPECT_FALSE(s->valid);
    EXPECT_EQ(s->image.dc, 0u);
}

}  // namespace
