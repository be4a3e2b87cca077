/*
 * Runs a probe filter library through RunFilter and CallSelector and compares what the host
 * reports with what the probe recorded. The ProbeHost fixture opens the library, looks up the
 * probe's state block by symbol and keeps a pointer to it. A test sets a mode in that block, runs
 * an image, then reads the returned code, the result, the output image and the recorded calls. The
 * probe state and the host script are shared outside the fixture, so both are reset before each
 * test, and many loops clear the probe state again between cases. The last two tests need no
 * library: they check settings against a hand-made terminology, and the read options derived from
 * a property list.
 */
#include "platform/filterhost/FilterHost.h"

#include "platform/filterhost/HostSuites.h"
#include "platform/filterhost/HostTestSupport.h"
#include "platform/filterhost/tests/ProbeFilter.h"
#include "platform/filterhost/tests/ProbeLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using lc::testpaths::ProbeLibrary;

using namespace lc::filter;
using namespace lc::filterhost;
using lc::filterhost::probe::ProbeCall;
using lc::filterhost::probe::ProbeMode;
using lc::filterhost::probe::ProbeProgress;
using lc::filterhost::probe::ProbeState;
using lc::filterhost::testing::MakeImage;
using lc::image::Image;
using lc::image::PixelMode;

// Short names let an expected sequence such as {kP, kS, kC, kF} stand on one line of a case table.
constexpr std::int16_t kP = kFilterSelectorPrepare;
constexpr std::int16_t kS = kFilterSelectorStart;
constexpr std::int16_t kC = kFilterSelectorContinue;
constexpr std::int16_t kF = kFilterSelectorFinish;

// Owns the library for one test and points into its state. Run overwrites output and result, so a
// test that compares two runs has to copy what it needs from the first.
class ProbeHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use library and
        // probe without checking them again.
        std::string why;
        ASSERT_EQ(FilterLibrary::Open(ProbeLibrary(), &library, &why), lc::kNoErr) << why;
        // The state lives inside the library, so it can be reached only through an exported
        // function. The cast has to match that function's real signature, as nothing checks it.
        auto stateOf = reinterpret_cast<ProbeState* (*)()>(library->FindSymbol("ProbeStateOf"));
        ASSERT_NE(stateOf, nullptr);
        probe = stateOf();
        // Has to be read before the state is cleared on the next line, or the count made while
        // opening would be lost.
        attachedAtOpen = probe->attachCount;
        *probe = ProbeState{};
        // Drops scripted answers and records, which are reached through free functions and so do
        // not end with a fixture object.
        ResetHostScript();
    }
    // A test may leave an abort or a colour answer in the script; clearing it here keeps it from
    // reaching tests that do not use this fixture.
    void TearDown() override { ResetHostScript(); }

    // The returned code tells whether the host could carry out the run. An error answered by the
    // filter itself still returns kNoErr and is found in result.result, so tests check both.
    lc::ErrCode Run(const Image& source, const RunOptions& options = {})
    {
        return RunFilter(*library, source, options, &output, &result);
    }

    // The selectors of a plain run over `rows` rows: prepare, start, one continue a row, finish.
    static std::vector<std::int16_t> RowRun(int rows)
    {
        // RowRun(5) gives eight selectors: kP, kS, five times kC, then kF.
        std::vector<std::int16_t> selectors = {kP, kS};
        selectors.insert(selectors.end(), static_cast<std::size_t>(rows), kC);
        selectors.push_back(kF);
        return selectors;
    }

    std::unique_ptr<FilterLibrary> library;
    // Not owned: it points into the loaded library and is valid only while library is open.
    ProbeState* probe = nullptr;
    std::int32_t attachedAtOpen = 0;
    Image output;
    RunResult result;
};

TEST_F(ProbeHost, OpenReadsThePropertyListAndTerminologyAndAttaches)
{
    // One attach is expected by the time Open returns, so neither a missing nor a doubled
    // notification passes.
    EXPECT_EQ(attachedAtOpen, 1);
    const PiplInfo& pipl = library->Pipl();
    EXPECT_EQ(pipl.name, "Probe...");
    EXPECT_EQ(FilterTextToUtf8(pipl.category), "\xe6\xb5\x8b\xe8\xaf\x95");  // GBK text as UTF-8
    EXPECT_EQ(pipl.entryName, "ENTRYPOINT1");
    EXPECT_EQ(pipl.modes, kPiplModeGrey | kPiplModeRgb);
    EXPECT_EQ(pipl.eventCode, FourCc("Prob"));
    EXPECT_EQ(pipl.cases[6].inputHandling, kFilterCaseFillBackground);
    ASSERT_TRUE(library->HasAete());
    const AeteInfo& aete = library->Aete();
    // Fatal because indexes 3 and 4 are read below; a shorter list would be read past its end.
    ASSERT_EQ(aete.parameters.size(), 5u);
    // The texture key stands twice: once as an enumeration, once as a path.
    EXPECT_EQ(aete.parameters[3].key, FourCc("Txtr"));
    EXPECT_EQ(aete.parameters[3].type, FourCc("Txtr"));
    EXPECT_EQ(aete.parameters[4].key, FourCc("Txtr"));
    EXPECT_EQ(aete.parameters[4].type, kDescTypeAlias);
    // Fatal because the next line dereferences the same lookup.
    ASSERT_NE(aete.FindEnumeration(FourCc("Shap")), nullptr);
    EXPECT_EQ(aete.FindEnumeration(FourCc("Shap"))->values.size(), 3u);
}

