/*
 * Follows a type spec through the font caches: to a shared entry with its descriptor, to the font
 * used for measuring, to the display font matched to it, and to the run font kept between runs. A
 * successful request for an entry or font adds a use, which the caller ends with ReleaseUse; a
 * cached font can be dropped only when it has none. Devices are shared by reference instead and go
 * back through ReleaseShared. The caches, the view services and the current publication are global
 * state.
 */
#include "compose/FontCache.h"

#include "compose/tests/FontFixture.h"

#include "platform/win/Fonts.h"
#include "platform/win/Gdi.h"
#include "store/PubDocument.h"
#include "store/services/ViewServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class FontCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(f.Build(), lc::kNoErr);
        nimbus = f.AddFont("Nimbus Sans");
    }

    FontFixture f;
    std::int16_t nimbus = -1;
};

TEST_F(FontCacheTest, TheLeastRecentlyUsedFontGivesWayUnlessInUse)
{
    // Twenty-five sizes in turn: the first goes when the twenty-fifth comes.
    std::vector<FontObject*> fonts;
    for (std::uint16_t i = 0; i < 25; ++i) {
        FontObject* font = GetMeasuringFont(FontFixture::Spec(nimbus, 100 + 10 * i));
        ASSERT_NE(font, nullptr);
        fonts.push_back(font);
        // A reference differs from a use: it keeps the object alive but not in the cache. Without
        // it the evicted font could be gone before the checks below read it.
        if (i == 0)
            font->AddReference();   // the test watches the first font's life
        font->ReleaseUse();
    }
    const FontObjectCache* cache = GetFontObjectCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Count(), 24);
    EXPECT_LE(cache->Total(), cache->Budget());
    EXPECT_EQ(fonts[0]->References(), 1) << "only the test holds the first font now";
    EXPECT_EQ(HasFontObject(*fonts[0]->Descriptor()), 0);
    EXPECT_EQ(HasFontObject(*fonts[24]->Descriptor()), 1);
    ReleaseShared(fonts[0]);

    // A font in use stays: the cache goes over its budget until the use ends.
    FontObject* held = GetMeasuringFont(FontFixture::Spec(nimbus, 100 + 10 * 1));
    ASSERT_NE(held, nullptr);
    // Sizes 300 to 590 bring in enough new fonts to push out older unused ones, while the held
    // font, asked for before them, has to stay.
    for (std::uint16_t i = 30; i < 60; ++i)
        if (FontObject* font = GetMeasuringFont(FontFixture::Spec(nimbus, 10 * i)))
            font->ReleaseUse();
    EXPECT_EQ(HasFontObject(*held->Descriptor()), 1);
    EXPECT_EQ(held->UseCount(), 1);
    held->ReleaseUse();
    FlushFontCaches();
    EXPECT_EQ(GetFontObjectCache()->Count(), 0) << "flushing drops every unused font";
}

TEST_F(FontCacheTest, RunsThatDifferOnlyInLengthShareOneSpecEntry)
{
    lc::TypeSpec a = FontFixture::Spec(nimbus, 120);
    lc::TypeSpec b = a;
    a.runLength = 3;
    b.runLength = 900;
    SpecFontEntry* first = GetMeasuringSpecEntry(a);
    SpecFontEntry* second = GetMeasuringSpecEntry(b);
    ASSERT_NE(first, nullptr);
    // The run length is no part of the key, but both requests count as uses of the one entry, so
    // both are ended.
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetPubSpecCache()->Count(), 1);
    first->ReleaseUse();
    second->ReleaseUse();
    b.size = 130;
    SpecFontEntry* third = GetMeasuringSpecEntry(b);
    EXPECT_NE(third, first);
    third->ReleaseUse();
}

