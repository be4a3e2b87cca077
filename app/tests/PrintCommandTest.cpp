#include "app/PrintCommand.h"

#include "app/CommandHooks.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "postscript/PSJob.h"
#include "postscript/PageDispatch.h"
#include "print/PostScriptJob.h"
#include "print/PrintJob.h"
#include "store/PageRecords.h"
#include "store/tests/SaveCloseFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PrintCommand : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        RegisterPostScriptWriters(&FilePrinterWriters());
        InstallPrintCommand();
    }
    void TearDown() override
    {
        std::filesystem::remove(PrintFileOfCurrentPub());
        RegisterPostScriptWriters(nullptr);
        ResetCommandHooks();
        savetest::SaveCloseFixture::TearDown();
    }
    lc::testres::ScopedResourceModule m_resources;
};

// File > Print writes the publication's job beside it: one page frame for each of its pages.
TEST_F(PrintCommand, TheMenuEntryPrintsThePublicationBesideItsFile)
{
    const std::string path = PrintFileOfCurrentPub();
    EXPECT_EQ(std::filesystem::path(path).extension(), ".ps");
    EXPECT_EQ(std::filesystem::path(path).parent_path(),
              std::filesystem::path(CurrentPath()).parent_path());
    std::filesystem::remove(path);
    std::int16_t toolState = 1;
    AppCommandHooks().printCommand(nullptr, &toolState);
    std::ifstream in(path, std::ios::binary);
    const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_NE(job.find("%%Title: " + CurrentPath() + "\n"), std::string::npos);
    const std::int16_t pages = CurrentPub().settings.pageCount;
    EXPECT_NE(job.find("%%Pages: " + std::to_string(pages) + "\n"), std::string::npos);
    std::size_t frames = 0;
    for (std::size_t at = job.find("\nshowpage\n"); at != std::string::npos;
         at = job.find("\nshowpage\n", at + 1))
        ++frames;
    EXPECT_EQ(frames, static_cast<std::size_t>(pages));
    EXPECT_NE(job.find("\n%%EOF\n"), std::string::npos);
}

// A font the writers had to replace while the job ran is told at its end, not passed over.
TEST_F(PrintCommand, ASubstitutedFontIsReportedAfterTheJob)
{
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
    RegisterPostScriptWriters(&FilePrinterWriters());
    ASSERT_EQ(PrintCurrentPubToFile(&report), lc::kNoErr);
    EXPECT_EQ(report.warning, 0);
}

}  // namespace
