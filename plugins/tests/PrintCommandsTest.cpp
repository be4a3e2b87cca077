// The print settings commands and queries of scripts run on a small publication: what a
// command sets comes back from its query in the command's order and encoding, a refused
// argument is named and stores nothing, a query stores nothing, and the print command sets the
// page range it prints. Run by lc65k, a script prints into a file Ghostscript reads, and the
// Print dialog opened after it shows the script's settings.
#include "plugins/commands/HandlerFrame.h"
#include "plugins/handlers/PdfExportData.h"
#include "plugins/handlers/PrintJobCommands.h"
#include "plugins/handlers/PrintOptionCommands.h"
#include "plugins/handlers/PrintSettingsCommands.h"
#include "plugins/handlers/PrintSettingsQueries.h"
#include "plugins/handlers/PrinterCommands.h"
#include "plugins/tests/PluginTestSupport.h"
#include "plugins/tests/ScriptProgramSupport.h"

#include "app/framework/Alerts.h"
#include "color/ColorEngine.h"
#include "foundation/ResourceStrings.h"
#include "print/PrintJob.h"
#include "print/tests/PPDFolder.h"
#include "print/PrintOptions.h"
#include "print/PrintRecord.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/tests/PubFixture.h"
#include "tools/ToolState.h"

#include "platform/memory/Memory.h"
#include "platform/plugmgr/ParamBlock.h"
#include "platform/plugmgr/XvtMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Handler = lc::ErrCode (*)(CMDCONTEXT*);

// One argument: a short, a long or a text.
struct Arg {
    std::int16_t type;
    std::int32_t number;
    std::string text;
};
Arg N(std::int32_t v) { return {kXShort, v, {}}; }
Arg L(std::int32_t v) { return {kXLong, v, {}}; }
Arg T(std::string v) { return {kXString, 0, std::move(v)}; }

struct Step {
    Handler handler;
    std::vector<Arg> args;
    std::int16_t id = 0;   // the row's command id where the handler tests it
};

// A colour PostScript printer's description with two papers, two trays and one option.
std::string ProofDescription()
{
    return "*PPD-Adobe: \"4.3\"\n*NickName: \"Proof Setter\"\n*LanguageLevel: \"3\"\n"
           "*ColorDevice: True\n*Separations: True\n"
           "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: A4\n"
           "*PageSize A4/A4 sheet: \"\"\n*PageSize Letter/US Letter: \"\"\n*CloseUI: *PageSize\n"
           "*PaperDimension A4: \"595 842\"\n*PaperDimension Letter: \"612 792\"\n"
           "*OpenUI *InputSlot/Source: PickOne\n*DefaultInputSlot: Upper\n"
           "*InputSlot Upper/Upper tray: \"\"\n*InputSlot Lower/Lower tray: \"\"\n*CloseUI: *InputSlot\n"
           "*OpenUI *Finish/Finish: PickOne\n*DefaultFinish: Gloss\n"
           "*Finish Gloss/Gloss: \"\"\n*Finish Matte/Matte sheet: \"\"\n*CloseUI: *Finish\n";
}

class PrintCommands : public pluginstest::PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        CurrentToolState() = 6;
        {
            CurrentPubChange pub;
            pub->settings.printListId = -1;
            pub->settings.bookListId = -1;
            pub->settings.firstPageNumber = 1;
            pub->settings.pageCount = 3;
        }
        ResetRecord();
        AlertHooks hooks;
        hooks.plugin.inCall = [] { return true; };
        hooks.plugin.showErrorAlert = [] { return false; };
        SetAlertHooks(std::move(hooks));
        PrintCommandHooksNow().printToFile = nullptr;
    }
    void TearDown() override
    {
        SetAlertHooks({});
        PrintCommandHooksNow().printToFile = nullptr;
        PluginTest::TearDown();
    }

    static void ResetRecord()
    {
        CurrentPubChange pub;
        PRINTREC record{};
        DefaultPrintRecord(PrintRecordBasisOf(pub->settings), &record);
        ASSERT_EQ(SavePrintRecord(pub->store, &pub->settings, &record), lc::kNoErr);
    }
    static std::vector<std::uint8_t> Stored()
    {
        const DocumentState& pub = CurrentPub();
        PRINTREC record{};
        EXPECT_EQ(LoadPrintRecord(pub.store, &pub.settings, PrintRecordBasisOf(pub.settings), &record),
                  lc::kNoErr);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        return {bytes, bytes + sizeof record};
    }
    static PRINTREC StoredRecord()
    {
        const std::vector<std::uint8_t> bytes = Stored();
        PRINTREC record{};
        std::memcpy(&record, bytes.data(), sizeof record);
        return record;
    }

    static lc::ErrCode Run(const Step& step, std::string* answer = nullptr)
    {
        XLCData params;
        for (const Arg& a : step.args) {
            if (a.type == kXString)
                EXPECT_EQ(params.PutNextParm(kXString, a.text.c_str(), 0), lc::kNoErr);
            else if (a.type == kXShort) {
                const auto v = static_cast<std::int16_t>(a.number);
                EXPECT_EQ(params.PutNextParm(kXShort, &v, 0), lc::kNoErr);
            } else {
                EXPECT_EQ(params.PutNextParm(kXLong, &a.number, 0), lc::kNoErr);
            }
        }
        XLCData reply;
        CMDCONTEXT c{};
        c.row.id = step.id;
        c.params = &params;
        c.reply = &reply;
        LCXvtMgr_clearErr();
        const lc::ErrCode err = step.handler(&c);
        if (answer)
            *answer = reply.Describe();
        return err;
    }

    PubFixture m_pub;
};

