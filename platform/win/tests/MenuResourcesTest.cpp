/*
 * Builds a resource image in memory, loads it as a module and checks that LoadMenuA and
 * LoadAcceleratorsA turn its templates into working menus and tables. SetUp also plants a damaged
 * menu under 101 and a menu filed as an accelerator table under 102, so that refusals are tested
 * against the same module as successes. A loaded menu or table belongs to the test, which destroys
 * it.
 */
#include "platform/win/MenuResources.h"

#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"
#include "platform/resources/Templates.h"
#include "platform/win/Accelerator.h"
#include "platform/win/Input.h"
#include "platform/win/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lc::kMenuItemChecked;
using lc::kMenuItemGrayed;
using lc::kMenuItemPopup;
using lc::kMenuItemSeparator;

// menu 100 {
//   popup "File" { item "&New" 1001; separator; popup "Recent" { item "a" 1101 checked; } }
//   popup "Edit" { item "Undo" 2001 grayed; }
//   item "Help" 9000;
// }
// accelerators 100 { "^C" 5; VK_F1 6; "N" 7 virtkey control shift; }
lc::MenuTemplate SampleMenu()
{
    // The fields are flags, command id, text and children. The tree is built from the inside out,
    // since a parent takes its finished children in its initialiser; pop-ups and the separator
    // carry id 0.
    const lc::MenuTemplateItem recent{kMenuItemPopup, 0, "Recent", {{kMenuItemChecked, 1101, "a", {}}}};
    const lc::MenuTemplateItem file{kMenuItemPopup, 0, "File",
                                    {{0, 1001, "&New", {}}, {kMenuItemSeparator, 0, "", {}}, recent}};
    const lc::MenuTemplateItem edit{kMenuItemPopup, 0, "Edit", {{kMenuItemGrayed, 2001, "Undo", {}}}};
    return {{file, edit, {0, 9000, "Help", {}}}};
}

class MenuResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::win::ResetWindowManager();
        lc::ResContent content;
        lc::ResDataItem menu{RT_MENU, 100, {}, {}};
        ASSERT_EQ(lc::BuildMenuTemplate(SampleMenu(), &menu.bytes), lc::kNoErr);
        lc::ResDataItem keys{RT_ACCELERATOR, 100, {}, {}};
        // Each entry is flags, key and command. Without kAccelVirtKey the key is a character code:
        // ^C is 3, C being the third letter. With it, the key is a virtual key such as 0x70 for
        // F1.
        ASSERT_EQ(lc::BuildAcceleratorTemplate(
                      {{{0, 3, 5},
                        {lc::kAccelVirtKey, 0x70, 6},
                        {lc::kAccelVirtKey | lc::kAccelControl | lc::kAccelShift, 'N', 7}}},
                      &keys.bytes),
                  lc::kNoErr);
        // A damaged menu: the sample with its item count raised.
        lc::ResDataItem damaged{RT_MENU, 101, {}, menu.bytes};
        // `damaged` has its own copy of the bytes, so menu 100 stays intact. The template now
        // promises one item more than it holds.
        damaged.bytes[8] += 1;
        // A menu under the accelerator type is not found as a menu.
        lc::ResDataItem misplaced{RT_ACCELERATOR, 102, {}, menu.bytes};
        content.data = {menu, keys, damaged, misplaced};
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
    }
    void TearDown() override
    {
        lc::win::ResetWindowManager();
        EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr);
    }

    static std::string TextAt(HMENU menu, int position)
    {
        // Zeroed first, so a call that writes nothing gives an empty string and not leftover stack
        // bytes.
        char buffer[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
        return buffer;
    }

    HMODULE m_module = 0;
};

TEST_F(MenuResourcesTest, LoadMenuBuildsTheItemsTextsStatesAndSubMenus)
{
    const HMENU bar = LoadMenuA(m_module, 100);
    ASSERT_NE(bar, 0u);
    ASSERT_EQ(GetMenuItemCount(bar), 3);
    EXPECT_EQ(TextAt(bar, 0), "File");
    EXPECT_EQ(TextAt(bar, 1), "Edit");
    EXPECT_EQ(TextAt(bar, 2), "Help");
    EXPECT_EQ(GetMenuItemID(bar, 2), 9000u);

    const HMENU file = GetSubMenu(bar, 0);
    ASSERT_NE(file, 0u);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(TextAt(file, 0), "&New");
    EXPECT_EQ(GetMenuItemID(file, 0), 1001u);
    // Masked, because the state of a separator may carry other bits as well.
    EXPECT_NE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    const HMENU recent = GetSubMenu(file, 2);
    ASSERT_NE(recent, 0u);
    EXPECT_EQ(TextAt(file, 2), "Recent");
    // Only the check and grey bits are compared, so any other flag kept on the item does not
    // matter here.
    EXPECT_EQ(GetMenuState(recent, 1101, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(bar, 2001, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), MF_GRAYED)
        << "found by command through the sub-menus";
    EXPECT_EQ(GetMenuState(bar, 1001, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), 0u);

    // The second menu is destroyed first and the first one must still be destroyable, which would
    // fail if the two loads shared a handle.
    const HMENU second = LoadMenuA(m_module, 100);
    EXPECT_NE(second, bar) << "each load makes a menu of its own";
    EXPECT_TRUE(DestroyMenu(second));
    EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(MenuResourcesTest, RefusesWhatIsMissingOrDamaged)
{
    struct Case { HMODULE module; ResName name; const char* what; };
    // Id 102 holds a sound menu template but under RT_ACCELERATOR, so a lookup by type and id
    // misses it. The string "100" is a resource name and does not match the integer id 100.
    const Case cases[] = {
        {m_module, 999, "no such menu"},
        {m_module, 101, "a damaged template"},
        {m_module, 102, "a menu of another type"},
        {m_module, "100", "a name, not the id"},
        {m_module + 12345, 100, "an unknown module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadMenuA(c.module, c.name), 0u);
    }
    // Here the type does match and the entry is found, so the refusal has to come from its
    // contents.
    EXPECT_EQ(LoadAcceleratorsA(m_module, 102), 0u) << "a menu template is no accelerator table";
    EXPECT_EQ(LoadAcceleratorsA(m_module, 999), 0u);
}

TEST_F(MenuResourcesTest, LoadAcceleratorsKeepsTheEntriesInOrder)
{
    const HACCEL table = LoadAcceleratorsA(m_module, 100);
    ASSERT_NE(table, 0u);
    // Room for four entries, so the answer 3 is the table's real size and not the limit of the
    // buffer.
    ACCEL entries[4] = {};
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 4), 3);
    struct Case { BYTE fVirt; WORD key; WORD cmd; };
    const Case cases[] = {{0, 3, 5}, {FVIRTKEY, 0x70, 6}, {FVIRTKEY | FCONTROL | FSHIFT, 'N', 7}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Compared whole, so no extra flag bit may be left on an entry, the last one included.
        EXPECT_EQ(entries[k].fVirt, cases[k].fVirt);
        EXPECT_EQ(entries[k].key, cases[k].key);
        EXPECT_EQ(entries[k].cmd, cases[k].cmd);
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
}

}  // namespace