TEST_F(FontCacheTest, SpecsBecomeTheDescriptorsTheyAskFor)
{
    struct Case {
        std::uint16_t size;
        std::uint16_t style;
        std::uint16_t setWidth;
        Fixed wantSize;
        Fixed wantWidth;
        const char* what;
    };
    // Spec sizes are tenths of a point, set widths are thousandths, and descriptors hold points in
    // Fixed: size 100 at 800 is 10 points high and 10 * 0.8 = 8 wide.
    const Case cases[] = {
        {120, 0, lc::kSetWidthNormal, 12 * kFixedOne, 12 * kFixedOne, "plain"},
        // 12 points at 58.3 %: 69.96 tenths, taken as 70.
        {120, kFontStyleSuperior, lc::kSetWidthNormal, 7 * kFixedOne, 7 * kFixedOne,
         "superior"},
        {120, kFontStyleInferior, lc::kSetWidthNormal, 7 * kFixedOne, 7 * kFixedOne,
         "inferior"},
        {100, 0, 800, 10 * kFixedOne, 8 * kFixedOne, "set width 80 %"},
        {125, 0, lc::kSetWidthNormal, 12 * kFixedOne + kFixedOne / 2,
         12 * kFixedOne + kFixedOne / 2, "a half point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::TypeSpec spec = FontFixture::Spec(nimbus, c.size);
        spec.styleBits = c.style;
        spec.setWidth = c.setWidth;
        SpecFontEntry* entry = GetMeasuringSpecEntry(spec);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Descriptor()->Size(), c.wantSize);
        EXPECT_EQ(entry->Descriptor()->Width(), c.wantWidth);
        EXPECT_STREQ(entry->Descriptor()->FaceName(), "Nimbus Sans");
        entry->ReleaseUse();
    }

    // Small caps at 10 points and 70 %: a 7-point reduced descriptor without the bit.
    lc::TypeSpec small = FontFixture::Spec(nimbus, 100);
    small.styleBits = kFontStyleSmallCaps | kFontStyleBold;
    small.smallCapsSize = 700;
    SpecFontEntry* entry = GetMeasuringSpecEntry(small);
    ASSERT_NE(entry, nullptr);
    // The caps style picks the descriptor's class, so the cast is the check. Bold carries over to
    // the reduced descriptor.
    const auto* caps = dynamic_cast<const SmallCapsFontDescriptor*>(entry->Descriptor());
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->Size(), 10 * kFixedOne);
    EXPECT_EQ(caps->Reduced()->Size(), 7 * kFixedOne);
    EXPECT_EQ(caps->Reduced()->Style(), kFontStyleBold);
    entry->ReleaseUse();
    lc::TypeSpec all = FontFixture::Spec(nimbus, 100);
    all.styleBits = kFontStyleAllCaps;
    entry = GetMeasuringSpecEntry(all);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(dynamic_cast<const AllCapsFontDescriptor*>(entry->Descriptor()), nullptr);
    entry->ReleaseUse();

    // Index 40 is not in the list: both calls return null, and there is no use to end.
    lc::TypeSpec missing = FontFixture::Spec(40, 100);
    EXPECT_EQ(GetMeasuringSpecEntry(missing), nullptr) << "a font the list lacks";
    EXPECT_EQ(GetMeasuringFont(missing), nullptr);
}

TEST_F(FontCacheTest, TheDisplayFontIsMadeAtTheZoomMatchedToTheTarget)
{
    ViewServices view{};
    const ViewServices* registered = nullptr;
    ASSERT_EQ(GetServices(&registered), lc::kNoErr);
    // The registered table is copied and one entry replaced, so that the other services stay as
    // they were.
    view = *registered;
    view.getViewScale = [](std::int16_t* zoom, std::int16_t* numY, std::int16_t* denY) {
        *zoom = 512;   // 50 %
        *numY = 1;
        *denY = 1;
    };
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    // 512 is 50 %, so full size is 1024; times the ratio 1/1 this gives a scale of one half.
    EXPECT_EQ(DisplayScale(), kFixedOne / 2);
    // Set before the fonts are asked for: the target counts 1440 units to the inch, so 24 points
    // measure 480.
    f.UseTwipsTarget();
    const lc::TypeSpec spec = FontFixture::Spec(nimbus, 240);
    FontObject* target = GetMeasuringFont(spec);
    FontObject* shown = GetDisplayFont(spec);
    ASSERT_TRUE(target && shown);
    EXPECT_EQ(shown->Descriptor()->Device(), f.Display());
    EXPECT_EQ(shown->Descriptor()->ReferenceDevice(), f.Twips());
    EXPECT_EQ(shown->Descriptor()->Size(), 12 * kFixedOne);
    // Half of 24 points, matched to the target font of that size (an em of 240 twips), on the
    // 96-dpi display: 16 pixels.
    EXPECT_EQ(target->EmPixels(), 480);
    EXPECT_EQ(shown->EmPixels(), 16);
    LOGFONTA lf{};
    ASSERT_GT(GetObjectA(shown->Font(), sizeof lf, &lf), 0);
    // GDI reads a negative height as the em height, a positive one as that of the whole cell.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfQuality, 2) << "a matched font is made at proof quality";
    target->ReleaseUse();
    shown->ReleaseUse();

    // A set width is matched to the target font's average width.
    lc::TypeSpec narrow = spec;
    narrow.setWidth = 500;
    FontObject* narrowTarget = GetMeasuringFont(narrow);
    FontObject* narrowShown = GetDisplayFont(narrow);
    ASSERT_TRUE(narrowTarget && narrowShown);
    ASSERT_GT(GetObjectA(narrowShown->Font(), sizeof lf, &lf), 0);
    // A width of 0 would leave GDI to choose the natural one, so a narrowed font has to name its
    // own.
    EXPECT_GT(lf.lfWidth, 0);
    const HDC dc = f.Display()->Dc();
    // Metrics are read from the font selected in the device context. The old font goes back in
    // before the uses end, because a font still selected must not be deleted.
    const HGDIOBJ previous = SelectObject(dc, narrowShown->Font());
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    SelectObject(dc, previous);
    EXPECT_NEAR(tm.tmAveCharWidth, lf.lfWidth, 1);
    narrowTarget->ReleaseUse();
    narrowShown->ReleaseUse();
}

