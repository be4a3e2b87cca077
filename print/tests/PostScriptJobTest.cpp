/*
 * Drives PostScript jobs from start to finish with scripted writers and checks the order of the
 * steps, the bytes that arrive and the code answered. The writers note their calls in a shared log
 * and send a few bytes through the open device, so a test can compare the log with the file or the
 * fake printer's record. Writers and device sources are registered globally: a test registers what
 * it needs before it prints, and the fixture takes the writers away afterwards. The later tests
 * start from stored settings and follow the choice of printer, description and paper.
 */
#include "print/PostScriptJob.h"

#include "print/PrintDevice.h"
#include "print/PrintJob.h"
#include "print/tests/FakePrintDevice.h"
#include "print/tests/PPDFolder.h"
#include "store/DefaultsRecord.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One log shared by the static writer functions and the tests. It grows until cleared, so a second
// job in the same test needs a clear before its steps can be compared.
std::string& Log()
{
    static std::string log;
    return log;
}

struct Scripted {
    static inline lc::ErrCode failPage = 0;   // the code the second page's end answers
    static lc::ErrCode Begin(const PostScriptJob&, bool* mustEnd)
    {
        *mustEnd = true;
        Log() += "begin;";
        // The array also holds the literal's closing zero; the length of 5 sent below leaves it
        // out.
        static const std::uint8_t text[] = "%!PS\n";
        std::uint16_t taken = 0;
        return SendPassthrough(text, 5, &taken);
    }
    static lc::ErrCode Page(const PostScriptJob&, std::int16_t label)
    {
        Log() += "page " + std::to_string(label) + ";";
        return lc::kNoErr;
    }
    static lc::ErrCode EndPage(const PostScriptJob&)
    {
        Log() += "end page;";
        // The failure hangs on the log, not on a counter: in a job from page 10, the end of page
        // 10 succeeds and the end of page 11 answers failPage. A log without page 11 gives no
        // failure here.
        return Log().find("page 11;") != std::string::npos ? failPage : lc::kNoErr;
    }
    static lc::ErrCode End(const PostScriptJob&, lc::ErrCode result)
    {
        Log() += "end " + std::to_string(result) + ";";
        return lc::kNoErr;
    }
};

const PostScriptWriters kScripted{&Scripted::Begin, &Scripted::Page, &Scripted::EndPage,
                                  &Scripted::End};

