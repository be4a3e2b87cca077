/*
 * Checks the integer arithmetic that maps page units to device pixels and back. SetViewTransform
 * multiplies the denominators by zoom / 256, reduces the ratio to 16-bit terms and stores it with
 * the origin in the document state, where the mapping functions read it. Point functions apply the
 * origin, while distance, vector and scale functions leave it out. Short forms clamp to 16 bits
 * and long forms do not. The last test maps rectangles between two frames passed to it and needs
 * no current transform.
 */
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

class ViewTransformTest : public ::testing::Test {
protected:
    // The transform is part of the document state, so a fresh state before and after each test
    // keeps one test's zoom and origin out of the next.
    void SetUp() override { *CurrentPubChange() = DocumentState{}; }
    void TearDown() override { *CurrentPubChange() = DocumentState{}; }
};

TEST_F(ViewTransformTest, ReduceRatio16KeepsSixteenBitTerms)
{
    struct Case {
        std::uint32_t a, b;
        std::uint16_t wantA, wantB;
    };
    // Terms that already fit are not reduced: 96 : 2880 stays as it is. Larger ones are divided by
    // their common divisor and then halved until both fit in 16 bits. Doubling makes odd terms
    // even, which gives them exact halves, such as the halfNumX and halfDenX that the transform
    // keeps.
    const Case cases[] = {
        {96, 2880, 96, 2880},            // both even and small: unchanged
        {3, 5, 6, 10},                   // an odd small term doubles both
        {40000, 3, 40000, 3},            // no doubling once a term exceeds 32767
        {131072, 65540, 32768, 16385},   // the common divisor 4 first
        {200000, 100000, 4, 2},          // divisor 100000, then 2 : 1 doubled
        {1, 200000, 1, 50000},           // shifting never takes a nonzero term to 0
        {0, 70000, 0, 35000},            // a zero term: divisor 1, then halving
    };
    for (const Case& c : cases) {
        std::uint16_t a = 0, b = 0;
        ReduceRatio16(c.a, c.b, &a, &b);
        EXPECT_EQ(a, c.wantA) << c.a << " : " << c.b;
        EXPECT_EQ(b, c.wantB) << c.a << " : " << c.b;
    }
}

TEST_F(ViewTransformTest, SetViewTransformScalesThePageUnitsByTheZoom)
{
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 512, 40, 30}), 1);
    const ViewTransform t = CurrentViewTransform();
    EXPECT_EQ(t.numX, 96);
    // The denominator takes the zoom: 1440 x 512 / 256 = 2880. The numerator stays the device's
    // resolution.
    EXPECT_EQ(t.denX, 2880);
    EXPECT_EQ(t.halfNumX, 48);
    EXPECT_EQ(t.halfDenX, 1440);
    EXPECT_EQ(t.zoom, 512);
    // The stamp is the zoom divided by 32 and cut to a whole number: 512 gives 16, 256 gives 8 and
    // 341 gives 10.
    EXPECT_EQ(CurrentZoomStamp(), 16);
    // Two inches of page are 96 pixels at 50 %.
    EXPECT_EQ(PageToDeviceX(2880), 40 + 96);
    EXPECT_EQ(PageToDeviceY(2880), 30 + 96);
    EXPECT_EQ(DeviceToPageX(40 + 96), 2880);
    // Distances leave out the origin, so the 40 added to the point above does not appear here.
    EXPECT_EQ(PageToDeviceDistX(2880), 96);
    EXPECT_EQ(DeviceToPageDistY(96), 2880);

    // 75 %: 1440 x 341 / 256 rounds to 1918 page units per 96 pixels.
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 341, 0, 0}), 1);
    EXPECT_EQ(CurrentViewTransform().denX, 1918);
    EXPECT_EQ(CurrentZoomStamp(), 10);
    EXPECT_EQ(PageToDeviceX(1918), 96);
}

