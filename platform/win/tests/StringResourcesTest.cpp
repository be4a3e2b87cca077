/*
 * Builds a small string table in memory, loads it as a module before each test and frees it
 * afterwards, then checks what LoadStringA returns and what it leaves in the caller's buffer.
 */
#include "platform/win/StringResources.h"

#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class StringResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lc::ResContent content;
        // Id 303 stands under both 0 and 1 with different texts, so the tests also show which one
        // is answered. 304 is present but empty, and 305 is left out on purpose.
        content.strings = {{0, 303, "selection too small"}, {0, 304, ""}, {1, 303, "other group"}};
        std::vector<std::uint8_t> image;
        ASSERT_EQ(lc::BuildResImage(content, &image), lc::kNoErr);
        ASSERT_EQ(ResLoadModuleMemory(image.data(), image.size(), &m_module), lc::kNoErr);
    }
    void TearDown() override { EXPECT_EQ(ResFreeModule(m_module), lc::kNoErr); }

    HMODULE m_module = 0;
};

TEST_F(StringResourcesTest, LoadsFromTheModulesStringTable)
{
    char text[64] = "xxxx";
    EXPECT_EQ(LoadStringA(m_module, 303, text, sizeof text), 19);
    EXPECT_STREQ(text, "selection too small");
    // Cut to the buffer, always terminated.
    char small[6];
    EXPECT_EQ(LoadStringA(m_module, 303, small, sizeof small), 5);
    EXPECT_STREQ(small, "selec");
}

TEST_F(StringResourcesTest, MissingStringsAndBadArgumentsAnswerZero)
{
    char text[16] = "xxxx";
    EXPECT_EQ(LoadStringA(m_module, 305, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // Refilled so that the empty string seen next must come from the call for 304, not from the
    // one before.
    std::strcpy(text, "xxxx");
    EXPECT_EQ(LoadStringA(m_module, 304, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(LoadStringA(0, 303, text, sizeof text), 0);
    EXPECT_EQ(LoadStringA(m_module, 303, nullptr, 16), 0);
    EXPECT_EQ(LoadStringA(m_module, 303, text, 0), 0);
}

}  // namespace
