// What the frame brings up to date in the running program: making a publication current
// refreshes its font list and its font menu, and in the hyperlink tool states the hyperlink
// state; the main window's after-activation step refreshes the font list.
#include "app/AppFrame.h"
#include "app/FontMenu.h"
#include "app/FrameMessages.h"
#include "app/tests/ProgramRunFixture.h"

#include "compose/FontList.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/PubDocument.h"
#include "store/services/HyperlinkServices.h"
#include "store/services/ServiceRegistry.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class FrameRefreshTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        ForgetFontMenus();
        SetUpWithFile("refresh.G65");
    }
    void TearDown() override
    {
        ForgetFontMenus();
        lc::IgnoreCode(CloseFontList(), "the publication goes");
        ProgramRunTest::TearDown();
    }
};

// Whether the first font of the current publication's list is marked installed.
bool FirstFontMarkedInstalled()
{
    FontRecord record{};
    return ReadFontRecord(0, &record) && (record.fontFlags & kFontInstalled) != 0;
}

// A face added to the current publication's font list, marked installed.
void AddInstalledFont(const char* name)
{
    HSTORELIST list = 0;
    ASSERT_EQ(OpenFontList(&list), lc::kNoErr);
    FontRecord record{};
    std::strncpy(record.faceName, name, sizeof record.faceName - 1);
    record.fontFlags = kFontInstalled;
    record.otherIndex = kNoOtherFont;
    ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, &record), lc::kNoErr);
}

// The texts of the Type menu's font menu.
std::vector<std::string> Entries()
{
    std::vector<std::string> texts;
    ForEachFontMenuEntry(
        [](const char* text, std::int32_t, void* out) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(text);
            return std::int32_t{0};
        },
        0, &texts);
    return texts;
}

// A font list of the current publication's own holding `name`, marked installed whether or
// not such a face is: a refresh of the list clears the mark.
void GiveOwnFontList(const char* name)
{
    std::int16_t id = -1;
    ASSERT_EQ(FSNewList(CurrentPub().store, kFontListRecordType, &id), lc::kNoErr);
    CurrentPubChange()->settings.fontListId = id;
    AddInstalledFont(name);
}

int g_hyperlinkRefreshes = 0;

TEST_F(FrameRefreshTest, MakingAPublicationCurrentRefreshesItsFontsAndTheHyperlinkState)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND) {
        ran = true;
        AppFrame* frame = TheAppFrame();
        PubDocument* pub = frame->GetCurrentPub();
        ASSERT_NE(pub, frame->GetAppRecord());
        GiveOwnFontList("No Such Face");
        const HyperlinkServices* registered = nullptr;
        ASSERT_EQ(GetServices(&registered), lc::kNoErr);
        HyperlinkServices hyperlinks = *registered;
        hyperlinks.refreshHyperlinkState = [] {
            ++g_hyperlinkRefreshes;
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(hyperlinks), lc::kNoErr);

        // The first refresh maps the list's faces once; the ones after only rebuild the menu.
        ASSERT_EQ(frame->SetCurrentPubRecord(frame->GetAppRecord(), true), 1);
        ASSERT_EQ(frame->SetCurrentPubRecord(pub, false), 1);

        struct Case {
            std::int16_t tool;
            bool noRedraw;
            bool refreshed;            // the font menu
            int hyperlinkRefreshes;
        };
        const Case cases[] = {
            {28, false, true, 1}, {36, false, true, 1}, {37, false, true, 1},
            {kToolPointer, false, true, 0}, {28, true, false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "tool " << c.tool << " noRedraw " << c.noRedraw);
            const std::string face = "Face " + std::to_string(c.tool) + (c.noRedraw ? "n" : "");
            AddInstalledFont(face.c_str());
            // The tool state is each publication's own: the one it is left in comes back when
            // it is made current again.
            ASSERT_EQ(frame->SetCurrentPubRecord(pub, true), 1);
            CurrentToolState() = c.tool;
            ASSERT_EQ(frame->SetCurrentPubRecord(frame->GetAppRecord(), true), 1);
            g_hyperlinkRefreshes = 0;
            ASSERT_EQ(frame->SetCurrentPubRecord(pub, c.noRedraw), 1);
            EXPECT_EQ(frame->GetCurrentPub(), pub);
            const std::vector<std::string> entries = Entries();
            EXPECT_EQ(std::find(entries.begin(), entries.end(), face) != entries.end(),
                      c.refreshed)
                << "the Type menu's font menu built for its list as it is";
            EXPECT_EQ(g_hyperlinkRefreshes, c.hyperlinkRefreshes);
        }
        ASSERT_EQ(frame->SetCurrentPubRecord(pub, true), 1);
        CurrentToolState() = kToolPointer;
    });
    EXPECT_TRUE(ran);
}

TEST_F(FrameRefreshTest, TheAfterActivationStepRefreshesTheFontList)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND main) {
        ran = true;
        GiveOwnFontList("No Such Face");
        ASSERT_TRUE(FirstFontMarkedInstalled());
        EXPECT_EQ(SendMessageA(main, kMsgAfterActivate, 0, 0), 1);
        EXPECT_FALSE(FirstFontMarkedInstalled());
    });
    EXPECT_TRUE(ran);
}

}  // namespace
