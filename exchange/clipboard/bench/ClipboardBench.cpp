// The clipboard at the sizes a user reaches: 500 selected objects, one of them the block of a
// story of a megabyte, copied and pasted (the story composed again) under 200 ms; and the DIB a copied picture of 4000 x 3000 pixels is
// offered as, made within 1.5 times the time ImageMagick takes to write the same picture as a
// BMP. The program exits with 1 when either goal is missed.
//
//   clipboard_bench [--benchmark_filter=...]
#include "compose/tests/ComposeFixture.h"
#include "edit/StyleReformat.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "exchange/clipboard/PictureConvert.h"
#include "platform/image/ImageFile.h"
#include "store/PageRecords.h"
#include "store/services/ViewServices.h"
#include "store/tests/BestTimeReporter.h"
#include "store/tests/ServiceDoubles.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "tools/ToolState.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Two independent measurements feed one verdict in main. The copy and paste case builds a whole
// publication through ComposeFixture, then times only the copy and the paste, with set-up, checks
// and reselection kept off the clock. The picture case compares two timings of the same generated
// pixels: ImageToDib in this process, and an outside convert command reading the TIFF that main
// has to write before the benchmarks run. The reporter gathers times by function name, and main
// looks them up there, so renaming a benchmark function means changing its lookup too.
constexpr int kObjects = 500;
constexpr std::size_t kStoryBytes = 1024 * 1024;
constexpr std::size_t kChunk = 60000;   // one insertion's most
constexpr std::int32_t kPictureWidth = 4000, kPictureHeight = 3000;
constexpr double kCopyPasteGoalMs = 200.0;
constexpr double kDibGoalFactor = 1.5;

// Cycles through twelve words and ends a paragraph after each ninetieth. As 90 is not a multiple
// of 12, paragraphs start by turns with "the" (n = 0) and "and" (n = 90).
std::string StoryText(std::size_t length)
{
    static const char* const kWords[] = {"the", "clipboard", "takes", "a", "whole", "story",
                                         "and", "pastes", "it", "into", "another", "page"};
    std::string out;
    for (std::size_t n = 0; out.size() < length; ++n) {
        out += kWords[n % std::size(kWords)];
        out += n % 90 == 89 ? ".\r" : " ";
    }
    // The loop stops only once the length is reached or passed, so the last word may overshoot and
    // is cut here to give exactly the bytes asked for.
    out.resize(length);
    return out;
}

// A publication of one page holding a text block of the megabyte story and boxes, 500 in all,
// every one selected, with the services a paste needs. False when it could not be made.
bool BuildPage(ComposeFixture& f)
{
    if (f.Build(1) != lc::kNoErr || f.Fonts().Pub().AddLayerAndTransformLists() != lc::kNoErr)
        return false;
    {
        // The inner braces end this change object's life before any text is appended.
        CurrentPubChange change;
        change->settings.pasteboardLimit = ShortRect{-30000, -20000, 30000, 30000};
    }
    const std::string text = StoryText(kStoryBytes);
    const lc::TypeSpec type = f.Type();
    const lc::ParaSpec para = ComposeFixture::Para();
    // The megabyte goes in as 18 appends: 17 of 60,000 bytes and a last one of 28,576, which
    // substr shortens by itself.
    for (std::size_t at = 0; at < text.size(); at += kChunk)
        if (f.Append(text.substr(at, kChunk), type, para) != lc::kNoErr)
            return false;
    f.AddBlock(0, {720, 720, 5904, 14832});
    const HSTORELIST page = f.PageList(0);
    // Starts at 1 because the text block already counts as one of the 500 objects.
    for (int i = 1; i < kObjects; ++i)
        f.Fonts().Pub().AddObject(page, kSegKindBox);
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(page));
    for (std::int32_t i = 0; i < count; ++i) {
        // Each successful lock is paired with the release at the end of the loop body, and the
        // element is marked dirty while still held.
        auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, i, 1));
        if (!seg)
            return false;
        seg->flags |= kSegSelected | kSegShown;
        // Element 0 is taken to be the text block and keeps the bounds it was given. The boxes
        // fill a grid of 20 columns, 500 units apart and 400 wide: box 499 lies at x 10220, y
        // 12720, well within 16-bit coordinates.
        if (i > 0) {
            const auto x = static_cast<std::int16_t>(720 + (i % 20) * 500);
            const auto y = static_cast<std::int16_t>(720 + (i / 20) * 500);
            seg->bounds = ShortRect{x, y, static_cast<std::int16_t>(x + 400),
                                    static_cast<std::int16_t>(y + 400)};
        }
        lc::IgnoreCode(MarkListDirty(page), "a bench list");
        lc::IgnoreCode(FSReleaseElement(page), "a bench list");
    }
    if (RegisterEditServices() != lc::kNoErr)
        return false;
    CurrentToolState() = kToolPointer;
    ViewServices view = servicetest::QuietView();
    // A fixed scale stands in for a real view: 10 device units become 30 page units.
    view.deviceToPageLengthX = [](std::int32_t length) { return length * 3; };
    view.deviceToPageLengthY = [](std::int32_t length) { return length * 3; };
    return RegisterServices(view) == lc::kNoErr;
}

