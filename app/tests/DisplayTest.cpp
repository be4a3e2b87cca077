// The program on a private X server (Xvfb): its main window shows with its title and size and
// the pixels of its headless picture, a menu opened and chosen with the mouse works, and a
// display that goes away under it ends it cleanly without touching the publication it has open.
// And the program as a person meets it, with keys and the mouse only: a first start without
// settings, the about box, the alert of a damaged publication, Define styles, Type specs,
// Preferences and the File menu's Exit; what a box says is read back from the text each window publishes.
#include "platform/base/tests/TestPaths.h"
#include "platform/win/Window.h"
#include "platform/win/tests/ProgramDisplayTest.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

class DisplayTest : public lc::win::testing::ProgramDisplayTest {
protected:
    void SetUp() override
    {
        ProgramDisplayTest::SetUp();
        LC_SKIP_WITHOUT_XVFB();
        std::string why;
        ASSERT_TRUE(x.Start(&why)) << why;
        // The program on the display and its headless double each have a configuration and a
        // runtime folder of their own, with the same settings: neither sees the other's
        // defaults, and the second is not handed to the first as a second start.
        for (const char* side : {"display", "headless"})
            MakeProgramFolders(root / side);
        server = XOpenDisplay(x.Display().c_str());
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override
    {
        if (server)
            XCloseDisplay(server);
        ProgramDisplayTest::TearDown();
    }

    std::vector<std::string> SideEnv(const char* side) const
    {
        return {"XDG_CONFIG_HOME=" + (root / side / "config").string(),
                "XDG_RUNTIME_DIR=" + (root / side / "run").string()};
    }

    // lc65k on the display with `arguments`; its main window once it is viewable (0 if not).
    // With `opened`, once it also names each publication of the arguments (keys sent before
    // the program has opened them go to a window not yet there when the machine is loaded).
    ::Window StartOnDisplay(const std::vector<std::string>& arguments = {}, bool opened = true)
    {
        std::vector<std::string> argv = {lc::testpaths::Program("lc65k")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> env = SideEnv("display");
        env.emplace_back("LC65K_HEADLESS=");
        program = x.Spawn(argv, env, log);
        if (program <= 0)
            return 0;
        const ::Window main = x.WaitForWindow(kMainTitle, 10000);
        if (main != 0 && opened) {
            for (const std::string& argument : arguments)
                WaitForPublication(main, fs::path(argument).filename().string());
        }
        return main;
    }

    // The program's own picture of its main window, drawn headless by lcdrive with the same
    // settings and `arguments`, as a PNG at `png`.
    void HeadlessScreenshot(const fs::path& png, const std::vector<std::string>& arguments = {})
    {
        const fs::path script = root / "headless.script";
        std::ofstream(script) << "screenshot " << png.string() << "\nquit\n";
        std::vector<std::string> argv = {lc::testpaths::Program("lcdrive"), script.string(), "--"};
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

    // Keys typed on the display (xdotool key: the X server's own input, to the window under
    // the pointer), each given a moment to be taken.
    bool Keys(const std::vector<std::string>& keys) const { return x.Keys(keys); }
    bool Type(const std::string& text) const { return x.Type(text); }
    // Moves the pointer over `window` without clicking: the server gives the keys to the
    // window under the pointer, and the program hands them to its focus.
    bool PointAt(::Window window)
    {
        const ServerWindow w = Geometry(window);
        return x.Run({"xdotool", "mousemove", std::to_string(w.x + w.width / 2),
                      std::to_string(w.y + w.height / 2)})
                   .exitCode == 0;
    }
    std::set<::Window> MappedIds()
    {
        std::set<::Window> ids;
        for (const ServerWindow& w : Mapped())
            ids.insert(w.id);
        return ids;
    }
    // The first window mapped that is not in `before`, at least `minWidth` x `minHeight`.
    ::Window WaitForNewWindow(const std::set<::Window>& before, int minWidth, int minHeight,
                              int timeoutMs)
    {
        ::Window found = 0;
        WaitUntil(timeoutMs, [&] {
            for (const ServerWindow& w : Mapped())
                if (!before.count(w.id) && w.width >= minWidth && w.height >= minHeight) {
                    found = w.id;
                    return true;
                }
            return false;
        });
        return found;
    }

    // What a window of the program says, as it publishes it to the window system: its text
    // and its items' texts, one a line ("" when it publishes nothing).
    std::string TextOf(::Window window) const { return x.PublishedText(window); }

    // The first viewable top-level window other than `except` whose published text holds
    // `needle`, once it shows; 0 when none came within `timeoutMs`.
    ::Window WaitForText(const std::string& needle, int timeoutMs,
                         const std::set<::Window>& except = {})
    {
        ::Window found = 0;
        WaitUntil(timeoutMs, [&] {
            for (const ServerWindow& w : Mapped())
                if (!except.count(w.id) && TextOf(w.id).find(needle) != std::string::npos) {
                    found = w.id;
                    return true;
                }
            return false;
        });
        return found;
    }
    bool WaitGone(::Window window, int timeoutMs)
    {
        return WaitUntil(timeoutMs, [&] { return Geometry(window).id == 0; });
    }

    // Keeps a picture of `window` where a person can look at it: <build>/test-screens/<name>.
    void KeepScreenshot(::Window window, const std::string& name)
    {
        const char* build = std::getenv("LC_BUILD_DIR");
        const fs::path folder = fs::path(build ? build : root.string()) / "test-screens";
        fs::create_directories(folder);
        EXPECT_TRUE(x.Screenshot((folder / name).string(), window)) << name;
    }

    // The File menu's Exit from the keyboard: F10 opens the menu bar's first menu, Up wraps to
    // its last item. The program ends with its exit code (-2: still running).
    // A publication with changes asks whether to save them: `answer` is the key pressed then
    // (empty: no question is expected).
    int ExitFromTheKeyboard(const std::string& answer = {})
    {
        const std::set<::Window> before = MappedIds();
        if (!Keys({"F10", "Up", "Return"}))
            return -3;
        if (!answer.empty()) {
            const ::Window question = WaitForText("저장하시겠습니까", 10000, before);
            if (question == 0 || !PointAt(question) || !Keys({answer}))
                return -4;
        }
        const int code = lc::win::testing::WaitForExit(program, 10000);
        if (code != -2)
            program = -1;
        return code;
    }

    // A publication of one page saved by lcpub at `pub`.
    void MakePublication(const fs::path& pub)
    {
        const CommandResult made = Lcpub("new 1\nsave " + pub.string() + "\nclose\n");
        ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    }

    Display* server = nullptr;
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
    MakePublication(pub);
    ASSERT_FALSE(HasFatalFailure());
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

    const CommandResult check =
        RunCommand({lc::testpaths::Program("lcstore"), "check", pub.string()}, {}, 20000);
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

// A person's first start: no settings file at all. The program sets up its installation,
// opens its main window, and the File menu's Exit from the keyboard ends it with code 0.
TEST_F(DisplayTest, AFirstStartWithoutSettingsOpensTheMainWindowAndExitEndsIt)
{
    const fs::path settings = root / "display" / "config" / "lc65k" / "settings";
    fs::remove(settings);
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << "no main window on a first start:\n" << x.WindowTree() << Log();
    EXPECT_NE(ReadAll(settings).find("\"LC65DBCSLangDir\" sz \"ko\""), std::string::npos)
        << ReadAll(settings);
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << x.WindowTree() << Log();
}

// The frame of the first palette group kept in the settings file (client coordinates of the
// main window), read from the palettes' "Layout" value: after the group count and the first
// group's pane count and shown flag, its top, left, bottom and right as 16-bit numbers.
bool SavedGroupFrame(const std::string& settings, RECT* frame)
{
    const std::size_t at = settings.find("\"Layout\"");
    const std::size_t hex = at == std::string::npos ? at : settings.find("hex:", at);
    if (hex == std::string::npos || settings.size() < hex + 4 + 32)
        return false;
    LONG v[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::string lo = settings.substr(hex + 4 + 16 + 4 * i, 2);
        const std::string hi = settings.substr(hex + 4 + 18 + 4 * i, 2);
        v[i] = static_cast<std::int16_t>(std::stoi(hi + lo, nullptr, 16));
    }
    *frame = RECT{v[1], v[0], v[3], v[2]};
    return frame->right > frame->left && frame->bottom > frame->top;
}

// A palette group dragged by its caption on the display is kept where it was dropped: the
// next start puts it there again (a second drag from that place moves it further), and each
// exit writes where it is.
TEST_F(DisplayTest, APaletteMovedByItsCaptionComesBackThereAtTheNextStart)
{
    const fs::path settings = root / "display" / "config" / "lc65k" / "settings";
    RECT insets{0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRect(&insets, WS_OVERLAPPEDWINDOW, TRUE));
    // The group's frame at the first exit, then after each drag by `by`.
    RECT frame{};
    const POINT moves[] = {{0, 0}, {-210, 140}, {-40, 30}};
    for (const POINT by : moves) {
        const ::Window window = StartOnDisplay();
        ASSERT_NE(window, 0u) << x.WindowTree() << Log();
        if (by.x != 0 || by.y != 0) {
            // Where the caption is on the screen: the main window's client origin plus the
            // frame it came back at.
            usleep(500 * 1000);
            const ServerWindow main = Geometry(window);
            const int cx = main.x - insets.left + frame.left + 40;
            const int cy = main.y - insets.top + frame.top + 6;
            const CommandResult drag = x.Run(
                {"xdotool", "mousemove", std::to_string(cx), std::to_string(cy), "mousedown",
                 "1", "mousemove", std::to_string(cx + by.x / 2), std::to_string(cy + by.y / 2),
                 "mousemove", std::to_string(cx + by.x), std::to_string(cy + by.y), "mouseup",
                 "1"});
            ASSERT_EQ(drag.exitCode, 0) << drag.errors;
            usleep(500 * 1000);
            if (by.x == -40)
                KeepScreenshot(window, "palette-moved-again.png");
        }
        ASSERT_TRUE(PointAt(window));
        ASSERT_EQ(ExitFromTheKeyboard(), 0) << x.WindowTree() << Log();
        RECT saved{};
        ASSERT_TRUE(SavedGroupFrame(ReadAll(settings), &saved)) << ReadAll(settings);
        if (by.x != 0 || by.y != 0) {
            // Moved by the drag from where it came back, give or take the snap to a palette
            // or an edge nearby (16 pixels at most); a group that had not come back there
            // would not have been under the press at all.
            EXPECT_NEAR(saved.left, frame.left + by.x, 16) << "moved from where it came back";
            EXPECT_NEAR(saved.top, frame.top + by.y, 16);
            EXPECT_NE(saved.left, frame.left);
            EXPECT_EQ(saved.right - saved.left, frame.right - frame.left) << "the same size";
            EXPECT_EQ(saved.bottom - saved.top, frame.bottom - frame.top);
        }
        frame = saved;
    }
}

// Help > About from the keyboard (Alt+H, A) shows the about box on the display; Enter closes it.
TEST_F(DisplayTest, TheAboutBoxShowsAndEnterClosesIt)
{
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    const std::set<::Window> before = MappedIds();
    ASSERT_TRUE(Keys({"alt+h", "a"}));
    const ::Window about = WaitForNewWindow(before, 200, 100, 10000);
    ASSERT_NE(about, 0u) << "no about box\n" << x.WindowTree() << Log();
    const ServerWindow box = Geometry(about);
    EXPECT_GT(box.width, 200);
    EXPECT_GT(box.height, 100);
    KeepScreenshot(about, "about-box.png");
    ASSERT_TRUE(Keys({"Return"}));
    EXPECT_TRUE(WaitGone(about, 5000)) << x.WindowTree();
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << Log();
}

// File > New from the keyboard (Alt+F, N) shows the Document setup dialog with its texts;
// Return takes its answer and a publication window opens in the main window, its target the
// built-in File printer (no printer is installed), as File > Save as shows in the file.
TEST_F(DisplayTest, NewShowsDocumentSetupAndReturnOpensAPublication)
{
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    const auto hasPubWindow = [&] {
        std::istringstream lines(TextOf(window));
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 2 && line.compare(line.size() - 2, 2, "-1") == 0)
                return true;
        return false;
    };
    ASSERT_FALSE(hasPubWindow()) << TextOf(window);
    ASSERT_TRUE(Keys({"alt+f", "n"}));
    const ::Window setup = x.WaitForWindow("^문서 설정$", 10000);
    ASSERT_NE(setup, 0u) << "New did not show Document setup\n" << x.WindowTree() << Log();
    const std::string said = TextOf(setup);
    for (const char* text : {"페이지 크기:", "마주보는 페이지", "시작 페이지 번호:", "여백"})
        EXPECT_NE(said.find(text), std::string::npos) << text << " in\n" << said;
    KeepScreenshot(setup, "document-setup.png");
    ASSERT_TRUE(PointAt(setup));
    ASSERT_TRUE(Keys({"Return"}));
    EXPECT_TRUE(WaitGone(setup, 5000)) << x.WindowTree() << Log();
    EXPECT_TRUE(WaitUntil(10000, hasPubWindow)) << "no publication window\n" << TextOf(window);

    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"F10", "a"}));
    const ::Window saveAs = x.WaitForWindow("다른 이름으로 저장", 10000);
    ASSERT_NE(saveAs, 0u) << "Save as did not show\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(saveAs));
    const fs::path pub = root / "files" / "new.G65";
    ASSERT_TRUE(Type(pub.string()));
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return fs::exists(pub) && WaitGone(saveAs, 100); }))
        << x.WindowTree() << Log();
    // The publication's settings name device, driver and port in 256 bytes each.
    const auto field = [](const char* name) {
        std::string text(256, '\0');
        text.replace(0, std::strlen(name), name);
        return text;
    };
    const std::string target = field("File") + field("PostScript") + field("FILE:");
    EXPECT_NE(ReadAll(pub).find(target), std::string::npos) << "the File printer is the target";

    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << "a saved publication closes unasked\n"
                                        << x.WindowTree() << Log();
}

