/*
 * Checks which faults in a printer description raise an alert, and that a description can ask for
 * a dump of its keywords. The fixture registers shell services whose alert callback appends to one
 * shared list, so a test writes a description, loads it through the cache and compares that list.
 * The parser's alert switch is shared by the process and is turned on again after each test.
 */
#include "print/PPDCatalogue.h"
#include "print/PPDData.h"
#include "print/PPDParser.h"
#include "print/tests/PPDFolder.h"

#include "store/services/ServiceRegistry.h"
#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The callback captures nothing, so it reaches the list through this function. Tests clear it
// before each load they want to judge.
std::vector<std::string>& Shown()
{
    static std::vector<std::string> shown;
    return shown;
}

class PPDAlertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Shown().clear();
        ShellServices shell = servicetest::QuietShell();
        // Each alert becomes one string of message, reason and the two texts, with "-" for a null
        // text, so that a whole alert can be compared at once.
        shell.errorAlertReasonTexts = [](std::int16_t message, std::int16_t reason,
                                         const char* text1, const char* text2) {
            Shown().push_back(std::to_string(message) + " " + std::to_string(reason) + " " +
                              (text1 ? text1 : "-") + " " + (text2 ? text2 : "-"));
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
    }
    void TearDown() override
    {
        // The cached description goes before the services are unregistered and before m_folder, a
        // member, removes the files on disk.
        FreeCachedPPD();
        UnregisterAllServices();
        SetPPDParserAlerts(true);
    }
    std::string Path(const std::string& name) const { return (m_folder.Root() / "ppd" / name).string(); }
    bool Load(const std::string& name) const
    {
        const std::uint8_t* base = nullptr;
        const bool loaded = GetCachedPPD(Path(name).c_str(), &base) == lc::kNoErr;
        UnlockCachedPPD();
        return loaded;
    }
    PPDFolder m_folder{"ppdalerts"};
};

TEST_F(PPDAlertsTest, FatalsAlwaysAndWarningsOnlyWhenTheDescriptionAsks)
{
    const std::string head = "*PPD-Adobe: \"4.3\"\n*NickName: \"N\"\n";
    const std::string repeated = "*DefaultResolution: 300dpi\n*DefaultResolution: 600dpi\n";
    struct Case {
        const char* file;
        std::string text;
        bool loads;
        std::vector<std::string> shown;
    } cases[] = {
        {"quiet.ppd", head + repeated, true, {}},
        {"loud.ppd", head + "*ORRWarnings: True\n" + repeated, true,
         {"8311 5819 loud.ppd DefaultResolution"}},
        {"noast.ppd", head + "NickName\n", false, {"8306 5813 noast.ppd 3"}},
        {"open.ppd", head + "*ModelName: \"never closed\n", false,
         {"8308 5814 open.ppd ModelName"}},
    };
    for (const Case& c : cases) {
        m_folder.Write(c.file, c.text);
        Shown().clear();
        EXPECT_EQ(Load(c.file), c.loads) << c.file;
        EXPECT_EQ(Shown(), c.shown) << c.file;
    }
    // Switched off, nothing shows; the catalogue tries descriptions so.
    SetPPDParserAlerts(false);
    m_folder.Write("again.ppd", head + "NickName\n");
    Shown().clear();
    EXPECT_FALSE(Load("again.ppd"));
    EXPECT_TRUE(Shown().empty());
    SetPPDParserAlerts(true);
    char nick[64] = "N", file[64] = "again.ppd";
    // The two files that load are removed so that each candidate left fails. Alerts are on again
    // at this point, so the empty list proves that the catalogue silences the parser itself, and
    // the last check that it restores the switch afterwards.
    fs::remove(m_folder.Root() / "ppd" / "loud.ppd");
    fs::remove(m_folder.Root() / "ppd" / "quiet.ppd");
    EXPECT_EQ(ChoosePPD(nick, file), -1);   // none of those left loads
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(PPDParserAlertsOn());
}

TEST_F(PPDAlertsTest, ADescriptionThatAsksGetsItsKeywordDump)
{
    m_folder.Write("proof.ppd", "*PPD-Adobe: \"4.3\"\n*ORRDumpKeywords: True\n*NickName: \"Proof\"\n"
                                "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                                "*PageSize A4/A4 sheet: \"a4\"\n*CloseUI: *PageSize\n");
    m_folder.Write("plain.ppd", "*PPD-Adobe: \"4.3\"\n*NickName: \"Plain\"\n");
    ASSERT_TRUE(Load("proof.ppd"));
    ASSERT_TRUE(Load("plain.ppd"));
    // The dump lands beside the settings file, not in the descriptions' folder, under the
    // description's name with the extension KWD.
    const fs::path dump = m_folder.Root() / "config" / "proof.KWD";
    ASSERT_TRUE(fs::exists(dump));
    EXPECT_FALSE(fs::exists(m_folder.Root() / "config" / "plain.KWD"));
    std::ifstream in(dump);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("*NickName id=5 kind=0 values=1\n  [0]: \"Proof\"\n"), std::string::npos)
        << text.str();
    // A list keyword shows its default first, then each choice as name/translation with its value.
    EXPECT_NE(text.str().find("  default: A4\n  A4/A4 sheet: \"a4\"\n"), std::string::npos)
        << text.str();
}

}  // namespace
