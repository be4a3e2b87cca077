/*
 * Checks the service registry from the outside: registering, looking up, refusing incomplete
 * tables and listing what is missing or still neutral. Each test starts with nothing registered
 * and puts in the quiet or neutral tables it needs, often with one entry changed so that the
 * result can be traced to it. The listings are compared as "provider.entry" strings. The last test
 * goes through a registered table to move the global document state between two blocks.
 */
#include "store/services/ExchangeServices.h"
#include "store/services/FontMapServices.h"
#include "store/services/PaletteServices.h"
#include "store/services/TextServices.h"
#include "store/services/ToolsServices.h"
#include "store/services/ViewServices.h"

#include "store/NeutralServices.h"
#include "store/PageRecords.h"

#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Registrations are shared by the whole process, so they are dropped on both sides: before, so
// that a test does not see what ran earlier, and after, so that it leaves nothing behind.
class ServicesTest : public testing::Test {
protected:
    void SetUp() override { UnregisterAllServices(); }
    void TearDown() override { UnregisterAllServices(); }
};

// Joins provider and entry with a dot, as in "tools.toolState", and keeps the order of the list.
// The result is a snapshot: it has to be taken again after each registration.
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
    // Starts out pointing at a real table, since with a null start the check below would pass even
    // if the lookup never wrote to it.
    const ToolsServices* tools = &stale;   // must be cleared
    EXPECT_EQ(GetServices(&tools), kErrServiceMissing);
    EXPECT_EQ(tools, nullptr);
    EXPECT_EQ(lc::LastFailure().code, kErrServiceMissing);
    // A null output is a caller's mistake and gets kErrRefused, a different code from that of a
    // missing table.
    EXPECT_EQ(GetServices(static_cast<const ToolsServices**>(nullptr)), lc::kErrRefused);
}

TEST_F(ServicesTest, RegistrationCopiesACompleteTable)
{
    ToolsServices table = servicetest::QuietTools();
    // The quiet table answers 6, so the 9 read at the end can only come from this replacement.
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
    // Only this one entry is missing. The lookup afterwards must still give the first table, whose
    // entry is set, which shows that a refused table is not stored even in part.
    gap.getSegBounds = nullptr;
    EXPECT_EQ(RegisterServices(gap), lc::kErrRefused);
    const ToolsServices* tools = nullptr;
    ASSERT_EQ(GetServices(&tools), lc::kNoErr);
    EXPECT_NE(tools->getSegBounds, nullptr);

    // Each table by itself, with its first entry left out.
    UnregisterAllServices();
    // Nothing is assigned here, so the whole table is empty, while the two below lack a single
    // entry each.
    TextServices text{};
    ExchangeServices exchange = servicetest::QuietExchange();
    exchange.copyObjectPool = nullptr;
    FontMapServices fontMap = servicetest::QuietFontMap();
    fontMap.closeContext = nullptr;
    EXPECT_EQ(RegisterServices(text), lc::kErrRefused);
    EXPECT_EQ(RegisterServices(exchange), lc::kErrRefused);
    EXPECT_EQ(RegisterServices(fontMap), lc::kErrRefused);
    // With no earlier text table to fall back on, the refused one must not have become registered:
    // the lookup still reports the service as missing.
    const TextServices* registeredText = nullptr;
    EXPECT_EQ(GetServices(&registeredText), kErrServiceMissing);
}

TEST_F(ServicesTest, TheUnregisteredListNamesEveryEntryOfEveryMissingTable)
{
    // Nothing is registered at this point, so this is the complete list; the end of the test
    // compares against it.
    const std::vector<std::string> all = Names(ListUnregisteredServices());
    const std::set<std::string> unique(all.begin(), all.end());
    // A set drops duplicates, so equal sizes mean that no name occurs twice.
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
    // Searching backwards from position 0 can match only at the start, so 0 means the name begins
    // with "tools." and any other result means it does not.
    for (const std::string& name : Names(ListUnregisteredServices()))
        EXPECT_NE(name.rfind("tools.", 0), 0u) << name;
    servicetest::RegisterQuietServices();
    // The message is evaluated only when the check fails, and then the list has a first name to
    // show.
    EXPECT_TRUE(ListUnregisteredServices().empty()) << Names(ListUnregisteredServices()).front();

    UnregisterAllServices();
    // Compares the vectors, not the sets, so the names must also come back in the same order.
    EXPECT_EQ(Names(ListUnregisteredServices()), all);
}