// The keys the menu bar shows beside its items work: Ctrl+O shows the open dialog, which Esc
// cancels, and Ctrl+Q ends the program.
TEST_F(DisplayTest, CtrlOShowsTheOpenDialogAndCtrlQEndsTheProgram)
{
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"ctrl+o"}));
    const ::Window open = x.WaitForWindow("^출판물 열기$", 10000);
    ASSERT_NE(open, 0u) << "Ctrl+O did not show the open dialog\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(open));
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitGone(open, 5000)) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"ctrl+q"}));
    const int code = lc::win::testing::WaitForExit(program, 10000);
    if (code != -2)
        program = -1;
    EXPECT_EQ(code, 0) << "Ctrl+Q did not end the program\n" << x.WindowTree() << Log();
}

// File > Links on the display: the placed text file, rewritten since, is updated; Ctrl+S then
// saves the publication, though Save was grayed when File opened for Links.
TEST_F(DisplayTest, CtrlSSavesWhatFileLinksUpdated)
{
    const fs::path text = root / "files" / "story.txt";
    const fs::path pub = root / "files" / "linked.G65";
    std::ofstream(text) << "old text one.\n";
    const CommandResult made =
        Lcpub("new 1\nplace " + text.string() + "\nsave " + pub.string() + "\nclose\n");
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    std::ofstream(text, std::ios::trunc) << "new text two.\n";
    fs::last_write_time(text, fs::last_write_time(text) + std::chrono::seconds(10));
    const std::string before = ReadAll(pub);
    ASSERT_EQ(before.find("new text two."), std::string::npos);

    const ::Window window = StartOnDisplay({pub.string()});
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"alt+f", "k"}));
    const ::Window links = x.WaitForWindow("^링크$", 10000);
    ASSERT_NE(links, 0u) << "File > Links did not show its dialog\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(links));
    ASSERT_TRUE(Keys({"alt+u"}));   // Update, which closes the dialog
    EXPECT_TRUE(WaitGone(links, 5000)) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"ctrl+s"}));
    EXPECT_TRUE(WaitUntil(10000, [&] {
        return ReadAll(pub).find("new text two.") != std::string::npos;
    })) << "Ctrl+S did not save the updated story\n" << Log();
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << "the saved publication closes unasked\n"
                                        << x.WindowTree() << Log();
}

