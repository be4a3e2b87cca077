/*
 * Exercises paths, contour iterators, error reports, abort state and out-of-memory handling
 * through the engine's session interface. The fixture opens a session and an empty path for each
 * of its tests and releases them in reverse order. Path tests add segments, let Walk read them
 * back through an iterator into nested vectors, and compare those with the expected contours field
 * by field. Allocation tests share the injector behind AllocationFaults(): they arm it, run the
 * calls, and disarm it to learn how many failures were injected.
 */
#include "platform/gengine/EngineInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lc::gengine {
namespace {

using Contours = std::vector<std::vector<GSegment>>;

constexpr GReal kOne = 0x10000;

// The middle point is the midpoint of the ends: (0, 0) to (4 * kOne, 0) gives p1 = (2 * kOne, 0).
// Both extra fields are zero.
GSegment Line(GReal x0, GReal y0, GReal x1, GReal y1)
{
    return {kGSegLine, {x0, y0}, {(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}, 0, 0};
}

GSegment Curve(GReal x0, GReal y0, GReal cx, GReal cy, GReal x1, GReal y1,
               std::int32_t extraLong, std::int16_t extraWord)
{
    return {kGSegCurve, {x0, y0}, {cx, cy}, {x1, y1}, extraLong, extraWord};
}

// Comparing field by field keeps padding bytes out of the result. The middle point counts for
// lines too.
bool SameSegment(const GSegment& a, const GSegment& b)
{
    return a.kind == b.kind && a.p0.x == b.p0.x && a.p0.y == b.p0.y && a.p1.x == b.p1.x &&
           a.p1.y == b.p1.y && a.p2.x == b.p2.x && a.p2.y == b.p2.y &&
           a.extraLong == b.extraLong && a.extraWord == b.extraWord;
}

// Walks a source the way the region code does and collects what it yields.
Contours Walk(GPathSource& source)
{
    Contours contours;
    GContourIterator* it = nullptr;
    EXPECT_EQ(source.NewIterator(&it), kNoErr);
    // EXPECT_EQ does not leave the function, so a failed NewIterator needs this guard before the
    // pointer is used.
    if (!it)
        return contours;
    while (it->NextContour()) {
        contours.emplace_back();
        GSegment segment{};
        while (it->NextSegment(&segment))
            contours.back().push_back(segment);
    }
    // The loop ended on a 0; a second call must give 0 again, and no segment may follow. Every
    // completed walk checks this.
    EXPECT_EQ(it->NextContour(), 0) << "stays at the end";
    GSegment untouched{};
    EXPECT_EQ(it->NextSegment(&untouched), 0);
    it->Release();
    return contours;
}

// The ASSERT macros need a void function and leave just this one, so a calling test runs on after
// a mismatch. Sizes are compared before indexing, which keeps got[c][s] in range.
void ExpectContours(const Contours& got, const Contours& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t c = 0; c < want.size(); ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(got[c].size(), want[c].size());
        for (std::size_t s = 0; s < want[c].size(); ++s)
            EXPECT_TRUE(SameSegment(got[c][s], want[c][s])) << "segment " << s;
    }
}

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Starts as an error so that the later kNoErr check proves NewSession wrote to it.
        ErrCode err = kErrRefused;
        m_session = NewSession(&err);
        ASSERT_NE(m_session, nullptr);
        EXPECT_EQ(err, kNoErr);
        ASSERT_EQ(m_session->NewPath(&m_path), kNoErr);
    }

    void TearDown() override
    {
        // A test that left early through an ASSERT may still have a fault armed; disarming first
        // keeps it out of whatever runs next.
        AllocationFaults().Disarm();
        if (m_path)
            m_path->Release();
        m_session->Release();
    }

    GSession* m_session = nullptr;
    GPath* m_path = nullptr;
};

