// The font-name menu over font lists of a test publication: which records get which entry,
// sharing one menu between publications and when a publication gets its own, the check mark
// by face name, and a menu long enough to overflow walked to its end.
#include "app/FontMenu.h"

#include "app/DocWindows.h"
#include "app/MenuServices.h"
#include "compose/CompositeFonts.h"
#include "compose/FontList.h"
#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "platform/win/Menu.h"
#include "store/PageRecords.h"
#include "store/services/PaletteServices.h"
#include "store/tests/PubFixture.h"
#include "store/tests/ServiceDoubles.h"

#include "app/tests/MenuBarFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int& PaletteNotices()
{
    static int count = 0;
    return count;
}

struct Font {
    const char* name;
    std::uint16_t flags = kFontInstalled;
    std::uint8_t kind = kFontKindTrueType;
    std::uint16_t other = kNoOtherFont;
    std::uint8_t charSet = 0;
};

class FontMenuTest : public MenuBarFixture {
protected:
    void SetUp() override
    {
        ForgetFontMenus();
        MenuBarFixture::SetUp();
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        PaletteServices palettes = servicetest::QuietPalettes();
        palettes.refreshControlPalette = [] { ++PaletteNotices(); };
        ASSERT_EQ(RegisterServices(palettes), lc::kNoErr);
        PaletteNotices() = 0;
    }
    void TearDown() override
    {
        ForgetFontMenus();
        lc::IgnoreCode(CloseFontList(), "the publication goes");
        ResetCompositeFonts();
        SetCompositeFontFolder(nullptr);
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
        MenuBarFixture::TearDown();
    }

    // A new font list of the publication holding `fonts`, made the current one.
    std::int16_t NewList(const std::vector<Font>& fonts)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(m_pub.Store(), kFontListRecordType, &id), lc::kNoErr);
        UseList(id);
        HSTORELIST list = 0;
        EXPECT_EQ(OpenFontList(&list), lc::kNoErr);
        for (const Font& font : fonts) {
            FontRecord record{};
            std::strncpy(record.faceName, font.name, sizeof record.faceName - 1);
            record.fontFlags = font.flags;
            record.fontKind = font.kind;
            record.otherIndex = font.other;
            record.charSet = font.charSet;
            EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, &record), lc::kNoErr);
        }
        return id;
    }
    static void UseList(std::int16_t id) { CurrentPubChange()->settings.fontListId = id; }

    static std::vector<std::string> Entries()
    {
        std::vector<std::string> texts;
        const std::int32_t answer = ForEachFontMenuEntry(
            [](const char* text, std::int32_t, void* out) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(text);
                return std::int32_t{0};
            },
            0, &texts);
        EXPECT_EQ(answer, 0);
        return texts;
    }
    // The texts of the checked entries of the current menu.
    static std::vector<std::string> Checked()
    {
        std::vector<std::string> texts;
        FontMenu* menu = FindFontMenu(CurrentFontMenuId());
        if (!menu)
            return texts;
        LongPopupItem item;
        for (int i = 0; menu->popup.ItemAt(i, &item); ++i)
            if (item.state & MF_CHECKED)
                texts.push_back(item.text);
        return texts;
    }
    // The pop-up hanging in the Type menu's Font place.
    static HMENU FontSlot() { return GetMenuHandle(kFontMenuSlot); }

    // Composite definitions in a folder of the test, read in.
    void DefineComposites(const std::string& lines)
    {
        m_folder = (std::filesystem::temp_directory_path() /
                    ("lc-fontmenu-" + std::to_string(getpid())))
                       .string();
        std::filesystem::create_directories(m_folder);
        char file[64] = {};
        ASSERT_GT(lc::GetResString(0, kStringCompositeFile, file, sizeof file), 0);
        std::ofstream(m_folder + "/" + file) << lines;
        SetCompositeFontFolder(m_folder.c_str());
        InitCompositeFonts(1);
    }

    PubFixture m_pub;
    std::string m_folder;
};