// Each command's values read back by its query, in the command's order and encoding, from
// the default settings.
TEST_F(PrintCommands, WhatACommandSetsItsQueryAnswers)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Step query;
        const char* answer;
    };
    const Case cases[] = {
        {"document",
         {{&CmdSetPrintDocument, {N(2), N(0), N(1), N(0), T("2-3"), N(0), N(1), N(0), N(0), N(0), N(1), N(1), N(1)}}},
         {&QueryPrintDocument, {}}, "2,0,1,0,2-3,0,1,0,0,0,1,1,1"},
        {"document, all pages and both sides",
         {{&CmdSetPrintDocument, {N(3), N(1), N(0), N(1), T(""), N(1), N(0), N(1), N(1), N(1), N(0), N(-2), N(-2)}}},
         {&QueryPrintDocument, {}}, "3,1,0,1,,1,0,1,0,0,0,0,0"},
        {"document of eleven arguments",
         {{&CmdSetPrintDocument, {N(4), N(0), N(0), N(0), T("1,3"), N(0), N(2), N(0), N(0), N(0), N(0)}}},
         {&QueryPrintDocument, {}}, "4,0,0,0,1,3,0,2,0,0,0,0,0,0"},
        {"scaling",
         {{&CmdSetPrintScaling, {N(0), N(800), N(-2), N(1), N(1), N(2), L(720)}}},
         {&QueryPrintScaling, {}}, "0,800,0,1,1,2,720"},
        {"scaling to thumbnails, marks with the CJK style",
         {{&CmdSetPrintScaling, {N(2), N(16), N(0), N(2), N(0), N(1), L(-5)}}},
         {&QueryPrintScaling, {}}, "2,16,0,2,0,1,1080"},
        {"scaling to fit ignores the scale",
         {{&CmdSetPrintScaling, {N(1), N(5), N(-2), N(-2), N(-2), N(0), L(0)}}},
         {&QueryPrintScaling, {}}, "1,-2,0,0,0,0,1080"},
        {"scaling's file bits",
         {{&CmdSetPrintScaling, {N(3)}, 52}}, {&QueryPrintScaling, {}, kQueryPrintScalingFileBits}, "3"},
        {"scaling's byte",
         {{&CmdSetPrintScaling, {N(2)}, 53}}, {&QueryPrintScaling, {}, kQueryPrintScalingByte}, "2"},
        {"options",
         {{&CmdSetPrintOptions, {N(1), N(0), N(1), N(1), N(5), N(0), N(1), N(2), N(1), N(0)}}},
         {&QueryPrintOptions, {}}, "1,0,1,1,5,-2,1,2,1,-2"},
        {"options of nine arguments",
         {{&CmdSetPrintOptions, {N(0), N(1), N(0), N(0), N(10), N(0), N(0), N(0), N(0)}}},
         {&QueryPrintOptions, {}}, "0,1,0,0,10,-2,0,0,0,-2"},
        {"colour model", {{&CmdSetPrintColorModel, {T("CMY"), N(1)}}}, {&QueryColorModelName, {}}, "CMY"},
        {"flag 400 left by -2",
         {{&CmdSetPrintColorFlag400, {N(1)}}, {&CmdSetPrintColorFlag400, {N(-2)}}},
         {&QueryPrintColorFlag400, {}}, "1"},
        {"flag 800 from bit 0", {{&CmdSetPrintColorFlag800, {N(3)}}}, {&QueryPrintColorFlag800, {}}, "1"},
        {"flag 800 cleared", {{&CmdSetPrintColorFlag800, {N(1)}}, {&CmdSetPrintColorFlag800, {N(2)}}},
         {&QueryPrintColorFlag800, {}}, "0"},
        {"tiling by hand",
         {{&CmdSetPrintTiling, {N(-2), N(1), L(0), N(2), L(30240)}}},
         {&QueryPrintScaling, {}}, "0,1000,0,1,0,2,30240"},
        {"tiling 1 ignores the overlap",
         {{&CmdSetPrintTiling, {N(-2), N(-2), L(0), N(1), L(-5)}}},
         {&QueryPrintScaling, {}}, "0,1000,0,0,0,1,1080"},
        {"paper options' scale",
         {{&CmdSetPrintPaperOptions, {N(-2), N(1), N(-2), N(250), N(0), N(7)}}},
         {&QueryPrintScaling, {}}, "0,2500,0,0,0,0,1080"},
        {"page order without a PostScript job",
         {{&CmdSetPrintPageOrder, {N(1), N(7), N(7), N(1)}}},
         {&QueryPrintDocument, {}}, "1,0,0,0,,0,1,0,0,0,1,0,0"},
        {"file options",
         {{&CmdSetPrintFileOptions, {N(9), N(1), N(9), N(9), N(9), N(0), N(1), N(3), N(9)}}},
         {&QueryPrintOptions, {}}, "0,0,0,1,1,-2,0,3,0,-2"},
    };
    for (const Case& c : cases) {
        ResetRecord();
        for (const Step& step : c.steps)
            ASSERT_EQ(Run(step), lc::kNoErr) << c.what;
        std::string answer;
        ASSERT_EQ(Run(c.query, &answer), lc::kNoErr) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
    }
}