// Gives a test an empty log and its own folder; the process id in the name keeps runs side by side
// apart.
class PostScriptJobRun : public testing::Test {
protected:
    void SetUp() override
    {
        Log().clear();
        dir = std::filesystem::temp_directory_path() / ("lc-psrun-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The registration outlives a test. The page order test expects kErrNoPostScriptWriters
        // before it registers any, so writers left over from another test would break it.
        RegisterPostScriptWriters(nullptr);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

TEST_F(PostScriptJobRun, PagesInOrderBetweenTheJobsBeginningAndEnd)
{
    PostScriptJob job;
    job.pageCount = 2;
    job.firstPage = 10;
    const std::string path = (dir / "out.ps").string();
    EXPECT_EQ(PrintPostScriptToFile(job, path.c_str()), kErrNoPostScriptWriters);
    RegisterPostScriptWriters(&kScripted);
    Scripted::failPage = 0;
    EXPECT_EQ(PrintPostScriptToFile(job, path.c_str()), lc::kNoErr);
    EXPECT_EQ(Log(), "begin;page 10;end page;page 11;end page;end 0;");
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "%!PS\n");
    EXPECT_EQ(CurrentPrintDevice(), nullptr);   // the File printer is closed again
    // A page's failure ends the job: the end hears the code, and the code is answered.
    Log().clear();
    Scripted::failPage = 5222;
    EXPECT_EQ(PrintPostScriptToFile(job, path.c_str()), 5222);
    EXPECT_EQ(Log(), "begin;page 10;end page;page 11;end page;end 5222;");
    // The folder "no" is not created, so the file cannot be started.
    EXPECT_EQ(PrintPostScriptToFile(job, (dir / "no" / "such.ps").string().c_str()),
              kErrFileNotStarted);
}

// A device takes all of a block or answers a code; the first failure stays for the job.
TEST_F(PostScriptJobRun, TheFilePrinterTakesAllOrFails)
{
    const std::uint8_t bytes[] = {'a', 'b', 'c'};
    // Starts at 9 so that the 0 below proves the refused call wrote the count.
    std::uint16_t taken = 9;
    EXPECT_EQ(SendPassthrough(bytes, 3, &taken), kErrNoPrinterDC);
    EXPECT_EQ(taken, 0);
    ASSERT_EQ(OpenPrintDevice(FilePrinter()), lc::kNoErr);
    EXPECT_EQ(SendPassthrough(bytes, 3, &taken), kErrFileNotStarted);   // no file yet
    EXPECT_EQ(SendPassthrough(bytes, 3, &taken), kErrFileNotStarted);
    // On Linux this device opens normally and fails writes as if the disk were full; the step is
    // skipped where it does not exist.
    if (std::filesystem::exists("/dev/full")) {
        ASSERT_EQ(StartPrintFile("/dev/full"), lc::kNoErr);
        std::vector<std::uint8_t> block(65000, 'x');
        lc::ErrCode err = lc::kNoErr;
        // Buffered output can accept a block before the disk refuses it, so up to 4 x 65000 =
        // 260000 bytes are sent. If none of them fails, ending the file must bring the error out.
        for (int i = 0; i < 4 && err == lc::kNoErr; ++i)
            err = SendPassthrough(block.data(), static_cast<std::uint16_t>(block.size()), &taken);
        if (err == lc::kNoErr)
            err = EndPrintFile();
        EXPECT_EQ(err, kErrSpoolerDisk);
        EXPECT_EQ(SendPassthrough(bytes, 3, &taken), lc::kNoErr == err ? lc::kNoErr : err);
    }
    const std::string path = (dir / "ok.ps").string();
    // Starting another file clears the failure kept from before; the three bytes are taken again.
    ASSERT_EQ(StartPrintFile(path.c_str()), lc::kNoErr);
    EXPECT_EQ(SendPassthrough(bytes, 3, &taken), lc::kNoErr);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(EndPrintFile(), lc::kNoErr);
    ClosePrintDevice();
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
}

// The publication's settings go to the printer chosen: a device source's printer gets the whole
// job in one document and no file is written; the File printer writes the file.
TEST_F(PostScriptJobRun, StoredSettingsGoToThePrinterChosen)
{
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    DEFAULTSREC settings{};
    settings.printListId = -1;
    settings.firstPageNumber = 1;
    settings.pageCount = 2;
    settings.rightPage = {0, 0, 15840, 12240};
    RegisterPostScriptWriters(&kScripted);
    Scripted::failPage = 0;
    // The fake device's log and script are shared state that this fixture's SetUp does not reset.
    FakeLog() = {};
    FakeScript() = {};
    AddPrintDeviceSource(&OpenFakeDevice);
    PostScriptJob job;
    job.title = "Flyer";
    const std::string path = (dir / "flyer.ps").string();
    EXPECT_EQ(PrintStoredSettings(pub.Store(), settings, job, FakePrinter(), path.c_str()),
              lc::kNoErr);
    EXPECT_EQ(FakeLog().document, "start Flyer;end 0;");
    EXPECT_EQ(FakeLog().bytes, "%!PS\n");
    EXPECT_EQ(Log(), "begin;page 1;end page;page 2;end page;end 0;");
    EXPECT_FALSE(std::filesystem::exists(path));
    // With its source removed the same printer can no longer be found, though the settings are
    // unchanged.
    RemovePrintDeviceSource(&OpenFakeDevice);
    EXPECT_EQ(PrintStoredSettings(pub.Store(), settings, job, FakePrinter(), path.c_str()),
              kErrUnknownPrinter);   // a printer that is gone prints nothing
    EXPECT_EQ(PrintStoredSettings(pub.Store(), settings, job, FilePrinter(), path.c_str()),
              lc::kNoErr);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// What the job's beginning saw of its sheet and description.
struct Seen {
    // Copies what the job carries while it runs. The test's own job sets neither caps nor ppd, so
    // these values can be seen only from inside a writer; the real beginning is then left to
    // Scripted.
    static inline std::uint16_t width = 0;
    static inline bool described = false;
    static lc::ErrCode Begin(const PostScriptJob& job, bool* mustEnd)
    {
        width = job.caps->paperWidth;
        described = job.ppd.base != nullptr;
        return Scripted::Begin(job, mustEnd);
    }
};

// The print options name a description by its catalogue nickname; the job finds it by that
// name and prints on the record's paper of it (it took the publication's page size before,
// for a description it never found).
TEST_F(PostScriptJobRun, TheJobFindsTheDescriptionByItsNicknameAndPrintsOnItsPaper)
{
    PPDFolder folder("psrun-ppd");
    folder.Write("proof.ppd",
                 "*PPD-Adobe: \"4.3\"\n*NickName: \"Paper Proof\"\n*LanguageLevel: \"3\"\n"
                 "*OpenUI *PageSize/Media Size: PickOne\n*DefaultPageSize: Letter\n"
                 "*PageSize Letter/US Letter: \"\"\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n"
                 "*PaperDimension Letter: \"612 792\"\n*PaperDimension A4: \"595 842\"\n");
    PubFixture pub;
    ASSERT_EQ(pub.Build(), lc::kNoErr);
    DEFAULTSREC settings{};
    settings.printListId = -1;
    settings.firstPageNumber = 1;
    settings.pageCount = 1;
    settings.rightPage = {0, 0, 15840, 12240};
    const PostScriptWriters seen{&Seen::Begin, &Scripted::Page, &Scripted::EndPage, &Scripted::End};
    RegisterPostScriptWriters(&seen);
    Scripted::failPage = 0;
    // The edit names the nickname, not the file proof.ppd, and picks A4 although the default is
    // Letter, so neither a lookup by file name nor the default paper would pass.
    const PrintRecordEdit edit{[](PRINTREC* record, const void*) {
                                   SetRecordText(record->ppdName, "Paper Proof");
                                   SetRecordText(record->paperName, "A4");
                               },
                               nullptr};
    PostScriptJob job;
    job.title = "Proof";
    const std::string path = (dir / "proof.ps").string();
    ASSERT_EQ(PrintStoredSettings(pub.Store(), settings, job, FilePrinter(), path.c_str(), edit),
              lc::kNoErr);
    EXPECT_TRUE(Seen::described);
    // 595 points at 20 units a point make 11900; Letter would give 612 x 20 = 12240.
    EXPECT_EQ(Seen::width, 11900);
}

}  // namespace