TEST_F(ViewTransformTest, ARefusedSetLeavesThePreviousTransform)
{
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 256, 5, 6}), 1);
    const ViewRecord refused[] = {
        {96, 96, 1440, 1440, 0, 0, 0},   // zoom 0
        {0, 96, 1440, 1440, 256, 0, 0},
        {96, 0, 1440, 1440, 256, 0, 0},
        {96, 96, 0, 1440, 256, 0, 0},
        {96, 96, 1440, 0, 256, 0, 0},
        {96, 96, 1, 1, 1, 0, 0},         // the scaled denominator rounds to 0
    };
    for (const ViewRecord& r : refused) {
        EXPECT_EQ(SetViewTransform(r), 0);
        // Each field is compared with the accepted set above, because a refusal that came after
        // part of the record was written would leave a mixed transform.
        const ViewTransform t = CurrentViewTransform();
        EXPECT_EQ(t.denX, 1440);
        EXPECT_EQ(t.originX, 5);
        EXPECT_EQ(t.zoom, 256);
        EXPECT_EQ(CurrentZoomStamp(), 8);
    }
    // A zero term given to the plain set changes nothing either.
    SetPlainViewTransform(0, 2, 0, 0);
    SetPlainViewTransform(2, 0, 0, 0);
    EXPECT_EQ(CurrentViewTransform().denX, 1440);
}

TEST_F(ViewTransformTest, PlainTwoToTwoIsTheIdentity)
{
    // A zoom and an origin far from the identity are set first, so the call below has to replace
    // them and the stamp as well as the ratio.
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 64, 7, 9}), 1);
    SetViewRatio(2, 2, 0, 0);
    EXPECT_EQ(CurrentViewTransform().zoom, 256);
    EXPECT_EQ(CurrentZoomStamp(), 8);
    // The ends of the range are included because the products and the rounding must not overflow
    // or clamp there.
    for (std::int16_t v : {std::int16_t{-32767}, std::int16_t{-3}, std::int16_t{0},
                           std::int16_t{1}, std::int16_t{1439}, std::int16_t{32767}}) {
        EXPECT_EQ(PageToDeviceX(v), v);
        EXPECT_EQ(PageToDeviceY(v), v);
        EXPECT_EQ(DeviceToPageX(v), v);
        EXPECT_EQ(DeviceToPageYLong(v), v);
        EXPECT_EQ(PageToDeviceDistX(v), v);
        EXPECT_EQ(DeviceToPageDistY(v), v);
        EXPECT_EQ(ScaleToDeviceXLong(v), v);
        EXPECT_EQ(ScaleToPageY(v), v);
    }
    ShortRect r{-5, 10, 300, 400};
    // Source and destination are the same object, which the mapping has to allow.
    PageRectToDevice(&r, &r);
    EXPECT_EQ(r, (ShortRect{-5, 10, 300, 400}));
}

TEST_F(ViewTransformTest, DeviceToPageClampsOnlyTheShortForms)
{
    // 96 dpi at 25 %: one pixel is 60 page units.
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 1024, 0, 0}), 1);
    // 30000 pixels are 1800000 page units, which the short form cuts to 32767. The lower limit is
    // -32767, not -32768, so the range is symmetric.
    EXPECT_EQ(DeviceToPageX(30000), 32767);
    EXPECT_EQ(DeviceToPageXLong(30000), 1800000);
    EXPECT_EQ(DeviceToPageY(-30000), -32767);
    EXPECT_EQ(DeviceToPageYLong(-30000), -1800000);
    EXPECT_EQ(ScaleToPageX(1000000), 60000000);
    // The argument is beyond 16 bits: 60000 / 60 = 1000 pixels.
    EXPECT_EQ(LongPageToDeviceX(60000), 1000);
}

TEST_F(ViewTransformTest, LargeDenominatorsComputeInline)
{
    // 1440 x 8000 / 256 = 45000 page units per 96 pixels: above 32767, the inline path.
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 8000, 10, 0}), 1);
    const ViewTransform t = CurrentViewTransform();
    ASSERT_EQ(t.denX, 45000);
    EXPECT_EQ(PageToDeviceX(22500), 10 + 48);
    EXPECT_EQ(PageToDeviceX(22499), 10 + 48);          // 47.9998 rounds up
    EXPECT_EQ(PageToDeviceX(-234), 10 + 0);            // (-0.4992 + 0.5) truncates to 0
    EXPECT_EQ(DeviceToPageXLong(10 + 96), 45000);
    EXPECT_EQ(ScaleToDeviceX(45000), 96);
    // -32768 x 96 / 45000 is -69.905. A distance rounds by its sign and gives -70, where adding
    // 0.5 and truncating, as the point form does, would give -69.
    EXPECT_EQ(PageToDeviceDistX(-32768), -70);
}

