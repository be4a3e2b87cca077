// What the tests that drive the program lc65k on a private X server share: a folder of their
// own with the program's settings (its key and the Korean resource library), a runtime folder
// and a folder for files, the program's log, and the program ended and the folder removed at
// the end. A test starts the server (x.Start) and the program (x.Spawn with Env() and log) as
// it needs them:
//
//   class PlaceDisplayTest : public lc::win::testing::ProgramDisplayTest {};
//   TEST_F(PlaceDisplayTest, ...) {
//       LC_SKIP_WITHOUT_XVFB();
//       ASSERT_TRUE(x.Start(&why)) << why;
//       program = x.Spawn({lc::testpaths::Program("lc65k"), pub}, Env(), log);
#pragma once

#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lc::win::testing {

class ProgramDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() /
               ("lc65k_" + std::string(info ? info->test_suite_name() : "display") + "_" +
                std::to_string(::getpid()));
        fs::remove_all(root);
        MakeProgramFolders(root);
        fs::create_directories(root / "files");
        log = (root / "lc65k.log").string();
    }
    void TearDown() override
    {
        if (program > 0) {
            kill(program, SIGKILL);
            WaitForExit(program, 3000);
        }
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // A settings folder (`folder`/config, with the program's settings file) and a runtime
    // folder (`folder`/run, the owner's alone) for one run of the program.
    static void MakeProgramFolders(const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder / "config" / "lc65k");
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        std::ofstream(folder / "config" / "lc65k" / "settings")
            << "lc65k-settings 1\n"
               "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\"\n"
               "v \"LC65DBCSLangDir\" sz \"ko\"\n";
    }

    // The environment that points the program at this test's settings and runtime folders.
    std::vector<std::string> Env() const
    {
        return {"XDG_CONFIG_HOME=" + (root / "config").string(),
                "XDG_RUNTIME_DIR=" + (root / "run").string()};
    }
    // The same for the program shown on the X display (not headless).
    std::vector<std::string> OnDisplayEnv() const
    {
        std::vector<std::string> env = Env();
        env.emplace_back("LC65K_HEADLESS=");
        return env;
    }
    // What the program wrote to its log so far.
    std::string Log() const
    {
        std::ifstream in(log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // lcpub run over `script` (its defaults in a folder of this test's own).
    CommandResult Lcpub(const std::string& script) const
    {
        const std::filesystem::path file = root / "lcpub.script";
        std::ofstream(file) << script;
        return RunCommand({lc::testpaths::Program("lcpub"), "--defaults",
                           (root / "lcpub").string(), "run", file.string()},
                          {}, 20000);
    }
    // Where a window lies on the screen: x, y, width, height (zeros when it cannot be asked).
    std::vector<int> Geometry(unsigned long window) const
    {
        const std::string shell =
            x.Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)}).output;
        std::vector<int> out;
        for (const char* name : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
            const std::size_t at = shell.find(name);
            out.push_back(at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + std::strlen(name)));
        }
        return out;
    }
    // Whether the program's main window names the publication `name` (its window is open)
    // within `timeoutMs`.
    bool WaitForPublication(unsigned long main, const std::string& name, int timeoutMs = 10000) const
    {
        return WaitUntil(timeoutMs, [&] { return x.PublishedText(main).find(name) != std::string::npos; });
    }
    // The pointer over the middle of `window`: the server gives the keys to the window under it.
    bool PointAt(unsigned long window) const
    {
        const std::vector<int> g = Geometry(window);
        return g[2] > 0 && x.Run({"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2),
                                  std::to_string(g[1] + g[3] / 2)})
                                   .exitCode == 0;
    }

    XvfbSession x;
    std::filesystem::path root;
    std::string log;
    pid_t program = -1;
};

}  // namespace lc::win::testing
