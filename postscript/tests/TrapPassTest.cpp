// The trapping pass: where a shape meets a shape of another colour beneath it, a trap is
// stroked along its outline, clipped to what of the lower shape shows, in the lighter colour.
#include "postscript/TrapPass.h"

#include "postscript/PSColorState.h"
#include "postscript/PSShapes.h"
#include "postscript/PageObjectsPS.h"
#include "postscript/TrapSettings.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/services/ColorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Indexes that TrapColor answers. kCyan and kCyanTint share a name and differ only in tint.
constexpr std::uint16_t kCyan = 7, kGold = 8, kMagenta = 9, kRichBlack = 10, kOverprinting = 11,
                        kCyanTint = 12;

// Loads the output colours for these tests. It starts from a full-strength process colour, so each
// case sets only what differs, and it copies to the caller only on success: a refused index leaves
// *out as it was.
lc::ErrCode TrapColor(std::int16_t index, OutputColor* out)
{
    OutputColor c{};
    c.tint = 0xFFFF;
    c.process = 1;
    switch (index) {
    case 2: std::strcpy(c.name, "Paper"); c.paper = 1; break;
    case kCyan: std::strcpy(c.name, "Cyan"); c.cmyk[0] = 0xFFFF; break;
    case kCyanTint: std::strcpy(c.name, "Cyan"); c.cmyk[0] = 0xFFFF; c.tint = 0x8000; break;
    case kMagenta: std::strcpy(c.name, "Magenta"); c.cmyk[1] = 0xFFFF; break;
    // 0x3333 of 0xFFFF is 0.2, which gives the 0 0.2 1 0 expected in the written trap. Clearing
    // process makes this a spot colour, so its name is written too.
    case kGold:   // a spot colour whose name needs escaping
        std::strcpy(c.name, "Gold (a\\b");
        c.cmyk[1] = 0x3333;
        c.cmyk[2] = 0xFFFF;
        c.process = 0;
        break;
    // 0.6 cyan under full black: the black is above the 0.95 limit that UseTrapSettings sets, and
    // the added cyan makes it a rich black.
    case kRichBlack: std::strcpy(c.name, "Rich"); c.cmyk[0] = 0x9999; c.cmyk[3] = 0xFFFF; break;
    case kOverprinting:
        std::strcpy(c.name, "Over");
        c.cmyk[1] = 0xFFFF;
        c.overprint = 1;
        break;
    default: return lc::kErrRefused;
    }
    *out = c;
    return lc::kNoErr;
}

// A filled box without a stroke, in points from the page's top left corner.
SEGMENT Box(int l, int t, int r, int b, std::uint16_t color)
{
    return pstest::FilledBox(l, t, r, b, color);
}

// A solid line 4 points wide, in points.
SEGMENT Line(int x0, int y0, int x1, int y1, std::uint16_t color)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    seg.flags = kSegKindLine;
    // Record coordinates are twentieths of a point. The bounds are put in order whichever way the
    // line is drawn, while start and end below keep its direction.
    seg.bounds = ShortRect(static_cast<std::int16_t>(std::min(x0, x1) * 20),
                           static_cast<std::int16_t>(std::min(y0, y1) * 20),
                           static_cast<std::int16_t>(std::max(x0, x1) * 20),
                           static_cast<std::int16_t>(std::max(y0, y1) * 20));
    seg.line.start = ShortPoint(static_cast<std::int16_t>(x0 * 20), static_cast<std::int16_t>(y0 * 20));
    seg.line.end = ShortPoint(static_cast<std::int16_t>(x1 * 20), static_cast<std::int16_t>(y1 * 20));
    // The weight is in 64ths of a twentieth of a point: 80 twentieths are the 4 points.
    seg.line.strokeWeight = 80 * 64;
    seg.attr4 = color;
    seg.attr224 = 100;
    return seg;
}

class TrapPassTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        RegisterTrapServices();
        {
            // The settings are saved before UseTrapSettings alters them, since it starts from this
            // copy and TearDown writes it back. The inner scope ends this change before the next
            // one begins.
            CurrentPubChange change;
            saved = change->settings;
        }
        UseTrapSettings();
        job.pageCount = 1;
    }
    // The colours above and rectangular outlines.
    static void RegisterTrapServices()
    {
        // Starts from the quiet services and replaces only what trapping needs, so other colour
        // calls keep their neutral answers.
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        colors.loadOutputColor = &TrapColor;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    }
    // Trapping on, traps 1 point wide (1.5 for black), the usual limits and ink densities.
    void UseTrapSettings()
    {
        CurrentPubChange change;
        DEFAULTSREC& s = change->settings;
        // Starting from the saved copy makes a second call give the same result, whatever a test
        // has changed in between.
        s = saved;
        s.inkOptions = kTrappingOn;
        s.inkValue2308 = 20;
        s.inkValue2312 = 30;
        // These limits are in thousandths: 100 is 0.1, 700 is 0.7 and 950 is 0.95.
        s.inkWords[0] = 100;    // step limit
        s.inkWords[1] = 700;    // centreline threshold
        s.inkWords[3] = 950;    // black limit
        const std::uint16_t densities[4] = {610, 760, 160, 1700};
        std::memcpy(s.processInkDefaults, densities, sizeof densities);
        // 12240 by 15840 twentieths is 612 by 792 points, the height that PrintTrapped passes to
        // its page opening.
        s.leftPage = ShortRect{0, 0, 12240, 15840};
        s.rightPage = ShortRect{0, 0, 12240, 15840};
    }
    void TearDown() override
    {
        {
            CurrentPubChange change;
            change->settings = saved;
        }
        // A test that stops at a failed ASSERT can leave its trap page open. After the others this
        // is a repeated call, so ending a page twice has to be harmless.
        EndTrapPage();
        EXPECT_EQ(RegisterServices(servicetest::QuietColor()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralView()), lc::kNoErr);
        JobTest::TearDown();
    }
    // A page of `objects`, bottom first, each trapped before it is written.
    std::string PrintTrapped(std::vector<SEGMENT> objects)
    {
        // The objects are captured by copy because pageContent stays set after this function
        // returns.
        pageContent = [objects] {
            lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
            if (err == lc::kNoErr)
                err = BeginTrapPage(false);
            TrapPageBackground(ShortRect(0, 0, 12240, 15840));
            for (const SEGMENT& seg : objects) {
                // The trap goes out before its own shape, so the shape's fill then covers the half
                // of the stroke that falls inside it. After an error nothing more is written, but
                // the loop still runs to the clean-up.
                if (err == lc::kNoErr)
                    err = TrapSegmentPS(seg);
                if (err == lc::kNoErr)
                    err = WriteSegmentPS(seg);
            }
            // Runs after a failure too, so that no recorded shapes carry over into the next page.
            ClearTrapObjects();
            EndTrapPage();
            return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
        };
        return Print();
    }
    // The page's text after the prolog.
    static std::string Page(const std::string& text)
    {
        // The prolog is cut off because the procedure names the tests search for could also occur
        // in its definitions.
        const std::size_t at = text.find("%%EndProlog");
        return at == std::string::npos ? text : text.substr(at);
    }
    DEFAULTSREC saved{};
};

TEST_F(TrapPassTest, ASpotBoxOverAProcessBackgroundIsChokedInItsLighterColour)
{
    // Points become twentieths in the output: the cyan box runs from 1440 to 5760 and the gold
    // from 2880 to 4320. By the density formula in the TrapColours tests, gold comes to about 0.27
    // (0.10 from a fifth of magenta, 0.16 from yellow) and cyan to 0.62, so gold is the lighter
    // and spreads.
    const std::string page =
        Page(PrintTrapped({Box(72, 72, 288, 288, kCyan), Box(144, 144, 216, 216, kGold)}));
    // The gold box is the lighter: it spreads outwards into the cyan, clipped to the cyan box,
    // and its outline is stroked twice the trap width wide (half lands under the box).
    const char* const expected =
        "gsave trMTX currentmatrix pop\n"
        "newpath\n"
        "5760 5760 @m65\n"
        "1440 5760 @l65\n"
        "1440 1440 @l65\n"
        "5760 1440 @l65\n"
        "@cp65\n"
        "eoclip \n"
        "trMTX setmatrix\n"
        "40 wcu^65 0 1000 0 Qy65\n"
        "0 0.2 1 0 (Gold \\(a\\\\b) 1 _spot h`65\n"
        "newpath\n"
        "2880 2880 @m65\n"
        "4320 2880 @l65\n"
        "4320 4320 @l65\n"
        "2880 4320 @l65\n"
        "@cp65\n"
        "x2`65\n"
        "grestore\n";
    // The whole block is compared from its first line, which fixes the order as well: clip to the
    // lower shape, restore the matrix, set width and colour, then stroke the upper outline.
    const std::size_t at = page.find("gsave trMTX");
    ASSERT_NE(at, std::string::npos) << page;
    EXPECT_EQ(page.substr(at, std::strlen(expected)), expected) << page;
    // The trap comes before the box itself.
    EXPECT_LT(at, page.find("_spot b`65"));
    EXPECT_EQ(page.find("gsave trMTX", at + 1), std::string::npos) << "one trap: not against the page";
}

