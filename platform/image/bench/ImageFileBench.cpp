// What a user waits for when a filter's result is saved or its source opened: writing and
// reading a 4000 x 3000 picture as PNG, TIFF and JPEG, RGB and grey, on one thread, through the
// durable write a real save makes. Reports megapixels per second and the file's size. The
// picture comes from the file named by LC_BENCH_IMAGE (any format ReadImageFile takes, for a
// real photograph), else it is generated: smooth shading with a little grain, like a photograph.
// Files go to the folder named by TMPDIR, else /tmp.
#include "platform/image/ImageFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::int32_t kWidth = 4000;
constexpr std::int32_t kHeight = 3000;

// The generator starts from a fixed state, so each run gets the same picture and timings can be
// compared between runs.
lc::image::Image GeneratedImage()
{
    lc::image::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.mode = lc::image::PixelMode::Rgb;
    image.planes = 3;
    image.pixels.resize(std::size_t(kWidth) * kHeight * 3);
    std::uint32_t state = 1;
    std::size_t at = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            for (int p = 0; p < 3; ++p) {
                state = state * 1103515245u + 12345u;
                // The top four bits give 0 to 15, so the grain runs from -7.5 to 7.5 and averages
                // about zero. The high bits are used because the low bits of such a generator
                // repeat quickly.
                const double grain = double(state >> 28) - 7.5;
                // The plane number shifts the phase of each wave, so the three channels differ.
                // The sum stays within 128 ± 107.5, that is 20.5 to 235.5, so the clamp below is
                // only a guard for changed amplitudes.
                const double v = 128 + 70 * std::sin(x * 0.003 + p) * std::cos(y * 0.004 - p) +
                                 30 * std::sin((x - y) * 0.02 + 2 * p) + grain;
                image.pixels[at++] = static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, v))));
            }
    return image;
}

// Expects three interleaved bytes per pixel with no padding between rows.
lc::image::Image Grey(const lc::image::Image& rgb)
{
    lc::image::Image grey;
    grey.width = rgb.width;
    grey.height = rgb.height;
    grey.mode = lc::image::PixelMode::Grey;
    grey.planes = 1;
    grey.pixels.resize(std::size_t(rgb.width) * rgb.height);
    for (std::size_t i = 0; i < grey.pixels.size(); ++i)
        grey.pixels[i] = static_cast<std::uint8_t>(
            (rgb.pixels[i * 3] * 77 + rgb.pixels[i * 3 + 1] * 150 + rgb.pixels[i * 3 + 2] * 29) >> 8);
    return grey;
}

// Both pictures are made on the first call and kept for the whole run, so the Write and Read cases
// share the same pixels. Callers fetch them before their timed loop, which keeps loading or
// generating out of the results.
const lc::image::Image& BenchImage(lc::image::PixelMode mode)
{
    static lc::image::Image rgb;
    static lc::image::Image grey;
    if (rgb.pixels.empty()) {
        const char* path = std::getenv("LC_BENCH_IMAGE");
        // A file that does not read, or that is not RGB, gives way to the generated picture
        // without a message. A loaded picture keeps its own size, so the constants above apply
        // only to the generated one.
        if (!path || lc::image::ReadImageFile(path, {}, &rgb) != lc::kNoErr ||
            rgb.mode != lc::image::PixelMode::Rgb)
            rgb = GeneratedImage();
        grey = Grey(rgb);
    }
    return mode == lc::image::PixelMode::Rgb ? rgb : grey;
}

// The process id keeps two runs at the same time apart. Cases with the same extension use the same
// path one after another. An empty TMPDIR counts as unset.
std::string BenchFile(const char* extension)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/lc-image-bench-" +
           std::to_string(::getpid()) + "." + extension;
}

// Called after the timed loop. The size must be taken before the file is removed.
void Finish(benchmark::State& state, const lc::image::Image& image, const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        state.counters["file_MB"] = double(info.st_size) / 1e6;
    // The rate counter multiplies by the iterations and divides by the time: 12 megapixels per
    // pass and 10 passes in one second show as 120.
    state.counters["Mpixel/s"] = benchmark::Counter(double(image.width) * image.height / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    std::remove(path.c_str());
}

// The extension in the path is the only thing here that tells WriteImageFile which format is
// wanted. Passes after the first write over an existing file.
void Write(benchmark::State& state, lc::image::PixelMode mode, const char* extension)
{
    const lc::image::Image& image = BenchImage(mode);
    const std::string path = BenchFile(extension);
    for (auto _ : state) {
        if (lc::image::WriteImageFile(path, image) != lc::kNoErr) {
            // SkipWithError does not leave the loop by itself, so the return has to follow.
            state.SkipWithError(lc::image::LastImageError());
            return;
        }
    }
    Finish(state, image, path);
}

void Read(benchmark::State& state, lc::image::PixelMode mode, const char* extension)
{
    const lc::image::Image& image = BenchImage(mode);
    const std::string path = BenchFile(extension);
    // The file to read is written once, before the loop, so its cost is not in the measured time.
    if (lc::image::WriteImageFile(path, image) != lc::kNoErr) {
        state.SkipWithError(lc::image::LastImageError());
        return;
    }
    for (auto _ : state) {
        // A new image for each pass means that allocating and freeing the pixels is part of the
        // measured time, with no buffer reused from the pass before.
        lc::image::Image read;
        if (lc::image::ReadImageFile(path, {}, &read) != lc::kNoErr) {
            state.SkipWithError(lc::image::LastImageError());
            return;
        }
        // Makes the result count as used, so the compiler cannot drop work whose outcome nobody
        // looks at.
        benchmark::DoNotOptimize(read.pixels.data());
    }
    Finish(state, image, path);
}

using lc::image::PixelMode;
// Each case is registered as function/name, such as Write/png_rgb, which is what a benchmark
// filter matches. The unit changes only how times are shown.
BENCHMARK_CAPTURE(Write, png_rgb, PixelMode::Rgb, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, png_rgb, PixelMode::Rgb, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, tif_rgb, PixelMode::Rgb, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, tif_rgb, PixelMode::Rgb, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, jpg_rgb, PixelMode::Rgb, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, jpg_rgb, PixelMode::Rgb, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, png_grey, PixelMode::Grey, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, png_grey, PixelMode::Grey, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, tif_grey, PixelMode::Grey, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, tif_grey, PixelMode::Grey, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, jpg_grey, PixelMode::Grey, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, jpg_grey, PixelMode::Grey, "jpg")->Unit(benchmark::kMillisecond);

}  // namespace
