// The page's drawn objects as the program shows them: the program started in a process of its
// own as its entry starts it (InstallProgramHooks), a new publication with a tinted box and a
// tinted ellipse, and a screenshot of its main window read back.
#include "app/AppServices.h"
#include "app/Application.h"
#include "app/ProgramHooks.h"
#include "app/StartupHooks.h"
#include "app/tests/StartupTestSupport.h"

#include "platform/colorengine/ColorEngine.h"
#include "platform/colorengine/tests/Transicc.h"
#include "platform/win/Clock.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/Paint.h"
#include "platform/win/Window.h"
#include "platform/win/tests/PngReader.h"
#include "store/NewOpen.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/services/ServiceRegistry.h"
#include "store/Segment.h"
#include "tools/ToolState.h"
#include "view/ViewTransform.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kBlackColor = 3;
constexpr std::uint8_t kFillSolid = 2;
constexpr std::uint32_t kWeightPerPoint = 20 * 64;
// Where a drawn object that cannot be drawn shows its placeholder: a grey box.
constexpr std::uint32_t kPlaceholderGrey = 0xC0C0C0;
constexpr std::uint32_t kPageWhite = 0xFFFFFF;

struct Shape {
    std::uint8_t kind;
    std::int16_t left, top, width, height;   // points from the page's top left corner
    std::uint32_t weight;                    // points
    std::uint16_t tint;                      // percent of black
};
// lcpub's sample: shape box 36 36 200 120 weight=2 fill=2 colour=3 tint=30, and an ellipse
// below it with weight=1 and tint=60.
constexpr Shape kBox{kSegKindBox, 36, 36, 200, 120, 2, 30};
constexpr Shape kEllipse{kSegKindEllipse, 36, 186, 200, 120, 1, 60};

// A tint of black on white paper, as 0x00RRGGBB: the black ink at that percentage through the
// default CMYK profile to the screen, as the colour library's own calculator (transicc)
// converts it. 0 when transicc cannot be run.
std::uint32_t GreyOfTint(std::uint16_t tint)
{
    const auto rgb = lc::cmstest::Transicc(CEDefaultCmykProfilePath(), "*sRGB",
                                           {{0, 0, 0, static_cast<double>(tint)}});
    if (rgb.size() != 1)
        return 0;
    std::uint32_t out = 0;
    for (double v : rgb[0])
        out = out << 8 | static_cast<std::uint32_t>(std::lround(v));
    return out;
}

lc::ErrCode AddShape(const Shape& shape, ShortRect* device)
{
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    const DocumentState& state = CurrentPub();
    const ShortRect page =
        state.leftPageAbsent == 0 ? state.settings.leftPage : state.settings.rightPage;
    const auto twips = [](std::int16_t points) { return static_cast<std::int16_t>(points * 20); };
    const ShortRect bounds(static_cast<std::int16_t>(page.left + twips(shape.left)),
                           static_cast<std::int16_t>(page.top + twips(shape.top)),
                           static_cast<std::int16_t>(page.left + twips(shape.left + shape.width)),
                           static_cast<std::int16_t>(page.top + twips(shape.top + shape.height)));
    SEGMENT* seg = nullptr;
    if (lc::ErrCode err = NewSegmentRecord(&ctx, 0, shape.kind, &bounds, &seg); err != lc::kNoErr)
        return err;
    seg->attr4 = kBlackColor;
    seg->attr224 = shape.tint;
    seg->box.fill = kFillSolid;
    seg->box.strokeWeight = shape.weight * kWeightPerPoint;
    seg->box.attr40 = kBlackColor;
    lc::ErrCode err = MarkListDirty(ctx.pageObjects);
    if (lc::ErrCode unlock = UnlockListRecord(ctx.pageObjects); err == lc::kNoErr)
        err = unlock;
    PageRectToDevice(&bounds, device);
    return err;
}

// A rectangle of the publication window's client area in the main window's screenshot.
RECT InMainWindow(HWND pubWindow, const ShortRect& device)
{
    POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
    MapWindowPoints(pubWindow, 0, corners, 2);
    RECT main{};
    GetWindowRect(g_mainWindowHandle, &main);
    return RECT{corners[0].x - main.left, corners[0].y - main.top, corners[1].x - main.left,
                corners[1].y - main.top};
}

// The child: the program as its entry starts it; once its main window waits for input, a new
// one-page publication gets the box and the ellipse, the clock moves on as a user's pause would,
// and the main window is saved to `png`, the two objects' rectangles in it to `rects`. The
// process ends there (exit 0), or with 2 when a step fails and 3 when the program ended first.
[[noreturn]] void ShowShapesAndShoot(const fs::path& png, const fs::path& rects)
{
    // Nothing of what ran in the test process before is kept.
    lc::win::ResetWindowManager();
    UnregisterAllServices();
    ResetStartupHooks();
    SetAppServiceHooks(AppServiceHooks{});
    InstallProgramHooks({});
    lc::win::SetIdleDriver([png, rects] {
        static int turn = 0;
        ProgramIdleTurn();
        if (!g_mainWindowHandle)
            return false;
        switch (turn++) {
        case 0: {
            std::ofstream out(rects);
            ShortRect box{};
            ShortRect ellipse{};
            if (lc::ErrCode err = NewPub(&CurrentToolState(), 0, 1); err != lc::kNoErr) {
                std::fprintf(stderr, "the new publication failed: %d\n", err);
                _exit(2);
            }
            lc::ErrCode err = AddShape(kBox, &box);
            if (err == lc::kNoErr)
                err = AddShape(kEllipse, &ellipse);
            if (err != lc::kNoErr) {
                std::fprintf(stderr, "a shape cannot be added: %d\n", err);
                _exit(2);
            }
            const HWND window = CurrentPub().windowParts.window;
            for (const RECT& r : {InMainWindow(window, box), InMainWindow(window, ellipse)})
                out << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
            InvalidateRect(window, nullptr, TRUE);
            return true;
        }
        case 1:
            lc::win::AdvanceClock(500);
            return true;
        default:
            _exit(lc::win::SaveWindowPng(g_mainWindowHandle, png.c_str()) == lc::kNoErr ? 0 : 2);
        }
    });
    RunProgram(0, 0, "", SW_SHOWDEFAULT);
    _exit(3);
}

class PageShapesProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_settings.Folder();
        fs::create_directories(m_root / "run");
        ::chmod((m_root / "run").c_str(), 0700);
    }

    // Runs the child; its exit code, -1 when it did not end within 30 s (it is then killed).
    int RunChild(const fs::path& png, const fs::path& rects)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("XDG_RUNTIME_DIR", (m_root / "run").c_str(), 1);
            ShowShapesAndShoot(png, rects);
        }
        if (child < 0)
            return -1;
        int status = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    StartupSettings m_settings;
    fs::path m_root;
};

std::string Hex(std::uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

// Within 3 levels on each channel: the tint rounded to the device.
bool NearGrey(std::uint32_t got, std::uint32_t wanted)
{
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((got >> shift) & 0xFF);
        const int b = static_cast<int>((wanted >> shift) & 0xFF);
        if (std::abs(a - b) > 3)
            return false;
    }
    return true;
}

// Both objects are drawn by the graphics engine in their own shapes and tints: not the
// placeholders (grey boxes) shown when the program has no engine session.
TEST_F(PageShapesProgramTest, TheBoxAndTheEllipseAreDrawnInTheirShapesAndTints)
{
    const fs::path png = m_root / "shapes.png";
    const fs::path rects = m_root / "shapes.rects";
    ASSERT_EQ(RunChild(png, rects), 0) << "2: a step failed, 3: the program ended first";
    lc::win::testing::PngImage shot;
    ASSERT_TRUE(lc::win::testing::ReadPng(png.string(), &shot));
    std::ifstream in(rects);
    RECT box{};
    RECT ellipse{};
    ASSERT_TRUE(in >> box.left >> box.top >> box.right >> box.bottom >> ellipse.left >>
                ellipse.top >> ellipse.right >> ellipse.bottom);
    for (const RECT& r : {box, ellipse}) {
        ASSERT_GT(r.right - r.left, 40);
        ASSERT_GT(r.bottom - r.top, 20);
        ASSERT_GE(r.left, 0);
        ASSERT_GE(r.top, 0);
        ASSERT_LE(r.right, shot.width);
        ASSERT_LE(r.bottom, shot.height);
    }

    // Points a tenth of the width and height in from each corner lie outside the ellipse
    // ((0.8)^2 + (0.8)^2 > 1) and inside the box.
    struct Spot {
        const char* what;
        const RECT* in;
        int x10, y10;   // tenths across and down the rectangle
        std::uint32_t expected;
    };
    if (!lc::cmstest::HaveTransicc())
        GTEST_SKIP() << "transicc (liblcms2-utils) is not installed";
    const std::uint32_t boxGrey = GreyOfTint(kBox.tint);
    const std::uint32_t ellipseGrey = GreyOfTint(kEllipse.tint);
    const Spot spots[] = {
        {"box centre", &box, 5, 5, boxGrey},
        {"box top left", &box, 1, 1, boxGrey},
        {"box bottom right", &box, 9, 9, boxGrey},
        {"ellipse centre", &ellipse, 5, 5, ellipseGrey},
        {"ellipse top middle", &ellipse, 5, 1, ellipseGrey},
        {"ellipse left middle", &ellipse, 1, 5, ellipseGrey},
        {"ellipse top left", &ellipse, 1, 1, kPageWhite},
        {"ellipse top right", &ellipse, 9, 1, kPageWhite},
        {"ellipse bottom left", &ellipse, 1, 9, kPageWhite},
        {"ellipse bottom right", &ellipse, 9, 9, kPageWhite},
    };
    for (const Spot& spot : spots) {
        const RECT& r = *spot.in;
        const int x = r.left + (r.right - r.left) * spot.x10 / 10;
        const int y = r.top + (r.bottom - r.top) * spot.y10 / 10;
        const std::uint32_t got = shot.Rgb(x, y);
        // The 30 % tint is near the placeholder's grey: a placeholder must not pass for it.
        if (spot.expected != kPageWhite) {
            EXPECT_NE(got, kPlaceholderGrey) << spot.what;
        }
        EXPECT_TRUE(NearGrey(got, spot.expected))
            << spot.what << " at (" << x << ", " << y << "): " << Hex(got) << ", expected "
            << Hex(spot.expected) << (got == kPlaceholderGrey ? " (a placeholder's grey)" : "");
    }
}

}  // namespace