TEST_F(ProbeHost, MissingOrForeignLibrariesAreRefusedWithAReason)
{
    struct Case {
        const char* path;
        lc::ErrCode expected;
    } const cases[] = {
        {"/nonexistent/libnothing.so", kErrFilterLoad},
        {"", kErrFilterLoad},
        {"libc.so.6", kErrFilterLoad},  // no '/': only the current folder is looked in
    };
    for (const Case& c : cases) {
        // A fresh pointer and text for each case, so that what is found afterwards comes from this
        // call: no library, but a reason.
        std::unique_ptr<FilterLibrary> other;
        std::string why;
        EXPECT_EQ(FilterLibrary::Open(c.path, &other, &why), c.expected) << c.path;
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(other, nullptr);
    }
}

TEST_F(ProbeHost, SelectorsRunInOrderWithOneContinuePerRow)
{
    struct Case {
        bool dialog;
        std::vector<std::int16_t> expected;
    };
    std::vector<std::int16_t> withDialog = RowRun(5);
    // The dialog adds one selector in front of prepare and leaves the rest of the sequence as it
    // is.
    withDialog.insert(withDialog.begin(), kFilterSelectorParameters);
    const Case cases[] = {{false, RowRun(5)}, {true, withDialog}};
    for (const Case& c : cases) {
        RunOptions options;
        options.showDialog = c.dialog;
        // The image is 4 wide and 5 high, and the number of continue calls follows the height.
        ASSERT_EQ(Run(MakeImage(4, 5, PixelMode::Rgb), options), lc::kNoErr) << result.error;
        EXPECT_EQ(result.selectors, c.expected);
        EXPECT_EQ(result.result, kFilterResultOk);
        EXPECT_EQ(result.continueCalls, 5);
        EXPECT_EQ(result.bufferSpace, 1234);
    }
}

TEST_F(ProbeHost, FailuresStopTheRunAndFinishFollowsOnlyOnceStarted)
{
    struct Case {
        const char* what;
        std::int16_t prepareResult;
        // Zero-based index of the continue call that fails: 2 lets two calls succeed and fails the
        // third, so three kC are expected. -1 leaves the continue calls alone.
        std::int32_t failAt;
        std::int16_t failCode;
        std::vector<std::int16_t> expected;
        std::int16_t result;
    } const cases[] = {
        {"prepare fails", kFilterErrMemory, -1, 0, {kP}, kFilterErrMemory},
        {"first continue fails", 0, 0, kFilterResultReported, {kP, kS, kC, kF},
         kFilterResultReported},
        {"third continue fails", 0, 2, -4242, {kP, kS, kC, kC, kC, kF}, -4242},
    };
    for (const Case& c : cases) {
        *probe = ProbeState{};
        probe->prepareResult = c.prepareResult;
        probe->failAtContinue = c.failAt;
        probe->failCode = c.failCode;
        // Still kNoErr, because the failure is the filter's own answer. When prepare fails, start
        // is not sent and so neither is finish; once start has succeeded, finish follows even a
        // failed continue.
        ASSERT_EQ(Run(MakeImage(3, 6, PixelMode::Grey)), lc::kNoErr) << c.what;
        EXPECT_EQ(result.selectors, c.expected) << c.what;
        EXPECT_EQ(result.result, c.result) << c.what;
        // An arbitrary code such as -4242 also has to yield some text, not only the named ones.
        EXPECT_EQ(ResultMeaning(result.result).empty(), false);
    }
}

