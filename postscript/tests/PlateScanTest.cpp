// The scan of a separated job's pages ahead of the job: each sheet's spot plates are known
// before anything is written, from the shapes' fills and strokes and the text's colours, so
// that the status counts them and a job of spot plates alone prints.
#include "postscript/PlateScan.h"

#include "postscript/PSInkUsage.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "compose/LineOutput.h"
#include "compose/tests/ComposeFixture.h"
#include "platform/base/ByteOrder.h"
#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "print/PrintStatus.h"
#include "store/NeutralServices.h"
#include "store/services/ColorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds one letter page whose objects each put a different question to the plate scan, then runs
// the scan alone or a whole print job over it. ScanColor answers for the colour indexes declared
// here and is reached through the registered colour service. SetUp places Gold text, a Cyan box, a
// Teal box at zero strength and a box with a Rose stroke, so the plates expected by default are
// Gold's and then Rose's. Services and writers are registered for the whole process, so TearDown
// replaces them with neutral ones.
constexpr std::int16_t kGold = 4, kTeal = 5, kCyan = 6, kRose = 7;

// Whether Gold prints on a plate of its own (the other spot colours always do).
bool g_goldOwnPlate = true;

// Answers for the four known indexes only. Any other index is refused and leaves the caller's
// record untouched, because the result is built in a local and copied at the end.
lc::ErrCode ScanColor(std::int16_t index, OutputColor* out)
{
    OutputColor c{};
    c.tint = 0xFFFF;
    // Gold follows the test's switch, while Teal and Rose keep the 1 set here. Cyan is a process
    // colour and clears the flag again in its own case.
    c.ownPlate = index == kGold && !g_goldOwnPlate ? 0 : 1;
    switch (index) {
    case kGold: std::strcpy(c.name, "Gold"); c.cmyk[2] = 0xFFFF; break;
    case kTeal: std::strcpy(c.name, "Teal"); c.cmyk[0] = 0xFFFF; break;
    case kCyan:
        std::strcpy(c.name, "Cyan");
        c.cmyk[0] = 0xFFFF;
        c.process = 1;
        c.ownPlate = 0;
        break;
    case kRose: std::strcpy(c.name, "Rose"); c.cmyk[1] = 0x8000; break;
    default: return lc::kErrRefused;
    }
    *out = c;
    return lc::kNoErr;
}

// Scales by the view's fraction and then adds the origin: at 1/2 with an origin of 300, a page
// value of 2880 becomes 1740. A zero denominator counts as 1, so an unset view cannot divide by
// zero.
void ViewPageToDevice(const ShortPoint* page, ShortPoint* device)
{
    const ViewTransform& t = CurrentPub().view;
    device->h = static_cast<std::int16_t>(page->h * t.numX / std::max<int>(t.denX, 1) + t.originX);
    device->v = static_cast<std::int16_t>(page->v * t.numY / std::max<int>(t.denY, 1) + t.originY);
}

// A shape 72 points square from (x, y) points, shown.
template <int X, int Y>
void Place(SEGMENT* seg)
{
    seg->flags |= kSegShown;
    // Page units are twentieths of a point, so Place<72, 504> runs from (1440, 10080) to (2880,
    // 11520). The far edge must stay within 16 bits, which allows about 1638 points.
    seg->bounds = ShortRect{static_cast<std::int16_t>(X * 20), static_cast<std::int16_t>(Y * 20),
                            static_cast<std::int16_t>((X + 72) * 20),
                            static_cast<std::int16_t>((Y + 72) * 20)};
}
// The control among the shapes: it is painted solid, yet as a process colour it must add no spot
// plate. Its middle, (108, 540) in points, is the pixel looked at later on Gold's plate.
void CyanBox(SEGMENT* seg)
{
    Place<72, 504>(seg);
    seg->box.fill = 2;
    seg->attr4 = kCyan;
    seg->attr224 = 100;
}
// A spot colour at no strength paints nothing and has no plate.
void TealAtNothing(SEGMENT* seg)
{
    // Solid fill and a colour that has its own plate, so the strength of 0 is the one thing that
    // keeps Teal's plate away.
    Place<216, 504>(seg);
    seg->box.fill = 2;
    seg->attr4 = kTeal;
    seg->attr224 = 0;
}
// Unfilled, its stroke alone in a spot colour.
void RoseStroke(SEGMENT* seg)
{
    Place<360, 504>(seg);
    seg->box.fill = 0;
    seg->box.strokeWeight = 4 * 64;
    // The stroke's colour and strength have fields of their own, apart from the attr4 and attr224
    // that the filled boxes use. A scan that looked at fills alone would miss Rose.
    seg->box.attr40 = kRose;
    seg->box.attr44 = 100;
}

