/*
 * Runs the progress record functions against a shell whose callbacks write what they receive into
 * one shared log and answer from settings kept in the same log. A test usually starts a record,
 * steps it, sets its text lines or ends it, then compares the return code, the record's fields and
 * the exact sequence of logged calls. SetUp must empty the log and register the recording shell
 * first, because the log outlives a single test. The expected numbers rest on one scale: a minor
 * step is 32 units and a major step is 320.
 */
#include "store/Progress.h"

#include "store/services/ShellServices.h"
#include "store/tests/ServiceDoubles.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// What the progress code asked of the indicator, and what the indicator answers.
struct IndicatorLog {
    // One entry per callback, in call order and with its arguments. Tests compare the whole
    // vector, so an unexpected extra call fails them just as a missing one does.
    std::vector<std::string> calls;
    // The positions from stepProgress again, as numbers, so that the step tests can compare them
    // without parsing text.
    std::vector<std::int32_t> steps;
    // Returned by beginProgress alone. Any other value than kNoErr plays an indicator that could
    // not open its level.
    lc::ErrCode beginAnswer = lc::kNoErr;
    // The answer of the step, line and end callbacks. False plays a user cancel, which the record
    // functions turn into kErrUserCancelled.
    bool goOn = true;
};

// The callbacks capture nothing, so they and the tests meet in this one static object. It lives
// until the program ends, and settings such as goOn would carry over into the next test without
// the reset in SetUp.
IndicatorLog& Log()
{
    static IndicatorLog log;
    return log;
}

// The quotes keep a null pointer apart from a string: null gives null without quotes, while an
// empty string gives two quotes with nothing between them.
std::string Text(const char* text)
{
    return text ? std::string("\"") + text + "\"" : "null";
}

// Starts from the quiet shell and replaces just the progress callbacks, so the rest of the table
// keeps its quiet behaviour.
ShellServices RecordingShell()
{
    ShellServices shell = servicetest::QuietShell();
    shell.beginProgress = [](std::int16_t noCancel, std::int16_t delaySeconds,
                             std::int32_t total) {
        // The two flags come before the total. Totals of 0 and 15 started with 1 and 2 are logged
        // as "begin 1 2 480".
        Log().calls.push_back("begin " + std::to_string(noCancel) + " " +
                              std::to_string(delaySeconds) + " " + std::to_string(total));
        return Log().beginAnswer;
    };
    shell.stepProgress = [](std::int32_t done) {
        Log().steps.push_back(done);
        Log().calls.push_back("step " + std::to_string(done));
        return Log().goOn;
    };
    shell.setProgressLine1 = [](std::uint16_t id, const char* text1, const char* text2) {
        Log().calls.push_back("line1 " + std::to_string(id) + " " + Text(text1) + " " +
                              Text(text2));
        return Log().goOn;
    };
    shell.setProgressLine2 = [](std::uint16_t id, const char* text1, const char* text2) {
        Log().calls.push_back("line2 " + std::to_string(id) + " " + Text(text1) + " " +
                              Text(text2));
        return Log().goOn;
    };
    shell.endProgress = [] {
        Log().calls.push_back("end");
        return Log().goOn;
    };
    shell.setProgressChunk = [](std::int32_t units) {
        Log().calls.push_back("chunk " + std::to_string(units));
    };
    return shell;
}

class ProgressTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Restores the default answers as well as emptying the vectors, so a cancel set by an
        // earlier test cannot reach this one.
        Log() = {};
        servicetest::RegisterQuietServices();
        // Comes after the quiet services so that the recording callbacks are the ones in force
        // during the test.
        ASSERT_EQ(RegisterServices(RecordingShell()), lc::kNoErr);
    }

    void TearDown() override { UnregisterAllServices(); }

    // A record started with these totals, the indicator's log cleared after the start.
    PROGRESSREC Started(std::int32_t major, std::int32_t minor)
    {
        PROGRESSREC rec;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this helper
        // must return a record.
        EXPECT_EQ(StartProgressRec(major, minor, 0, 0, &rec), lc::kNoErr);
        EXPECT_EQ(rec.active, 1);
        Log().calls.clear();
        Log().steps.clear();
        return rec;
    }
};

