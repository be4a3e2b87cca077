// The program on a private X server (Xvfb): its main window shows with its title and size, and
// a display that goes away under it ends it cleanly.
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::XvfbSession;

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LC_SKIP_WITHOUT_XVFB();
        std::string why;
        ASSERT_TRUE(x.Start(&why)) << why;
        root = fs::temp_directory_path() / ("lc65k_display_" + std::to_string(::getpid()));
        fs::create_directories(root / "config" / "lc65k");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        std::ofstream(root / "config" / "lc65k" / "settings")
            << "lc65k-settings 1\n"
               "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\"\n"
               "v \"LC65DBCSLangDir\" sz \"ko\"\n";
        log = (root / "lc65k.log").string();
    }
    void TearDown() override
    {
        if (program > 0) {
            kill(program, SIGKILL);
            lc::win::testing::WaitForExit(program, 3000);
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string Log() const
    {
        std::ifstream file(log);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    XvfbSession x;
    fs::path root;
    std::string log;
    pid_t program = -1;
};

TEST_F(DisplayTest, TheMainWindowShowsAndALostDisplayEndsTheProgramCleanly)
{
    program = x.Spawn({LC_PROGRAM_PATH},
                      {"XDG_CONFIG_HOME=" + (root / "config").string(),
                       "XDG_RUNTIME_DIR=" + (root / "run").string(), "LC65K_HEADLESS="},
                      log);
    ASSERT_GT(program, 0);
    const unsigned long window = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(window, 0u) << "no main window on the display:\n" << x.WindowTree() << Log();
    const std::string info = x.Run({"xwininfo", "-id", std::to_string(window)}).output;
    EXPECT_NE(info.find("\"Leafcraft 6.5\""), std::string::npos) << info;
    EXPECT_EQ(info.find("Width: 0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

    x.Kill();
    const int code = lc::win::testing::WaitForExit(program, 10000);
    if (code != -2)
        program = -1;
    EXPECT_EQ(code, 0) << "the program did not end cleanly when the display went away\n" << Log();
}

}  // namespace
