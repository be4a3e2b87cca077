/*
 * Checks how print options pick a printer description, take its defaults, and carry the user's
 * choices through a commit into a later options object. Each test runs over small description
 * files written to a folder and a publication store built for it. Options objects are made over a
 * defaults record, whose printListId links what one object commits to what the next one reads. The
 * description catalogue, the registered services and the current publication live outside the
 * options objects, so a test has to set them up before it makes the object that reads them.
 */
#include "print/PrintOptions.h"

#include "print/PPDCatalogue.h"
#include "print/PrintDevice.h"
#include "print/tests/PPDFolder.h"

#include "store/DefaultsRecord.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"
#include "store/PageRecords.h"
#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

namespace {

// Builds the text of one description; the nickname and the default paper vary, the rest is fixed.
// The order of the options matters: JCLEcono, Tray3 and Finish become features 0, 1 and 2, which
// the tests address by index, while PageSize is answered as the paper and is no feature.
std::string Description(const char* nick, const char* defaultPaper)
{
    return std::string("*PPD-Adobe: \"4.3\"\n*NickName: \"") + nick + "\"\n" +
           "*LanguageLevel: \"3\"\n"
           "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: " + defaultPaper + "\n"
           "*PageSize Letter/US Letter: \"\"\n*PageSize A4/A4 sheet: \"\"\n*CloseUI: *PageSize\n"
           "*PaperDimension Letter: \"612 792\"\n*PaperDimension A4: \"595 842\"\n"
           "*JCLOpenUI *JCLEcono/Economode: PickOne\n*DefaultJCLEcono: Off\n"
           "*JCLEcono On/Saving: \"@PJL SET ECONOMODE=ON\"\n"
           "*JCLEcono Off/Normal: \"@PJL SET ECONOMODE=OFF\"\n*JCLCloseUI: *JCLEcono\n"
           "*OpenGroup: InstallableOptions/Installed\n"
           "*OpenUI *Tray3/Tray 3: Boolean\n*DefaultTray3: False\n"
           "*Tray3 True/Installed: \"\"\n*Tray3 False/Absent: \"\"\n*CloseUI: *Tray3\n"
           "*CloseGroup: InstallableOptions\n"
           "*OpenUI *Finish/Finish: PickOne\n*DefaultFinish: Gloss\n"
           "*Finish Gloss/Gloss: \"\"\n*Finish Matte/Matte: \"\"\n*CloseUI: *Finish\n";
}

// The framework makes a new fixture object for each test, so a record committed in one test does
// not reach the next. Within a test, options made over the same m_defaults share state through it.
class PrintOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests rely on the catalogue numbering: this description is index 0 and the next one
        // is index 1.
        m_folder.Write("a4.ppd", Description("Alpha Proof", "A4"));
        m_folder.Write("letter.ppd", Description("Beta Proof", "Letter"));
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        // Stands for no stored print record, so the first options start from defaults until a
        // commit puts a real id here.
        m_defaults.printListId = -1;
        m_defaults.setupWord54 = 7;   // names no paper: the description's default
    }
    // Runs before the members are destroyed, so the cached description is dropped while its folder
    // object still exists.
    void TearDown() override { FreeCachedPPD(); }
    // Declared before the publication, so it is constructed first and destroyed last.
    PPDFolder m_folder{"printoptions"};
    PubFixture m_pub;
    DEFAULTSREC m_defaults{};
};

TEST_F(PrintOptionsTest, ADescriptionsDefaultsAreReadOnceAndAgainForAnother)
{
    PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
    ASSERT_EQ(options.SelectPrinterDescription(0, -1, false), 0);
    EXPECT_STREQ(options.Record().ppdName, "Alpha Proof");
    EXPECT_EQ(options.GetPaperName(false), "A4");
    EXPECT_EQ(options.GetPaperName(true), "A4 sheet");
    // The width follows from the description's A4 dimension: 595 points times 20 is 11900.
    EXPECT_EQ(options.Caps().paperWidth, 11900);
    // The description's options: JCL by the default's translation, installable by the last
    // choice, the others none.
    ASSERT_EQ(options.Features().size(), 3u);
    EXPECT_STREQ(options.Features()[0].keyword, "JCLEcono");
    // *DefaultJCLEcono is Off, and the choice Off carries the translation Normal, which is what
    // the feature holds.
    EXPECT_STREQ(options.Features()[0].choice, "Normal");
    // Tray3 lists True and then False, so the last choice is False.
    EXPECT_STREQ(options.Features()[1].choice, "False");
    // Finish stays empty although the description gives Gloss as its default.
    EXPECT_STREQ(options.Features()[2].choice, "");

    // The same description again keeps what was chosen since.
    options.SetPaperName("US Letter", 0);
    // The paper was set by its translation and is answered by its name, so the setter matched US
    // Letter to Letter.
    EXPECT_EQ(options.GetPaperName(false), "Letter");
    ASSERT_EQ(options.SelectPrinterDescription(0, -1, false), 0);
    EXPECT_EQ(options.GetPaperName(false), "Letter");
    // Another one reads its defaults and clears the chosen screen defaults.
    options.Record().colorFlags |= kColorScreenDefaults;
    ASSERT_EQ(options.SelectPrinterDescription(1, -1, false), 1);
    EXPECT_STREQ(options.Record().ppdName, "Beta Proof");
    EXPECT_EQ(options.GetPaperName(false), "Letter");
    EXPECT_EQ(options.Record().colorFlags & kColorScreenDefaults, 0);
    // Selecting through an options object also moves the current description that callers read
    // without one.
    EXPECT_EQ(GetCurrentPPD(), 1);
}