// The fixture is built before the timed loop, so making the publication does not count towards the
// goal.
void BM_CopyAndPaste(benchmark::State& state)
{
    ComposeFixture f;
    if (!BuildPage(f)) {
        state.SkipWithError("the publication could not be built");
        return;
    }
    const HSTORELIST page = f.PageList(0);
    for (auto _ : state) {
        state.PauseTiming();
        ResetEditOps();
        ResetClipboardForTests();
        // Read afresh in each pass, since every paste leaves the page 500 objects longer.
        const std::uint32_t before = FSGetListElementCount(page);
        state.ResumeTiming();
        // The object count is checked as well as the code, so a copy that took only part of the
        // selection cannot pass as a fast one.
        if (CopySelectionToClipboard() != lc::kNoErr || ClipboardObjectCount() != kObjects) {
            state.SkipWithError("the copy failed");
            return;
        }
        if (PasteObjects(kPasteNudged, 0, 0) != lc::kNoErr) {
            state.SkipWithError("the paste failed");
            return;
        }
        state.PauseTiming();
        if (FSGetListElementCount(page) != before + kObjects) {
            state.SkipWithError("the page does not hold the pasted objects");
            return;
        }
        // Only the pasted objects stay selected: the originals go to the next copy again.
        for (std::uint32_t i = 0; i < FSGetListElementCount(page); ++i) {
            auto* seg = reinterpret_cast<SEGMENT*>(FSLockElement(page, static_cast<std::int32_t>(i), 1));
            if (!seg)
                break;
            // Relies on pasted objects following the originals in the list: indexes 0 to 499 are
            // selected again and those from 500 on are deselected. Otherwise a further pass would
            // copy a different set and fail the count check.
            seg->flags = static_cast<std::uint16_t>(i < kObjects ? seg->flags | kSegSelected
                                                                 : seg->flags & ~kSegSelected);
            lc::IgnoreCode(MarkListDirty(page), "a bench list");
            lc::IgnoreCode(FSReleaseElement(page), "a bench list");
        }
        state.ResumeTiming();
    }
    ResetClipboardForTests();
}
// One pass for each of three repetitions; a fixed count keeps the library from choosing its own
// number of passes.
BENCHMARK(BM_CopyAndPaste)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The pattern depends only on the byte's index (byte 1 is 7, byte 2048 is 1), so the TIFF and the
// picture converted in memory hold the same 36,000,000 bytes.
lc::image::Image Picture()
{
    lc::image::Image image;
    image.width = kPictureWidth;
    image.height = kPictureHeight;
    image.planes = 3;
    image.mode = lc::image::PixelMode::Rgb;
    image.pixels.resize(std::size_t(kPictureWidth) * kPictureHeight * 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 11));
    return image;
}

// The process id keeps simultaneous runs apart, while repeated calls within one run give the same
// path, which main and the ImageMagick case depend on.
std::string PicturePath()
{
    return (std::filesystem::temp_directory_path() /
            ("clipboard_bench_" + std::to_string(::getpid()) + ".tif"))
        .string();
}

void BM_DibOfPicture(benchmark::State& state)
{
    const lc::image::Image image = Picture();
    for (auto _ : state) {
        // Declared inside the loop, so allocating and freeing the block are part of the measured
        // time.
        std::vector<std::uint8_t> dib;
        if (ImageToDib(image, &dib) != lc::kNoErr) {
            state.SkipWithError("the DIB could not be made");
            return;
        }
        // Makes the result count as used, so the optimizer cannot drop the work.
        benchmark::DoNotOptimize(dib.data());
    }
}
BENCHMARK(BM_DibOfPicture)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// ImageMagick writing the same picture, read from a TIFF, as a BMP of its own.
void BM_ImageMagickBmp(benchmark::State& state)
{
    // The time covers starting the shell and convert, and reading the TIFF, as well as writing the
    // BMP; sending the output to /dev/null leaves out the disk write.
    const std::string command = "convert '" + PicturePath() + "' bmp3:- > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
}
BENCHMARK(BM_ImageMagickBmp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

// Returns 2 when the picture cannot be written, 1 when the benchmarks do not run or a goal is
// missed, and 0 otherwise.
int main(int argc, char** argv)
{
    const std::string tif = PicturePath();
    if (lc::image::WriteImageFile(tif, Picture()) != lc::kNoErr) {
        std::fprintf(stderr, "clipboard_bench: the picture could not be written\n");
        return 2;
    }
    BestTimeReporter report;
    const bool ran = RunBenchmarksForBestTimes(&argc, argv, &report);
    std::error_code ignored;
    // Removed before the result of the run is looked at, so the file goes on either path; the
    // error_code form does not throw if removal fails.
    std::filesystem::remove(tif, ignored);
    if (!ran)
        return 1;
    bool met = true;
    // A benchmark left out by the filter has no entry and is not held against the run. A negative
    // time counts as missed.
    if (const auto copy = report.times.find("BM_CopyAndPaste"); copy != report.times.end()) {
        const bool ok = copy->second >= 0 && copy->second <= kCopyPasteGoalMs;
        std::printf("clipboard_bench: copy and paste of %d objects and a story of %zu bytes %.1f ms "
                    "(goal %.0f ms): %s\n",
                    kObjects, kStoryBytes, copy->second, kCopyPasteGoalMs, ok ? "met" : "missed");
        met = met && ok;
    }
    const auto ours = report.times.find("BM_DibOfPicture");
    const auto theirs = report.times.find("BM_ImageMagickBmp");
    // The comparison needs both times, so filtering out either one skips this goal.
    if (ours != report.times.end() && theirs != report.times.end()) {
        // With ImageMagick at 40 ms, the DIB may take up to 60 ms. A time of zero for ImageMagick
        // gives nothing to compare with and counts as missed.
        const bool ok = ours->second >= 0 && theirs->second > 0 &&
                        ours->second <= kDibGoalFactor * theirs->second;
        std::printf("clipboard_bench: DIB of %d x %d %.1f ms, ImageMagick %.1f ms (goal %.1fx): %s\n",
                    kPictureWidth, kPictureHeight, ours->second, theirs->second, kDibGoalFactor,
                    ok ? "met" : "missed");
        met = met && ok;
    }
    return met ? 0 : 1;
}
