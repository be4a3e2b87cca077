// The ink list by name: the process inks known by their resource names, and ink entries merged
// in from placed files and the colour engine.
#include "exchange/InkList.h"

#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "store/StoreLists.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The process ink names of the Korean resource library, in its code page (949).
constexpr const char* kCyan = "\xB3\xEC\xC3\xBB";
// Escaped bytes keep the names as the library stores them, whatever encoding the source file is
// read in.
constexpr const char* kMagenta = "\xC0\xDA\xC8\xAB";
constexpr const char* kYellow = "\xB3\xEB\xB6\xFB";
constexpr const char* kBlack = "\xB0\xCB\xC1\xA4";

InkRecord Ink(const char* name, const char* angle, const char* ruling, std::int16_t value)
{
    InkRecord ink{};
    InitInkRecord(&ink, name, angle, ruling, value, 0, false);
    return ink;
}

// The strings are copied with strcpy, so they must fit their fields with the terminator. An empty
// string stands for a setting the entry does not give.
InkTransfer Entry(const char* name, const char* angle, const char* ruling, std::int16_t value)
{
    InkTransfer entry{};
    std::strcpy(entry.name, name);
    std::strcpy(entry.screenAngle, angle);
    std::strcpy(entry.screenRuling, ruling);
    entry.value = value;
    return entry;
}

// Inside this template, Entry is the type parameter and hides the function of that name above. The
// block is locked just for the copy and is unlocked on return; the caller has to dispose of it.
// The function returns a value, so it uses EXPECT, as ASSERT would need a void function.
template <typename Entry>
HGLOBAL Block(const std::vector<Entry>& entries, std::size_t extra = 0)
{
    HGLOBAL block = 0;
    EXPECT_EQ(VMNewHandle(static_cast<std::uint32_t>(entries.size() * sizeof(Entry) + extra), &block),
              lc::kNoErr);
    void* data = nullptr;
    EXPECT_EQ(VMLockHandle(block, &data), lc::kNoErr);
    std::memcpy(data, entries.data(), entries.size() * sizeof(Entry));
    EXPECT_EQ(VMUnlockHandle(block), lc::kNoErr);
    return block;
}

class InkListTest : public testing::Test {
protected:
    // The order matters: a list can be made only in a built publication and opened only once it
    // has an id. Every test then starts with one ink, Teal, at index 0.
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(NewStoreList(m_pub.Store(), kInkListType, &m_id), lc::kNoErr);
        ASSERT_EQ(OpenStoreList(m_pub.Store(), m_id, 1, &m_inks), lc::kNoErr);
        const InkRecord teal = Ink("Teal", "15", "85", 7);
        ASSERT_EQ(FSInsertBytes(m_inks, -2, 1, 0, &teal), lc::kNoErr);
    }
    // TearDown runs before the fixture's members are destroyed, so the list is closed while its
    // publication is still there.
    void TearDown() override { EXPECT_EQ(CloseStoreList(&m_inks), lc::kNoErr); }

    // A failed read is recorded and does not stop the test; the caller then gets the zeroed
    // record.
    InkRecord At(std::int32_t i)
    {
        InkRecord ink{};
        EXPECT_EQ(FSReadBytes(m_inks, i, 1, &ink), lc::kNoErr);
        return ink;
    }

    lc::testres::ScopedResourceModule m_resources;
    PubFixture m_pub;
    std::int16_t m_id = -1;
    HSTORELIST m_inks = 0;
};

