/*
 * Covers the print record's life: made with defaults, stored in a publication and read back,
 * filled from a printer's PPD, then reconciled with what the printer can do. Two PPD texts, a
 * Level 3 colour laser and a Level 1 monochrome printer, are compiled by the tests that need a
 * printer. The stored tests work on a real store built by PubFixture, where a list id of -1 stands
 * for no list yet. The PPD defaults tests register service tables first, because applying a PPD
 * can switch the colour engine, whose state is kept in a variable the tests can read.
 */
#include "print/PrintRecord.h"

#include "print/tests/CompiledPPD.h"

#include "store/DefaultsRecord.h"
#include "store/services/ColorServices.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A colour laser: A4 by default with Letter, Legal and B5 beside it, custom sizes, duplex,
// a collating option and screens per process ink.
const char kLaser[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*LanguageLevel: \"3\"\n"
    "*PSVersion: \"(3010.107) 5\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: CMYK\n"
    "*TTRasterizer: Type42\n"
    "*LandscapeOrientation: Plus90\n"
    "*VariablePaperSize: True\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*DefaultPageSize: A4\n"
    "*PageSize Letter/US Letter: \"\"\n"
    "*PageSize A4/A4: \"\"\n"
    "*PageSize Legal/US Legal: \"\"\n"
    "*PageSize B5/JIS B5: \"\"\n"
    "*CloseUI: *PageSize\n"
    "*PaperDimension Letter: \"612 792\"\n"
    "*PaperDimension A4: \"595 842\"\n"
    "*PaperDimension Legal: \"612 1008\"\n"
    "*PaperDimension B5: \"516 729\"\n"
    "*ImageableArea Letter: \"18 18 594 774\"\n"
    "*ImageableArea A4: \"12.5 12 582.5 830\"\n"
    "*CustomPageSize True: \"pop pop pop pop pop\"\n"
    "*ParamCustomPageSize Width: 1 points 72 864\n"
    "*ParamCustomPageSize Height: 2 points 72 5000\n"
    "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
    "*OpenUI *Resolution/Resolution: PickOne\n"
    "*DefaultResolution: 1200dpi\n"
    "*Resolution 600dpi/600: \"\"\n"
    "*Resolution 1200dpi/1200: \"\"\n"
    "*CloseUI: *Resolution\n"
    "*OpenUI *InputSlot/Source: PickOne\n"
    "*DefaultInputSlot: Tray1\n"
    "*InputSlot Tray1/Tray 1: \"\"\n"
    "*InputSlot Tray2/Tray 2: \"\"\n"
    "*CloseUI: *InputSlot\n"
    "*OpenUI *Duplex/Two-sided: PickOne\n"
    "*DefaultDuplex: None\n"
    "*Duplex None/Off: \"\"\n"
    "*Duplex DuplexNoTumble/Long edge: \"\"\n"
    "*Duplex DuplexTumble/Short edge: \"\"\n"
    "*CloseUI: *Duplex\n"
    "*OpenUI *Collate/Collate: Boolean\n"
    "*DefaultCollate: True\n"
    "*Collate True/On: \"\"\n"
    "*Collate False/Off: \"\"\n"
    "*CloseUI: *Collate\n"
    "*OpenUI *OutputOrder/Order: PickOne\n"
    "*DefaultOutputOrder: Reverse\n"
    "*OutputOrder Normal/Normal: \"\"\n"
    "*OutputOrder Reverse/Reverse: \"\"\n"
    "*CloseUI: *OutputOrder\n"
    "*DefaultColorSep: ProcessBlack.100lpi.1200dpi/100 lpi / 1200 dpi\n"
    "*ColorSepScreenAngle ProcessCyan.100lpi.1200dpi/100 lpi: \"15\"\n"
    "*ColorSepScreenAngle ProcessMagenta.100lpi.1200dpi/100 lpi: \"75\"\n"
    "*ColorSepScreenAngle ProcessYellow.100lpi.1200dpi/100 lpi: \"0\"\n"
    "*ColorSepScreenAngle ProcessBlack.100lpi.1200dpi/100 lpi: \"45\"\n"
    "*ColorSepScreenFreq ProcessCyan.100lpi.1200dpi/100 lpi: \"100\"\n"
    "*ColorSepScreenFreq ProcessBlack.100lpi.1200dpi/100 lpi: \"100\"\n"
    "*ScreenFreq: \"85.0\"\n"
    "*ScreenAngle: \"37.0\"\n";

// An old monochrome printer: Level 1, letter only, no default page size, one tray.
const char kOld[] =
    "*PPD-Adobe: \"4.0\"\n"
    "*LanguageLevel: \"1\"\n"
    "*ColorDevice: False\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize/Media Size: PickOne\n"
    "*PageSize Executive/Executive: \"\"\n"
    "*PageSize Statement/Statement: \"\"\n"
    "*CloseUI: *PageSize\n"
    "*PaperDimension Executive: \"522 756\"\n"
    "*PaperDimension Statement: \"396 612\"\n"
    "*OpenUI *ManualFeed/Manual Feed: Boolean\n"
    "*DefaultManualFeed: True\n"
    "*ManualFeed True/On: \"\"\n"
    "*ManualFeed False/Off: \"\"\n"
    "*CloseUI: *ManualFeed\n";

// The range text comes out as "1-4". Tests that need other flags or ranges overwrite them
// afterwards.
PRINTREC NewRecord()
{
    PRINTREC record;
    DefaultPrintRecord({.firstPage = 1, .pageCount = 4}, &record);
    return record;
}

// Reads no further than the field's size, so a text that fills its field without a NUL still ends
// there.
std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

TEST(PrintRecordTest, ANewRecordHoldsTheDocumentedDefaults)
{
    // The last page is firstPage + pageCount - 1, so 3 and 10 give "3-12", and a single page gives
    // "1" rather than "1-1". The third case turns on stateBit2 and metric together and differs by
    // bit 0x8000 being clear and an overlap of 1134 instead of 1080.
    struct Case {
        PrintRecordBasis basis;
        const char* ranges;
        std::uint16_t jobFlags;
        std::int16_t overlap;
    } cases[] = {
        {{.firstPage = 1, .pageCount = 1}, "1", 0x840E, 1080},
        {{.firstPage = 3, .pageCount = 10}, "3-12", 0x840E, 1080},
        {{.firstPage = 1, .pageCount = 2, .stateBit2 = true, .metric = true}, "1-2", 0x040E, 1134},
    };
    for (const Case& c : cases) {
        PRINTREC record;
        // The fill makes a field that DefaultPrintRecord skips show up as 0xAA bytes. The checks
        // on ppdName and on the last reserved element rely on it.
        std::memset(&record, 0xAA, sizeof record);
        DefaultPrintRecord(c.basis, &record);
        // EXPECT_EQ takes its arguments by reference. Copying the 16-bit fields first avoids
        // forming references into the record; masked expressions such as the one on fileFlags are
        // values already.
        const std::uint16_t job = record.jobFlags, output = record.outputFlags;
        const std::int16_t copies = record.copies, thumbs = record.thumbnailsPerSheet,
                           overlap = record.tileOverlap, scale = record.scale,
                           features = record.featureListId;
        EXPECT_EQ(job, c.jobFlags) << c.ranges;
        EXPECT_EQ(output, 0x3F10);
        // Bit 0x1000 is masked out, so the test does not pin it to either state.
        EXPECT_EQ(record.fileFlags & 0xEFFF, 0x0010);
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(thumbs, 16);
        EXPECT_EQ(overlap, c.overlap);
        EXPECT_EQ(scale, 1000);
        EXPECT_EQ(features, -1);
        EXPECT_EQ(Text(record.pageRanges, 64), c.ranges);
        EXPECT_EQ(record.ppdName[0], 0);
        EXPECT_EQ(record.reserved516[7], 0);
    }
}

TEST(PrintRecordTest, TheRecordIsStoredOnceAndReadBack)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    DEFAULTSREC defaults{};
    // With -1 there is nothing to read, so the load succeeds and makes defaults from the basis:
    // first page 5 and two pages give "5-6".
    defaults.printListId = -1;
    PRINTREC record;
    ASSERT_EQ(LoadPrintRecord(pub.Store(), &defaults, {.firstPage = 5, .pageCount = 2}, &record),
              lc::kNoErr);
    EXPECT_EQ(Text(record.pageRanges, 64), "5-6");

    std::strcpy(record.paperName, "A4");
    record.copies = 3;
    ASSERT_EQ(SavePrintRecord(pub.Store(), &defaults, &record), lc::kNoErr);
    // The first save creates the list and writes its id back. The second save, with copies changed
    // to 4, has to keep that id.
    const std::int16_t id = defaults.printListId;
    ASSERT_NE(id, -1);
    record.copies = 4;
    ASSERT_EQ(SavePrintRecord(pub.Store(), &defaults, &record), lc::kNoErr);
    const std::int16_t again = defaults.printListId;
    EXPECT_EQ(again, id);

    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(pub.Store(), id, 0, &list), lc::kNoErr);
    // Two saves leave one element, so the second overwrote the first instead of adding to the
    // list.
    EXPECT_EQ(FSGetListElementCount(list), 1u);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);

    PRINTREC read;
    ASSERT_EQ(LoadPrintRecord(pub.Store(), &defaults, {}, &read), lc::kNoErr);
    // The empty basis has no influence here, because a stored record is read whole. The comparison
    // covers every byte, including the 4 copies of the second save.
    EXPECT_EQ(std::memcmp(&read, &record, sizeof read), 0);

    // A list id the store does not have: its code, and the defaults to work on.
    defaults.printListId = 999;
    EXPECT_NE(LoadPrintRecord(pub.Store(), &defaults, {.firstPage = 1, .pageCount = 1}, &read),
              lc::kNoErr);
    // The failed load still changes the output: read held "5-6" from the load before and now holds
    // the default for one page.
    EXPECT_EQ(Text(read.pageRanges, 64), "1");

    // Storing under such an id makes the record a list of its own, read back from then on.
    record.copies = 5;
    ASSERT_EQ(SavePrintRecord(pub.Store(), &defaults, &record), lc::kNoErr);
    const std::int16_t made = defaults.printListId;
    EXPECT_NE(made, 999);
    EXPECT_NE(made, -1);
    ASSERT_EQ(LoadPrintRecord(pub.Store(), &defaults, {}, &read), lc::kNoErr);
    EXPECT_EQ(std::memcmp(&read, &record, sizeof read), 0);
}

