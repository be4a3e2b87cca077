/*
 * Draws objects through the clip of a mask and compares pixels, then runs the commands that mask
 * and unmask the selected objects. ApplyMaskClip sets up the first band, and AdvanceMaskBand moves
 * to the next one or, after the last, gives the port back, with MaskBandState carrying the
 * progress between them. The command tests work on a built publication and read the mask keys back
 * from its stored objects. Two counters, fed by a service and an event listener, show how much was
 * redrawn and announced.
 */
#include "view/Masking.h"
#include "view/tests/ShapeTestSupport.h"

#include "platform/plugmgr/EventDispatch.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace shapetest;

class MaskingTest : public EngineCanvasTest {
protected:
    // Draws `object` through the clip of `mask`, once per band; the number of drawings.
    int DrawMasked(const SEGMENT& mask, SEGMENT object, MaskBandState* bands, bool first = true)
    {
        // On success the first band's clip is already in place. On failure the result is 0
        // drawings, which the callers' expected counts catch.
        if (ApplyMaskClip(&mask, bands, first) != lc::kNoErr)
            return 0;
        int drawings = 0;
        // The object is drawn before the first advance, because ApplyMaskClip has already chosen a
        // band. Zero from AdvanceMaskBand means another band is ready.
        do {
            EXPECT_EQ(DrawBoxOrEllipse(&object, nullptr), 0);
            ++drawings;
        } while (AdvanceMaskBand(bands, false) == 0);
        return drawings;
    }
    // A red box over the whole canvas.
    static SEGMENT Cover() { return Shape(kSegKindBox, 0, 0, kWidth, kHeight, 0, kFillSolid); }
};

TEST_F(MaskingTest, MaskClipsTheObjectToItsShapeAndStroke)
{
    MaskBandState bands;
    // The ellipse is a circle of radius 60 around (100, 80). So (100, 22) is 58 away and inside,
    // (100, 17) is 63 away and outside, and (45, 25), about 78 away, lies in a corner of the
    // bounding box.
    const SEGMENT ellipse = Shape(kSegKindEllipse, 40, 20, 160, 140, 0, kFillNone);
    EXPECT_EQ(DrawMasked(ellipse, Cover(), &bands), 1);
    EXPECT_EQ(bands.bandCount, 1);
    EXPECT_EQ(bands.shape, nullptr);  // released after the last band
    EXPECT_EQ(At(100, 80), kRed);
    EXPECT_EQ(At(100, 22), kRed);
    EXPECT_EQ(At(45, 25), kWhite);  // inside the box, outside the ellipse
    EXPECT_EQ(At(100, 17), kWhite);
    EXPECT_EQ(At(5, 5), kWhite);

    // The clip is gone afterwards: the next drawing covers everything.
    SEGMENT cover = Cover();
    ASSERT_EQ(DrawBoxOrEllipse(&cover, nullptr), 0);
    EXPECT_EQ(At(5, 5), kRed);

    // A stroked mask includes its outline: a 6-pixel stroke reaches 3 pixels out.
    Clear();
    const SEGMENT stroked = Shape(kSegKindEllipse, 40, 20, 160, 140, WeightPx(6), kFillNone);
    EXPECT_EQ(DrawMasked(stroked, Cover(), &bands), 1);
    // With the stroke the radius grows to 63: this pixel is 62 from the centre, the next one 66.
    EXPECT_EQ(At(100, 18), kRed);
    EXPECT_EQ(At(100, 14), kWhite);
}