// ---- Start ---------------------------------------------------------------------------------

struct TotalCase {
    std::int32_t major, minor;
    // 320 for each major step plus 32 for each minor one: 4 and 2 give 1280 + 64 = 1344.
    std::int32_t units;
    const char* what;
};
constexpr TotalCase kTotalCases[] = {
    {0, 0, 0, "no steps"},
    {0, 1, 32, "one minor step"},
    {1, 0, 320, "one major step weighs ten minor steps"},
    {0, 15, 480, "fifteen minor steps"},
    {4, 2, 1344, "major and minor steps together"},
    {0, 67108863, 2147483616, "the most minor steps whose units fit 32 bits"},
};

TEST_F(ProgressTest, StartOpensOneLevelOfTheTotalUnits)
{
    for (const TotalCase& c : kTotalCases) {
        SCOPED_TRACE(c.what);
        Log().calls.clear();
        PROGRESSREC rec;
        // Start has to write each field checked below itself. One it skipped would still hold 0x5A
        // bytes, which match none of the expected values.
        std::memset(&rec, 0x5A, sizeof rec);   // what the caller's stack held
        ASSERT_EQ(StartProgressRec(c.major, c.minor, 1, 2, &rec), lc::kNoErr);
        EXPECT_EQ(rec.active, 1);
        EXPECT_EQ(rec.cancelled, 0);
        EXPECT_EQ(rec.majorTotal, c.major);
        EXPECT_EQ(rec.minorTotal, c.minor);
        EXPECT_EQ(rec.majorDone, 0);
        EXPECT_EQ(rec.minorDone, 0);
        EXPECT_EQ(rec.callerWords[0], 0);
        EXPECT_EQ(rec.callerWords[1], 0);
        EXPECT_EQ(rec.position, 0);
        EXPECT_EQ(rec.total, c.units);
        EXPECT_EQ(Log().calls, std::vector<std::string>{"begin 1 2 " + std::to_string(c.units)});
    }
}

struct RefusedTotalCase {
    std::int32_t major, minor;
    const char* what;
};
// The limit is 2147483647 units. 67108864 minor steps would be 2147483648, one too many, and
// 6710887 major steps would be 2147483840, while one major step fewer gives 2147483520 and would
// fit.
constexpr RefusedTotalCase kRefusedTotalCases[] = {
    {-1, 0, "negative major total"},
    {0, -1, "negative minor total"},
    {0, 67108864, "minor units one step past 32 bits"},
    {6710887, 0, "major units past 32 bits"},
    {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
     "largest totals"},
};

// A refused start opens nothing and leaves a cleared record, which does nothing later.
TEST_F(ProgressTest, TotalsOutsideTheUnitsAreRefused)
{
    for (const RefusedTotalCase& c : kRefusedTotalCases) {
        SCOPED_TRACE(c.what);
        PROGRESSREC rec;
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(StartProgressRec(c.major, c.minor, 0, 0, &rec), lc::kErrRefused);
        EXPECT_EQ(rec.active, 0);
        // The inactive record makes this a successful no-op, not an error, so a caller may run its
        // usual steps and end without testing whether the start worked.
        EXPECT_EQ(StepProgressRec(&rec, 1, 1, 0), lc::kNoErr);
        EXPECT_EQ(EndProgressRec(&rec), lc::kNoErr);
        EXPECT_TRUE(Log().calls.empty());
    }
    // With no record to clear, the call is refused before the indicator is asked to open anything.
    EXPECT_EQ(StartProgressRec(0, 1, 0, 0, nullptr), lc::kErrRefused);
    EXPECT_TRUE(Log().calls.empty());
}

