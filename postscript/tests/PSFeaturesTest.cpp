/*
 * Checks the PostScript that sets up a page on the printer: which feature blocks go out, in what
 * order, and with which numbers for a custom sheet. A printer description held in a string is
 * compiled for each test, and the channel's output is collected in a string through a sink. The
 * tests of the writers change the shared record and capabilities, call a writer, then flush and
 * compare the text. The record is an output too, since the writer may change its copy count. Where
 * an interpreter is present, the custom size code is also run.
 */
#include "postscript/PSFeatures.h"

#include "postscript/tests/PSJobFixture.h"

#include "postscript/PSChannel.h"
#include "print/tests/CompiledPPD.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// InputSlot (20) stands before Stapling (15) here, so output in file order would fail the order
// test. Punch has no order number and there is no *ManualFeed option, and both gaps are used
// below. In the custom size code the three pops leave width and height on the stack; the roll then
// lifts those two over the dictionary mark, the key and the array mark, which gives [width
// height].
const char kDescription[] = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*ModelName: "Proof (Model)"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*PaperDimension A4/A4: "595 842"
*ImageableArea A4/A4: "0 0 595 842"
*OpenUI *InputSlot/Paper Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Upper
*InputSlot Upper/Upper Tray: "<</MediaPosition 0>>setpagedevice"
*CloseUI: *InputSlot
*OpenUI *Stapling/Staple: PickOne
*OrderDependency: 15 AnySetup *Stapling
*DefaultStapling: None
*Stapling None/None: "% no staple"
*Stapling One/One: "% one staple"
*CloseUI: *Stapling
*OpenUI *Punch/Punch: PickOne
*DefaultPunch: None
*Punch None/None: "% no holes"
*Punch Two/Two: "% two holes"
*CloseUI: *Punch
*OpenUI *Collate/Collate: Boolean
*OrderDependency: 50 AnySetup *Collate
*DefaultCollate: False
*Collate True/On: "% collate"
*Collate False/Off: "% no collate"
*CloseUI: *Collate
*VariablePaperSize: True
*CustomPageSize True: "pop pop pop
<</PageSize [ 5 -2 roll ] /ImagingBBox null>>setpagedevice"
*End
*ParamCustomPageSize Width: 1 points 36 100000
*ParamCustomPageSize Height: 2 points 36 100000
*ParamCustomPageSize Orientation: 3 int 0 3
*ParamCustomPageSize WidthOffset: 4 points 0 0
*ParamCustomPageSize HeightOffset: 5 points 0 0
)PPD";

class Features : public testing::Test {
protected:
    void SetUp() override
    {
        // The description is compiled while the fixture is constructed, so a failure can first be
        // asserted here, before a test reads the view.
        ASSERT_EQ(ppd.err, lc::kNoErr);
        pstest::Collect* sink = &out;
        SetPSSink({&pstest::Collect::Send, sink});
        ASSERT_EQ(OpenPSChannel(), lc::kNoErr);
        // With three copies a test can tell a count handed to the printer (the record drops to 1)
        // from one left to the job (it stays 3).
        record.copies = 3;
        SetRecordText(record.paperName, "A4");
        caps.capFlags = kCapCollate | kCapLevel2 | kCapCustomPage;
    }
    void TearDown() override
    {
        // The sink refers to this fixture's string, so it is taken away before the fixture is
        // destroyed.
        ClosePSChannel();
        SetPSSink({});
    }
    std::string Written()
    {
        // Text waits in the channel's buffer, so it must be flushed before it is read. The
        // exchange empties the string, so the next call returns only what was written since.
        EXPECT_EQ(FlushPSBuffer(), lc::kNoErr);
        return std::exchange(out.text, std::string());
    }
    // The features in the order written: "*Option Choice" of each %%BeginFeature line.
    static std::vector<std::string> Order(const std::string& text)
    {
        std::vector<std::string> order;
        for (std::size_t at = text.find("%%BeginFeature:"); at != std::string::npos;
             at = text.find("%%BeginFeature:", at + 1)) {
            // The keyword with its colon is 15 characters long. The blank after it stays in the
            // entry, and a bare keyword gives an empty string.
            const std::size_t end = text.find('\n', at);
            order.push_back(text.substr(at + 15, end - at - 15));
        }
        return order;
    }

    Compiled ppd{kDescription};
    pstest::Collect out;
    PRINTREC record{};
    PRINTERCAPS caps{};
};

FEATURESEL Selection(const char* keyword, const char* choice)
{
    FEATURESEL sel{};
    SetRecordText(sel.keyword, keyword);
    SetRecordText(sel.choice, choice);
    return sel;
}

TEST_F(Features, WrittenInTheOrderOfTheirDependencyNumbersCopiesFirst)
{
    record.jobFlags = 0x0080;   // collate
    SetRecordText(record.inputSlot, "Upper");
    // Punch has no number (50, as Collate): the fixed entry comes before the user's option.
    const FEATURESEL selections[] = {Selection("Punch", "Two"), Selection("Stapling", "One")};
    // The user's options are passed with Punch first, yet Stapling must come out before it: 15
    // sorts below the 50 that stands in for a missing number.
    ASSERT_EQ(WritePageFeatures(&record, caps, ppd.view, selections, false), lc::kNoErr);
    const std::string text = Written();
    // The empty first entry is the copies block, whose line names no option. The others follow as
    // 10, 15, 20, 50 and 50.
    EXPECT_EQ(Order(text), (std::vector<std::string>{"", " *PageSize A4", " *Stapling One",
                                                     " *InputSlot Upper", " *Collate True",
                                                     " *Punch Two"}));
    EXPECT_NE(text.find("PPDSetup{\n%%BeginFeature:\n3 /languagelevel"), std::string::npos);
    EXPECT_EQ(record.copies, 1);   // the printer makes the copies
    EXPECT_NE(text.find("%%BeginFeature: *PageSize A4\n<</PageSize[595 842]>>setpagedevice\n"
                        "%%EndFeature\n}PPDCleanup\n"),
              std::string::npos);
}

