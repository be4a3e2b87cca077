// The colours palette's Copy colours over the current publication's lists.
#include "color/ColorEdit.h"
#include "color/ColorList.h"
#include "color/ColoursPalette.h"
#include "color/tests/ColorListBuilder.h"

#include "exchange/InkList.h"
#include "platform/base/ByteOrder.h"
#include "store/NewOpen.h"
#include "store/PageRecords.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using colortest::Cmyk;
using colortest::ColorList;

// Each test builds a second colour list in the same store, writes its id into a publication state
// record and hands that record to CopyColoursFromStore, which merges into whatever list the
// current publication names. SetUp therefore points the current publication at m_here, whose two
// colours land at 4 and 5 behind the four entries every built list starts with. The clash question
// and the temporary list handle are shared state outside the fixture, so TearDown resets both.
class CopyColoursTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(RegisterColoursPalette(), lc::kNoErr);
        ASSERT_EQ(m_here.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0),
                                               Cmyk("Same", 5, 5, 5, 5)}),
                  lc::kNoErr);
        std::int16_t inks = -1;
        ASSERT_EQ(NewStoreList(m_pub.Store(), kInkListType, &inks), lc::kNoErr);
        CurrentPubChange change;
        change->settings.colorListId = m_here.Id();
        change->settings.inkListId = inks;
        // The palette's handle and settings.colorListId must describe the same list: the copy is
        // checked through the list itself and also through the palette's rows.
        change->tempListHandles[kTempColorArray] = m_here.Names()->list;
    }
    void TearDown() override
    {
        // m_here is destroyed after TearDown, so the publication must not go on holding a handle
        // to its list.
        CurrentPubChange()->tempListHandles[kTempColorArray] = 0;
        SetColorClashQuestion(nullptr);
    }
    // The other publication's state record: its colour list's id in word 8.
    static void StateFor(const ColorList& other, std::uint8_t* state)
    {
        std::fill(state, state + kPubRootRecordCopySize, std::uint8_t{0});
        // Word 8 starts at byte 16 and is little-endian; the other bytes stay zero, so the colour
        // list id is all the record tells the copy.
        lc::StoreLE16(state + 2 * 8, static_cast<std::uint16_t>(other.Id()));
    }
    static bool Listed(const std::string& name)
    {
        const auto& rows = ColoursPalette().rows;
        return std::find(rows.begin(), rows.end(), name) != rows.end();
    }

    // "Plum 40", a 40 % tint of the colour at 5 (Plum in the other lists here).
    static ColorRecord Plum40()
    {
        // The zeroed record supplies the terminator, since strncpy copies at most one byte less
        // than the field holds.
        ColorRecord tint{};
        std::strncpy(tint.name, "Plum 40", sizeof tint.name - 1);
        tint.flags = kColorIsTint;
        tint.tintBase = 5;
        // 40 % of 65535 is 26214.
        tint.tintFactor = 26214;
        tint.model = kColorModelCmyk;
        return tint;
    }

    // Members are destroyed in reverse order, so m_here goes before the store it was built in.
    PubFixture m_pub;
    ColorList m_here;
};

TEST_F(CopyColoursTest, TheOtherPublicationsColoursJoinByNameAndTheRowsFollow)
{
    // The callback captures nothing, so what it records has to live in statics.
    static int asked = 0;
    static std::string askedFor;
    SetColorClashQuestion([](const char* name) {
        ++asked;
        askedFor = name;
        return ColorClashAnswer::Replace;
    });
    ColorList there;
    const ColorRecord tint = Plum40();
    // In this list Teal is 4, Plum 5, Same 6 and the tint 7. Teal clashes with the definition
    // here, Same matches it, and Plum and its tint are new, so one copy covers each outcome.
    ASSERT_EQ(there.Build(m_pub.Store(), {Cmyk("Teal", 100, 0, 0, 0), Cmyk("Plum", 30000, 60000, 0, 0),
                                          Cmyk("Same", 5, 5, 5, 5), tint}),
              lc::kNoErr);
    std::uint8_t state[kPubRootRecordCopySize];
    StateFor(there, state);
    bool copied = false;
    ASSERT_EQ(CopyColoursFromStore(m_pub.Store(), state, &copied), lc::kNoErr);
    EXPECT_TRUE(copied);
    EXPECT_EQ(asked, 1) << "only the name kept with another definition is asked about";
    EXPECT_EQ(askedFor, "Teal");
    // Teal is still at 4: Replace rewrites the entry in place, so references by index to it stay
    // good.
    ColorRecord teal = m_here.At(4);
    EXPECT_EQ(teal.definitionCmyk[0], 100) << "Replace takes the other definition";
    const std::int32_t plum = m_here.Find("Plum");
    // Indexes 0 to 5 were taken before the copy, four starting entries plus Teal and Same, so an
    // added colour can only be at 6 or later.
    ASSERT_GE(plum, 6);
    const std::int32_t plumTint = m_here.Find("Plum 40");
    ASSERT_GE(plumTint, 6);
    const ColorRecord t = m_here.At(plumTint);
    // The source tint says base 5, which in this list is Same. Carrying the number over unchanged
    // would tint the wrong colour.
    EXPECT_EQ(t.tintBase, plum) << "the tint is based on its base's copy here";
    EXPECT_TRUE(Listed("Plum"));
    EXPECT_TRUE(Listed("Plum 40"));
    EXPECT_EQ(ColoursPalette().selected, -1);

    // Copying the same colours again changes nothing and reports so.
    asked = 0;
    // Teal now has the other list's definition, so there is no clash left to ask about. The flag
    // is still true from the first copy, so the call itself must clear it.
    ASSERT_EQ(CopyColoursFromStore(m_pub.Store(), state, &copied), lc::kNoErr);
    EXPECT_FALSE(copied);
    EXPECT_EQ(asked, 0);
}

