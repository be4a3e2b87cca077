/*
 * Exercises the helpers that find, remove and insert menus and command items on a Windows menu
 * bar. A menu is known by a number that its command ids carry above the low byte, so 0x701 and
 * 0x705 belong to menu 7. The fixture builds a bar with menus 3, 7 and 8 at positions 0 to 2, and
 * the tests check both the handles and the positions after each change.
 */
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Menus.h"
#include "platform/toolbox/Window.h"

#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

namespace lc::toolbox {
namespace {

class ToolboxMenusTest : public testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        bar = CreateMenu();
        // Menus 3 and 7, and a pop-up of menu 8 whose first command sits in a sub-menu.
        file = Popup({0x301, 0x302});
        edit = Popup({0x701, 0x705});
        window = CreatePopupMenu();
        // Menu 8 has its first command one level down, so finding its number means going into the
        // sub-menu.
        const HMENU sub = Popup({0x801});
        AppendMenuA(window, MF_POPUP | MF_STRING, sub, "Sub");
        AppendMenuA(window, MF_STRING, 0x802, "Tile");
        AppendMenuA(bar, MF_POPUP | MF_STRING, file, "File");
        AppendMenuA(bar, MF_POPUP | MF_STRING, edit, "Edit");
        AppendMenuA(bar, MF_POPUP | MF_STRING, window, "Window");
    }
    // DestroyMenu also destroys the pop-ups still attached to the bar, so a test that takes one
    // off has to put it back.
    void TearDown() override { DestroyMenu(bar); }

    static HMENU Popup(std::initializer_list<UINT> ids)
    {
        const HMENU popup = CreatePopupMenu();
        // The separator takes position 0 and has no command id, so commands start at position 1
        // and a search must pass over it.
        AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        for (const UINT id : ids)
            AppendMenuA(popup, MF_STRING, id, "item");
        return popup;
    }

    HMENU bar = 0, file = 0, edit = 0, window = 0;
};

TEST_F(ToolboxMenusTest, MenusAreFoundByTheNumberOfTheirCommands)
{
    int position = -1;
    EXPECT_EQ(FindMenu(bar, 3, &position), file);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(FindMenu(bar, 7, &position), edit);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(FindMenu(bar, 8), window);
    EXPECT_EQ(FindMenu(bar, 5), 0u);
    EXPECT_EQ(FindMenu(bar, 0), 0u);
    EXPECT_EQ(MenuNumberOf(CreatePopupMenu()), 0);   // no command item
}

TEST_F(ToolboxMenusTest, MenusComeOffAndGoBackBeforeANumber)
{
    EXPECT_EQ(RemoveMenuNumber(bar, 7), edit);
    EXPECT_EQ(GetMenuItemCount(bar), 2);
    EXPECT_EQ(RemoveMenuNumber(bar, 7), 0u);
    // GetMenuItemCount answers -1 for a handle that is no menu, so an answer of zero or more means
    // the pop-up outlived its removal.
    EXPECT_GE(GetMenuItemCount(edit), 0);   // still alive

    EXPECT_TRUE(InsertMenuBefore(bar, edit, "Edit", 8));
    int position = -1;
    EXPECT_EQ(FindMenu(bar, 7, &position), edit);
    EXPECT_EQ(position, 1);
    // Before a number the bar does not have: at the end.
    ASSERT_EQ(RemoveMenuNumber(bar, 3), file);
    EXPECT_TRUE(InsertMenuBefore(bar, file, "File", 42));
    EXPECT_EQ(FindMenu(bar, 3, &position), file);
    EXPECT_EQ(position, 2);
    EXPECT_FALSE(InsertMenuBefore(0, file, "File", 3));
}

TEST_F(ToolboxMenusTest, ItemsAreFoundByCommandId)
{
    MenuItem item{};
    ASSERT_TRUE(FindCommandItem(bar, 0x705, &item));
    EXPECT_EQ(item.menu, edit);
    EXPECT_EQ(item.position, 2);
    ASSERT_TRUE(FindCommandItem(bar, 0x801, &item));
    // The position counts within the sub-menu that holds the item, where 0x801 follows the
    // separator.
    EXPECT_EQ(item.position, 1);
    EXPECT_FALSE(FindCommandItem(bar, 0x999, &item));
    EXPECT_FALSE(FindCommandItem(bar, 0x705, nullptr));

    EXPECT_TRUE(RemoveCommandItem(bar, 0x705));
    EXPECT_FALSE(FindCommandItem(bar, 0x705, &item));
    // Goes in right after the separator, ahead of 0x701.
    EXPECT_TRUE(InsertCommandItem(edit, 1, 0x705, "Again"));
    ASSERT_TRUE(FindCommandItem(bar, 0x705, &item));
    EXPECT_EQ(item.position, 1);
}

TEST_F(ToolboxMenusTest, TheMainMenuBarIsTheMainWindowsBar)
{
    // There is no application yet, and so no main window to ask for a bar.
    EXPECT_EQ(MainMenuBar(), 0u);
    Application app(900, 48, 8192);
    Window main;
    ASSERT_TRUE(main.Open("Main", nullptr, WS_OVERLAPPEDWINDOW));
    ASSERT_TRUE(main.SetMenuBar(bar));
    app.SetMainWindow(&main);
    EXPECT_EQ(MainMenuBar(), bar);
    // Windows destroys a menu along with the window it is attached to, so the bar is taken off
    // before main goes away and TearDown destroys it once.
    main.SetMenuBar(0);   // the bar stays the fixture's
}

}  // namespace
}  // namespace lc::toolbox
