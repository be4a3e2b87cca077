// Inks and the ink setup: working copies that commit into the publication's lists or go
// without a trace, the ink table of the ink setup dialog, the engine's inks merged in.
#include "color/Inks.h"

#include "color/tests/ColorListBuilder.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using colortest::Bytes;

using colortest::Cmyk;

constexpr const char* kBlackInk = "\xB0\xCB\xC1\xA4";   // the resource library's, code page 949

ColorRecord Spot(const char* name)
{
    ColorRecord r = Cmyk(name, 0, 30000, 60000, 0);
    // Assigned rather than added, which drops whatever flags Cmyk set and leaves the kind bits
    // zero.
    r.flags = kColorSpotPrints;   // kind 0: spot
    return r;
}

// Works on its own copy of the record and adds to the flags already there.
ColorRecord Flagged(ColorRecord r, std::uint16_t flags)
{
    r.flags |= flags;
    return r;
}

InkRecord Ink(const char* name)
{
    InkRecord ink{};
    InitInkRecord(&ink, name, "45", "85", -1, 0, false);
    return ink;
}

// Both lists hold entries at known indexes: the colours start at 4, and the inks are black at 0
// and Teal at 1. Teal is thus a spot colour that has an ink and Gold one that has none, a
// difference all the tests rely on. InkSetup works on these lists, either directly through Own or
// through a clone that copies them.
class InksTest : public colortest::ColorsAndInksTest {
protected:
    void SetUp() override
    {
        // 4 Teal (spot, an ink of its name), 5 Gold (spot), 6 a tint of Gold, 7 Process blue,
        // 8 a removed spot colour.
        ColorRecord tint = Spot("Gold 50");
        // Added to the flags, so the tint stays a spot colour like its base.
        tint.flags |= kColorIsTint;
        tint.tintBase = 5;
        tint.tintFactor = 32768;
        ColorRecord process = Cmyk("Process blue", 65535, 30000, 0, 0);
        process.flags = kColorKindProcess << kColorKindShift;
        // The order fixes the indexes: Gold must come second, at 5, for the tint's base to be
        // right.
        Build({Spot("Teal"), Spot("Gold"), tint, process, Flagged(Spot("Gone"), kColorRemoved)},
              {Ink(kBlackInk), Ink("Teal")});
    }

    // This setup works on the fixture's lists themselves, so reading through it shows what the
    // publication holds.
    InkSetup Own() { return InkSetup(m_colors.Colors(), m_inks, m_colors.Names()->list); }
};

TEST_F(InksTest, ACloneChangesOnlyItsCopiesUntilItCommits)
{
    const std::vector<std::uint8_t> colorsBefore = Bytes(m_colors.Colors());
    const std::vector<std::uint8_t> inksBefore = Bytes(m_inks);
    const std::string indexBefore = m_colors.Index();
    InkSetup own = Own();
    // The ids are noted while the clone is alive, because its list handles are of no use once it
    // has deleted the lists.
    std::int16_t ids[3] = {-1, -1, -1};
    {
        std::unique_ptr<InkSetup> work = own.Clone(m_pub.Store());
        ASSERT_NE(work, nullptr);
        ids[0] = FSGetListId(work->Colors());
        ids[1] = FSGetListId(work->Names());
        ids[2] = FSGetListId(work->Inks());
        EXPECT_EQ(work->SetInkPrints(1, true), 1);
        // The ruling is 13 characters long on purpose, to show after the commit how much of it is
        // kept.
        EXPECT_EQ(work->SetInkScreen(1, "15.5", "1234567890123"), 1);
        EXPECT_EQ(work->SetSpotPrints(5, false), 1);
        EXPECT_EQ(work->SetColorScreen(4, "75", nullptr), 1);
        // The setters answer 1 when the entry exists and 0 when it does not; the inks here are 0
        // and 1.
        EXPECT_EQ(work->SetInkPrints(2, true), 0);   // no third ink
        EXPECT_EQ(Bytes(m_colors.Colors()), colorsBefore);
        EXPECT_EQ(Bytes(m_inks), inksBefore);
    }
    // A clone that goes uncommitted deletes its lists and leaves the publication's alone.
    for (std::int16_t id : ids) {
        HSTORELIST gone = 0;
        // The copies are real lists in the store, so opening them by id must fail once the clone
        // is gone; success would mean a leaked list.
        EXPECT_NE(FSOpenList(m_pub.Store(), id, 0, &gone), lc::kNoErr) << id;
    }
    EXPECT_EQ(Bytes(m_colors.Colors()), colorsBefore);
    EXPECT_EQ(Bytes(m_inks), inksBefore);

    std::unique_ptr<InkSetup> work = own.Clone(m_pub.Store());
    ASSERT_NE(work, nullptr);
    ASSERT_EQ(work->SetInkPrints(1, true), 1);
    ASSERT_EQ(work->SetInkScreen(1, "15.5", "1234567890123"), 1);
    ASSERT_EQ(work->SetSpotPrints(5, false), 1);
    ASSERT_EQ(work->SetColorScreen(4, "75", nullptr), 1);
    ASSERT_EQ(work->Commit(), lc::kNoErr);
    // The clone goes before anything is read back, so the values below must come from the
    // publication's lists and survive the deletion of the copies.
    work.reset();
    bool prints = false;
    ASSERT_EQ(own.InkPrints(1, &prints), 1);
    EXPECT_TRUE(prints);
    char angle[10] = {};
    char ruling[10] = {};
    ASSERT_EQ(own.InkScreen(1, angle, ruling), 1);
    EXPECT_STREQ(angle, "15.5");
    // A screen string holds nine characters and its terminator, so the 13 digits are cut to the
    // first nine.
    EXPECT_STREQ(ruling, "123456789");
    ASSERT_EQ(own.SpotPrints(5, &prints), 1);
    EXPECT_FALSE(prints);
    ASSERT_EQ(own.ColorScreen(4, angle, ruling), 1);
    EXPECT_STREQ(angle, "75");
    EXPECT_EQ(m_colors.Index(), indexBefore);
    // Only what was set differs; the records keep their ids.
    std::vector<std::uint8_t> inksAfter = Bytes(m_inks);
    ASSERT_EQ(inksAfter.size(), inksBefore.size());
    // Ink 0 was not touched and must match byte for byte; ink 1 was changed and is compared by id
    // alone.
    EXPECT_EQ(std::memcmp(inksAfter.data(), inksBefore.data(), sizeof(InkRecord)), 0);
    EXPECT_EQ(FSIdAtIndex(m_inks, 1), reinterpret_cast<const InkRecord*>(inksBefore.data())[1].id);
    std::int32_t ink = -1;
    // A spot colour is matched to an ink of the same name: Teal gives ink 1, while Gold has none
    // and sets the result to -1.
    EXPECT_EQ(own.FindColorInk(4, &ink), 1);
    EXPECT_EQ(ink, 1);
    EXPECT_EQ(own.FindColorInk(5, &ink), 0);
    EXPECT_EQ(ink, -1);
    EXPECT_EQ(own.Commit(), lc::kErrRefused);   // not a clone
}