TEST_F(ViewTransformTest, SetViewOriginAnswersThePreviousOrigin)
{
    ASSERT_EQ(SetViewTransform({96, 96, 1440, 1440, 256, -3, 700}), 1);
    const std::uint32_t previous = SetViewOrigin(11, 12);
    // The old origin comes back packed, horizontal in the low word and vertical in the high word.
    // The casts to 16 bits restore the sign, without which -3 would read as 65533.
    EXPECT_EQ(static_cast<std::int16_t>(previous & 0xFFFF), -3);
    EXPECT_EQ(static_cast<std::int16_t>(previous >> 16), 700);
    EXPECT_EQ(PageToDeviceX(0), 11);
    EXPECT_EQ(PageToDeviceY(1440), 12 + 96);
    ShortPoint p{1440, 2880};
    // A vector is scaled without the origin: (1440, 2880) gives (96, 192), with no 11 and 12
    // added.
    PageVectorToDevice(&p, &p);
    EXPECT_EQ(p, (ShortPoint{96, 192}));
    p = ShortPoint{11 + 96, 12};
    DevicePointToPage(&p, &p);
    EXPECT_EQ(p, (ShortPoint{1440, 0}));
}

TEST_F(ViewTransformTest, ZeroTermsOfALoadedStateDoNotDivideByZero)
{
    {
        CurrentPubChange change;
        // Written straight into the state, because SetViewTransform would refuse these terms. The
        // conversions then have to give the value back unscaled.
        change->view = ViewTransform{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    EXPECT_EQ(DeviceToPageXLong(5), 5);
    EXPECT_EQ(ScaleToPageY(5), 5);
    EXPECT_EQ(ScaleToDeviceXLong(5), 5);
}

TEST_F(ViewTransformTest, MapRectBetweenFrames)
{
    struct Case {
        ShortRect rect, from, to, want;
    };
    // A coordinate is taken relative to the source frame, scaled by the ratio of the frame sizes
    // and moved to the target frame. In the first case, left is 10 x 50 / 100 + 100 = 105 and
    // bottom is 50 x 50 / 100 + 200 = 225.
    const Case cases[] = {
        // Half size, shifted.
        {{10, 10, 30, 50}, {0, 0, 100, 100}, {100, 200, 150, 250}, {105, 205, 115, 225}},
        // Halves away from zero on both sides of the source origin: 1.5 -> 2, -1.5 -> -2.
        {{-3, -3, 3, 3}, {0, 0, 2, 2}, {0, 0, 1, 1}, {-2, -2, 2, 2}},
        // A zero-width source frame divides by 1.
        {{5, 0, 7, 4}, {5, 0, 5, 4}, {0, 0, 10, 4}, {0, 0, 20, 4}},
        // The short result clamps left/top below and right/bottom above.
        {{-1000, -1000, 1000, 1000}, {0, 0, 10, 10}, {0, 0, 1000, 1000},
         {-32767, -32767, 32767, 32767}},
    };
    for (const Case& c : cases) {
        ShortRect out{};
        MapRectBetween(&c.rect, &out, &c.from, &c.to);
        EXPECT_EQ(out, c.want) << c.rect.left << "," << c.rect.top;
    }
    // In and out may be the same object; the long form is not clamped.
    ShortRect same{10, 10, 30, 50};
    const ShortRect from{0, 0, 100, 100}, to{0, 0, 200, 200};
    MapRectBetween(&same, &same, &from, &to);
    EXPECT_EQ(same, (ShortRect{20, 20, 60, 100}));
    LongRect big;
    big.left = -1000;
    big.top = 0;
    big.right = 1000;
    big.bottom = 0;
    LongRect lf;
    lf.left = lf.top = 0;
    lf.right = lf.bottom = 10;
    LongRect lt;
    lt.left = lt.top = 0;
    lt.right = lt.bottom = 1000;
    MapLongRectBetween(&big, &big, &lf, &lt);
    // -1000 x 1000 / 10 = -100000, which the short form would have cut to -32767.
    EXPECT_EQ(big.left, -100000);
    EXPECT_EQ(big.right, 100000);
}

}  // namespace
