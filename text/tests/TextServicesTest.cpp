#include "text/TextServices.h"

#include "text/TextSpecs.h"

#include "store/DefaultsRecord.h"
#include "store/NeutralServices.h"
#include "store/services/StoryEditorServices.h"
#include "store/services/ServiceRegistry.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace lc {
namespace {

template <typename Record>
std::vector<std::uint8_t> BytesOf(const Record& record)
{
    std::vector<std::uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

class TextServicesTest : public testing::Test {
protected:
    void SetUp() override { SetResourceModules(0, 0); }   // the built-in spacing words
    void TearDown() override { UnregisterAllServices(); }
};

// The three areas are the program's defaults, whatever they held, and the metric switch
// reaches the paragraph's tab interval.
TEST_F(TextServicesTest, FillsTheThreeAreasWithTheProgramsDefaults)
{
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "inches");
        std::vector<std::uint8_t> type(kTypeSpecSize, 0xEE);
        std::vector<std::uint8_t> para(kParaSpecSize, 0xEE);
        std::vector<std::uint8_t> tab(kTabSpecSize, 0xEE);
        InitDefaultSpecs(type.data(), para.data(), tab.data(), metric);

        TypeSpec wantType;
        InitDefaultTypeSpec(wantType);
        ParaSpec wantPara;
        InitDefaultParaSpec(wantPara, 0, metric ? MeasureSystem::Metric : MeasureSystem::Inch);
        TabSpec wantTab;
        ClearTabSpec(wantTab);
        EXPECT_EQ(type, BytesOf(wantType));
        EXPECT_EQ(para, BytesOf(wantPara));
        EXPECT_EQ(tab, BytesOf(wantTab));
        EXPECT_EQ(LoadLE16(para.data() + offsetof(ParaSpec, tabInterval)), metric ? 680 : 720);
    }
    InitDefaultSpecs(nullptr, nullptr, nullptr, false);
}

// Registered, they are what the built-in defaults record holds at 960, 998 and 1090, and the
// preference copies of the font and size come from them.
TEST_F(TextServicesTest, TheBuiltInDefaultsTakeThem)
{
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
    DEFAULTSREC record;
    ASSERT_EQ(BuildDefaultsRecord(&record, {true, false}), lc::kNoErr);
    std::vector<std::uint8_t> type(kTypeSpecSize), para(kParaSpecSize), tab(kTabSpecSize);
    InitDefaultSpecs(type.data(), para.data(), tab.data(), true);
    EXPECT_EQ(std::memcmp(record.typeSpec, type.data(), type.size()), 0);
    EXPECT_EQ(std::memcmp(record.paraSpec, para.data(), para.size()), 0);
    EXPECT_EQ(std::memcmp(record.tabSpec, tab.data(), tab.size()), 0);
    const std::int16_t font = record.prefFontNumber;
    const std::uint16_t size = record.prefTypeSize;
    EXPECT_EQ(font, kFontNone);
    EXPECT_EQ(size, 120);
}

// The default paragraph takes the program's language, as the shell hands it to the linguistic
// side: the built-in defaults record (the paragraph spec every new paragraph starts from) holds
// it too. The numbers 0x24-0x27 fold to 1; one that does not fit the byte gives no language.
TEST_F(TextServicesTest, TheDefaultParagraphTakesTheProgramsLanguage)
{
    static std::int16_t programLanguage = 0;
    struct Case {
        std::int16_t setting;
        std::uint8_t language;
    };
    const Case cases[] = {{0, 0},       {1, 1},       {9, 9},       {0x23, 0x23}, {0x24, 1},
                          {0x27, 1},    {0x28, 0x28}, {0xFF, 0xFF}, {0x100, 0},   {-1, 0}};
    servicetest::RegisterQuietServices();
    ASSERT_EQ(RegisterTextServices(), lc::kNoErr);
    StoryEditorServices ling = NeutralStoryEditor();
    ling.defaultLingLanguage = [] { return programLanguage; };
    ASSERT_EQ(RegisterServices(ling), lc::kNoErr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        programLanguage = c.setting;
        std::vector<std::uint8_t> para(kParaSpecSize, 0xEE);
        InitDefaultSpecs(nullptr, para.data(), nullptr, false);
        ParaSpec want;
        InitDefaultParaSpec(want, c.language, MeasureSystem::Inch);
        EXPECT_EQ(para, BytesOf(want));
        EXPECT_EQ(para[offsetof(ParaSpec, language)], c.language);

        DEFAULTSREC record;
        ASSERT_EQ(BuildDefaultsRecord(&record, {false, false}), lc::kNoErr);
        EXPECT_EQ(record.paraSpec[offsetof(ParaSpec, language)], c.language);
    }
}

}  // namespace
}  // namespace lc