TEST_F(EngineTest, APathYieldsItsContoursAsTheyWereGiven)
{
    const GSegment square[] = {Line(0, 0, 4 * kOne, 0), Line(4 * kOne, 0, 4 * kOne, 4 * kOne),
                               Line(4 * kOne, 4 * kOne, 0, 0)};
    // Negative and extreme extra values, such as 0x7FFF and -1 in the 16-bit field, would show a
    // lost sign or a truncation on the way through the path.
    const GSegment lens[] = {Curve(0, 0, kOne, kOne, 2 * kOne, 0, -7, 0x7FFF),
                             Curve(2 * kOne, 0, kOne, -kOne, 0, 0, 0x12345678, -1)};
    for (const GSegment& segment : square)
        ASSERT_EQ(m_path->AddSegment(segment), kNoErr);
    ASSERT_EQ(m_path->CloseContour(), kNoErr);
    for (const GSegment& segment : lens)
        ASSERT_EQ(m_path->AddSegment(segment), kNoErr);
    ASSERT_EQ(m_path->CloseContour(), kNoErr);
    // This contour is left open on purpose: a walk has to yield it just like the closed ones.
    const GSegment unclassified{kGSegUnclassified, {1, 2}, {3, 4}, {5, 6}, 0, 0};
    ASSERT_EQ(m_path->AddSegment(unclassified), kNoErr);

    ExpectContours(Walk(*m_path), {{square[0], square[1], square[2]},
                                   {lens[0], lens[1]},
                                   {unclassified}});
}

TEST_F(EngineTest, EmptyContoursAreNotKept)
{
    EXPECT_EQ(Walk(*m_path).size(), 0u);
    EXPECT_EQ(m_path->CloseContour(), kNoErr);
    EXPECT_EQ(Walk(*m_path).size(), 0u) << "closing with nothing open";

    const GSegment line = Line(0, 0, kOne, kOne);
    ASSERT_EQ(m_path->AddSegment(line), kNoErr);
    EXPECT_EQ(m_path->CloseContour(), kNoErr);
    // The second close finds nothing open, so the path must still hold one contour, not a second
    // empty one.
    EXPECT_EQ(m_path->CloseContour(), kNoErr);
    ExpectContours(Walk(*m_path), {{line}});
}

TEST_F(EngineTest, RefusesBadInputAndChangesNothing)
{
    const GSegment line = Line(0, 0, kOne, 0);
    ASSERT_EQ(m_path->AddSegment(line), kNoErr);
    for (const std::int32_t kind : {-1, 3, 0x7FFFFFFF}) {
        SCOPED_TRACE(kind);
        GSegment bad = line;
        bad.kind = kind;
        EXPECT_EQ(m_path->AddSegment(bad), kErrRefused);
    }
    // The refused segments must neither join the open contour nor end it.
    ExpectContours(Walk(*m_path), {{line}});

    EXPECT_EQ(m_path->NewIterator(nullptr), kErrRefused);
    EXPECT_EQ(m_session->NewPath(nullptr), kErrRefused);

    GContourIterator* it = nullptr;
    ASSERT_EQ(m_path->NewIterator(&it), kNoErr);
    GSegment segment{};
    EXPECT_EQ(it->NextSegment(&segment), 0) << "before the first contour";
    ASSERT_EQ(it->NextContour(), 1);
    EXPECT_EQ(it->NextSegment(nullptr), 0);
    EXPECT_EQ(it->NextSegment(&segment), 1) << "a null segment did not use up the segment";
    EXPECT_TRUE(SameSegment(segment, line));
    it->Release();
}

TEST_F(EngineTest, AnIteratorOutlivesItsPath)
{
    const GSegment line = Line(0, 0, kOne, 0);
    ASSERT_EQ(m_path->AddSegment(line), kNoErr);
    GContourIterator* it = nullptr;
    ASSERT_EQ(m_path->NewIterator(&it), kNoErr);
    m_path->Release();
    // The fixture's reference is gone; null keeps TearDown from releasing the path twice.
    m_path = nullptr;

    GSegment segment{};
    ASSERT_EQ(it->NextContour(), 1);
    EXPECT_EQ(it->NextSegment(&segment), 1);
    EXPECT_TRUE(SameSegment(segment, line));
    EXPECT_EQ(it->NextSegment(&segment), 0);
    EXPECT_EQ(it->NextContour(), 0);
    it->Release();
}