// When the indicator cannot open its level the record is not active: its steps and its end
// reach nothing, so the end cannot close a level of another operation.
TEST_F(ProgressTest, ALevelThatDidNotOpenLeavesTheRecordInactive)
{
    Log().beginAnswer = 6505;
    PROGRESSREC rec;
    // The indicator's own error code comes back unchanged.
    EXPECT_EQ(StartProgressRec(0, 3, 0, 0, &rec), 6505);
    EXPECT_EQ(rec.active, 0);
    // The total is already worked out, 3 * 32, when the indicator refuses, and it stays in the
    // record. So active, not total, tells whether a level is open.
    EXPECT_EQ(rec.total, 96);
    EXPECT_EQ(StepProgressRec(&rec, 0, 1, 0), lc::kNoErr);
    EXPECT_EQ(SetProgressRecText(&rec, 10760, "a", 0, nullptr), lc::kNoErr);
    EXPECT_EQ(EndProgressRec(&rec), lc::kNoErr);
    EXPECT_EQ(Log().calls, std::vector<std::string>{"begin 0 0 96"});
}

// ---- Steps ---------------------------------------------------------------------------------

TEST_F(ProgressTest, FifteenMinorStepsReachTheTotalExactly)
{
    PROGRESSREC rec = Started(0, 15);
    ASSERT_EQ(rec.total, 480);
    for (int i = 1; i <= 15; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(StepProgressRec(&rec, 0, 1, 0), lc::kNoErr);
        EXPECT_EQ(rec.minorDone, i);
        EXPECT_EQ(rec.position, 32 * i);
    }
    EXPECT_EQ(rec.position, rec.total);
    // Calling back() on an empty vector is undefined, so the test stops here if no step reached
    // the indicator.
    ASSERT_FALSE(Log().steps.empty());
    EXPECT_EQ(Log().steps.back(), 480);
}

// Each step from a record of 2 major and 5 minor steps (total 800 units), done counts and
// position after it.
struct StepCase {
    std::int32_t major, minor, extra;
    std::int32_t majorDone, minorDone, position;
    const char* what;
};
// The rows share one record and run in order, each from where the row before left it, so they
// cannot be reordered alone. The position is worked out anew from the done counts: an extra of 31
// gives 32 + 31 = 63, yet the next row is back at 32. Going back to 2 and 2 gives 640 + 64 = 704.
// In the last row 800 plus the largest extra would not fit 32 bits, so the clamp must hold without
// overflowing.
constexpr StepCase kStepCases[] = {
    {0, 1, 0, 0, 1, 32, "one minor step"},
    {0, 0, 31, 0, 1, 63, "extra units below one minor step"},
    {0, 0, -5, 0, 1, 32, "a negative extra counts as 0"},
    {1, 0, 0, 1, 1, 352, "a major step weighs ten minor steps"},
    {0, 9, 0, 1, 5, 480, "minor steps beyond their total are clamped"},
    {5, 0, 0, 2, 5, 800, "major steps beyond their total are clamped"},
    {0, 0, 1000, 2, 5, 800, "the position never passes the total"},
    {0, -3, 0, 2, 2, 704, "a step back"},
    {-9, -9, 0, 0, 0, 0, "steps back below 0 are clamped"},
    {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
     std::numeric_limits<std::int32_t>::max(), 2, 5, 800, "the largest deltas"},
};

TEST_F(ProgressTest, StepsAreClampedToTheirTotals)
{
    PROGRESSREC rec = Started(2, 5);
    ASSERT_EQ(rec.total, 800);
    for (const StepCase& c : kStepCases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row so that the check at the end means exactly one report per step,
        // even when the position stays at 800.
        Log().steps.clear();
        ASSERT_EQ(StepProgressRec(&rec, c.major, c.minor, c.extra), lc::kNoErr);
        EXPECT_EQ(rec.majorDone, c.majorDone);
        EXPECT_EQ(rec.minorDone, c.minorDone);
        EXPECT_EQ(rec.position, c.position);
        EXPECT_EQ(Log().steps, std::vector<std::int32_t>{c.position});
    }
}