// A command whose every argument leaves its value commits the settings unchanged, and no
// query changes them.
TEST_F(PrintCommands, LeavingEveryValueAndQueryingStoreTheSameBytes)
{
    ASSERT_EQ(Run({&CmdSetPrintDocument, {N(2), N(0), N(1), N(0), T("2-3"), N(0), N(1), N(0), N(0), N(0), N(1), N(1), N(1)}}),
              lc::kNoErr);
    ASSERT_EQ(Run({&CmdSetPrintScaling, {N(0), N(800), N(-2), N(1), N(1), N(2), L(720)}}), lc::kNoErr);
    const std::vector<std::uint8_t> before = Stored();
    const Step leaving[] = {
        {&CmdSetPrintScaling, {N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), L(-2)}},
        {&CmdSetPrintOptions, {N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), N(-2)}},
        {&CmdSetPrintColorFlag400, {N(-2)}},
        {&CmdSetPrintColorFlag800, {N(-2)}},
        {&CmdSetPrintPlateOptions, {N(-2), N(-2)}},
        {&CmdSetPrintPageOrder, {N(-2), N(-2), N(-2), N(-2)}},
        {&CmdSetPrintFileOptions, {N(0), N(-2), N(0), N(0), N(0), N(-2), N(-2), N(-2), N(0)}},
        {&CmdSetPrintPaperOptions, {N(-2), N(-2), N(-2), N(-2), N(0), N(-2)}},
        {&QueryPrintDocument, {}}, {&QueryPrintScaling, {}}, {&QueryPrintOptions, {}},
        {&QueryPSTarget, {}}, {&QueryColorModelName, {}}, {&QueryPrintColorFlag400, {}},
        {&QueryPrinterNames, {}}, {&QueryPrinterList, {}},
    };
    for (const Step& step : leaving) {
        EXPECT_EQ(Run(step), lc::kNoErr);
        EXPECT_EQ(Stored(), before) << "step " << (&step - leaving);
    }
}

