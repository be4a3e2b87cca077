/*
 * Checks a string class that takes its text from a C string or from a group and id looked up in
 * two resource modules. The resource tests build small module images in memory, load them and
 * register them as library and program, and a lookup tries the library first. Resource text starts
 * as UTF-8 and arrives in the system code page, so that page is set before a string is read.
 * Failed allocations are forced to show that an assignment keeps the old text and that a
 * constructor reports its error through the object.
 */
#include "platform/toolbox/String.h"

#include "platform/toolbox/ResourceModules.h"

#include "platform/base/CodePage.h"
#include "platform/memory/Memory.h"
#include "platform/resources/ResourceFormat.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lc::toolbox {
namespace {

// "가나다" in UTF-8, and in code page 949 (two bytes a syllable).
const char* const kKorean = "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4";
const char* const kKorean949 = "\xB0\xA1\xB3\xAA\xB4\xD9";

// Builds a resource image and loads it from memory. The bytes are a local and gone on return, so
// the tests rely on the module working without them. The caller gives the module back with
// ResFreeModule.
HMODULE LoadModule(const std::vector<ResStringItem>& strings)
{
    ResContent content;
    content.strings = strings;
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(BuildResImage(content, &bytes), kNoErr);
    HMODULE module = 0;
    EXPECT_EQ(ResLoadModuleMemory(bytes.data(), bytes.size(), &module), kNoErr);
    return module;
}

TEST(String, TextLengthAndCharacters)
{
    const String empty;
    EXPECT_TRUE(empty.IsConstructed());
    EXPECT_STREQ(empty.Text(), "");
    EXPECT_EQ(empty.Length(), 0u);
    EXPECT_EQ(empty.CharAt(0), 0);

    String text("Helv");
    EXPECT_STREQ(text.Text(), "Helv");
    EXPECT_EQ(text.Length(), 4u);
    EXPECT_EQ(text.CharAt(0), 'H');
    EXPECT_EQ(text.CharAt(3), 'v');
    EXPECT_EQ(text.CharAt(4), 0);
    // Adding one to this index would wrap it to 0, so it tests a bounds check that has to hold for
    // the largest value as well.
    EXPECT_EQ(text.CharAt(0xFFFFFFFFu), 0);

    ASSERT_EQ(text.Assign("System"), kNoErr);
    EXPECT_STREQ(text.Text(), "System");
    // The source lies inside the buffer being replaced. Assign must have copied it before the old
    // text is released or overwritten; "System" from offset 3 gives "tem".
    ASSERT_EQ(text.Assign(text.Text() + 3), kNoErr);   // a tail of its own text
    EXPECT_STREQ(text.Text(), "tem");
    ASSERT_EQ(text.Assign(nullptr), kNoErr);
    EXPECT_EQ(text.Length(), 0u);

    // Code-page bytes pass unchanged, high bit and all.
    const String korean(kKorean949);
    EXPECT_EQ(korean.Length(), 6u);
    // CharAt answers the byte as unsigned. A signed char would give -80 here.
    EXPECT_EQ(korean.CharAt(0), 0xB0);
    // The cast gives the null a type, so the const char* constructor is chosen.
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).Length(), 0u);
}

TEST(String, ShortMemoryKeepsTheOldText)
{
    String text("old");
    // Armed right before the call, so that the failure hits the allocation made by Assign.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(text.Assign("new"), kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_STREQ(text.Text(), "old");

    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    const String failed("text");
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    // The failed constructor does not throw. The object can still be asked for its error and reads
    // as empty text.
    EXPECT_FALSE(failed.IsConstructed());
    EXPECT_EQ(failed.ConstructionError(), kErrNoMemory);
    EXPECT_STREQ(failed.Text(), "");
}

// Two modules share the string 600/640 with different texts, which shows which one is asked first.
// The other ids are in one module each.
class ResourceStringTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetSystemCodePage(949);
        m_library = LoadModule({{600, 640, "from the library"}, {600, 642, kKorean},
                                {1, 1, std::string(1000, 'x')}, {1, 2, std::string(70000, 'y')}});
        m_program = LoadModule({{600, 640, "from the program"}, {600, 641, "program only"}});
        SetResourceModules(m_library, m_program);
    }
    void TearDown() override
    {
        // The modules are taken out of the lookup before they are freed, so no string can be read
        // through a freed handle.
        SetResourceModules(0, 0);
        EXPECT_EQ(ResFreeModule(m_library), kNoErr);
        EXPECT_EQ(ResFreeModule(m_program), kNoErr);
    }

    HMODULE m_library = 0;
    HMODULE m_program = 0;
};

TEST_F(ResourceStringTest, TheLibraryComesFirstThenTheProgram)
{
    const struct {
        std::uint16_t group;
        std::uint32_t id;
        const char* text;
        const char* what;
    } cases[] = {
        {600, 640, "from the library", "in both modules"},
        {600, 641, "program only", "only in the program"},
        {600, 642, kKorean949, "converted to the system code page"},
        {600, 643, "", "in neither"},
        {601, 640, "", "another group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const String text(c.group, c.id);
        // A string found in neither module is not an error: the object is constructed and its text
        // is empty.
        EXPECT_TRUE(text.IsConstructed());
        EXPECT_STREQ(text.Text(), c.text);
    }
}

TEST_F(ResourceStringTest, LongStringsArriveWhole)
{
    const String thousand(1, 1);
    EXPECT_EQ(thousand.Length(), 1000u);
    EXPECT_EQ(thousand.CharAt(999), 'x');
    const String huge(1, 2);
    // The source has 70000 characters, and the length is held to the limit.
    EXPECT_EQ(huge.Length(), static_cast<std::uint32_t>(kMaxResourceStringLength));
}

TEST_F(ResourceStringTest, NoModulesOrNoMemory)
{
    // With no library registered, the lookup goes on to the program's text for the same id.
    SetResourceModules(0, m_program);
    EXPECT_STREQ(String(600, 640).Text(), "from the program");
    SetResourceModules(0, 0);
    const String none(600, 640);
    EXPECT_TRUE(none.IsConstructed());
    EXPECT_STREQ(none.Text(), "");

    SetResourceModules(m_library, m_program);
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    const String failed(600, 640);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    // Short memory differs from a missing string: this object is not constructed, while the one
    // above was constructed and empty.
    EXPECT_FALSE(failed.IsConstructed());
    EXPECT_EQ(failed.ConstructionError(), kErrNoMemory);
}

}  // namespace
}  // namespace lc::toolbox