TEST_F(ProbeHost, AFilterThatMakesNoProgressIsStopped)
{
    // The endless probe asks for its first row for ever; with per-pass progress it reports
    // (1, rows) each time, which moves only on the first call.
    struct Case {
        const char* what;
        ProbeMode mode;
        ProbeProgress progress;
        // The number of continue calls without progress that the host accepts; -1 selects its
        // default, which the second case expects to be 1000.
        std::int32_t cap;
        // With per-pass reports the first call counts as progress and the next 50 do not, which
        // gives 51 calls and 50 stalled. Without reports nothing is seen to move, so the first
        // call already counts and both numbers are 50. In the cycling case three further rows add
        // 3 * 64 to the 50, so both are 242.
        std::int32_t expectedCalls;
        std::int32_t stalled;
    } const cases[] = {
        {"same row, same progress", ProbeMode::Endless, ProbeProgress::PerPass, 50, 1 + 50, 50},
        {"same row, default guard", ProbeMode::Endless, ProbeProgress::PerPass, -1, 1 + 1000,
         1000},
        {"same row, no progress reports", ProbeMode::Endless, ProbeProgress::None, 50, 50, 50},
        // Four distinct rows asked for again and again: each allows 64 repeats beyond the first.
        {"rows cycled for ever, no progress reports", ProbeMode::Passes, ProbeProgress::None, 50,
         50 + 3 * 64, 50 + 3 * 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *probe = ProbeState{};
        probe->mode = c.mode;
        probe->progress = c.progress;
        // With zero passes the Passes mode goes round the rows without end, which the last case
        // relies on.
        probe->passes = 0;
        RunOptions options;
        options.continueCap = c.cap;
        // Here the host ends the run, so the error is in the returned code and not in
        // result.result as it is for a filter's own failure.
        EXPECT_EQ(Run(MakeImage(3, 4, PixelMode::Grey), options), kErrFilterTooManyCalls);
        EXPECT_EQ(result.continueCalls, c.expectedCalls);
        // The message gives the stalled count and the total separately. They differ by one where
        // the first call made progress, so each is searched for with its own number.
        const std::string says = "no progress in " + std::to_string(c.stalled) +
                                 " continue calls";
        EXPECT_NE(result.error.find(says), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("stopped after " + std::to_string(c.expectedCalls)),
                  std::string::npos)
            << result.error;
        // Start had succeeded, so a filter stopped by the host still gets its finish call.
        EXPECT_EQ(result.selectors.back(), kF);
    }
}

TEST_F(ProbeHost, AFilterWithManyPassesFinishes)
{
    // A hundred passes over 40 rows are 100 x height continue calls, far past any multiple of
    // the height a cap could have used. Whether the filter counts its progress over the whole
    // run or per pass, it moves on every call; without any progress reports the distinct rows
    // it asks for still allow 64 passes.
    struct Case {
        const char* what;
        ProbeProgress progress;
        std::int32_t passes;
    } const cases[] = {
        {"progress over the whole run", ProbeProgress::Cumulative, 100},
        {"progress per pass", ProbeProgress::PerPass, 100},
        {"no progress reports", ProbeProgress::None, 60},
    };
    const Image source = MakeImage(3, 40, PixelMode::Grey);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *probe = ProbeState{};
        probe->mode = ProbeMode::Passes;
        probe->progress = c.progress;
        // The added ones wrap at 256, so the check below casts its sum to a byte: a source pixel
        // of 10 after 100 passes is 255 - 10 + 99 = 344, stored as 88.
        probe->passes = c.passes;
        ASSERT_EQ(Run(source), lc::kNoErr) << result.error;
        EXPECT_EQ(result.continueCalls, c.passes * 40);
        EXPECT_EQ(result.selectors.back(), kF);
        // The first pass inverts, each later one adds 1.
        for (std::size_t i = 0; i < source.pixels.size(); ++i)
            ASSERT_EQ(output.pixels[i],
                      static_cast<std::uint8_t>(255 - source.pixels[i] + c.passes - 1))
                << i;
    }
}

TEST_F(ProbeHost, RowsAreDeliveredAndWrittenBack)
{
    const Image source = MakeImage(5, 3, PixelMode::Rgb);
    ASSERT_EQ(Run(source), lc::kNoErr) << result.error;
    ASSERT_EQ(output.pixels.size(), source.pixels.size());
    for (std::size_t i = 0; i < source.pixels.size(); ++i)
        ASSERT_EQ(output.pixels[i], 255 - source.pixels[i]) << i;
    // Each continue call saw exactly its row, all planes interleaved.
    int row = 0;
    // The calls also include prepare, start and finish, so the row number moves on only at a
    // continue.
    for (const ProbeCall& call : probe->calls) {
        if (call.selector != kC)
            continue;
        // Five pixels of three planes give 15 bytes: rows are delivered without padding, and the
        // slices below depend on that.
        EXPECT_EQ(call.inRowBytes, 15);
        const std::vector<std::uint8_t> expected(source.pixels.begin() + row * 15,
                                                 source.pixels.begin() + (row + 1) * 15);
        EXPECT_EQ(call.in, expected) << "row " << row;
        ++row;
    }
    // Without this count a run with too few continue calls would pass, as the loop checks only the
    // calls it finds.
    EXPECT_EQ(row, 3);
    // Before start nothing was delivered.
    EXPECT_FALSE(probe->calls[1].hasIn);
    EXPECT_FALSE(probe->calls[1].hasOut);
}

