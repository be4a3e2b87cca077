// The paper page: the lists it shows for a printer's papers and sources, the record's paper
// and source through the page and back, the fit scale it shows against the job's, and the
// page worked from the Print dialog with the controls the state rows enable.
#include "dialogs/PrintPaperPage.h"

#include "dialogs/CustomPaperDialog.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/PrintFeaturesPage.h"
#include "print/tests/CompiledPPD.h"
#include "dialogs/TilingPreview.h"
#include "print/PrintJob.h"

#include "app/framework/tests/DialogFixture.h"
#include "foundation/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

PaperSize Paper(const char* name, const char* label, std::uint16_t w, std::uint16_t h)
{
    PaperSize paper;
    paper.name = name;
    paper.label = label;
    paper.width = w;
    paper.height = h;
    // Quarter-inch margins: left, top, right, bottom from the lower-left corner.
    paper.area[0] = 360;
    paper.area[1] = static_cast<std::int16_t>(h - 360);
    paper.area[2] = static_cast<std::int16_t>(w - 360);
    paper.area[3] = 360;
    return paper;
}

PaperPageSetup Sheets(std::uint32_t capFlags = 0)
{
    PaperPageSetup setup;
    setup.papers = {Paper("Letter", "US Letter", 12240, 15840), Paper("A4", "A4", 11906, 16838),
                    Paper("Tabloid", "Tabloid", 15840, 24480)};
    setup.sources = {{"Upper", "Upper tray"}, {"Lower", "Lower tray"}};
    setup.capFlags = capFlags;
    return setup;
}

PRINTREC Record(const char* paper, const char* slot = "")
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    record.scale = 1000;
    SetRecordText(record.paperName, paper);
    SetRecordText(record.inputSlot, slot);
    return record;
}

class PaperPageTest : public DialogFixture {};

TEST_F(PaperPageTest, ListsHoldCustomAndManualItemsAndThePrinterWithoutSlotsOneSource)
{
    PaperPageSetup setup = Sheets(kCapCustomPage | kCapManualFeed);
    const std::vector<std::string> papers = PaperItems(setup);
    ASSERT_EQ(papers.size(), 4u);
    EXPECT_EQ(papers[1], "US Letter");
    const std::vector<std::string> sources = SourceItems(setup);
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0], "Upper tray");
    EXPECT_NE(sources[2], "");          // the manual feed item
    setup.sources.clear();
    setup.capFlags = 0;
    ASSERT_EQ(SourceItems(setup).size(), 1u);
    // The one source of a printer without slots is stored as its text.
    PRINTREC record = Record("A4", "Upper");
    PRINTERCAPS caps;
    std::int16_t reason = 0;
    ASSERT_EQ(StorePaperValues(LoadPaperValues(record, setup, lc::kUnitPicas), setup,
                               lc::kUnitPicas, &record, &caps, &reason), 0);
    EXPECT_EQ(std::string(record.inputSlot), SourceItems(setup)[0]);
}

