// Files dragged from another program onto lc65k by the display's drag and drop (XDND), on a
// private X server: the text file is placed at the drop point and saved with the publication.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/tests/XdndDragSource.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::DragSource;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;
using lc::win::testing::XvfbSession;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DropDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("lc65k_drop_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "config" / "lc65k");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        std::ofstream(root / "config" / "lc65k" / "settings")
            << "lc65k-settings 1\n"
               "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\"\n"
               "v \"LC65DBCSLangDir\" sz \"ko\"\n";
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
    // Where a window lies on the screen: x, y, width, height.
    std::vector<int> Geometry(::Window window) const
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

    XvfbSession x;
    fs::path root;
    pid_t program = -1;
};

TEST_F(DropDisplayTest, ADroppedTextFileIsPlacedAndSaved)
{
    LC_SKIP_WITHOUT_XVFB();
    std::string why;
    ASSERT_TRUE(x.Start(&why)) << why;
    const fs::path pub = root / "drop.G65";
    const fs::path script = root / "lcpub.script";
    std::ofstream(script) << "new 1\nsave " << pub.string() << "\nclose\n";
    const CommandResult made = RunCommand({lc::testpaths::Program("lcpub"), "--defaults",
                                           (root / "lcpub").string(), "run", script.string()},
                                          {}, 20000);
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const fs::path text = root / "GPL-3.txt";
    std::ofstream(text) << "Dropped text for the page, marked droptoken-4711.\n";

    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (root / "config").string(),
                                    "XDG_RUNTIME_DIR=" + (root / "run").string(),
                                    "LC65K_HEADLESS="};
    const std::string log = (root / "lc65k.log").string();
    program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, env, log);
    const ::Window main = x.WaitForWindow("^Leafcraft 6\\.5$", 10000);
    ASSERT_NE(main, 0u) << x.WindowTree() << Contents(log);
    ASSERT_TRUE(WaitUntil(10000, [&] {
        return x.PublishedText(main).find("drop.G65") != std::string::npos;
    })) << x.PublishedText(main);

    // Dropped a little left of the middle of the main window, on the page.
    const std::vector<int> g = Geometry(main);
    DragSource source(x.Display());
    ASSERT_TRUE(source.Ok());
    source.Drag(main, g[0] + g[2] / 2 - 40, g[1] + g[3] / 2 - 40,
                "file://" + text.string() + "\r\nhttp://example.org/\r\n");
    EXPECT_TRUE(source.accepted);
    EXPECT_TRUE(source.finishedAccepted) << Contents(log);

    // File > Save by its key: the placed story is in the file.
    ASSERT_EQ(x.Run({"xdotool", "mousemove", std::to_string(g[0] + g[2] / 2),
                     std::to_string(g[1] + g[3] / 2)})
                  .exitCode,
              0);
    ASSERT_TRUE(x.Keys({"ctrl+s"}));
    EXPECT_TRUE(WaitUntil(10000, [&] {
        return Contents(pub).find("droptoken-4711") != std::string::npos;
    })) << Contents(log);
}

}  // namespace