// Selections come back byte for byte, the longest keyword and choice a record holds included,
// and a new save replaces the old list.
TEST(PrintRecordTest, FeatureSelectionsAreStoredWholeAndReplaced)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    // The new elements start zeroed, and the fills below depend on it: they stop one byte short,
    // so the last byte remains as the NUL. The third element keeps an empty choice, which has to
    // survive storing too.
    std::vector<FEATURESEL> features(3);
    SetRecordText(features[0].keyword, "Duplex");
    SetRecordText(features[0].choice, "DuplexNoTumble");
    std::memset(features[1].keyword, 'K', sizeof features[1].keyword - 1);   // 39 characters
    std::memset(features[1].choice, 'C', sizeof features[1].choice - 1);     // 63 characters
    SetRecordText(features[2].keyword, "InputSlot");

    std::int16_t id = -1;
    ASSERT_EQ(SaveFeatureSelections(pub.Store(), &id, features), lc::kNoErr);
    ASSERT_NE(id, -1);
    std::vector<FEATURESEL> read;
    ASSERT_EQ(LoadFeatureSelections(pub.Store(), id, &read), lc::kNoErr);
    ASSERT_EQ(read.size(), features.size());
    EXPECT_EQ(std::memcmp(read.data(), features.data(), features.size() * sizeof(FEATURESEL)), 0);

    const std::int16_t first = id;
    features.resize(1);
    ASSERT_EQ(SaveFeatureSelections(pub.Store(), &id, features), lc::kNoErr);
    HSTORELIST gone = 0;
    // The store may give the new list the id of the old one. The old id has to be dead only when
    // the two differ.
    if (id != first) {
        EXPECT_NE(FSOpenList(pub.Store(), first, 0, &gone), lc::kNoErr);
    }
    ASSERT_EQ(LoadFeatureSelections(pub.Store(), id, &read), lc::kNoErr);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(Text(read[0].choice, 64), "DuplexNoTumble");

    // Nothing to keep: no list.
    ASSERT_EQ(SaveFeatureSelections(pub.Store(), &id, {}), lc::kNoErr);
    EXPECT_EQ(id, -1);
    // Loading with -1 is no error. It has to empty the vector as well, which still holds one
    // element from the load before.
    ASSERT_EQ(LoadFeatureSelections(pub.Store(), id, &read), lc::kNoErr);
    EXPECT_TRUE(read.empty());
}

