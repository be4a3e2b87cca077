// The way back for a left-out Addition: the Plug-ins menu's item while one is left out, and
// choosing it in the running program.
#include "plugins/LeftOutAdditions.h"

#include "plugins/tests/ScriptProgramSupport.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/plugmgr/AdditionSet.h"
#include "platform/win/Menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class LeftOutAdditions : public pluginstest::ScriptProgram {
protected:
    // Puts the Addition that ends the program while it loads into the user's Additions folder.
    std::string AddDyingAddition()
    {
        const fs::path folder = m_root / "data" / "lc65k" / "additions";
        fs::create_directories(folder);
        fs::copy_file(lc::testpaths::BuildPath("lib/lc65k/testadditions/LCDying.add"),
                      folder / "Dying.add");
        fs::permissions(folder / "Dying.add", fs::perms::owner_read | fs::perms::owner_write);
        return (folder / "Dying.add").string();
    }
};

TEST_F(LeftOutAdditions, TheMenuItemIsThereOnlyWhileOneIsLeftOut)
{
    lc::testres::ScopedResourceModule resources;
    ASSERT_EQ(resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    LCSetAdditionJournal(m_root.string());
    const HMENU plugins = CreatePopupMenu();
    AppendLeftOutAdditionsItem(plugins);
    EXPECT_EQ(GetMenuItemCount(plugins), 0);

    std::ofstream(m_root / "additions.leftout") << "/nowhere/A.add\n/nowhere/B.add\n";
    ASSERT_EQ(LCLeftOutAdditions().size(), 2u);
    AppendMenuA(plugins, MF_STRING, 15361, "Sample");
    AppendLeftOutAdditionsItem(plugins);
    AppendLeftOutAdditionsItem(plugins);   // a second fill adds no second item
    ASSERT_EQ(GetMenuItemCount(plugins), 3);
    EXPECT_EQ(GetMenuItemID(plugins, 2), static_cast<UINT>(kLeftOutAdditionsItem));
    char text[64] = {};
    GetMenuStringA(plugins, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_NE(std::string(text), "");

    EXPECT_EQ(LetLeftOutAdditionsBack(), lc::kNoErr);
    EXPECT_TRUE(LCLeftOutAdditions().empty());
    DestroyMenu(plugins);
    LCSetAdditionJournal({});
}

// Left out at the second start; the menu item lets it back, and the next start loads it again
// (and it ends that start, as it does every time it loads).
TEST_F(LeftOutAdditions, ChoosingTheItemLetsItLoadAtTheNextStart)
{
    AddDyingAddition();
    EXPECT_EQ(Script("additions?\n").exitCode, 3) << "ended inside the Addition";
    const pluginstest::Outcome leftOut = Script("additions?\n");
    EXPECT_EQ(leftOut.exitCode, 0) << leftOut.err;

    Write("drive.txt", "answer message 1\ncommand 15360\nwait 100\nquit\n");
    const pluginstest::Outcome chosen = Shell("'" + lc::testpaths::Program("lcdrive") + "' drive.txt");
    EXPECT_EQ(chosen.exitCode, 0) << chosen.out << chosen.err;
    EXPECT_EQ(Script("additions?\n").exitCode, 3) << "loaded again";
}

}  // namespace