// A bad argument is refused with its position and the stored settings stay byte for byte.
TEST_F(PrintCommands, ABadArgumentIsNamedAndNothingIsStored)
{
    // A valid list of 64 characters: one more than its field holds with the zero.
    std::string list = "1";
    while (list.size() < 64)
        list += list.size() + 2 <= 64 ? ",2" : "3";
    ASSERT_EQ(list.size(), 64u);
    struct Case {
        const char* what;
        Step step;
        std::int16_t argument;
        bool bookList = false;
    };
    const std::vector<Arg> doc = {N(1), N(0), N(0), N(0)};
    auto document = [&](std::string ranges) {
        std::vector<Arg> a = doc;
        a.push_back(T(std::move(ranges)));
        for (int i = 0; i < 8; ++i)
            a.push_back(N(0));
        return a;
    };
    const Case cases[] = {
        {"page ranges past their field", {&CmdSetPrintDocument, document(list)}, 5},
        {"a page past the publication", {&CmdSetPrintDocument, document("2-9")}, 5},
        {"copies 0", {&CmdSetPrintDocument, {N(0), N(0), N(0), N(0), T(""), N(0), N(0), N(0), N(0), N(0), N(0)}}, 1},
        {"a tile overlap of 30241", {&CmdSetPrintTiling, {N(1), N(1), L(0), N(2), L(30241)}}, 5},
        {"tiling 3", {&CmdSetPrintTiling, {N(1), N(1), L(0), N(3), L(0)}}, 4},
        {"scale 4 percent", {&CmdSetPrintPaperOptions, {N(-2), N(1), N(-2), N(4), N(0), N(-2)}}, 4},
        {"scale 1601 percent", {&CmdSetPrintPaperOptions, {N(-2), N(1), N(-2), N(1601), N(0), N(-2)}}, 4},
        {"the book-list flag 7", {&CmdSetPrintPaperOptions, {N(-2), N(1), N(-2), N(100), N(0), N(7)}}, 6, true},
        {"collated copies the printer lacks", {&CmdSetPrintPaperOptions, {N(1), N(1), N(-2), N(100), N(0), N(-2)}}, 1},
        {"page order 3", {&CmdSetPrintPageOrder, {N(1), N(0), N(0), N(3)}}, 4},
        {"file mode 4", {&CmdSetPrintFileOptions, {N(0), N(1), N(0), N(0), N(0), N(1), N(1), N(4), N(0)}}, 8},
        {"a combined value of 3", {&CmdSetPrintOptions, {N(1), N(1), N(1), N(1), N(3), N(0), N(1), N(1), N(1)}}, 5},
        {"scale 49 tenths", {&CmdSetPrintScaling, {N(0), N(49), N(-2), N(-2), N(-2), N(-2), L(0)}}, 2},
        {"two-sided on a one-sided printer", {&CmdSetPrintScaling, {N(0), N(500), N(1), N(-2), N(-2), N(-2), L(0)}}, 3},
        {"no colour model", {&CmdSetPrintColorModel, {T(""), N(0)}}, 1},
        {"a colour model in other letters", {&CmdSetPrintColorModel, {T("cmyk"), N(0)}}, 1},
        {"print's copies", {&CmdPrint, {N(0), N(0), N(0), T("")}}, 1},
        {"print's first page", {&CmdPrint, {N(1), N(4), N(4), T("")}}, 2},
        {"print's last page before the first", {&CmdPrint, {N(1), N(3), N(2), T("")}}, 3},
        {"a printer not installed", {&CmdPrint, {N(1), N(1), N(2), T("out.ps"), T("Nobody")}}, 5},
        {"a description name of 65 characters", {&CmdSelectPrinter, {T(std::string(65, 'p')), T("")}}, 1},
        {"a description not in the catalogue", {&CmdSelectPrinter, {T("nosuch.ppd"), T("")}}, 1},
        {"selecting a printer not installed", {&CmdSelectPrinter, {T(""), T("Nobody")}}, 2},
    };
    for (const Case& c : cases) {
        CurrentPubChange()->settings.bookListId = c.bookList ? 5 : -1;
        ASSERT_EQ(Run({&CmdSetPrintDocument, {N(2), N(0), N(1), N(0), T("2-3"), N(0), N(1), N(0), N(0), N(0), N(1), N(1), N(1)}}),
                  lc::kNoErr);
        const std::vector<std::uint8_t> before = Stored();
        EXPECT_EQ(Run(c.step), kErrOutOfRange) << c.what;
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), c.argument) << c.what;
        EXPECT_EQ(Stored(), before) << c.what;
    }
}

