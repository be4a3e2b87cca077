// What the effect tests share: images made and read pixel by pixel, the mirrored edges that the
// plain models read past the border with, window models over whole images, the levels and HSV
// formulas as they are stated, the run options of two colours, comparisons that name the first
// pixel that differs, and a place to keep outputs for looking at. The filters' random generator
// is platform/crt's (CrtSrand, CrtRand): this program links the one shared copy that every
// filter library loaded into it draws from, so a test seeds it and a model replays it.
//
//   const Image input = BlankImage(40, 30, 3);
//   const EffectRun run = RunEffect("strumvel", input, {"Pncl=4"}, WithColours(fg, bg));
//   EXPECT_RAN(run);
//   EXPECT_SAME_IMAGE(run.output, MeanImage(input, 3, 3));
#pragma once

#include "platform/filterhost/HostTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lc::effects::testing {

using lc::filterhost::RunOptions;
using lc::filterhost::testing::EffectRun;
using lc::filterhost::testing::MakeImage;
using lc::filterhost::testing::RunEffect;
using lc::filterhost::testing::SolidImage;
using lc::image::Image;
using lc::image::PixelMode;

// ---- images -------------------------------------------------------------------------------------

// Zero bytes; one plane is Grey, three are Rgb.
Image BlankImage(int width, int height, int planes);

inline std::uint8_t& At(Image& image, int x, int y, int plane = 0)
{
    return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.planes + plane];
}
inline std::uint8_t At(const Image& image, int x, int y, int plane = 0)
{
    return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.planes + plane];
}

// An index past either end reflected about the edge pixel, which is not repeated: -1 is 1 and
// n is n - 2. Each end reflects once.
int Mirror(int i, int n);

// floor(v + 0.5).
int RoundHalfUp(double v);

// The (r + g + b + 2) / 3 grey and the largest channel of an RGB image; a one-plane image is
// returned as it is.
Image GreyOf(const Image& in);
Image MaxChannelOf(const Image& in);

// The width x height pixels from (left, top), every plane.
Image CropImage(const Image& in, int left, int top, int width, int height);

// Every byte equals `value`; every pixel's plane p equals perPlane[p].
bool AllBytesAre(const Image& image, std::uint8_t value);
bool IsSolid(const Image& image, const std::vector<int>& perPlane);

// ---- window models ------------------------------------------------------------------------------
// The rows x cols window of (x, y) covers rows y - (rows - 1) / 2 ... y + rows / 2 and columns
// x - cols / 2 ... x - cols / 2 + cols - 1 (even windows reach one further down and one further
// left), mirrored at the edges; each plane on its own.

Image WindowedImage(const Image& in, int rows, int cols,
                    const std::function<int(std::vector<int>&)>& reduce);
// The rank-th smallest value (1-based, held to the window's size) of every window.
Image RankImage(const Image& in, int rows, int cols, int rank);
// The integer mean of every window.
Image MeanImage(const Image& in, int rows, int cols);

// The levels table that cuts `dark` per cent of the pixels to 0 and `light` per cent to 255 (the
// percentages through a single-precision 0.01, as the effects compute them).
std::vector<int> AutoLevels(const Image& plane, double dark, double light);

// ---- colours ------------------------------------------------------------------------------------

// The HSV conversions as their formulas state them, in place on three values, integer division
// toward zero.
void RgbToHsv(std::uint8_t* px);
void HsvToRgb(std::uint8_t* px);
void RgbToHsv(int* px);
void HsvToRgb(int* px);

// Run options with these foreground and background colours.
RunOptions WithColours(const std::uint8_t foreground[3], const std::uint8_t background[3]);

// ---- runs against models ------------------------------------------------------------------------

// KEY=VALUE settings of three integer values, in the order of the names.
std::vector<std::string> SettingKeys(const std::array<const char*, 3>& names,
                                     const std::array<int, 3>& values);

// One run of an effect of three settings, the values in the order of its keys.
struct ModelCase {
    PixelMode mode;
    std::array<int, 3> values;
    const char* what;
};
using ModelInput = std::function<Image(std::size_t caseIndex, PixelMode mode)>;
using Model = std::function<Image(const Image& input, const std::array<int, 3>& values)>;

// Runs every case through the host over input(index, mode) with `options` and expects the
// output of model(input, values), byte for byte.
void ExpectModelCases(const char* effect, const std::array<const char*, 3>& keys,
                      const std::vector<ModelCase>& cases, const ModelInput& input,
                      const Model& model, const RunOptions& options = {});

// ---- comparing and keeping ----------------------------------------------------------------------

// FNV-1a over the pixels.
std::uint64_t Checksum(const Image& image);

// "" when the images are equal, else the first difference: the sizes, or "x,y plane p: got g,
// want w".
std::string FirstDifference(const Image& got, const Image& want);

#define EXPECT_SAME_IMAGE(got, want) \
    EXPECT_EQ(::lc::effects::testing::FirstDifference((got), (want)), "")

// The run reached the filter, which succeeded and showed no message.
#define EXPECT_RAN(run)                                        \
    do {                                                       \
        ASSERT_EQ((run).hostError, lc::kNoErr) << (run).error; \
        ASSERT_EQ((run).result, 0);                            \
        ASSERT_TRUE((run).messages.empty());                   \
    } while (false)

// Writes `image` as ${LC_BUILD_DIR}/test-output/<name>.png for looking at; nothing without the
// build folder, and a failure to write is no test's failure.
void KeepForLooking(const std::string& name, const Image& image);

}  // namespace lc::effects::testing