TEST_F(TrapPassTest, WhichPairsTrapAndHow)
{
    struct Case {
        const char* what;
        std::vector<SEGMENT> objects;
        const char* found;   // a line the trap must hold; null: no trap at all
    };
    // In the first case the boxes meet at x = 144 points, from y = 72 to 144, which gives the
    // segment 2880 1440 to 2880 2880. In the last, a tint of 0x8000 over 0xFFFF is 0.500008, and
    // the trap carries that amount, not solid cyan.
    const Case cases[] = {
        {"abutting process boxes: one straight trap on the shared side, no clip",
         {Box(72, 72, 144, 144, kCyan), Box(144, 72, 216, 144, kMagenta)},
         "F bell^65 newpath 2880 1440 @m65 2880 2880 @l65 x2`65\n"},
        {"a colour over the bare page: none", {Box(72, 72, 144, 144, kCyan)}, nullptr},
        {"a rich black over the bare page traps against it", {Box(72, 72, 144, 144, kRichBlack)},
         "0.002 0.002 0.002 0 () 1 _process h`65\n"},
        {"an overprinting box: none",
         {Box(72, 72, 288, 288, kCyan), Box(144, 144, 216, 216, kOverprinting)}, nullptr},
        {"the same colour: none",
         {Box(72, 72, 288, 288, kCyan), Box(144, 144, 216, 216, kCyan)}, nullptr},
        {"a line across a box of another colour: its band is trapped, clipped to the box",
         {Box(72, 72, 288, 288, kMagenta), Line(36, 180, 324, 180, kCyan)},
         "eoclip \n"},
        {"a half tint of cyan over magenta spreads its own half tint",
         {Box(72, 72, 288, 288, kMagenta), Box(144, 144, 216, 216, kCyanTint)},
         "0.500008 0 0 0 () 1 _process h`65\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = Page(PrintTrapped(c.objects));
        if (!c.found)
            EXPECT_EQ(page.find("trMTX"), std::string::npos) << page;
        else
            EXPECT_NE(page.find(c.found), std::string::npos) << page;
    }
}

TEST_F(TrapPassTest, AShapeHiddenByAPlacedGraphicIsNotTrappedAgainst)
{
    // The graphic spans 100 to 260 and the gold box 144 to 216, so none of the cyan shows along
    // the gold outline and there is nothing to trap against.
    SEGMENT graphic = Box(100, 100, 260, 260, 0);
    graphic.flags = kSegKindPlacedPicture;
    ASSERT_EQ(BeginTrapPage(false), lc::kNoErr);
    TrapPageBackground(ShortRect(0, 0, 12240, 15840));
    out.text.clear();
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    // Only the trapping call is made, bottom shape first; the shapes themselves are not written,
    // so the text holds nothing but traps. The graphic is passed too, as that is how the pass
    // learns what it hides.
    for (const SEGMENT& seg : {Box(72, 72, 288, 288, kCyan), graphic, Box(144, 144, 216, 216, kGold)})
        ASSERT_EQ(TrapSegmentPS(seg), lc::kNoErr);
    ClosePSChannel();
    EXPECT_EQ(out.text.find("trMTX"), std::string::npos) << out.text;
    EndTrapPage();
}

TEST_F(TrapPassTest, TheTrapRendersAsABandOfTheLighterColourOutsideTheBox)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::string text =
        PrintTrapped({Box(72, 72, 288, 288, kCyan), Box(144, 144, 216, 216, kGold)});
    pstest::Raster page;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(text, &page, &log)) << log;
    // Colours are sampled from the same raster, not given as fixed values, so the test does not
    // depend on how the interpreter converts them.
    const std::uint32_t cyan = page.At(100, 180), gold = page.At(180, 180);
    // The box's edge is at 144 and the trap is 1 point wide, so 143 lies in the band outside the
    // box, 145 inside the box, and 140 beyond the trap.
    EXPECT_NE(cyan, gold);
    // A point either side of the gold box's left edge the trap is gold; well outside, cyan.
    EXPECT_EQ(page.At(143, 180), gold);
    EXPECT_EQ(page.At(145, 180), gold);
    EXPECT_EQ(page.At(140, 180), cyan);
    EXPECT_EQ(page.At(180, 143), gold) << "all round the box";
}

}  // namespace

