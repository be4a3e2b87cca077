// Running a filter library in a test in one line: an in-memory image in, the filter's result,
// the output image and the message boxes the filter showed out.
//
//   using namespace lc::filterhost::testing;
//   EffectRun run = RunEffect("gurvesta", MakeImage(64, 48, lc::image::PixelMode::Rgb),
//                             {"ImgB=0"});
//   EXPECT_EQ(run.result, 0);
//   EXPECT_TRUE(run.messages.empty());
//
// Message boxes are answered by platform/win's modal responders (queue answers with
// lc::win::PushModalAnswer before the run); without one a box is refused and only logged.
// A run sets the system code page to the filters' own (kFilterTextCodePage), as their host
// does, so that the logged texts read as written.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/filterhost/FilterHost.h"
#include "platform/image/ImageFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lc::filterhost::testing {

struct EffectRun {
    ErrCode hostError = kNoErr;  // loading, settings or the host stopped the run
    std::string error;           // why, when hostError is set
    std::int16_t result = 0;     // the filter's result
    lc::image::Image output;
    std::vector<std::string> messages;  // modal log lines of this run (message boxes shown)
    RunResult run;                      // selectors, recorded values, colours...
};

// ${LC_BUILD_DIR}/filters/lib<name>.so (the build's filter folder).
std::string FilterLibraryPath(const std::string& name);

// Loads `library` (a path when it holds a '/', else a filter name of the build), adds the
// KEY=VALUE settings to options' played-back values and runs it over `input`.
EffectRun RunEffect(const std::string& library, const lc::image::Image& input,
                    const std::vector<std::string>& settings = {}, RunOptions options = {});
// The same with a library already open (its parameter block carries over between runs).
EffectRun RunEffect(FilterLibrary& library, const lc::image::Image& input,
                    const std::vector<std::string>& settings = {}, RunOptions options = {});

// A width x height image of `mode` with a fixed pattern that differs in every plane, row and
// column: byte = (x * 7 + y * 13 + plane * 61) mod 256.
lc::image::Image MakeImage(std::int32_t width, std::int32_t height, lc::image::PixelMode mode);
// An image of one value in every byte.
lc::image::Image SolidImage(std::int32_t width, std::int32_t height, lc::image::PixelMode mode,
                            std::uint8_t value);

}  // namespace lc::filterhost::testing