// An installable option takes the choice the catalogue remembers for the description, counted
// from its last choice; a value past its first choice counts as none.
TEST_F(PrintOptionsTest, InstallableOptionsFollowTheRememberedChoice)
{
    // No options object exists yet, so the catalogue has to be loaded explicitly before its option
    // lists can be selected.
    ASSERT_GE(EnsurePPDCatalogue(false), 0);
    struct Case {
        // Counted back from the last of the two choices True and False: 0 is False, 1 is True, and
        // 2 would lie before True, so it falls back to the same answer as 0.
        std::uint16_t remembered;
        const char* choice;
    } cases[] = {{0, "False"}, {1, "True"}, {2, "False"}};
    for (const Case& c : cases) {
        // The list is selected, changed and saved before the options are made, because the
        // features are filled from the remembered choice when the description is selected.
        ASSERT_EQ(SelectPPDOptionList(0), 0);
        ASSERT_EQ(SetPPDOption(1, c.remembered), lc::kNoErr);   // Tray3, the second option
        ASSERT_EQ(SavePPDOptionList(), lc::kNoErr);
        // Nothing is committed in this loop, so printListId stays -1 and each round reads the
        // description's defaults afresh.
        PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
        ASSERT_EQ(options.SelectPrinterDescription(0, -1, false), 0);
        ASSERT_EQ(options.Features().size(), 3u);
        EXPECT_STREQ(options.Features()[1].choice, c.choice) << c.remembered;
    }
}

