/*
 * Tests the font mapping service through its registered table of functions, as a file import would
 * call it. The calls go in a fixed order: open a context, add names, map them all, read each
 * result by index, then close the context. SetUp registers the service before looking it up, and
 * TearDown unregisters all services so that nothing carries over to the next test.
 */
#include "compose/FontMapService.h"

#include "store/services/FontMapServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class FontMapServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RegisterFontMapServices(), lc::kNoErr);
        ASSERT_EQ(GetServices(&m_map), lc::kNoErr);
    }
    void TearDown() override { UnregisterAllServices(); }

    std::string Mapped(std::uint32_t context, std::uint16_t index) const
    {
        char name[kFontMapNameSize];
        // The fill leaves no null in the buffer, so a call that writes nothing returns a string of
        // x's instead of seeming to give an empty name, and strnlen keeps the read inside the
        // buffer.
        std::memset(name, 'x', sizeof name);
        EXPECT_EQ(m_map->getMappedName(context, index, name), lc::kNoErr);
        return std::string(name, strnlen(name, sizeof name));
    }

    const FontMapServices* m_map = nullptr;
};

// The names of a file written elsewhere: an installed face stays, a missing one gets an
// installed face in its place, in the order they were added.
TEST_F(FontMapServiceTest, InstalledNamesStayAndMissingOnesGetAFace)
{
    std::uint32_t context = 0;
    ASSERT_EQ(m_map->openContext(&context), lc::kNoErr);
    const std::uint8_t latin[4] = {0, 0x22, 0, 0};
    ASSERT_EQ(m_map->addFont(context, "DejaVu Sans", latin), lc::kNoErr);
    ASSERT_EQ(m_map->addFont(context, "Frobozz Display Nonexistent", latin), lc::kNoErr);
    ASSERT_EQ(m_map->mapFonts(context), lc::kNoErr);
    EXPECT_EQ(Mapped(context, 0), "DejaVu Sans");
    const std::string substitute = Mapped(context, 1);
    EXPECT_FALSE(substitute.empty());
    EXPECT_NE(substitute, "Frobozz Display Nonexistent");
    char name[kFontMapNameSize];
    // Two names were added, so index 2 is the first one past the end.
    EXPECT_NE(m_map->getMappedName(context, 2, name), lc::kNoErr);
    m_map->closeContext(context);
    EXPECT_NE(m_map->addFont(context, "DejaVu Sans", latin), lc::kNoErr) << "closed";
}

TEST_F(FontMapServiceTest, UnknownContextsAndNullArgumentsAreRefused)
{
    const std::uint8_t latin[4] = {};
    EXPECT_NE(m_map->addFont(12345, "DejaVu Sans", latin), lc::kNoErr);
    EXPECT_NE(m_map->mapFonts(12345), lc::kNoErr);
    EXPECT_NE(m_map->openContext(nullptr), lc::kNoErr);
    m_map->closeContext(12345);   // nothing to close
}

}  // namespace
