/*
 * Checks page counting and output file naming with two tables of cases. The first sends job flags
 * and a range text, with a first page and a page count, to CountPagesToPrint; the second asks
 * MakePageFileName for names of different kinds. Pages builds the first table's records from the
 * defaults, so the cases differ just in flags and ranges.
 */
#include "print/PrintPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The range text must fit pageRanges with its NUL, since strcpy does not check the length.
PRINTREC Pages(std::uint16_t jobFlags, const char* ranges)
{
    PRINTREC record;
    DefaultPrintRecord({}, &record);
    record.jobFlags = jobFlags;
    std::memset(record.pageRanges, 0, sizeof record.pageRanges);
    std::strcpy(record.pageRanges, ranges);
    return record;
}

TEST(CountPagesTest, AllPagesOrTheRangesHalvedForOddOrEvenPages)
{
    constexpr std::uint16_t kAll = kJobAllPages;
    constexpr std::uint16_t kBoth = kJobOddPages | kJobEvenPages;
    struct Case {
        std::uint16_t flags;
        const char* ranges;
        // Pages run from first to first + count - 1: 2 and 5 give pages 2 to 6, so 3 and 5 are
        // odd.
        std::int16_t first, count;
        std::int32_t pages;
    } cases[] = {
        {kAll | kBoth, "", 1, 10, 10},
        {kAll, "", 1, 10, 10},                       // neither bit: every page
        {kAll | kJobOddPages, "", 1, 4, 2},          // 1, 3
        {kAll | kJobOddPages, "", 1, 5, 3},          // 1, 3, 5
        {kAll | kJobEvenPages, "", 1, 5, 2},         // 2, 4
        {kAll | kJobOddPages, "", 2, 5, 2},          // 3, 5
        {kAll | kJobEvenPages, "", 2, 5, 3},         // 2, 4, 6
        {kBoth, "1-3, 5 ,8-", 1, 10, 7},             // 3 + 1 + 3
        {kJobOddPages, "1-3, 5 ,8-", 1, 10, 4},      // 1, 3; 5; 9
        {kJobEvenPages, "1-3, 5 ,8-", 1, 10, 3},     // 2; 8, 10
        {kJobOddPages, "2-7", 1, 10, 3},             // 3, 5, 7
        {kBoth, "1-3,x", 1, 10, 3},                  // the ranges before a syntax error
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountPagesToPrint(Pages(c.flags, c.ranges), c.first, c.count), c.pages)
            << c.flags << " " << c.ranges << " from " << c.first;
}

TEST(PageFileNameTest, NamesFitTwelveBytesWithTheNumberInTheLastPagesDigits)
{
    struct Case {
        const char* base;
        // The number is as wide as last, up to four digits: 120 gives 007, which leaves 12 - 4 - 1
        // - 3 = 4 bytes for Broc.
        std::int16_t last, page;
        int kind;
        const char* name;
    } cases[] = {
        {"Brochure", 9, 3, kPageFileEach, "Brochu_3.eps"},
        {"Brochure", 120, 7, kPageFileEach, "Broc_007.eps"},
        {"Brochure", 12000, 7, kPageFileEach, "Bro_0007.eps"},
        {"Ab", 50, 5, kPageFileEach, "Ab_05.eps"},
        // A cut inside a double-byte character drops the whole character.
        {"A\xB0\xA1\xB0\xA1\xB0\xA1", 9, 1, kPageFileEach, "A\xB0\xA1\xB0\xA1_1.eps"},
        {"Brochure", 120, 7, kPageFilePlates, "Brochure.sep"},
        {"Brochure", 120, 7, 0, "Brochure.ps"},
    };
    for (const Case& c : cases) {
        char name[64];
        // A name written without its NUL would show trailing x characters in the comparison.
        std::memset(name, 'x', sizeof name);
        MakePageFileName(name, sizeof name, c.base, c.last, c.page, c.kind);
        EXPECT_EQ(std::string(name), c.name) << c.base << " " << c.page;
        if (c.kind == kPageFileEach) {
            EXPECT_LE(std::strlen(name), kPageFileNameLength);
        }
    }
}

}  // namespace
