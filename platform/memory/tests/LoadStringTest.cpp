/*
 * Loads strings from a resource image built in memory, so no file is needed, and checks the
 * returned length and the buffer for hits, truncation and misses.
 */
#include "platform/memory/Memory.h"

#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(LoadStringTest, LoadsFromTheGivenModule)
{
    lc::ResContent content;
    content.strings = {{0, 1, "Hello"}, {3, 1, "group three"}};
    std::vector<std::uint8_t> image;
    ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
    HMODULE module = kNullHandle;
    ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &module), lc::kNoErr);

    struct Case {
        HMODULE module;
        std::uint16_t group;
        std::uint32_t id;
        std::int32_t maxLength;
        std::int32_t length;
        std::string text;
    };
    // The limit includes the terminator: with 3, "Hello" gives "He" and length 2. Id 1 exists in
    // groups 0 and 3 with different texts, so the group must take part in the lookup.
    const Case cases[] = {
        {module, 0, 1, 64, 5, "Hello"},
        {module, 3, 1, 64, 11, "group three"},
        {module, 0, 1, 3, 2, "He"},  // truncated, still terminated
        {module, 0, 2, 64, 0, ""},
        {module, 3, 2, 64, 0, ""},
        {module + 1, 0, 1, 64, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.id << " max " << c.maxLength);
        // The starting text shows that a miss really writes an empty string.
        char buffer[64] = "untouched";
        EXPECT_EQ(VMLoadString(c.module, c.group, c.id, buffer, c.maxLength), c.length);
        EXPECT_EQ(std::string(buffer), c.text);
    }
    EXPECT_EQ(VMLoadString(module, 0, 1, nullptr, 64), 0);

    EXPECT_EQ(ResFreeModule(module), lc::kNoErr);
}

}  // namespace