// Start sets these two words to 0, and from then on they belong to the caller: steps, texts and
// the end must keep what was put there.
TEST_F(ProgressTest, StepsLeaveTheCallersWordsAlone)
{
    PROGRESSREC rec = Started(1, 1);
    rec.callerWords[0] = 7;
    rec.callerWords[1] = -8;
    ASSERT_EQ(StepProgressRec(&rec, 1, 1, 1), lc::kNoErr);
    ASSERT_EQ(SetProgressRecText(&rec, 10760, "a", 10752, nullptr), lc::kNoErr);
    ASSERT_EQ(EndProgressRec(&rec), lc::kNoErr);
    EXPECT_EQ(rec.callerWords[0], 7);
    EXPECT_EQ(rec.callerWords[1], -8);
}

// ---- Cancel --------------------------------------------------------------------------------

TEST_F(ProgressTest, ACancelAnswers6506AndSetsCancelled)
{
    // Captureless lambdas convert to plain function pointers, which lets one loop drive the entry
    // points despite their different arguments.
    struct Case {
        lc::ErrCode (*run)(PROGRESSREC*);
        const char* what;
    };
    const Case cases[] = {
        {[](PROGRESSREC* rec) { return StepProgressRec(rec, 0, 1, 0); }, "a step"},
        {[](PROGRESSREC* rec) { return SetProgressRecText(rec, 10760, "a", 0, nullptr); },
         "the first line"},
        {[](PROGRESSREC* rec) { return SetProgressRecText(rec, 0, nullptr, 10752, nullptr); },
         "the second line"},
        {[](PROGRESSREC* rec) { return EndProgressRec(rec); }, "the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().goOn = true;
        // A fresh record for each case, so that cancelled can only have been set by the call under
        // test.
        PROGRESSREC rec = Started(0, 4);
        Log().goOn = false;
        EXPECT_EQ(c.run(&rec), kErrUserCancelled);
        EXPECT_EQ(rec.cancelled, 1);
    }
    // Pins the number itself, since the other checks would still pass if the constant changed.
    EXPECT_EQ(kErrUserCancelled, 6506);
}

// A cancelled step keeps what it moved; later calls still reach the indicator, which answers.
TEST_F(ProgressTest, ACancelledRecordStillEndsItsLevel)
{
    PROGRESSREC rec = Started(0, 4);
    Log().goOn = false;
    EXPECT_EQ(StepProgressRec(&rec, 0, 2, 0), kErrUserCancelled);
    EXPECT_EQ(rec.minorDone, 2);
    EXPECT_EQ(rec.position, 64);
    EXPECT_EQ(rec.active, 1);
    // The end clears active even though the answer is a cancel, so the level is not closed a
    // second time. The cancel flag stays set.
    EXPECT_EQ(EndProgressRec(&rec), kErrUserCancelled);
    EXPECT_EQ(rec.active, 0);
    EXPECT_EQ(rec.cancelled, 1);
    const std::vector<std::string> want = {"step 64", "end"};
    EXPECT_EQ(Log().calls, want);
}

TEST_F(ProgressTest, ACancelAtTheFirstLineLeavesTheSecondAlone)
{
    PROGRESSREC rec = Started(0, 4);
    Log().goOn = false;
    EXPECT_EQ(SetProgressRecText(&rec, 10760, "a", 10752, "b"), kErrUserCancelled);
    EXPECT_EQ(Log().calls, std::vector<std::string>{"line1 10760 \"a\" null"});
}

// ---- Lines ---------------------------------------------------------------------------------

struct TextCase {
    std::uint16_t id1;
    const char* text1;
    std::uint16_t id2;
    const char* text2;
    std::vector<std::string> calls;
    const char* what;
};

// The id alone decides: a text given with id 0 is ignored, while a non-zero id with a null text
// still sets its line.
TEST_F(ProgressTest, AStringIdOf0LeavesItsLineAlone)
{
    const TextCase cases[] = {
        {10760, "책.g65", 10752, nullptr,
         {"line1 10760 \"책.g65\" null", "line2 10752 null null"}, "both lines"},
        {10756, nullptr, 0, "ignored", {"line1 10756 null null"}, "the first line only"},
        {0, "ignored", 10760, "b.g65", {"line2 10760 \"b.g65\" null"}, "the second line only"},
        {0, "x", 0, "y", {}, "neither line"},
    };
    PROGRESSREC rec = Started(0, 4);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        Log().calls.clear();
        EXPECT_EQ(SetProgressRecText(&rec, c.id1, c.text1, c.id2, c.text2), lc::kNoErr);
        EXPECT_EQ(Log().calls, c.calls);
    }
}

