/*
 * Drives GetOpenFileNameA with queued answers instead of a user and checks the result, the
 * extended error, the caller's record and the log. The fixture makes a real file in a fresh
 * temporary folder, because some flags make the call look at the disk. A test queues an answer,
 * builds a record with Record, makes the call, then reads the buffer and CommDlgExtendedError. The
 * responder queue, the log and the current directory are shared by the whole process, so SetUp and
 * TearDown put them back.
 */
#include "platform/win/CommonDialogs.h"

#include "platform/win/ModalResponder.h"

#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class CommonDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetModalResponders();
        // The current directory is saved before a dialog can change it, so that TearDown can go
        // back to it.
        ASSERT_NE(getcwd(m_cwd, sizeof m_cwd), nullptr);
        char folder[] = "/tmp/lc-opendlg-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_file = m_folder + "/Texture.lmf";
        std::FILE* file = std::fopen(m_file.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    void TearDown() override
    {
        // A chosen file makes its folder the current one.
        EXPECT_EQ(chdir(m_cwd), 0);
        // The order matters: the process has already left the folder, and rmdir takes an empty
        // folder only, so the file goes first.
        std::remove(m_file.c_str());
        rmdir(m_folder.c_str());
        lc::win::ResetModalResponders();
    }
    OPENFILENAMEA Record(char* buffer, DWORD size, DWORD flags)
    {
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        // The literal's own terminator follows the written one, so the list of pairs ends with the
        // empty string that the filter format needs.
        ofn.lpstrFilter = "lmf\0*.lmf\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = size;
        ofn.Flags = flags;
        return ofn;
    }
    char m_cwd[4096] = {};
    std::string m_folder;
    std::string m_file;
};

TEST_F(CommonDialogsTest, ChosenFileFillsTheBufferAndOffsets)
{
    char buffer[256] = "old";
    // Eight bytes hold seven characters and a terminator, so of Texture.lmf just the first seven
    // characters can come back.
    char title[8] = {};
    OPENFILENAMEA ofn = Record(buffer, 255, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    std::string filterSeen;
    lc::win::PushModalResponder(lc::win::ModalKind::FileChooser,
                                [&](const lc::win::ModalCall& call) {
                                    filterSeen = call.text;
                                    // The answer travels as a bare pointer inside an LRESULT, so
                                    // the string has to outlive the lambda; a local one would be
                                    // gone before the dialog code reads it.
                                    static std::string path;
                                    path = m_file;
                                    return reinterpret_cast<LRESULT>(path.c_str());
                                });
    ASSERT_EQ(GetOpenFileNameA(&ofn), TRUE);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::string(buffer), m_file);
    EXPECT_EQ(filterSeen, "lmf");
    // The offset counts from the start of the buffer to the name: the folder path has 22
    // characters, the slash is at index 22, so the name starts at 23.
    EXPECT_EQ(ofn.nFileOffset, m_folder.size() + 1);
    EXPECT_EQ(std::string(buffer + ofn.nFileExtension), "lmf");
    EXPECT_STREQ(title, "Texture");  // cut to the title buffer
}

TEST_F(CommonDialogsTest, CancelsAndFailures)
{
    enum class Answer { None, Cancel, Missing, TheFile };
    struct Case {
        const char* name;
        Answer answer;
        DWORD size;
        DWORD flags;
        DWORD extendedError;
        const char* logged;
    };
    const Case cases[] = {
        {"no responder", Answer::None, 255, 0, 0, "no responder"},
        {"cancelled", Answer::Cancel, 255, 0, 0, "cancelled"},
        {"missing file", Answer::Missing, 255, OFN_FILEMUSTEXIST, 0, "does not exist"},
        {"missing folder", Answer::Missing, 255, OFN_PATHMUSTEXIST, 0, "does not exist"},
        {"buffer too small", Answer::TheFile, 10, 0, FNERR_BUFFERTOOSMALL, "does not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One log entry is expected per case, so nothing may be left over from the case before.
        lc::win::ResetModalResponders();
        if (c.answer == Answer::Cancel)
            lc::win::PushModalAnswer(lc::win::ModalKind::FileChooser, 0);
        else if (c.answer == Answer::Missing)
            lc::win::PushChosenFile("/tmp/lc-no-such-folder/x.lmf");
        else if (c.answer == Answer::TheFile)
            lc::win::PushChosenFile(m_file);
        char buffer[256] = "keep";
        OPENFILENAMEA ofn = Record(buffer, c.size, c.flags);
        EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
        EXPECT_EQ(CommDlgExtendedError(), c.extendedError);
        // A path of 34 characters plus its terminator needs 35 bytes, far over the 10 offered, so
        // the buffer carries that number instead of text. In the other cases the caller's text
        // must survive untouched.
        if (c.extendedError == FNERR_BUFFERTOOSMALL) {
            // The size the caller would need, in the buffer's first two bytes.
            EXPECT_EQ(lc::LoadLE16(buffer), m_file.size() + 1);
        } else {
            EXPECT_STREQ(buffer, "keep");
        }
        ASSERT_EQ(lc::win::ModalLog().size(), 1u);
        EXPECT_NE(lc::win::ModalLog()[0].find(c.logged), std::string::npos);
    }
}

TEST_F(CommonDialogsTest, BadRecordsFailWithoutAsking)
{
    lc::win::PushChosenFile(m_file);
    EXPECT_EQ(GetOpenFileNameA(nullptr), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    char buffer[16];
    OPENFILENAMEA ofn = Record(buffer, sizeof buffer, 0);
    ofn.lStructSize = 88;  // the sizes taken are sizeof and the short one
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    ofn = Record(nullptr, 16, 0);
    EXPECT_EQ(GetOpenFileNameA(&ofn), FALSE);
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    // The answer queued at the start is still waiting, which proves that the three refused records
    // were turned down before a responder was consulted.
    EXPECT_EQ(lc::win::PendingModalResponders(lc::win::ModalKind::FileChooser), 1u);
}

}  // namespace