TEST(PaperPageValuesTest, TheRecordsPaperAndSourceThroughThePageAndBack)
{
    struct Case {
        std::uint32_t caps;
        const char* paper;
        bool customPaper;
        int shown;
    };
    const Case cases[] = {
        {0, "A4", false, 1},
        {0, "Nothing", false, 0},
        {kCapCustomPage, "A4", false, 2},
        {kCapCustomPage, "Nothing", false, 1},
        {kCapCustomPage, "A4", true, 0},
        {0, "A4", true, 1},            // a custom paper the printer cannot take shows the name
    };
    for (const Case& c : cases) {
        const PaperPageSetup setup = Sheets(c.caps);
        PRINTREC record = Record(c.paper, "Lower");
        if (c.customPaper)
            record.colorFlags |= kColorCustomPaper;
        const PaperPageValues v = LoadPaperValues(record, setup, lc::kUnitPicas);
        EXPECT_EQ(v.paper, c.shown) << c.paper << " " << c.caps;
        EXPECT_EQ(v.source, 1);
    }

    // Choosing Tabloid and the upper tray stores their names and the sheet into the caps.
    const PaperPageSetup setup = Sheets(kCapCustomPage | kCapManualFeed);
    PRINTREC record = Record("A4", "Lower");
    PaperPageValues v = LoadPaperValues(record, setup, lc::kUnitPicas);
    v.paper = 3;
    v.source = 0;
    PRINTERCAPS caps;
    std::int16_t reason = 0;
    ASSERT_EQ(StorePaperValues(v, setup, lc::kUnitPicas, &record, &caps, &reason), 0);
    EXPECT_STREQ(record.paperName, "Tabloid");
    EXPECT_STREQ(record.inputSlot, "Upper");
    EXPECT_EQ(record.colorFlags & (kColorCustomPaper | kColorManualFeed), 0);
    const std::uint16_t width = caps.paperWidth;
    const std::int16_t right = caps.areaRight;
    EXPECT_EQ(width, 15840);
    EXPECT_EQ(right, 15840 - 360);
    // The manual feed item sets the record's manual feed and keeps its slot.
    v.source = 2;
    ASSERT_EQ(StorePaperValues(v, setup, lc::kUnitPicas, &record, &caps, &reason), 0);
    EXPECT_NE(record.colorFlags & kColorManualFeed, 0);
    EXPECT_STREQ(record.inputSlot, "Upper");
    // The custom item: the record's custom paper.
    v.paper = 0;
    ASSERT_EQ(StorePaperValues(v, setup, lc::kUnitPicas, &record, &caps, &reason), 0);
    EXPECT_NE(record.colorFlags & kColorCustomPaper, 0);
    EXPECT_STREQ(record.paperName, "Tabloid");
}

TEST(PaperPageValuesTest, RefusedEntriesLeaveRecordAndCapsAlone)
{
    const PaperPageSetup setup = Sheets();
    const PRINTREC before = Record("Letter");
    struct Case {
        int paper, source;
        bool thumbnails;
        const char* count;
        bool tiling;
        const char* overlap;
        int item;
    };
    // The overlap is checked against the chosen sheet: half of Letter's width is 6120 twips
    // (25p6), half of Tabloid's 7920 (33p).
    const Case cases[] = {
        {5, 0, false, "1", false, "0", kPaperItemSize},
        {0, 2, false, "1", false, "0", kPaperItemSource},
        {0, 0, true, "16a", false, "0", kPaperItemThumbnailCount},
        {0, 0, true, "1001", false, "0", kPaperItemThumbnailCount},
        {0, 0, false, "1", true, "30p", kPaperItemOverlap},
        {2, 0, false, "1", true, "30p", 0},
        {0, 0, true, " 16 ", false, "0", 0},
    };
    for (const Case& c : cases) {
        PRINTREC record = before;
        PRINTERCAPS caps;
        const PRINTERCAPS capsBefore = caps;
        PaperPageValues v = LoadPaperValues(record, setup, lc::kUnitPicas);
        v.paper = c.paper;
        v.source = c.source;
        v.options.thumbnails = c.thumbnails;
        v.options.thumbnailCount = c.count;
        v.options.tiling = c.tiling;
        v.options.overlap = c.overlap;
        std::int16_t reason = 0;
        EXPECT_EQ(StorePaperValues(v, setup, lc::kUnitPicas, &record, &caps, &reason), c.item)
            << c.paper << " " << c.count << " " << c.overlap;
        if (c.item != 0) {
            EXPECT_NE(reason, 0);
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
            EXPECT_EQ(caps.paperWidth, capsBefore.paperWidth);
        }
    }
}

// The fit scale the page shows is the one the job prints with: the job's FitPageScale over
// the chosen paper's imageable area, with the marks' room when marks or page information print.
TEST(PaperPageValuesTest, TheFitScaleShownIsTheJobs)
{
    PaperPageSetup setup = Sheets();
    setup.pageWidth = 24480;
    setup.pageHeight = 15840;
    PaperPageValues v = LoadPaperValues(Record("Letter"), setup, lc::kUnitPicas);
    for (const bool marks : {false, true}) {
        for (const bool cjk : {false, true}) {
            v.options.marks = marks;
            v.options.marksCjk = cjk;
            const std::int16_t job = std::min(FitPageScale(12240 - 720, 24480, marks, cjk),
                                              FitPageScale(15840 - 720, 15840, marks, cjk));
            EXPECT_EQ(PaperFitScale(v, setup), job) << marks << cjk;
        }
    }
    EXPECT_LT(PaperFitScale(v, setup), 500);
    v.paper = 2;   // Tabloid holds a page of Letter's width whole without marks
    v.options.marks = false;
    setup.pageWidth = 12240;
    EXPECT_EQ(PaperFitScale(v, setup), 1000);
}