// ---- End -----------------------------------------------------------------------------------

TEST_F(ProgressTest, EndClosesTheLevelOnce)
{
    PROGRESSREC rec = Started(1, 0);
    EXPECT_EQ(EndProgressRec(&rec), lc::kNoErr);
    EXPECT_EQ(rec.active, 0);
    EXPECT_EQ(rec.cancelled, 0);
    // The first end cleared active, so this end and the step after it succeed without reaching the
    // indicator.
    EXPECT_EQ(EndProgressRec(&rec), lc::kNoErr);
    EXPECT_EQ(StepProgressRec(&rec, 1, 0, 0), lc::kNoErr);
    EXPECT_EQ(Log().calls, std::vector<std::string>{"end"});
}

// ---- Records never started -----------------------------------------------------------------

TEST_F(ProgressTest, ARecordNeverStartedDoesNothing)
{
    PROGRESSREC rec{};
    rec.majorTotal = 3;   // totals without active change nothing
    rec.total = 960;
    EXPECT_EQ(StepProgressRec(&rec, 1, 1, 1), lc::kNoErr);
    EXPECT_EQ(SetProgressRecText(&rec, 10760, "a", 10752, "b"), lc::kNoErr);
    EXPECT_EQ(EndProgressRec(&rec), lc::kNoErr);
    EXPECT_TRUE(Log().calls.empty());
    EXPECT_EQ(rec.majorDone, 0);
    EXPECT_EQ(rec.position, 0);
    EXPECT_EQ(rec.cancelled, 0);

    // A null record is an error, unlike an inactive one, which is accepted without effect.
    EXPECT_EQ(StepProgressRec(nullptr, 1, 1, 1), lc::kErrRefused);
    EXPECT_EQ(SetProgressRecText(nullptr, 10760, "a", 0, nullptr), lc::kErrRefused);
    EXPECT_EQ(EndProgressRec(nullptr), lc::kErrRefused);
    EXPECT_TRUE(Log().calls.empty());
}

// ---- Without the shell ---------------------------------------------------------------------

TEST_F(ProgressTest, WithoutTheShellNothingChanges)
{
    PROGRESSREC rec = Started(1, 2);
    ASSERT_EQ(StepProgressRec(&rec, 0, 1, 0), lc::kNoErr);
    // Taken after one step, when the counts and the position are no longer 0, so a call that reset
    // them would show in the comparison.
    const PROGRESSREC before = rec;
    Log().calls.clear();
    UnregisterAllServices();

    EXPECT_EQ(StepProgressRec(&rec, 1, 1, 0), kErrServiceMissing);
    EXPECT_EQ(SetProgressRecText(&rec, 10760, "a", 0, nullptr), kErrServiceMissing);
    EXPECT_EQ(EndProgressRec(&rec), kErrServiceMissing);
    EXPECT_EQ(SetProgressRatio(50, 10), kErrServiceMissing);
    // A call that fails for want of the shell must not move counts, clear active or set cancelled.
    // Comparing the bytes covers the title and the caller's words too.
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);

    PROGRESSREC fresh;
    EXPECT_EQ(StartProgressRec(0, 1, 0, 0, &fresh), kErrServiceMissing);
    // The record was never initialised by the test, so the failed start must have cleared active
    // itself.
    EXPECT_EQ(fresh.active, 0);

    // Because the failed end left active at 1, the same record can be ended again once the shell
    // is registered.
    ASSERT_EQ(RegisterServices(RecordingShell()), lc::kNoErr);
    EXPECT_EQ(EndProgressRec(&rec), lc::kNoErr) << "the level is closed once the shell is back";
    EXPECT_EQ(Log().calls, std::vector<std::string>{"end"});
}

