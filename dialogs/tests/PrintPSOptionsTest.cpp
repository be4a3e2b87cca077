// The PostScript options page: the record's rows, the names of the files it prints to in its
// three modes, the checks Print makes of a name (POSIX paths; an earlier file never touched),
// and the page worked as a user would.
#include "dialogs/PrintPSOptions.h"

#include "dialogs/PrintDialog.h"

#include "app/framework/tests/DialogFixture.h"
#include "platform/win/Controls.h"
#include "platform/win/ListControls.h"

#include "platform/win/CommonDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using dialogtest::Click;
using dialogtest::Drive;
using dialogtest::ItemText;
using dialogtest::NoteAlert;

// The mode lives in the top three bits of the file flags, and the index is the row of the list,
// which does not follow the order of the bit values.
TEST(PrintPSOptionsRows, TheDoubleByteFontModeReadsAndStoresItsBits)
{
    // The top bit decides alone: 0xE000 holds 0x6000, which by itself is row 3, yet it reads as
    // row 0, just like 0x8000.
    const std::pair<std::uint16_t, int> reads[] = {
        {0x0000, 2}, {0x2000, 1}, {0x4000, 0}, {0x6000, 3}, {0x8000, 0}, {0xE000, 0}};
    for (const auto& [flags, index] : reads)
        EXPECT_EQ(PSFontModeOf(flags), index) << std::hex << flags;
    // Row 0 is written as 0x4000 and not as 0x8000, so a record read with the top bit set comes
    // back with other bits but the same row.
    const std::pair<int, std::uint16_t> stores[] = {{0, 0x4000}, {1, 0x2000}, {2, 0}, {3, 0x6000}};
    for (const auto& [index, bits] : stores) {
        // The three bits start out set, so a store that failed to clear the old mode would show
        // here.
        const std::uint16_t flags = WithPSFontMode(0x8000 | 0x6000 | kFileToFile, index);
        EXPECT_EQ(flags & 0xE000, bits) << index;
        EXPECT_NE(flags & kFileToFile, 0) << "other flags stay";
    }
    // The mode's mask is full beforehand for the same reason; modes 0, 1 and 2 must come back
    // unchanged.
    for (int mode = 0; mode < 3; ++mode)
        EXPECT_EQ(PrintFileModeOf(WithPrintFileMode(kFileToFile | kFileModeMask, mode)), mode);
}

TEST(PrintFileNames, TheModesExtensionReplacesTheNamesOwn)
{
    struct Case {
        const char* name;
        int mode;
        const char* expected;
    };
    // The modes are 0 for one file (.ps), 1 for a file a page (.eps) and 2 for plates (.sep). An
    // extension counts when its dot is among the last four bytes: for Brochure.long these are the
    // letters "long", so the name stays whole.
    const Case cases[] = {
        {"Brochure.ps", 1, "Brochure.eps"},
        {"Brochure.eps", 0, "Brochure.ps"},
        {"Brochure.ps", 2, "Brochure.sep"},
        {"Brochure", 1, "Brochure"},              // no extension: none is added
        {"out.v2/Brochure", 1, "out.v2/Brochure"},   // a dot of the folder is not an extension
        {"Brochure.long", 1, "Brochure.long"},    // only the last four bytes are searched
        {"a\\b.ps", 1, "a\\b.eps"},               // a backslash is a character of the name
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithPrintFileExtension(c.name, c.mode), c.expected) << c.name;
    // The name is 260 bytes long and would grow to 261 with .eps. The result is empty rather than
    // a name cut short, so a caller has to test for it.
    EXPECT_EQ(WithPrintFileExtension(std::string(257, 'a') + ".ps", 1), "") << "too long";
    EXPECT_EQ(DefaultPrintFileName("Brochure", 0, 1, 5), "Brochure.ps");
    // The arguments are the base, the mode, the first page and the number of pages. Twelve pages
    // give the number two digits, and the base is cut to fit: 5 letters, the underscore, 2 digits
    // and 4 for the extension make 12 bytes. The other two modes carry no page number.
    EXPECT_EQ(DefaultPrintFileName("Brochure", 1, 1, 12), "Broch_01.eps");
    EXPECT_EQ(DefaultPrintFileName("Brochure", 2, 1, 5), "Brochure.sep");
}

class PrintFileCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs running at the same time out of each other's
        // folder; what an earlier run may have left there is removed first.
        m_dir = fs::temp_directory_path() / ("lc-psopts-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // The closing slash is part of the value, as the folder and the name are joined by plain
        // appending in the expected paths.
        m_folder = m_dir.string() + "/";
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // Counts what lies directly in the folder; an empty iterator stands for the end. The tests use
    // it to show that a check leaves nothing behind.
    std::size_t Entries() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {}));
    }
    fs::path m_dir;
    std::string m_folder;
};

TEST_F(PrintFileCheckTest, NamesAreJoinedWithTheFolderOrMadeAbsolute)
{
    PrintFileCheck check = CheckPrintFileName(m_folder, "Brochure", 0, false);
    EXPECT_EQ(check.err, lc::kNoErr);
    EXPECT_EQ(check.path, m_folder + "Brochure.ps") << "a name without extension gets the mode's";
    EXPECT_EQ(check.query, 0);
    check = CheckPrintFileName(m_folder, "a\\b.ps", 0, false);
    EXPECT_EQ(check.path, m_folder + "a\\b.ps");
    // The folder handed in must play no part once the name starts with a slash, and the extension
    // keeps its capitals.
    check = CheckPrintFileName("/elsewhere/", m_folder + "Brochure.PS", 0, false);
    EXPECT_EQ(check.err, lc::kNoErr);
    EXPECT_EQ(check.path, m_folder + "Brochure.PS") << "an absolute name keeps its folder";
    check = CheckPrintFileName(m_folder, "Brochure.txt", 0, false);
    EXPECT_EQ(check.query, kPrintFileExtensionQuery);
    check = CheckPrintFileName(m_folder, "Brochure.txt", 0, true);
    EXPECT_EQ(check.query, 0) << "once agreed, the name is taken as it is";
    const fs::path here = fs::current_path();
    // An empty folder means the current one, so the test moves there for a single call and goes
    // back at once, since the current folder belongs to the whole process. No folder "sub" exists:
    // the path is shortened by its text, not by looking at the disk.
    fs::current_path(m_dir);
    check = CheckPrintFileName("", "sub/../Brochure.ps", 0, false);
    fs::current_path(here);
    EXPECT_EQ(check.path, m_folder + "Brochure.ps");
    // An empty name and one of 260 bytes are refused with an error, not put as a question.
    EXPECT_EQ(CheckPrintFileName(m_folder, "", 0, false).err, kErrPrintFileName);
    EXPECT_EQ(CheckPrintFileName(m_folder, std::string(260, 'a'), 0, false).err, kErrPrintFileName);
    EXPECT_EQ(Entries(), 0u) << "the checks make no file";
}

// An earlier file is asked about and left whole: the job replaces it only when it ends well.
TEST_F(PrintFileCheckTest, AnEarlierFileIsAskedAboutAndNeverDeleted)
{
    const fs::path earlier = m_dir / "Brochure.ps";
    // The stream is a temporary and closes at the end of the statement, so the seven bytes are on
    // the disk before the check looks.
    std::ofstream(earlier, std::ios::binary) << "earlier";
    PrintFileCheck check = CheckPrintFileName(m_folder, "Brochure.ps", 0, false);
    EXPECT_EQ(check.err, lc::kNoErr);
    EXPECT_EQ(check.query, kPrintFileReplaceQuery);
    // The second argument says the user has agreed already, which drops the question and still
    // leaves the file as it was.
    check = CheckPrintFileExists(earlier.string(), true);
    EXPECT_EQ(check.query, 0);
    EXPECT_EQ(fs::file_size(earlier), 7u);
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(PrintFileCheckTest, AFolderThatCannotTakeTheFileIsRefused)
{
    std::ofstream(m_dir / "plain", std::ios::binary) << "x";
    const std::string cases[] = {
        m_folder + "plain/Brochure.ps",     // the folder is a file
        m_folder + "missing/Brochure.ps",   // the folder is not there
        m_folder,                           // the name is a folder
    };
    for (const std::string& path : cases)
        EXPECT_EQ(CheckPrintFileExists(path, false).err, kErrPrintFileName) << path;
    // The check of a name must refuse such a folder by itself too, with the same error, and not
    // just join the two and hand back a path.
    EXPECT_EQ(CheckPrintFileName(m_folder + "plain/", "Brochure.ps", 0, false).err,
              kErrPrintFileName);
}

// A page on a folder of its own, for a job of five pages starting at page 1. The data is a member
// so that a test can run the page twice and see what the first run stored or left alone.
class PrintPSOptionsPageTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_dir = fs::temp_directory_path() / ("lc-pspage-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        DefaultPrintRecord({}, &m_data.record);
        m_data.fileBase = "Brochure";
        m_data.folder = m_dir.string() + "/";
        m_data.firstPage = 1;
        m_data.pagesInRange = 5;
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        DialogFixture::TearDown();
    }
    // The row chosen in the image mode list, counted from 0, or -1 when none is.
    static int ImageMode(HWND dialog)
    {
        return static_cast<int>(SendDlgItemMessageA(dialog, kPSItemImageMode, CB_GETCURSEL, 0, 0));
    }
    fs::path m_dir;
    PrintPSOptionsData m_data;
};

