#include "postscript/PSColorState.h"

#include "postscript/PSChannel.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/SaveLevels.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/ViewServices.h"
#include "store/NeutralServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kBlack = 3;
constexpr std::uint16_t kRed = 6;
constexpr std::uint16_t kNearBlack = 7;   // black with 1 % of cyan

lc::ErrCode StateTestColor(std::int16_t index, OutputColor* out)
{
    OutputColor c{};
    c.tint = 0xFFFF;
    switch (index) {
    case kBlack:
        std::strcpy(c.name, "Black");
        c.cmyk[3] = 0xFFFF;
        c.process = 1;
        break;
    case kRed:
        std::strcpy(c.name, "Red");
        c.cmyk[1] = c.cmyk[2] = 0xFFFF;
        break;
    case kNearBlack:
        std::strcpy(c.name, "Near black");
        c.cmyk[0] = 655;
        c.cmyk[3] = 0xFFFF;
        c.process = 1;
        break;
    default: return lc::kErrRefused;
    }
    *out = c;
    return lc::kNoErr;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class PSColorStateTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        pstest::JobTest::SetUp();
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        colors.loadOutputColor = &StateTestColor;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        job.pageCount = 1;
        SetTrapSettings(0, 0, 0);
    }
    static void SetTrapSettings(std::uint16_t flags, std::uint16_t blackLimit,
                                std::uint16_t textLimit)
    {
        CurrentPubChange change;
        change->settings.inkOptions = flags;
        change->settings.inkWords[2] = textLimit;
        change->settings.inkWords[3] = blackLimit;
    }
    // What `content` writes on a page of its own.
    std::string Page(const std::function<lc::ErrCode()>& content)
    {
        pageContent = content;
        whole = Print();
        const std::size_t at = whole.find("%%EndPageSetup");
        return at == std::string::npos ? whole : whole.substr(at);
    }
    std::string whole;   // the last job
};

// A box filled solid in `color`, 72 points square from (x, y) points, stroked in `stroke`.
SEGMENT Box(int x, int y, std::uint16_t color, std::uint16_t stroke = 0)
{
    SEGMENT seg{};
    SetSegKind(&seg, kSegKindBox);
    seg.flags |= kSegShown;
    seg.bounds = ShortRect{static_cast<std::int16_t>(x * 20), static_cast<std::int16_t>(y * 20),
                           static_cast<std::int16_t>((x + 72) * 20),
                           static_cast<std::int16_t>((y + 72) * 20)};
    seg.box.fill = 2;
    seg.attr4 = color;
    seg.attr224 = 100;
    if (stroke != 0) {
        seg.box.strokeWeight = 8 * 20 * 64;
        seg.box.attr40 = stroke;
        seg.box.attr44 = 100;
    }
    return seg;
}

// A colour line goes out when the slot's colour changes, not for every object; a new page and
// a restored save level write it again.
TEST_F(PSColorStateTest, AColourLineOnlyWhereTheColourChanges)
{
    const SEGMENT first = Box(72, 72, kRed), second = Box(216, 72, kRed),
                  black = Box(360, 72, kBlack), third = Box(72, 216, kRed);
    const std::string text = Page([&] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        for (const SEGMENT* seg : {&first, &second, &black, &third})
            if (err == lc::kNoErr)
                err = DispatchObjectPS(*seg, seg->bounds);
        std::uint32_t level = 0;
        if (err == lc::kNoErr)
            err = OpenSaveLevel(&level, kSaveKindPage);
        if (err == lc::kNoErr)
            err = CloseSaveLevel(level);
        if (err == lc::kNoErr)
            err = DispatchObjectPS(third, third.bounds);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    });
    EXPECT_EQ(Count(text, "(Red) 1 _spot b`65"), 3u) << text;
    EXPECT_EQ(Count(text, "(Black) 1 _process b`65"), 1u) << text;
    EXPECT_EQ(Count(text, "F e`65"), 2u) << "once a page and after the restore\n" << text;
    EXPECT_EQ(Count(text, "null null null a`65"), 2u) << "no stroke, once and after the restore";
    // The next page starts from nothing known.
    const std::string again = Page([&] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        if (err == lc::kNoErr)
            err = DispatchObjectPS(third, third.bounds);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    });
    EXPECT_EQ(Count(again, "(Red) 1 _spot b`65"), 1u) << again;

    // The text slot: the same colour again writes nothing unless forced.
    const std::string textColours = Page([] {
        lc::ErrCode err = SetTextColorPS(kRed, 100, 240, false);
        for (const bool force : {false, true})
            if (err == lc::kNoErr)
                err = SetTextColorPS(kRed, 100, 240, force);
        if (err == lc::kNoErr)
            err = SetTextColorPS(kRed, 50, 240, false);
        return err;
    });
    EXPECT_EQ(Count(textColours, "(Red) 1 _spot d`65"), 2u) << textColours;
    EXPECT_EQ(Count(textColours, "(Red) 0.5 _spot d`65"), 1u) << textColours;
    EXPECT_EQ(Count(textColours, "F g`65"), 1u) << textColours;
}