TEST_F(PrintOptionsTest, CommitStoresTheRecordThatTheNextOptionsRead)
{
    {
        PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
        // With -1 as the first argument the second one names the description; the other tests do
        // it the other way round.
        ASSERT_EQ(options.SelectPrinterDescription(-1, 1, false), 1);
        options.SetProcessPlateOn(2, false);
        options.SetProcessPlateOn(7, false);   // no such plate
        EXPECT_FALSE(options.IsProcessPlateOn(2));
        // Switching plate 2 off leaves its neighbour on, while plate 4 reads as off without having
        // been switched off.
        EXPECT_TRUE(options.IsProcessPlateOn(3));
        EXPECT_FALSE(options.IsProcessPlateOn(4));
        ASSERT_EQ(options.Commit(true), lc::kNoErr);
    }
    // Kept so that the id can be compared after the second commit.
    const std::int16_t id = m_defaults.printListId;
    ASSERT_NE(id, -1);
    PrintOptions again(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
    EXPECT_STREQ(again.Record().ppdName, "Beta Proof");
    EXPECT_FALSE(again.IsProcessPlateOn(2));
    // Not read yet in this copy: the stored description is found by its name.
    EXPECT_EQ(again.Record().fileFlags & kFileOptionsRead, 0);
    // With both arguments -1 the record's own ppdName decides: Beta Proof is found at index 1.
    ASSERT_EQ(again.SelectPrinterDescription(-1, -1, false), 1);
    ASSERT_EQ(again.Commit(false), lc::kNoErr);
    const std::int16_t same = m_defaults.printListId;
    // Committing a record that was loaded from the store writes it back under its id instead of
    // adding another one.
    EXPECT_EQ(same, id);
}

// Without a printer of its own the options target the default printer, here the built-in
// File printer, which takes PostScript: a commit keeps the selections, which the next options
// read back from the publication.
TEST_F(PrintOptionsTest, ThePostScriptTargetKeepsItsSelectionsOverACommit)
{
    // Declared outside the block because it must outlive the first options object, whose features
    // it copies.
    std::vector<FEATURESEL> chosen;
    {
        PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
        EXPECT_TRUE(IsFilePrinter(options.Device()));
        EXPECT_TRUE(options.IsPostScript());
        EXPECT_EQ(options.EnsureCmdPrinter(), kErrNoCmdPrinter);   // no description named yet
        ASSERT_EQ(options.SelectPrinterDescription(0, -1, false), 0);
        chosen = options.Features();
        ASSERT_EQ(chosen.size(), 3u);
        ASSERT_EQ(options.Commit(true), lc::kNoErr);
        // The braces make a temporary, so the macro, which takes its arguments by reference, does
        // not bind to the record's field.
        EXPECT_NE(std::int16_t{options.Record().featureListId}, -1);
    }
    PrintOptions again(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
    ASSERT_NE(std::int16_t{again.Record().featureListId}, -1);
    ASSERT_EQ(again.EnsureCmdPrinter(), lc::kNoErr);   // the stored description
    EXPECT_STREQ(again.Record().ppdName, "Alpha Proof");
    // Comes after the description is ready; the selections are then rebuilt from the committed
    // list rather than from the description's defaults.
    again.BuildFeatureList(true);
    // The sizes must match before the bytes are compared, since memcmp reads chosen.size()
    // elements from both vectors.
    ASSERT_EQ(again.Features().size(), chosen.size());
    // A bytewise comparison, so unused bytes inside each element have to survive the commit as
    // well.
    EXPECT_EQ(std::memcmp(again.Features().data(), chosen.data(), chosen.size() * sizeof chosen[0]),
              0);
}

TEST_F(PrintOptionsTest, APrinterThatCannotBeOpenedIsNoPostScriptTarget)
{
    PrintOptions options(nullptr, true, m_pub.Store(), &m_defaults, {1, 3});
    PRINTERDEV missing{};
    std::strcpy(missing.device, "Nowhere");
    std::strcpy(missing.driver, "PSCRIPT5");
    std::strcpy(missing.port, "LPT9:");
    EXPECT_EQ(options.SetTargetPrinter(&missing), kErrUnknownPrinter);
    // The failed switch leaves the options without a PostScript printer, and making one ready
    // fails too, until a usable printer is set.
    EXPECT_FALSE(options.IsPostScript());
    EXPECT_EQ(options.EnsureCmdPrinter(), kErrNoCmdPrinter);
    // Back on the File printer: a printer again, and the same one named in other case is
    // the one held.
    EXPECT_EQ(options.SetTargetPrinter(&FilePrinter()), lc::kNoErr);
    EXPECT_TRUE(options.IsPostScript());
    // No description has been selected here. Options made with false as the second argument fail
    // this same call with kErrNoCmdPrinter when none is named.
    EXPECT_EQ(options.EnsureCmdPrinter(), lc::kNoErr);   // for a command: the open printer
    // A copy, because FilePrinter() returns a reference and the next line changes the name.
    PRINTERDEV file = FilePrinter();
    file.device[0] = 'f';
    EXPECT_EQ(options.SetTargetPrinter(&file), lc::kNoErr);
    EXPECT_TRUE(IsFilePrinter(options.Device()));
}

// A PostScript printer with no descriptions installed is used as a plain printer, and the user
// is told why: alert 8317 with reason 5810.
TEST_F(PrintOptionsTest, APostScriptPrinterWithoutDescriptionsShowsAlert8317)
{
    // Static so that the lambda below can reach it without a capture; cleared because it would
    // keep its entries if the test were repeated in the same process.
    static std::vector<std::pair<std::int16_t, std::int16_t>> alerts;
    alerts.clear();
    ShellServices shell = servicetest::QuietShell();
    shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
        alerts.emplace_back(message, reason);
    };
    ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    {
        // While descriptions are installed, the same constructor call raises no alert, which ties
        // the later alert to their removal.
        PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
        EXPECT_TRUE(options.IsPostScript());
        EXPECT_TRUE(alerts.empty());
    }
    std::filesystem::remove(m_folder.Root() / "ppd" / "a4.ppd");
    std::filesystem::remove(m_folder.Root() / "ppd" / "letter.ppd");
    // The folder now has a file in it, but none that describes a printer.
    m_folder.Write("readme.txt", "no descriptions here");
    PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
    EXPECT_TRUE(IsFilePrinter(options.Device()));
    EXPECT_FALSE(options.IsPostScript());
    // Exactly one alert, message first and reason second. The extra parentheses keep the macro
    // from splitting its argument at the commas inside the braces.
    EXPECT_EQ(alerts, (std::vector<std::pair<std::int16_t, std::int16_t>>{
                          {kAlertNoDescriptions, kErrNoPPDDirectory}}));
    // A plain printer needs no description, so this succeeds where a PostScript target with none
    // named would fail.
    EXPECT_EQ(options.EnsureCmdPrinter(), lc::kNoErr) << "the printer itself";
    // The registry outlives the test, so the recording lambda would otherwise still be registered
    // for later ones.
    UnregisterAllServices();
}

// A settings block lends its records to the options made over it; those it lacks the options
// own, and the block points at them.
TEST_F(PrintOptionsTest, ASettingsBlockSharesItsRecordsWithItsOptions)
{
    PRINTREC lent{};
    DefaultPrintRecord({1, 3}, &lent);
    // A value set by hand, to show that the options take the lent record as it is.
    lent.copies = 7;
    PrintSettingsBlock block;
    block.record = &lent;
    {
        PrintOptions options(block, false, m_pub.Store(), &m_defaults, {1, 3});
        EXPECT_EQ(block.options, &options);
        EXPECT_EQ(block.record, &lent);
        // Caps and device belong to the options here, so these two pointers are good only as long
        // as the options object lives.
        EXPECT_EQ(block.caps, &options.Caps());
        EXPECT_EQ(block.device, &options.Device());
        EXPECT_EQ(std::int16_t{options.Record().copies}, 7);
        ASSERT_EQ(options.SelectPrinterDescription(1, -1, false), 1);
        // The selection changes the caller's record directly, without a commit.
        EXPECT_STREQ(lent.ppdName, "Beta Proof");
        EXPECT_EQ(block.caps->paperWidth, options.Caps().paperWidth);
    }

    // Made for the current publication, with copies of what it is given.
    CurrentPubChange()->settings.printListId = -1;
    PRINTERDEV device = FilePrinter();
    // The lent record still names Beta Proof from the selection above, which is how the copy's
    // name can be checked.
    PrintSettingsBlock* made = CreatePrintSettingsBlock(&lent, false, &device);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->record, &lent);
    EXPECT_STREQ(made->record->ppdName, "Beta Proof");
    EXPECT_TRUE(IsFilePrinter(*made->device));
    ASSERT_NE(made->options, nullptr);
    EXPECT_EQ(&made->options->Record(), made->record);
    // The block came from CreatePrintSettingsBlock with its own record and options, so it is given
    // back as a whole.
    FreePrintSettingsBlock(made);
}