TEST_F(FontMenuTest, EntriesFollowTheRecordsInMenuOrder)
{
    char hidden[kFontNameSize] = {};
    ASSERT_GT(lc::GetResString(0, kStringDefaultCjkFont, hidden, sizeof hidden), 0);
    NewList({
        {"Alpha"},                                                 // 0 installed
        {"Beta", kFontUsed},                                       // used, not shown by another
        {"Gamma", kFontUsed | kFontHasOther, kFontKindTrueType, 0},   // shown by Alpha
        {"Delta_12", kFontUsed, kFontKindMMInstance},              // a multiple-master instance
        {"Epsilon_3", 0, kFontKindMMInstance},                     // an instance nobody uses
        {"Stale", kFontComposite},                                 // no such composite
        {hidden, kFontInstalled, kFontKindTrueType, kNoOtherFont, 129},
        {"alpha"},                                                 // another face by case
        {"Alpha"},                                                 // the same name again
        {".Hidden"},
        {"Zeta", kFontInstalled | kFontHasOther, kFontKindTrueType, 77},   // its other is gone
    });
    DefineComposites("Abc=Alpha,Alpha\n");
    HSTORELIST list = 0;
    ASSERT_EQ(OpenFontList(&list), lc::kNoErr);
    ASSERT_EQ(RegisterCompositeFonts(list), lc::kNoErr);

    const HMENU type = GetMenuHandle(kTypeMenu);
    int place = -1;
    for (int i = 0; i < GetMenuItemCount(type); ++i)
        if (GetSubMenu(type, i) == FontSlot())
            place = i;
    ASSERT_GE(place, 0);
    char title[64] = {};
    ASSERT_GT(GetMenuStringA(type, static_cast<UINT>(place), title, sizeof title, MF_BYPOSITION),
              0);

    RefreshFontMenu();
    ASSERT_NE(CurrentFontMenuId(), 0);
    FontMenu* menu = FindFontMenu(CurrentFontMenuId());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetSubMenu(type, place), menu->popup.Handle()) << "in the Font item's place";
    char now[64] = {};
    GetMenuStringA(type, static_cast<UINT>(place), now, sizeof now, MF_BYPOSITION);
    EXPECT_STREQ(now, title);
    // Double-byte faces first, then by upper-cased name (the composite sorts first either
    // way); the face of string 11713 and the names the menu order leaves out are not listed,
    // nor any name twice.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Abc", "Alpha", "alpha", "Delta_12",
                                                   "Gamma [Alpha]", "Zeta"}));
    LongPopupItem first;
    ASSERT_TRUE(menu->popup.ItemAt(0, &first));
    EXPECT_EQ(first.command, kFirstFontCommand);
    EXPECT_EQ(PaletteNotices(), 1) << "the palettes hear of the new menu";

    // The check mark by face name, also on an entry that shows another name.
    EXPECT_EQ(CheckFontMenuEntry("Gamma"), 0);
    EXPECT_EQ(Checked(), std::vector<std::string>{"Gamma [Alpha]"});
    EXPECT_EQ(CheckFontMenuEntry("alpha"), 0);
    EXPECT_EQ(Checked(), std::vector<std::string>{"alpha"}) << "moved, compared exactly";
    EXPECT_EQ(CheckFontMenuEntry("Gamma [Alpha]"), 0);
    EXPECT_TRUE(Checked().empty()) << "a name is a face name, never a whole entry text";
    EXPECT_EQ(CheckFontMenuEntry("Alph"), 0);
    EXPECT_TRUE(Checked().empty());

    // Opening the menu checks the font of the selection: outside text, the defaults' font.
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + 2, 2);   // record 2, Gamma
    EXPECT_TRUE(CheckSelectionFontEntry(0));
    EXPECT_EQ(Checked(), std::vector<std::string>{"Gamma [Alpha]"});
    lc::StoreLE16(CurrentPubChange()->settings.typeSpec + 2, 1);   // Beta: no entry
    EXPECT_TRUE(CheckSelectionFontEntry(0));
    EXPECT_TRUE(Checked().empty());

    // A chosen entry's command sets its face, the other name left out.
    const struct {
        std::uint16_t command;
        std::int16_t font;   // -1: refused
    } chosen[] = {{kFirstFontCommand + 1, 0},   // Alpha
                  {kFirstFontCommand + 4, 2},   // Gamma [Alpha]
                  {kFirstFontCommand + 5, 10},  // Zeta
                  {kFirstFontCommand + 6, -1},  // past the last entry
                  {kFirstFontCommand - 1, -1}};
    for (const auto& c : chosen) {
        lc::TypeSpec spec{};
        lc::TypeSpec mask{};
        const lc::ErrCode err = TranslateFontMenuCommand(c.command, &spec, &mask);
        if (c.font < 0) {
            EXPECT_EQ(err, lc::kErrRefused) << c.command;
            continue;
        }
        ASSERT_EQ(err, lc::kNoErr) << c.command;
        const std::int16_t font = spec.font;
        const std::int16_t masked = mask.font;
        EXPECT_EQ(font, c.font) << c.command;
        EXPECT_EQ(masked, -1);
    }
}