TEST_F(ProbeHost, RectanglesAndPlaneRangesAreDeliveredExactly)
{
    struct Case {
        // In the order top, left, bottom, right, with bottom and right exclusive: {1, 2, 3, 5}
        // covers rows 1 and 2 and columns 2 to 4.
        FilterRect band;
        // Plane ranges include both ends, so 1 to 2 is two planes and 0 to 0 is one.
        std::int16_t inLo, inHi, outLo, outHi;
    } const cases[] = {
        {{1, 2, 3, 5}, 0, 2, 0, 2},  // a block, every plane
        {{0, 0, 4, 6}, 1, 2, 2, 2},  // planes 1-2 in, plane 2 out
        {{3, 1, 4, 2}, 0, 0, 1, 1},  // one pixel
    };
    const Image source = MakeImage(6, 4, PixelMode::Rgb);
    for (const Case& c : cases) {
        *probe = ProbeState{};
        probe->mode = ProbeMode::Band;
        probe->band = c.band;
        probe->bandInLo = c.inLo;
        probe->bandInHi = c.inHi;
        probe->bandOutLo = c.outLo;
        probe->bandOutHi = c.outHi;
        ASSERT_EQ(Run(source), lc::kNoErr) << result.error;
        // Keeps the last continue call of the run; the check after the loop guards against there
        // being none.
        const ProbeCall* call = nullptr;
        for (const ProbeCall& seen : probe->calls)
            if (seen.selector == kC)
                call = &seen;
        ASSERT_NE(call, nullptr);
        const int width = c.band.right - c.band.left;
        const int inCount = c.inHi - c.inLo + 1;
        // The row step follows the request and not the image: the first case has 3 columns of 3
        // planes, so 9 bytes, though a full image row has 18.
        EXPECT_EQ(call->inRowBytes, width * inCount);
        // Built in the order of delivery: row, then column, then plane. A source index is (y * 6 +
        // x) * 3 + p, so row 1, column 2, plane 0 is byte 24.
        std::vector<std::uint8_t> expected;
        for (int y = c.band.top; y < c.band.bottom; ++y)
            for (int x = c.band.left; x < c.band.right; ++x)
                for (int p = c.inLo; p <= c.inHi; ++p)
                    expected.push_back(source.pixels[static_cast<std::size_t>((y * 6 + x) * 3 + p)]);
        EXPECT_EQ(call->in, expected);
        // Only the output planes of the output rectangle changed.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                for (int p = 0; p < 3; ++p) {
                    // The output planes are used here and not the input ones; the second case
                    // reads planes 1 and 2 but may change only plane 2.
                    const bool inside = y >= c.band.top && y < c.band.bottom &&
                                        x >= c.band.left && x < c.band.right && p >= c.outLo &&
                                        p <= c.outHi;
                    const std::size_t i = static_cast<std::size_t>((y * 6 + x) * 3 + p);
                    // 7 is what the band probe is expected to write. Everything else must equal
                    // the source, so the output has to start as a copy of it.
                    ASSERT_EQ(output.pixels[i], inside ? 7 : source.pixels[i])
                        << y << "," << x << "," << p;
                }
    }
}

TEST_F(ProbeHost, RequestsOutsideTheImageStopTheRun)
{
    struct Case {
        FilterRect band;
        std::int16_t lo, hi;
    } const cases[] = {
        {{0, 0, 5, 6}, 0, 2},   // one row too many
        {{-1, 0, 2, 2}, 0, 2},  // above the image
        {{0, 0, 2, 2}, 0, 3},   // a fourth plane of an RGB image
        {{0, 0, 2, 2}, 2, 1},   // planes backwards
    };
    for (const Case& c : cases) {
        *probe = ProbeState{};
        probe->mode = ProbeMode::Band;
        probe->band = c.band;
        // The same range is asked for on both sides, so these cases do not tell which side was
        // refused first.
        probe->bandInLo = probe->bandOutLo = c.lo;
        probe->bandInHi = probe->bandOutHi = c.hi;
        EXPECT_EQ(Run(MakeImage(6, 4, PixelMode::Rgb)), kErrFilterBadRequest);
        EXPECT_FALSE(result.error.empty());
        // The request is refused after start has returned and before a buffer is delivered. No
        // continue is sent, but finish still is.
        EXPECT_EQ(result.selectors, (std::vector<std::int16_t>{kP, kS, kF}));
    }
}

TEST_F(ProbeHost, DestinationIsKeptAcrossPassesAndSourceStaysUntouched)
{
    probe->mode = ProbeMode::TwoPasses;
    const Image source = MakeImage(4, 3, PixelMode::Grey);
    ASSERT_EQ(Run(source), lc::kNoErr) << result.error;
    // Two passes over three rows. The second adds 1 to the inverted value, and the check below
    // casts to a byte because a source pixel of 0 becomes 256 and is stored as 0.
    EXPECT_EQ(result.continueCalls, 6);
    for (std::size_t i = 0; i < source.pixels.size(); ++i)
        ASSERT_EQ(output.pixels[i], static_cast<std::uint8_t>(255 - source.pixels[i] + 1)) << i;
    // The second pass still saw the source as input, and the first pass's rows as output.
    int call = 0;
    for (const ProbeCall& seen : probe->calls) {
        if (seen.selector != kC)
            continue;
        // Calls 0 to 2 are the first pass and 3 to 5 the second, so call 4 is row 1 again.
        const int row = call % 3;
        const std::vector<std::uint8_t> sourceRow(source.pixels.begin() + row * 4,
                                                  source.pixels.begin() + row * 4 + 4);
        EXPECT_EQ(seen.in, sourceRow) << "call " << call;
        // From call 3 on, the output buffer is recorded as delivered, before this pass adds its 1.
        // A source pixel of 10 shows as 245 here and ends as 246.
        if (call >= 3) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(seen.out[static_cast<std::size_t>(x)], 255 - sourceRow[static_cast<std::size_t>(x)]);
        }
        ++call;
    }
}