// A damaged publication named on the command line brings up its alert, which says why; Esc
// closes it, the program goes on, and the file is left as it was.
TEST_F(DisplayTest, ADamagedPublicationsAlertShowsItsTextAndEscClosesIt)
{
    const fs::path damaged = root / "files" / "damaged.G65";
    std::ofstream(damaged, std::ios::binary) << std::string(4096, '\x5a');
    const std::string bytes = ReadAll(damaged);
    const ::Window window = StartOnDisplay({damaged.string()}, false);
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    const ::Window alert = x.WaitForWindow("^오류$", 10000);
    ASSERT_NE(alert, 0u) << "no alert\n" << x.WindowTree() << Log();
    const std::string said = TextOf(alert);
    std::printf("the alert says:\n%s\n", said.c_str());
    // The caption, what was being done and the message numbers, each a line.
    EXPECT_EQ(said.rfind("오류\n", 0), 0u) << said;
    EXPECT_NE(said.find("출판물을 열 수 없습니다."), std::string::npos) << said;
    EXPECT_NE(said.find("8009:"), std::string::npos) << said;
    KeepScreenshot(alert, "damaged-publication-alert.png");
    ASSERT_TRUE(PointAt(alert));
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitGone(alert, 5000)) << x.WindowTree();
    EXPECT_NE(Geometry(window).id, 0u) << "the program goes on";
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << Log();
    EXPECT_TRUE(ReadAll(damaged) == bytes) << "the damaged file was changed";
}