TEST_F(FontMenuTest, WhichListsMayShareTheMenu)
{
    const struct {
        const char* what;
        std::vector<Font> fonts;
        int cacheable;
    } cases[] = {
        {"installed only", {{"Alpha"}, {"Beta", kFontInstalled | kFontUsed}}, 1},
        {"an installed face shown by another",
         {{"Alpha"}, {"Beta", kFontInstalled | kFontHasOther, kFontKindTrueType, 0}}, 1},
        {"an unused missing face", {{"Alpha"}, {"Beta", 0}}, 1},
        {"a used missing face", {{"Alpha"}, {"Beta", kFontUsed}}, 0},
        {"a used face shown by another",
         {{"Alpha"}, {"Beta", kFontUsed | kFontHasOther, kFontKindTrueType, 0}}, 0},
        {"a multiple-master instance",
         {{"Alpha"}, {"Beta_4", kFontInstalled, kFontKindMMInstance}}, 0},
    };
    for (const auto& c : cases) {
        NewList(c.fonts);
        EXPECT_EQ(FontMenuCacheable(), c.cacheable) << c.what;
    }
}

TEST_F(FontMenuTest, PublicationsShareOneMenuWhileTheirListsShowTheSame)
{
    // Two publications with the same installed faces, stored in another order.
    const std::int16_t first = NewList({{"Alpha"}, {"Beta"}, {"Unused", 0}});
    const std::int16_t second = NewList({{"Beta"}, {"Alpha"}});
    UseList(first);
    RefreshFontMenu();
    const SharedFontMenu shared = GetSharedFontMenu();
    ASSERT_NE(shared.menu, nullptr);
    EXPECT_EQ(shared.id, CurrentFontMenuId());
    EXPECT_EQ(FontSlot(), shared.menu->popup.Handle());
    EXPECT_EQ(shared.menu->uses, 2) << "the shared record's use and the Type menu's";

    UseList(second);
    EXPECT_EQ(FontListStamp(), shared.stamp);
    RefreshFontMenu();
    EXPECT_EQ(FontSlot(), shared.menu->popup.Handle()) << "not built again";
    EXPECT_EQ(shared.menu->uses, 2);
    FontMenu* taken = GetFontMenu(CurrentFontMenuId());
    EXPECT_EQ(taken, shared.menu);
    EXPECT_EQ(shared.menu->uses, 3);
    ReleaseFontMenu();
    EXPECT_EQ(shared.menu->uses, 2);
    EXPECT_EQ(PaletteNotices(), 1);

    // A list with another face has another stamp: a menu of its own, under another id.
    const std::int16_t third = NewList({{"Alpha"}, {"Beta"}, {"Gamma"}});
    EXPECT_NE(FontListStamp(), shared.stamp);
    EXPECT_EQ(FontMenuCacheable(), 0);
    RefreshFontMenu();
    FontMenu* own = FindFontMenu(CurrentFontMenuId());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared.menu);
    EXPECT_NE(CurrentFontMenuId(), shared.id);
    EXPECT_EQ(FontSlot(), own->popup.Handle());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(GetSharedFontMenu().menu, shared.menu) << "the shared menu stays";
    EXPECT_EQ(shared.menu->uses, 1) << "the Type menu gave its use back";

    // Back to a sharing publication: its own menu goes, and its id back to the pool.
    const std::uint16_t ownId = CurrentFontMenuId();
    UseList(first);
    RefreshFontMenu();
    EXPECT_EQ(FontSlot(), shared.menu->popup.Handle());
    EXPECT_EQ(CurrentFontMenuId(), shared.id);
    EXPECT_EQ(FindFontMenu(ownId), nullptr);
    const std::int16_t again = TheDocWindowManager().AllocWindowMenuId();
    EXPECT_EQ(again, ownId) << "the own menu's id is free again";
    TheDocWindowManager().FreeWindowMenuId(static_cast<std::uint16_t>(again));

    // A publication that uses a missing face gets its own menu too, listing the face's
    // substitute; the installed fonts changing drops the shared menu, and the next refresh
    // builds a new one.
    NewList({{"Alpha"}, {"Omega", kFontUsed | kFontHasOther, kFontKindTrueType, 0}});
    RefreshFontMenu();
    EXPECT_NE(FindFontMenu(CurrentFontMenuId()), shared.menu);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Alpha", "Omega [Alpha]"}));
    FreeSharedFontMenu();
    EXPECT_EQ(GetSharedFontMenu().menu, nullptr);
    UseList(third);
    RefreshFontMenu();
    ASSERT_NE(GetSharedFontMenu().menu, nullptr);
    EXPECT_EQ(FontSlot(), GetSharedFontMenu().menu->popup.Handle());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
}

