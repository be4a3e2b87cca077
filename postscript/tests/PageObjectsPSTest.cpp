#include "postscript/PageObjectsPS.h"

#include "postscript/PSChannel.h"
#include "postscript/PageDispatch.h"
#include "postscript/tests/PSJobFixture.h"
#include "postscript/tests/PSRender.h"

#include "compose/tests/ComposeFixture.h"
#include "print/PrintJob.h"
#include "store/Layers.h"
#include "store/NeutralServices.h"
#include "store/PageRecords.h"
#include "store/PageSwitching.h"
#include "store/PubContext.h"
#include "store/services/ColorServices.h"
#include "store/services/ViewServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::int16_t kRedIndex = 4;
constexpr std::int16_t kBlueIndex = 5;

// The page display's conversion through the current publication's view transform, as the
// screen has it (without the rounding terms).
void ViewPageToDevice(const ShortPoint* page, ShortPoint* device)
{
    const ViewTransform& t = CurrentPub().view;
    device->h = static_cast<std::int16_t>(page->h * t.numX / std::max<int>(t.denX, 1) + t.originX);
    device->v = static_cast<std::int16_t>(page->v * t.numY / std::max<int>(t.denY, 1) + t.originY);
}

class PageObjectsPSTest : public pstest::JobTest {
protected:
    // After the publication's fixture is built (it registers quiet tables of its own).
    void RegisterDisplay()
    {
        ColorServices colors = servicetest::QuietColor();
        colors.getColorRGB = &pstest::TestColorRGB;
        ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
        ViewServices view = NeutralView();
        view.enumSegmentPath = &pstest::RectanglePath;
        view.pageToDevicePoint = &ViewPageToDevice;
        view.pageToDeviceLengthY = [](std::int32_t length) {
            const ViewTransform& t = CurrentPub().view;
            return length * t.numY / std::max<int>(t.denY, 1);
        };
        ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    }
    // Letter pages whose top left corner is page point (0, 0).
    static void LetterPages()
    {
        CurrentPubChange change;
        change->settings.leftPage = ShortRect{0, 0, 12240, 15840};
        change->settings.rightPage = ShortRect{0, 0, 12240, 15840};
    }
    // A job of one sheet, publication page `page`, rendered.
    pstest::Raster PrintPage(std::int16_t page)
    {
        job.pageCount = 1;
        pageContent = [this, page] {
            PrintSheet sheet;
            sheet.page = page;
            sheet.lastPage = page;
            return WriteSheetPS(job, sheet);
        };
        const std::string text = Print();
        EXPECT_EQ(pstest::LintDSC(text), "");
        pstest::Raster r;
        std::string log;
        EXPECT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
        EXPECT_EQ(lc::ErrCode{0}, ReturnToPageBeforePrinting());
        return r;
    }
};

std::int32_t g_hiddenLayer = 0;

// A box filled solid in `color`, 72 points square from (x, y) points, shown.
template <int X, int Y, std::int16_t Color>
void Box(SEGMENT* seg)
{
    seg->flags |= kSegShown;
    seg->bounds = ShortRect{static_cast<std::int16_t>(X * 20), static_cast<std::int16_t>(Y * 20),
                            static_cast<std::int16_t>((X + 72) * 20),
                            static_cast<std::int16_t>((Y + 72) * 20)};
    seg->box.fill = 2;
    seg->attr4 = static_cast<std::uint16_t>(Color);
    seg->attr224 = 100;
}
void NonPrintingBox(SEGMENT* seg)
{
    Box<216, 216, kBlueIndex>(seg);
    seg->flags2 |= 0x0004;
}
void HiddenLayerBox(SEGMENT* seg)
{
    Box<72, 216, kBlueIndex>(seg);
    seg->layerKey = g_hiddenLayer;
}
void NotShownBox(SEGMENT* seg)
{
    Box<360, 72, kBlueIndex>(seg);
    seg->flags &= static_cast<std::uint16_t>(~kSegShown);
}