// The current publication's target printer: a record that names no description yet has none
// to make ready (7212); one that does is marked set and committed.
TEST_F(PrintOptionsTest, InitPubTargetPrinterMarksAndCommitsTheRecord)
{
    // The change object is a temporary that ends with this statement, so it is gone before
    // InitPubTargetPrinter runs.
    CurrentPubChange()->settings.printListId = -1;
    EXPECT_EQ(InitPubTargetPrinter(), kErrNoCmdPrinter);
    EXPECT_EQ(std::int16_t{CurrentPub().settings.printListId}, -1) << "nothing committed";
    {
        // This one is named and lasts to the end of the block, because the options hold pointers
        // into its store and settings.
        CurrentPubChange pub;
        PrintOptions options(nullptr, false, pub->store, &pub->settings, {1, 3});
        ASSERT_EQ(options.SelectPrinterDescription(0, -1, false), 0);
        ASSERT_EQ(options.Commit(false), lc::kNoErr);
    }
    ASSERT_EQ(InitPubTargetPrinter(), lc::kNoErr);
    CurrentPubChange pub;
    PRINTREC stored{};
    // Read straight from the store rather than through an options object, so the checks see what
    // was really committed.
    ASSERT_EQ(LoadPrintRecord(pub->store, &pub->settings, {1, 3}, &stored), lc::kNoErr);
    EXPECT_EQ(stored.colorFlags & kColorTargetSet, kColorTargetSet);
    EXPECT_STREQ(stored.ppdName, "Alpha Proof");
}