// A closing publication's menu id stays out of the pool while a font menu goes by it; a
// change of its font mapping makes the shared menu of that id stale, not another's.
TEST_F(FontMenuTest, AMenuIdInUseIsHeldAndAMappingChangeDropsTheSharedMenu)
{
    UseList(NewList({{"Alpha"}, {"Beta"}}));
    RefreshFontMenu();
    const SharedFontMenu shared = GetSharedFontMenu();
    ASSERT_NE(shared.menu, nullptr);
    EXPECT_TRUE(FontMenuHoldsId(shared.id));
    EXPECT_FALSE(FontMenuHoldsId(0));
    const std::int16_t free = TheDocWindowManager().AllocWindowMenuId();
    ASSERT_GE(free, 0);
    EXPECT_FALSE(FontMenuHoldsId(static_cast<std::uint16_t>(free)));

    FontMappingChanged(static_cast<std::uint16_t>(free));
    EXPECT_EQ(GetSharedFontMenu().menu, shared.menu) << "another id: the shared menu stays";
    TheDocWindowManager().FreeWindowMenuId(static_cast<std::uint16_t>(free));

    FontMappingChanged(shared.id);
    EXPECT_EQ(GetSharedFontMenu().menu, nullptr);
    EXPECT_EQ(FontSlot(), shared.menu->popup.Handle()) << "the Type menu keeps it till a refresh";
    EXPECT_TRUE(FontMenuHoldsId(shared.id)) << "the Type menu's menu still goes by it";
}

TEST_F(FontMenuTest, ALongMenuOverflowsAndItsOverflowItemsAreNoFonts)
{
    const int count = 2 * LongPopupMenu::Limit() + 7;
    std::vector<std::string> names;
    std::vector<Font> fonts;
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "Face %04d", i);
        names.emplace_back(name);
    }
    for (const std::string& n : names)
        fonts.push_back({n.c_str()});
    NewList(fonts);
    EXPECT_EQ(ForEachFontMenuEntry(nullptr, 0, nullptr), -1) << "no font menu yet";
    RefreshFontMenu();
    FontMenu* menu = FindFontMenu(CurrentFontMenuId());
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->popup.Overflow(), nullptr);
    ASSERT_NE(menu->popup.Overflow()->Overflow(), nullptr);
    EXPECT_EQ(Entries(), names);

    // Every item of every menu of the chain is a font but the overflow items.
    char more[64] = {};
    lc::GetResString(0, kOverflowItemString, more, sizeof more);
    int fontItems = 0;
    for (HMENU m = menu->popup.Handle(); m != 0;) {
        HMENU next = 0;
        for (int i = 0; i < GetMenuItemCount(m); ++i) {
            if (HMENU sub = GetSubMenu(m, i)) {
                next = sub;
                continue;
            }
            ++fontItems;
        }
        m = next;
    }
    EXPECT_EQ(fontItems, count);

    // The check mark on the last font and its walk stops at the first nonzero answer.
    EXPECT_EQ(CheckFontMenuEntry(names.back().c_str()), 0);
    EXPECT_EQ(Checked(), std::vector<std::string>{names.back()});
    EXPECT_EQ(CheckFontMenuEntry(more), 0);
    EXPECT_TRUE(Checked().empty()) << "the overflow item is never an entry";
    struct Walk {
        int seen = 0;
        std::string stop;
    } walk{0, names[LongPopupMenu::Limit() + 1]};
    const std::int32_t answer = ForEachFontMenuEntry(
        [](const char* text, std::int32_t argument, void* data) {
            auto* w = static_cast<Walk*>(data);
            ++w->seen;
            return w->stop == text ? argument : 0;
        },
        42, &walk);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(walk.seen, LongPopupMenu::Limit() + 2);
}

}  // namespace