TEST_F(ProbeHost, AdvanceStateDeliversTheRequestedRectanglesAtOnce)
{
    probe->mode = ProbeMode::Advance;
    const Image source = MakeImage(7, 5, PixelMode::Rgb);
    ASSERT_EQ(Run(source), lc::kNoErr) << result.error;
    // Checked by itself, as an error from the callback would otherwise show only as wrong pixels.
    EXPECT_EQ(probe->advanceResult, kFilterResultOk);
    // The probe gets its rectangles through the advanceState callback instead of returning to the
    // host for them, so no continue appears although the whole image is processed.
    EXPECT_EQ(result.selectors, (std::vector<std::int16_t>{kP, kS, kF}));
    for (std::size_t i = 0; i < source.pixels.size(); ++i)
        ASSERT_EQ(output.pixels[i], 255 - source.pixels[i]) << i;
}

TEST_F(ProbeHost, RecordCarriesTheImageTheOptionsAndTheSuites)
{
    RunOptions options;
    options.hasSelection = true;
    options.selection = FilterRect{1, 2, 4, 6};
    options.foreground[0] = 10;
    options.foreground[1] = 20;
    options.foreground[2] = 30;
    options.maxSpace = 1 << 20;
    options.hostWindow = 77;
    ASSERT_EQ(Run(MakeImage(8, 5, PixelMode::Rgb), options), lc::kNoErr) << result.error;
    // A reference into the probe state, so clearing the state would change it. It holds the record
    // as prepare saw it, which makes the checks below independent of later calls.
    const FilterRecord& seen = probe->atPrepare;
    // v is the height and h the width, the reverse of the argument order of MakeImage.
    EXPECT_EQ(seen.imageSize.v, 5);
    EXPECT_EQ(seen.imageSize.h, 8);
    EXPECT_EQ(seen.planes, 3);
    EXPECT_EQ(seen.filterRect.top, 1);
    EXPECT_EQ(seen.filterRect.right, 6);
    EXPECT_EQ(seen.imageMode, kFilterModeRgb);
    EXPECT_EQ(seen.maxSpace, 1 << 20);
    EXPECT_EQ(seen.foreColor[0], 10);
    EXPECT_EQ(seen.foreColor[2], 30);
    // No background was set in the options, so this is the host's default.
    EXPECT_EQ(seen.backColor[0], 255);
    EXPECT_EQ(probe->platformAtPrepare.hwnd, 77u);
    // These checks only show that the pointers are filled in; other tests call through some of
    // them.
    EXPECT_NE(seen.handleProcs, nullptr);
    EXPECT_NE(seen.propertyProcs, nullptr);
    EXPECT_NE(seen.advanceState, nullptr);
    EXPECT_NE(seen.displayPixels, nullptr);
    EXPECT_NE(seen.colorServices, nullptr);
    // The descriptor block is present even without playback; only the descriptor handle inside it
    // is zero, so a filter has to test both.
    EXPECT_TRUE(probe->hadDescriptorParameters);
    EXPECT_EQ(probe->descriptorAtPrepare, 0u);  // nothing played back
    // Only the selection's rows were run.
    EXPECT_EQ(result.continueCalls, 3);
}

TEST_F(ProbeHost, ImagesTheRecordCannotDescribeAreRefusedBeforeAnyCall)
{
    struct Case {
        std::int32_t width, height;
        lc::ErrCode expected;
    } const cases[] = {
        {32768, 1, kErrFilterImageTooLarge},
        {1, 32768, kErrFilterImageTooLarge},
        {0, 4, kErrFilterBadImage},
    };
    for (const Case& c : cases) {
        Image image;
        image.width = c.width;
        image.height = c.height;
        image.planes = 1;
        // The buffer is sized to match the dimensions, so that the refusal comes from the
        // dimensions and not from a wrong pixel count.
        image.pixels.resize(static_cast<std::size_t>(std::max(c.width, 0)) *
                            static_cast<std::size_t>(c.height));
        EXPECT_EQ(Run(image), c.expected);
        // Shows that the filter was not entered at all, not even for prepare.
        EXPECT_TRUE(result.selectors.empty());
        EXPECT_FALSE(result.error.empty());
    }
    // 32767 each way is still fine for the record.
    Image wide;
    wide.width = 32767;
    wide.height = 1;
    wide.planes = 1;
    wide.pixels.assign(32767, 9);
    EXPECT_EQ(Run(wide), lc::kNoErr) << result.error;

    Image mismatched = MakeImage(3, 3, PixelMode::Rgb);
    // A 3 by 3 RGB image needs 27 bytes and now has 26.
    mismatched.pixels.pop_back();
    EXPECT_EQ(Run(mismatched), kErrFilterBadImage);
}

