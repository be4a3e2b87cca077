// Long pop-up menus and the style menu built on one: the overflow chain against a plain list
// of the same items, a menu of 1,000 font names and a style menu of 400 styles opened and
// worked to their last entry, and the style menu's commands and check mark.
#include "app/LongPopupMenu.h"
#include "app/StyleMenu.h"

#include "app/MenuServices.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/resources/Resources.h"
#include "platform/toolbox/Application.h"
#include "platform/toolbox/Window.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"
#include "platform/win/MenuResources.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "store/StyleRecord.h"
#include "store/tests/PubFixture.h"
#include "text/StyleCommands.h"

#include "app/tests/MenuBarFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class StyleMenuTest : public MenuBarFixture {
protected:
    void SetUp() override
    {
        ForgetStyleMenu();
        MenuBarFixture::SetUp();
    }
    void TearDown() override
    {
        ForgetStyleMenu();
        MenuBarFixture::TearDown();
    }

    static std::string Name(const char* prefix, int i)
    {
        char text[32] = {};
        std::snprintf(text, sizeof text, "%s %d", prefix, i);
        return text;
    }
    // The chain's items as one list.
    static std::vector<LongPopupItem> ChainItems(const LongPopupMenu& menu)
    {
        std::vector<LongPopupItem> items;
        LongPopupItem item;
        for (int i = 0; menu.ItemAt(i, &item); ++i)
            items.push_back(item);
        return items;
    }
    // The items of a chain of menus as a user sees them: each menu's items after its
    // overflow item, then the overflow's.
    static std::vector<std::pair<std::string, UINT>> WalkChain(HMENU menu)
    {
        std::vector<std::pair<std::string, UINT>> items;
        for (; menu; menu = GetSubMenu(menu, 0)) {
            const int first = GetSubMenu(menu, 0) ? 1 : 0;
            for (int i = first; i < GetMenuItemCount(menu); ++i) {
                char text[64] = {};
                GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
                items.emplace_back(text, GetMenuItemID(menu, i));
            }
        }
        return items;
    }
    // Every menu of the chain fits the limit; a menu with an overflow has the overflow item
    // at its top.
    static void ExpectChainShape(const LongPopupMenu& top)
    {
        const int limit = LongPopupMenu::Limit();
        for (const LongPopupMenu* m = &top; m; m = m->Overflow()) {
            const int entries = GetMenuItemCount(m->Handle());
            EXPECT_LE(entries, limit);
            EXPECT_EQ(entries, m->OwnCount() + (m->Overflow() ? 1 : 0));
            if (m->Overflow()) {
                EXPECT_EQ(GetSubMenu(m->Handle(), 0), m->Overflow()->Handle());
            }
        }
    }
    // Answers a tracked menu as a user scrolling to its end would: into the overflow item at
    // the top of each menu until the last menu, whose last item is chosen. *menus counts the
    // menus passed through.
    static void ChooseTheLastEntry(int* menus, std::string* text)
    {
        lc::win::PushModalResponder(lc::win::ModalKind::PopupMenu,
                                    [menus, text](const lc::win::ModalCall& call) -> LRESULT {
                                        HMENU menu = call.menu;
                                        *menus = 1;
                                        while (const HMENU next = GetSubMenu(menu, 0)) {
                                            menu = next;
                                            ++*menus;
                                        }
                                        const int last = GetMenuItemCount(menu) - 1;
                                        char bytes[64] = {};
                                        GetMenuStringA(menu, static_cast<UINT>(last), bytes,
                                                       sizeof bytes, MF_BYPOSITION);
                                        *text = bytes;
                                        return GetMenuItemID(menu, last);
                                    });
    }

};

