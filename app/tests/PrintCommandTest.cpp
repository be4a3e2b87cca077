/*
 * Runs File > Print on an open publication and reads back both results: the PostScript file
 * written beside it and the print record stored in it. Tests queue the dialog's user first, then
 * start the command through the menu or RunPrintCommand. PrintCurrentPubToFile is also called
 * directly, with no dialog, to check the warning a job reports. The fixture registers the writers
 * that the jobs go through and installs the command.
 */
#include "app/PrintCommand.h"

#include "app/CommandHooks.h"
#include "app/MenuDispatch.h"
#include "app/framework/tests/DialogFixture.h"
#include "dialogs/PrintDialog.h"

#include "postscript/PSJob.h"
#include "postscript/PageDispatch.h"
#include "print/PostScriptJob.h"
#include "print/PrintJob.h"
#include "print/PrintOptions.h"
#include "print/PrinterList.h"
#include "print/PrintDevice.h"
#include "print/tests/PPDFolder.h"
#include "store/PageRecords.h"
#include "store/tests/SaveCloseFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds on the save and close fixture, which supplies the current publication. The writers and
// command hooks are set after the base SetUp and undone before the base TearDown.
class PrintCommand : public DialogFixtureOn<savetest::SaveCloseFixture> {
protected:
    void SetUp() override
    {
        DialogFixtureOn<savetest::SaveCloseFixture>::SetUp();
        RegisterPostScriptWriters(&FilePrinterWriters());
        InstallPrintCommand();
    }
    void TearDown() override
    {
        // The path is derived from the current publication, so the file goes before the base
        // TearDown runs.
        std::filesystem::remove(PrintFileOfCurrentPub());
        RegisterPostScriptWriters(nullptr);
        ResetCommandHooks();
        DialogFixtureOn<savetest::SaveCloseFixture>::TearDown();
    }
};

