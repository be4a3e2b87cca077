/*
 * Checks that the four process ink densities are read from a table resource, that an incomplete
 * request leaves the caller's values alone, and that the same densities reach a new defaults
 * record. Each test first fills a ScopedResourceModule; GetProcessInkDefaults takes no module
 * argument, so its result depends on what is loaded at that moment. The Korean test compares the
 * record with a direct reading of the library, so the shipped densities are not repeated here.
 */
#include "postscript/ProcessInks.h"

#include "postscript/PostScriptServices.h"

#include "store/DefaultsRecord.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Lays the words out low byte first, the order the table is read in: 610 is 0x0262 and becomes 62
// 02.
std::vector<std::uint8_t> U16Bytes(std::initializer_list<std::uint16_t> words)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
}

TEST(ProcessInks, ReadsTheFirstFourWordsOfTheTable)
{
    struct Case {
        // No value means that the resource is not added at all, while an empty vector adds one of
        // zero bytes; both must be refused.
        std::optional<std::vector<std::uint8_t>> table;
        lc::ErrCode err;
        std::uint16_t c, m, y, k;
        const char* what;
    };
    const Case cases[] = {
        {U16Bytes({610, 760, 160, 1700}), lc::kNoErr, 610, 760, 160, 1700, "four words"},
        {U16Bytes({1, 2, 3, 4, 5}), lc::kNoErr, 1, 2, 3, 4, "longer table"},
        {U16Bytes({0, 65535, 0, 65535}), lc::kNoErr, 0, 65535, 0, 65535, "extremes"},
        {U16Bytes({1, 2, 3}), lc::kErrRefused, 9, 9, 9, 9, "three words: unchanged"},
        {std::vector<std::uint8_t>{}, lc::kErrRefused, 9, 9, 9, 9, "empty: unchanged"},
        {std::nullopt, lc::kErrRefused, 9, 9, 9, 9, "missing: unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lc::ResContent content;
        if (c.table)
            content.data.push_back({kProcessInkTableType, kProcessInkTableId, "", *c.table});
        // A second table of the same type is present in each case, so a lookup by type alone would
        // find the sevens and fail the missing case.
        content.data.push_back({kProcessInkTableType, 121, "", U16Bytes({7, 7, 7, 7})});
        lc::testres::ScopedResourceModule library;
        EXPECT_EQ(library.LoadContent(content), lc::kNoErr);
        // 9 occurs in none of the tables, so an output that still holds it was not written.
        std::uint16_t cyan = 9, magenta = 9, yellow = 9, black = 9;
        EXPECT_EQ(GetProcessInkDefaults(&cyan, &magenta, &yellow, &black), c.err);
        EXPECT_EQ(cyan, c.c);
        EXPECT_EQ(magenta, c.m);
        EXPECT_EQ(yellow, c.y);
        EXPECT_EQ(black, c.k);
    }
}

TEST(ProcessInks, NullOutputIsRefused)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.LoadContent(
                  lc::ResContent{949, {}, {{301, 122, "", U16Bytes({1, 2, 3, 4})}}}),
              lc::kNoErr);
    std::uint16_t v = 9;
    EXPECT_EQ(GetProcessInkDefaults(nullptr, &v, &v, &v), lc::kErrRefused);
    // With the null in last place, three good outputs come before it; v staying 9 shows that
    // nothing is stored until all four pointers have been checked.
    EXPECT_EQ(GetProcessInkDefaults(&v, &v, &v, nullptr), lc::kErrRefused);
    EXPECT_EQ(v, 9);
}

// The shipped Korean library with the PostScript code's table registered (stand-ins for the
// other folders the built-in defaults ask): what a new set of application defaults starts
// from under the Korean interface.
TEST(ProcessInks, KoreanDefaultsRecord)
{
    lc::testres::ScopedResourceModule library;
    ASSERT_EQ(library.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
    std::uint16_t c = 0, m = 0, y = 0, k = 0;
    ASSERT_EQ(GetProcessInkDefaults(&c, &m, &y, &k), lc::kNoErr);
    // Each ink has a density, and black is the densest.
    for (std::uint16_t density : {c, m, y})
        EXPECT_TRUE(density > 0 && density < k) << density;

    ASSERT_EQ(InitLocaleSwitches(), lc::kNoErr);
    EXPECT_TRUE(GetLocaleSwitches().metric);
    EXPECT_TRUE(GetLocaleSwitches().a4);

    // Both registrations must precede BuildDefaultsRecord. The record is examined after the
    // services are gone, so it has to hold its own values.
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterPostScriptServices(), lc::kNoErr);
    DEFAULTSREC record;
    ASSERT_EQ(BuildDefaultsRecord(&record), lc::kNoErr);
    UnregisterAllServices();
    // Fields are copied out of the packed record before the checks bind references to them.
    const std::uint16_t inks[4] = {record.processInkDefaults[0], record.processInkDefaults[1],
                                   record.processInkDefaults[2], record.processInkDefaults[3]};
    EXPECT_EQ(inks[0], c);
    EXPECT_EQ(inks[1], m);
    EXPECT_EQ(inks[2], y);
    EXPECT_EQ(inks[3], k);
    // A4 in millimetres.
    const ShortRect right = record.rightPage;
    // Lengths are in twentieths of a point, 1440 to the inch: 210 mm gives 11905.5, rounded to
    // 11906, and 297 mm gives 16837.8, rounded to 16838.
    EXPECT_EQ(right.right, 11906);
    EXPECT_EQ(right.bottom - right.top, 16838);
    const std::uint16_t unit = record.horizontalUnit;
    const std::uint16_t gutter = record.columnGutter;
    EXPECT_EQ(unit, 3);
    EXPECT_EQ(gutter, 283);
    // The texts are the library's.
    char title[32];
    // The length is asserted first, so that a string the library lacks cannot pass by matching an
    // empty title.
    ASSERT_GT(lc::GetResString(0, 10551, title, sizeof title), 0);
    EXPECT_STREQ(record.tocTitle, title);
    ASSERT_GT(lc::GetResString(0, 10553, title, sizeof title), 0);
    EXPECT_STREQ(record.indexTitle, title);
}

}  // namespace