// Type > Define styles from the keyboard: Tab moves the focus through its items, New names a
// style, and after OK the style is an item of the Type menu's style sub-menu.
TEST_F(DisplayTest, DefineStylesNamesANewStyleThatTheStyleMenuThenLists)
{
    const fs::path pub = root / "files" / "styles.G65";
    MakePublication(pub);
    ASSERT_FALSE(HasFatalFailure());
    const ::Window window = StartOnDisplay({pub.string()});
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"alt+t", "d"}));
    const ::Window define = x.WaitForWindow("^스타일 정의$", 10000);
    ASSERT_NE(define, 0u) << "Define styles did not show\n" << x.WindowTree() << Log();
    const fs::path before = root / "define-before.png";
    const fs::path after = root / "define-after.png";
    usleep(300 * 1000);
    ASSERT_TRUE(x.Screenshot(before.string(), define));
    ASSERT_TRUE(PointAt(define));
    ASSERT_TRUE(Keys({"Tab"}));
    ASSERT_TRUE(WaitUntil(3000, [&] {
        fs::remove(after);
        return x.Screenshot(after.string(), define) && DifferentPixels(before, after) > 0;
    })) << "Tab moved the focus nowhere that shows";
    KeepScreenshot(define, "define-styles.png");

    ASSERT_TRUE(Keys({"alt+n"}));
    const ::Window edit = x.WaitForWindow("^스타일 편집$", 10000);
    ASSERT_NE(edit, 0u) << "New did not open the edit-style dialog\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(edit));
    ASSERT_TRUE(Type("Headline"));
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(WaitGone(edit, 5000)) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(define));
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(WaitGone(define, 5000)) << x.WindowTree() << Log();

    // The style sub-menu of the Type menu lists it.
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"alt+t", "e"}));
    const ::Window menu = WaitForText("Headline", 5000, {window});
    EXPECT_NE(menu, 0u) << "the style menu does not list the new style\n" << x.WindowTree();
    ASSERT_TRUE(Keys({"Escape", "Escape"}));
    EXPECT_EQ(ExitFromTheKeyboard("n"), 0) << x.WindowTree() << Log();
}