// What the dialogs show of a description: its papers, input slots and screen sets, by name or
// translation, and the texts set back by what the user picks.
TEST_F(PrintOptionsTest, TheChoiceAccessorsAnswerNamesAndTranslations)
{
    // The five screen lines make three sets, since the black and cyan lines of one frequency share
    // a suffix: ProcessBlack.85lpi.600dpi and ProcessCyan.85lpi.600dpi both belong to
    // .85lpi.600dpi.
    m_folder.Write("screens.ppd",
                   Description("Gamma Screens", "A4") +
                       "*OpenUI *InputSlot/Paper Source: PickOne\n*DefaultInputSlot: Upper\n"
                       "*InputSlot Upper/Top tray: \"\"\n*InputSlot Lower: \"\"\n*CloseUI: *InputSlot\n"
                       "*DefaultColorSep: ProcessBlack.60lpi.300dpi\n"
                       "*ColorSepScreenFreq ProcessBlack.60lpi.300dpi/60 lpi: \"60\"\n"
                       "*ColorSepScreenFreq ProcessCyan.60lpi.300dpi/60 lpi: \"60\"\n"
                       "*ColorSepScreenFreq ProcessBlack.85lpi.600dpi/85 lpi: \"85\"\n"
                       "*ColorSepScreenFreq ProcessCyan.85lpi.600dpi/85 lpi: \"85\"\n"
                       "*ColorSepScreenFreq ProcessBlack.100lpi.1200dpi: \"100\"\n");
    // The new description was written after the fixture's two, and it has to be in the catalogue
    // before it can be found by file name.
    ASSERT_EQ(EnsurePPDCatalogue(true), 1);
    PrintOptions none(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
    EXPECT_EQ(none.CountPaperChoices(), 0) << "no description: nothing";
    EXPECT_EQ(none.GetPaperChoice(0, true), "");

    PrintOptions options(nullptr, false, m_pub.Store(), &m_defaults, {1, 3});
    // Looked up instead of assumed, so the test does not depend on where the third description
    // lands in the numbering.
    const int at = FindPPDByFileName("screens.ppd");
    ASSERT_EQ(options.SelectPrinterDescription(at, -1, false), at);
    struct Case {
        // The rows are evaluated when the array is built, before the setters below change the
        // record. They also show two answers for the untranslated slot Lower: the slot accessor
        // falls back to the name, the general list accessor gives an empty text.
        std::string got, want;
        const char* what;
    } cases[] = {
        {std::to_string(options.CountPaperChoices()), "2", "papers"},
        {options.GetPaperChoice(1, true), "A4 sheet", "a paper's translation"},
        {options.GetPaperChoice(1, false), "A4", "a paper's name"},
        {options.GetPaperChoice(2, true), "", "past the last paper"},
        {std::to_string(options.CountInputSlotChoices()), "2", "input slots"},
        {options.GetInputSlotChoice(0), "Top tray", "a slot's translation"},
        {options.GetInputSlotChoice(1), "Lower", "a slot without one: its name"},
        {options.GetInputSlotName(), "Top tray", "the default slot, translated"},
        {options.GetDefaultChoiceName(kPPDInputSlot), "Upper", "a default's name"},
        {options.GetDefaultChoiceTranslation(kPPDColorSep), "60 lpi", "a default's translation"},
        {options.GetListChoiceName(1, kPPDListInputSlot), "Lower", "a list item's name"},
        {options.GetListChoiceTranslation(1, kPPDListInputSlot), "", "no translation"},
        {options.GetScreenSetName(), "60 lpi", "the screen set of the default"},
        {std::to_string(options.CountScreenSets()), "3", "screen sets"},
        {options.GetScreenSetLabel(0), "60 lpi", "the first label"},
        {options.GetScreenSetLabel(1), "85 lpi", "the second label"},
        {options.GetScreenSetLabel(2), ".100lpi.1200dpi", "a label without a translation"},
        {options.GetScreenSetLabel(3), "", "past the last label"},
        {options.FindScreenSetSuffix("85 lpi"), ".85lpi.600dpi", "a suffix by translation"},
        {options.FindScreenSetSuffix("120 lpi"), "120 lpi", "no such screen set"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;

    options.SetInputSlotName("Top tray");
    // The record keeps the name, not the translation that was picked.
    EXPECT_STREQ(options.Record().inputSlot, "Upper");
    options.SetInputSlotName("Manual");
    // A text that matches no slot is stored as given, unlike an unknown screen set, which is
    // ignored.
    EXPECT_STREQ(options.Record().inputSlot, "Manual");
    options.SetScreenSet("85 lpi");
    EXPECT_STREQ(options.Record().screenSetSuffix, ".85lpi.600dpi");
    // The record holds just the suffix; the label is found again from it.
    EXPECT_EQ(options.GetScreenSetName(), "85 lpi");
    options.SetScreenSet("120 lpi");
    EXPECT_STREQ(options.Record().screenSetSuffix, ".85lpi.600dpi") << "nothing for no such set";
}

}  // namespace