// Mode 2 names the first page's file and asks query 36 with the page count when the name
// field is entered; OK stores the mode and the path.
TEST_F(PrintPSOptionsPageTest, OneFileAPageIsNamedAfterItsFirstPageAndAsksWithThePageCount)
{
    std::string named, asked;
    Drive([&](HWND dialog) {
        Click(dialog, kPSItemToFile);
        Click(dialog, kPSItemModePages);
        named = ItemText(dialog, kPSItemFileName);
        // The answer has to be queued before the focus moves, because entering the field is what
        // raises the question, and the box is modal.
        lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                    [&](const lc::win::ModalCall& call) -> LRESULT {
                                        asked = call.text ? call.text : "";
                                        return IDOK;
                                    });
        SetFocus(GetDlgItem(dialog, kPSItemFileName));
        // Lets waiting messages run, so that the question is dealt with before OK is clicked.
        dialogtest::Pump();
        Click(dialog, kPSItemOK);
    });
    ASSERT_TRUE(RunPrintPSOptionsPage(&m_data));
    // Five pages need one digit, so six letters of the base remain: 6 and 1 and 1 and 4 make 12.
    EXPECT_EQ(named, "Brochu_1.eps") << "twelve bytes at most";
    EXPECT_NE(asked.find('5'), std::string::npos) << asked;
    const std::uint16_t flags = m_data.record.fileFlags;
    EXPECT_NE(flags & kFileToFile, 0);
    // Stored modes count from 0, so a file a page is 1 here.
    EXPECT_EQ(PrintFileModeOf(flags), 1);
    EXPECT_EQ(m_data.fileName, m_dir.string() + "/Brochu_1.eps");
}

TEST_F(PrintPSOptionsPageTest, LeavingModeFourSetsImageModeOne)
{
    int before = -1, after = -1;
    // Clearing the bits makes the list start at row 0; otherwise the row 1 seen at the end might
    // have been there from the start.
    m_data.record.fileFlags = static_cast<std::uint16_t>(m_data.record.fileFlags & ~kFileImageModeMask);
    Drive([&](HWND dialog) {
        Click(dialog, kPSItemToFile);
        before = ImageMode(dialog);
        Click(dialog, kPSItemModePlates);
        EXPECT_EQ(ItemText(dialog, kPSItemFileName), "Brochure.sep");
        // Going back from plates to one file does not restore the earlier row 0: it sets row 1.
        Click(dialog, kPSItemModeJob);
        after = ImageMode(dialog);
        EXPECT_EQ(ItemText(dialog, kPSItemFileName), "Brochure.ps");
        Click(dialog, kPSItemCancel);
    });
    // Taken before the page runs, as the steps above are carried out inside the call below.
    const PRINTREC record = m_data.record;
    EXPECT_FALSE(RunPrintPSOptionsPage(&m_data));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(std::memcmp(&record, &m_data.record, sizeof record), 0) << "Cancel keeps the record";
}