// The question before leaving: only a scaled page with marks or the page information that
// the job's fit scale says does not fit asks, spreads with question 7, else 37.
TEST(PaperPageValuesTest, APageTooLargeForItsPaperWithMarksAsksFirst)
{
    PaperPageSetup setup = Sheets();
    setup.pageWidth = 12240;
    setup.pageHeight = 15840;
    struct Case {
        const char* what;
        std::int16_t scale;
        bool marks, pageInfo, tiling, reduce, spreads;
        int query;
    } cases[] = {
        {"marks on a page that fits", 800, true, false, false, false, false, 0},
        {"marks at full size", 1000, true, false, false, false, false, kPaperFitQuery},
        {"page information, spreads", 1000, false, true, false, false, true, kPaperSpreadsFitQuery},
        {"no marks", 1000, false, false, false, false, false, 0},
        {"tiled", 1000, true, false, true, false, false, 0},
        {"reduced to fit", 1000, true, false, false, true, false, 0},
    };
    for (const Case& c : cases) {
        PRINTREC stored = Record("Letter");
        stored.scale = c.scale;
        if (c.spreads)
            stored.fileFlags |= kFileSpreads;
        PaperPageValues v = LoadPaperValues(stored, setup, lc::kUnitPicas);
        v.options.marks = c.marks;
        v.options.pageInfo = c.pageInfo;
        v.options.tiling = c.tiling;
        v.options.reduceToFit = c.reduce;
        EXPECT_EQ(PaperFitQuery(v, setup, stored), c.query) << c.what;
    }
}

// Spreads reduced to fit ask before a printer of more than 600 dpi takes a spread that does not
// fit the paper at full size (the spread's width, not the page's), marks or not.
TEST(PaperPageValuesTest, SpreadsReducedToFitAskAboveSixHundredDots)
{
    PaperPageSetup setup = Sheets();
    setup.pageWidth = 6120;
    setup.pageHeight = 7920;
    setup.spreadWidth = 12240;
    struct Case {
        const char* what;
        std::int16_t resolution;
        int paper;
        bool spreads;
        int query;
    } cases[] = {
        {"a Letter spread on Letter at 1200 dpi", 1200, 0, true, kPaperSpreadsFitQuery},
        {"the same at 600 dpi", 600, 0, true, 0},
        {"a single page at 1200 dpi", 1200, 0, false, 0},
        {"the spread on Tabloid", 1200, 2, true, 0},
    };
    for (const Case& c : cases) {
        PRINTREC stored = Record("Letter");
        stored.resolution = c.resolution;
        if (c.spreads)
            stored.fileFlags |= kFileSpreads;
        PaperPageValues v = LoadPaperValues(stored, setup, lc::kUnitPicas);
        v.paper = c.paper;
        v.options.reduceToFit = true;
        EXPECT_EQ(PaperFitQuery(v, setup, stored), c.query) << c.what;
    }
}