TEST_F(EngineTest, AnIteratorMeetsWhatIsAddedUntilItsWalkEnds)
{
    GContourIterator* it = nullptr;
    ASSERT_EQ(m_path->NewIterator(&it), kNoErr);
    const GSegment a = Line(0, 0, kOne, 0);
    const GSegment b = Line(kOne, 0, kOne, kOne);
    ASSERT_EQ(m_path->AddSegment(a), kNoErr);
    GSegment segment{};
    ASSERT_EQ(it->NextContour(), 1) << "made before the path had contours";
    EXPECT_EQ(it->NextSegment(&segment), 1);
    EXPECT_EQ(it->NextSegment(&segment), 0);
    // NextSegment has already answered 0 here, yet that is not final while the contour is open: b
    // must turn up on the next call.
    ASSERT_EQ(m_path->AddSegment(b), kNoErr);
    EXPECT_EQ(it->NextSegment(&segment), 1) << "the open contour grew";
    EXPECT_TRUE(SameSegment(segment, b));
    ASSERT_EQ(m_path->CloseContour(), kNoErr);
    EXPECT_EQ(it->NextContour(), 0);

    ASSERT_EQ(m_path->AddSegment(a), kNoErr);
    // A 0 from NextContour is final, unlike one from NextSegment: the contour just started with a
    // stays out of reach of this iterator.
    EXPECT_EQ(it->NextContour(), 0) << "the walk has ended";
    EXPECT_EQ(it->NextSegment(&segment), 0);
    it->Release();
}

TEST_F(EngineTest, TheErrorReportKeepsTheFirstProblemAndCountsAll)
{
    GErrorReport first{1, 2};
    EXPECT_EQ(m_session->GetErrors(&first), 0u);
    EXPECT_EQ(first.errClass, 1u) << "untouched while nothing was reported";

    m_session->ReportError(kGErrClassGeometry, 0x801F00F8);
    m_session->ReportError(kGErrClassWorkspace, 0x8029004E);
    // Same class as the first report but another code, so the code check below tells the first
    // report from the last.
    m_session->ReportError(kGErrClassGeometry, 0x801F05F4);
    EXPECT_EQ(m_session->GetErrors(&first), 3u);
    EXPECT_EQ(first.errClass, kGErrClassGeometry);
    EXPECT_EQ(first.code, 0x801F00F8u);
    EXPECT_EQ(m_session->GetErrors(nullptr), 3u);

    m_session->ClearErrors();
    EXPECT_EQ(m_session->GetErrors(nullptr), 0u);
    m_session->ReportError(kGErrClassWorkspace, 0x8029004E);
    EXPECT_EQ(m_session->GetErrors(&first), 1u);
    EXPECT_EQ(first.errClass, kGErrClassWorkspace);
    EXPECT_EQ(first.code, 0x8029004Eu);
}

TEST_F(EngineTest, AnAbortIsPendingFromTheInterruptsYesUntilCleared)
{
    // The context pointer carries the object into the static procedure; `asked` counts the calls,
    // which shows when GetState consults it.
    struct Interrupt {
        std::int32_t answer = 0;
        int asked = 0;
        static std::int32_t Ask(void* context)
        {
            auto* self = static_cast<Interrupt*>(context);
            ++self->asked;
            return self->answer;
        }
    } interrupt;

    EXPECT_EQ(m_session->GetState(), kGStateReady) << "no interrupt procedure";
    m_session->SetInterruptProc(&Interrupt::Ask, &interrupt);
    EXPECT_EQ(m_session->GetState(), kGStateReady);
    EXPECT_EQ(interrupt.asked, 1);

    interrupt.answer = 1;
    EXPECT_EQ(m_session->GetState(), kGStateAbortPending);
    interrupt.answer = 0;
    EXPECT_EQ(m_session->GetState(), kGStateAbortPending) << "stays pending";
    EXPECT_EQ(interrupt.asked, 2) << "not asked again while pending";

    m_session->ClearAbort();
    EXPECT_EQ(m_session->GetState(), kGStateReady);
    EXPECT_EQ(interrupt.asked, 3);

    // The answer would now be non-zero, so a procedure still in place would show up both in the
    // state and in the count.
    interrupt.answer = -1;
    m_session->SetInterruptProc(nullptr, &interrupt);
    EXPECT_EQ(m_session->GetState(), kGStateReady) << "removed";
    EXPECT_EQ(interrupt.asked, 3);
}