TEST_F(PageObjectsPSTest, MasterObjectsPrintOnEveryPageWhileHiddenAndNonPrintingOnesDoNot)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    PubFixture pub;
    ASSERT_EQ(pub.BuildPaged({.options = 0, .pages = 2}), lc::kNoErr);
    RegisterDisplay();
    const HSTORE store = pub.Store();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    // A hidden layer of its own.
    LAYERREC hidden{};
    std::strcpy(hidden.name, "Hidden");
    hidden.flags = 0;
    ASSERT_EQ(AddLayerRecord(store, ctx.layerListId, -2, &hidden, 0), lc::kNoErr);
    g_hiddenLayer = hidden.key;
    ASSERT_EQ(IsLayerShown(g_hiddenLayer), 0);
    // Both pages show the master's objects; the pages' master holds a red box.
    HSTORELIST pages = 0;
    ASSERT_EQ(FSOpenList(store, CurrentPub().settings.pageListId, 1, &pages), lc::kNoErr);
    std::int32_t masterId = 0;
    for (std::int32_t i = 0; i < 2; ++i) {
        auto* record = reinterpret_cast<PageRecord*>(FSLockElement(pages, i, 0));
        ASSERT_NE(record, nullptr);
        record->flags |= kPageMasterItemsShown;
        masterId = record->masterId;
        ASSERT_EQ(MarkListDirty(pages), lc::kNoErr);
        ASSERT_EQ(FSReleaseElement(pages), lc::kNoErr);
    }
    ASSERT_EQ(FSCloseList(pages), lc::kNoErr);
    std::size_t master = 0;
    while (master < pub.MasterIds().size() && pub.MasterIds()[master] != masterId)
        ++master;
    ASSERT_LT(master, pub.MasterIds().size());
    HSTORELIST masterList = 0;
    ASSERT_EQ(FSOpenList(store, pub.MasterObjectListIds()[master], 1, &masterList), lc::kNoErr);
    pub.AddObject(masterList, kSegKindBox, &Box<72, 72, kRedIndex>);
    ASSERT_EQ(FSCloseList(masterList), lc::kNoErr);
    // Page 1: a blue box, and blue boxes that must not print.
    HSTORELIST pageList = 0;
    ASSERT_EQ(FSOpenList(store, pub.PageObjectListIds()[0], 1, &pageList), lc::kNoErr);
    pub.AddObject(pageList, kSegKindBox, &Box<216, 72, kBlueIndex>);
    pub.AddObject(pageList, kSegKindBox, &NonPrintingBox);
    pub.AddObject(pageList, kSegKindBox, &HiddenLayerBox);
    pub.AddObject(pageList, kSegKindBox, &NotShownBox);
    // An object of a kind without a writer: a comment and its placeholder, and the page goes
    // on.
    pub.AddObject(pageList, kSegKindImage, &Box<432, 432, kBlueIndex>);
    ASSERT_EQ(FSCloseList(pageList), lc::kNoErr);
    ASSERT_EQ(OpenPageLists(2, 0, 0, 0, 0), lc::kNoErr);
    LetterPages();

    struct Probe {
        const char* what;
        int x, y;
        std::uint32_t page1, page2;
    };
    const Probe probes[] = {
        {"the master's red box", 108, 108, kRed, kRed},
        {"the page's blue box", 252, 108, kBlue, kWhite},
        {"the non-printing box", 252, 252, kWhite, kWhite},
        {"the box on the hidden layer", 108, 252, kWhite, kWhite},
        {"the box that is not shown", 396, 108, kWhite, kWhite},
        {"the placeholder's diagonals crossing", 468, 468, 0x7F7F7F, kWhite},
        {"inside the placeholder, off its lines", 450, 468, kWhite, kWhite},
    };
    const pstest::Raster page1 = PrintPage(1);
    EXPECT_NE(out.text.find("%%Unknown segment"), std::string::npos);
    const pstest::Raster page2 = PrintPage(2);
    ASSERT_EQ(page1.width, 612);
    ASSERT_EQ(page2.width, 612);
    for (const Probe& p : probes) {
        EXPECT_EQ(page1.At(p.x, p.y), p.page1) << p.what << " on page 1";
        EXPECT_EQ(page2.At(p.x, p.y), p.page2) << p.what << " on page 2";
    }
    EXPECT_EQ(CurrentPub().settings.currentPage, 2) << "back on the page it was on";

    // A job that asks for non-printing objects too prints that box.
    record.fileFlags |= kFilePrintNonPrinting;
    const pstest::Raster all = PrintPage(1);
    EXPECT_EQ(all.At(252, 252), kBlue) << "the non-printing box, asked for";
    EXPECT_EQ(all.At(108, 252), kWhite) << "a hidden layer stays hidden";
}