TEST_F(InkListTest, TheProcessInksAreKnownByTheirNamesInOrder)
{
    // The match covers the whole name: the English word is unknown to this library, and a trailing
    // space is enough to miss.
    const struct {
        const char* name;
        int found;
        std::int32_t id;
    } cases[] = {
        {kCyan, 1, 0xFF20}, {kMagenta, 1, 0xFF21}, {kYellow, 1, 0xFF22}, {kBlack, 1, 0xFF23},
        {"Cyan", 0, -1},    {"", 0, -1},           {"\xB0\xCB\xC1\xA4 ", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 5 is neither a process ink's id nor the -1 of a miss, so the check shows that the id is
        // written in both cases.
        std::int32_t id = 5;
        EXPECT_EQ(GetProcessInkId(c.name, &id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(InkListTest, MergingChangesOnlyWhatAnEntryGivesAndAppendsNewNames)
{
    // Entries apply in order. The first changes Teal's ruling from 85 to 100; the third sets the
    // angle to 30 and the value to 9, and its empty ruling leaves the 100 in place.
    HGLOBAL block = Block(std::vector<InkTransfer>{Entry("Teal", "", "100", -1),
                                                   Entry("Gold", "45", "", 3),
                                                   Entry("Teal", "30", "", 9)});
    ASSERT_EQ(MergeInksIntoList(m_inks, block, 0), lc::kNoErr);
    // Three entries lead to two inks, because both Teal entries update the record already listed
    // and Gold alone is appended.
    ASSERT_EQ(FSGetListElementCount(m_inks), 2u);
    const InkRecord teal = At(0);
    EXPECT_STREQ(teal.screenAngle, "30");
    EXPECT_STREQ(teal.screenRuling, "100");
    EXPECT_EQ(teal.value, 9);
    const InkRecord gold = At(1);
    EXPECT_STREQ(gold.name, "Gold");
    EXPECT_STREQ(gold.screenAngle, "45");
    EXPECT_STREQ(gold.screenRuling, "");
    EXPECT_EQ(gold.value, 3);
    EXPECT_NE(gold.id, 0);
    std::int32_t id = 0;
    EXPECT_EQ(FindInkIdByName(m_inks, "Gold", &id), 1);
    EXPECT_EQ(id, gold.id);
    // id still holds Gold's id from the search before, so the -1 shows that a miss overwrites it.
    EXPECT_EQ(FindInkIdByName(m_inks, "Lead", &id), 0);
    EXPECT_EQ(id, -1);
    // Merging leaves the block with the caller, who still has to dispose of it.
    EXPECT_EQ(VMDisposeHandle(block), lc::kNoErr);
}

TEST_F(InkListTest, PlainNameEntriesAndBadInput)
{
    // 32-byte name entries, one of them unterminated, and a partial entry at the end.
    char names[2][32] = {};
    std::strcpy(names[0], "Teal");
    // All 32 bytes are filled, so this name has no terminator and its end has to be taken from the
    // entry size.
    std::memset(names[1], 'x', sizeof names[1]);
    HGLOBAL block = 0;
    ASSERT_EQ(VMNewHandle(sizeof names + 10, &block), lc::kNoErr);
    void* data = nullptr;
    ASSERT_EQ(VMLockHandle(block, &data), lc::kNoErr);
    std::memcpy(data, names, sizeof names);
    ASSERT_EQ(VMUnlockHandle(block), lc::kNoErr);
    // The last argument is the entry size here, where 0 above went with full InkTransfer entries.
    // The block has 64 + 10 = 74 bytes: two entries of 32, and 10 bytes that make no entry.
    ASSERT_EQ(MergeInksIntoList(m_inks, block, 32), lc::kNoErr);
    ASSERT_EQ(FSGetListElementCount(m_inks), 2u);
    EXPECT_STREQ(At(0).screenAngle, "15");   // a name alone changes nothing of a listed ink
    // The name is cut to 31 characters, which leaves room for a terminator in 32 bytes.
    EXPECT_EQ(std::string(At(1).name), std::string(31, 'x'));

    // Not an ink list, no block: refused, nothing changed.
    HSTORELIST colors = 0;
    std::int16_t colorId = -1;
    // This list has another type than kInkListType. The count of 0 checked below shows that the
    // refusal comes before anything is inserted.
    ASSERT_EQ(NewStoreList(m_pub.Store(), 21, &colorId), lc::kNoErr);
    ASSERT_EQ(OpenStoreList(m_pub.Store(), colorId, 1, &colors), lc::kNoErr);
    EXPECT_EQ(MergeInksIntoList(colors, block, 0), lc::kErrRefused);
    EXPECT_EQ(FSGetListElementCount(colors), 0u);
    EXPECT_EQ(MergeInksIntoList(m_inks, 0, 0), lc::kErrRefused);
    EXPECT_EQ(CloseStoreList(&colors), lc::kNoErr);
    EXPECT_EQ(VMDisposeHandle(block), lc::kNoErr);
}

}  // namespace