// Type > Type specs from the keyboard opens the character format dialog (8) on the typing
// defaults: it shows its items and the known size; Esc cancels it and the program goes on.
TEST_F(DisplayTest, TypeSpecsOpensFromTheTypeMenuAndShowsTheDefaults)
{
    const fs::path pub = root / "files" / "type.G65";
    MakePublication(pub);
    ASSERT_FALSE(HasFatalFailure());
    const ::Window window = StartOnDisplay({pub.string()});
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"alt+t", "t"}));
    const ::Window dialog = x.WaitForWindow("^글자 모양$", 10000);
    ASSERT_NE(dialog, 0u) << "Type specs did not show\n" << x.WindowTree() << Log();
    const std::string said = TextOf(dialog);
    std::printf("the character format dialog says:\n%s\n", said.c_str());
    for (const char* text : {"글꼴:", "크기:", "행간:", "옵션(&P)...", "굵게(&B)", "12"})
        EXPECT_NE(said.find(text), std::string::npos) << text << " in\n" << said;
    KeepScreenshot(dialog, "type-specs.png");
    ASSERT_TRUE(PointAt(dialog));
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitGone(dialog, 5000)) << x.WindowTree();
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << x.WindowTree() << Log();
}

// File > Preferences > General from the keyboard: the preferences dialog shows its texts; a
// new text-block nudge typed and OK pressed is kept, and the next start shows it again.
TEST_F(DisplayTest, PreferencesKeepANudgeTypedAcrossARestart)
{
    const auto openPreferences = [&](::Window window) -> ::Window {
        if (!PointAt(window) || !Keys({"alt+f", "f", "g"}))
            return 0;
        return x.WaitForWindow("^환경 설정$", 10000);
    };
    // The line after the text-block nudge's label: the nudge as its field shows it.
    const auto nudgeShown = [](const std::string& said) {
        const std::string label = "텍스트 블록(&T):\n";
        const std::size_t at = said.find(label);
        if (at == std::string::npos)
            return std::string();
        const std::size_t from = at + label.size();
        return said.substr(from, said.find('\n', from) - from);
    };
    ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ::Window prefs = openPreferences(window);
    ASSERT_NE(prefs, 0u) << "Preferences did not show\n" << x.WindowTree() << Log();
    const std::string said = TextOf(prefs);
    std::printf("the preferences say:\n%s\n", said.c_str());
    for (const char* text : {"측정 단위(&M):", "세로 눈금자(&V):", "이동 간격", "개체(&O):",
                             "확인", "취소", "기타(&R)..."})
        EXPECT_NE(said.find(text), std::string::npos) << text << " not in:\n" << said;
    // The built-in defaults of a metric locale: millimetres, a nudge of 57 twips.
    EXPECT_EQ(nudgeShown(said), "1 mm") << said;
    KeepScreenshot(prefs, "preferences.png");
    // The text-block nudge: its label's mnemonic gives the field the focus.
    ASSERT_TRUE(PointAt(prefs));
    ASSERT_TRUE(Keys({"alt+t", "End", "shift+Home", "BackSpace"}));
    ASSERT_TRUE(Type("3"));
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_TRUE(WaitGone(prefs, 5000)) << "OK did not close it\n" << TextOf(prefs) << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_EQ(ExitFromTheKeyboard(), 0) << x.WindowTree() << Log();

    window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    prefs = openPreferences(window);
    ASSERT_NE(prefs, 0u) << "Preferences did not show again\n" << x.WindowTree() << Log();
    EXPECT_EQ(nudgeShown(TextOf(prefs)), "3 mm") << TextOf(prefs);
    ASSERT_TRUE(PointAt(prefs));
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitGone(prefs, 5000)) << x.WindowTree();
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << Log();
}

}  // namespace