// Black at or above the limit overprints where the trap settings ask for it, for that kind of
// paint only; a trace of cyan or a tint below the limit does not.
TEST_F(PSColorStateTest, BlackOverprintsOnItsOwnWhereTheSettingsAskForIt)
{
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::uint16_t color;
        std::int16_t percent;
        bool fillOverprints;
    };
    const Case cases[] = {
        {"black fills asked", kAutoOverprintFills, kBlack, 100, true},
        {"not asked", 0, kBlack, 100, false},
        {"strokes asked, not fills", kAutoOverprintStrokes, kBlack, 100, false},
        {"a trace of cyan", kAutoOverprintFills, kNearBlack, 100, false},
        {"a tint below the limit", kAutoOverprintFills, kBlack, 90, false},
        {"a tint at the limit", kAutoOverprintFills, kBlack, 95, true},
    };
    for (const Case& c : cases) {
        SetTrapSettings(c.flags, 950, 240);
        const std::string text = Page([&c] { return SetFillColorPS(c.color, c.percent, false, 1000); });
        EXPECT_EQ(text.find("T e`65") != std::string::npos, c.fillOverprints) << c.what << '\n' << text;
        EXPECT_EQ(text.find("F e`65") != std::string::npos, !c.fillOverprints) << c.what;
    }
    // Strokes by their own flag; small black text by the text flag and the size limit (24
    // points: below 48 points' worth of page units).
    SetTrapSettings(kAutoOverprintStrokes | kAutoOverprintText, 950, 240);
    const std::string strokes = Page([] { return SetStrokeColorPS(kBlack, 100, false, true); });
    EXPECT_NE(strokes.find("T f`65"), std::string::npos) << strokes;
    const std::string small = Page([] { return SetTextColorPS(kBlack, 100, 479, false); });
    EXPECT_NE(small.find("T g`65"), std::string::npos) << small;
    const std::string large = Page([] { return SetTextColorPS(kBlack, 100, 480, false); });
    EXPECT_NE(large.find("F g`65"), std::string::npos) << large;
    // The object's own overprint argument overprints a colour that does not.
    SetTrapSettings(0, 950, 240);
    const std::string asked = Page([] { return SetStrokeColorPS(kRed, 100, true, true); });
    EXPECT_NE(asked.find("T f`65"), std::string::npos) << asked;
}

// A stroke set before a save level is back after its restore: a box without a stroke after the
// restore must write its "no stroke" again, or the restored stroke would paint it.
TEST_F(PSColorStateTest, AfterARestoreABoxWithoutAStrokeHasNone)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const SEGMENT stroked = Box(72, 72, kRed, kBlack), plain = Box(216, 72, kRed);
    const std::string text = Page([&] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        std::uint32_t level = 0;
        if (err == lc::kNoErr)
            err = DispatchObjectPS(stroked, stroked.bounds);
        if (err == lc::kNoErr)
            err = OpenSaveLevel(&level, kSaveKindPage);
        if (err == lc::kNoErr)
            err = DispatchObjectPS(plain, plain.bounds);
        if (err == lc::kNoErr)
            err = CloseSaveLevel(level);
        if (err == lc::kNoErr)
            err = DispatchObjectPS(plain, plain.bounds);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    });
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(whole, &r, &log)) << log;
    EXPECT_LT(r.At(72, 108) >> 16, 0x40u) << "the stroked box's black edge";
    EXPECT_GT(r.At(217, 108) >> 16, 0xC0u) << "the plain box's edge is red, no black stroke";
    EXPECT_GT(r.At(252, 108) >> 16, 0xC0u) << "the plain box's red fill";
}

}  // namespace