// The colour engine's state as the colour table keeps it.
std::int16_t g_engineOn = 1;

// Gives each test registered services and a colour engine that is on. The two colour functions
// capture nothing and reach the engine's state through g_engineOn, so a test can see whether
// ApplyPPDDefaults switched it.
class PrintDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The quiet tables go in first and the adapted colour table after them, so that calls on
        // the engine reach g_engineOn.
        servicetest::RegisterQuietServices();
        ColorServices color = servicetest::QuietColor();
        color.getCmsState = [](std::int16_t* on) {
            *on = g_engineOn;
            return lc::kNoErr;
        };
        color.setCmsState = [](std::int16_t on) {
            g_engineOn = on;
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(color), lc::kNoErr);
        // The variable outlives a test. Without this reset, the Level 1 test would leave the
        // engine off for whichever test runs next.
        g_engineOn = 1;
    }
    // The registry is shared by the whole process, so the tables are taken out before another test
    // registers its own.
    void TearDown() override { UnregisterAllServices(); }
};

TEST_F(PrintDefaultsTest, ThePaperFollowsThePublicationsPageSize)
{
    struct Case {
        const char* ppd;
        std::uint16_t kind;
        const char* paper;
        // Sizes are in twips, 20 to the point: A4's 595 by 842 points become 11900 by 16840, and
        // Statement's 396 by 612 become 7920 by 12240.
        std::uint16_t width, height;
    } cases[] = {
        {kLaser, 4, "A4", 11900, 16840},       // the default holds the candidate
        {kLaser, 0, "Letter", 12240, 15840},   // the candidate is a choice
        {kLaser, 1, "Legal", 12240, 20160},
        {kLaser, 9, "B5", 10320, 14580},       // no ISOB5: B5
        {kLaser, 2, "A4", 11900, 16840},       // no Tabloid: the default
        {kOld, 0, "Statement", 7920, 12240},   // no default, no candidate: the last paper
    };
    for (const Case& c : cases) {
        // The PPD is compiled anew for each case, and a compile error ends the test before the
        // view is used.
        Compiled ppd(c.ppd);
        ASSERT_EQ(ppd.err, lc::kNoErr);
        PRINTREC record = NewRecord();
        PRINTERCAPS caps;
        ASSERT_EQ(ApplyPPDDefaults(ppd.view, {.pageSizeKind = c.kind}, &record, &caps), lc::kNoErr)
            << c.paper;
        EXPECT_EQ(Text(record.paperName, 64), c.paper) << c.kind;
        EXPECT_EQ(caps.paperWidth, c.width) << c.paper;
        EXPECT_EQ(caps.paperHeight, c.height) << c.paper;
    }
}

