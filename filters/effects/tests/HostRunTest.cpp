// A real filter library driven by the host, as a user's image editor would drive it: the
// entry's refusals, the messages a user sees, and the files lcfilter writes as another
// program reads them.
#include "platform/filterhost/FilterHost.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/image/ImageFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using lc::filterhost::FilterLibrary;
using lc::filterhost::RunOptions;
using lc::filterhost::testing::EffectRun;
using lc::filterhost::testing::FilterLibraryPath;
using lc::filterhost::testing::MakeImage;
using lc::filterhost::testing::RunEffect;
using lc::image::Image;
using lc::image::PixelMode;

std::unique_ptr<FilterLibrary> OpenGurvesta()
{
    std::unique_ptr<FilterLibrary> library;
    std::string error;
    EXPECT_EQ(FilterLibrary::Open(FilterLibraryPath("gurvesta"), &library, &error), lc::kNoErr)
        << error;
    return library;
}

bool AnyMessageHolds(const EffectRun& run, const std::string& text)
{
    for (const std::string& line : run.messages)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(HostRun, SelectorsOutsideTheProtocolAreRefused)
{
    std::unique_ptr<FilterLibrary> library = OpenGurvesta();
    ASSERT_TRUE(library);
    const Image image = MakeImage(32, 32, PixelMode::Rgb);
    for (const std::int16_t selector : {std::int16_t{6}, std::int16_t{-1}, std::int16_t{200}}) {
        std::int16_t result = 0;
        ASSERT_EQ(lc::filterhost::CallSelector(*library, selector, image, RunOptions{}, &result),
                  lc::kNoErr);
        EXPECT_EQ(result, -30100) << selector;
    }
    // The refused calls created nothing: no parameter block exists yet.
    EXPECT_EQ(library->ParameterBlock(), nullptr);
}

// What a user is told (the filter's message texts, in the filters' code page) or the code the
// host reports itself.
struct Refusal {
    const char* name;
    PixelMode mode;
    std::int32_t width;
    std::int32_t height;
    bool sameColours;
    std::int16_t result;
    const char* message;  // part of the message box text; null when none is shown
};

TEST(HostRun, RefusalsGiveTheirResultsAndMessages)
{
    const Refusal cases[] = {
        {"CMYK image", PixelMode::Cmyk, 40, 40, false, -30101, nullptr},
        {"9 pixels wide", PixelMode::Rgb, 9, 100, false, 1, "太小"},
        {"9 pixels high", PixelMode::Grey, 100, 9, false, 1, "太小"},
        {"equal colours", PixelMode::Rgb, 40, 40, true, 1, "前景和背景色"},
        {"10 x 10 passes", PixelMode::Rgb, 10, 10, false, 0, nullptr},
    };
    for (const Refusal& c : cases) {
        RunOptions options;
        if (c.sameColours)
            for (int i = 0; i < 3; ++i)
                options.foreground[i] = options.background[i] = 128;
        const EffectRun run =
            RunEffect("gurvesta", MakeImage(c.width, c.height, c.mode), {}, options);
        ASSERT_EQ(run.hostError, lc::kNoErr) << c.name << ": " << run.error;
        EXPECT_EQ(run.result, c.result) << c.name;
        if (c.message)
            EXPECT_TRUE(AnyMessageHolds(run, c.message)) << c.name;
        else
            EXPECT_TRUE(run.messages.empty()) << c.name;
    }
}

// Single-precision constants are widened to double and the product truncated: the results
// differ from double constants, which the effects' tables depend on.
TEST(HostRun, SinglePrecisionConstantsAreTruncatedInDouble)
{
    EXPECT_EQ(static_cast<int>(std::floor(50 * static_cast<double>(5.1f))), 254);
    EXPECT_EQ(static_cast<int>(std::floor(128 * 200 * static_cast<double>(0.01f))), 255);
    EXPECT_EQ(static_cast<int>(std::floor(128 * 200 * 0.01)), 256);
}

std::string RunShell(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

// lcfilter's output files as ImageMagick reads them: the size of the input and its mode.
TEST(HostRun, LcfilterOutputIsReadBackByAnotherReader)
{
    const char* build = std::getenv("LC_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const std::string folder = std::string(build) + "/test-output/hostrun";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    struct Case {
        PixelMode mode;
        const char* colorspace;
    };
    for (const Case& c : {Case{PixelMode::Rgb, "sRGB"}, Case{PixelMode::Grey, "Gray"}}) {
        const std::string in = folder + "/in" + std::to_string(int(c.mode)) + ".png";
        const std::string out = folder + "/out" + std::to_string(int(c.mode)) + ".png";
        ASSERT_EQ(lc::image::WriteImageFile(in, MakeImage(61, 47, c.mode)), lc::kNoErr);
        const std::string lcfilter = std::string(build) + "/bin/lcfilter";
        const std::string command = "'" + lcfilter + "' run '" + FilterLibraryPath("gurvesta") +
                                    "' --in '" + in + "' --out '" + out +
                                    "' --set Grns=5 --seed 3 >/dev/null 2>&1; echo $?";
        ASSERT_EQ(RunShell(command), "0\n");
        EXPECT_EQ(RunShell("identify -format '%w %h %[colorspace] %z' '" + out + "'"),
                  std::string("61 47 ") + c.colorspace + " 8");
    }
}

}  // namespace
