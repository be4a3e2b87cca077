/*
 * Tests the script keyword table: its hash, the load from a resource, the lookup along a chain and
 * the free. The tests that load a table first put a resource module in place for it to come from.
 * The table is shared state behind free functions, so a lookup after a failed load or after a free
 * must answer -1.
 */
#include "print/ScriptKeywords.h"

#include "foundation/tests/ScopedResourceModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

SCRIPTKEYWORD Record(const char* name, std::int16_t code, std::int16_t value)
{
    SCRIPTKEYWORD r{};
    r.next = 77;   // filled in by the table
    r.code = code;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.value = value;
    return r;
}

std::vector<std::uint8_t> Bytes(const std::vector<SCRIPTKEYWORD>& records, std::size_t extra = 0)
{
    std::vector<std::uint8_t> bytes(records.size() * sizeof(SCRIPTKEYWORD) + extra, 0xEE);
    std::memcpy(bytes.data(), records.data(), records.size() * sizeof(SCRIPTKEYWORD));
    return bytes;
}

TEST(ScriptKeywordsTest, TheHashSumsWeightedBytesInEightBits)
{
    EXPECT_EQ(ScriptKeywordBucket(""), 0);
    EXPECT_EQ(ScriptKeywordBucket("a"), 0);                     // ('a' - 1) & 31 = 0
    // The weights run from 1: p, r, i, n, t give 15, 17, 8, 13, 19, so the sum is 15 + 34 + 24 +
    // 52 + 95 = 220.
    EXPECT_EQ(ScriptKeywordBucket("print"), 220);
    EXPECT_EQ(ScriptKeywordBucket("ayyz"), 220);
    // 25 * 78 = 1950 wraps to 158 in eight bits, and % 251 leaves that as it is.
    EXPECT_EQ(ScriptKeywordBucket("zzzzzzzzzzzz"), (25 * 78) % 256 % 251);
}

TEST(ScriptKeywordsTest, NamesOfOneChainAreAllFoundWhateverTheirOrder)
{
    // "print" and "ayyz" share a chain; the records come unsorted, with a trailing part record.
    const std::vector<SCRIPTKEYWORD> records = {
        Record("print", 10, 1), Record("page", 11, 2), Record("ayyz", 12, 3),
        Record(std::string(21, 'q').c_str(), 13, 4)};
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.LoadContent({949, {}, {{kScriptKeywordType, kScriptKeywordId, "",
                                              Bytes(records, 17)}}}),
              lc::kNoErr);
    ASSERT_EQ(LoadScriptKeywordTable(), lc::kNoErr);
    struct Case {
        const char* name;
        int index;
        std::int16_t code, value;
    } cases[] = {{"print", 0, 10, 1}, {"page", 1, 11, 2}, {"ayyz", 2, 12, 3},
                 {"qqqqqqqqqqqqqqqqqqqqq", 3, 13, 4}, {"prin", -1, 0, 0}, {"Print", -1, 0, 0}};
    // "Print" falls into the same bucket as "print", since & 31 drops the case bit, so only the
    // name comparison can reject it. A miss leaves found at zero.
    for (const Case& c : cases) {
        SCRIPTKEYWORD found{};
        EXPECT_EQ(FindScriptKeyword(c.name, &found), c.index) << c.name;
        EXPECT_EQ(found.code, c.code) << c.name;
        EXPECT_EQ(found.value, c.value) << c.name;
    }
    // Longer than 21 characters: never found.
    EXPECT_EQ(FindScriptKeyword(std::string(22, 'q').c_str(), nullptr), -1);
    FreeScriptKeywordTable();
    EXPECT_EQ(FindScriptKeyword("print", nullptr), -1);
}

TEST(ScriptKeywordsTest, AMissingOrShortResourceGivesNoTable)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.LoadContent({949, {}, {{kScriptKeywordType, kScriptKeywordId, "",
                                              std::vector<std::uint8_t>(29, 0)}}}),
              lc::kNoErr);
    EXPECT_EQ(LoadScriptKeywordTable(), lc::kErrRefused);
    // The same module now holds no keyword resource at all.
    ASSERT_EQ(library.LoadContent({949, {}, {}}), lc::kNoErr);
    EXPECT_EQ(LoadScriptKeywordTable(), lc::kErrRefused);
    EXPECT_EQ(FindScriptKeyword("print", nullptr), -1);
}

}  // namespace
