// Host separations: each plate of a separated sheet carries that plate's own ink as grey, the
// spot colours a sheet paints get plates of their own, and the plates say which they are.
#include "postscript/PSPlates.h"

#include "postscript/PSFontText.h"
#include "postscript/PSShapes.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "compose/LineOutput.h"
#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "print/tests/CompiledPPD.h"

#include "store/NeutralServices.h"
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

constexpr std::uint16_t kCyan = 7, kMagenta = 8, kGold = 9, kUnused = 10, kGoldTint = 11,
                        kMix = 12;

// A spot colour's name that needs escaping, with process components of its own that must not
// reach the process plates.
constexpr const char* kGoldName = "Gold (a\\b";

lc::ErrCode PlateColor(std::int16_t index, OutputColor* out)
{
    OutputColor c{};
    c.tint = 0xFFFF;
    switch (index) {
    case kCyan: std::strcpy(c.name, "Cyan"); c.cmyk[0] = 0xFFFF; c.process = 1; break;
    case kMagenta: std::strcpy(c.name, "Magenta"); c.cmyk[1] = 0xFFFF; c.process = 1; break;
    case kGold:
        std::strcpy(c.name, kGoldName);
        c.cmyk[1] = 0x3333;
        c.cmyk[2] = 0xFFFF;
        c.overprint = 1;
        c.ownPlate = 1;
        c.placedGraphic = 1;   // an EPS graphic names it
        std::strcpy(c.ownName, kGoldName);
        std::strcpy(c.screenRuling, "120");
        std::strcpy(c.screenAngle, "30");
        break;
    case kUnused: std::strcpy(c.name, "Unused"); c.cmyk[3] = 0xFFFF; break;
    case kGoldTint:   // half of the spot colour, as its output form names the base
        std::strcpy(c.name, kGoldName);
        c.cmyk[1] = 0x3333;
        c.cmyk[2] = 0xFFFF;
        c.tint = 0x8000;
        break;
    case kMix:   // half process cyan and the ink of the spot colour's name (its id 7)
        std::strcpy(c.name, "Mix");
        c.cmyk[0] = 0x8000;
        c.cmyk[2] = 0xFFFF;
        c.inkCount = 3;
        c.inks[0] = {0xFF20, 0x8000};
        c.inks[1] = {7, 0xFFFF};
        c.inks[2] = {99, 0xFFFF};   // an ink the list does not have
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

// The sheet: a cyan box with a magenta box knocking out its right half, a magenta box with
// the overprinting spot colour over its right half, a spot box alone.
lc::ErrCode WriteSheet(const PostScriptJob&, const PrintSheet&)
{
    const SEGMENT objects[] = {
        Box(72, 72, 144, 144, kCyan),    Box(108, 72, 144, 144, kMagenta),
        Box(216, 72, 288, 144, kMagenta), Box(252, 72, 288, 144, kGold),
        Box(360, 72, 432, 144, kGold),
    };
    lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
    for (const SEGMENT& seg : objects)
        if (err == lc::kNoErr)
            err = WriteSegmentPS(seg);
    return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
}

// Page 1: a cyan box and the spot colour at half strength; page 2: a magenta box and a spot
// colour at no strength.
lc::ErrCode WriteTwoColourPages(const PostScriptJob&, const PrintSheet& sheet)
{
    SEGMENT objects[2] = {Box(72, 72, 144, 144, kCyan), Box(216, 72, 288, 144, kGold)};
    objects[1].attr224 = 50;
    if (sheet.page == 2) {
        objects[0] = Box(72, 72, 144, 144, kMagenta);
        objects[1] = Box(216, 72, 288, 144, kUnused);
        objects[1].attr224 = 0;
    }
    lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
    for (const SEGMENT& seg : objects)
        if (err == lc::kNoErr)
            err = WriteSegmentPS(seg);
    return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
}

// A magenta box and one in the colour mixed of inks.
lc::ErrCode WriteMixSheet(const PostScriptJob&, const PrintSheet&)
{
    const SEGMENT objects[] = {Box(72, 72, 144, 144, kMagenta), Box(216, 72, 288, 144, kMix)};
    lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
    for (const SEGMENT& seg : objects)
        if (err == lc::kNoErr)
            err = WriteSegmentPS(seg);
    return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
}

// The spot colour and a tint of it, side by side.
lc::ErrCode WriteTintSheet(const PostScriptJob&, const PrintSheet&)
{
    const SEGMENT objects[] = {Box(72, 72, 144, 144, kGold), Box(216, 72, 288, 144, kGoldTint)};
    lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
    for (const SEGMENT& seg : objects)
        if (err == lc::kNoErr)
            err = WriteSegmentPS(seg);
    return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
}

// Large text in `color` whose glyphs cover much of a box from x = `left` (points) on.
lc::ErrCode WriteBigText(std::int32_t left, std::uint16_t color)
{
    static const char kText[] = "MM";
    PSTextRun run{};
    run.size = 1440;
    run.horizontalSize = 1440;
    run.x = left * 20;
    run.y = 130 * 20;
    std::strcpy(run.faceName, "NimbusMonoPS-Bold");
    run.color = color;
    run.tint = 100;
    run.byteCount = 2;
    run.bytes = reinterpret_cast<const std::uint8_t*>(kText);
    return WritePSTextRun(run);
}

// Two magenta boxes, the overprinting spot colour's text over the left one, cyan text (which
// knocks out) over the right one.
lc::ErrCode WriteTextSheet(const PostScriptJob&, const PrintSheet&)
{
    const SEGMENT objects[] = {Box(216, 72, 288, 144, kMagenta), Box(360, 72, 432, 144, kMagenta)};
    lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
    for (const SEGMENT& seg : objects)
        if (err == lc::kNoErr)
            err = WriteSegmentPS(seg);
    if (err == lc::kNoErr)
        err = PSPrintf("pe`65\n");
    if (err == lc::kNoErr)
        err = BeginPSPageText(15840);
    if (err == lc::kNoErr)
        err = WriteBigText(216, kGold);
    if (err == lc::kNoErr)
        err = WriteBigText(360, kCyan);
    return err == lc::kNoErr ? EndPSPageText() : err;
}

// How often `what` occurs in `text` after its prolog (whose procsets define the operators).
std::size_t CountOf(const std::string& text, const std::string& what)
{
    const std::size_t prolog = text.find("%%EndProlog");
    std::size_t n = 0;
    for (std::size_t at = text.find(what, prolog == std::string::npos ? 0 : prolog);
         at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The pixels of `plate` inside the box from x = `left` (points), 72 points square at y 72,
// that are `pixel`.
int CountInBox(const pstest::Raster& plate, int left, std::uint32_t pixel)
{
    int n = 0;
    for (int y = 74; y < 142; ++y)
        for (int x = left + 2; x < left + 70; ++x)
            n += plate.At(x, y) == pixel ? 1 : 0;
    return n;
}

class PSPlatesTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        RegisterPlateServices();
        writers = FilePrinterWriters();
        writers.writeSheet = &WriteSheet;
        // The sheets here are drawn by the tests, not read from a publication's pages: their
        // spot plates are the ones the process plates meet as they are written.
        writers.scanSpotPlates = nullptr;
        RegisterPostScriptWriters(&writers);
        job.pageCount = 1;
        record.jobFlags = kJobAllPages;
        record.outputFlags = 0;
        for (int ink = 0; ink < 4; ++ink)
            record.outputFlags |= ProcessPlateBit(ink);
        path = (std::filesystem::temp_directory_path() /
                ("lc-plates-" + std::to_string(::getpid())))
                   .string();
    }
    void RegisterPlateServices()
    {
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        colors.loadOutputColor = &PlateColor;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    }
    void TearDown() override
    {
        RegisterPostScriptWriters(nullptr);
        std::filesystem::remove(path);
        EXPECT_EQ(RegisterServices(servicetest::QuietColor()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralView()), lc::kNoErr);
        JobTest::TearDown();
    }
    std::string PrintSeparations(PrintJobReport* report)
    {
        out.text.clear();
        EXPECT_EQ(RunPrintJob(job, FilePrinter(), path.c_str(), report), lc::kNoErr);
        return out.text;
    }
    PostScriptWriters writers{};
    std::string path;
};

// The pages of `text` rendered at 72 dpi, one raster a page.
bool RenderPages(const std::string& text, std::vector<pstest::Raster>* pages, std::string* log)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lc-plates-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const int status = pstest::RunInterpreter(
        text,
        "ppmraw -r72 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile='" + (dir / "p%d.ppm").string() +
            "'",
        log);
    for (int i = 1; status == 0; ++i) {
        pstest::Raster r;
        if (!pstest::ReadPPM((dir / ("p" + std::to_string(i) + ".ppm")).string(), &r))
            break;
        pages->push_back(r);
    }
    std::filesystem::remove_all(dir);
    return status == 0;
}

TEST_F(PSPlatesTest, EachPlateCarriesItsOwnInkAndSaysWhichItIs)
{
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 5u) << "four process plates and the spot colour's";
    EXPECT_EQ(pstest::LintDSC(text), "");
    const char* const comments[] = {"%%PlateColor: Cyan\n", "%%PlateColor: Magenta\n",
                                    "%%PlateColor: Yellow\n", "%%PlateColor: Black\n",
                                    "%%PlateColor: (Gold \\(a\\\\b)\n"};
    std::size_t at = 0;
    for (const char* comment : comments) {
        at = text.find(comment, at);
        EXPECT_NE(at, std::string::npos) << comment << " in order";
    }
    EXPECT_NE(text.find("(Process Cyan) /c e2`65\n"), std::string::npos);
    EXPECT_NE(text.find("(Gold \\(a\\\\b) /spot e2`65\n"), std::string::npos);
    EXPECT_EQ(text.find("Unused"), std::string::npos) << "a colour the sheet does not paint";

    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> plates;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &plates, &log)) << log;
    ASSERT_EQ(plates.size(), 5u) << log;
    constexpr std::uint32_t k = 0x000000, w = 0xFFFFFF;
    // Probes (points from the top left) across the sheet's boxes: the cyan box's left half,
    // the magenta box over its right half, the magenta box alone, the spot colour over the
    // magenta box, the spot box alone.
    const int xs[] = {90, 126, 234, 270, 396};
    const struct {
        const char* plate;
        std::uint32_t expect[5];
    } cases[] = {
        {"cyan: knocked out under the magenta box", {k, w, w, w, w}},
        {"magenta: kept under the overprinting spot colour", {w, k, k, k, w}},
        {"yellow: the spot colour's own yellow stays off", {w, w, w, w, w}},
        {"black", {w, w, w, w, w}},
        {"the spot plate", {w, w, w, k, k}},
    };
    for (std::size_t p = 0; p < plates.size(); ++p) {
        SCOPED_TRACE(cases[p].plate);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(plates[p].At(xs[i], 108), cases[p].expect[i]) << "at x = " << xs[i];
    }
}