// The preview is fed the chosen sheet and its printable area, the spread with spreads, and the
// transverse turn of a custom sheet or of a paper named so.
TEST(PaperPageValuesTest, ThePreviewShowsTheChosenSheet)
{
    PaperPageSetup setup = Sheets(kCapCustomPage);
    setup.papers.push_back(Paper("A4.Transverse", "A4 turned", 16838, 11906));
    setup.spreadWidth = 24480;
    PRINTREC record = Record("A4");
    record.customWidth = 20000;
    record.customHeight = 30000;
    record.customTransverse = 1;
    PaperPageValues v = LoadPaperValues(record, setup, lc::kUnitPicas);
    ASSERT_EQ(v.paper, 2);
    TilingPreviewInput in = PaperPreviewInput(v, setup, record, lc::kUnitPicas, false);
    EXPECT_EQ(in.paperWidth, 11906);
    EXPECT_EQ(in.paperHeight, 16838);
    EXPECT_EQ(in.printable, (std::array<std::int32_t, 4>{360, 16838 - 360, 11906 - 360, 360}));
    EXPECT_FALSE(in.usePaperSize);
    EXPECT_FALSE(in.transverse);
    EXPECT_EQ(in.pageWidth, 12240);
    v.paper = 4;
    EXPECT_TRUE(PaperPreviewInput(v, setup, record, lc::kUnitPicas, true).transverse);
    v.paper = 0;   // the custom sheet
    record.fileFlags |= kFileSpreads;
    in = PaperPreviewInput(v, setup, record, lc::kUnitPicas, true);
    EXPECT_EQ(in.paperWidth, 20000);
    EXPECT_EQ(in.paperHeight, 30000);
    EXPECT_TRUE(in.transverse);
    EXPECT_EQ(in.pageWidth, 24480);
}

void Choose(HWND page, int item, int index)
{
    SendDlgItemMessageA(page, item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE),
                 static_cast<LPARAM>(GetDlgItem(page, item)));
    dialogtest::Pump();
}

bool Enabled(HWND page, int item) { return IsWindowEnabled(GetDlgItem(page, item)) != FALSE; }

// From the Print dialog: A4 and the lower tray chosen, tiling and thumbnails turned on and
// off with the controls they govern following, and Print hands the paper back.
TEST_F(PaperPageTest, ThePaperButtonOfThePrintDialogOpensThePage)
{
    PrintDialogData data;
    data.record = Record("Letter", "Upper");
    data.record.copies = 1;
    data.pageCount = 2;
    data.printers = {"File - FILE:"};
    data.paper = Sheets();
    std::vector<std::string> papers;
    struct Seen {
        bool overlapOff, overlapOn, scaleOn, scaleOffWithThumbnails, countOnWithThumbnails,
            radiosOffWithThumbnails, scaleBack, stylesOffWithoutMarks, stylesOnWithMarks;
    } seen{};
    std::string fit;
    Drive([&](HWND dialog) {
        Drive([&](HWND page) {
            for (int i = 0; i < 3; ++i) {
                char text[64] = {};
                SendDlgItemMessageA(page, kPaperItemSize, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                    reinterpret_cast<LPARAM>(text));
                papers.push_back(text);
            }
            seen.overlapOff = !Enabled(page, kPaperItemOverlap);
            Choose(page, kPaperItemTiling, 1);
            seen.overlapOn = Enabled(page, kPaperItemOverlap);
            Choose(page, kPaperItemTiling, 0);
            seen.scaleOn = Enabled(page, kPaperItemScale);
            Click(page, kPaperItemThumbnails);
            seen.scaleOffWithThumbnails = !Enabled(page, kPaperItemScale);
            seen.countOnWithThumbnails = Enabled(page, kPaperItemThumbnailCount);
            seen.radiosOffWithThumbnails =
                !Enabled(page, kPaperItemScaled) && !Enabled(page, kPaperItemReduce);
            Click(page, kPaperItemThumbnails);
            seen.scaleBack = Enabled(page, kPaperItemScale) && !Enabled(page, kPaperItemThumbnailCount);
            seen.stylesOffWithoutMarks = !Enabled(page, kPaperItemMarksCjk);
            Click(page, kPaperItemMarks);
            seen.stylesOnWithMarks = Enabled(page, kPaperItemMarksCjk) && Enabled(page, kPaperItemMarksPlain);
            Click(page, kPaperItemMarks);
            Choose(page, kPaperItemSize, 1);
            Choose(page, kPaperItemSource, 1);
            fit = ItemText(page, kPaperItemFitScale);
            Click(page, kPaperItemOK);
        });
        Click(dialog, kPrintItemPaper);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&data));
    EXPECT_EQ(papers, (std::vector<std::string>{"US Letter", "A4", "Tabloid"}));
    EXPECT_TRUE(seen.overlapOff);
    EXPECT_TRUE(seen.overlapOn);
    EXPECT_TRUE(seen.scaleOn);
    EXPECT_TRUE(seen.scaleOffWithThumbnails);
    EXPECT_TRUE(seen.countOnWithThumbnails);
    EXPECT_TRUE(seen.radiosOffWithThumbnails);
    EXPECT_TRUE(seen.scaleBack);
    EXPECT_TRUE(seen.stylesOffWithoutMarks);
    EXPECT_TRUE(seen.stylesOnWithMarks);
    // A4 less its margins takes the Letter page at the job's scale.
    EXPECT_EQ(FitPageScale(11906 - 720, 12240, false, false), 913);
    EXPECT_EQ(fit, "(91.3%)");
    EXPECT_STREQ(data.record.paperName, "A4");
    EXPECT_STREQ(data.record.inputSlot, "Lower");
    EXPECT_EQ(data.record.jobFlags & kJobThumbnails, 0);
    const std::uint16_t width = data.caps.paperWidth;
    EXPECT_EQ(width, 11906);
}