// An earlier file: query 22; Cancel keeps the page open and the file whole, OK goes on
// without deleting it.
TEST_F(PrintPSOptionsPageTest, AnExistingFileIsAskedAboutAndKept)
{
    const fs::path earlier = m_dir / "Brochure.ps";
    std::ofstream(earlier, std::ios::binary) << "earlier";
    // Cancel comes first, so the round with OK also shows that a run given up has stored nothing
    // that gets in its way.
    for (const LRESULT answer : {LRESULT{IDCANCEL}, LRESULT{IDOK}}) {
        bool stayedOpen = false;
        int asked = 0;
        Drive([&](HWND dialog) {
            Click(dialog, kPSItemToFile);
            lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                        [&](const lc::win::ModalCall&) -> LRESULT {
                                            ++asked;
                                            return answer;
                                        });
            Click(dialog, kPSItemOK);
            stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
        });
        EXPECT_EQ(RunPrintPSOptionsPage(&m_data), answer == IDOK);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(stayedOpen, answer == IDCANCEL);
        // Seven bytes is the length of the text written above, so the file was neither emptied nor
        // replaced.
        EXPECT_EQ(fs::file_size(earlier), 7u);
    }
    EXPECT_EQ(m_data.fileName, earlier.string());
}

// Save as chooses the folder and the name of the job's file; for one file a page the
// generated name stays, and a different name chosen asks query 36 with the page count.
TEST_F(PrintPSOptionsPageTest, SaveAsChoosesTheFolderAndNameOfTheFile)
{
    fs::create_directories(m_dir / "out");
    const fs::path chosen = m_dir / "out" / "proof.ps";
    std::string shown;
    Drive([&](HWND dialog) {
        Click(dialog, kPSItemToFile);
        // The file dialog is modal as well, so its answer is queued before the button that opens
        // it.
        lc::win::PushTypedFile(chosen.string());
        Click(dialog, kPSItemSaveAs);
        shown = ItemText(dialog, kPSItemFileName);
        Click(dialog, kPSItemOK);
    });
    ASSERT_TRUE(RunPrintPSOptionsPage(&m_data));
    EXPECT_EQ(shown, "proof.ps");
    // The folder is handed back with its closing slash and the file name as a full path, while the
    // field on the page shows the bare name.
    EXPECT_EQ(m_data.folder, (m_dir / "out").string() + "/");
    EXPECT_EQ(m_data.fileName, chosen.string());

    int asked = 0;
    // This run starts from what the first one stored, where printing to a file is already on, so
    // that button is not clicked again.
    Drive([&](HWND dialog) {
        Click(dialog, kPSItemModePages);
        lc::win::PushTypedFile((m_dir / "other.eps").string());
        lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                    [&](const lc::win::ModalCall&) -> LRESULT {
                                        ++asked;
                                        return IDOK;
                                    });
        Click(dialog, kPSItemSaveAs);
        shown = ItemText(dialog, kPSItemFileName);
        Click(dialog, kPSItemCancel);
    });
    EXPECT_FALSE(RunPrintPSOptionsPage(&m_data));
    EXPECT_EQ(asked, 1);
    // The generated name still comes from the base Brochure, not from proof or other:
    // Brochu_1.eps.
    EXPECT_EQ(shown, DefaultPrintFileName("Brochure", 1, 1, 5));
}

// Pre-separating a book list's job: entering the name field asks query 38; without a book
// list nothing is asked.
TEST_F(PrintPSOptionsPageTest, ThePlatesFileOfABookListAsksQuery38)
{
    for (const bool bookList : {true, false}) {
        m_data.record.jobFlags = static_cast<std::uint16_t>(bookList ? m_data.record.jobFlags | kJobBookList
                                                                     : m_data.record.jobFlags & ~kJobBookList);
        std::vector<int> asked;
        Drive([&](HWND dialog) {
            Click(dialog, kPSItemToFile);
            Click(dialog, kPSItemModePlates);
            lc::win::PushModalResponder(lc::win::ModalKind::MessageBox,
                                        [&](const lc::win::ModalCall&) -> LRESULT {
                                            // The number is the test's own mark and is not read
                                            // from the box; what the check below uses is how many
                                            // boxes came up.
                                            asked.push_back(38);
                                            return IDOK;
                                        });
            SetFocus(GetDlgItem(dialog, kPSItemFileName));
            dialogtest::Pump();
            Click(dialog, kPSItemCancel);
        });
        EXPECT_FALSE(RunPrintPSOptionsPage(&m_data));
        EXPECT_EQ(asked.size(), bookList ? 1u : 0u) << bookList;
        // Left in the queue, the responder would be waiting for the next message box.
        if (!bookList)
            lc::win::ResetModalResponders();   // the answer nobody asked for
    }
}