TEST_F(PSPlatesTest, ConvertedSpotColoursPrintOnTheProcessPlatesAndGetNoPlateOfTheirOwn)
{
    record.outputFlags |= kOutputSpotsToProcess;
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 4u);
    EXPECT_EQ(text.find(") /spot e2`65\n"), std::string::npos);
    EXPECT_EQ(text.find(" _spot b`65\n"), std::string::npos) << "no colour line of a spot";
    EXPECT_NE(text.find(" (Gold \\(a\\\\b) 1 _process b`65\n"), std::string::npos);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> plates;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &plates, &log)) << log;
    ASSERT_EQ(plates.size(), 4u) << log;
    // The spot box alone: 20 % magenta and full yellow; nothing of it on cyan and black.
    const std::uint32_t spot[4] = {0xFFFFFF, 0, 0, 0xFFFFFF};
    for (int p = 0; p < 4; ++p) {
        const std::uint32_t at = plates[p].At(396, 108);
        if (p == 1)
            EXPECT_NEAR(static_cast<int>(at & 0xFF), 204, 8) << "20 % on the magenta plate";
        else
            EXPECT_EQ(at, spot[p]) << "plate " << p;
    }
}

TEST_F(PSPlatesTest, OverprintingTextLeavesAPlateWithoutItsInkAsItIs)
{
    writers.writeSheet = &WriteTextSheet;
    RegisterPostScriptWriters(&writers);
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 5u);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> plates;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &plates, &log)) << log;
    ASSERT_EQ(plates.size(), 5u) << log;
    constexpr std::uint32_t k = 0x000000, w = 0xFFFFFF;
    EXPECT_EQ(CountInBox(plates[1], 216, w), 0) << "the spot text keeps the magenta under it";
    EXPECT_GT(CountInBox(plates[1], 360, w), 400) << "the cyan text knocks the magenta out";
    EXPECT_GT(CountInBox(plates[0], 360, k), 400) << "the cyan text on its own plate";
    EXPECT_GT(CountInBox(plates[4], 216, k), 400) << "the spot text on its own plate";
    EXPECT_EQ(CountInBox(plates[4], 360, k), 0);
    EXPECT_EQ(CountInBox(plates[0], 216, k), 0);
}