TEST_F(Features, MissingChoicesAndEpsOutput)
{
    // Collating on a printer that cannot: the pages are printed as often as the copies.
    record.jobFlags = 0x0080;
    caps.capFlags = kCapLevel2;
    ASSERT_EQ(WritePageFeatures(&record, caps, ppd.view, {}, false), lc::kNoErr);
    // The printer is told to make one copy while the record keeps its three, so the repeats are
    // still due from the job.
    EXPECT_NE(Written().find("%%BeginFeature:\n1 /languagelevel"), std::string::npos);
    EXPECT_EQ(record.copies, 3);

    struct Case {
        std::uint16_t colorFlags;
        std::uint32_t capFlags;
        const char* paper;
        lc::ErrCode err;
    };
    // In the last row the description does have custom size code; what the capabilities lack is
    // kCapCustomPage.
    const Case cases[] = {
        {kColorManualFeed, kCapLevel2, "A4", kErrMissingChoice},   // no *ManualFeed
        {0, kCapLevel2, "Tabloid", kErrMissingChoice},
        {kColorCustomPaper, kCapLevel2, "A4", kErrNoCustomSize},
    };
    for (const Case& c : cases) {
        record.colorFlags = c.colorFlags;
        caps.capFlags = c.capFlags;
        SetRecordText(record.paperName, c.paper);
        EXPECT_EQ(WritePageFeatures(&record, caps, ppd.view, {}, false), c.err) << c.paper;
        // Drains what a failed call may have left, so that the check after the loop sees only its
        // own output.
        Written();
    }
    // The settings of the last case, which has just failed, are still in place. With the EPS
    // argument true the same call succeeds and writes nothing.
    ASSERT_EQ(WritePageFeatures(&record, caps, ppd.view, {}, true), lc::kNoErr);
    EXPECT_EQ(Written(), "");
}

// Width is the sheet's side across the feed, whatever the transverse flag: a 500 x 700 point
// sheet goes out as 500 700, and turned (transverse) as 700 500. Ghostscript, running the custom
// size code of this description (the one of the PDF printer driver), reports that page size.
TEST_F(Features, ACustomSheetGoesOutWithItsWidthAsWidth)
{
    // Sizes are held in twentieths of a point: 10000 / 20 = 500 and 14000 / 20 = 700.
    record.customWidth = 10000;    // 500 points
    record.customHeight = 14000;   // 700 points
    // The driver's own description when it is installed, else the same code in ours.
    const std::filesystem::path driver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    // The path is empty when the driver's description is absent. The view is taken from this
    // object only if the file exists and compiled; otherwise the fixture's own description serves.
    const Compiled installed{File{std::filesystem::exists(driver) ? driver : ""}};
    const PPDView view = std::filesystem::exists(driver) && installed.err == lc::kNoErr
                             ? installed.view
                             : ppd.view;
    for (const std::uint16_t transverse : {0, 1}) {
        SCOPED_TRACE(transverse);
        record.customTransverse = transverse;
        ASSERT_EQ(WriteCustomPageSize(record, view), lc::kNoErr);
        const std::string text = Written();
        // The order is width, height, orientation and the two offsets. The transverse flag swaps
        // the sides and changes the orientation from 1 to 0.
        const std::string parameters = transverse ? "700 500 0 0 0 \n" : "500 700 1 0 0 \n";
        EXPECT_NE(text.find("%%BeginFeature: *CustomPageSize True\n" + parameters + "pop pop pop"),
                  std::string::npos)
            << text;
        // The text has been compared by now, so without an interpreter the loop still covers both
        // orientations.
        if (pstest::Interpreter().empty())
            continue;
        std::string output;
        const std::string job = "%!PS\n/PPDSetup { countdictstack mark } def\n"
                                "/PPDCleanup { stopped pop cleartomark pop } def\n" +
                                text + "currentpagedevice /PageSize get ==\n";
        EXPECT_EQ(pstest::RunInterpreter(job, "nullpage", &output), 0);
        EXPECT_EQ(output, transverse ? "[700 500]\n" : "[500 700]\n");
    }
    // A description without the custom size code: the page parameters of the status dictionary.
    Compiled plain{"*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"};
    record.customTransverse = 0;
    record.customHeightOffset = 400;
    ASSERT_EQ(WriteCustomPageSize(record, plain.view), lc::kNoErr);
    // The height offset is added to the height: 400 / 20 = 20 points, so 700 becomes 720.
    EXPECT_NE(Written().find("statusdict begin 500 720 0 1 setpageparams end\n"), std::string::npos);
}

TEST_F(Features, DependencyNumbersNameWholeOptions)
{
    Compiled d{"*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"
               "*OrderDependency: 12 AnySetup *PageSizeExtra\n"
               "*OrderDependency: 30.5 AnySetup *PageSize\n"};
    // PageSizeExtra comes first and begins with the same letters, but its 12 must not be taken.
    // The fraction of 30.5 is dropped. A mere prefix, or an empty view, yields the caller's
    // default.
    EXPECT_EQ(FindOrderDependency(d.view, "PageSize", 99), 30);
    EXPECT_EQ(FindOrderDependency(d.view, "Page", 99), 99);
    EXPECT_EQ(FindOrderDependency(PPDView{}, "PageSize", 40), 40);
}

}  // namespace