// The status's sheet total as the job's first page begins.
std::uint32_t g_totalAtFirstPage = 0;
// Holds the File printer's own beginPage, which NoteTotal calls on to, so the job prints just as
// it would without the wrapper.
lc::ErrCode (*g_beginPage)(const PostScriptJob&, std::int16_t) = nullptr;
lc::ErrCode NoteTotal(const PostScriptJob& job, std::int16_t label)
{
    // Zero means not noted yet, so later pages leave the first value alone. The status can be
    // null, and then nothing is noted.
    if (g_totalAtFirstPage == 0 && CurrentPrintStatus())
        g_totalAtFirstPage = CurrentPrintStatus()->total;
    return g_beginPage(job, label);
}

// Does nothing when called. Its address is what matters: a test installs it as the sink and can
// then tell whether the scan put the same sink back.
lc::ErrCode NoColours(std::int16_t, std::int16_t, std::int16_t) { return lc::kNoErr; }

class PlateScanTest : public pstest::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        g_goldOwnPlate = true;
        ASSERT_EQ(f.Build(1), lc::kNoErr);
        // These registrations come after the build, because the publication's fixture registers
        // quiet tables of its own and would replace them.
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        colors.loadOutputColor = &ScanColor;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        view.pageToDevicePoint = &ViewPageToDevice;
        view.pageToDeviceLengthY = [](std::int32_t length) {
            const ViewTransform& t = CurrentPub().view;
            return length * t.numY / std::max<int>(t.denY, 1);
        };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
        // Text in the spot colour Gold, then a cyan box, a spot box at no strength and a
        // spot stroke.
        lc::TypeSpec gold = f.Type(480);
        gold.color = kGold;
        gold.tint = 100;
        ASSERT_EQ(f.Append("MMMM MMMM MMMM\r", gold, ComposeFixture::Para()), lc::kNoErr);
        // In points the block runs from (72, 72) to (360, 216), which is the area searched for ink
        // when Gold's plate is rendered.
        const std::int32_t block = f.AddBlock(0, {1440, 1440, 7200, 4320});
        ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
        const HSTORELIST list = f.PageList(0);
        const SEGMENT object = f.BlockObject(block);
        // The composed block's object is found in the page's list by its key and marked shown in
        // place. The list has to be marked dirty while the element is locked, and the lock
        // released before more objects are added.
        auto* stored =
            reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, object.key), 0));
        ASSERT_NE(stored, nullptr);
        stored->flags |= kSegShown;
        ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
        PubFixture& pub = f.Fonts().Pub();
        // The shapes follow the text in the list, and the expected plates rely on that order: Gold
        // from the text comes before Rose from the stroke.
        pub.AddObject(list, kSegKindBox, &CyanBox);
        pub.AddObject(list, kSegKindBox, &TealAtNothing);
        pub.AddObject(list, kSegKindBox, &RoseStroke);
        {
            // The braces end the change object's life before the settings are read again below. At
            // 20 units a point, 12240 by 15840 is a letter page of 612 by 792 points.
            CurrentPubChange change;
            change->settings.leftPage = ShortRect{0, 0, 12240, 15840};
            change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
        }
        job.pageCount = 1;
        job.firstPage = CurrentPub().settings.currentPage;
        record.jobFlags = kJobAllPages;
        // No composite bit and no process plate bits: a separated job with nothing but spot plates
        // to print. Tests that want process plates add their bits to this.
        record.outputFlags = 0;
        writers = FilePrinterWriters();
        // The original has to be saved before the pointer is replaced, or NoteTotal would end up
        // calling itself. The table is a member, so its address stays valid until TearDown
        // unregisters it.
        g_beginPage = writers.beginPage;
        writers.beginPage = &NoteTotal;
        g_totalAtFirstPage = 0;
        RegisterPostScriptWriters(&writers);
        path = (std::filesystem::temp_directory_path() /
                ("lc-platescan-" + std::to_string(::getpid())))
                   .string();
    }
    void TearDown() override
    {
        RegisterPostScriptWriters(nullptr);
        std::filesystem::remove(path);
        EXPECT_EQ(RegisterServices(servicetest::QuietColor()), lc::kNoErr);
        EXPECT_EQ(RegisterServices(NeutralView()), lc::kNoErr);
        JobTest::TearDown();
    }
    // Clears the captured text and the noted total first. NoteTotal keeps the first nonzero value
    // it sees, so an old total would otherwise hide the new one.
    lc::ErrCode PrintJob(PrintJobReport* report)
    {
        out.text.clear();
        g_totalAtFirstPage = 0;
        return RunPrintJob(job, FilePrinter(), path.c_str(), report);
    }
    ComposeFixture f;
    PostScriptWriters writers{};
    std::string path;
};

