// The grey placeholders, the playback of a placed graphic's stored metafile into its device
// bounds, the interrupt that stops it, and damaged data falling back to the placeholder.
#include "view/PlacedGraphics.h"

#include "view/DrawDC.h"
#include "view/ViewTransform.h"

#include "platform/metafile/Metafile.h"
#include "platform/metafile/tests/MetafileWriter.h"
#include "platform/win/Gdi.h"
#include "platform/win/tests/GdiTestSupport.h"
#include "store/PageRecords.h"
#include "store/SegXformStore.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using lc::metafile::testing::EmfWriter;
using lc::metafile::testing::WmfWriter;
using lc::win::testing::MemoryDc;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);  // the light-grey brush masked onto white
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class PlacedGraphicsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_old = SetCurrentDrawDC(m_mem.dc());
        m_mem.Fill(kWhite);
        SetPlainViewTransform(1, 20, 0, 0);  // 20 twips a pixel
    }
    void TearDown() override
    {
        SetCurrentDrawDC(m_old);
        SetPlacedRedrawCheck(nullptr);
        ClearPlacedRedrawAborted();
        *CurrentPubChange() = DocumentState{};
    }
    COLORREF At(int x, int y) const { return GetPixel(m_mem.dc(), x, y); }

    MemoryDc m_mem{120, 100};
    HDC m_old = 0;
};

// A placed graphic at device (20, 20)-(100, 80): a whole extent of 0-4000 x 0-3000 picture
// units whose visible part (the crop) is all of it unless given.
SEGMENT Placed(std::uint8_t format, std::int16_t listId,
               ShortRect visible = ShortRect(0, 0, 4000, 3000))
{
    SEGMENT seg{};
    SetSegKind(&seg, 10);
    seg.bounds = ShortRect(400, 400, 2000, 1600);
    seg.transformRef = kNoTransform;
    seg.graphic.rect32 = visible;
    seg.graphic.rect40 = ShortRect(0, 0, 4000, 3000);
    seg.graphic.dataListId = listId;
    seg.graphic.createdKind = format;
    seg.graphic.linkId = -1;
    return seg;
}

// A picture in the frame's units (it sets no window of its own): red left half, blue right
// half.
std::vector<std::uint8_t> HalvesPicture()
{
    WmfWriter w;
    w.Pen(5, 1, 0);
    w.Select(0);
    w.Brush(0, kRed, 0);
    w.Select(1);
    w.Rectangle(0, 0, 2001, 3001);
    w.Brush(0, kBlue, 0);
    w.Select(2);
    w.Rectangle(2000, 0, 4001, 3001);
    return w.Bytes(false);
}

// The same halves as an enhanced picture of 100 x 50 pixels, which plays onto its target.
std::vector<std::uint8_t> HalvesEnhPicture()
{
    EmfWriter e;
    e.Record(37, {static_cast<std::int32_t>(0x80000000u | NULL_PEN)});  // the stock null pen
    e.Record(39, {1, 0, static_cast<std::int32_t>(kRed), 0});         // brush in slot 1
    e.Record(37, {1});
    e.Record(43, {0, 0, 51, 51});                                       // rectangle
    e.Record(39, {2, 0, static_cast<std::int32_t>(kBlue), 0});        // brush in slot 2
    e.Record(37, {2});
    e.Record(43, {50, 0, 101, 51});
    return e.Bytes(100, 50, 2);
}

std::int16_t StoreBytes(HSTORE store, const std::vector<std::uint8_t>& bytes)
{
    std::int16_t id = -1;
    HSTORELIST list = 0;
    EXPECT_EQ(FSNewList(store, 14, &id), lc::kNoErr);
    EXPECT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
    EXPECT_EQ(FSInsertBytes(list, -2, static_cast<std::uint32_t>(bytes.size()), 0, bytes.data()),
              lc::kNoErr);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    return id;
}

TEST_F(PlacedGraphicsTest, PlaceholderBoxIsGreyWithTheCropDiagonals)
{
    SEGMENT seg = Placed(kPlacedFormatWmf, -1);
    const int rop = GetROP2(m_mem.dc());
    ASSERT_EQ(DrawPlaceholderBox(&seg, nullptr), 0);
    EXPECT_EQ(At(20, 50), kBlack);   // the frame
    EXPECT_EQ(At(40, 30), kGrey);
    EXPECT_EQ(At(60, 50), kBlack);   // the diagonals cross at the centre
    EXPECT_EQ(At(40, 35), kBlack);   // on the diagonal from (20, 20) to (100, 80)
    EXPECT_EQ(At(10, 10), kWhite);
    EXPECT_EQ(At(101, 50), kWhite);
    EXPECT_EQ(GetROP2(m_mem.dc()), rop);

    // Cropped to its right half: the diagonals of the whole extent as the right half fills the
    // device bounds, (-60, 20)-(100, 80), crossing on the bounds' left side.
    m_mem.Fill(kWhite);
    SEGMENT cropped = Placed(kPlacedFormatWmf, -1, ShortRect(2000, 0, 4000, 3000));
    ASSERT_EQ(DrawPlaceholderBox(&cropped, nullptr), 0);
    EXPECT_EQ(At(60, 65), kBlack);
    EXPECT_EQ(At(60, 35), kBlack);
    EXPECT_EQ(At(60, 50), kGrey);
}