// A PostScript target with its description: chosen by the description's file name, answered by
// the queries, which store nothing though they select the description again; a separations
// flag of -2 leaves the bit; a bad description name after a good printer stores nothing.
TEST_F(PrintCommands, APrinterDescriptionChosenByScript)
{
    PPDFolder folder{"scriptprint"};
    folder.Write("proof.ppd", ProofDescription());
    ASSERT_EQ(Run({&CmdSelectPrinter, {T("proof.ppd"), T("")}}), lc::kNoErr);
    std::string answer;
    ASSERT_EQ(Run({&QueryPSTarget, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "1");
    ASSERT_EQ(Run({&QueryPrinterNames, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "File - FILE:,Proof Setter");
    ASSERT_EQ(Run({&CmdSetPrintDocument, {N(2), N(0), N(1), N(0), T("2-3"), N(0), N(1), N(0), N(0), N(0), N(1), N(1), N(1)}}),
              lc::kNoErr);
    ASSERT_EQ(Run({&CmdSetPrintSeparations, {N(1), N(0), N(1), N(1), N(0), N(1), T(""), N(1)}}), lc::kNoErr);
    ASSERT_EQ(Run({&CmdSetPrintSeparations, {N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), T(""), N(-2)}}), lc::kNoErr);
    ASSERT_EQ(Run({&QueryPrintSeparations, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "1,0,1,1,0,1,,1");
    const std::vector<std::uint8_t> before = Stored();
    for (Handler query : {&QueryPrintDocument, &QueryPrintSeparations, &QueryPrintScaling,
                          &QueryPrintOptions, &QueryPrinterNames, &QueryPSTarget}) {
        ASSERT_EQ(Run({query, {}}, &answer), lc::kNoErr);
        EXPECT_EQ(Stored(), before);
    }
    ASSERT_EQ(Run({&QueryPrintDocument, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "2,0,1,0,2-3,0,1,0,0,0,1,1,1");
    EXPECT_EQ(Run({&CmdSelectPrinter, {T(std::string(65, 'p')), T("File - FILE:")}}), kErrOutOfRange);
    EXPECT_EQ(LCXvtMgr_lastErrArgument(), 1);
    EXPECT_EQ(Stored(), before);

    // An option's choice by its translation is kept in the publication's option selections;
    // an option or a choice the description lacks (letter case counts) is refused by position.
    const std::pair<std::vector<Arg>, std::int16_t> refused[] = {
        {{T("finish"), T("Matte")}, 1}, {{T("Finish"), T("Satin")}, 2}, {{T("Size"), T("")}, 1}};
    for (const auto& [args, argument] : refused) {
        EXPECT_EQ(Run({&CmdSetPrintFeature, args}), kErrOutOfRange) << argument;
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), argument);
        EXPECT_EQ(Stored(), before);
    }
    ASSERT_EQ(Run({&QueryPPDOptions, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "1,Finish");
    ASSERT_EQ(Run({&QueryPPDChoices, {T("Finish")}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "3," + lc::ResText(10160) + ",Matte sheet,Gloss");
    EXPECT_FALSE(lc::ResText(10160).empty());
    ASSERT_EQ(Run({&CmdSetPrintFeature, {T("Finish"), T("Matte sheet")}}), lc::kNoErr);
    ASSERT_EQ(Run({&QueryPPDChoice, {T("Finish")}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "Matte sheet");
    std::vector<FEATURESEL> features;
    ASSERT_EQ(LoadFeatureSelections(CurrentPub().store, StoredRecord().featureListId, &features),
              lc::kNoErr);
    std::string finish;
    for (const FEATURESEL& f : features)
        if (std::string(f.keyword) == "Finish")
            finish = f.choice;
    EXPECT_EQ(finish, "Matte");
}

// printfontkind? reads the description's font list: a "ROM" font (or one without a value)
// is built in, one kept elsewhere ("Disk", no place named) is on the printer, any other font
// is not listed (letter case counts); without a description the query fails.
TEST_F(PrintCommands, FontKindFromTheDescriptionsFontList)
{
    std::string answer;
    EXPECT_EQ(Run({&QueryPrintFontKind, {T("Courier")}}, &answer), kErrCmdFailed);
    PPDFolder folder{"scriptfonts"};
    folder.Write("proof.ppd", ProofDescription() +
                                  "*Font Courier: Standard \"(002.004)\" Standard ROM\n"
                                  "*Font Symbol: Special \"(001.008)\" Special Disk\n*Font Times-Roman: Standard\n");
    ASSERT_EQ(Run({&CmdSelectPrinter, {T("Proof Setter"), T("")}}), lc::kNoErr);
    const std::vector<std::uint8_t> before = Stored();
    const std::pair<const char*, const char*> cases[] = {
        {"Courier", "2"}, {"Times-Roman", "1"}, {"Symbol", "1"}, {"courier", "0"}, {"Helvetica", "0"}, {"", "0"}};
    for (const auto& [font, kind] : cases) {
        ASSERT_EQ(Run({&QueryPrintFontKind, {T(font)}}, &answer), lc::kNoErr) << font;
        EXPECT_EQ(answer, kind) << font;
    }
    EXPECT_EQ(Stored(), before);
}

// The paper and its source by name from the description, read back with the lists to choose
// from; a paper the description lacks, and "Custom" where it takes no custom sizes, are
// refused and store nothing.
TEST_F(PrintCommands, PaperAndSourceFromTheDescription)
{
    PPDFolder folder{"scriptpaper"};
    folder.Write("proof.ppd", ProofDescription());
    ASSERT_EQ(Run({&CmdSelectPrinter, {T("Proof Setter"), T("")}}), lc::kNoErr);
    std::string answer;
    ASSERT_EQ(Run({&QueryPPDList, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "1,Proof Setter");
    ASSERT_EQ(Run({&QueryPaperList, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "2,A4 sheet,US Letter");
    ASSERT_EQ(Run({&QueryPrintCapabilities, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer.substr(0, 8), "0,0,0,1,") << answer;
    const std::vector<Arg> letter = {T("US Letter"), T("Lower tray"), L(0), L(0), L(0), L(0), N(-2),
                                     N(1), N(0), L(0), N(0), N(900), N(0)};
    ASSERT_EQ(Run({&CmdSetPrintPaper, letter}), lc::kNoErr);
    ASSERT_EQ(Run({&QueryPrintPaper, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer.substr(0, 21), "US Letter,Lower tray,") << answer;
    EXPECT_EQ(answer.substr(answer.size() - 8), ",0,900,0") << answer;
    const std::vector<std::uint8_t> before = Stored();
    for (const char* paper : {"Tabloid", "Custom"}) {
        std::vector<Arg> args = letter;
        args[0] = T(paper);
        EXPECT_EQ(Run({&CmdSetPrintPaper, args}), kErrOutOfRange) << paper;
        EXPECT_EQ(LCXvtMgr_lastErrArgument(), 1);
        EXPECT_EQ(Stored(), before);
    }
}

// The lists a script chooses the source and the screen from answer the names the paper and
// the separations commands take: the description's slots, its screen sets while separating
// (the printer's own and a typed screen for composite output), and the target's device.
TEST_F(PrintCommands, SourcesScreensAndTheDeviceFromTheDescription)
{
    PPDFolder folder{"scriptscreens"};
    folder.Write("proof.ppd", ProofDescription() +
                                  "*DefaultColorSep: ProcessBlack.60lpi.300dpi\n"
                                  "*ColorSepScreenFreq ProcessBlack.60lpi.300dpi/60 lpi: \"60\"\n"
                                  "*ColorSepScreenFreq ProcessCyan.60lpi.300dpi/60 lpi: \"60\"\n"
                                  "*ColorSepScreenFreq ProcessBlack.85lpi.600dpi/85 lpi: \"85\"\n");
    std::string answer;
    EXPECT_EQ(Run({&QuerySourceList, {}}, &answer), kErrCmdFailed) << "no description yet";
    EXPECT_EQ(Run({&QueryResolutionList, {}}, &answer), kErrCmdFailed);
    ASSERT_EQ(Run({&CmdSelectPrinter, {T("proof.ppd"), T("")}}), lc::kNoErr);
    const std::vector<std::uint8_t> before = Stored();
    ASSERT_EQ(Run({&QuerySourceList, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "2,Upper tray,Lower tray");
    ASSERT_EQ(Run({&QueryPrinterDevice, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer.substr(0, 5), "File,") << answer;
    EXPECT_EQ(answer.substr(answer.size() - 6), ",FILE:") << answer;
    EXPECT_EQ(Stored(), before) << "the queries store nothing";

    const std::vector<Arg> leave = {N(-2), N(-2), N(-2), N(-2), N(-2), N(-2), T(""), N(-2)};
    std::vector<Arg> composite = leave;
    composite[0] = N(0);
    ASSERT_EQ(Run({&CmdSetPrintSeparations, composite}), lc::kNoErr);
    ASSERT_EQ(Run({&QueryResolutionList, {}}, &answer), lc::kNoErr);
    EXPECT_FALSE(lc::ResText(kScreenDefaultString).empty());
    EXPECT_EQ(answer, "2," + lc::ResText(kScreenDefaultString) + "," + lc::ResText(kScreenTypedString));
    std::vector<Arg> separated = leave;
    separated[0] = N(1);
    ASSERT_EQ(Run({&CmdSetPrintSeparations, separated}), lc::kNoErr);
    ASSERT_EQ(Run({&QueryResolutionList, {}}, &answer), lc::kNoErr);
    EXPECT_EQ(answer, "2,60 lpi,85 lpi");
    // The second set by the label the list gave.
    separated[6] = T("85 lpi");
    ASSERT_EQ(Run({&CmdSetPrintSeparations, separated}), lc::kNoErr);
    ASSERT_EQ(Run({&QueryPrintSeparations, {}}, &answer), lc::kNoErr);
    EXPECT_NE(answer.find(",85 lpi,"), std::string::npos) << answer;
}

// Colour management on switches the engine on; off switches it off when it is on (the state
// is read for both), and the settings keep the choice.
TEST_F(PrintCommands, ColourManagementFollowsTheEngineBothWays)
{
    for (const std::int16_t wanted : {1, 0, 0, 1}) {
        ASSERT_EQ(Run({&CmdSetPrintColorManagement, {N(wanted)}}), lc::kNoErr) << wanted;
        std::int16_t on = -1;
        ASSERT_EQ(CmsGetState(&on), lc::kNoErr);
        EXPECT_EQ(on != 0, wanted != 0);
        EXPECT_EQ((StoredRecord().colorFlags & 0x8000) != 0, wanted != 0);
    }
    ASSERT_EQ(CmsSetState(0), lc::kNoErr);
}

// A PDF export iteration starts with a limit of entries per call that lets every call move
// on: 1 (which delivers no link entry and never ends) and negative limits are refused; its
// state records the limit and whether the whole book prints, and ends once.
TEST_F(PrintCommands, APdfExportIterationTakesAWorkableLimit)
{
    struct Case {
        std::int16_t limit;
        lc::ErrCode result;
    };
    for (const Case& c : {Case{1, kErrBadValue}, Case{-1, kErrBadValue}, Case{-7, kErrBadValue},
                          Case{0, lc::kNoErr}, Case{2, lc::kNoErr}, Case{32767, lc::kNoErr}}) {
        XLCData params, reply;
        ASSERT_EQ(params.PutNextParm(kXShort, &c.limit, 0), lc::kNoErr);
        CMDCONTEXT ctx{};
        ctx.params = &params;
        ctx.reply = &reply;
        ASSERT_EQ(BeginPdfExportData(&ctx), c.result) << c.limit;
        if (c.result != lc::kNoErr) {
            EXPECT_EQ(reply.CountParms(), 0);
            continue;
        }
        std::int32_t handle = 0;
        ASSERT_EQ(reply.GetParm(0, kXHandle, &handle, sizeof handle), lc::kNoErr);
        void* data = nullptr;
        ASSERT_EQ(VMLockHandle(static_cast<HGLOBAL>(handle), &data), lc::kNoErr);
        PdfExportState state{};
        std::memcpy(&state, data, sizeof state);
        ASSERT_EQ(VMUnlockHandle(static_cast<HGLOBAL>(handle)), lc::kNoErr);
        EXPECT_EQ(std::int16_t{state.limit}, c.limit);
        EXPECT_EQ(std::int16_t{state.bookMode}, 0);
        EXPECT_EQ(std::uint32_t{state.reserved}, 0u);
        EXPECT_EQ(Run({&EndPdfExportData, {L(handle)}}), lc::kNoErr);
        EXPECT_EQ(Run({&EndPdfExportData, {L(handle)}}), kErrBadValue) << "ended once";
    }
    EXPECT_EQ(Run({&EndPdfExportData, {L(-1)}}), kErrBadValue);
}

// The print command stores its copies and page range, then prints with them; a cancelled job
// answers 7213, a failed one 7212.
TEST_F(PrintCommands, PrintSetsThePagesItPrints)
{
    static std::string printedRanges;
    static std::uint16_t printedFlags = 0;
    static std::string printedPath;
    static lc::ErrCode answer = lc::kNoErr;
    PrintCommandHooksNow().printToFile = [](const char* path) {
        const PRINTREC r = StoredRecord();
        printedRanges = r.pageRanges;
        printedFlags = r.jobFlags;
        printedPath = path;
        return answer;
    };
    struct Case {
        std::int16_t first, last;
        lc::ErrCode job;
        lc::ErrCode result;
        const char* ranges;   // null: all pages
    };
    const Case cases[] = {
        {2, 3, lc::kNoErr, lc::kNoErr, "2-3"},
        {3, -1, lc::kNoErr, lc::kNoErr, "3-3"},
        {0, 9, lc::kNoErr, lc::kNoErr, nullptr},
        {1, 1, kErrPrintCancelled, kErrSelectionFailed, "1-1"},
        {1, 2, kErrBadPrintSettings, kErrCmdFailed, "1-2"},
    };
    for (const Case& c : cases) {
        answer = c.job;
        EXPECT_EQ(Run({&CmdPrint, {N(2), N(c.first), N(c.last), T("out.ps")}}), c.result) << c.first;
        EXPECT_EQ(printedPath, "out.ps");
        if (c.ranges) {
            EXPECT_EQ(printedRanges, c.ranges);
            EXPECT_EQ(printedFlags & kJobAllPages, 0);
        } else {
            EXPECT_EQ(printedFlags & kJobAllPages, kJobAllPages);
        }
        EXPECT_EQ(StoredRecord().copies, 2);
    }
}

using pluginstest::Outcome;
using pluginstest::ScriptProgram;
class PrintScript : public ScriptProgram {};

// Pages 2-3 of three printed by a script into a file: Ghostscript counts two pages, and the
// queries answer what the script set.
TEST_F(PrintScript, AScriptPrintsThePagesItSetIntoAFileGhostscriptReads)
{
    const Outcome run = Script("new 3\n"
                               "setprintdocument 2 0 1 0 \"\" 0 0 0 0 0 1 -2 -2\n"
                               "print 1 2 3 \"out.ps\"\n"
                               "printdocument?\n"
                               "print 1 3 -1 \"last.ps\"\n"
                               "printdocument?\n"
                               "print 1 4 4 \"never.ps\"\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "1,0,1,0,2-3,0,0,0,0,0,1,0,0\n1,0,1,0,3-3,0,0,0,0,0,1,0,0\n");
    EXPECT_EQ(run.err, "line 7: 7223, argument 2\n");
    EXPECT_FALSE(std::filesystem::exists(m_root / "never.ps"));
    for (const auto& [file, pages] : {std::pair{"out.ps", "2"}, std::pair{"last.ps", "1"}}) {
        const Outcome gs = Shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox " + std::string(file) +
                                 " 2>&1 | grep -c '^%%BoundingBox:'");
        EXPECT_EQ(gs.out, std::string(pages) + "\n") << file << gs.err;
    }
}

// A printer style keeps the settings it was defined with (all pages) and gives them back when
// applied; deleted, it is gone. Bad names are refused, each stopping its script.
TEST_F(PrintScript, PrinterStylesRoundTrip)
{
    const Outcome run = Script("new 3\n"
                               "setprintdocument 3 0 1 0 \"2-3\" 0 1 0 0 0 1 -2 -2\n"
                               "defineprinterstyle \"Proof\"\n"
                               "printerstyles?\n"
                               "setprintdocument 1 0 0 0 \"1\" 0 0 0 0 0 0 -2 -2\n"
                               "applyprinterstyle \"Proof\"\n"
                               "printdocument?\n"
                               "deleteprinterstyle \"Proof\"\n"
                               "printerstyles?\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "1,Proof\n3,0,1,0,,0,1,0,0,0,1,0,0\n0\n");
    const std::pair<std::string, const char*> bad[] = {
        {"defineprinterstyle \"-x\"", "line 2: 7223, argument 1"},
        {"defineprinterstyle \"" + std::string(32, 's') + "\"", "line 2: 7223, argument 1"},
        {"defineprinterstyle \"\"", "line 2: 7223, argument 1"},
        {"applyprinterstyle \"Nobody\"", "line 2: 7223, argument 1"},
        {"deleteprinterstyle \"Nobody\"", "line 2: 7223, argument 1"},
    };
    for (const auto& [line, said] : bad) {
        const Outcome refused = Script("new 1\n" + line + "\nprinterstyles?\n");
        EXPECT_EQ(refused.exitCode, 1) << line;
        EXPECT_EQ(refused.err, std::string(said) + "\n") << line;
    }
    EXPECT_EQ(Script("printerstyles?\n").out, "0\n");
}

// The settings a script stored are what File > Print shows: its Print button (the copies field
// given the script's own value) stores the same record byte for byte and prints with it.
TEST_F(PrintScript, ThePrintDialogShowsAndKeepsTheScriptsSettings)
{
    Write("set.lcs", "new 3\n"
                     "setprintdocument 2 0 1 0 \"2-3\" 0 1 0 0 0 1 1 1\n"
                     "setprintscaling 0 800 -2 1 1 2 720\n"
                     "saveas \"a.G65\"\n");
    Write("save.lcs", "saveas \"b.G65\"\n");
    Write("drive.txt", "script set.lcs\nwait 300\nanswer dialog 1 1036=2\ncommand 531\nwait 300\n"
                       "script save.lcs\nquit\n");
    const Outcome run = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string lcstore = "'" + lc::testpaths::Program("lcstore") + "'";
    auto record = [&](const char* file) {
        return Shell(lcstore + " dump " + file + " $(" + lcstore + " lists " + file +
                     " | awk '$2 == 45 { print $1 }') 0").out;
    };
    const std::string script = record("a.G65");
    EXPECT_NE(script.find("2-3"), std::string::npos) << script;
    EXPECT_EQ(record("b.G65"), script);
    const Outcome gs = Shell("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox a.ps 2>&1 | grep -c '^%%BoundingBox:'");
    EXPECT_EQ(gs.out, "4\n") << "two copies of pages 2-3" << gs.err;
}

}  // namespace