TEST_F(PSPlatesTest, ATintPrintsOnItsBaseColoursPlateAndMakesNoPlateOfItsOwn)
{
    writers.writeSheet = &WriteTintSheet;
    RegisterPostScriptWriters(&writers);
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 5u) << "four process plates and the spot colour's one";
    EXPECT_EQ(CountOf(text, "%%PlateColor: (Gold"), 1u);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> rendered;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &rendered, &log)) << log;
    ASSERT_EQ(rendered.size(), 5u) << log;
    EXPECT_EQ(rendered[4].At(108, 108), 0x000000u) << "the spot colour at full strength";
    EXPECT_NEAR(static_cast<int>(rendered[4].At(252, 108) & 0xFF), 127, 8) << "its half tint";
}

// The text between `from` and the next `to` after it, empty when either is missing.
std::string Between(const std::string& text, const std::string& from, const std::string& to,
                    std::size_t* at)
{
    const std::size_t begin = text.find(from, *at);
    const std::size_t end = begin == std::string::npos ? begin : text.find(to, begin);
    if (end == std::string::npos)
        return {};
    *at = end;
    return text.substr(begin + from.size(), end - begin - from.size());
}

TEST_F(PSPlatesTest, ColourCommentsNameExactlyTheColoursEachPageAndTheJobPaint)
{
    writers.writeSheet = &WriteTwoColourPages;
    RegisterPostScriptWriters(&writers);
    job.pageCount = 2;
    record.outputFlags = kOutputComposite;
    const std::string gold = "(Gold \\(a\\\\b)";
    const struct {
        const char* what;
        std::uint16_t fileFlags;
        std::string page1, page2, trailer;
    } cases[] = {
        {"composite to a file", kFileToFile,
         "%%PageProcessColors: Cyan\n%%PageCustomColors: " + gold + "\n",
         "%%PageProcessColors: Magenta\n%%PageCustomColors: \n",
         "%%DocumentProcessColors: Cyan Magenta\n%%DocumentCustomColors: " + gold +
             "\n%%CMYKCustomColor: 0 0.2 1 0 " + gold +
             "\n%VLMDocumentInks: \n%VLMDocumentMultiInkColors: \n"},
        {"composite to a printer: no process colours, custom colours in RGB", 0,
         "%%PageCustomColors: " + gold + "\n", "%%PageCustomColors: \n",
         "%%DocumentCustomColors: " + gold + "\n%%RGBCustomColor: 1 1 1 " + gold + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record.fileFlags = c.fileFlags;
        PrintJobReport report;
        const std::string text = PrintSeparations(&report);
        EXPECT_EQ(report.sheets, 2u);
        EXPECT_EQ(pstest::LintDSC(text), "");
        // The job prints the last page first.
        std::size_t at = 0;
        EXPECT_EQ(Between(text, "%%PageTrailer\n", "%%Page:", &at), c.page2);
        EXPECT_EQ(Between(text, "%%PageTrailer\n", "%%Trailer", &at), c.page1);
        EXPECT_EQ(Between(text, "%%DocumentNeededResources:\n", "%%EOF", &at), c.trailer);
        EXPECT_EQ(text.find("(Unused)"), text.find("(Unused) 0 _spot b`65\n"))
            << "the colour at no strength is in no comment";
        if (pstest::Interpreter().empty())
            continue;
        std::vector<pstest::Raster> pages;
        std::string log;
        ASSERT_TRUE(RenderPages(text, &pages, &log)) << log;
        ASSERT_EQ(pages.size(), 2u) << log;
        EXPECT_NE(pages[0].At(108, 108), 0xFFFFFFu) << "the magenta box";
        EXPECT_EQ(pages[0].At(252, 108), 0xFFFFFFu) << "the spot colour at no strength";
        EXPECT_NE(pages[1].At(108, 108), 0xFFFFFFu) << "the cyan box";
        EXPECT_NE(pages[1].At(252, 108), 0xFFFFFFu) << "the spot colour at half strength";
    }
}

TEST_F(PSPlatesTest, CompositeSheetsAndSeparationsInThePrinterNameNoPlate)
{
    const struct {
        const char* what;
        std::uint16_t outputFlags, colorFlags;
    } cases[] = {
        {"composite", kOutputComposite, 0},
        {"separations in the printer", 0, kColorOption200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record.outputFlags = c.outputFlags;
        record.colorFlags = c.colorFlags;
        PrintJobReport report;
        const std::string text = PrintSeparations(&report);
        EXPECT_EQ(report.sheets, 1u);
        EXPECT_EQ(text.find("%%PlateColor:"), std::string::npos);
        EXPECT_EQ(text.find("e2`65"), std::string::npos);
    }
}

// A printer description with spot functions and transfers of its own: a default spot function,
// the spot colours' own at 150 lines, a transfer for the black plate and one for composite
// pages.
const char kScreensPPD[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*ModelName: "Screens (Model)"
*OpenUI *PageSize/Media Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*PaperDimension Letter/Letter: "612 792"
*ImageableArea Letter/Letter: "0 0 612 792"
*DefaultScreenProc: Dot
*ScreenProc Dot: "{dup mul exch dup mul add 1 exch sub}"
*ScreenProc Line: "{pop}"
*ColorSepScreenProc CustomColor.150lpi: "{pop}"
*ColorSepTransfer ProcessBlack.150lpi: "{0.5 mul}"
*DefaultTransfer: Null
*Transfer Null: "{ }"
*Transfer Normalized: "{0.5 mul}"
)PPD";

constexpr const char* kDot = "{dup mul exch dup mul add 1 exch sub}";

// Each plate is screened as its ink asks: a process plate by the record's ruling and angle, a
// spot colour's plate by the colour's; the printer's spot function for the plate's name, else
// its default one, and the black plate's own transfer, on that plate alone.
TEST_F(PSPlatesTest, EachPlateTakesItsOwnScreenWithThePrintersSpotFunctionAndTransfer)
{
    Compiled ppd{kScreensPPD};
    ASSERT_EQ(ppd.err, lc::kNoErr);
    job.ppd = ppd.view;
    caps.capFlags |= kCapLevel2;
    SetRecordText(record.paperName, "Letter");
    SetRecordText(record.screenSetSuffix, ".150lpi");
    SetRecordText(record.inkRuling[0], "133");
    SetRecordText(record.inkAngle[0], "15");
    SetRecordText(record.inkRuling[1], "1 erasepage");   // no number: the plain screen
    SetRecordText(record.inkRuling[3], "150");
    SetRecordText(record.inkAngle[3], "45");
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    ASSERT_EQ(report.sheets, 5u);
    EXPECT_EQ(pstest::LintDSC(text), "");
    const auto screen = [](const std::string& feature, const std::string& numbers,
                           const std::string& proc) {
        return "PPDSetup{\n%%BeginFeature: " + feature + "\n" + numbers + " " + proc +
               " setscreen\n%%EndFeature\n}PPDCleanup\n";
    };
    const struct {
        const char* comment;
        std::string setup;
    } cases[] = {
        {"%%PlateColor: Cyan\n",
         screen("*ScreenProc Dot", "133 15", kDot) + "(Process Cyan) /c e2`65\n"},
        {"%%PlateColor: Magenta\n",
         screen("*ScreenProc Dot", "60 0", kDot) + "(Process Magenta) /m e2`65\n"},
        {"%%PlateColor: Yellow\n",
         screen("*ScreenProc Dot", "60 0", kDot) + "(Process Yellow) /y e2`65\n"},
        {"%%PlateColor: Black\n",
         screen("*ScreenProc Dot", "150 45", kDot) +
             "PPDSetup{\n%%BeginFeature: *ColorSepTransfer ProcessBlack.150lpi\n"
             "q`65 {0.5 mul} p`65 settransfer\n%%EndFeature\n}PPDCleanup\n"
             "(Process Black) /k e2`65\n"},
        {"%%PlateColor: (Gold \\(a\\\\b)\n",
         screen("*ColorSepScreenProc CustomColor.150lpi", "120 30", "{pop}") +
             "(Gold \\(a\\\\b) /spot e2`65\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        std::size_t at = 0;
        const std::string setup = Between(text, c.comment, "%%EndPageSetup", &at);
        EXPECT_NE(setup.find(c.setup), std::string::npos) << setup;
    }
    EXPECT_EQ(CountOf(text, "p`65 settransfer"), 1u) << "the black plate's transfer alone";
    EXPECT_EQ(CountOf(text, "\nq`65 settransfer\n"), 4u) << "the others start from the job's";
    EXPECT_EQ(text.find("*Transfer Normalized"), std::string::npos) << "composite pages only";

    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> plates;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &plates, &log)) << log;
    ASSERT_EQ(plates.size(), 5u) << log;
    // The black plate's transfer halves the white the cyan box knocks out of it to grey; the
    // plate after it starts from the job's own transfer again.
    EXPECT_EQ(plates[0].At(90, 108), 0x000000u) << "the cyan box on its plate";
    EXPECT_NEAR(static_cast<int>(plates[3].At(90, 108) & 0xFF), 127, 3);
    EXPECT_EQ(plates[4].At(90, 108), 0xFFFFFFu);
    EXPECT_EQ(plates[4].At(396, 108), 0x000000u) << "the spot box on its plate";
}

// A negative is inverted once on every plate and every composite page: by the plate's or the
// job's transfer, each starting from the job's own.
TEST_F(PSPlatesTest, ANegativeInvertsEveryPlateAndCompositePageOnce)
{
    record.outputFlags |= kOutputPrintNegative;
    PrintJobReport report;
    std::string text = PrintSeparations(&report);
    ASSERT_EQ(report.sheets, 5u);
    EXPECT_EQ(CountOf(text, "PPDSetup{\n%%BeginFeature: *ColorSepTransfer \n"
                            "q`65 t`65 db65 settransfer\n%%EndFeature\n}PPDCleanup\n"),
              5u);
    EXPECT_EQ(CountOf(text, "t`65"), 5u) << "one inversion a plate";
    const bool render = !pstest::Interpreter().empty();
    std::string log;
    if (render) {
        std::vector<pstest::Raster> plates;
        ASSERT_TRUE(RenderPages(text, &plates, &log)) << log;
        ASSERT_EQ(plates.size(), 5u) << log;
        // What a plate paints comes out inverted: its ink white, the white it knocks out black.
        for (std::size_t p = 0; p < plates.size(); ++p)
            EXPECT_EQ(plates[p].At(234, 108), p == 1 ? 0xFFFFFFu : 0x000000u)
                << "the magenta box on plate " << p;
        EXPECT_EQ(plates[0].At(90, 108), 0xFFFFFFu) << "the cyan box on the cyan plate";
    }
    for (const std::uint32_t colour : {0u, kCapColor}) {
        SCOPED_TRACE(colour ? "a colour printer" : "a black-and-white printer");
        caps.capFlags = colour;
        record.outputFlags = kOutputComposite | kOutputPrintNegative;
        text = PrintSeparations(&report);
        EXPECT_EQ(CountOf(text, "t`65"), 1u);
        const std::size_t transfer =
            text.find("%%BeginFeature: *Transfer Normalized\nq`65 t`65 db65 settransfer\n");
        EXPECT_LT(transfer, text.find("%%EndSetup"));
        if (!render)
            continue;
        std::vector<pstest::Raster> pages;
        ASSERT_TRUE(RenderPages(text, &pages, &log)) << log;
        ASSERT_EQ(pages.size(), 1u) << log;
        // The cyan box: no cyan and every other ink, as a negative has it.
        EXPECT_LT(pages[0].At(90, 108) & 0xFF, 0x40u) << std::hex << pages[0].At(90, 108);
    }
}

// Composite pages take the record's screen when it asks for one, with the printer's default
// spot function, and the printer's transfer.
TEST_F(PSPlatesTest, CompositePagesTakeTheRecordsScreenAndThePrintersTransfer)
{
    Compiled ppd{kScreensPPD};
    ASSERT_EQ(ppd.err, lc::kNoErr);
    job.ppd = ppd.view;
    caps.capFlags |= kCapLevel2;
    SetRecordText(record.paperName, "Letter");
    record.outputFlags = kOutputComposite;
    record.colorFlags = kColorScreenDefaults;
    SetRecordText(record.defaultRuling, "85");
    SetRecordText(record.defaultAngle, "45");
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    const std::string setup = text.substr(0, text.find("%%EndSetup"));
    EXPECT_NE(setup.find("PPDSetup{\n%%BeginFeature: *ScreenProc Dot\n85 45 " + std::string(kDot) +
                         " setscreen\n%%EndFeature\n}PPDCleanup\nPPDSetup{\n%%BeginFeature: "
                         "*Transfer Normalized\nq`65 {0.5 mul} p`65 settransfer\n%%EndFeature\n"
                         "}PPDCleanup\n"),
              std::string::npos)
        << setup;
    EXPECT_EQ(pstest::LintDSC(text), "");
    // Without the record's own screen the printer keeps its own; without a description nothing
    // is set at all.
    record.colorFlags = 0;
    EXPECT_EQ(CountOf(PrintSeparations(&report), "setscreen"), 0u);
    job.ppd = PPDView{};
    const std::string plain = PrintSeparations(&report);
    EXPECT_EQ(CountOf(plain, "setscreen"), 0u);
    EXPECT_EQ(CountOf(plain, "settransfer"), 0u);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> pages;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &pages, &log)) << log;
    ASSERT_EQ(pages.size(), 1u) << log;
    // The printer's transfer darkens the cyan box beside the same page printed without it.
    std::vector<pstest::Raster> positive;
    ASSERT_TRUE(RenderPages(plain, &positive, &log)) << log;
    ASSERT_EQ(positive.size(), 1u) << log;
    const auto sum = [](std::uint32_t rgb) {
        return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF);
    };
    EXPECT_LT(sum(pages[0].At(90, 108)) + 100, sum(positive[0].At(90, 108)))
        << std::hex << pages[0].At(90, 108) << " " << positive[0].At(90, 108);
}