TEST_F(PlacedGraphicsTest, FallbackPlaceholderFollowsTheTransform)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    ASSERT_EQ(pub.AddLayerAndTransformLists(), lc::kNoErr);
    SetPlainViewTransform(1, 20, 0, 0);

    // Untransformed: the device bounds, and the DC keeps its pen, brush and raster operation.
    SEGMENT plain = Placed(kPlacedFormatWmf, -1);
    const HGDIOBJ pen = GetStockObject(WHITE_PEN);
    const HGDIOBJ oldPen = SelectObject(m_mem.dc(), pen);
    SetROP2(m_mem.dc(), R2_XORPEN);
    ASSERT_EQ(DrawFallbackPlaceholder(&plain, nullptr), 0);
    EXPECT_EQ(At(20, 50), kBlack);
    EXPECT_EQ(At(60, 50), kGrey);
    EXPECT_EQ(At(21, 21), kGrey);
    EXPECT_EQ(SelectObject(m_mem.dc(), oldPen), pen);
    EXPECT_EQ(GetROP2(m_mem.dc()), R2_XORPEN);
    SetROP2(m_mem.dc(), R2_COPYPEN);

    // Turned by 45 degrees about its centre: a diamond, its bounding corners left white.
    m_mem.Fill(kWhite);
    SEGMENT turned = Placed(kPlacedFormatWmf, -1);
    turned.bounds = ShortRect(200, 1000, 1400, 2200);  // 60 pixels square
    SEGXFORM x{};
    x.rotation = 45000;
    x.baseRect = turned.bounds;
    x.refPoint = ShortPoint{200, 1000};
    ASSERT_EQ(CreateSegXformRecord(GetCurrentSegXformContext(), &x, &turned), lc::kNoErr);
    ASSERT_EQ(DrawFallbackPlaceholder(&turned, nullptr), 0);
    // A 60-pixel square turned by 45 degrees spans its diagonal, about 85 pixels, and leaves
    // the corners of that span white.
    const RECT span = m_mem.BoundsOf(kGrey);
    EXPECT_NEAR(span.right - span.left, 85, 2);
    EXPECT_NEAR(span.bottom - span.top, 85, 2);
    EXPECT_EQ(At((span.left + span.right) / 2, (span.top + span.bottom) / 2), kGrey);
    EXPECT_EQ(At(span.left + 3, span.top + 3), kWhite);
    EXPECT_EQ(At(span.right - 4, span.bottom - 4), kWhite);
    EXPECT_GT(m_mem.CountOf(kBlack), 150);

    // A transform that cannot be read.
    SEGMENT dangling = Placed(kPlacedFormatWmf, -1);
    dangling.transformRef = 424242;
    EXPECT_EQ(DrawFallbackPlaceholder(&dangling, nullptr), 0xFFFF);
}

TEST_F(PlacedGraphicsTest, StoredMetafilePlaysIntoTheDeviceBounds)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    SetPlainViewTransform(1, 20, 0, 0);
    const std::int16_t id = StoreBytes(pub.Store(), HalvesPicture());

    SEGMENT seg = Placed(kPlacedFormatWmf, id);
    ASSERT_EQ(DrawPlacedGraphic(&seg, nullptr), 0);
    EXPECT_EQ(At(30, 50), kRed);
    EXPECT_EQ(At(90, 50), kBlue);
    EXPECT_EQ(At(19, 50), kWhite);   // clipped to the device bounds
    EXPECT_EQ(At(100, 50), kWhite);
    EXPECT_EQ(At(60, 81), kWhite);
    // The DC is as it was.
    EXPECT_EQ(GetMapMode(m_mem.dc()), MM_TEXT);

    // Cropped to its right half (as the cropping tool leaves it): that half fills the device
    // bounds, in both formats, and nothing passes them.
    const std::int16_t emf = StoreBytes(pub.Store(), HalvesEnhPicture());
    for (const auto& [format, list] : {std::pair{kPlacedFormatWmf, id}, std::pair{kPlacedFormatEmf, emf}}) {
        SCOPED_TRACE(format);
        m_mem.Fill(kWhite);
        SEGMENT cropped = Placed(format, list, ShortRect(2000, 0, 4000, 3000));
        ASSERT_EQ(PlayPlacedMetafile(pub.Store(), m_mem.dc(), &cropped, list, format), 0);
        EXPECT_EQ(At(25, 50), kBlue);
        EXPECT_EQ(At(95, 50), kBlue);
        EXPECT_EQ(At(19, 50), kWhite);
        EXPECT_EQ(At(101, 50), kWhite);
        EXPECT_EQ(At(60, 81), kWhite);
    }
}

std::int16_t AlwaysInterrupt()
{
    return 1;
}

