// The font menu in the running program: when the installed fonts change, the main window
// drops the shared font menu and the Type menu gets one built for the current publication's
// font list as it is now.
#include "app/FontMenu.h"

#include "app/MainWindow.h"
#include "app/MenuServices.h"
#include "app/StartupHooks.h"
#include "app/tests/ProgramRunFixture.h"

#include "compose/FontList.h"
#include "platform/store/Store.h"
#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "store/PageRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the program on a publication file and drives the font menu through the main window's own
// message handling. The test gives the publication a font list, adds faces to it and sends
// WM_FONTCHANGE after each. It then checks that the Type menu's slot, the shared record and the
// current menu id all lead to one menu. Font menus outlive a single test, so they are forgotten
// before set-up and again at tear-down.
class FontMenuProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        ForgetFontMenus();
        SetUpWithFile("fonts.G65");
    }
    void TearDown() override
    {
        ForgetFontMenus();
        lc::IgnoreCode(CloseFontList(), "the publication goes");
        ProgramRunTest::TearDown();
    }
};

// Appends to the current publication's list, so that list must exist first. A failed ASSERT here
// leaves only this helper, and the caller carries on.
void AddInstalledFont(const char* name)
{
    HSTORELIST list = 0;
    ASSERT_EQ(OpenFontList(&list), lc::kNoErr);
    FontRecord record{};
    // The zeroed record keeps its last byte, so a name that is too long is cut but still
    // terminated.
    std::strncpy(record.faceName, name, sizeof record.faceName - 1);
    record.fontFlags = kFontInstalled;
    record.otherIndex = kNoOtherFont;
    ASSERT_EQ(FSInsertBytes(list, -2, 1, 0, &record), lc::kNoErr);
}

std::vector<std::string> Entries()
{
    std::vector<std::string> texts;
    ForEachFontMenuEntry(
        [](const char* text, std::int32_t, void* out) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(text);
            // Zero keeps the walk going; a nonzero answer would end it early.
            return std::int32_t{0};
        },
        0, &texts);
    return texts;
}

TEST_F(FontMenuProgramTest, AFontChangeRebuildsTheSharedMenuOnTheTypeMenu)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND main) {
        ran = true;
        ASSERT_NE(CurrentPub().store, 0u);
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(CurrentPub().store, kFontListRecordType, &id), lc::kNoErr);
        // OpenFontList takes no id and goes by this setting, so it must be set before the first
        // face is added.
        CurrentPubChange()->settings.fontListId = id;
        AddInstalledFont("Alpha");

        SendMessageA(main, WM_FONTCHANGE, 0, 0);
        FontMenu* before = FindFontMenu(CurrentFontMenuId());
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(GetMenuHandle(kFontMenuSlot), before->popup.Handle());
        EXPECT_EQ(GetSharedFontMenu().menu, before);
        EXPECT_EQ(Entries(), std::vector<std::string>{"Alpha"});

        // A face installed: the menu built again is the one shared from now on.
        AddInstalledFont("Beta");
        // The handler has finished when SendMessageA returns. From here on `before` may point to a
        // menu that is gone.
        SendMessageA(main, WM_FONTCHANGE, 0, 0);
        FontMenu* after = FindFontMenu(CurrentFontMenuId());
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(GetMenuHandle(kFontMenuSlot), after->popup.Handle());
        EXPECT_EQ(GetSharedFontMenu().menu, after) << "not a menu of the publication's own";
        EXPECT_EQ(Entries(), (std::vector<std::string>{"Alpha", "Beta"}));
        EXPECT_EQ(after->uses, 2) << "the shared record's use and the Type menu's";
    });
    // An ASSERT inside the lambda ends only the lambda; this catches a run that never called it.
    EXPECT_TRUE(ran);
}

}  // namespace
