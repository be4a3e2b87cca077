// The Type menu's size and leading items in the running program: with a publication open and
// nothing selected, an item chosen from the menu becomes the publication's default type.
#include "app/SizeMenus.h"

#include "app/CommandState.h"
#include "app/MainWindow.h"
#include "app/MenuServices.h"
#include "app/TypeDialogs.h"
#include "app/tests/ProgramRunFixture.h"
#include "app/tests/SizeMenusTestSupport.h"

#include "platform/win/Menu.h"
#include "platform/win/Messages.h"
#include "text/AttrRuns.h"
#include "text/TypeCommands.h"
#include "tools/ToolState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class SizeMenusProgramTest : public ProgramRunTest {
protected:
    void SetUp() override
    {
        SetUpWithFile("sizes.G65");
        // The Type menu's translators and dialogs, as the program's start-up installs them.
        InstallTypeCommandEntries(AppStartupConfig().shell);
    }
    void TearDown() override
    {
        ProgramRunTest::TearDown();
    }
};

// The command of the item of `menu` whose text is `text`; 0 when there is none.
UINT CommandOfText(HMENU menu, const std::string& text)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char item[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        if (text == item)
            return GetMenuItemID(menu, i);
    }
    return 0;
}

lc::TypeSpec DefaultType()
{
    lc::TypeSpec spec{};
    lc::TypeSpec mask{};
    EXPECT_EQ(GetLayoutTypeSpec(CurrentToolState(), &spec, &mask), lc::kNoErr);
    return spec;
}

TEST_F(SizeMenusProgramTest, SizeAndLeadingChosenFromTheTypeMenuBecomeTheDefaultType)
{
    bool ran = false;
    RunWith(PubPath(), [&](HWND main) {
        ran = true;
        ASSERT_NE(CurrentPub().store, 0u);
        ASSERT_NE(CurrentToolState(), kSpecSourceTyping);
        ASSERT_NE(CurrentToolState(), kSpecSourceTextRange);
        // The Type menu opened, as a person opens it, fills its leading menu for the default
        // type's 12 points.
        lc::TypeSpec initial{};
        lc::InitDefaultTypeSpec(initial);
        std::memcpy(CurrentPubChange()->settings.typeSpec, &initial, sizeof initial);
        UpdateOpenedMenu(GetMenuHandle(5), 4);   // the Type menu, fifth on the bar
        // The default type's face may not be installed here: the size menu is filled for an
        // outline face that is.
        const LOGFONTA font = FirstInstalledFace();
        ASSERT_EQ(FillSizeMenu(0, 0, &font), 0);
        const UINT size24 = CommandOfText(GetMenuHandle(kSizeMenu), "24");
        const UINT leading13 = CommandOfText(GetMenuHandle(kLeadingMenu), "13.5");
        ASSERT_NE(size24, 0u);
        ASSERT_NE(leading13, 0u);
        // The publication's default type: 12 points on automatic leading.
        const lc::TypeSpec before = DefaultType();
        ASSERT_EQ(before.size, 120);
        ASSERT_EQ(before.leading, lc::kLeadingAuto);

        SendMessageA(main, WM_COMMAND, size24, 0);
        lc::TypeSpec after = DefaultType();
        EXPECT_EQ(after.size, 240);
        EXPECT_EQ(after.leading, before.leading) << "a size leaves the leading alone";

        SendMessageA(main, WM_COMMAND, leading13, 0);
        after = DefaultType();
        EXPECT_EQ(after.leading, 135);
        EXPECT_EQ(after.size, 240);
        SendMessageA(main, WM_COMMAND, kCmdAutoLeading, 0);
        EXPECT_EQ(DefaultType().leading, lc::kLeadingAuto);
    });
    EXPECT_TRUE(ran);
}

}  // namespace