// A thumbnail sheet draws each page small in its cell, not an empty frame: two letter pages
// side by side, each at 40 % (the cell's 244.8 points across over the page's 612), centred.
TEST_F(PageObjectsPSTest, ThumbnailsShowEachPageSmallInItsCell)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    PubFixture pub;
    ASSERT_EQ(pub.BuildPaged({.options = 0, .pages = 2}), lc::kNoErr);
    RegisterDisplay();
    const HSTORE store = pub.Store();
    for (std::size_t i = 0; i < 2; ++i) {
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(store, pub.PageObjectListIds()[i], 1, &list), lc::kNoErr);
        if (i == 0)
            pub.AddObject(list, kSegKindBox, &Box<216, 72, kBlueIndex>);
        else
            pub.AddObject(list, kSegKindBox, &Box<72, 72, kRedIndex>);
        ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    }
    ASSERT_EQ(OpenPageLists(2, 0, 0, 0, 0), lc::kNoErr);
    LetterPages();
    record.jobFlags |= kJobThumbnails;
    job.pageCount = 1;
    pageContent = [this] {
        PrintSheet sheet;
        sheet.page = 1;
        sheet.lastPage = 2;
        sheet.tilesAcross = 2;
        sheet.tilesDown = 1;
        return WriteSheetPS(job, sheet);
    };
    const std::string text = Print();
    EXPECT_EQ(pstest::LintDSC(text), "");
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
    ASSERT_EQ(r.width, 612);
    EXPECT_EQ(lc::ErrCode{0}, ReturnToPageBeforePrinting());
    // Cell 1 from x = 30.6, cell 2 from x = 336.6, the pages' tops at y = 184.5 (from the
    // sheet's top): a page point (x, y) lands at (cell + 0.4 x, 184.5 + 0.4 y).
    EXPECT_EQ(r.At(131, 227), kBlue) << "page 1's box in the first cell";
    EXPECT_EQ(r.At(380, 227), kRed) << "page 2's box in the second cell";
    EXPECT_EQ(r.At(437, 227), kWhite) << "nothing of page 1 in the second cell";
    EXPECT_EQ(r.At(74, 227), kWhite) << "nothing of page 2 in the first cell";
}

// A text block's text lands inside the block in its colour, whatever the screen's view, and
// the screen's view is back afterwards.
TEST_F(PageObjectsPSTest, ATextBlockPrintsItsTextInsideItsBoundsInItsColour)
{
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    ComposeFixture f;
    ASSERT_EQ(f.Build(1), lc::kNoErr);
    RegisterDisplay();
    lc::TypeSpec red = f.Type(240);
    red.color = kRedIndex;
    red.tint = 100;
    ASSERT_EQ(f.Append("Printed text in red, filling the first lines of its block. "
                       "Printed text in red, filling the first lines of its block.\r",
                       red, ComposeFixture::Para()),
              lc::kNoErr);
    // The block from (144, 144) to (360, 432) points.
    const std::int32_t block = f.AddBlock(0, {2880, 2880, 7200, 8640});
    ASSERT_EQ(f.ComposeAll(), lc::kNoErr);
    const SEGMENT object = f.BlockObject(block);
    const HSTORELIST list = f.PageList(0);
    auto* stored = reinterpret_cast<SEGMENT*>(FSLockElement(list, FSIndexOfId(list, object.key), 0));
    ASSERT_NE(stored, nullptr);
    stored->flags |= kSegShown;
    ASSERT_EQ(MarkListDirty(list), lc::kNoErr);
    ASSERT_EQ(FSReleaseElement(list), lc::kNoErr);
    ASSERT_EQ(CurrentPub().pageObjects, list);
    LetterPages();
    // The screen shows the page at 50 % scrolled away from the page's corner.
    ViewTransform screen{};
    screen.numX = screen.numY = 1;
    screen.denX = screen.denY = 2;
    screen.halfDenX = screen.halfDenY = 1;
    screen.originX = 300;
    screen.originY = 200;
    CurrentPubChange()->view = screen;

    job.pageCount = 1;
    pageContent = [this] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        if (err == lc::kNoErr)
            err = WritePageListsPS(&record);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    };
    const std::string text = Print();
    const ViewTransform after = CurrentPub().view;
    EXPECT_EQ(std::memcmp(&after, &screen, sizeof screen), 0) << "the screen's view is back";
    EXPECT_NE(text.find("awidthshow"), std::string::npos);
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
    int inside = 0, outside = 0, other = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const std::uint32_t c = r.At(x, y);
            if (c == kWhite)
                continue;
            const bool reddish = (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) < 0xC0;
            const bool inBlock = x >= 144 && x < 360 && y >= 144 && y < 432;
            inside += inBlock && reddish;
            outside += !inBlock;
            other += inBlock && !reddish && (c & 0xFF) < 0xC0 && ((c >> 8) & 0xFF) < 0x40;
        }
    EXPECT_GT(inside, 200) << "red ink inside the block";
    EXPECT_EQ(outside, 0) << "no ink outside the block";
    EXPECT_EQ(other, 0) << "no ink in another colour";
}

