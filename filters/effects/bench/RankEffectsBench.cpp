// Throughput of the rank and median painting effects on a 4000 x 3000 image, driven through the
// host the way an image editor drives it (one row in and one row out per call), in megapixels per
// second: each effect at its defaults on RGB, and settings that match another tool's operators
// window for window: a 5 x 5 median, and a 7 x 7 most-frequent-value paint, on RGB and on grey
// (where the paint is nothing but its mode filter). The images come from the PNGs named by
// LC_BENCH_IMAGE and LC_BENCH_GREY_IMAGE (so that devtools/bench-rank-effects.sh can time another
// tool on the same files), else they are generated; the libraries are found under LC_BUILD_DIR.
#include "platform/filterhost/FilterHost.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/image/ImageFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

// Smooth shapes with fine detail and a little noise, so that the windows see both flat runs and
// edges.
lc::image::Image GeneratedImage()
{
    lc::image::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.mode = lc::image::PixelMode::Rgb;
    image.planes = 3;
    image.pixels.resize(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t state = 7;
    size_t at = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                state = state * 1103515245u + 12345u;
                const double v = 128 + 80 * std::sin(x * 0.004 + p) * std::cos(y * 0.005) +
                                 30 * std::sin((x + y) * 0.05 + 2 * p) +
                                 static_cast<int>((state >> 16) % 17) - 8;
                image.pixels[at++] =
                    static_cast<uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
            }
    return image;
}

const lc::image::Image& BenchImage(lc::image::PixelMode mode)
{
    static lc::image::Image rgb;
    static lc::image::Image grey;
    const bool wantRgb = mode == lc::image::PixelMode::Rgb;
    lc::image::Image& image = wantRgb ? rgb : grey;
    if (!image.pixels.empty())
        return image;
    if (const char* path = std::getenv(wantRgb ? "LC_BENCH_IMAGE" : "LC_BENCH_GREY_IMAGE");
        path && lc::image::ReadImageFile(path, {}, &image) == lc::kNoErr && image.mode == mode)
        return image;
    image = GeneratedImage();
    if (!wantRgb) {
        lc::image::Image colour = image;
        image.mode = lc::image::PixelMode::Grey;
        image.planes = 1;
        image.pixels.resize(colour.pixels.size() / 3);
        for (size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = static_cast<uint8_t>(
                (colour.pixels[3 * i] + colour.pixels[3 * i + 1] + colour.pixels[3 * i + 2] + 2) /
                3);
    }
    return image;
}

void RunEffect(benchmark::State& state, lc::image::PixelMode mode, const char* name,
               std::vector<std::string> settings)
{
    std::unique_ptr<lc::filterhost::FilterLibrary> library;
    std::string why;
    const std::string path = lc::filterhost::testing::FilterLibraryPath(name);
    if (lc::filterhost::FilterLibrary::Open(path, &library, &why) != lc::kNoErr) {
        state.SkipWithError(("cannot open " + path + ": " + why).c_str());
        return;
    }
    lc::filterhost::RunOptions options;
    if (!settings.empty()) {
        options.hasPlayback = true;
        if (lc::filterhost::AddSettings(library->Aete(), settings, &options.playback, &why) !=
            lc::kNoErr) {
            state.SkipWithError(("bad settings: " + why).c_str());
            return;
        }
    }
    const lc::image::Image& input = BenchImage(mode);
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

#define LC_EFFECT_BENCH(Name, mode, library, ...)                                               \
    void BM_##Name(benchmark::State& state)                                                       \
    {                                                                                             \
        RunEffect(state, lc::image::PixelMode::mode, library, {__VA_ARGS__});                     \
    }                                                                                             \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2)

LC_EFFECT_BENCH(SelkanoDefaults, Rgb, "selkano");
LC_EFFECT_BENCH(ZolvimeDefaults, Rgb, "zolvime");
LC_EFFECT_BENCH(SabruntDefaults, Rgb, "sabrunt");
LC_EFFECT_BENCH(IvorundDefaults, Rgb, "ivorund");
LC_EFFECT_BENCH(NostivaDefaults, Rgb, "nostiva");
LC_EFFECT_BENCH(HalvimoDefaults, Rgb, "halvimo");
LC_EFFECT_BENCH(KarudelDefaults, Rgb, "karudel");
LC_EFFECT_BENCH(KolvestDefaults, Rgb, "kolvest");
// A 5 x 5 median per channel with nothing added (edge gain 0 over a 2 x 2 range), and one pass
// of the 7 x 7 most frequent value with no softening.
LC_EFFECT_BENCH(Median5x5, Rgb, "zolvime", "EdgW=1", "EdgB=25", "Smth=5");
LC_EFFECT_BENCH(Paint7x7, Rgb, "ivorund", "StrS=7", "StDt=3", "Sftn=0");
LC_EFFECT_BENCH(Paint7x7Grey, Grey, "ivorund", "StrS=7", "StDt=3", "Sftn=0");

}  // namespace