// The neutral tables stand in for every table, and what is still neutral is told apart from
// what a folder provides; start-up asks of the folders built only what is not awaited.
TEST_F(ServicesTest, NeutralEntriesAreToldApartFromTheProvidedOnes)
{
    ASSERT_EQ(RegisterNeutralServices(), lc::kNoErr);
    // Only the tables of folders built without a neutral form stay unregistered.
    for (const MissingService& missing : ListUnregisteredServices())
        EXPECT_FALSE(IsAwaitedService(missing.provider, missing.entry)) << missing.provider;
    std::vector<std::string> neutral = Names(ListNeutralEntries());
    for (const char* name : {"palettes.switchDocumentState", "view.drawSegment",
                             "view.drawThreadMarks", "app.askYesNo", "tools.toolState"})
        EXPECT_NE(std::find(neutral.begin(), neutral.end(), name), neutral.end()) << name;

    // A neutral table with one entry replaced: the following checks show that neutral entries are
    // told apart one by one and not by table.
    ViewServices view = NeutralView();
    view.drawSegment = [](const SEGMENT*) {};
    ASSERT_EQ(RegisterServices(view), lc::kNoErr);
    neutral = Names(ListNeutralEntries());
    EXPECT_EQ(std::find(neutral.begin(), neutral.end(), "view.drawSegment"), neutral.end());
    const std::vector<std::string> notProvided = Names(ListServicesNotProvided());
    // Holds the list by reference, so it searches the names taken after the changed view table was
    // registered.
    const auto named = [&notProvided](const char* name) {
        return std::find(notProvided.begin(), notProvided.end(), name) != notProvided.end();
    };
    EXPECT_TRUE(named("view.viewHalfScale")) << "a neutral entry of a folder built";
    EXPECT_FALSE(named("view.drawSegment")) << "provided";
    EXPECT_FALSE(named("view.drawThreadMarks")) << "awaited: FIXME(text threads)";
    EXPECT_TRUE(named("hyperlinks.updateStoryLinksOnBlockDelete")) << "neutral, no longer awaited";
    EXPECT_TRUE(IsAwaitedService("app", "getPrintTilingWords"));
    EXPECT_FALSE(IsAwaitedService("app", "activatePreviousWindow"));
    EXPECT_FALSE(IsAwaitedService("app", "askYesNo"));
}

// The neutral palettes table moves the document state between publications.
TEST_F(ServicesTest, TheNeutralDocumentSwitchMovesTheState)
{
    ASSERT_EQ(RegisterNeutralServices(), lc::kNoErr);
    const PaletteServices* palettes = nullptr;
    ASSERT_EQ(GetServices(&palettes), lc::kNoErr);
    // Each block must hold kDocumentStateSize bytes, since the switch is given only a pointer and
    // no length.
    std::vector<std::uint8_t> first(kDocumentStateSize);
    std::vector<std::uint8_t> second(kDocumentStateSize);
    CurrentPubChange()->store = 11;
    palettes->switchDocumentState(0, first.data(), nullptr, 1);
    EXPECT_EQ(CurrentPub().store, 11u) << "saving alone leaves the state";
    CurrentPubChange()->store = 22;
    // Saves 22 into the second block, then loads 11 from the first. Loading first would put 11
    // into both, and the last check, which expects 22, would fail.
    palettes->switchDocumentState(0, second.data(), first.data(), 0);
    EXPECT_EQ(CurrentPub().store, 11u);
    palettes->switchDocumentState(0, first.data(), first.data(), 0);
    EXPECT_EQ(CurrentPub().store, 11u) << "entering the block just saved keeps the state";
    palettes->switchDocumentState(0, nullptr, second.data(), 0);
    // With no block to leave, nothing is saved and the 22 stored two switches earlier comes back.
    // The state is global and the fixture resets only registrations, so the test clears it itself
    // afterwards.
    EXPECT_EQ(CurrentPub().store, 22u);
    *CurrentPubChange() = DocumentState{};
}

}  // namespace