TEST_F(StyleMenuTest, TheLimitFitsTheScreenAndOneMoreItemOverflows)
{
    const int limit = LongPopupMenu::Limit();
    ASSERT_GT(limit, 10);
    EXPECT_LT(limit * 10, GetSystemMetrics(SM_CYSCREEN));

    LongPopupMenu menu;
    for (int i = 0; i < limit; ++i)
        ASSERT_TRUE(menu.InsertItem(Name("Item", i).c_str(), 100 + i, kAppendItem));
    EXPECT_EQ(menu.Overflow(), nullptr);
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), limit);

    ASSERT_TRUE(menu.InsertItem("One more", 99, kAppendItem));
    ASSERT_NE(menu.Overflow(), nullptr);
    char title[64] = {};
    lc::GetResString(0, kOverflowItemString, title, sizeof title);
    char top[64] = {};
    GetMenuStringA(menu.Handle(), 0, top, sizeof top, MF_BYPOSITION);
    EXPECT_STREQ(top, title);
    EXPECT_EQ(menu.Overflow()->OwnCount(), 2);
    LongPopupItem item;
    ASSERT_TRUE(menu.Overflow()->ItemAt(0, &item));
    EXPECT_EQ(item.text, Name("Item", limit - 1));
    ASSERT_TRUE(menu.Overflow()->ItemAt(1, &item));
    EXPECT_EQ(item.command, 99u);
    EXPECT_EQ(menu.Overflow()->Top(), &menu);
    EXPECT_EQ(menu.ItemCount(), limit + 1);
    ExpectChainShape(menu);

    // Removing until the overflow holds one item folds it back.
    ASSERT_TRUE(menu.RemoveItem(limit));
    EXPECT_EQ(menu.Overflow(), nullptr);
    EXPECT_EQ(menu.ItemCount(), limit);
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), limit);
    ASSERT_TRUE(menu.ItemAt(limit - 1, &item));
    EXPECT_EQ(item.text, Name("Item", limit - 1));
    EXPECT_FALSE(menu.ItemAt(limit, &item));
    EXPECT_FALSE(menu.RemoveItem(limit));
}

TEST_F(StyleMenuTest, TheChainKeepsTheOrderOfAPlainList)
{
    // Random inserts and removals anywhere, against a vector of the same items.
    std::mt19937 random(24);
    LongPopupMenu menu;
    std::vector<UINT> model;
    UINT next = 1;
    for (int step = 0; step < 3000; ++step) {
        const bool insert = model.size() < 20 || random() % 3 != 0;
        if (insert) {
            const int at = static_cast<int>(random() % (model.size() + 2)) - 1;  // -1 .. end
            const UINT id = next++;
            ASSERT_TRUE(menu.InsertItem(Name("n", static_cast<int>(id)).c_str(), id, at));
            const std::size_t place = at < 0 ? 0 : std::min<std::size_t>(at, model.size());
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(place), id);
        } else {
            const auto at = static_cast<int>(random() % model.size());
            LongPopupItem removed;
            ASSERT_TRUE(menu.RemoveItem(at, &removed));
            EXPECT_EQ(removed.command, model[static_cast<std::size_t>(at)]);
            model.erase(model.begin() + at);
        }
    }
    ASSERT_EQ(menu.ItemCount(), static_cast<int>(model.size()));
    std::vector<UINT> chain;
    for (const LongPopupItem& item : ChainItems(menu)) {
        chain.push_back(item.command);
        EXPECT_EQ(item.text, Name("n", static_cast<int>(item.command)));
    }
    EXPECT_EQ(chain, model);
    ExpectChainShape(menu);
    // Checked items stay checked when they move on.
    HMENU at = 0;
    int position = 0;
    ASSERT_TRUE(menu.LocateItem(0, &at, &position));
    CheckMenuItem(at, static_cast<UINT>(position), MF_BYPOSITION | MF_CHECKED);
    for (int i = 0; i < LongPopupMenu::Limit(); ++i)
        ASSERT_TRUE(menu.InsertItem("front", 50000, 0));
    LongPopupItem item;
    ASSERT_TRUE(menu.ItemAt(LongPopupMenu::Limit(), &item));
    EXPECT_EQ(item.command, model.front());
    EXPECT_EQ(item.state & MF_CHECKED, MF_CHECKED);

    menu.Clear();
    EXPECT_EQ(menu.ItemCount(), 0);
    EXPECT_EQ(GetMenuItemCount(menu.Handle()), 0);
}

TEST_F(StyleMenuTest, AThousandFontNamesOpenAndTheLastOneIsChosen)
{
    auto fonts = std::make_unique<LongPopupMenu>();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(fonts->InsertItem(Name("Font", i).c_str(), 20000 + i, kAppendItem));
    EXPECT_EQ(fonts->ItemCount(), 1000);
    ExpectChainShape(*fonts);

    int menus = 0;
    std::string text;
    ChooseTheLastEntry(&menus, &text);
    const UINT chosen = TrackPopupMenu(fonts->Handle(), TPM_RETURNCMD, 10, 10, 0,
                                       m_main->Handle(), nullptr);
    EXPECT_EQ(chosen, 20999u);
    EXPECT_EQ(text, "Font 999");
    const int limit = LongPopupMenu::Limit();
    EXPECT_EQ(menus, (1000 - 2) / (limit - 1) + 1);

    // The chain goes with its first menu.
    std::vector<HMENU> handles;
    for (const LongPopupMenu* m = fonts.get(); m; m = m->Overflow())
        handles.push_back(m->Handle());
    fonts.reset();
    for (const HMENU handle : handles)
        EXPECT_EQ(GetMenuItemCount(handle), -1);
}