// Separations the printer makes, for a publication with a colour list of eleven entries (the
// test's colours at 7 to 10) and an ink list holding a process ink and one ink of its own.
class PrinterSeparationsTest : public PSPlatesTest {
protected:
    void SetUp() override
    {
        PSPlatesTest::SetUp();
        ASSERT_EQ(pub.Build(), lc::kNoErr);
        RegisterPlateServices();   // the publication's quiet tables replaced them
        colorList = MakeList(21, 11, {});
        std::vector<std::uint8_t> inks(2 * 64, 0);
        std::strcpy(reinterpret_cast<char*>(inks.data()), "Cyan");
        std::strcpy(reinterpret_cast<char*>(inks.data() + 64), "Varnish (x");
        inkList = MakeList(48, 2, inks);
        CurrentPubChange change;
        change->colors = colorList;
        change->inks = inkList;
        record.colorFlags = kColorOption200;
    }
    void TearDown() override
    {
        {
            CurrentPubChange change;
            change->colors = 0;
            change->inks = 0;
        }
        for (HSTORELIST list : {colorList, inkList}) {
            if (list) {
                EXPECT_EQ(FSCloseList(list), lc::kNoErr);
            }
        }
        PSPlatesTest::TearDown();
    }
    // A new list of `count` records of `type`, zeroed or copied from `bytes`.
    HSTORELIST MakeList(std::uint8_t type, std::uint32_t count,
                        const std::vector<std::uint8_t>& bytes)
    {
        std::int16_t id = 0;
        HSTORELIST list = 0;
        EXPECT_EQ(FSNewList(pub.Store(), type, &id), lc::kNoErr);
        EXPECT_EQ(FSOpenList(pub.Store(), id, 1, &list), lc::kNoErr);
        EXPECT_EQ(bytes.empty() ? FSInsertElements(list, -2, count, 0, nullptr)
                                : FSInsertBytes(list, -2, count, 0, bytes.data()),
                  lc::kNoErr);
        return list;
    }
    PubFixture pub;
    HSTORELIST colorList = 0, inkList = 0;
};