TEST_F(ProbeHost, BadSelectionIsRefused)
{
    RunOptions options;
    options.hasSelection = true;
    // Bottom is 9 in an image of 4 rows, while the other three edges fit, so one bad edge is
    // enough for a refusal.
    options.selection = FilterRect{0, 0, 9, 2};
    EXPECT_EQ(Run(MakeImage(4, 4, PixelMode::Grey), options), kErrFilterBadOption);
    EXPECT_TRUE(result.selectors.empty());
}

TEST_F(ProbeHost, CmykIsPassedThroughForTheFilterToRefuse)
{
    ASSERT_EQ(Run(MakeImage(4, 4, PixelMode::Cmyk)), lc::kNoErr) << result.error;
    EXPECT_EQ(probe->atPrepare.imageMode, kFilterModeCmyk);
    EXPECT_EQ(probe->atPrepare.planes, 4);
    // The host passes on the mode and the four planes without judging them. The refusal is the
    // filter's answer to prepare, so Run returns kNoErr and no start or finish follows.
    EXPECT_EQ(result.result, kFilterErrBadMode);
    EXPECT_EQ(result.selectors, (std::vector<std::int16_t>{kP}));
}

TEST_F(ProbeHost, ScriptedAbortStopsTheFilterAndProgressIsRecorded)
{
    probe->checkAbort = true;
    // Two rows get through before the abort shows. The third continue sees it and stops, which
    // gives three kC in the sequence but only two progress reports.
    CurrentHostScript().abortAfter = 2;
    ASSERT_EQ(Run(MakeImage(2, 6, PixelMode::Grey)), lc::kNoErr);
    EXPECT_EQ(result.result, kFilterResultReported);
    EXPECT_EQ(result.selectors, (std::vector<std::int16_t>{kP, kS, kC, kC, kC, kF}));
    // Each entry is the rows done and the total, here the image height of 6.
    const std::vector<ProgressCall> expected = {{1, 6}, {2, 6}};
    EXPECT_EQ(CurrentHostRecord().progress, expected);
}

TEST_F(ProbeHost, ColourServicesAnswerTheScriptedColour)
{
    probe->askColour = true;
    CurrentHostScript().hasColourAnswer = true;
    CurrentHostScript().colourAnswer[0] = 200;
    // Values outside 0 to 65535 are brought to the nearer end before the filter sees them: 70000
    // becomes 65535, -1 becomes 0, and 200 passes unchanged.
    CurrentHostScript().colourAnswer[1] = 70000;
    CurrentHostScript().colourAnswer[2] = -1;
    ASSERT_EQ(Run(MakeImage(2, 2, PixelMode::Rgb)), lc::kNoErr);
    EXPECT_EQ(probe->colourResult, kFilterResultOk);
    EXPECT_EQ(probe->colourAnswer[0], 200);
    EXPECT_EQ(probe->colourAnswer[1], 65535);
    EXPECT_EQ(probe->colourAnswer[2], 0);
}

TEST_F(ProbeHost, RecordedValuesReplayThroughJsonToTheSameValues)
{
    probe->useScripting = true;
    RunOptions options;
    options.hasPlayback = true;
    std::string why;
    // One unknown key makes the whole call fail, and the reason has to name that key. The next
    // call fills the same descriptor, and the log below then has to show each key just once.
    ASSERT_EQ(AddSettings(library->Aete(),
                          {"Levl=150", "Flag=true", "Shap=2", "Txtr=/tmp/t.lmf", "Junk=1"},
                          &options.playback, &why),
              kErrFilterBadOption);
    EXPECT_NE(why.find("Junk"), std::string::npos) << why;
    ASSERT_EQ(AddSettings(library->Aete(), {"Levl=150", "Flag=true", "Shap=2", "Txtr=/tmp/t.lmf"},
                          &options.playback, &why),
              lc::kNoErr)
        << why;
    // Counted around the run, since handles made for playback and recording must be gone again
    // when Run returns.
    const std::size_t handlesBefore = LiveHandleCount();
    ASSERT_EQ(Run(MakeImage(3, 3, PixelMode::Grey), options), lc::kNoErr) << result.error;
    EXPECT_EQ(LiveHandleCount(), handlesBefore);
    // Copied, because the probe state is cleared before the replay.
    const std::vector<std::string> firstLog = probe->readLog;
    // The 150 set above is seen as 100, and Shap=2 is a zero-based index that arrives as the third
    // value, Tria.
    EXPECT_EQ(firstLog, (std::vector<std::string>{"Levl=100", "Flag=1", "Shap=Tria",
                                                  "Txtr path=/tmp/t.lmf"}));
    ASSERT_TRUE(result.hasRecorded);
    EXPECT_EQ(probe->writeError, kFilterResultOk);
    ASSERT_NE(result.recorded.Find(FourCc("Levl")), nullptr);
    EXPECT_EQ(result.recorded.Find(FourCc("Levl"))->integer, 100);

    // Saved, read back and played again, the filter sees and records the same values.
    const std::string json = DescriptorToJson(result.recorded);
    // Fresh options, so the replayed values can come only from the JSON text.
    RunOptions replay;
    replay.hasPlayback = true;
    ASSERT_EQ(DescriptorFromJson(json, &replay.playback, &why), lc::kNoErr) << why;
    // The next Run overwrites result, so the first record has to be kept aside for the comparison.
    const Descriptor firstRecord = result.recorded;
    *probe = ProbeState{};
    // Clearing the state also switched scripting off, so it has to be set again before the run.
    probe->useScripting = true;
    ASSERT_EQ(Run(MakeImage(3, 3, PixelMode::Grey), replay), lc::kNoErr);
    EXPECT_EQ(probe->readLog, firstLog);
    EXPECT_EQ(result.recorded, firstRecord);
}