TEST_F(PrintDefaultsTest, TheLaserGivesItsCapabilitiesScreensAndSlot)
{
    Compiled ppd(kLaser);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    PRINTREC record = NewRecord();
    // The width comes down to the PPD's maximum, 864 * 20 = 17280 twips. The offset of 50000 below
    // is treated differently: it is not cut to a maximum but set to 0.
    record.customWidth = 30000;    // above 864 points
    record.customHeight = 20000;
    record.customHeightOffset = 50000;
    PRINTERCAPS caps;
    ASSERT_EQ(ApplyPPDDefaults(ppd.view, {.pageSizeKind = 4}, &record, &caps), lc::kNoErr);
    // "3" is Level 2 and above: the colour engine is left as it is.
    EXPECT_EQ(caps.capFlags, kCapCustomPage | kCapColor | kCapCopies | kCapCollate |
                                 kCapOption200 | kCapPlus90 | kCapLevel2 | kCapType42 |
                                 kCapSeparations);
    EXPECT_EQ(g_engineOn, 1);
    // The PPD's "(3010.107) 5" is split in two: the number in parentheses is the version and the
    // one after it the revision.
    EXPECT_DOUBLE_EQ(caps.psVersion, 3010.107);
    EXPECT_EQ(caps.psRevision, 5);
    // The area is the PPD's "12.5 12 582.5 830" times 20, half points included: 12.5 gives 250 and
    // 582.5 gives 11650. PPD coordinates grow upwards from the lower edge, so the top, 16600, is
    // greater than the bottom, 240.
    EXPECT_EQ(caps.areaLeft, 250);
    EXPECT_EQ(caps.areaTop, 16600);
    EXPECT_EQ(caps.areaRight, 11650);
    EXPECT_EQ(caps.areaBottom, 240);
    EXPECT_EQ(caps.maxCustomWidth, 17280);
    EXPECT_EQ(caps.maxCustomHeight, kPaperMaxTwips);   // 5000 points is past the limit
    // The PPD gives the width offset a range of 0 to 0 and does not declare a height offset at
    // all; both maximums still come out as kOffsetMaxTwips.
    EXPECT_EQ(caps.maxCustomWidthOffset, kOffsetMaxTwips);
    EXPECT_EQ(caps.maxCustomHeightOffset, kOffsetMaxTwips);
    const std::uint16_t width = record.customWidth, offset = record.customHeightOffset;
    EXPECT_EQ(width, 17280);
    EXPECT_EQ(offset, 0);
    const std::int16_t resolution = record.resolution;
    // The number is taken from the front of the default choice "1200dpi".
    EXPECT_EQ(resolution, 1200);
    EXPECT_EQ(Text(record.inputSlot, 64), "Tray1");
    // This is the default separation name, "ProcessBlack.100lpi.1200dpi", without its ink name and
    // without the translation after the slash. Put behind another ink's name, it gives the key for
    // that ink's angle and ruling.
    EXPECT_EQ(Text(record.screenSetSuffix, 64), ".100lpi.1200dpi");
    // Index 0 is cyan and index 3 black, going by the PPD's angles of 15 and 45.
    EXPECT_EQ(Text(record.inkAngle[0], 10), "15");
    EXPECT_EQ(Text(record.inkAngle[3], 10), "45");
    EXPECT_EQ(Text(record.inkRuling[0], 10), "100");
    EXPECT_EQ(Text(record.inkRuling[1], 10), "60.0");   // no choice of its own
    EXPECT_EQ(Text(record.defaultRuling, 10), "85.0");
    EXPECT_EQ(Text(record.defaultAngle, 10), "37.0");
    // The flag marks a record whose printer options were read. The test of a paper without a
    // dimension checks that a failed call leaves it off.
    EXPECT_TRUE(record.fileFlags & kFileOptionsRead);
}