namespace {

TEST_F(TrapPassTest, TheInkSetupRecordReadsAndWritesTheSettingsTheTrapsUse)
{
    InkSetupSettings s;
    // The record is filled from the current settings before it is edited, so the fields the test
    // leaves alone are written back unchanged.
    GetInkSetupSettings(&s);
    EXPECT_EQ(s.trappingOn, 1);
    EXPECT_EQ(s.defaultWidth, 20);
    EXPECT_EQ(s.blackLimit, 950);
    EXPECT_EQ(s.densities[3], 1700);
    s.trappingOn = 0;
    s.blackFillsOverprint = 7;   // any value that is not 0 sets the flag
    s.stepLimit = 250;
    ASSERT_EQ(SetInkSetupSettings(s), lc::kNoErr);
    // Equality with the one flag checks two things: switching trapping off clears its bit, and the
    // 7 is stored as a single flag, not as bits of its own.
    EXPECT_EQ(CurrentPub().settings.inkOptions, kAutoOverprintFills);
    // Reads back through the limits the traps use: 250 thousandths is 0.25.
    EXPECT_FLOAT_EQ(CurrentTrapLimits().stepLimit, 0.25f);
}

}  // namespace

namespace {

// The box and its colour are template arguments, so each instance is a plain function taking only
// the segment, the form passed to AddObject.
template <int L, int T, int R, int B, std::uint16_t Color>
void PageBox(SEGMENT* seg)
{
    // FilledBox replaces the whole segment, so the kind it already had is kept aside and put back.
    // The shown flag is then added with |=, because flags holds the kind as well.
    const std::uint8_t kind = GetSegKind(*seg);
    *seg = pstest::FilledBox(L, T, R, B, Color);
    SetSegKind(seg, kind);
    seg->flags |= kSegShown;
}

TEST_F(TrapPassTest, ThePageWriterTrapsThePublicationsShapesWhenTheJobIsNotForAPrinter)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    // SetUp has done both already; they are repeated after Build so that the colours and trapping
    // settings are in force for the publication the fixture has made.
    RegisterTrapServices();
    UseTrapSettings();
    // Added bottom first: the gold box lies above the cyan one and is the shape that gets the
    // trap.
    pub.AddObject(pub.PageObjects(), kSegKindBox, &PageBox<72, 72, 288, 288, kCyan>);
    pub.AddObject(pub.PageObjects(), kSegKindBox, &PageBox<144, 144, 216, 216, kGold>);

    PRINTREC printer{};
    printer.outputFlags = kOutputComposite;
    EXPECT_FALSE(IsTrappingActive(printer)) << "a composite sent to a printer";
    // Differs from the printer record only in the file flag, so that flag alone turns trapping on
    // for a composite.
    PRINTREC file = printer;
    file.fileFlags = kFileToFile;
    ASSERT_TRUE(IsTrappingActive(file));

    out.text.clear();
    ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
    ASSERT_EQ(BeginTrapPage(false), lc::kNoErr);
    TrapPageBackground(ShortRect(0, 0, 12240, 15840));
    // No trapping call is made here for the shapes: the page writer itself has to trap each one
    // before writing it.
    ASSERT_EQ(WritePageListsPS(&file), lc::kNoErr);
    EndTrapPage();
    ClosePSChannel();
    const std::size_t trap = out.text.find("(Gold \\(a\\\\b) 1 _spot h`65\n");
    ASSERT_NE(trap, std::string::npos) << out.text;
    EXPECT_LT(trap, out.text.find("_spot b`65")) << "before the gold box";
    // The search starts at the end of the trap's own line, so that its h`65 is not counted again.
    EXPECT_EQ(out.text.find("h`65", out.text.find('\n', trap)), std::string::npos) << "one trap";
}

}  // namespace