TEST_F(PrinterSeparationsTest, ThePrinterGetsTheStandardColorantsAndEveryInkAndSpotColourOnce)
{
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 1u);
    EXPECT_EQ(pstest::LintDSC(text), "");
    const std::string feature =
        "%%BeginFeature: *Separations True\n<</Separations true /ProcessColorModel /DeviceCMYK "
        "/SeparationColorNames [\n(Cyan)\n(Magenta)\n(Yellow)\n(Black)\n(Varnish \\(x)\n"
        "(Gold \\(a\\\\b)\n(Unused)\n]>> setpagedevice\n%%EndFeature\n";
    const std::size_t at = text.find(feature);
    EXPECT_NE(at, std::string::npos) << text.substr(0, 4000);
    EXPECT_LT(at, text.find("%%EndSetup"));
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    // The separating device makes one plate for each colorant the job names.
    pstest::SeparatedJob separated;
    std::string log;
    ASSERT_TRUE(pstest::RenderPlates(text, &separated, &log)) << log;
    std::string all;
    for (const std::string& p : separated.files)
        all += p + "\n";
    // The device writes a backslash of a name as %5C.
    EXPECT_EQ(all, "p(Black).tif\np(Cyan).tif\np(Gold (a%5Cb).tif\np(Magenta).tif\n"
                   "p(Unused).tif\np(Varnish (x).tif\np(Yellow).tif\np.tif\n")
        << "the four process plates by their standard names, the ink and the spot colours";
}