TEST_F(PrintDefaultsTest, ALevelOnePrinterSwitchesTheColourEngineOff)
{
    Compiled ppd(kOld);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    PRINTREC record = NewRecord();
    PRINTERCAPS caps;
    ASSERT_EQ(ApplyPPDDefaults(ppd.view, {}, &record, &caps), lc::kNoErr);
    // SetUp turned the engine on, so 0 here can only come from ApplyPPDDefaults handling the Level
    // 1 printer. ColourEngineWasOnForLevel1 then reports the state before the switch.
    EXPECT_EQ(g_engineOn, 0);
    EXPECT_TRUE(ColourEngineWasOnForLevel1());
    EXPECT_EQ(caps.capFlags & (kCapLevel2 | kCapColor | kCapSeparations | kCapCustomPage), 0u);
    // Manual feed by default: the flag and the slot text; the capability with it.
    EXPECT_TRUE(record.colorFlags & kColorManualFeed);
    EXPECT_TRUE(caps.capFlags & kCapManualFeed);
    // The test asks just for some text in the slot; its wording is left open.
    EXPECT_NE(record.inputSlot[0], 0);
    const std::int16_t resolution = record.resolution;
    EXPECT_EQ(resolution, 300);
    // Without an imageable area the whole sheet prints.
    EXPECT_EQ(caps.areaRight, static_cast<std::int16_t>(caps.paperWidth));
    // This PPD has no PSVersion line, so 23.0 is the value used in its place.
    EXPECT_DOUBLE_EQ(caps.psVersion, 23.0);
}

