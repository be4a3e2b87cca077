/*
 * Checks how styles are found by name and how new styles are entered into the list of names shown
 * to the user. The fixture keeps two open store lists in a built publication, one of style records
 * and one of name entries. Tests fill them with AddStyle and AddName, run the function under test
 * and read the lists back through Names and StyleFlags.
 */
#include "text/StyleList.h"

#include "platform/base/ByteOrder.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class StyleListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        // One variable serves both lists, because an id is needed only to open the list just made.
        std::int16_t id = -1;
        ASSERT_EQ(FSNewList(m_pub.Store(), kStyleRecordType, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &m_styles), lc::kNoErr);
        ASSERT_EQ(FSNewList(m_pub.Store(), kNameEntryType, &id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), id, 1, &m_names), lc::kNoErr);
    }
    void TearDown() override
    {
        lc::IgnoreCode(FSCloseList(m_styles), "test");
        lc::IgnoreCode(FSCloseList(m_names), "test");
    }

    // Appends a style; answers its key.
    std::int32_t AddStyle(const char* name, std::uint16_t flags)
    {
        // The record pointer is good only until the element is released, so the name, the flags
        // and the key are handled before that. The key is not set here: it is read from the record
        // as the insertion left it.
        std::uint8_t* record = nullptr;
        EXPECT_EQ(FSInsertElements(m_styles, -2, 1, 1, &record), lc::kNoErr);
        lc::StoreLE16(record, flags);
        std::strncpy(reinterpret_cast<char*>(record + kStyleNameAt), name, kStyleNameSize - 1);
        lc::IgnoreCode(FSMarkModified(FSGetListCurrentBlock(m_styles)), "test");
        const auto key = static_cast<std::int32_t>(lc::LoadLE32(record + kStyleKeyAt));
        lc::IgnoreCode(FSReleaseElement(m_styles), "test");
        return key;
    }
    void AddName(const char* name, std::uint16_t flags, std::int32_t value)
    {
        // Starts as zeros, so a short name is terminated and unused bytes are defined. The entry
        // is copied in by one call and needs no release.
        std::uint8_t entry[kNameEntrySize]{};
        lc::StoreLE16(entry, flags);
        lc::StoreLE32(entry + kNameEntryValueAt, static_cast<std::uint32_t>(value));
        std::strncpy(reinterpret_cast<char*>(entry + kNameEntryNameAt), name, 31);
        ASSERT_EQ(FSInsertBytes(m_names, -2, 1, 0, entry), lc::kNoErr);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        // Each name is copied into a string while its element is locked, so the result stays valid
        // after the release.
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(FSGetListElementCount(m_names));
             ++i)
            out.emplace_back(
                reinterpret_cast<const char*>(FSLockElement(m_names, i, 0) + kNameEntryNameAt));
        lc::IgnoreCode(FSReleaseElement(m_names), "test");
        return out;
    }
    std::uint16_t StyleFlags(std::int32_t index)
    {
        const std::uint16_t flags = lc::LoadLE16(FSLockElement(m_styles, index, 0));
        lc::IgnoreCode(FSReleaseElement(m_styles), "test");
        return flags;
    }

    PubFixture m_pub;
    HSTORELIST m_styles = 0;
    HSTORELIST m_names = 0;
};

TEST_F(StyleListTest, FindsTheFirstStyleOfTheNameThatIsNotRemoved)
{
    AddStyle("Body", 0);
    AddStyle("Heading", kStyleRemoved);
    AddStyle("Heading", 0);
    AddStyle("Heading", 0);
    struct Case {
        const char* name;
        std::int32_t index;
    };
    // Index 1 is skipped as removed and index 3 comes too late, so "Heading" gives 2. Case counts
    // and the whole name must match, so "heading" and "Head" give -1. Not finding a name is no
    // error: the code is still kNoErr.
    for (const Case& c : {Case{"Heading", 2}, Case{"Body", 0}, Case{"heading", -1},
                          Case{"Head", -1}, Case{"", -1}}) {
        std::int32_t index = 99;
        EXPECT_EQ(FindStyleByName(m_styles, c.name, &index), lc::kNoErr);
        EXPECT_EQ(index, c.index) << c.name;
    }
}

TEST_F(StyleListTest, NewStylesJoinTheNameListInOrderAndLoseTheirFlag)
{
    AddName("None", kNameEntryFixed, -1);
    AddName("Body", 0, 7);
    AddName("Title", 0, 8);
    const std::int32_t caption = AddStyle("Caption", kStyleNew);
    AddStyle("Zeta", kStyleNew);
    AddStyle("Gone", kStyleNew | kStyleRemoved);
    AddStyle("Old", 0);

    ASSERT_EQ(AddNewStylesToNameList(m_styles, m_names, 0x0001), lc::kNoErr);
    // Caption goes between Body and Title and Zeta to the end, while the fixed None stays first
    // although it sorts after Body. Gone is new but removed, and Old is not new, so neither is
    // entered.
    EXPECT_EQ(Names(), (std::vector<std::string>{"None", "Body", "Caption", "Title", "Zeta"}));
    const std::uint8_t* entry = FSLockElement(m_names, 2, 0);
    // The new entry carries the flags passed by the caller, and its value is the style's key, not
    // its index.
    EXPECT_EQ(lc::LoadLE16(entry), 0x0001);
    EXPECT_EQ(static_cast<std::int32_t>(lc::LoadLE32(entry + kNameEntryValueAt)), caption);
    lc::IgnoreCode(FSReleaseElement(m_names), "test");

    // The styles still have their new flag at this point, because entering them doesn't clear it.
    // That is left to ClearNewStyleFlags below.
    ASSERT_EQ(AddNewStylesToNameList(m_styles, m_names, 0), lc::kNoErr);
    EXPECT_EQ(Names().size(), 5u) << "a style already entered is not entered twice";

    ASSERT_EQ(ClearNewStyleFlags(m_styles), lc::kNoErr);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(StyleFlags(i) & kStyleNew, 0) << i;
    EXPECT_EQ(StyleFlags(2), kStyleRemoved) << "other flags stay";
}

}  // namespace