TEST_F(ProbeHost, ReplayedObjectAndUnknownKeysReachTheFilter)
{
    const char* json = R"({"items": [
        {"key": "Odd!", "type": "integer", "value": 3},
        {"key": "Clr ", "type": "object", "class": "RGBC", "items": [
            {"key": "Rd  ", "type": "float", "value": 255.99609375},
            {"key": "Grn ", "type": "float", "value": 0.5},
            {"key": "Bl  ", "type": "float", "value": 0}]},
        {"key": "Txtr", "type": "enumerated", "enumType": "Txtr", "value": "TxB "}]})";
    RunOptions options;
    options.hasPlayback = true;
    std::string why;
    // No terminology is passed in here, unlike AddSettings, so a key such as Odd! cannot be
    // checked and is handed on to the filter.
    ASSERT_EQ(DescriptorFromJson(json, &options.playback, &why), lc::kNoErr) << why;
    probe->useScripting = true;
    ASSERT_EQ(Run(MakeImage(2, 2, PixelMode::Rgb), options), lc::kNoErr);
    // The filter skips the unknown key and goes on reading. The log shortens 255.99609375 to
    // 255.996; the full value is compared further down.
    EXPECT_EQ(probe->readLog, (std::vector<std::string>{"skipped Odd!", "Clr=RGBC 255.996 0.5 0",
                                                        "Txtr=TxB "}));
    ASSERT_TRUE(result.hasRecorded);
    const DescItem* colour = result.recorded.Find(FourCc("Clr "));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->classId, FourCc("RGBC"));
    // Exact comparison works because 255.99609375 is 255 + 255/256, which a binary floating-point
    // number holds without rounding.
    EXPECT_EQ(colour->object.Find(FourCc("Rd  "))->number, 255.99609375);
}

TEST_F(ProbeHost, ParameterBlockIsHandedBackOnTheNextRun)
{
    ASSERT_EQ(Run(MakeImage(2, 2, PixelMode::Grey)), lc::kNoErr);
    EXPECT_EQ(probe->atPrepare.parameters, nullptr);
    // A plain int will do, as only its address is compared. It is stored through the reference
    // that ParameterBlock returns, and the next run must put the same address into the record.
    int block = 0;
    library->ParameterBlock() = &block;
    ASSERT_EQ(Run(MakeImage(2, 2, PixelMode::Grey)), lc::kNoErr);
    EXPECT_EQ(probe->atPrepare.parameters, &block);
}

TEST_F(ProbeHost, SingleCallsReachTheEntryWithTheirRecord)
{
    struct Case {
        std::int16_t selector;
        std::int16_t expected;
    } const cases[] = {{6, kFilterErrBadSelector}, {-1, kFilterErrBadSelector},
                       {kFilterSelectorAbout, kFilterResultOk}, {kP, kFilterResultOk}};
    const Image image = MakeImage(3, 2, PixelMode::Grey);
    for (const Case& c : cases) {
        *probe = ProbeState{};
        // A start value that no case expects, so an answer that was not written would be noticed.
        std::int16_t answer = 99;
        ASSERT_EQ(CallSelector(*library, c.selector, image, {}, &answer), lc::kNoErr);
        EXPECT_EQ(answer, c.expected) << c.selector;
        // Exactly one call: CallSelector does not add prepare or start before it, nor finish after
        // it.
        ASSERT_EQ(probe->calls.size(), 1u);
        EXPECT_EQ(probe->calls[0].selector, c.selector);
    }
    // Works because prepare is the last case; the state is cleared at the top of each round, so an
    // earlier prepare would be gone.
    EXPECT_EQ(probe->atPrepare.imageSize.h, 3);

    Image tooWide = MakeImage(1, 1, PixelMode::Grey);
    // Changes the width only, so the single pixel no longer fits it either. The expected code
    // shows that the size limit is tested before the pixel count.
    tooWide.width = 40000;
    std::int16_t answer = 0;
    std::string why;
    EXPECT_EQ(CallSelector(*library, kP, tooWide, {}, &answer, &why), kErrFilterImageTooLarge);
    EXPECT_FALSE(why.empty());
}