TEST_F(PlacedGraphicsTest, TheRedrawCheckStopsPlayback)
{
    // Enough records for the callback to be asked, then a rectangle after them.
    WmfWriter w;
    w.WindowOrg(0, 0);
    w.WindowExt(4000, 3000);
    for (int i = 0; i < kMetafileInterruptRecords; ++i)
        w.SetPixel(i * 10, 10, kBlue);
    w.Brush(0, kRed, 0);
    w.Select(0);
    w.Rectangle(0, 0, 4000, 3000);
    const std::vector<std::uint8_t> bytes = w.Bytes(false);
    const SEGMENT seg = Placed(kPlacedFormatWmf, -1);

    EXPECT_EQ(GRMFInterrupt(kMetafileEventProgress, 0), 0);  // no check installed
    SetPlacedRedrawCheck(AlwaysInterrupt);
    EXPECT_EQ(GRMFInterrupt(7, 0), 0);                       // another event
    EXPECT_FALSE(PlacedRedrawAborted());
    EXPECT_EQ(PlayPlacedMetafileBytes(m_mem.dc(), &seg, bytes.data(), bytes.size(),
                                      kPlacedFormatWmf),
              29770);
    EXPECT_TRUE(PlacedRedrawAborted());
    EXPECT_EQ(At(60, 50), kWhite);
    // In output there is no callback: it plays to the end.
    ClearPlacedRedrawAborted();
    EXPECT_EQ(PlayPlacedMetafileBytes(m_mem.dc(), &seg, bytes.data(), bytes.size(),
                                      kPlacedFormatWmf, false),
              0);
    EXPECT_FALSE(PlacedRedrawAborted());
    EXPECT_EQ(At(60, 50), kRed);
}

TEST_F(PlacedGraphicsTest, MissingOrDamagedMetafilesGiveTheFallback)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    SetPlainViewTransform(1, 20, 0, 0);
    std::vector<std::uint8_t> damaged = HalvesPicture();
    damaged[18] = 0xFF;  // the first record's size runs past the end
    damaged[19] = 0x7F;
    const std::int16_t damagedId = StoreBytes(pub.Store(), damaged);
    const std::int16_t emptyId = StoreBytes(pub.Store(), {});

    struct Case {
        const char* what;
        SEGMENT seg;
    };
    const Case cases[] = {
        {"no stored metafile", Placed(kPlacedFormatWmf, -1)},
        {"a list that does not exist", Placed(kPlacedFormatWmf, 31000)},
        {"an empty list", Placed(kPlacedFormatWmf, emptyId)},
        {"a damaged metafile", Placed(kPlacedFormatWmf, damagedId)},
        {"a format the player does not play", Placed(3, damagedId)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SEGMENT seg = c.seg;
        EXPECT_EQ(DrawPlacedGraphic(&seg, nullptr), 0xFFFF);
    }
    SEGMENT noDc = Placed(kPlacedFormatWmf, damagedId);
    SetCurrentDrawDC(0);
    EXPECT_EQ(DrawPlacedGraphic(&noDc, nullptr), 0xFFFF);
    EXPECT_EQ(DrawPlaceholderBox(&noDc, nullptr), 0xFFFF);
    EXPECT_EQ(DrawFallbackPlaceholder(&noDc, nullptr), 0xFFFF);
    SetCurrentDrawDC(m_mem.dc());
    std::vector<std::uint8_t> out;
    EXPECT_EQ(ReadStoredMetafile(pub.Store(), -1, &out), lc::kErrRefused);
    EXPECT_EQ(ReadStoredMetafile(pub.Store(), damagedId, &out), lc::kNoErr);
    EXPECT_EQ(out, damaged);
}

TEST(FitRectAspect, ScalesTheSourceExtentsOntoTheTarget)
{
    struct Case {
        ShortRect source;
        std::uint16_t width, height;
        std::int16_t c, d;
        std::int16_t right, bottom;
    };
    const Case cases[] = {
        {ShortRect(0, 0, 100, 50), 100, 50, 200, 100, 200, 100},
        {ShortRect(10, 10, 60, 35), 100, 50, 200, 100, 100, 50},
        {ShortRect(0, 0, 1, 1), 3, 3, 2, 2, 1, 1},   // 2/3 rounds to 1
        {ShortRect(0, 0, 1, 1), 4, 4, 1, 1, 0, 0},   // 1/4 rounds to 0
    };
    for (const Case& c : cases) {
        ShortRect out(0, 0, c.c, c.d);
        ASSERT_EQ(FitRectAspect(&c.source, c.width, c.height, &out), 1);
        EXPECT_EQ(out.left, 0);
        EXPECT_EQ(out.top, 0);
        EXPECT_EQ(out.right, c.right);
        EXPECT_EQ(out.bottom, c.bottom);
    }
    ShortRect untouched(1, 2, 3, 4);
    const ShortRect source(0, 0, 10, 10);
    EXPECT_EQ(FitRectAspect(&source, 0, 10, &untouched), 0);
    EXPECT_EQ(FitRectAspect(&source, 10, 0, &untouched), 0);
    EXPECT_EQ(untouched, ShortRect(1, 2, 3, 4));
}

}  // namespace