TEST_F(FontCacheTest, DevicesAreSharedByName)
{
    // Counted first because the display is already listed: asking for it twice adds nothing, and
    // only Second Screen does.
    const std::int32_t listed = CountListedDevices();
    OutputDevice* a = FindOrAddDevice("DISPLAY", "DISPLAY", nullptr);
    OutputDevice* b = FindOrAddDevice("DISPLAY", "DISPLAY", "");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b) << "an absent name is the empty one";
    EXPECT_EQ(a, f.Display());
    OutputDevice* other = FindOrAddDevice("DISPLAY", "Second Screen", nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    EXPECT_EQ(CountListedDevices(), listed + 1);
    EXPECT_EQ(FindOrAddDevice("PSCRIPT", "No Such Printer", "LPT1:"), nullptr);
    // One release for each successful call, including those that found a device already listed.
    ReleaseShared(a);
    ReleaseShared(b);
    ReleaseShared(other);
}

// A publication made ready while one object was current and then given an object of its own
// keeps its devices; the object it was made ready in has none of them any more.
TEST_F(FontCacheTest, APreparedPublicationsDevicesGoWithItsOwnObject)
{
    // The current publication is global and the two made here are locals, so the old one is put
    // back before they go out of scope.
    PubDocument* const before = CurrentPubDocument();
    PubDocument preparing;
    PubDocument own;
    OutputDevice* display = FindOrAddDevice("DISPLAY", "Second Screen", nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(display, f.Display());
    // SetPubDevices works on the current publication, so preparing has to be current first.
    SetCurrentPubDocument(&preparing);
    ASSERT_EQ(SetPubDevices(display, display), lc::kNoErr);
    SetCurrentPubDocument(&own);
    EXPECT_EQ(GetViewDevice(), f.Display()) << "without a record of its own: the application's";
    HandPubFontsTo(&preparing, &own);
    EXPECT_EQ(GetViewDevice(), display);
    EXPECT_EQ(GetTargetDevice(), display);
    SetCurrentPubDocument(&preparing);
    EXPECT_EQ(GetViewDevice(), f.Display()) << "the record moved";
    HandPubFontsTo(&preparing, &own);   // nothing left to hand over
    SetCurrentPubDocument(&own);
    EXPECT_EQ(GetViewDevice(), display);
    SetCurrentPubDocument(before);
    ReleaseShared(display);
}

TEST_F(FontCacheTest, TheRunFontIsKeptWhileTheSpecStaysTheSame)
{
    f.UseTwipsTarget();
    // Stands behind the callbacks: the test changes spec to alter the run, and setups counts the
    // calls to setupLine.
    struct Run {
        lc::TypeSpec spec;
        int setups = 0;
    } run{FontFixture::Spec(nimbus, 120)};
    RunFontContext context;
    context.data = &run;
    context.readRunSpec = [](void* data, std::int32_t, lc::TypeSpec* spec) {
        *spec = static_cast<Run*>(data)->spec;
        return true;
    };
    context.setupLine = [](void* data, bool) { ++static_cast<Run*>(data)->setups; };
    ASSERT_EQ(SetRunFont(&context, 0, false), 1);
    const FontObject* first = GetRunFont().font;
    ASSERT_NE(first, nullptr);
    // The run font itself keeps one use of its font.
    EXPECT_EQ(first->UseCount(), 1);
    EXPECT_EQ(GetRunFont().resolution, 1440);
    EXPECT_EQ(GetRunFont().ascent, first->Ascent()) << "already in twips";
    EXPECT_EQ(context.maxLineWidth, 30240);
    EXPECT_EQ(run.setups, 1);
    ASSERT_NE(GetRunFont().widths, nullptr);
    EXPECT_GT(GetRunFont().widths['M'], 0);

    run.spec.runLength = 77;   // the same spec in another run
    // The position moves to 5 but the font is kept, as a different run length does not make a
    // different spec.
    ASSERT_EQ(SetRunFont(&context, 5, false), 1);
    EXPECT_EQ(GetRunFont().font, first);
    EXPECT_EQ(run.setups, 1) << "nothing to set up again";

    run.spec.size = 140;
    ASSERT_EQ(SetRunFont(&context, 9, false), 1);
    EXPECT_NE(GetRunFont().font, first);
    EXPECT_EQ(run.setups, 2);
    ClearRunFont();
    EXPECT_EQ(GetRunFont().font, nullptr);

    // Without a spec there is nothing to choose a font by, and the call returns 0 instead of 1.
    context.readRunSpec = [](void*, std::int32_t, lc::TypeSpec*) { return false; };
    EXPECT_EQ(SetRunFont(&context, 0, false), 0) << "a run without a spec";
}

}  // namespace
