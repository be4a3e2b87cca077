// lcfilter run ... --dialog on a private X server, worked as a person would: the parameters
// dialog shows, a slider dragged with the mouse changes the live preview, digits typed reach a
// number field, and Return runs the effect with the values picked; the output equals a run
// without the dialog given the same values.
#include "devtools/lcfilter/LcFilter.h"

#include "filters/shell/ParametersDialog.h"
#include "filters/shell/Slider.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/filterhost/Descriptor.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/image/ImageFile.h"
#include "platform/win/Dialog.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Messages.h"
#include "platform/win/ModalResponder.h"
#include "platform/win/Window.h"
#include "platform/win/tests/XvfbSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lc::win::testing::CommandResult;
using lc::win::testing::XvfbSession;

constexpr const char* kTitle = "浮雕纸张";  // the dialog of the embossed paper effect

// Where the dialog's parts are, relative to its window's top-left corner, as the dialog lays
// itself out (the same code lays it out on the display).
struct Layout {
    SIZE window{};
    RECT preview{};
    RECT slider2{};
    int thumb2 = 0;  // the thumb's centre along slider 2
    int value2 = 0;  // the value slider 2 starts at
    RECT edit2{};
    RECT edit1{};
    RECT cancel{};
};

lc::image::Image Source()
{
    return lc::filterhost::testing::MakeImage(160, 120, lc::image::PixelMode::Rgb);
}

RECT Relative(HWND dialog, int id)
{
    RECT dialogRect{}, item{};
    GetWindowRect(dialog, &dialogRect);
    GetWindowRect(GetDlgItem(dialog, id), &item);
    return RECT{item.left - dialogRect.left, item.top - dialogRect.top,
                item.right - dialogRect.left, item.bottom - dialogRect.top};
}

Layout HeadlessLayout()
{
    Layout layout;
    lc::win::ResetModalResponders();
    lc::win::PushModalResponder(lc::win::ModalKind::Dialog, [&](const lc::win::ModalCall& call) -> LRESULT {
        const HWND dialog = call.owner;
        RECT rect{};
        GetWindowRect(dialog, &rect);
        layout.window = SIZE{rect.right - rect.left, rect.bottom - rect.top};
        layout.preview = Relative(dialog, lc::shell::kIdPreview);
        layout.slider2 = Relative(dialog, lc::shell::kIdSlider2);
        layout.edit1 = Relative(dialog, lc::shell::kIdEdit1);
        layout.edit2 = Relative(dialog, lc::shell::kIdEdit2);
        layout.value2 = static_cast<int>(GetDlgItemInt(dialog, lc::shell::kIdEdit2, nullptr, TRUE));
        layout.cancel = Relative(dialog, lc::shell::kIdCancel);
        layout.thumb2 = static_cast<int>(SendDlgItemMessageA(dialog, lc::shell::kIdSlider2,
                                                             lc::shell::kSliderGetPosition, 1, 0));
        return static_cast<LRESULT>(IDCANCEL);
    });
    lc::filterhost::RunOptions options;
    options.showDialog = true;
    lc::filterhost::testing::RunEffect("gurvesta", Source(), {}, options);
    return layout;
}

std::string Geometry(const RECT& r)
{
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
           std::to_string(r.left) + "+" + std::to_string(r.top);
}

// The raw RGB bytes of `area` of a PNG, through ImageMagick.
std::string AreaBytes(const std::string& png, const RECT& area)
{
    return lc::win::testing::RunCommand({"convert", png, "-crop", Geometry(area), "+repage", "rgb:-"},
                                        {}, 10000)
        .output;
}

