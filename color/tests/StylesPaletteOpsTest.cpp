// The styles palette's menu operations on a publication in a file: duplicating a style through
// dialog 23 (OK makes the copy under a free name, Cancel nothing), removing one (its dependents
// rebased on its parent, event 136) and resetting a style's base (its formatting kept); rows
// that name no style are refused and change nothing.
#include "color/StylesPalette.h"
#include "color/StylesPane.h"

#include "store/services/PaletteServices.h"
#include "text/NameList.h"
#include "text/StyleCommands.h"
#include "text/Styles.h"
#include "text/TextServices.h"
#include "text/tests/StylePubFixture.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/tests/SaveCloseFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using styletest::Copy;
using testing::ElementsAre;

// What dialog 23 does when it runs: nothing scripted is a test failure and a Cancel.
std::function<std::int16_t(StyleEditRecord*)>& DialogStep()
{
    static std::function<std::int16_t(StyleEditRecord*)> step;
    return step;
}

class StylesPaletteOpsTest : public savetest::SaveCloseFixture {
protected:
    void SetUp() override
    {
        SaveCloseFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
        ShellServices shell = servicetest::QuietShell();
        shell.countOpenPubs = [] { return CountOpenPubs(); };
        shell.runStyleDialog = [](std::int16_t id, void* record) -> std::int16_t {
            EXPECT_EQ(id, kEditStyleDialog);
            if (!DialogStep()) {
                ADD_FAILURE() << "dialog " << id << " was not expected";
                return 2;
            }
            auto step = std::move(DialogStep());
            DialogStep() = nullptr;
            return step(static_cast<StyleEditRecord*>(record));
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        // Whether a definition changed a style, as the layout answers it; the text itself is
        // not reformatted here.
        EditServices edit = servicetest::QuietEdit();
        edit.anyStyleChanged = [](HSTORELIST styles, bool* changed) {
            bool removed = false;
            if (lc::ErrCode err = SetReplacementKeys(styles, &removed); err != lc::kNoErr)
                return err;
            *changed = true;
            return lc::kNoErr;
        };
        edit.reformatAfterStyleChange = [](PUBCONTEXT*, HSTORELIST, HSTORELIST, std::int16_t) {
            return lc::kNoErr;
        };
        ASSERT_EQ(RegisterServices(edit), lc::kNoErr);
        styletest::MakeStyles({{"Body", nullptr, 120},
                               {"Head", "Body", 240},
                               {"Sub", "Head", 180}},
                              &m_keys);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(CommitPub(&m_toolState), lc::kNoErr);
        ASSERT_EQ(OpenPageLists(1, 0, 0, 0, 0), lc::kNoErr);
        // The palette's rows as the style name list hands them over: the current formatting's
        // entry first, then the styles.
        StylesPalette().rows = {"", "Body", "Head", "Sub"};
    }
    void TearDown() override
    {
        EXPECT_FALSE(DialogStep()) << "dialog 23 was not run";
        DialogStep() = nullptr;
        StylesPalette() = StylesPaletteState{};
        styletest::CloseReopenedStore(m_pub.Store());
        SaveCloseFixture::TearDown();
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    std::int32_t Key(const std::string& name) const { return m_keys.at(name); }

    lc::testres::ScopedResourceModule m_resources;
    styletest::StyleKeys m_keys;
};

TEST_F(StylesPaletteOpsTest, DuplicateMakesACopyUnderAFreeNameOnOkAndNothingOnCancel)
{
    DialogStep() = [](StyleEditRecord* edit) {
        EXPECT_EQ(edit->key, kNoStyleKey);   // a new style, not the source edited
        EXPECT_STRNE(edit->name, "Head");
        return std::int16_t{2};
    };
    ASSERT_EQ(DuplicatePaletteStyle(2), lc::kNoErr);
    EXPECT_THAT(styletest::StyleNames(), ElementsAre("Body", "Head", "Sub"));
    EXPECT_EQ(m_events->Count(kEventStyleEdited), 0u);

    std::string copyName;
    DialogStep() = [&](StyleEditRecord* edit) {
        copyName = edit->name;
        return std::int16_t{1};
    };
    ASSERT_EQ(DuplicatePaletteStyle(2), lc::kNoErr);
    ASSERT_FALSE(copyName.empty());
    const styletest::Listed copy = styletest::Style(copyName);
    EXPECT_EQ(Copy(copy.triple.type.size), 240);
    EXPECT_EQ(copy.basedOn, Key("Body"));
    EXPECT_NE(copy.key, Key("Head"));
    EXPECT_EQ(Copy(styletest::Style("Head").triple.type.size), 240);
    EXPECT_EQ(styletest::Styles().size(), 4u);
    EXPECT_EQ(m_events->Count(kEventStyleEdited), 1u);
}

// A style command chosen again while the first one's dialog is open does nothing: no second
// dialog, no second copy.
TEST_F(StylesPaletteOpsTest, ACommandStartedWhileAnotherRunsDoesNothing)
{
    StylesPalette().selected = 2;
    static bool s_runningSeen = false;
    static lc::ErrCode s_nested = -1;
    DialogStep() = [](StyleEditRecord*) {
        s_runningSeen = IsStylesCommandRunning();
        s_nested = DoStylesCommand(kStylesMenuDuplicate);
        return std::int16_t{1};
    };
    ASSERT_EQ(DoStylesCommand(kStylesMenuDuplicate), lc::kNoErr);
    EXPECT_TRUE(s_runningSeen);
    EXPECT_EQ(s_nested, lc::kNoErr);
    EXPECT_EQ(styletest::Styles().size(), 4u) << "one copy, made by the first command";
    EXPECT_FALSE(IsStylesCommandRunning());
}

TEST_F(StylesPaletteOpsTest, RemoveRebasesTheDependentsOnTheParentAndTellsThePlugins)
{
    ASSERT_EQ(RemovePaletteStyle(2, false), lc::kNoErr);
    EXPECT_THAT(styletest::StyleNames(), ElementsAre("Body", "Sub"));
    EXPECT_EQ(styletest::Style("Sub").basedOn, Key("Body"));
    EXPECT_EQ(m_events->Count(kEventStyleRemoved), 1u);
}

TEST_F(StylesPaletteOpsTest, ResetBaseLeavesTheStyleOnItsOwnWithItsFormatting)
{
    ASSERT_EQ(ResetPaletteStyleBase(3), lc::kNoErr);
    const styletest::Listed sub = styletest::Style("Sub");
    EXPECT_EQ(sub.basedOn, kNoStyleKey);
    EXPECT_EQ(Copy(sub.triple.type.size), 180);
    EXPECT_EQ(styletest::Style("Head").basedOn, Key("Body"));
    EXPECT_EQ(m_events->Count(kEventStyleEdited), 1u);
}

TEST_F(StylesPaletteOpsTest, RowsThatNameNoStyleAreRefusedAndChangeNothing)
{
    StylesPalette().rows.push_back("Ghost");   // a row whose style has gone
    const std::int32_t rows[] = {-1, 0, 5, 4};
    for (const std::int32_t row : rows) {
        SCOPED_TRACE(row);
        EXPECT_NE(DuplicatePaletteStyle(row), lc::kNoErr);
        EXPECT_NE(RemovePaletteStyle(row, false), lc::kNoErr);
        EXPECT_NE(ResetPaletteStyleBase(row), lc::kNoErr);
    }
    EXPECT_THAT(styletest::StyleNames(), ElementsAre("Body", "Head", "Sub"));
    EXPECT_EQ(styletest::Style("Sub").basedOn, Key("Head"));
    EXPECT_EQ(m_events->Count(kEventStyleEdited) + m_events->Count(kEventStyleRemoved), 0u);
}

// The palettes table's style-key entries, as the selection-following code calls them: a key
// selected shows on its row and reads back; a key no row shows is refused and the selection
// stays; no row selected reads as nothing known.
TEST_F(StylesPaletteOpsTest, TheTablesStyleKeyEntriesSelectAndReadThePalettesRow)
{
    ASSERT_EQ(RegisterStylesPalette(), lc::kNoErr);
    ASSERT_EQ(RebindStyleNameList(CurrentPub().tempListHandles[kTempStyleNames]), lc::kNoErr);
    const PaletteServices* palettes = nullptr;
    ASSERT_EQ(GetServices(&palettes), lc::kNoErr);
    ASSERT_EQ(StylesPalette().rows.size(), 4u);
    StylesPalette().selected = -1;
    EXPECT_EQ(palettes->selectedStyleKey(), kPaletteValueUnknown);

    ASSERT_EQ(palettes->selectNameInList(Key("Head")), lc::kNoErr);
    ASSERT_GE(StylesPalette().selected, 0);
    EXPECT_EQ(StylesPalette().rows[static_cast<std::size_t>(StylesPalette().selected)], "Head");
    EXPECT_EQ(palettes->selectedStyleKey(), Key("Head"));

    // The current formatting's row: the "no style" key, not "nothing selected".
    ASSERT_EQ(palettes->selectNameInList(kNoStyleKey), lc::kNoErr);
    EXPECT_EQ(StylesPalette().selected, 0);
    EXPECT_EQ(palettes->selectedStyleKey(), kNoStyleKey);

    ASSERT_EQ(palettes->selectNameInList(Key("Sub")), lc::kNoErr);
    EXPECT_EQ(palettes->selectNameInList(987654), kErrNameNotListed);
    EXPECT_EQ(palettes->selectedStyleKey(), Key("Sub"));
}

}  // namespace