TEST_F(PrintPSOptionsPageTest, ANameThatCannotBeWrittenAlerts5279AndStays)
{
    std::ofstream(m_dir / "plain", std::ios::binary) << "x";
    std::vector<std::string> alerts;
    bool stayedOpen = false;
    Drive([&](HWND dialog) {
        Click(dialog, kPSItemToFile);
        // The name is a full path leading through an ordinary file, so no file can be made there,
        // whatever the page's own folder is.
        SetDlgItemTextA(dialog, kPSItemFileName, (m_dir / "plain" / "x.ps").c_str());
        NoteAlert(&alerts);
        Click(dialog, kPSItemOK);
        stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    });
    EXPECT_FALSE(RunPrintPSOptionsPage(&m_data));
    // Comparing the whole list also fails on a second alert.
    EXPECT_EQ(alerts, std::vector<std::string>{"8503:5279"});
    EXPECT_TRUE(stayedOpen);
}

// The Print dialog's button opens the page; Print hands its choices back with the main page's.
TEST_F(PrintPSOptionsPageTest, ThePrintDialogOpensThePageAndKeepsItsChoicesOnPrint)
{
    PrintDialogData data;
    data.record = m_data.record;
    data.record.jobFlags = kJobAllPages | kJobOddPages | kJobEvenPages;
    data.record.copies = 1;
    data.pageCount = 3;
    data.printers = {"File - FILE:"};
    data.fileBase = "Brochure";
    data.fileFolder = m_data.folder;
    Drive([&](HWND dialog) {
        // As with any modal page, its steps are set before the button that opens it. The folder is
        // empty, so OK asks nothing about replacing and no answer is queued.
        Drive([&](HWND page) {
            Click(page, kPSItemToFile);
            Click(page, kPSItemOK);
        });
        Click(dialog, kPrintItemPSOptions);
        Click(dialog, kPrintItemPrint);
    });
    ASSERT_TRUE(RunPrintDialog(&data));
    const std::uint16_t flags = data.record.fileFlags;
    EXPECT_NE(flags & kFileToFile, 0);
    // The path is built from the base and folder given to the Print dialog, with .ps for the mode
    // left at one file.
    EXPECT_EQ(data.outputFile, m_data.folder + "Brochure.ps");
}

// From the Print dialog, one file a page is named after the page the job starts on: the
// range's first, or with reverse order its last.
TEST_F(PrintPSOptionsPageTest, OneFileAPageFromThePrintDialogIsNamedAfterTheFirstPagePrinted)
{
    for (const bool reverse : {false, true}) {
        PrintDialogData data;
        data.record = m_data.record;
        data.record.jobFlags = kJobAllPages | kJobOddPages | kJobEvenPages;
        data.record.copies = 1;
        data.pageCount = 5;
        data.printers = {"File - FILE:"};
        data.fileBase = "Brochure";
        data.fileFolder = m_data.folder;
        std::string named;
        Drive([&](HWND dialog) {
            // Handed over first but carried out last: it runs when the button is clicked below,
            // after the range and the order have been set.
            Drive([&](HWND page) {
                Click(page, kPSItemToFile);
                Click(page, kPSItemModePages);
                named = ItemText(page, kPSItemFileName);
                Click(page, kPSItemCancel);
            });
            // The range must be in place before the page opens, because its first page goes into
            // the name generated there. Pages 3-4 give 3, or 4 in reverse order.
            Click(dialog, kPrintItemRanges);
            SetDlgItemTextA(dialog, kPrintItemRangeText, "3-4");
            if (reverse)
                Click(dialog, kPrintItemReverse);
            Click(dialog, kPrintItemPSOptions);
            Click(dialog, kPrintItemCancel);
        });
        EXPECT_FALSE(RunPrintDialog(&data));
        EXPECT_EQ(named, reverse ? "Brochu_4.eps" : "Brochu_3.eps");
    }
}

}  // namespace