// Reads in binary so the line ends searched for are those written. A missing file gives an empty
// string, which then fails the checks on its content.
std::string ReadJob(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t CountFrames(const std::string& job)
{
    std::size_t frames = 0;
    // Moving on by one character lets two neighbouring operators share a newline:
    // "\nshowpage\nshowpage\n" counts as 2.
    for (std::size_t at = job.find("\nshowpage\n"); at != std::string::npos;
         at = job.find("\nshowpage\n", at + 1))
        ++frames;
    return frames;
}

// The publication's stored print record.
PRINTREC StoredRecord()
{
    const DocumentState& state = CurrentPub();
    const PrintRecordBasis basis = PrintRecordBasisOf(state.settings);
    PRINTREC record{};
    // A publication whose record cannot be loaded is read as having the default one, so callers
    // always get a filled record.
    if (LoadPrintRecord(state.store, &state.settings, basis, &record) != lc::kNoErr)
        DefaultPrintRecord(basis, &record);
    return record;
}

// File > Print writes the publication's job beside it: one page frame for each of its pages.
TEST_F(PrintCommand, TheMenuEntryPrintsThePublicationBesideItsFile)
{
    const std::string path = PrintFileOfCurrentPub();
    EXPECT_EQ(std::filesystem::path(path).extension(), ".ps");
    EXPECT_EQ(std::filesystem::path(path).parent_path(),
              std::filesystem::path(CurrentPath()).parent_path());
    // Without this a job left from an earlier run could satisfy the checks below.
    std::filesystem::remove(path);
    std::int16_t toolState = 1;
    dialogtest::Drive([](HWND dialog) { dialogtest::Click(dialog, kPrintItemPrint); });
    LayoutEvent record = MakeCommandRecord(kCmdPrint, 0, false);
    DispatchMenuCommand(&record, &toolState);
    const std::string job = ReadJob(path);
    EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(job.find("%%Title: " + CurrentPath() + "\n"), std::string::npos);
    const std::int16_t pages = CurrentPub().settings.pageCount;
    EXPECT_NE(job.find("%%Pages: " + std::to_string(pages) + "\n"), std::string::npos);
    EXPECT_EQ(CountFrames(job), static_cast<std::size_t>(pages));
    EXPECT_NE(job.find("\n%%EOF\n"), std::string::npos);
}

// What the user sets in the dialog is what prints, and it is stored with the publication.
TEST_F(PrintCommand, TheDialogsPagesAndCopiesArePrintedAndStored)
{
    const std::int16_t pages = CurrentPub().settings.pageCount;
    // The range below names the second page, so there must be one.
    ASSERT_GE(pages, 2);
    const std::int16_t first = CurrentPub().settings.firstPageNumber;
    // Ranges use the publication's page numbers, not indexes: with a first page number of 1 this
    // is "2-2", a single page.
    const std::string range = std::to_string(first + 1) + "-" + std::to_string(first + 1);
    dialogtest::Drive([&](HWND dialog) {
        dialogtest::Click(dialog, kPrintItemRanges);
        SetDlgItemTextA(dialog, kPrintItemRangeText, range.c_str());
        SetDlgItemTextA(dialog, kPrintItemCopies, "2");
        dialogtest::Click(dialog, kPrintItemPrint);
    });
    PrintJobReport report;
    bool printed = false;

    ASSERT_EQ(RunPrintCommand(&report, &printed), lc::kNoErr);
    EXPECT_TRUE(printed);
    const std::string job = ReadJob(PrintFileOfCurrentPub());
    // Two copies of one page still give one frame. The copy count goes into the job for the
    // printer and the page is not written twice.
    EXPECT_EQ(CountFrames(job), 1u) << "the range's one page";
    EXPECT_NE(job.find("\n2 /languagelevel where"), std::string::npos) << "the printer makes two copies";
    const PRINTREC stored = StoredRecord();
    EXPECT_STREQ(stored.pageRanges, range.c_str());
    const std::int16_t copies = stored.copies;
    EXPECT_EQ(copies, 2);
    // Choosing the ranges button has to clear the all-pages flag in the stored record, as well as
    // store the range text.
    EXPECT_EQ(stored.jobFlags & kJobAllPages, 0);
}

// A publication naming a printer the program does not have (a new one names the display)
// opens on the File printer; Print makes it the publication's printer and writes the file.
TEST_F(PrintCommand, ThePrinterChosenIsStoredTheFilePrinterWhileNoneIsInstalled)
{
    {
        // The block ends the change before the command runs and works on the same publication.
        CurrentPubChange change;
        StoreTargetPrinter(&change->settings, PRINTERDEV{"DISPLAY", "DISPLAY", "None"});
    }
    std::string shown;
    dialogtest::Drive([&](HWND dialog) {
        shown = dialogtest::ItemText(dialog, kPrintItemPrinter);
        dialogtest::Click(dialog, kPrintItemPrint);
    });
    PrintJobReport report;
    bool printed = false;
    ASSERT_EQ(RunPrintCommand(&report, &printed), lc::kNoErr);
    EXPECT_TRUE(printed);
    // Finding the text at position 0 makes this a prefix test, so the rest of the shown name is
    // free to vary.
    EXPECT_EQ(shown.rfind("File", 0), 0u) << shown;
    const PRINTERDEV target = TargetPrinterOf(CurrentPub().settings);
    EXPECT_TRUE(IsFilePrinter(target)) << target.device;
    EXPECT_STREQ(target.port, FilePrinter().port);
    EXPECT_EQ(CountFrames(ReadJob(PrintFileOfCurrentPub())), static_cast<std::size_t>(CurrentPub().settings.pageCount));
}

// With descriptions installed the dialog opens on the catalogue's first when the settings name
// none, and says so (8318) when they name one that is not there; its paper page lists the
// description's papers and Print stores the one chosen.
TEST_F(PrintCommand, TheDialogOpensOnAnInstalledDescriptionAndItsPapers)
{
    PPDFolder folder("printcommand");
    folder.Write("alpha.ppd",
                 "*PPD-Adobe: \"4.3\"\n*NickName: \"Alpha Proof\"\n*LanguageLevel: \"3\"\n"
                 "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: Letter\n"
                 "*PageSize Letter/US Letter: \"\"\n*PageSize A4/A4 sheet: \"\"\n*CloseUI: *PageSize\n"
                 "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: Letter\n"
                 "*PageRegion Letter/US Letter: \"\"\n*PageRegion A4/A4 sheet: \"\"\n*CloseUI: *PageRegion\n"
                 "*PaperDimension Letter: \"612 792\"\n*PaperDimension A4: \"595 842\"\n");
    // The second pass starts from the record the first one stored, with only the description's
    // name replaced. It shows that a name not found ends at the same description as no name.
    for (const char* named : {"", "Gone Proof"}) {
        {
            CurrentPubChange change;
            PRINTREC record = StoredRecord();
            SetRecordText(record.ppdName, named);
            ASSERT_EQ(SavePrintRecord(change->store, &change->settings, &record), lc::kNoErr);
        }
        std::vector<std::string> alerts;
        // Queued ahead of the dialog's user because the alert comes up first. With an empty name
        // no alert is expected, and one queued here would be left over.
        if (*named)
            dialogtest::NoteAlert(&alerts);
        std::vector<std::string> papers;
        dialogtest::Drive([&](HWND dialog) {
            // Queued from inside the print dialog's user, before the click that opens the paper
            // page, so that the page finds its user waiting.
            dialogtest::Drive([&](HWND page) {
                const LRESULT count = SendDlgItemMessageA(page, kPaperItemSize, CB_GETCOUNT, 0, 0);
                for (LRESULT i = 0; i < count; ++i) {
                    char text[64] = {};
                    SendDlgItemMessageA(page, kPaperItemSize, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                        reinterpret_cast<LPARAM>(text));
                    papers.push_back(text);
                }
                // Entry 0 is "A4 sheet", although the description lists Letter first and has it as
                // default. The choice therefore differs from the default, and the record must hold
                // the keyword "A4", not the text shown in the list.
                SendDlgItemMessageA(page, kPaperItemSize, CB_SETCURSEL, 0, 0);
                dialogtest::Click(page, kPaperItemOK);
            });
            dialogtest::Click(dialog, kPrintItemPaper);
            dialogtest::Click(dialog, kPrintItemPrint);
        });
        bool printed = false;
        // The report may be null when the caller does not want it.
        ASSERT_EQ(RunPrintCommand(nullptr, &printed), lc::kNoErr);
        EXPECT_TRUE(printed);
        EXPECT_EQ(alerts, *named ? std::vector<std::string>{"8318:5837"} : std::vector<std::string>{});
        EXPECT_EQ(papers, (std::vector<std::string>{"A4 sheet", "US Letter"})) << named;
        const PRINTREC stored = StoredRecord();
        EXPECT_STREQ(stored.ppdName, "Alpha Proof");
        EXPECT_STREQ(stored.paperName, "A4");
    }
}

// Cancel prints nothing and keeps the stored settings; so does a refused entry given up.
TEST_F(PrintCommand, CancelPrintsAndStoresNothing)
{
    const std::string path = PrintFileOfCurrentPub();
    std::filesystem::remove(path);
    const PRINTREC before = StoredRecord();
    std::vector<std::string> alerts;
    // Two users are queued for the two runs below. The first types 5 copies and cancels; the
    // second has 0 copies refused with an alert and then cancels the dialog, which is still open.
    dialogtest::Drive([](HWND dialog) {
        SetDlgItemTextA(dialog, kPrintItemCopies, "5");
        dialogtest::Click(dialog, kPrintItemCancel);
    });
    dialogtest::Drive([&](HWND dialog) {
        SetDlgItemTextA(dialog, kPrintItemCopies, "0");
        // Has to be queued before the click, as the alert opens during it.
        dialogtest::NoteAlert(&alerts);
        dialogtest::Click(dialog, kPrintItemPrint);
        dialogtest::Click(dialog, kPrintItemCancel);
    });
    for (int run = 0; run < 2; ++run) {
        // Starts true, so the check below fails unless the command itself sets it to false.
        bool printed = true;
        EXPECT_EQ(RunPrintCommand(nullptr, &printed), lc::kNoErr);
        EXPECT_FALSE(printed);
    }
    EXPECT_EQ(alerts, std::vector<std::string>{"8503:5206"});
    EXPECT_FALSE(std::filesystem::exists(path));
    const PRINTREC after = StoredRecord();
    // Compares the whole record, so a change to any field shows, not only one to the copies typed
    // above.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// A font the writers had to replace while the job ran is told at its end, not passed over.
TEST_F(PrintCommand, ASubstitutedFontIsReportedAfterTheJob)
{
    // A copy of the file printer's table with one entry replaced, so the sheets are still written
    // as usual. It is static because it is registered by address and must outlive the calls that
    // use it.
    static PostScriptWriters substituting = FilePrinterWriters();
    substituting.writeSheet = [](const PostScriptJob& job, const PrintSheet& sheet) {
        RaisePSWarning(PSWarning::FontSubstituted);
        return WriteSheetPS(job, sheet);
    };
    RegisterPostScriptWriters(&substituting);
    RaisePSWarning(PSWarning::RendererFirst);   // left from an earlier job: cleared at the start
    PrintJobReport report;
    ASSERT_EQ(PrintCurrentPubToFile(&report), lc::kNoErr);
    EXPECT_EQ(report.warning, kWarnFontSubstituted);
    // With the plain writers back, the second job must report 0: a warning from one job does not
    // carry over into the next.
    RegisterPostScriptWriters(&FilePrinterWriters());
    ASSERT_EQ(PrintCurrentPubToFile(&report), lc::kNoErr);
    EXPECT_EQ(report.warning, 0);
}

}  // namespace