// A clip the port finds too complex is split into bands; the banded drawing has the same
// pixels as the one-piece drawing.
TEST_F(MaskingTest, TooComplexClipIsDrawnInBandsWithTheSamePixels)
{
    const SEGMENT star = Polygon(20, 10, 180, 150, 12, 60, WeightPx(2), kFillNone);
    MaskBandState whole;
    ASSERT_EQ(DrawMasked(star, Cover(), &whole), 1);
    const std::vector<COLORREF> expected = m_dc->Pixels();
    // Guards the comparison below: two drawings that painted almost nothing would also be equal.
    EXPECT_GT(Count(kRed, 0, 0, kWidth, kHeight), 2000);

    Clear();
    // The same star now goes over the port's limit as one piece, which forces the split into
    // bands.
    EnginePort()->SetClipComplexityLimit(12);
    MaskBandState banded;
    const int drawings = DrawMasked(star, Cover(), &banded);
    EXPECT_GT(banded.bandCount, 1);
    // One drawing for each band, none skipped or repeated.
    EXPECT_EQ(drawings, banded.bandCount);
    EXPECT_EQ(m_dc->Pixels(), expected);

    // The next object of the same mask starts from the count found.
    Clear();
    // The copy carries the band count found above. Passing false for `first` keeps it, so the
    // search for a count that fits is not started over.
    MaskBandState again = banded;
    EXPECT_EQ(DrawMasked(star, Cover(), &again, false), banded.bandCount);
    EXPECT_EQ(again.bandCount, banded.bandCount);
    EXPECT_EQ(m_dc->Pixels(), expected);

    // Finishing early restores the port: the clip is gone.
    Clear();
    MaskBandState cut;
    ASSERT_EQ(ApplyMaskClip(&star, &cut, true), lc::kNoErr);
    // With true the remaining bands are dropped. The result 1 means finished, the same as after a
    // last band.
    EXPECT_EQ(AdvanceMaskBand(&cut, true), 1);
    EXPECT_EQ(cut.shape, nullptr);
    SEGMENT cover = Cover();
    ASSERT_EQ(DrawBoxOrEllipse(&cover, nullptr), 0);
    EXPECT_EQ(At(2, 2), kRed);
}

TEST_F(MaskingTest, ClipThatNeverFitsFailsAndLeavesThePortAsItWas)
{
    // With a limit of 1 no number of bands makes the clip simple enough, so the search has to end
    // in an error.
    EnginePort()->SetClipComplexityLimit(1);
    const SEGMENT ellipse = Shape(kSegKindEllipse, 40, 20, 160, 140, 0, kFillNone);
    MaskBandState bands;
    EXPECT_EQ(ApplyMaskClip(&ellipse, &bands, true), kGErrClipTooComplex);
    // Nothing is left to restore after the failure, so the advance below just reports that it is
    // finished.
    EXPECT_FALSE(bands.saved);
    EXPECT_EQ(bands.shape, nullptr);
    EXPECT_EQ(AdvanceMaskBand(&bands, false), 1);
    SEGMENT cover = Cover();
    ASSERT_EQ(DrawBoxOrEllipse(&cover, nullptr), 0);
    EXPECT_EQ(At(2, 2), kRed);  // drawn unmasked

    SEGMENT line = Line(0, 0, 10, 10, 64, 0);
    EXPECT_EQ(ApplyMaskClip(&line, &bands, true), lc::kErrRefused);
    EXPECT_EQ(ApplyMaskClip(nullptr, &bands, true), lc::kErrRefused);
    // Comes last because the calls above need a bound DC. The same ellipse is now refused before
    // any clip is tried.
    UnbindEngineDC();
    EXPECT_EQ(ApplyMaskClip(&ellipse, &bands, true), lc::kErrRefused);
}

// Rounding up makes the strips cover the last row: three strips of 34 reach 102 for a height of
// 100, where 33 would stop at 99. A height of 160 in 4096 parts still gives a strip of 1, not 0.
TEST(MaskBandHeight, EqualStripsRoundedUp)
{
    struct Case {
        std::int32_t height, count, strip;
    };
    for (const Case& c : {Case{100, 1, 100}, Case{100, 3, 34}, Case{100, 4, 25},
                          Case{160, 4096, 1}, Case{0, 8, 0}, Case{7, 2, 4}})
        EXPECT_EQ(MaskBandHeight(c.height, c.count), c.strip) << c.height << "/" << c.count;
}

// ---- the commands ------------------------------------------------------------------------

int& Invalidated()
{
    // Kept outside the fixture because the service callback is a lambda without captures and
    // cannot reach the test object. It lasts from test to test, so SetUp sets it to 0.
    static int count = 0;
    return count;
}

int& MaskEvents()
{
    static int count = 0;
    return count;
}

std::int32_t CountMaskEvent(std::int32_t event, void*, void*)
{
    // Other events also arrive here and are passed over, so the counter stands for mask changes
    // alone.
    if (event == kMaskChangedEvent)
        ++MaskEvents();
    return 0;
}

class MaskCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        ToolsServices tools = servicetest::QuietTools();
        tools.invalSegment = [](const SEGMENT*) { ++Invalidated(); };
        ASSERT_EQ(RegisterServices(tools), lc::kNoErr);
        Invalidated() = 0;
        MaskEvents() = 0;
        ASSERT_EQ(LCAddEventListener(&CountMaskEvent, nullptr, &listener), lc::kNoErr);
    }
    // A listener left behind would go on adding to the shared counter in the next test.
    void TearDown() override { lc::IgnoreCode(LCRemoveEventListener(listener), "test"); }

    SEGMENT Read(std::int32_t key)
    {
        // The record is copied while its element is locked, so the result stays valid after the
        // release. Callers read again after each command.
        SEGMENT out{};
        const std::int32_t index = FSIndexOfId(pub.PageObjects(), key);
        const std::uint8_t* element = FSLockElement(pub.PageObjects(), index, 0);
        EXPECT_NE(element, nullptr);
        if (element)
            std::memcpy(&out, element, sizeof out);
        lc::IgnoreCode(FSReleaseElement(pub.PageObjects()), "test");
        return out;
    }
    void Select(std::int32_t key, bool selected)
    {
        const std::int32_t index = FSIndexOfId(pub.PageObjects(), key);
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(pub.PageObjects(), index, 0));
        ASSERT_NE(seg, nullptr);
        seg->flags = static_cast<std::uint16_t>(selected ? seg->flags | kSegSelected
                                                         : seg->flags & ~kSegSelected);
        lc::IgnoreCode(FSReleaseElement(pub.PageObjects()), "test");
    }
    std::int32_t Add(std::uint8_t kind, bool selected)
    {
        // The unary plus turns each lambda into a plain function pointer; without it the two
        // branches would have different types and the conditional would not compile.
        return pub.AddObject(pub.PageObjects(), kind,
                             selected ? +[](SEGMENT* s) { s->flags |= kSegSelected; }
                                      : +[](SEGMENT* s) { s->maskKey = 0; });
    }

    PubFixture pub;
    std::uint32_t listener = 0;
};

TEST_F(MaskCommandsTest, MaskingGivesTheSelectionTheMaskKeyAndUnmaskingTakesItAway)
{
    const std::int32_t text = Add(kSegKindText, true);
    const std::int32_t mask = Add(kSegKindEllipse, true);
    const std::int32_t box = Add(kSegKindBox, true);
    const std::int32_t other = Add(kSegKindBox, false);

    // Key 0 means that the mask is to be found in the selection itself.
    ASSERT_EQ(MaskSelection(0, false), lc::kNoErr);
    // The plus passes the key as a value, which also works for a field that cannot be bound to a
    // reference.
    EXPECT_EQ(+Read(text).maskKey, mask);  // the first selected ellipse is the mask
    EXPECT_EQ(+Read(box).maskKey, mask);
    EXPECT_NE(+Read(mask).maskKey, mask);
    EXPECT_EQ(+Read(other).maskKey, 0);
    // Text and box are redrawn, the mask itself is not, and the whole command sends a single
    // event.
    EXPECT_EQ(Invalidated(), 2);
    EXPECT_EQ(MaskEvents(), 1);

    // Unmasking with only the mask selected frees everything it masks.
    Select(text, false);
    Select(box, false);
    ASSERT_EQ(UnmaskSelection(false), lc::kNoErr);
    EXPECT_EQ(+Read(text).maskKey, 0);
    EXPECT_EQ(+Read(box).maskKey, 0);
    EXPECT_EQ(MaskEvents(), 2);

    // A mask named by key, not selected itself; a selected object loses its key when
    // unmasked.
    Select(mask, false);
    Select(box, true);
    ASSERT_EQ(MaskSelection(other, false), lc::kNoErr);
    EXPECT_EQ(+Read(box).maskKey, other);
    EXPECT_EQ(+Read(mask).maskKey, 0);  // not selected: untouched
    ASSERT_EQ(UnmaskSelection(false), lc::kNoErr);
    EXPECT_EQ(+Read(box).maskKey, 0);
}

TEST_F(MaskCommandsTest, NoMaskObjectIsRefusedAndChangesNothing)
{
    const std::int32_t text = Add(kSegKindText, true);
    const std::int32_t box = Add(kSegKindBox, true);
    EXPECT_EQ(MaskSelection(text, false), lc::kErrRefused);  // a text block cannot mask
    EXPECT_EQ(MaskSelection(12345, false), lc::kErrRefused);
    // Leaves the text block as the only selected object, so the search for a mask in the selection
    // finds none.
    Select(box, false);
    EXPECT_EQ(MaskSelection(0, false), lc::kErrRefused);      // no selected shape
    // A refusal must come before any change: no key written, nothing redrawn and no event sent.
    EXPECT_EQ(+Read(text).maskKey, 0);
    EXPECT_EQ(Invalidated(), 0);
    EXPECT_EQ(MaskEvents(), 0);
}

}  // namespace