// A style name list of `count` names "Style n" in a store of the test publication.
class StyleNames {
public:
    explicit StyleNames(int count)
    {
        EXPECT_EQ(m_pub.Build(), lc::kNoErr);
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(m_pub.Store(), kNameEntryType, &id), lc::kNoErr);
        EXPECT_EQ(FSOpenList(m_pub.Store(), id, 1, &m_names), lc::kNoErr);
        for (int i = 0; i < count; ++i) {
            std::uint8_t entry[kNameEntrySize]{};
            lc::StoreLE32(entry + kNameEntryValueAt, static_cast<std::uint32_t>(1000 + i));
            std::snprintf(reinterpret_cast<char*>(entry + kNameEntryNameAt), kStyleNameSize,
                          "Style %d", i);
            EXPECT_EQ(FSInsertBytes(m_names, -2, 1, 0, entry), lc::kNoErr);
        }
    }
    ~StyleNames() { lc::IgnoreCode(FSCloseList(m_names), "test"); }
    [[nodiscard]] HSTORELIST List() const { return m_names; }

private:
    PubFixture m_pub;
    HSTORELIST m_names = 0;
};

TEST_F(StyleMenuTest, FourHundredStylesOpenAndTheLastOneIsChosen)
{
    const StyleNames names(400);
    ASSERT_EQ(RebuildStyleMenu(names.List()), 0);
    EXPECT_EQ(StyleMenuItemCount(), 400);
    HMENU styles = 0;
    ASSERT_EQ(GetStyleMenu(&styles), 0);
    EXPECT_EQ(styles, GetMenuHandle(kStyleMenu));

    // Every command is unique and turns back into its position.
    std::set<std::uint16_t> commands;
    for (int n = 0; n < 400; ++n) {
        const std::uint16_t command = StyleCommandId(n);
        commands.insert(command);
        EXPECT_EQ(StyleIndexOfCommand(command), n);
        EXPECT_NE(command & 0xFF, 0) << n;
    }
    EXPECT_EQ(commands.size(), 400u);
    EXPECT_EQ(StyleCommandId(0), kFirstStyleCommand);
    EXPECT_EQ(StyleCommandId(254), 7423);
    EXPECT_EQ(StyleCommandId(255), 29 * 256 + 1);

    ASSERT_EQ(CheckStyleMenuItem(399), 0);
    int menus = 0;
    std::string text;
    ChooseTheLastEntry(&menus, &text);
    const UINT chosen =
        TrackPopupMenu(styles, TPM_RETURNCMD, 10, 10, 0, m_main->Handle(), nullptr);
    EXPECT_EQ(chosen, StyleCommandId(399));
    EXPECT_EQ(StyleIndexOfCommand(static_cast<std::uint16_t>(chosen)), 399);
    EXPECT_EQ(text, "Style 399");
    EXPECT_GT(menus, 1);
    // The chosen item carries the check mark.
    EXPECT_NE(GetMenuState(m_bar, chosen, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // Building again replaces the items; an empty list leaves none and no check.
    ASSERT_EQ(RebuildStyleMenu(names.List()), 0);
    EXPECT_EQ(StyleMenuItemCount(), 400);
    ASSERT_EQ(RebuildStyleMenu(0), 0);
    EXPECT_EQ(StyleMenuItemCount(), 0);
    EXPECT_EQ(GetMenuItemCount(styles), 0);
    EXPECT_EQ(StyleMenuCheckIndex(), kNoStyleChecked);
}

TEST_F(StyleMenuTest, ItemsAreRenumberedAndTheCheckMarkFollowsItsItem)
{
    for (const char* name : {"Body", "Head", "Caption"})
        ASSERT_EQ(InsertStyleMenuItem(StyleMenuItemCount(), name), 0);
    ASSERT_EQ(CheckStyleMenuItem(1), 0);  // Head

    // Inserted before the checked item: the mark moves with Head.
    ASSERT_EQ(InsertStyleMenuItem(0, "Note"), 0);
    EXPECT_EQ(StyleMenuCheckIndex(), 2);
    HMENU styles = 0;
    ASSERT_EQ(GetStyleMenu(&styles), 0);
    // The new item takes the command of the count before: 7169 + 3.
    EXPECT_EQ(GetMenuItemID(styles, 0), 7172u);
    EXPECT_NE(GetMenuState(styles, 2, MF_BYPOSITION) & MF_CHECKED, 0u);

    // Renaming keeps the command; removing renumbers the rest by position.
    ASSERT_EQ(RenameStyleMenuItem(3, "Caption 2"), 0);
    EXPECT_EQ(GetMenuItemID(styles, 3), 7171u);
    ASSERT_EQ(RemoveStyleMenuItem(0), 0);
    std::vector<std::pair<std::string, UINT>> items;
    for (int i = 0; i < GetMenuItemCount(styles); ++i) {
        char text[64] = {};
        GetMenuStringA(styles, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        items.emplace_back(text, GetMenuItemID(styles, i));
    }
    EXPECT_EQ(items, (std::vector<std::pair<std::string, UINT>>{
                         {"Body", 7169}, {"Head", 7170}, {"Caption 2", 7171}}));
    EXPECT_EQ(StyleMenuCheckIndex(), 1);
    EXPECT_NE(GetMenuState(styles, 1, MF_BYPOSITION) & MF_CHECKED, 0u);

    // Removing the checked item leaves no check; positions past the end do nothing.
    ASSERT_EQ(RemoveStyleMenuItem(1), 0);
    EXPECT_EQ(StyleMenuCheckIndex(), kNoStyleChecked);
    EXPECT_EQ(RemoveStyleMenuItem(7), 0);
    EXPECT_EQ(StyleMenuItemCount(), 2);
    ASSERT_EQ(CheckStyleMenuItem(5), 0);
    EXPECT_EQ(StyleMenuCheckIndex(), kNoStyleChecked);

    ASSERT_EQ(CheckStyleMenuItem(0), 0);
    ASSERT_EQ(ClearStyleMenu(), 0);
    EXPECT_EQ(StyleMenuCheckIndex(), kNoStyleChecked);
    EXPECT_EQ(StyleMenuItemCount(), 0);
}

TEST_F(StyleMenuTest, AFullStyleMenuDropsItsLastItemAndRefusesPositionsPastIt)
{
    const StyleNames names(kStyleMenuCapacity);
    ASSERT_EQ(RebuildStyleMenu(names.List()), 0);
    ASSERT_EQ(StyleMenuItemCount(), kStyleMenuCapacity);

    EXPECT_EQ(InsertStyleMenuItem(kStyleMenuCapacity, "Past"), 0);
    EXPECT_EQ(StyleMenuItemCount(), kStyleMenuCapacity);

    ASSERT_EQ(InsertStyleMenuItem(0, "First"), 0);
    HMENU styles = 0;
    ASSERT_EQ(GetStyleMenu(&styles), 0);
    const auto items = WalkChain(styles);
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kStyleMenuCapacity));
    EXPECT_EQ(items.front().first, "First");
    EXPECT_EQ(items[1].first, "Style 0");
    EXPECT_EQ(items.back().first, Name("Style", kStyleMenuCapacity - 2));
    // The new item took the command the dropped one left; every command is still unique
    // and a style command.
    std::set<UINT> commands;
    for (const auto& [text, command] : items) {
        commands.insert(command);
        EXPECT_GE(StyleIndexOfCommand(static_cast<std::uint16_t>(command)), 0) << text;
    }
    EXPECT_EQ(commands.size(), items.size());
    EXPECT_EQ(items.front().second, StyleCommandId(kStyleMenuCapacity - 1));
    EXPECT_EQ(StyleCommandId(kStyleMenuCapacity), 0);
    EXPECT_EQ(StyleIndexOfCommand(0x1E01), -1);  // the set-width menu's
    EXPECT_EQ(StyleIndexOfCommand(0x1C00), -1);
}

// The style menu's item texts are found by command on the menu and the sub-menus its long
// list goes on in; a command of no item has none.
TEST_F(StyleMenuTest, ItemTextsAreFoundByCommandInEverySubMenu)
{
    constexpr int kCount = 400;
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(InsertStyleMenuItem(i, ("Style " + std::to_string(i)).c_str()), 0);
    for (const int n : {0, 1, kCount - 1}) {
        SCOPED_TRACE(n);
        char text[kMenuStyleTextSize] = {};
        ASSERT_TRUE(GetStyleMenuItemText(StyleCommandId(n), text, sizeof text));
        EXPECT_EQ(std::string(text), "Style " + std::to_string(n));
    }
    char text[kMenuStyleTextSize] = "x";
    EXPECT_FALSE(GetStyleMenuItemText(StyleCommandId(kCount), text, sizeof text));
    EXPECT_STREQ(text, "");
}

}  // namespace