// ---- Ratio ---------------------------------------------------------------------------------

struct RatioCase {
    std::int32_t a, b;
    std::int32_t units;
    const char* what;
};
// The units are a * b / 100, rounded down and held between 0 and the largest 32-bit value: 480 *
// 33 = 15840 gives 158. The largest value times 100 passes 32 bits before the division, so the
// product needs a wider type.
constexpr RatioCase kRatioCases[] = {
    {480, 50, 240, "half of a level"},
    {480, 33, 158, "integer division rounds down"},
    {1, 99, 0, "less than one unit"},
    {0, 100, 0, "nothing"},
    {-480, 50, 0, "a negative product counts as 0"},
    {std::numeric_limits<std::int32_t>::max(), 100, std::numeric_limits<std::int32_t>::max(),
     "the whole of the largest level"},
    {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
     std::numeric_limits<std::int32_t>::max(), "a product past 32 bits"},
};

TEST_F(ProgressTest, RatioSetsTheNextLevelsChunk)
{
    for (const RatioCase& c : kRatioCases) {
        SCOPED_TRACE(c.what);
        Log().calls.clear();
        EXPECT_EQ(SetProgressRatio(c.a, c.b), lc::kNoErr);
        EXPECT_EQ(Log().calls, std::vector<std::string>{"chunk " + std::to_string(c.units)});
    }
}

// ---- Title ---------------------------------------------------------------------------------

class ProgressTitleTest : public ProgressTest {
protected:
    void TearDown() override
    {
        // This override replaces the base version, so it has to call it, or the services would
        // stay registered after the test.
        ProgressTest::TearDown();
        // Runs after both tests, so a release must also succeed when nothing was loaded through
        // this member.
        EXPECT_EQ(m_resources.Release(), lc::kNoErr);
    }

    lc::testres::ScopedResourceModule m_resources;
};

TEST_F(ProgressTitleTest, TheTitleIsTheProgressTitleString)
{
    lc::SetSystemCodePage(949);
    ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);

    PROGRESSREC rec;
    ASSERT_EQ(StartProgressRec(0, 1, 0, 0, &rec), lc::kNoErr);
    std::string expected;
    // The title is held in code page 949 while the literal is UTF-8, so the literal is converted
    // before the bytes are compared.
    ASSERT_EQ(lc::Utf8ToCodePage("제목 없음", 949, &expected), lc::kNoErr);
    EXPECT_EQ(std::string(rec.title), expected);
    // The length must be below the array size, which leaves room for the terminator inside the
    // title.
    EXPECT_LT(std::strlen(rec.title), sizeof rec.title);
}

TEST_F(ProgressTitleTest, AMissingTitleStringLeavesTheTitleEmpty)
{
    // Without resource modules there is no string to find. The start must still succeed and write
    // an empty title over the 0x5A fill.
    lc::SetResourceModules(kNullHandle, kNullHandle);
    PROGRESSREC rec;
    std::memset(&rec, 0x5A, sizeof rec);
    ASSERT_EQ(StartProgressRec(0, 1, 0, 0, &rec), lc::kNoErr);
    EXPECT_EQ(rec.title[0], '\0');
    EXPECT_EQ(rec.active, 1);
}

}  // namespace
