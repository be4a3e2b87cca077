/*
 * Opens a filter library, runs it once over an in-memory image and gathers the outcome, and also
 * builds the images such runs take. The overload given a name or path only loads the library, then
 * passes on to the one given an open library, where settings become played-back values before the
 * host runs the filter. A failure while loading or adding settings returns early, with hostError
 * set and the filter not run.
 */
#include "platform/filterhost/HostTestSupport.h"

#include "platform/base/CodePage.h"
#include "platform/win/ModalResponder.h"

#include <cstdlib>
#include <memory>

namespace lc::filterhost::testing {

namespace {

std::uint16_t PlanesOf(lc::image::PixelMode mode)
{
    switch (mode) {
    case lc::image::PixelMode::Grey: return 1;
    case lc::image::PixelMode::Rgb: return 3;
    case lc::image::PixelMode::Cmyk: return 4;
    }
    // Reached only by a value outside the enumerators above, which then counts as one plane.
    return 1;
}

}  // namespace

std::string FilterLibraryPath(const std::string& name)
{
    const char* build = std::getenv("LC_BUILD_DIR");
    return std::string(build ? build : ".") + "/filters/lib" + name + ".so";
}

EffectRun RunEffect(const std::string& library, const lc::image::Image& input,
                    const std::vector<std::string>& settings, RunOptions options)
{
    const std::string path =
        library.find('/') == std::string::npos ? FilterLibraryPath(library) : library;
    std::unique_ptr<FilterLibrary> open;
    EffectRun run;
    run.hostError = FilterLibrary::Open(path, &open, &run.error);
    if (run.hostError != kNoErr)
        return run;
    return RunEffect(*open, input, settings, std::move(options));
}

EffectRun RunEffect(FilterLibrary& library, const lc::image::Image& input,
                    const std::vector<std::string>& settings, RunOptions options)
{
    EffectRun run;
    if (!settings.empty()) {
        // options is this call's own copy, so the added values do not reach the caller's. With no
        // settings, hasPlayback stays as the caller gave it.
        run.hostError = AddSettings(library.Aete(), settings, &options.playback, &run.error);
        if (run.hostError != kNoErr)
            return run;
        options.hasPlayback = true;
    }
    // The filters' texts are in their own code page: run them with it as the system code page,
    // as their host would, so the logged message texts read as written.
    SetSystemCodePage(kFilterTextCodePage);
    const std::size_t logged = lc::win::ModalLog().size();
    run.hostError = RunFilter(library, input, options, &run.output, &run.run);
    run.result = run.run.result;
    if (run.hostError != kNoErr)
        run.error = run.run.error;
    const std::vector<std::string> log = lc::win::ModalLog();
    // The log holds lines from before the run too: with 5 lines before and 7 after, entries 5 and
    // 6 are this run's. The size check keeps the start iterator inside the log if it shrank
    // meanwhile.
    if (log.size() > logged)
        run.messages.assign(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end());
    return run;
}

lc::image::Image MakeImage(std::int32_t width, std::int32_t height, lc::image::PixelMode mode)
{
    lc::image::Image image;
    image.width = width;
    image.height = height;
    image.mode = mode;
    image.planes = PlanesOf(mode);
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                        image.planes);
    std::size_t at = 0;
    // Planes are interleaved, rows unpadded. At x = 63, y = 47, plane 2 the sum is 441 + 611 + 122
    // = 1174, stored as 150.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::uint16_t p = 0; p < image.planes; ++p)
                image.pixels[at++] = static_cast<std::uint8_t>((x * 7 + y * 13 + p * 61) & 0xFF);
    return image;
}

lc::image::Image SolidImage(std::int32_t width, std::int32_t height, lc::image::PixelMode mode,
                            std::uint8_t value)
{
    lc::image::Image image = MakeImage(width, height, mode);
    std::fill(image.pixels.begin(), image.pixels.end(), value);
    return image;
}

}  // namespace lc::filterhost::testing