TEST_F(InksTest, TheInkTableListsProcessInksThenInksThenOwnPlateSpotColours)
{
    InkSetup own = Own();
    HGLOBAL table = 0;
    std::int32_t count = 0;
    ASSERT_EQ(BuildInkTable(own, &table, &count), lc::kNoErr);
    // Four process inks, one ink and one spot colour. The listed black is folded into its process
    // entry, where the second field gives its index 0. Teal appears as an ink and not again as a
    // spot colour, and the tint, the process colour and the removed colour get no entry.
    ASSERT_EQ(count, 6);
    void* data = nullptr;
    // The entries may be read only while the handle is locked, so the unlock and the disposal wait
    // until after the loop.
    ASSERT_EQ(VMLockHandle(table, &data), lc::kNoErr);
    const auto* e = static_cast<const InkTableEntry*>(data);
    const InkTableEntry expected[] = {
        {kInkEntryProcess, 0xFF20, -1}, {kInkEntryProcess, 0xFF21, -1},
        {kInkEntryProcess, 0xFF22, -1}, {kInkEntryProcess, 0xFF23, 0},   // the listed black
        {kInkEntryInk, 1, -1},                                           // Teal
        {kInkEntrySpot, 5, -1},                                          // Gold
    };
    for (std::int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // The entries are packed: their fields are compared as values.
        EXPECT_EQ(+e[i].kind, +expected[i].kind);
        EXPECT_EQ(+e[i].first, +expected[i].first);
        EXPECT_EQ(+e[i].second, +expected[i].second);
    }
    EXPECT_EQ(VMUnlockHandle(table), lc::kNoErr);
    EXPECT_EQ(VMDisposeHandle(table), lc::kNoErr);
}

TEST_F(InksTest, TheEngineInksAndTheSpotColoursJoinTheInkListOnce)
{
    // The second pass finds every name already listed and must add nothing.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(MergeEngineInks(m_inks), lc::kNoErr);
        ASSERT_EQ(RebuildInksFromColors(m_colors.Colors(), m_inks), lc::kNoErr);
    }
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < FSGetListElementCount(m_inks); ++i) {
        InkRecord ink{};
        ASSERT_EQ(FSReadBytes(m_inks, static_cast<std::int32_t>(i), 1, &ink), lc::kNoErr);
        names.emplace_back(ink.name);
    }
    // The two inks already there keep their places. Merging the engine's inks adds the three that
    // are new but no second black, and the rebuild then adds Gold alone: Teal is listed, and the
    // tint, the process colour and the removed colour bring no ink.
    const std::vector<std::string> expected = {kBlackInk, "Teal", "\xB3\xEC\xC3\xBB",
                                               "\xC0\xDA\xC8\xAB", "\xB3\xEB\xB6\xFB", "Gold"};
    EXPECT_EQ(names, expected);
    // An ink list passed as the colour list is refused.
    EXPECT_EQ(RebuildInksFromColors(m_inks, m_inks), lc::kErrRefused);
}

}  // namespace
