/*
 * Runs the check, the page count and the item-by-item parser over the same table of page range
 * texts, so the three must agree on what a text means. The parser is driven through a helper that
 * feeds each answered position back in. Texts that pass the check are read a second time from the
 * end, with the check's answer as the start, which ties that answer to the backward walk.
 */
#include "print/PageRanges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<int, int>>;

// Collects items until a syntax error or the end of the list; *last tells which one stopped it.
// Items read before an error stay in the result.
Ranges Parse(const std::string& text, std::int16_t first, std::int16_t count, bool forward,
             std::int16_t start, std::int16_t* last)
{
    Ranges out;
    std::int16_t at = start;
    // The bound turns a parser that never ends into a failed comparison instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
        std::int16_t from = 0, to = 0;
        at = ParseNextPageRange(text.c_str(), first, count, forward, at, &from, &to);
        if (at == kPageRangeSyntax || at == kPageRangeNone)
            break;
        out.emplace_back(from, to);
    }
    *last = at;
    return out;
}

// One table: the check's answer, the pages counted and the items read forward, then the same
// items read backward from the check's answer.
TEST(PageRangesTest, CheckCountAndBothDirections)
{
    struct Case {
        const char* text;
        std::int16_t first, count;
        std::int16_t check;  // kPageRangeSyntax or the length less one
        std::int32_t pages;
        Ranges ranges;
    };
    const std::string longest(63, '1'), tooLong(64, '1');
    const std::string list63 = "1" + std::string(61, ' ') + "2";
    // "1-3, 5 ,8-" has 10 characters, so its check answers 9; with pages 1 to 10 the open end
    // becomes 10, and 3 + 1 + 3 pages make 7. Items outside the publication, such as "0-2", are
    // still read and counted; the check alone refuses them.
    const Case cases[] = {
        {"1-3, 5 ,8-", 1, 10, 9, 7, {{1, 3}, {5, 5}, {8, 10}}},
        {" - ", 1, 10, 2, 10, {{1, 10}}},
        {"-4", 3, 10, 1, 2, {{3, 4}}},
        {"12 - 12", 3, 10, 6, 1, {{12, 12}}},
        {"0-2", 1, 10, kPageRangeSyntax, 3, {{0, 2}}},
        {"3-2", 1, 10, kPageRangeSyntax, 0, {{3, 2}}},
        {"9-11", 1, 10, kPageRangeSyntax, 3, {{9, 11}}},
        {"99999", 1, 10, kPageRangeSyntax, 1, {{32767, 32767}}},
        {"1-2-3", 1, 10, kPageRangeSyntax, 0, {}},
        {"1 2", 1, 10, kPageRangeSyntax, 0, {}},
        {"a", 1, 10, kPageRangeSyntax, 0, {}},
        {"2,,3", 1, 10, kPageRangeSyntax, 1, {{2, 2}}},
        {"", 1, 10, kPageRangeSyntax, 0, {}},
        {list63.c_str(), 1, 10, kPageRangeSyntax, 0, {}},
        {tooLong.c_str(), 1, 10, kPageRangeSyntax, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckPageRanges(c.text, c.first, c.count), c.check) << '"' << c.text << '"';
        EXPECT_EQ(CountRangePages(c.text, c.first, c.count), c.pages) << '"' << c.text << '"';
        std::int16_t last = 0;
        EXPECT_EQ(Parse(c.text, c.first, c.count, true, 0, &last), c.ranges)
            << '"' << c.text << '"';
        if (c.check < 0)
            continue;
        EXPECT_EQ(last, kPageRangeNone);
        Ranges reversed(c.ranges.rbegin(), c.ranges.rend());
        EXPECT_EQ(Parse(c.text, c.first, c.count, false, c.check, &last), reversed)
            << '"' << c.text << '"';
        EXPECT_EQ(last, kPageRangeNone) << "backwards ends with no item left";
    }
    EXPECT_EQ(CheckPageRanges(longest.c_str(), 1, 10), kPageRangeSyntax) << "out of range";
    EXPECT_EQ(CheckPageRanges(nullptr, 1, 10), kPageRangeSyntax);
}

TEST(PageRangesTest, TheSecondRangeIsTheItemAfterThePosition)
{
    std::int16_t from = 0, to = 0;
    // The answer 5 is the text's length, one past the last character; the backward answer -1 is
    // one before the first.
    EXPECT_EQ(ParseSecondRange("1-3,5", 1, 10, true, 0, &from, &to), 5);
    EXPECT_EQ(from, 5);
    EXPECT_EQ(to, 5);
    EXPECT_EQ(ParseSecondRange("1-3,5", 1, 10, false, 4, &from, &to), -1);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 3);
    EXPECT_EQ(ParseSecondRange("4", 1, 10, true, 0, &from, &to), kPageRangeNone);
}

}  // namespace