TEST_F(PlateScanTest, TheScanFindsTheSpotColoursOfTextAndStrokesAndWritesAndMarksNothing)
{
    PrintSheet sheet;
    sheet.page = sheet.lastPage = job.firstPage;
    PrintSheet blank;
    const PrintSheet sheets[] = {sheet, blank};
    // Usage is wiped beforehand, so that any plate found in use after the scan can only have been
    // marked by it. The page's cyan box gives a scan that marks usage something to mark.
    ClearPSInkUsage(true);
    CurrentTextColourSink() = &NoColours;
    std::vector<std::vector<std::int16_t>> plates;
    ASSERT_EQ(ScanSheetSpotPlates(job, sheets, &plates), lc::kNoErr);
    ASSERT_EQ(plates.size(), 2u);
    const std::vector<std::int16_t> expected = {kSpotPlateFirst + kGold, kSpotPlateFirst + kRose};
    EXPECT_EQ(plates[0], expected) << "the text's colour, then the stroke's; none at no strength";
    EXPECT_TRUE(plates[1].empty()) << "a blank sheet";
    EXPECT_EQ(out.text, "") << "nothing written";
    for (int plate = 0; plate < 4; ++plate)
        EXPECT_FALSE(IsPSProcessPlateUsed(plate, true)) << "no ink usage from the scan";
    EXPECT_EQ(CurrentTextColourSink(), &NoColours) << "the text colour walk's sink put back";

    struct Case {
        const char* what;
        std::uint16_t outputFlags, colorFlags;
    } none[] = {
        {"composite", kOutputComposite, 0},
        {"separations in the printer", 0, kColorOption200},
        {"spots converted to process", kOutputSpotsToProcess, 0},
    };
    for (const Case& c : none) {
        // The page still has its Gold text and Rose stroke, so only the flags can empty the
        // result. The vector also goes in filled from the scan above, which shows that old plates
        // are dropped.
        record.outputFlags = c.outputFlags;
        record.colorFlags = c.colorFlags;
        ASSERT_EQ(ScanSheetSpotPlates(job, sheets, &plates), lc::kNoErr) << c.what;
        EXPECT_TRUE(plates[0].empty()) << c.what;
    }
}