// True when every pixel of raw RGB bytes has the same colour (or there are none).
bool Plain(const std::string& rgb)
{
    for (std::size_t i = 3; i + 2 < rgb.size(); i += 3)
        if (rgb.compare(i, 3, rgb, 0, 3) != 0)
            return false;
    return true;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int Recorded(const lc::filterhost::Descriptor& values, const char (&key)[5])
{
    const auto* item = values.Find(lc::filter::FourCc(key));
    return item != nullptr ? item->integer : -1;
}

class DialogDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        LC_SKIP_WITHOUT_XVFB();
        std::string why;
        ASSERT_TRUE(x.Start(&why)) << why;
        folder = fs::temp_directory_path() / ("lcfilter-display-" + std::to_string(getpid()));
        fs::create_directories(folder);
        input = (folder / "in.png").string();
        ASSERT_EQ(lc::image::WriteImageFile(input, Source()), lc::kNoErr);
    }
    void TearDown() override
    {
        if (program > 0) {
            kill(program, SIGKILL);
            lc::win::testing::WaitForExit(program, 3000);
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // xdotool, with the reason in the failure.
    void Do(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        const CommandResult done = x.Run(args);
        ASSERT_EQ(done.exitCode, 0) << args[1] << ": " << done.errors;
    }

    XvfbSession x;
    fs::path folder;
    std::string input;
    pid_t program = -1;
};

TEST_F(DialogDisplay, DigitsTypedAndReturnRunWithThePickedValues)
{
    const Layout layout = HeadlessLayout();
    ASSERT_GT(layout.window.cx, 0) << "the dialog did not open headless";
    const std::string output = (folder / "out.png").string();
    const fs::path record = folder / "values.json";
    const std::string log = (folder / "lcfilter.log").string();
    program = x.Spawn(
        {lc::testpaths::Program("lcfilter"), "run", lc::testpaths::FilterLibrary("gurvesta"),
         "--in", input, "--out", output, "--record", record.string(), "--seed", "1", "--dialog"},
        {}, log);
    ASSERT_GT(program, 0);
    const unsigned long window = x.WaitForWindow(kTitle, 10000);
    ASSERT_NE(window, 0u) << "no dialog on the display:\n" << x.WindowTree() << ReadText(log);
    const std::string id = std::to_string(window);

    // The X window has the dialog's size and its title.
    const std::string info = x.Run({"xwininfo", "-id", id}).output;
    EXPECT_NE(info.find("Width: " + std::to_string(layout.window.cx)), std::string::npos) << info;
    EXPECT_NE(info.find("Height: " + std::to_string(layout.window.cy)), std::string::npos) << info;

    // Digits typed into the first number field, then Tab away, then Return for OK.
    const RECT& edit = layout.edit1;
    Do({"mousemove", "--window", id, std::to_string((edit.left + edit.right) / 2),
        std::to_string((edit.top + edit.bottom) / 2)});
    Do({"click", "1"});
    Do({"key", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    Do({"type", "37"});
    Do({"key", "Tab"});
    Do({"key", "Return"});

    const int code = lc::win::testing::WaitForExit(program, 20000);
    program = code == -2 ? program : -1;
    ASSERT_EQ(code, 0) << ReadText(log);
    ASSERT_TRUE(fs::exists(output)) << ReadText(log);

    lc::filterhost::Descriptor values;
    ASSERT_EQ(lc::filterhost::DescriptorFromJson(ReadText(record), &values), lc::kNoErr);
    const int relief = Recorded(values, "ImgB");
    const int grain = Recorded(values, "Grns");
    const int light = Recorded(values, "Rlf ");
    EXPECT_EQ(relief, 37) << "the typed digits";

    // The same values without the dialog give the same image.
    const std::string headless = (folder / "headless.png").string();
    std::ostringstream out, err;
    ASSERT_EQ(lc::lcfilter::RunCommand(
                  {"run", lc::testpaths::FilterLibrary("gurvesta"), "--in", input, "--out",
                   headless, "--seed", "1", "--set", "ImgB=" + std::to_string(relief), "--set",
                   "Grns=" + std::to_string(grain), "--set", "Rlf=" + std::to_string(light)},
                  out, err),
              lc::lcfilter::kExitOk)
        << err.str();
    lc::image::Image shown, expected;
    ASSERT_EQ(lc::image::ReadImageFile(output, {}, &shown), lc::kNoErr);
    ASSERT_EQ(lc::image::ReadImageFile(headless, {}, &expected), lc::kNoErr);
    EXPECT_EQ(shown.width, expected.width);
    EXPECT_EQ(shown.height, expected.height);
    EXPECT_TRUE(shown.pixels == expected.pixels) << "the dialog's run differs from the --set run";
}

// A slider dragged with the mouse moves its value: the thumb and the number field beside it
// follow on the display, the preview shows the new value, and OK runs with the dragged value.
TEST_F(DialogDisplay, ADraggedSliderSetsTheValueOkRunsWith)
{
    const Layout layout = HeadlessLayout();
    ASSERT_GT(layout.window.cx, 0) << "the dialog did not open headless";
    const std::string log = (folder / "lcfilter.log").string();
    const fs::path record = folder / "values.json";
    program = x.Spawn({lc::testpaths::Program("lcfilter"), "run",
                       lc::testpaths::FilterLibrary("gurvesta"), "--in", input, "--out",
                       (folder / "out.png").string(), "--record", record.string(), "--dialog"},
                      {}, log);
    ASSERT_GT(program, 0);
    const unsigned long window = x.WaitForWindow(kTitle, 10000);
    ASSERT_NE(window, 0u) << "no dialog on the display:\n" << x.WindowTree() << ReadText(log);
    const std::string id = std::to_string(window);
    // The preview is drawn once the filter has run over the shown part: wait for a picture in
    // it, not a plain fill, so that the later comparison sees a change of the picture.
    const std::string before = (folder / "before.png").string();
    const bool drawn = lc::win::testing::WaitUntil(5000, [&] {
        return x.Screenshot(before, window) && !Plain(AreaBytes(before, layout.preview));
    });
    ASSERT_TRUE(drawn) << "no picture in the preview\n" << ReadText(log);
    const std::string sliderBefore = AreaBytes(before, layout.slider2);
    const std::string fieldBefore = AreaBytes(before, layout.edit2);
    const std::string previewBefore = AreaBytes(before, layout.preview);
    ASSERT_FALSE(sliderBefore.empty());
    ASSERT_FALSE(previewBefore.empty());

    // Drag the thumb of the second slider well to the right.
    const int y = (layout.slider2.top + layout.slider2.bottom) / 2;
    const int from = layout.slider2.left + layout.thumb2;
    const int to = std::min<int>(from + 40, layout.slider2.right - 8);
    Do({"mousemove", "--window", id, std::to_string(from), std::to_string(y)});
    Do({"mousedown", "1"});
    Do({"mousemove", "--window", id, std::to_string((from + to) / 2), std::to_string(y)});
    Do({"mousemove", "--window", id, std::to_string(to), std::to_string(y)});
    Do({"mouseup", "1"});

    // The thumb and the number field show the new value on the display, and the live preview
    // is drawn again with it.
    const std::string after = (folder / "after.png").string();
    const bool shown = lc::win::testing::WaitUntil(5000, [&] {
        return x.Screenshot(after, window) && AreaBytes(after, layout.slider2) != sliderBefore &&
               AreaBytes(after, layout.edit2) != fieldBefore;
    });
    EXPECT_TRUE(shown) << "the slider and its field did not change on the display\n" << ReadText(log);
    const bool previewed = lc::win::testing::WaitUntil(5000, [&] {
        return x.Screenshot(after, window) && AreaBytes(after, layout.preview) != previewBefore;
    });
    EXPECT_TRUE(previewed) << "the preview did not change on the display\n" << ReadText(log);

    Do({"key", "Return"});
    const int code = lc::win::testing::WaitForExit(program, 20000);
    program = code == -2 ? program : -1;
    ASSERT_EQ(code, 0) << ReadText(log);
    lc::filterhost::Descriptor values;
    ASSERT_EQ(lc::filterhost::DescriptorFromJson(ReadText(record), &values), lc::kNoErr);
    EXPECT_GT(Recorded(values, "Grns"), layout.value2) << "the dragged value";
}

TEST_F(DialogDisplay, EscapeOrCancelWritesNothing)
{
    const Layout layout = HeadlessLayout();
    ASSERT_GT(layout.window.cx, 0) << "the dialog did not open headless";
    const RECT& cancel = layout.cancel;
    const std::string cancelX = std::to_string((cancel.left + cancel.right) / 2);
    const std::string cancelY = std::to_string((cancel.top + cancel.bottom) / 2);
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> steps;  // xdotool commands; "W" is the window
    };
    const Case cases[] = {
        {"Escape", {{"mousemove", "--window", "W", "20", "40"}, {"key", "Escape"}}},
        {"Cancel", {{"mousemove", "--window", "W", cancelX, cancelY}, {"click", "1"}}},
    };
    for (const Case& c : cases) {
        const std::string output = (folder / (std::string("out-") + c.name + ".png")).string();
        const std::string log = (folder / (std::string(c.name) + ".log")).string();
        program = x.Spawn(
            {lc::testpaths::Program("lcfilter"), "run", lc::testpaths::FilterLibrary("gurvesta"),
             "--in", input, "--out", output, "--dialog"},
            {}, log);
        ASSERT_GT(program, 0);
        const unsigned long window = x.WaitForWindow(kTitle, 10000);
        ASSERT_NE(window, 0u) << c.name << ": no dialog\n" << ReadText(log);
        for (std::vector<std::string> step : c.steps) {
            for (std::string& arg : step)
                if (arg == "W")
                    arg = std::to_string(window);
            Do(step);
        }
        const int code = lc::win::testing::WaitForExit(program, 10000);
        program = code == -2 ? program : -1;
        ASSERT_EQ(code, lc::lcfilter::kExitFilterFailed) << c.name << "\n" << ReadText(log);
        EXPECT_FALSE(fs::exists(output)) << c.name;
    }
}

}  // namespace