TEST_F(PaperPageTest, ABadThumbnailCountAlertsAndCancelKeepsTheRecord)
{
    PRINTREC record = Record("Letter");
    const PRINTREC before = record;
    PRINTERCAPS caps;
    const PaperPageSetup setup = Sheets();
    std::vector<std::string> alerts;
    bool stayedOpen = false;
    Drive([&](HWND page) {
        Click(page, kPaperItemThumbnails);
        SetDlgItemTextA(page, kPaperItemThumbnailCount, "0");
        NoteAlert(&alerts);
        Click(page, kPaperItemOK);
        stayedOpen = IsWindow(page) && IsWindowVisible(page);
        Choose(page, kPaperItemSize, 2);
        Click(page, kPaperItemCancel);
    });
    EXPECT_FALSE(RunPrintPaperPage(&record, &caps, setup, lc::kUnitPicas));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "8503:5206");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// The custom item opens the custom size dialog over the page's copy: OK on the page takes the
// sheet; a page too large for it with marks asks first, and No keeps the page open.
TEST_F(PaperPageTest, TheCustomItemOpensTheCustomSizeDialog)
{
    PRINTREC record = Record("Letter");
    PRINTERCAPS caps;
    caps.capFlags = kCapCustomPage;
    PaperPageSetup setup = Sheets(kCapCustomPage);
    setup.pageWidth = 12240;
    setup.pageHeight = 15840;
    int asked = 0;
    bool stayedOpen = false;
    Drive([&](HWND page) {
        Drive([&](HWND custom) {
            SetDlgItemTextA(custom, kCustomItemWidth, "8.5");
            SetDlgItemTextA(custom, kCustomItemHeight, "11");
            Click(custom, kCustomItemOK);
        });
        Choose(page, kPaperItemSize, 0);
        Click(page, kPaperItemMarks);
        lc::win::PushModalResponder(lc::win::ModalKind::MessageBox, [&](const lc::win::ModalCall&) {
            ++asked;
            return LRESULT{IDNO};
        });
        Click(page, kPaperItemOK);
        stayedOpen = IsWindow(page) && IsWindowVisible(page);
        Click(page, kPaperItemMarks);
        Click(page, kPaperItemOK);
    });
    ASSERT_TRUE(RunPrintPaperPage(&record, &caps, setup, lc::kUnitInches));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stayedOpen);
    const std::uint16_t width = record.customWidth, height = record.customHeight;
    EXPECT_EQ(width, 12240);
    EXPECT_EQ(height, 15840);
    EXPECT_NE(record.colorFlags & kColorCustomPaper, 0);
}