// Builds two contours step by step with every allocation failing in turn: each step either
// works or answers kErrNoMemory and leaves the path as it was.
TEST_F(EngineTest, AFailedAllocationLeavesThePathAsItWas)
{
    const GSegment a = Line(0, 0, kOne, 0);
    const GSegment b = Line(kOne, 0, 0, kOne);
    const GSegment c = Curve(0, 0, kOne, kOne, 2 * kOne, 0, 1, 2);
    // n selects the allocation that fails. The loop has no bound of its own and ends on the first
    // pass in which no failure was injected.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        if (m_path)
            m_path->Release();
        // Cleared before NewPath can fail, so that neither the next pass nor TearDown releases the
        // old path again.
        m_path = nullptr;
        AllocationFaults().Arm(n, FaultRepeat::Once);
        GPath* path = nullptr;
        const ErrCode made = m_session->NewPath(&path);
        if (made != kNoErr) {
            EXPECT_EQ(made, kErrNoMemory);
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(AllocationFaults().Disarm(), 1);
            continue;
        }
        m_path = path;
        // Mirrors what the path should hold; the last element stands for the open contour and
        // grows just when a step succeeds.
        Contours want(1);
        for (const GSegment& segment : {a, b}) {
            const ErrCode err = path->AddSegment(segment);
            EXPECT_TRUE(err == kNoErr || err == kErrNoMemory) << err;
            if (err == kNoErr)
                want.back().push_back(segment);
        }
        const ErrCode closed = path->CloseContour();
        EXPECT_TRUE(closed == kNoErr || closed == kErrNoMemory) << closed;
        // A failed close leaves the contour open, so c joins it: {{a, b, c}} instead of {{a, b},
        // {c}}.
        if (closed == kNoErr && !want.back().empty())
            want.emplace_back();
        if (path->AddSegment(c) == kNoErr)
            want.back().push_back(c);
        GContourIterator* it = nullptr;
        const ErrCode iterated = path->NewIterator(&it);
        EXPECT_TRUE(iterated == kNoErr || (iterated == kErrNoMemory && it == nullptr));
        if (it)
            it->Release();
        // Disarmed before Walk, whose own iterator would otherwise meet a fault still waiting.
        const int injected = AllocationFaults().Disarm();
        // If adding c failed after a good close, want is {{a, b}, {}}; paths yield no empty
        // contours, so the last one goes.
        if (want.back().empty())
            want.pop_back();
        ExpectContours(Walk(*path), want);
        if (injected == 0)
            break;
    }
}

// Does without the fixture, whose SetUp would create a session before the fault is armed.
TEST(EngineSessions, AFailedSessionAllocationAnswersNoMemory)
{
    AllocationFaults().Arm(1, FaultRepeat::Once);
    ErrCode err = kNoErr;
    EXPECT_EQ(NewSession(&err), nullptr);
    EXPECT_EQ(err, kErrNoMemory);
    // The earlier fault was spent on the first call, so it is armed anew; the count of 1 below
    // covers this arming alone.
    AllocationFaults().Arm(1, FaultRepeat::Once);
    EXPECT_EQ(NewSession(nullptr), nullptr) << "without an error pointer";
    EXPECT_EQ(AllocationFaults().Disarm(), 1);

    GSession* session = NewSession(nullptr);
    ASSERT_NE(session, nullptr) << "a null error pointer is allowed";
    session->Release();
}

}  // namespace
}  // namespace lc::gengine