TEST_F(PrinterSeparationsTest, ASpotColourPrintsOnItsOwnPlateAndNotInItsProcessComponents)
{
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_NE(text.find(" (Gold \\(a\\\\b) 1 _spot b`65\n"), std::string::npos);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    pstest::SeparatedJob separated;
    std::string log;
    ASSERT_TRUE(pstest::RenderPlates(text, &separated, &log)) << log;
    const pstest::Plate& gold = separated.plates["p(Gold (a%5Cb).tif"];
    const pstest::Plate& magenta = separated.plates["p(Magenta).tif"];
    const pstest::Plate& yellow = separated.plates["p(Yellow).tif"];
    const pstest::Plate& cyan = separated.plates["p(Cyan).tif"];
    for (const pstest::Plate* plate : {&gold, &magenta, &yellow, &cyan})
        ASSERT_EQ(plate->width, 612) << "a plate the device did not make";
    // Probes (points from the top left) as in the host plates' test: the cyan box, the cyan
    // box under magenta, the magenta box alone, the overprinting spot colour over magenta,
    // the spot box alone.
    const int xs[] = {90, 126, 234, 270, 396};
    const struct {
        const char* plate;
        const pstest::Plate* ink;
        int expect[5];
    } cases[] = {
        {"the spot colour's plate", &gold, {0, 0, 0, 255, 255}},
        {"magenta: kept under the overprinting spot colour, none of the spot's own 20 %",
         &magenta, {0, 255, 255, 255, 0}},
        {"yellow: none of the spot's own", &yellow, {0, 0, 0, 0, 0}},
        {"cyan: knocked out under the magenta box", &cyan, {255, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plate);
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(c.ink->At(xs[i], 108), c.expect[i], 2) << "at x = " << xs[i];
    }
}

// The job set-up tells the procset the plates, the spot colours and the colours placed
// graphics name; each page tells the printer the plates to make, in order.
TEST_F(PrinterSeparationsTest, TheJobNamesItsPlatesSpotColoursAndPlacedColours)
{
    record.outputFlags &= static_cast<std::uint16_t>(~ProcessPlateBit(2));   // no yellow plate
    PrintJobReport report;
    std::string text = PrintSeparations(&report);
    EXPECT_EQ(pstest::LintDSC(text), "");
    const std::size_t setup = text.find("%%BeginSetup");
    const std::size_t end = text.find("%%EndSetup");
    const auto inSetup = [&](const std::string& lines) {
        const std::size_t at = text.find(lines, setup);
        EXPECT_LT(at, end) << lines << "\n" << text.substr(text.find("c2`65\n", setup) - 300, 900);
    };
    // Varnish's plate is off: Gold is the one plate beside the process plates.
    inSetup("2 c2`65\n(Gold \\(a\\\\b) null d2`65\n(Unused) null d2`65\n");
    inSetup("1 f2`65\n0 0.2 1 0 (Gold \\(a\\\\b) 1 (Gold \\(a\\\\b) _spot g2`65\n4 opus`65\n");
    const std::string order = "%%BeginFeature: *Separations True\n<</SeparationOrder [()\n"
                              "(Cyan)\n(Magenta)\n(Black)\n(Gold \\(a\\\\b)\n]>> setpagedevice\n"
                              "%%EndFeature\n";
    const std::size_t pageSetup = text.find("%%BeginPageSetup");
    EXPECT_NE(text.find(order, pageSetup), std::string::npos) << text.substr(pageSetup, 800);
    EXPECT_LT(text.find(order, pageSetup), text.find("%%EndPageSetup"));

    // A composite job: one plate, and no spot colour list.
    record.outputFlags |= kOutputComposite;
    const std::string composite = PrintSeparations(&report);
    EXPECT_NE(composite.find("1 c2`65\n"), std::string::npos);
    EXPECT_EQ(composite.find("d2`65\n", composite.find("%%BeginSetup")), std::string::npos);
    EXPECT_NE(composite.find("1 opus`65\n"), std::string::npos);
    EXPECT_EQ(composite.find("SeparationOrder"), std::string::npos);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    // The kept colour sets what its line sets: the spot colour's CMYK on a composite page (no
    // separations procset is loaded), run after the job's set-up.
    std::string probe = composite;
    const std::string check =
        "G65PS /LCplaced get (Gold \\(a\\\\b) get exec currentcmykcolor "
        "4 array astore == flush\n";
    probe.insert(probe.find("%%EndSetup"), check);
    std::string log;
    std::vector<pstest::Raster> pages;
    EXPECT_TRUE(RenderPages(probe, &pages, &log)) << log;
    EXPECT_NE(log.find("[0.0 0.2 1.0 0.0]"), std::string::npos) << log;
}

// The printer makes every plate with its own screen and transfer: each colorant once, in the
// order the printer is told them, at each page.
TEST_F(PrinterSeparationsTest, EachPlateThePrinterMakesTakesItsOwnScreen)
{
    SetRecordText(record.inkRuling[0], "133");
    SetRecordText(record.inkAngle[0], "15");
    record.outputFlags &= static_cast<std::uint16_t>(~ProcessPlateBit(2));   // no yellow plate
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(pstest::LintDSC(text), "");
    const auto plate = [](const char* name, const char* screen) {
        return std::string("%%BeginFeature: *ScreenProc \n(") + name + ") " + screen +
               "\n/r`65\n{q`65 exec} bill`65\n%%EndFeature\n";
    };
    const std::string plates = "PPDSetup{\n" + plate("Cyan", "133 15") + plate("Magenta", "60 0") +
                               plate("Black", "60 0") + plate("Varnish \\(x", "60 0") +
                               plate("Gold \\(a\\\\b", "120 30") + plate("Unused", "60 0") +
                               "}PPDCleanup\n";
    const std::size_t setup = text.find("%%BeginPageSetup");
    EXPECT_NE(text.find(plates, setup), std::string::npos) << text.substr(setup, 1200);
    EXPECT_LT(text.find(plates, setup), text.find("%%EndPageSetup"));

    record.outputFlags |= kOutputPrintNegative;
    const std::string negative = PrintSeparations(&report);
    EXPECT_NE(negative.find("(Cyan) 133 15\n/r`65\n{q`65 t`65 db65 exec} bill`65\n"),
              std::string::npos);
    EXPECT_EQ(CountOf(negative, "t`65"), 7u)
        << "one inversion a plate, and the page's for a printer that keeps no plate's own";
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    for (const std::string* job : {&text, &negative}) {
        SCOPED_TRACE(job == &text ? "positive" : "negative");
        pstest::SeparatedJob separated;
        std::string log;
        ASSERT_TRUE(pstest::RenderPlates(*job, &separated, &log)) << log;
        const pstest::Plate& gold = separated.plates["p(Gold (a%5Cb).tif"];
        const pstest::Plate& cyan = separated.plates["p(Cyan).tif"];
        ASSERT_EQ(gold.width, 612);
        ASSERT_EQ(cyan.width, 612);
        const int ink = job == &text ? 255 : 0;
        EXPECT_NEAR(gold.At(396, 108), ink, 2) << "the spot box";
        EXPECT_NEAR(cyan.At(90, 108), ink, 2) << "the cyan box";
        EXPECT_NEAR(cyan.At(126, 108), 255 - ink, 2) << "the magenta box knocked out of cyan";
    }
}

// Host separations for a publication whose ink list holds a process ink and, at index 1, an
// ink of the spot colour's name with its screen texts.
class HostInkPlatesTest : public PrinterSeparationsTest {
protected:
    void SetUp() override
    {
        PrinterSeparationsTest::SetUp();
        record.colorFlags = 0;
    }
    // The ink list replaced: "Process Cyan" (id 0xFF20) and the spot colour's ink, its screen
    // texts cut to the record's 9 characters.
    void SetInks(const char* ruling, const char* angle, bool prints)
    {
        std::vector<std::uint8_t> inks(2 * 64, 0);
        std::strcpy(reinterpret_cast<char*>(inks.data()), "Process Cyan");
        inks[60] = 0x20;
        inks[61] = 0xFF;
        std::strcpy(reinterpret_cast<char*>(inks.data() + 64), kGoldName);
        std::strncpy(reinterpret_cast<char*>(inks.data() + 64 + 32), angle, 9);
        std::strncpy(reinterpret_cast<char*>(inks.data() + 64 + 42), ruling, 9);
        inks[64 + 52] = prints ? 0x04 : 0x00;
        inks[64 + 60] = 7;   // the ink's id
        for (std::int32_t i = 0; i < 2; ++i) {
            std::uint8_t* stored = FSLockElement(inkList, i, 0);
            ASSERT_NE(stored, nullptr);
            std::memcpy(stored, inks.data() + 64 * i, 64);
            ASSERT_EQ(FSReleaseElement(inkList), lc::kNoErr);
        }
    }
};

// A spot colour named by an ink prints on the ink's plate: the plate is named after the ink
// and set up with the ink's own screen, not the colour's plate with the printer's screen.
TEST_F(HostInkPlatesTest, ASpotColourNamedByAnInkPrintsOnTheInksPlateWithTheInksScreen)
{
    const struct {
        const char* ruling;
        const char* angle;
        const char* screen;
    } cases[] = {
        {"85", "15", "85 15 r`65 setscreen\n"},
        {" 133.5 ", "-45", "133.5 -45 r`65 setscreen\n"},
        {"", "", "60 0 r`65 setscreen\n"},
        // Texts that are no screen never reach the job as they are.
        {"0", "x", "60 0 r`65 setscreen\n"},
        {"1 erasepg", "nan", "60 0 r`65 setscreen\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ruling);
        SetInks(c.ruling, c.angle, true);
        PrintJobReport report;
        const std::string text = PrintSeparations(&report);
        EXPECT_EQ(report.sheets, 5u) << "four process plates and the ink's";
        EXPECT_EQ(pstest::LintDSC(text), "");
        const std::size_t plate = text.find("%%PlateColor: (Gold \\(a\\\\b)\n");
        ASSERT_NE(plate, std::string::npos);
        const std::string feature = "PPDSetup{\n%%BeginFeature: *ScreenProc \n" +
                                    std::string(c.screen) + "%%EndFeature\n}PPDCleanup\n" +
                                    "(Gold \\(a\\\\b) /spot e2`65\n";
        EXPECT_NE(text.find(feature, plate), std::string::npos) << text.substr(plate, 400);
        EXPECT_EQ(CountOf(text, " r`65 setscreen\n"), 5u) << "a screen for each plate";
    }
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    SetInks("85", "15", true);
    PrintJobReport report;
    std::vector<pstest::Raster> plates;
    std::string log;
    ASSERT_TRUE(RenderPages(PrintSeparations(&report), &plates, &log)) << log;
    ASSERT_EQ(plates.size(), 5u) << log;
    // The ink's plate carries the spot colour over the magenta box and the spot box alone.
    EXPECT_EQ(plates[4].At(270, 108), 0x000000u);
    EXPECT_EQ(plates[4].At(396, 108), 0x000000u);
    EXPECT_EQ(plates[4].At(90, 108), 0xFFFFFFu) << "nothing of the cyan box";
}

// An ink of the spot colour's name whose plate is off holds the colour's plate back.
TEST_F(HostInkPlatesTest, AnInkWhosePlateIsOffPrintsNoPlateForItsSpotColour)
{
    SetInks("85", "15", false);
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 4u);
    EXPECT_EQ(text.find("%%PlateColor: (Gold"), std::string::npos);
    EXPECT_EQ(CountOf(text, " r`65 setscreen\n"), 4u) << "the process plates' screens alone";
    EXPECT_EQ(text.find("85 15 r`65"), std::string::npos);
}

// A colour mixed of inks goes with its inks: on each plate the amount of the plate's ink (the
// ink's own plate printed for it), its CMYK on a composite page.
TEST_F(HostInkPlatesTest, AColourMixedOfInksPrintsEachInkOnItsPlate)
{
    SetInks("85", "15", true);
    writers.writeSheet = &WriteMixSheet;
    RegisterPostScriptWriters(&writers);
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 5u) << "four process plates and the mixed ink's";
    EXPECT_EQ(pstest::LintDSC(text), "");
    EXPECT_NE(text.find("0.500008 0 1 0 (Process Cyan) 0.500008 (Gold \\(a\\\\b) 1 2 (Mix) 1 "
                        "_hifi b`65\n"),
              std::string::npos);
    EXPECT_NE(text.find("%%PlateColor: (Gold \\(a\\\\b)\n"), std::string::npos);
    EXPECT_EQ(text.find("%%PlateColor: Mix"), std::string::npos) << "no plate of its own";
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    std::vector<pstest::Raster> plates;
    std::string log;
    ASSERT_TRUE(RenderPages(text, &plates, &log)) << log;
    ASSERT_EQ(plates.size(), 5u) << log;
    // The mixed box: half on cyan, full on the ink's plate, nothing of its CMYK's yellow.
    EXPECT_NEAR(static_cast<int>(plates[0].At(252, 108) & 0xFF), 127, 8) << "cyan";
    EXPECT_EQ(plates[1].At(252, 108), 0xFFFFFFu) << "magenta: knocked out";
    EXPECT_EQ(plates[1].At(108, 108), 0x000000u) << "the magenta box";
    EXPECT_EQ(plates[2].At(252, 108), 0xFFFFFFu) << "yellow";
    EXPECT_EQ(plates[3].At(252, 108), 0xFFFFFFu) << "black";
    EXPECT_EQ(plates[4].At(252, 108), 0x000000u) << "the ink's plate";
    EXPECT_EQ(plates[4].At(108, 108), 0xFFFFFFu) << "nothing of the magenta box";

    record.outputFlags = kOutputComposite;
    std::vector<pstest::Raster> pages;
    ASSERT_TRUE(RenderPages(PrintSeparations(&report), &pages, &log)) << log;
    ASSERT_EQ(pages.size(), 1u) << log;
    // Half cyan and full yellow, through the interpreter's own CMYK to RGB: a yellow green.
    const std::uint32_t at = pages[0].At(252, 108);
    const int red = static_cast<int>((at >> 16) & 0xFF), green = static_cast<int>((at >> 8) & 0xFF),
              blue = static_cast<int>(at & 0xFF);
    EXPECT_GT(green, 150);
    EXPECT_GT(red, 90);
    EXPECT_LT(red, green - 30);
    EXPECT_LT(blue, 100);
}