TEST_F(PrintDefaultsTest, TheOutputFileIsNamedForTheFirstPagePrinted)
{
    Compiled ppd(kLaser);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    struct Case {
        // Added to kFileToFile, 2 gives a numbered .eps name and 4 a .sep name; with neither the
        // name ends in .ps. The range text counts only while kJobAllPages is clear, so "3-5, 8"
        // starts at page 3. Reverse order starts at the last page, 1 + 12 - 1 = 12.
        std::uint16_t fileFlags, jobFlags;
        const char* ranges;
        const char* name;
    } cases[] = {
        {kFileToFile | 2, 0, "3-5, 8", "Broch_03.eps"},
        {kFileToFile | 2, kJobAllPages, "", "Broch_01.eps"},
        {kFileToFile | 2, kJobAllPages | kJobReverse, "", "Broch_12.eps"},
        {kFileToFile | 4, kJobAllPages, "", "Brochure.sep"},
        {kFileToFile, 0, "3-5", "Brochure.ps"},
    };
    for (const Case& c : cases) {
        PRINTREC record = NewRecord();
        record.fileFlags = c.fileFlags;
        record.jobFlags = c.jobFlags;
        // Replaces the "1-4" that NewRecord put there; the new text must fit the field.
        std::strcpy(record.pageRanges, c.ranges);
        PRINTERCAPS caps;
        ASSERT_EQ(ApplyPPDDefaults(ppd.view,
                                   {.fileBase = "Brochure", .firstPage = 1, .pageCount = 12},
                                   &record, &caps),
                  lc::kNoErr);
        // The number has the two digits of page 12, even for page 3, which leaves 12 - 4 - 1 - 2 =
        // 5 bytes of the base: "Broch".
        EXPECT_STREQ(caps.outputFile.path, c.name) << c.ranges;
    }
}

TEST_F(PrintDefaultsTest, APaperWithoutDimensionIsAnError)
{
    // The default paper Odd is a valid choice, but no PaperDimension line gives its size.
    // ApplyPPDDefaults then returns kErrPPDNoPaper instead of going on with a sheet of unknown
    // size.
    Compiled ppd("*PPD-Adobe: \"4.3\"\n"
                 "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Odd\n"
                 "*PageSize Odd: \"\"\n*CloseUI: *PageSize\n");
    ASSERT_EQ(ppd.err, lc::kNoErr);
    PRINTREC record = NewRecord();
    PRINTERCAPS caps;
    EXPECT_EQ(ApplyPPDDefaults(ppd.view, {}, &record, &caps), kErrPPDNoPaper);
    EXPECT_FALSE(record.fileFlags & kFileOptionsRead);
}

// Builds a selection from zeroed fields. Keyword and choice must fit in 39 and 63 characters, as
// strcpy does not check.
FEATURESEL Feature(const char* keyword, const char* choice)
{
    FEATURESEL f{};
    std::strcpy(f.keyword, keyword);
    std::strcpy(f.choice, choice);
    return f;
}