// Where a window shows the package icon's lines of text (pixels of 0x465AA0), in the window's
// own coordinates; empty when it shows none.
std::vector<std::pair<int, int>> IconPixels(Display* server, ::Window window, int width, int height)
{
    std::vector<std::pair<int, int>> at;
    XImage* image = XGetImage(server, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return at;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == 0x465AA0)
                at.emplace_back(x, y);
    XDestroyImage(image);
    return at;
}

// Edit > Insert Object embeds one file and links another: both are drawn from their icons, and
// again after Ctrl+S and a new start; Edit's verb item hands the selected object's file to the
// opener (a stand-in first on PATH) as its one argument.
TEST_F(DisplayTest, InsertedObjectsDrawAfterASaveAndTheVerbOpensTheirFile)
{
    const fs::path pub = root / "files" / "objects.G65";
    MakePublication(pub);
    const fs::path eps = root / "files" / "logo.eps";
    const fs::path gpl = root / "files" / "GPL-3";
    std::ofstream(eps) << std::string(20000, 'e');
    std::ofstream(gpl) << std::string(30000, 'g');
    const fs::path opened = root / "opened.txt";
    fs::create_directories(root / "bin");
    std::ofstream(root / "bin" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" << opened.string() << ".part' && mv '"
        << opened.string() << ".part' '" << opened.string() << "'\n";
    fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");

    const auto start = [&] {
        std::vector<std::string> env = SideEnv("display");
        env.emplace_back("LC65K_HEADLESS=");
        env.emplace_back("PATH=" + (root / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
        program = x.Spawn({lc::testpaths::Program("lc65k"), pub.string()}, env, log);
        return program > 0 ? x.WaitForWindow(kMainTitle, 10000) : 0;
    };
    const auto icons = [&](::Window window) {
        std::vector<std::pair<int, int>> at;
        WaitUntil(10000, [&] {
            const ServerWindow w = Geometry(window);
            at = IconPixels(server, window, w.width, w.height);
            return !at.empty();
        });
        return at;
    };
    ::Window window = start();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    // Keys go to the program once it names its publication (the splash screen has gone).
    ASSERT_TRUE(WaitUntil(20000, [&] { return TextOf(window).find("objects.G65") != std::string::npos; }))
        << TextOf(window) << Log();
    for (const auto& [file, link] : {std::pair{eps, false}, std::pair{gpl, true}}) {
        ASSERT_TRUE(PointAt(window));
        ASSERT_TRUE(Keys({"alt+e", "o"}));
        const ::Window dialog = x.WaitForWindow("^개체 삽입$", 10000);
        ASSERT_NE(dialog, 0u) << "Insert Object did not show\n" << x.WindowTree() << Log();
        ASSERT_TRUE(PointAt(dialog));
        ASSERT_TRUE(Type(file.string()));
        if (link) {
            ASSERT_TRUE(Keys({"alt+l"}));
        }
        ASSERT_TRUE(Keys({"Return"}));
        ASSERT_TRUE(WaitGone(dialog, 5000)) << x.WindowTree() << Log();
    }
    const std::vector<std::pair<int, int>> drawn = icons(window);
    ASSERT_FALSE(drawn.empty()) << "no icon drawn\n" << Log();
    KeepScreenshot(window, "inserted-objects.png");

    ASSERT_TRUE(PointAt(window));
    const auto size = fs::file_size(pub);
    ASSERT_TRUE(Keys({"ctrl+s"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return fs::file_size(pub) > size + 15000; }))
        << "Ctrl+S did not save the embedded file's bytes\n" << Log();

    // The verb of the object under the first icon pixel: a click selects it.
    const ServerWindow w = Geometry(window);
    ASSERT_TRUE(ClickAt(w.x + drawn.front().first, w.y + drawn.front().second));
    ASSERT_TRUE(Keys({"alt+e", "i"}));
    ASSERT_TRUE(WaitUntil(10000, [&] { return fs::exists(opened); })) << "no verb ran\n" << Log();
    std::istringstream said(ReadAll(opened.string()));
    std::string count, argument;
    std::getline(said, count);
    std::getline(said, argument);
    EXPECT_EQ(count, "1");
    EXPECT_TRUE(fs::path(argument).filename() == "logo.eps" || argument == gpl.string()) << argument;

    EXPECT_EQ(ExitFromTheKeyboard(), 0) << "a saved publication closes unasked\n" << Log();
    window = start();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    EXPECT_EQ(icons(window).size(), drawn.size()) << "the reopened objects are not drawn alike";
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << Log();
}

namespace {

// File > Open of a damaged publication of the 6.0 layout, from the keyboard: the conversion's
// alert comes once and Esc closes it, the publication opens converted as an untitled copy,
// and the old file is left byte for byte as it was.
// File > Save As with the type box's third, fifth and fourth entries chosen from the keyboard
// writes a 6.0 file with the variant flag, a plain one and one in the plain current layout.
// The publication keeps its title and its changed mark.
TEST_F(DisplayTest, SaveAsInTheOlderFormsWritesTheirFiles)
{
    const fs::path start = root / "files" / "start.G65";
    fs::create_directories(start.parent_path());
    MakePublication(start);
    ASSERT_FALSE(HasFatalFailure());
    const ::Window window = StartOnDisplay({start.string()});
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(WaitUntil(10000, [&] { return TextOf(window).find("start.G65") != std::string::npos; }))
        << TextOf(window) << Log();
    struct Case {
        const char* name;
        int downs;             // from the first entry of the type box
        std::uint16_t format;  // the file's format word; 0: no file
    };
    const Case cases[] = {{"variant.LC6", 2, 0x8600}, {"plain.LC6", 4, 0x0600},
                          {"plain.G65", 3, 0x0632}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PointAt(window));
        ASSERT_TRUE(Keys({"F10", "a"}));
        const ::Window saveAs = x.WaitForWindow("다른 이름으로 저장", 10000);
        ASSERT_NE(saveAs, 0u) << "Save as did not show\n" << x.WindowTree() << Log();
        ASSERT_TRUE(PointAt(saveAs));
        std::vector<std::string> keys = {"Tab"};
        for (int i = 0; i < c.downs; ++i)
            keys.emplace_back("Down");
        keys.emplace_back("shift+Tab");
        ASSERT_TRUE(Keys(keys));
        const fs::path target = root / "files" / c.name;
        ASSERT_TRUE(Type(target.string()));
        ASSERT_TRUE(Keys({"Return"}));
        if (c.format != 0) {
            ASSERT_TRUE(WaitUntil(20000, [&] { return fs::exists(target) && WaitGone(saveAs, 100); }))
                << TextOf(saveAs) << x.WindowTree() << Log();
            const CommandResult lists = RunCommand(
                {lc::testpaths::Program("lcstore"), "lists", target.string()}, {}, 20000);
            char word[16];
            std::snprintf(word, sizeof word, "0x%04x", c.format);
            EXPECT_NE(lists.output.find(std::string("format word ") + word), std::string::npos)
                << lists.output;
        } else {
            const ::Window alert = WaitForText("8018", 20000);
            ASSERT_NE(alert, 0u) << "no alert\n" << x.WindowTree() << Log();
            ASSERT_TRUE(PointAt(alert));
            ASSERT_TRUE(Keys({"Escape"}));
            EXPECT_TRUE(WaitGone(alert, 5000)) << x.WindowTree();
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_NE(TextOf(window).find("start.G65"), std::string::npos) << "the title stays";
    }
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard(), 0) << x.WindowTree() << Log();
}

TEST_F(DisplayTest, FileOpenOfADamaged60PublicationOpensAnUntitledCopy)
{
    const fs::path old = root / "files" / "older.lc6";
    fs::create_directories(old.parent_path());
    const CommandResult made =
        RunCommand({lc::testpaths::Program("lcstore"), "sample", "--layout", "60", "--damaged",
                    old.string()},
                   {}, 20000);
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const std::string bytes = ReadAll(old);
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"ctrl+o"}));
    const ::Window open = x.WaitForWindow("^출판물 열기$", 10000);
    ASSERT_NE(open, 0u) << "Ctrl+O did not show the open dialog\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(open));
    ASSERT_TRUE(Type(old.string()));
    ASSERT_TRUE(Keys({"Return"}));
    const ::Window alert = WaitForText("6685", 20000);
    ASSERT_NE(alert, 0u) << "no conversion alert\n" << x.WindowTree() << Log();
    KeepScreenshot(alert, "converted-publication-alert.png");
    ASSERT_TRUE(PointAt(alert));
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitGone(alert, 5000)) << x.WindowTree();
    // The publication window, a child of the main window, is named in what the main window
    // publishes: untitled, not by the old file.
    const bool untitled = WaitUntil(
        10000, [&] { return TextOf(window).find("제목 없음-") != std::string::npos; });
    const std::string said = TextOf(window);
    EXPECT_TRUE(untitled) << "no untitled publication window; the main window says:\n"
                          << said << x.WindowTree() << Log();
    EXPECT_EQ(said.find("older.lc6"), std::string::npos) << said;
    KeepScreenshot(window, "converted-publication.png");
    EXPECT_EQ(WaitForText("6685", 1000), 0u) << "the alert came twice\n" << x.WindowTree();
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard("n"), 0) << x.WindowTree() << Log();
    EXPECT_TRUE(ReadAll(old) == bytes) << "the 6.0 file was changed";
}

}  // namespace

