// The program on a private X server (Xvfb): its main window shows with its title and size and
// the pixels of its headless picture, a menu opened and chosen with the mouse works, and a
// display that goes away under it ends it cleanly without touching the publication it has open.
#include "platform/win/Window.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::RunCommand;
using lc::win::testing::WaitUntil;
using lc::win::testing::XvfbSession;

constexpr const char* kMainTitle = "^Leafcraft 6\\.5$";
constexpr unsigned kExitCommand = 535;  // the File menu's last item

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A window of the server as xwininfo would tell it.
struct ServerWindow {
    ::Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool overrideRedirect = false;
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LC_SKIP_WITHOUT_XVFB();
        std::string why;
        ASSERT_TRUE(x.Start(&why)) << why;
        root = fs::temp_directory_path() / ("lc65k_display_" + std::to_string(::getpid()));
        fs::remove_all(root);
        // The program on the display and its headless double each have a configuration and a
        // runtime folder of their own, with the same settings: neither sees the other's
        // defaults, and the second is not handed to the first as a second start.
        for (const char* side : {"display", "headless"}) {
            fs::create_directories(root / side / "config" / "lc65k");
            fs::create_directories(root / side / "run");
            fs::permissions(root / side / "run", fs::perms::owner_all);
            std::ofstream(root / side / "config" / "lc65k" / "settings")
                << "lc65k-settings 1\n"
                   "k \"HKCU\\\\software\\\\velmo\\\\Leafcraft65\"\n"
                   "v \"LC65DBCSLangDir\" sz \"ko\"\n";
        }
        fs::create_directories(root / "files");
        log = (root / "lc65k.log").string();
        server = XOpenDisplay(x.Display().c_str());
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override
    {
        if (program > 0) {
            kill(program, SIGKILL);
            lc::win::testing::WaitForExit(program, 3000);
        }
        if (server)
            XCloseDisplay(server);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::vector<std::string> SideEnv(const char* side) const
    {
        return {"XDG_CONFIG_HOME=" + (root / side / "config").string(),
                "XDG_RUNTIME_DIR=" + (root / side / "run").string()};
    }
    std::string Log() const { return ReadAll(log); }

    // lc65k on the display with `arguments`; its main window once it is viewable (0 if not).
    ::Window StartOnDisplay(const std::vector<std::string>& arguments = {})
    {
        std::vector<std::string> argv = {LC_PROGRAM_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = SideEnv("display");
        env.emplace_back("LC65K_HEADLESS=");
        program = x.Spawn(argv, env, log);
        if (program <= 0)
            return 0;
        return x.WaitForWindow(kMainTitle, 10000);
    }

    // The program's own picture of its main window, drawn headless by lcdrive with the same
    // settings and `arguments`, as a PNG at `png`.
    void HeadlessScreenshot(const fs::path& png, const std::vector<std::string>& arguments = {})
    {
        const fs::path script = root / "headless.script";
        std::ofstream(script) << "screenshot " << png.string() << "\nquit\n";
        std::vector<std::string> argv = {LC_LCDRIVE_PATH, script.string(), "--"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = SideEnv("headless");
        env.emplace_back("DISPLAY=");
        const CommandResult run = RunCommand(argv, env, 20000);
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
        ASSERT_TRUE(fs::exists(png)) << run.output;
    }

    // The count of pixels in which `a` and `b` differ (ImageMagick's compare); -1 when they
    // cannot be compared (a different size, a missing file).
    static long DifferentPixels(const fs::path& a, const fs::path& b)
    {
        const CommandResult run =
            RunCommand({"compare", "-metric", "AE", a.string(), b.string(), "null:"}, {}, 20000);
        if (run.exitCode != 0 && run.exitCode != 1)
            return -1;
        return static_cast<long>(std::strtod(run.errors.c_str(), nullptr));
    }

    // Takes the window from the server until it shows at most `bound` pixels other than
    // `expected` or `timeoutMs` passes; the last count (-1: never comparable).
    long WaitForPicture(::Window window, const fs::path& expected, long bound, int timeoutMs)
    {
        const fs::path shown = root / "shown.png";
        long differ = -1;
        WaitUntil(timeoutMs, [&] {
            fs::remove(shown);
            if (!x.Screenshot(shown.string(), window))
                return false;
            differ = DifferentPixels(shown, expected);
            return differ >= 0 && differ <= bound;
        });
        return differ;
    }

    // The mapped children of the root, top of the stack last.
    std::vector<ServerWindow> Mapped()
    {
        std::vector<ServerWindow> mapped;
        XSync(server, False);
        ::Window rootWindow = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(server, DefaultRootWindow(server), &rootWindow, &parent, &children,
                        &count))
            return mapped;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(server, children[i], &a) && a.map_state == IsViewable)
                mapped.push_back(ServerWindow{children[i], a.x, a.y, a.width, a.height,
                                              a.override_redirect == True});
        }
        if (children)
            XFree(children);
        return mapped;
    }
    std::vector<ServerWindow> Popups()
    {
        std::vector<ServerWindow> popups;
        for (const ServerWindow& w : Mapped())
            if (w.overrideRedirect)
                popups.push_back(w);
        return popups;
    }
    ServerWindow Geometry(::Window id)
    {
        for (const ServerWindow& w : Mapped())
            if (w.id == id)
                return w;
        return {};
    }