TEST(Settings, ValuesAreTakenByTheTerminology)
{
    AeteInfo aete;
    aete.parameters = {{"depth", FourCc("Dpth"), kDescTypeInteger, 0},
                       {"invert", FourCc("InvT"), kDescTypeBoolean, 0},
                       {"relief", FourCc("Rlf "), kDescTypeInteger, 0},
                       {"light", FourCc("LghD"), FourCc("LghD"), 0x2000},
                       {"texture", FourCc("TxtT"), FourCc("TxtT"), 0x8000},
                       {"file", FourCc("TxtT"), kDescTypeAlias, 0x8000}};
    aete.enumerations = {{FourCc("LghD"), {{"bottom", FourCc("LDBt")}, {"top", FourCc("LDTp")}}},
                         {FourCc("TxtT"), {{"brick", FourCc("TxBr")}, {"canvas", FourCc("TxCa")}}}};
    // An enumeration takes either a four-character value or a zero-based index. LghD has two
    // values, so 0 gives LDBt while 2 is refused, as is LDXX. For an integer, 1.5 and a number
    // beyond 32 bits are refused.
    struct Case {
        const char* setting;
        bool ok;
        DescItem expected;
    } const cases[] = {
        {"Dpth=-24", true, DescItem::MakeInteger(FourCc("Dpth"), -24)},
        {"Rlf=7", true, DescItem::MakeInteger(FourCc("Rlf "), 7)},  // short key padded
        {"InvT=on", true, DescItem::MakeBoolean(FourCc("InvT"), true)},
        {"InvT=0", true, DescItem::MakeBoolean(FourCc("InvT"), false)},
        {"LghD=LDTp", true, DescItem::MakeEnumerated(FourCc("LghD"), FourCc("LghD"), FourCc("LDTp"))},
        {"LghD=0", true, DescItem::MakeEnumerated(FourCc("LghD"), FourCc("LghD"), FourCc("LDBt"))},
        {"TxtT=TxCa", true, DescItem::MakeEnumerated(FourCc("TxtT"), FourCc("TxtT"), FourCc("TxCa"))},
        {"TxtT=/t/x.lmf", true, DescItem::MakeAlias(FourCc("TxtT"), "/t/x.lmf")},
        {"Dpth=1.5", false, {}},
        {"Dpth=99999999999", false, {}},
        {"InvT=maybe", false, {}},
        {"LghD=2", false, {}},
        {"LghD=LDXX", false, {}},
        {"Nope=1", false, {}},
        {"Dpth", false, {}},
        {"TooLong=1", false, {}},
    };
    for (const Case& c : cases) {
        Descriptor d;
        // An item that is already there shows that a setting is appended at index 1, and that a
        // refused one leaves the list at its old size.
        d.items.push_back(DescItem::MakeInteger(FourCc("Keep"), 1));
        std::string why;
        const lc::ErrCode err = AddSettings(aete, {c.setting}, &d, &why);
        if (c.ok) {
            ASSERT_EQ(err, lc::kNoErr) << c.setting << ": " << why;
            ASSERT_EQ(d.items.size(), 2u) << c.setting;
            EXPECT_EQ(d.items[1], c.expected) << c.setting;
        } else {
            EXPECT_EQ(err, kErrFilterBadOption) << c.setting;
            EXPECT_FALSE(why.empty()) << c.setting;
            EXPECT_EQ(d.items.size(), 1u) << c.setting;
        }
    }
}

TEST(ImageReading, TransparencyIsFilledOnlyWhenTheFilterAsksForIt)
{
    const std::uint8_t background[3] = {1, 2, 3};
    PiplInfo pipl;
    // A property list without cases asks for nothing, so transparency is left as it was read.
    EXPECT_FALSE(ImageReadOptions(pipl, background).fillAlpha);
    // The flag says that the case table was given; the entry set next is the one for preserved
    // transparency without a selection.
    pipl.hasCases = true;
    pipl.cases[static_cast<std::size_t>(FilterCaseIndex::PreservedTransparencyNoSelection)]
        .inputHandling = kFilterCaseFillBackground;
    const lc::image::ReadOptions options = ImageReadOptions(pipl, background);
    EXPECT_TRUE(options.fillAlpha);
    // The colour passed in has to arrive in the fill; its last component is looked at here.
    EXPECT_EQ(options.fill[2], 3);
}

}  // namespace