// The colours of the list as output has them: a spot colour that is a tint and overprints,
// black, the paper.
lc::ErrCode TestOutputColor(std::int16_t index, OutputColor* out)
{
    OutputColor c{};
    c.tint = 0xFFFF;
    switch (index) {
    case 6:
        std::strcpy(c.name, "Warm (red)");
        c.cmyk[1] = c.cmyk[2] = 0xFFFF;
        c.tint = 0x8000;
        c.overprint = 1;
        break;
    case 3:
        std::strcpy(c.name, "Black");
        c.cmyk[3] = 0xFFFF;
        c.process = 1;
        break;
    case 2:
        std::strcpy(c.name, "Paper");
        c.paper = 1;
        c.tint = 0;
        break;
    default: return lc::kErrRefused;
    }
    *out = c;
    return lc::kNoErr;
}

// Objects print in their colours' CMYK at the tint of the object times the colour's own, the
// colour's name escaped, with the colour's overprint; the paper as paper.
TEST_F(PageObjectsPSTest, ColoursPrintAsCmykWithTheirTintsNamesAndOverprint)
{
    RegisterDisplay();
    ColorServices colors = servicetest::QuietColor();
    colors.getColorRGB = &pstest::TestColorRGB;
    colors.loadOutputColor = &TestOutputColor;
    ASSERT_EQ(RegisterServices(colors), lc::kNoErr);
    SEGMENT spot{}, black{}, paper{};
    Box<72, 72, 6>(&spot);
    SetSegKind(&spot, kSegKindBox);
    Box<216, 72, 3>(&black);
    SetSegKind(&black, kSegKindBox);
    black.attr224 = 50;
    Box<252, 72, 2>(&paper);
    SetSegKind(&paper, kSegKindBox);
    paper.box.fill = 1;
    job.pageCount = 1;
    pageContent = [&] {
        lc::ErrCode err = PSPrintf("0 792 0 0 pf`65\n");
        for (const SEGMENT* seg : {&spot, &black, &paper})
            if (err == lc::kNoErr)
                err = DispatchObjectPS(*seg, seg->bounds);
        return err == lc::kNoErr ? PSPrintf("pe`65\n") : err;
    };
    const std::string text = Print();
    EXPECT_NE(text.find("0 1 1 0 (Warm \\(red\\)) 0.500008 _spot b`65\nT e`65\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0 0 0 1 (Black) 0.5 _process b`65\nF e`65\n"), std::string::npos);
    EXPECT_NE(text.find("null 0 _paper b`65\n"), std::string::npos);
    if (pstest::Interpreter().empty())
        GTEST_SKIP() << "no PostScript interpreter on this machine";
    pstest::Raster r;
    std::string log;
    ASSERT_TRUE(pstest::RenderLetter(text, &r, &log)) << log;
    // The interpreter's own CMYK conversion: half the red is light red, half the black grey.
    auto channel = [](std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
    const std::uint32_t red = r.At(108, 108), grey = r.At(230, 108);
    EXPECT_GT(channel(red, 16), 0xE0) << std::hex << red;
    EXPECT_TRUE(channel(red, 8) > 0x60 && channel(red, 8) < 0xC0) << std::hex << red;
    EXPECT_TRUE(channel(red, 0) > 0x60 && channel(red, 0) < 0xC0) << std::hex << red;
    for (int shift : {0, 8, 16})
        EXPECT_TRUE(channel(grey, shift) > 0x70 && channel(grey, shift) < 0xB0) << std::hex << grey;
    EXPECT_EQ(r.At(280, 108), kWhite) << "the paper over the black";
}

}  // namespace