// A spot colour whose own-plate flag is clear prints on no plate: the text in Gold brings none.
TEST_F(PlateScanTest, ASpotColourWithoutItsOwnPlateBringsNoPlate)
{
    // SetUp has already set this to true, so it has to be cleared here, before the scan asks for
    // the colour.
    g_goldOwnPlate = false;
    PrintSheet sheet;
    sheet.page = sheet.lastPage = job.firstPage;
    const PrintSheet sheets[] = {sheet};
    std::vector<std::vector<std::int16_t>> plates;
    ASSERT_EQ(ScanSheetSpotPlates(job, sheets, &plates), lc::kNoErr);
    ASSERT_EQ(plates.size(), 1u);
    const std::vector<std::int16_t> expected = {kSpotPlateFirst + kRose};
    EXPECT_EQ(plates[0], expected);
}

TEST_F(PlateScanTest, TheStatusCountsEverySpotPlateBeforeTheFirstSheet)
{
    for (int ink = 0; ink < 4; ++ink)
        record.outputFlags |= ProcessPlateBit(ink);
    PrintJobReport report;
    ASSERT_EQ(PrintJob(&report), lc::kNoErr);
    EXPECT_EQ(report.sheets, 6u) << "four process plates, Gold's and Rose's";
    EXPECT_EQ(g_totalAtFirstPage, 6u) << "the sheet total known from the start";
    const char* const comments[] = {"%%PlateColor: Black\n", "%%PlateColor: Gold\n",
                                    "%%PlateColor: Rose\n"};
    std::size_t at = 0;
    for (const char* comment : comments) {
        // Each search starts where the last comment was found, so a plate printed out of order is
        // not found. Once one is missing, the position stays at npos and the later ones fail as
        // well.
        at = out.text.find(comment, at);
        EXPECT_NE(at, std::string::npos) << comment << " in order";
    }
    EXPECT_EQ(out.text.find("%%PlateColor: Teal"), std::string::npos);
    EXPECT_EQ(pstest::LintDSC(out.text), "");
}

TEST_F(PlateScanTest, AJobOfSpotPlatesAlonePrintsThemWithTheirText)
{
    PrintJobReport report;
    ASSERT_EQ(PrintJob(&report), lc::kNoErr) << "no process plate asked for: the spot plates";
    EXPECT_EQ(report.sheets, 2u);
    EXPECT_EQ(g_totalAtFirstPage, 2u);
    const std::size_t gold = out.text.find("%%PlateColor: Gold\n");
    ASSERT_NE(gold, std::string::npos);
    EXPECT_LT(gold, out.text.find("%%PlateColor: Rose\n"));
    EXPECT_EQ(out.text.find("%%PlateColor: Cyan"), std::string::npos);
    EXPECT_EQ(pstest::LintDSC(out.text), "");
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    // The first sheet is Gold's plate: the text's glyphs inside its block, as the plate's
    // grey; the cyan box knocked out to nothing.
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(out.text, &r, &log)) << log;
    int inked = 0;
    // The render has one pixel to a point, so these loops cover exactly the text block, 288 by 144
    // pixels. Any pixel that is not white counts, as the strength of the plate's grey is not the
    // point here.
    for (int y = 72; y < 216; ++y)
        for (int x = 72; x < 360; ++x)
            inked += r.At(x, y) != 0xFFFFFF ? 1 : 0;
    EXPECT_GT(inked, 300) << "the Gold text printed on its plate";
    EXPECT_EQ(r.At(108, 540), 0xFFFFFFu) << "no cyan on Gold's plate";
    // Printing moves through the publication's pages, so the job must leave it on the page where
    // it started.
    EXPECT_EQ(CurrentPub().settings.currentPage, job.firstPage);
}