TEST_F(CopyColoursTest, AKeptNameAndABadSourceLeaveTheListAsItWas)
{
    SetColorClashQuestion([](const char*) { return ColorClashAnswer::Keep; });
    ColorList there;
    ASSERT_EQ(there.Build(m_pub.Store(), {Cmyk("Teal", 100, 0, 0, 0)}), lc::kNoErr);
    std::uint8_t state[kPubRootRecordCopySize];
    StateFor(there, state);
    // Teal is the one colour offered and its name is kept, so the count must not move in this
    // test, either here or after the failed copies below.
    const std::uint32_t count = FSGetListElementCount(m_here.Colors());
    bool copied = false;
    ASSERT_EQ(CopyColoursFromStore(m_pub.Store(), state, &copied), lc::kNoErr);
    ColorRecord teal = m_here.At(4);
    EXPECT_EQ(teal.definitionCmyk[0], 65535) << "Keep keeps this definition";
    EXPECT_EQ(FSGetListElementCount(m_here.Colors()), count);

    // A state record naming no colour list is the store's failure, nothing added.
    std::fill(state, state + kPubRootRecordCopySize, std::uint8_t{0});
    lc::StoreLE16(state + 2 * 8, 0x7FF0);
    EXPECT_NE(CopyColoursFromStore(m_pub.Store(), state, &copied), lc::kNoErr);
    EXPECT_FALSE(copied);
    EXPECT_EQ(FSGetListElementCount(m_here.Colors()), count);
    // A zero store is refused with its own code, while the unknown list id above is only required
    // to fail.
    EXPECT_EQ(CopyColoursFromStore(0, state, &copied), lc::kErrRefused);
}

// Copy colours is all or nothing: whichever store operation fails part way (a new colour
// appended, a free slot reused, a name entered, a definition replaced, a tint re-based), the
// list, its name index and the palette's rows are left as they were.
TEST_F(CopyColoursTest, ACopyThatFailsPartWayLeavesTheColoursAsTheyWere)
{
    SetColorClashQuestion([](const char*) { return ColorClashAnswer::Replace; });
    // The free slot lands at index 5, right behind Teal, so that Plum can reuse it while later
    // colours have to be appended.
    ColorRecord freed = Cmyk("", 0, 0, 0, 0);
    freed.flags = kColorFreeSlot;
    const ColorRecord tint = Plum40();
    ColorList there;
    ASSERT_EQ(there.Build(m_pub.Store(), {Cmyk("Teal", 100, 0, 0, 0), Cmyk("Plum", 30000, 60000, 0, 0),
                                          Cmyk("Sand", 0, 9000, 30000, 0), tint}),
              lc::kNoErr);
    std::uint8_t state[kPubRootRecordCopySize];
    StateFor(there, state);
    int failures = 0;
    // Round n fails the nth store operation of the copy. The walk ends at the first n the copy
    // finishes without reaching, where the ordinary result is checked instead.
    for (int n = 1; n <= 400; ++n) {
        SCOPED_TRACE("failing store operation " + std::to_string(n));
        ColorList here;
        ASSERT_EQ(here.Build(m_pub.Store(), {Cmyk("Teal", 65535, 0, 32768, 0), freed}),
                  lc::kNoErr);
        CurrentPubChange()->settings.colorListId = here.Id();
        CurrentPubChange()->tempListHandles[kTempColorArray] = here.Names()->list;
        // The rows must be reloaded from this round's list before they are saved below; otherwise
        // the comparison would be against the previous round's rows.
        ASSERT_EQ(ReloadColorList(here.Names()->list), lc::kNoErr);
        const std::vector<std::uint8_t> before = here.Bytes();
        const std::string index = here.Index();
        const auto rows = ColoursPalette().rows;
        bool copied = false;
        // Arming comes after the snapshots so that their own reads are not counted. Once lets the
        // operations after the failing one succeed, including those that undo the partial copy.
        FSFaults().Arm(n, lc::FaultRepeat::Once);
        const lc::ErrCode err = CopyColoursFromStore(m_pub.Store(), state, &copied);
        // Disarmed before anything is inspected, so a fault not yet reached cannot hit the checks.
        const int injected = FSFaults().Disarm();
        // here is destroyed at the end of the round, so the handle goes back to the fixture's list
        // before any path leaves the loop body.
        CurrentPubChange()->tempListHandles[kTempColorArray] = m_here.Names()->list;
        if (injected == 0) {
            ASSERT_EQ(err, lc::kNoErr);
            EXPECT_EQ(here.Find("Plum"), 5) << "the free slot is reused";
            EXPECT_GE(here.Find("Plum 40"), 6);
            EXPECT_EQ(here.At(4).definitionCmyk[0], 100);
            break;
        }
        if (err == lc::kNoErr)
            continue;   // the failing call was one whose failure does not matter
        ++failures;
        EXPECT_EQ(here.Bytes(), before);
        EXPECT_EQ(here.Index(), index);
        EXPECT_EQ(ColoursPalette().rows, rows);
    }
    // Without this the test would also pass if hardly any injected failure made the copy fail,
    // leaving the rollback checks almost unused.
    EXPECT_GT(failures, 3);
}

}  // namespace
