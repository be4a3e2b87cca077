// File > Send mail: the publication saved, then its file handed to the mail program as the one
// attachment, a failing mail program alerted.
#include "hyperlinks/online/Mail.h"

#include "store/tests/SaveCloseFixture.h"

#include "platform/base/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The publication on a file, as the save tests have it; a mail program of the test's own.
class MailTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        savetest::SaveCloseFixture::SetUp();
        m_dir = fs::temp_directory_path() / ("mail_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        FreeMailLibrary();
        fs::remove_all(m_dir);
        savetest::SaveCloseFixture::TearDown();
    }
    // A mail program that writes its arguments down and exits with `status`.
    std::string FakeMail(int status)
    {
        const std::string path = (m_dir / "xdg-email").string();
        std::ofstream script(path);
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (m_dir / "mail.out").string()
               << "\"\nexit " << status << "\n";
        script.close();
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    std::string Mailed() const
    {
        std::ifstream in(m_dir / "mail.out");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool MailedAtAll() const { return fs::exists(m_dir / "mail.out"); }

    fs::path m_dir;
};

TEST_F(MailTest, TheSavedFileIsTheOneAttachment)
{
    SetMailProgram(FakeMail(0));
    Change();
    ASSERT_EQ(SendPublicationByMail(&m_toolState), lc::kNoErr);
    EXPECT_EQ(FSHasChanges(m_pub.Store()), 0) << "saved first";
    EXPECT_EQ(Mailed(), "--attach\n" + m_path + "\n");
    EXPECT_TRUE(savetest::Log().alerts.empty());
}

TEST_F(MailTest, NothingIsMailedWithoutASaveAMailProgramOrItsSuccess)
{
    // The mail program fails: alert 8040.
    SetMailProgram(FakeMail(3));
    EXPECT_EQ(SendPublicationByMail(&m_toolState), kErrMailFailed);
    EXPECT_THAT(savetest::Log().alerts, testing::ElementsAre(kMailAlert));
    savetest::Log().alerts.clear();
    fs::remove(m_dir / "mail.out");
    // An untitled publication whose save dialog is cancelled: no mail, no alert.
    SetMailProgram(FakeMail(0));
    MakeUntitled();
    Change();
    EXPECT_EQ(SendPublicationByMail(&m_toolState), lc::kNoErr);
    EXPECT_EQ(savetest::Log().dialogs, 1);
    EXPECT_FALSE(MailedAtAll());
    EXPECT_TRUE(savetest::Log().alerts.empty());
    // No mail program: nothing at all.
    SetMailProgram("");
    savetest::Log().dialogs = 0;
    EXPECT_EQ(SendPublicationByMail(&m_toolState), lc::kNoErr);
    EXPECT_EQ(savetest::Log().dialogs, 0);
    EXPECT_FALSE(MailedAtAll());
}

TEST(MailProgramTest, TheMailProgramIsFoundOnPathOnly)
{
    const fs::path dir = fs::temp_directory_path() / ("mailpath_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path program = dir / "xdg-email";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    const char* saved = std::getenv("PATH");
    const std::string before = saved ? saved : "";
    ::setenv("PATH", ("relative:" + dir.string() + ":" + before).c_str(), 1);
    EXPECT_TRUE(LoadMailLibrary());
    EXPECT_EQ(lc::FindProgramOnPath("xdg-email"), program.string());
    EXPECT_EQ(lc::FindProgramOnPath("../xdg-email"), "");
    ::setenv("PATH", "/nonexistent-folder", 1);
    EXPECT_FALSE(LoadMailLibrary());
    ::setenv("PATH", before.c_str(), 1);
    EXPECT_EQ(lc::RunProgramAndWait(program.string(), {"a"}), 0);
    EXPECT_EQ(lc::RunProgramAndWait("xdg-email", {}), -1) << "not an absolute path";
    FreeMailLibrary();
    fs::remove_all(dir);
}

}  // namespace