// An ink of a spot colour's name whose plate is not to print holds that colour's plate back;
// an ink that prints leaves it.
TEST_F(PlateScanTest, AnInkWhosePlateDoesNotPrintHoldsItsSpotColoursPlateBack)
{
    // Two ink records of 64 bytes, each starting with its name. Bit 0x04 of byte 52 lets an ink
    // print; Rose's record leaves it clear, which is what holds the plate back.
    std::vector<std::uint8_t> inks(2 * 64, 0);
    std::strcpy(reinterpret_cast<char*>(inks.data()), "Gold");
    inks[52] = 0x04;   // prints
    std::strcpy(reinterpret_cast<char*>(inks.data() + 64), "Rose");
    std::int16_t id = 0;
    HSTORELIST list = 0;
    const HSTORE store = f.Fonts().Pub().Store();
    ASSERT_EQ(FSNewList(store, 48, &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(list, -2, 2, 0, inks.data()), lc::kNoErr);
    CurrentPubChange()->inks = list;
    PrintJobReport report;
    // The result is kept and checked only after the cleanup. An ASSERT here would return at once
    // and leave the publication pointing at this test's list.
    const lc::ErrCode err = PrintJob(&report);
    CurrentPubChange()->inks = 0;
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    ASSERT_EQ(err, lc::kNoErr);
    EXPECT_EQ(report.sheets, 1u) << "Gold's plate alone";
    EXPECT_NE(out.text.find("%%PlateColor: Gold\n"), std::string::npos);
    EXPECT_EQ(out.text.find("%%PlateColor: Rose"), std::string::npos);
}

// A spot colour's plate is refused as before when nothing asks for a plate: no process plate
// and no spot colour on the pages.
TEST_F(PlateScanTest, AJobWithNoPlateAtAllIsRefused)
{
    // With spots converted, the Gold and Rose on the page bring no plates, and no process plate
    // bit is set either. The job is left with nothing to print and is refused before a byte is
    // written.
    record.outputFlags = kOutputSpotsToProcess;
    PrintJobReport report;
    EXPECT_EQ(PrintJob(&report), kErrBadPrintSettings);
    EXPECT_EQ(out.text, "");
}

// A picture given a spot colour, and a picture of an ink of its own, bring their plates.
void TealPicture(SEGMENT* seg)
{
    Place<72, 648>(seg);
    seg->attr4 = kTeal;
    seg->attr224 = 100;
}
void InkPicture(SEGMENT* seg)
{
    Place<216, 648>(seg);
    // Matches the two ink ids stored below, four bytes each in little-endian order. They are
    // compared with the id at byte 60 of an ink record, not with its position in the list.
    seg->graphic.word82 = 2;
    lc::StoreLE32(seg->graphic.imageData84, 7);      // Varnish
    lc::StoreLE32(seg->graphic.imageData84 + 4, 8);  // an ink whose plate is off
}

TEST_F(PlateScanTest, PicturesBringTheirColoursAndInksPlates)
{
    std::vector<std::uint8_t> inks(2 * 64, 0);
    std::strcpy(reinterpret_cast<char*>(inks.data()), "Varnish");
    inks[52] = 0x04;   // prints
    inks[60] = 7;
    std::strcpy(reinterpret_cast<char*>(inks.data() + 64), "Off");
    inks[64 + 60] = 8;
    std::int16_t id = 0;
    HSTORELIST list = 0;
    PubFixture& pub = f.Fonts().Pub();
    ASSERT_EQ(FSNewList(pub.Store(), 48, &id), lc::kNoErr);
    ASSERT_EQ(FSOpenList(pub.Store(), id, 1, &list), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(list, -2, 2, 0, inks.data()), lc::kNoErr);
    CurrentPubChange()->inks = list;
    pub.AddObject(f.PageList(0), kSegKindImage, &TealPicture);
    pub.AddObject(f.PageList(0), kSegKindImage, &InkPicture);
    PrintSheet sheet;
    sheet.page = sheet.lastPage = job.firstPage;
    const PrintSheet sheets[] = {sheet};
    CurrentTextColourSink() = &NoColours;
    std::vector<std::vector<std::int16_t>> plates;
    const lc::ErrCode err = ScanSheetSpotPlates(job, sheets, &plates);
    CurrentPubChange()->inks = 0;
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    ASSERT_EQ(err, lc::kNoErr);
    ASSERT_EQ(plates.size(), 1u);
    // The first two come from SetUp's objects. Ink plates are numbered by the record's place in
    // the ink list, so id 7, found in record 0, gives kInkPlateFirst + 0. Id 8 finds the record
    // "Off", whose print bit is clear, and adds nothing.
    const std::vector<std::int16_t> expected = {kSpotPlateFirst + kGold, kSpotPlateFirst + kRose,
                                                kSpotPlateFirst + kTeal, kInkPlateFirst + 0};
    EXPECT_EQ(plates[0], expected) << "the picture's colour, then its ink that prints";
}

// An EPS graphic whose file names the spot colour Teal in its comments (and a colour the
// publication does not have), painting Teal beside process magenta, 72 points square.
std::int16_t g_tealEpsData = -1;
void TealEps(SEGMENT* seg)
{
    // The test must have created the data list by the time this runs, since its id is copied into
    // the object here.
    Place<216, 216>(seg);
    SetSegKind(seg, kSegKindBuiltInGraphic);
    seg->builtIn.dataListId = g_tealEpsData;
    seg->builtIn.word52 = -1;
}

// The colours an EPS graphic names in its own comments get their plates, and on each plate
// its custom colour prints as the plate's ink: on its own plate, knocking out the others.
TEST_F(PlateScanTest, AnEpsGraphicsOwnCustomColoursGetTheirPlates)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("lc-platescan-" + std::to_string(::getpid()) + ".eps");
    // The file uses the surrounding job's custom colour operators if they are defined, and
    // otherwise defines its own, which multiply the CMYK by the tint and paint that. The left half
    // is Teal and the right half magenta, so each plate has one inked and one empty half to check.
    const std::string eps =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
        "%%DocumentCustomColors: (Teal)\n%%+ (Nowhere)\n%%CMYKCustomColor: 1 0 0 0 (Teal)\n"
        "%%EndComments\n"
        "/findcmykcustomcolor where {pop} {/findcmykcustomcolor {5 array astore} def} ifelse\n"
        "/setcustomcolor where {pop} {/setcustomcolor {exch aload pop pop 4 {4 index mul 4 1 "
        "roll} repeat 5 -1 roll pop setcmykcolor} def} ifelse\n"
        "1 0 0 0 (Teal) findcmykcustomcolor 1 setcustomcolor 0 0 50 100 rectfill\n"
        "0 1 0 0 setcmykcolor 50 0 50 100 rectfill showpage\n%%EOF\n";
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before anything reads it.
    std::ofstream(file, std::ios::binary) << eps;
    const std::vector<std::uint8_t> head =
        pstest::EpsHead(file.string(), 0, 0, 100, 100, static_cast<std::uint32_t>(eps.size()));
    PubFixture& pub = f.Fonts().Pub();
    HSTORELIST data = 0;
    ASSERT_EQ(FSNewList(pub.Store(), 29, &g_tealEpsData), lc::kNoErr);
    ASSERT_EQ(FSOpenList(pub.Store(), g_tealEpsData, 1, &data), lc::kNoErr);
    ASSERT_EQ(FSInsertBytes(data, -2, static_cast<std::uint32_t>(head.size()), 0, head.data()),
              lc::kNoErr);
    ASSERT_EQ(FSCloseList(data), lc::kNoErr);
    pub.AddObject(f.PageList(0), kSegKindBuiltInGraphic, &TealEps);
    // Process plates are asked for as well, so that there are Magenta and Cyan plates on which to
    // check the knockout.
    for (int ink = 0; ink < 4; ++ink)
        record.outputFlags |= ProcessPlateBit(ink);
    // The colour list the names are looked up in: its records are the colour service's.
    std::int16_t colorsId = 0;
    HSTORELIST colors = 0;
    ASSERT_EQ(FSNewList(pub.Store(), 21, &colorsId), lc::kNoErr);
    ASSERT_EQ(FSOpenList(pub.Store(), colorsId, 1, &colors), lc::kNoErr);
    // Eight records make room for indexes up to kRose, which is 7. Their contents do not matter,
    // as ScanColor supplies the colours.
    ASSERT_EQ(FSInsertElements(colors, -2, 8, 0, nullptr), lc::kNoErr);
    CurrentPubChange()->colors = colors;
    // Cleans up on every way out of the test, including a failed ASSERT and the skip below. The
    // publication lets go of the list before it is closed.
    struct Restore {
        HSTORELIST list;
        ~Restore()
        {
            CurrentPubChange()->colors = 0;
            EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        }
    } restore{colors};

    PrintSheet sheet;
    sheet.page = sheet.lastPage = job.firstPage;
    const PrintSheet sheets[] = {sheet};
    std::vector<std::vector<std::int16_t>> plates;
    ASSERT_EQ(ScanSheetSpotPlates(job, sheets, &plates), lc::kNoErr);
    ASSERT_EQ(plates.size(), 1u);
    // The Teal box on this page has no strength and brings no plate, so this one can only come
    // from the name in the graphic's comments.
    EXPECT_NE(std::find(plates[0].begin(), plates[0].end(), kSpotPlateFirst + kTeal),
              plates[0].end());

    PrintJobReport report;
    ASSERT_EQ(PrintJob(&report), lc::kNoErr);
    const std::string text = out.text;
    // The graphic's file is deleted before the job is rendered, so the captured text has to carry
    // the artwork itself.
    std::filesystem::remove(file);
    EXPECT_EQ(pstest::LintDSC(text), "");
    const std::size_t trailer = text.find("%%Trailer");
    EXPECT_NE(text.find("(Teal)", trailer), std::string::npos) << text.substr(trailer);
    // Searched from the trailer on only, because the graphic's own comments, carried earlier in
    // the job, may name this colour. It must not be listed among the job's colours.
    EXPECT_EQ(text.find("Nowhere", trailer), std::string::npos);
    // The plates in the order printed, by their comments.
    std::vector<std::string> order;
    for (std::size_t at = text.find("%%PlateColor: "); at != std::string::npos;
         at = text.find("%%PlateColor: ", at + 1))
        order.push_back(text.substr(at + 14, text.find('\n', at) - at - 14));
    // Gives the plate's position in printing order, or order.size() when there is no such plate,
    // which is why the result is compared with the size before use.
    const auto plateOf = [&order](const char* name) {
        return static_cast<std::size_t>(std::find(order.begin(), order.end(), name) -
                                        order.begin());
    };
    ASSERT_LT(plateOf("Teal"), order.size()) << "a plate for the EPS graphic's colour";
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("lc-platescan-render-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string log;
    ASSERT_EQ(pstest::RunInterpreter(text,
                                     "ppmraw -r72 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile='" +
                                         (dir / "p%d.ppm").string() + "'",
                                     &log),
              0)
        << log;
    const auto at = [&dir](std::size_t plate, int x, int y) {
        pstest::Raster r;
        // Ghostscript numbers its output files from 1, while positions in the order start at 0.
        EXPECT_TRUE(pstest::ReadPPM((dir / ("p" + std::to_string(plate + 1) + ".ppm")).string(), &r));
        // The value for an image too narrow to hold the pixel is neither black nor white, so it
        // fails whichever colour is expected.
        return r.width > x ? r.At(x, y) : 0xBADu;
    };
    // The graphic's left half is Teal, its right half magenta.
    EXPECT_EQ(at(plateOf("Teal"), 234, 252), 0x000000u) << "Teal on its plate";
    EXPECT_EQ(at(plateOf("Teal"), 270, 252), 0xFFFFFFu) << "no magenta on it";
    EXPECT_EQ(at(plateOf("Magenta"), 270, 252), 0x000000u);
    EXPECT_EQ(at(plateOf("Magenta"), 234, 252), 0xFFFFFFu) << "Teal knocks magenta out";
    // Teal's CMYK values are pure cyan, so ink here would mean the colour had been split into
    // process inks instead of going to its own plate.
    EXPECT_EQ(at(plateOf("Cyan"), 234, 252), 0xFFFFFFu) << "Teal is no process cyan";
    std::filesystem::remove_all(dir);
}

}  // namespace