// A PageSize the description's constraints forbid with the options chosen on the features page
// is never the page's paper: the record's paper gives way to the first allowed one, picking it
// is not taken, and a value naming it is refused.
TEST_F(PaperPageTest, APaperTheChosenOptionsForbidIsNotTaken)
{
    const Compiled ppd("*PPD-Adobe: \"4.3\"\n*NickName: \"Forbids\"\n"
                       "*OpenUI *PageSize: PickOne\n*DefaultPageSize: Letter\n"
                       "*PageSize Letter: \"\"\n*PageSize A4: \"\"\n*PageSize Tabloid: \"\"\n*CloseUI: *PageSize\n"
                       "*OpenUI *Duplex: PickOne\n*DefaultDuplex: None\n"
                       "*Duplex None: \"\"\n*Duplex Long: \"\"\n*CloseUI: *Duplex\n"
                       "*UIConstraints: *Duplex Long *PageSize Tabloid\n"
                       "*UIConstraints: *PageSize Tabloid *Duplex Long\n"
                       "*UIConstraints: *Duplex Long *PageSize A4\n");
    ASSERT_EQ(ppd.err, lc::kNoErr);
    FEATURESEL duplex{};
    std::strcpy(duplex.keyword, "Duplex");
    std::strcpy(duplex.choice, "Long");
    EXPECT_TRUE(ForbiddenPageSizes(ppd.view, {}).empty());
    std::vector<std::string> forbidden = ForbiddenPageSizes(ppd.view, std::vector<FEATURESEL>{duplex});
    std::sort(forbidden.begin(), forbidden.end());
    EXPECT_EQ(forbidden, (std::vector<std::string>{"A4", "Tabloid"}));

    PaperPageSetup setup = Sheets();
    setup.forbidden = ForbiddenPageSizes(ppd.view, std::vector<FEATURESEL>{duplex});
    EXPECT_EQ(LoadPaperValues(Record("Tabloid"), setup, lc::kUnitInches).paper, 0);
    EXPECT_EQ(LoadPaperValues(Record("Tabloid"), Sheets(), lc::kUnitInches).paper, 2);
    PRINTREC record = Record("Letter");
    PRINTERCAPS caps;
    PaperPageValues values = LoadPaperValues(record, setup, lc::kUnitInches);
    values.paper = 1;
    std::int16_t reason = 0;
    EXPECT_EQ(StorePaperValues(values, setup, lc::kUnitInches, &record, &caps, &reason), kPaperItemSize);
    EXPECT_STREQ(record.paperName, "Letter");

    int shownAfterPick = -1;
    Drive([&](HWND page) {
        Choose(page, kPaperItemSize, 2);
        shownAfterPick = static_cast<int>(SendDlgItemMessageA(page, kPaperItemSize, CB_GETCURSEL, 0, 0));
        Click(page, kPaperItemOK);
    });
    ASSERT_TRUE(RunPrintPaperPage(&record, &caps, setup, lc::kUnitInches));
    EXPECT_EQ(shownAfterPick, 0);
    EXPECT_STREQ(record.paperName, "Letter");
}

}  // namespace

// A click on the preview shows the legend with the offset choice (not with tiling), another the
// picture again; the choice of the printable area is kept while the page is open.
TEST_F(PaperPageTest, TheLegendOfThePreviewOffersTheOffsetChoice)
{
    PRINTREC record = Record("Letter");
    PRINTERCAPS caps;
    const PaperPageSetup setup = Sheets();
    auto shown = [](HWND page) { return IsWindowVisible(GetDlgItem(page, kPaperItemUsePaper)) != FALSE; };
    bool atFirst = true, inLegend = false, tiled = true, back = true, printable = false;
    Drive([&](HWND page) {
        atFirst = shown(page);
        Click(page, kPaperItemPreview);
        inLegend = shown(page) && IsWindowVisible(GetDlgItem(page, kPaperItemUsePrintable));
        Click(page, kPaperItemUsePrintable);
        printable = IsDlgButtonChecked(page, kPaperItemUsePrintable) == BST_CHECKED &&
                    IsDlgButtonChecked(page, kPaperItemUsePaper) != BST_CHECKED;
        Choose(page, kPaperItemTiling, 1);
        tiled = shown(page);
        Choose(page, kPaperItemTiling, 0);
        Click(page, kPaperItemPreview);
        back = shown(page);
        Click(page, kPaperItemCancel);
    });
    EXPECT_FALSE(RunPrintPaperPage(&record, &caps, setup, lc::kUnitPicas));
    EXPECT_FALSE(atFirst);
    EXPECT_TRUE(inLegend);
    EXPECT_TRUE(printable);
    EXPECT_FALSE(tiled);
    EXPECT_FALSE(back);
}