// When the printer separates, a colour mixed of inks puts each ink on the ink's own plate; the
// process ink of the ink list is the printer's cyan plate, not a plate of its own.
TEST_F(HostInkPlatesTest, APrinterSeparatingPutsEachInkOfAMixedColourOnItsPlate)
{
    SetInks("85", "15", true);
    record.colorFlags = kColorOption200;
    writers.writeSheet = &WriteMixSheet;
    RegisterPostScriptWriters(&writers);
    PrintJobReport report;
    const std::string text = PrintSeparations(&report);
    EXPECT_EQ(report.sheets, 1u);
    EXPECT_EQ(text.find("(Process Cyan)\n"), std::string::npos) << "no colorant of that name";
    EXPECT_NE(text.find("(Gold \\(a\\\\b) 85 15\n"), std::string::npos) << "the ink's screen";
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    pstest::SeparatedJob separated;
    std::string log;
    ASSERT_TRUE(pstest::RenderPlates(text, &separated, &log)) << log;
    std::string all;
    for (const std::string& p : separated.files)
        all += p + "\n";
    EXPECT_EQ(all, "p(Black).tif\np(Cyan).tif\np(Gold (a%5Cb).tif\np(Magenta).tif\n"
                   "p(Unused).tif\np(Yellow).tif\np.tif\n");
    const pstest::Plate& cyan = separated.plates["p(Cyan).tif"];
    const pstest::Plate& yellow = separated.plates["p(Yellow).tif"];
    const pstest::Plate& gold = separated.plates["p(Gold (a%5Cb).tif"];
    const pstest::Plate& magenta = separated.plates["p(Magenta).tif"];
    for (const pstest::Plate* plate : {&cyan, &yellow, &gold, &magenta})
        ASSERT_EQ(plate->width, 612);
    // The mixed box: half on cyan, full on the ink's plate, none of its CMYK's yellow.
    EXPECT_NEAR(cyan.At(252, 108), 128, 8);
    EXPECT_NEAR(gold.At(252, 108), 255, 2);
    EXPECT_NEAR(yellow.At(252, 108), 0, 2);
    EXPECT_NEAR(magenta.At(252, 108), 0, 2) << "knocked out of the magenta plate";
    EXPECT_NEAR(magenta.At(108, 108), 255, 2) << "the magenta box";
    EXPECT_NEAR(gold.At(108, 108), 0, 2);
}

}  // namespace