TEST(ReconcileTest, StoredDuplexChoicesSetDuplexAndTumble)
{
    Compiled ppd(kLaser);
    ASSERT_EQ(ppd.err, lc::kNoErr);
    struct Case {
        const char* choice;
        std::uint16_t flags;
    } cases[] = {{"None", 0}, {"", 0}, {"DuplexNoTumble", kJobDuplex},
                 {"DuplexTumble", kJobDuplex | kJobTumble}};
    for (const Case& c : cases) {
        PRINTREC record = NewRecord();
        // Both bits start set, so the "None" and empty choices prove that reconciling clears them,
        // not merely that it sets nothing.
        record.jobFlags = kJobPostScript | kJobDuplex | kJobTumble;
        PRINTERCAPS caps{};
        // The Resolution selection rides along in each case to show that a stored choice wins over
        // the PPD's default of 1200dpi.
        const FEATURESEL features[] = {Feature("Resolution", "600dpi"), Feature("Duplex", c.choice)};
        ReconcilePrintRecord(ppd.view, features, 0, &record, &caps);
        EXPECT_EQ(record.jobFlags & (kJobDuplex | kJobTumble), c.flags) << c.choice;
        const std::int16_t resolution = record.resolution;
        EXPECT_EQ(resolution, 600);
    }
}

TEST(ReconcileTest, FileModesTwoAndFourPrintOnePlainPageImage)
{
    for (const std::uint16_t mode : {2, 4}) {
        PRINTREC record = NewRecord();
        // Neither the odd nor the even bit is set here, yet both are expected below, which makes
        // the job print every page.
        record.jobFlags = kJobPostScript | kJobTiling | kJobThumbnails;
        record.outputFlags = 0x003F;   // composite, its option, the four page options
        record.fileFlags = static_cast<std::uint16_t>(kFileToFile | mode);
        record.copies = 5;
        record.scale = 500;
        PRINTERCAPS caps{};
        // The capability is on at the start, so finding it off afterwards shows that these modes
        // withdraw it from the printer's capabilities as well as changing the record.
        caps.capFlags = kCapOption40;
        // An empty PPD view and no selections are accepted. What changes here comes from the file
        // mode, not from a printer.
        ReconcilePrintRecord({}, {}, 0, &record, &caps);
        const std::int16_t copies = record.copies, scale = record.scale;
        EXPECT_EQ(copies, 1);
        EXPECT_EQ(scale, 1000);
        EXPECT_EQ(record.jobFlags & (kJobTiling | kJobThumbnails), 0);
        EXPECT_EQ(record.jobFlags & (kJobOddPages | kJobEvenPages), kJobOddPages | kJobEvenPages);
        EXPECT_TRUE(record.outputFlags & kOutputComposite);
        EXPECT_EQ(record.outputFlags & kOutputPageOptions, 0);
        EXPECT_EQ(caps.capFlags & kCapOption40, 0u);
        // The two modes part here: the composite option survives in mode 2 and is cleared in mode
        // 4, while kColorOption10 ends up set in mode 4 alone.
        EXPECT_EQ(record.outputFlags & kOutputCompositeOption, mode == 2 ? kOutputCompositeOption : 0);
        EXPECT_EQ((record.colorFlags & kColorOption10) != 0, mode == 4);
    }
}

TEST(ReconcileTest, WhatThePrinterCannotDoIsCleared)
{
    PRINTREC record = NewRecord();
    record.jobFlags = kJobDuplex | kJobTumble | kJobTiling;
    record.colorFlags = kColorManualFeed | kColorCustomPaper;
    record.tileOverlap = 9000;
    // Zeroed capabilities describe a printer without duplex, manual feed or custom paper, so the
    // record's requests for them have to go. The paper size is filled in because the overlap limit
    // is worked out from it.
    PRINTERCAPS caps{};
    caps.paperWidth = 12240;
    caps.paperHeight = 15840;
    ReconcilePrintRecord({}, {}, 0xFFFF, &record, &caps);
    EXPECT_EQ(record.jobFlags & (kJobDuplex | kJobTumble), 0);
    EXPECT_EQ(record.colorFlags & (kColorManualFeed | kColorCustomPaper), 0);
    const std::int16_t overlap = record.tileOverlap;
    // The sheet is 12240 by 15840, so the limit is 12240 / 2 = 6120 and the 9000 asked for is cut
    // to it.
    EXPECT_EQ(overlap, 6120);   // half the narrower side
    EXPECT_EQ(record.jobFlags & (kJobBookList | kJobOption400), kJobOption400);
}

}  // namespace
