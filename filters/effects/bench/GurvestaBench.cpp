// Throughput of the embossed paper effect on a 4000 x 3000 image, driven through the host the
// way an image editor drives it (one row in and one row out per call), at its default settings.
// Reports megapixels per second. The image comes from the PNG named by LC_BENCH_IMAGE (so that
// devtools/bench-gurvesta.sh can time another tool on the same file), else it is generated;
// the library is found under LC_BUILD_DIR.
#include "platform/filterhost/FilterHost.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/image/ImageFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Smooth shapes with fine detail, so that both paper levels and their edges occur.
lc::image::Image GeneratedImage(lc::image::PixelMode mode)
{
    lc::image::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.mode = mode;
    image.planes = mode == lc::image::PixelMode::Rgb ? 3 : 1;
    image.pixels.resize(static_cast<size_t>(kWidth) * kHeight * image.planes);
    size_t at = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t p = 0; p < image.planes; ++p) {
                const double v = 128 + 80 * std::sin(x * 0.004 + p) * std::cos(y * 0.005) +
                                 40 * std::sin((x + y) * 0.05 + 2 * p);
                image.pixels[at++] =
                    static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
            }
    return image;
}

const lc::image::Image& BenchImage(lc::image::PixelMode mode)
{
    static lc::image::Image rgb;
    static lc::image::Image grey;
    lc::image::Image& image = mode == lc::image::PixelMode::Rgb ? rgb : grey;
    if (!image.pixels.empty())
        return image;
    if (const char* path = std::getenv("LC_BENCH_IMAGE");
        path && mode == lc::image::PixelMode::Rgb &&
        lc::image::ReadImageFile(path, {}, &image) == lc::kNoErr &&
        image.mode == lc::image::PixelMode::Rgb)
        return image;
    image = GeneratedImage(mode);
    return image;
}

void RunGurvesta(benchmark::State& state, lc::image::PixelMode mode)
{
    std::unique_ptr<lc::filterhost::FilterLibrary> library;
    std::string why;
    const std::string path = lc::filterhost::testing::FilterLibraryPath("gurvesta");
    if (lc::filterhost::FilterLibrary::Open(path, &library, &why) != lc::kNoErr) {
        state.SkipWithError(("cannot open " + path + ": " + why).c_str());
        return;
    }
    const lc::image::Image& input = BenchImage(mode);
    lc::filterhost::RunOptions options;
    lc::image::Image output;
    for (auto _ : state) {
        lc::filterhost::RunResult run;
        if (lc::filterhost::RunFilter(*library, input, options, &output, &run) != lc::kNoErr ||
            run.result != 0) {
            state.SkipWithError(("the run failed: " + run.error).c_str());
            return;
        }
        benchmark::DoNotOptimize(output.pixels.data());
    }
    const double megapixels = static_cast<double>(input.width) * input.height / 1e6;
    state.counters["MP/s"] =
        benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::to_string(input.width) + "x" + std::to_string(input.height));
}

void BM_GurvestaRgb(benchmark::State& state) { RunGurvesta(state, lc::image::PixelMode::Rgb); }
void BM_GurvestaGrey(benchmark::State& state) { RunGurvesta(state, lc::image::PixelMode::Grey); }

BENCHMARK(BM_GurvestaRgb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GurvestaGrey)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