namespace {

// File > Open of a damaged publication of the 5.x layout: converted through the 6.0 layout,
// the conversion's alert comes once (the first of the pass's errors) and Esc closes it, the
// publication opens as an untitled copy, and the old file is left byte for byte as it was.
TEST_F(DisplayTest, FileOpenOfADamaged5xPublicationOpensAnUntitledCopy)
{
    const fs::path old = root / "files" / "older.lc5";
    fs::create_directories(old.parent_path());
    const CommandResult made =
        RunCommand({lc::testpaths::Program("lcstore"), "sample", "--layout", "5x", "--damaged",
                    old.string()},
                   {}, 20000);
    ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
    const std::string bytes = ReadAll(old);
    const ::Window window = StartOnDisplay();
    ASSERT_NE(window, 0u) << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(window));
    ASSERT_TRUE(Keys({"ctrl+o"}));
    const ::Window open = x.WaitForWindow("^출판물 열기$", 10000);
    ASSERT_NE(open, 0u) << "Ctrl+O did not show the open dialog\n" << x.WindowTree() << Log();
    ASSERT_TRUE(PointAt(open));
    ASSERT_TRUE(Type(old.string()));
    ASSERT_TRUE(Keys({"Return"}));
    const ::Window alert = WaitForText("6685", 20000);
    ASSERT_NE(alert, 0u) << "no conversion alert\n" << x.WindowTree() << Log();
    KeepScreenshot(alert, "converted-5x-publication-alert.png");
    ASSERT_TRUE(PointAt(alert));
    ASSERT_TRUE(Keys({"Escape"}));
    EXPECT_TRUE(WaitGone(alert, 5000)) << x.WindowTree();
    const bool untitled = WaitUntil(
        10000, [&] { return TextOf(window).find("제목 없음-") != std::string::npos; });
    const std::string said = TextOf(window);
    EXPECT_TRUE(untitled) << "no untitled publication window; the main window says:\n"
                          << said << x.WindowTree() << Log();
    EXPECT_EQ(said.find("older.lc5"), std::string::npos) << said;
    KeepScreenshot(window, "converted-5x-publication.png");
    EXPECT_EQ(WaitForText("6685", 1000), 0u) << "the alert came twice\n" << x.WindowTree();
    ASSERT_TRUE(PointAt(window));
    EXPECT_EQ(ExitFromTheKeyboard("n"), 0) << x.WindowTree() << Log();
    EXPECT_TRUE(ReadAll(old) == bytes) << "the 5.x file was changed";
}

}  // namespace
