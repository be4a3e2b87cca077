#include "store/Services.h"

#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class ServicesTest : public testing::Test {
protected:
    void SetUp() override { UnregisterAllServices(); }
    void TearDown() override { UnregisterAllServices(); }
};

std::vector<std::string> Names(const std::vector<MissingService>& missing)
{
    std::vector<std::string> names;
    for (const MissingService& m : missing)
        names.push_back(std::string(m.provider) + "." + m.entry);
    return names;
}

TEST_F(ServicesTest, AMissingTableIsAClearErrorAndNoTable)
{
    const ToolsServices stale = servicetest::QuietTools();
    const ToolsServices* tools = &stale;   // must be cleared
    EXPECT_EQ(GetServices(&tools), kErrServiceMissing);
    EXPECT_EQ(tools, nullptr);
    EXPECT_EQ(lc::LastFailure().code, kErrServiceMissing);
    EXPECT_EQ(GetServices(static_cast<const ToolsServices**>(nullptr)), lc::kErrRefused);
}

TEST_F(ServicesTest, RegistrationCopiesACompleteTable)
{
    ToolsServices table = servicetest::QuietTools();
    table.toolState = [] { return std::int16_t{9}; };
    ASSERT_EQ(RegisterServices(table), lc::kNoErr);
    table.toolState = nullptr;   // the registered copy does not change with the caller's
    const ToolsServices* tools = nullptr;
    ASSERT_EQ(GetServices(&tools), lc::kNoErr);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->toolState(), 9);
}

// Every entry of every table, left null on its own, makes the table refused, and the earlier
// registration stays.
TEST_F(ServicesTest, ATableWithANullEntryIsRefusedAndTheEarlierOneStays)
{
    ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
    ToolsServices gap = servicetest::QuietTools();
    gap.getSegBounds = nullptr;
    EXPECT_EQ(RegisterServices(gap), lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    ASSERT_EQ(GetServices(&tools), lc::kNoErr);
    EXPECT_NE(tools->getSegBounds, nullptr);

    // Each table by itself, with its first entry left out.
    UnregisterAllServices();
    TextServices text{};
    ExchangeServices exchange = servicetest::QuietExchange();
    exchange.copyObjectPool = nullptr;
    FontMapServices fontMap = servicetest::QuietFontMap();
    fontMap.closeContext = nullptr;
    EXPECT_EQ(RegisterServices(text), lc::kErrRefused);
    EXPECT_EQ(RegisterServices(exchange), lc::kErrRefused);
    EXPECT_EQ(RegisterServices(fontMap), lc::kErrRefused);
    const TextServices* registeredText = nullptr;
    EXPECT_EQ(GetServices(&registeredText), kErrServiceMissing);
}

TEST_F(ServicesTest, TheUnregisteredListNamesEveryEntryOfEveryMissingTable)
{
    const std::vector<std::string> all = Names(ListUnregisteredServices());
    const std::set<std::string> unique(all.begin(), all.end());
    EXPECT_EQ(unique.size(), all.size()) << "an entry appears in two tables";
    for (const char* name : {"text.initDefaultSpecs", "view.viewHalfScale", "app.errorAlert",
                             "tools.invalSegment", "tools.getSegBounds", "edit.clipboardObjectList",
                             "palettes.layerRowInserted", "color.rgbTo8Bit",
                             "dialogs.getTargetDeviceNames", "postscript.getProcessInkDefaults",
                             "exchange.finishPoolCopy", "hyperlinks.deleteObjectHyperlink",
                             "convert.convertFile", "platform/fontmap.closeContext"})
        EXPECT_EQ(unique.count(name), 1u) << name;

    // What is registered leaves the list; all of it empties it.
    ASSERT_EQ(RegisterServices(servicetest::QuietTools()), lc::kNoErr);
    for (const std::string& name : Names(ListUnregisteredServices()))
        EXPECT_NE(name.rfind("tools.", 0), 0u) << name;
    servicetest::RegisterQuietServices();
    EXPECT_TRUE(ListUnregisteredServices().empty()) << Names(ListUnregisteredServices()).front();

    UnregisterAllServices();
    EXPECT_EQ(Names(ListUnregisteredServices()), all);
}

}  // namespace
