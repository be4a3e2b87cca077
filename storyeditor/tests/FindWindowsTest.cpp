// The find, change and spelling windows from the Korean resource library, headless: at most
// one is open, and the change window's Change All changes the publication's stories.
#include "storyeditor/FindWindows.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"
#include "text/StoryObject.h"
#include "text/TextScanners.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FindWindowsTest : public OpenStoryTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        BuildStory(Backing::Memory, "find_windows_");
        RegisterQuietLayout();
        RegisterCharClasses();
        Write("A cat, a CAT.");
        m_id = m_story->Ref()->StoryId();
        delete m_story;
        m_story = nullptr;
    }
    void TearDown() override
    {
        for (const FindWindowKind kind :
             {FindWindowKind::Find, FindWindowKind::Change, FindWindowKind::Spelling})
            CloseFindWindow(kind);
        TheFindChange().SetHost({});
        OpenStoryTest::TearDown();
    }
    std::string Text()
    {
        Story story(new StoryRef(m_ctx, m_id));
        StoryCharReader reader(story.TextBuffer());
        std::string text;
        for (std::uint32_t i = 0; i < reader.Length(); ++i)
            text.push_back(static_cast<char>(reader.Byte(i)));
        return text;
    }
    static void Click(HWND dialog, int item)
    {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(item, BN_CLICKED),
                     static_cast<LPARAM>(GetDlgItem(dialog, item)));
    }

    lc::testres::ScopedResourceModule m_library;
    std::int32_t m_id = -1;
};

TEST_F(FindWindowsTest, OneWindowAtATime)
{
    ASSERT_EQ(OpenFindWindow(FindWindowKind::Find, 0), lc::kNoErr);
    EXPECT_TRUE(IsFindWindowOpen(FindWindowKind::Find));
    ASSERT_EQ(OpenFindWindow(FindWindowKind::Spelling, 0), lc::kNoErr);
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Find));
    EXPECT_TRUE(IsFindWindowOpen(FindWindowKind::Spelling));
    // The show script command through the controller: Change opens, Spelling closes.
    EXPECT_EQ(TheFindChange().ShowWindowForScript(FindWindowKind::Change, 1), lc::kNoErr);
    EXPECT_TRUE(IsFindWindowOpen(FindWindowKind::Change));
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Spelling));
    EXPECT_EQ(TheFindChange().ShowWindowForScript(FindWindowKind::Change, 0), lc::kNoErr);
    EXPECT_FALSE(IsFindWindowOpen(FindWindowKind::Change));
}

TEST_F(FindWindowsTest, ChangeAllInTheChangeWindowChangesTheStories)
{
    ASSERT_TRUE(RunFindMenuCommand(kCmdChange, 0));
    const HWND window = FindWindowHandle(FindWindowKind::Change);
    ASSERT_NE(window, HWND{0});
    SetDlgItemTextA(window, kFindItemFindText, "cat");
    SetDlgItemTextA(window, kFindItemChangeText, "dog");
    CheckRadioButton(window, kFindItemScopeSelection, kFindItemScopeAllStories,
                     kFindItemScopeAllStories);
    Click(window, kFindItemChangeAll);
    char status[128] = {};
    GetDlgItemTextA(window, kFindItemStatus, status, sizeof status);
    EXPECT_NE(std::string(status).find('2'), std::string::npos) << status;
    EXPECT_EQ(Text(), "A dog, a DOG.");
    EXPECT_EQ(TheFindChange().findText, "cat");   // kept for the next opening
}

}  // namespace