    bool ClickAt(int px, int py) const
    {
        return x.Run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click",
                      "1"})
                   .exitCode == 0;
    }

    XvfbSession x;
    Display* server = nullptr;
    fs::path root;
    std::string log;
    pid_t program = -1;
};

TEST_F(DisplayTest, TheMainWindowShowsTheHeadlessPicture)
{
    const fs::path expected = root / "headless.png";
    HeadlessScreenshot(expected);
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << "no main window on the display:\n" << x.WindowTree() << Log();
    const std::string info = x.Run({"xwininfo", "-id", std::to_string(window)}).output;
    EXPECT_NE(info.find("\"Leafcraft 6.5\""), std::string::npos) << info;
    EXPECT_EQ(info.find("Width: 0\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

    // Once start-up is over (the splash gone from above it) the server shows what the program
    // drew; a few anti-aliased pixels may differ at most.
    const ServerWindow shown = Geometry(window);
    const long bound = static_cast<long>(shown.width) * shown.height / 1000;
    const long differ = WaitForPicture(window, expected, bound, 10000);
    std::printf("main window %d x %d: %ld pixels differ from the headless picture\n", shown.width,
                shown.height, differ);
    EXPECT_GE(differ, 0) << "the two pictures cannot be compared (sizes?)";
    EXPECT_LE(differ, bound);
}

TEST_F(DisplayTest, ALostDisplayEndsTheProgramAndLeavesItsOpenPublicationAsItWas)
{
    const fs::path pub = root / "files" / "brochure.G65";
    const fs::path script = root / "lcpub.script";
    std::ofstream(script) << "new 1\nsave " << pub.string() << "\nclose\n";
    const CommandResult made = RunCommand(
        {LC_LCPUB_PATH, "--defaults", (root / "lcpub").string(), "run", script.string()}, {},
        20000);
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const std::string saved = ReadAll(pub);
    ASSERT_FALSE(saved.empty());
    const std::set<std::string> entries = Entries(root / "files");

    // The publication's window is a child of the main window: it is shown once the server
    // has the headless picture of the program with the publication open.
    const fs::path expected = root / "headless.png";
    HeadlessScreenshot(expected, {pub.string()});
    const ::Window window = StartOnDisplay({pub.string()});
    ASSERT_NE(window, 0u) << "no main window on the display:\n" << x.WindowTree() << Log();
    const ServerWindow shown = Geometry(window);
    const long differ =
        WaitForPicture(window, expected, static_cast<long>(shown.width) * shown.height / 1000,
                       10000);
    ASSERT_GE(differ, 0);
    ASSERT_LE(differ, static_cast<long>(shown.width) * shown.height / 1000)
        << "the publication's window did not show\n" << Log();

    // Our own connection goes first: Xlib would end this process when the server vanishes.
    XCloseDisplay(server);
    server = nullptr;
    x.Kill();
    const int code = lc::win::testing::WaitForExit(program, 10000);
    if (code != -2)
        program = -1;
    EXPECT_EQ(code, 0) << "the program did not end cleanly when the display went away\n" << Log();

    const CommandResult check = RunCommand({LC_LCSTORE_PATH, "check", pub.string()}, {}, 20000);
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;
    EXPECT_NE(check.output.find("no problems found"), std::string::npos) << check.output;
    EXPECT_TRUE(ReadAll(pub) == saved) << "the publication's bytes changed";
    EXPECT_EQ(Entries(root / "files"), entries) << "files left beside the publication";
}

TEST_F(DisplayTest, TheFileMenusExitChosenWithTheMouseEndsTheProgram)
{
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << "no main window on the display:\n" << x.WindowTree() << Log();
    // The menu bar begins at the top-left of the client area, under the frame and caption;
    // its first title (File) starts there.
    const ServerWindow main = Geometry(window);
    const int titleX = main.x + GetSystemMetrics(SM_CXFRAME) + 16;
    const int titleY = main.y + GetSystemMetrics(SM_CYFRAME) +
                       GetSystemMetrics(SM_CYCAPTION) +
                       GetSystemMetrics(SM_CYMENU) / 2;
    ASSERT_TRUE(Popups().empty()) << x.WindowTree();

    // Start-up may still be busy when the window first shows: the click is repeated until
    // the menu opens.
    std::vector<ServerWindow> popups;
    ASSERT_TRUE(WaitUntil(10000, [&] {
        if (!ClickAt(titleX, titleY))
            return false;
        return WaitUntil(500, [&] {
            popups = Popups();
            return !popups.empty();
        });
    })) << "no menu opened on a click at the File title\n" << x.WindowTree() << Log();
    ASSERT_EQ(popups.size(), 1u) << x.WindowTree();
    const ServerWindow& menu = popups.front();
    EXPECT_GT(menu.y, titleY) << "the menu opens under its title";

    // Exit is the last item: its row ends a few pixels above the menu's lower edge.
    ASSERT_TRUE(ClickAt(menu.x + menu.width / 3, menu.y + menu.height - 12));
    const int code = lc::win::testing::WaitForExit(program, 10000);
    if (code != -2)
        program = -1;
    EXPECT_EQ(code, 0) << "command " << kExitCommand << " did not end the program\n"
                       << x.WindowTree() << Log();
}

}  // namespace
