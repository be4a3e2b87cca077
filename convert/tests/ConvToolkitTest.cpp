/*
 * Runs the list helpers of the conversion toolkit against a source and a target store made fresh
 * for each test, with a recording shell in place of the real one. Tests build small lists of
 * 16-byte runs, hand them to a helper through the shared context, then read the result back as
 * length and marker pairs. The shell's callbacks write to one static log, which tells the tests
 * what the user would have been shown and lets them raise a cancel. Setup must clear that log,
 * because it outlives the single test.
 */
#include "convert/ConvToolkit.h"

#include "store/Progress.h"
#include "store/StoreDescription.h"
#include "store/tests/ServiceDoubles.h"

#include "app/framework/Progress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct ShellLog {
    int alerts = 0;
    std::int16_t reason = 0;
    bool cancel = false;
    std::vector<std::uint16_t> line2;
};

// The shell callbacks capture nothing, so they reach the log through this function.
ShellLog& Shell()
{
    static ShellLog log;
    return log;
}

// Records of type 9 are 16 bytes without record ids: runs with a length word in front.
constexpr std::uint8_t kRunType = 9;
constexpr std::uint16_t kRunSize = 16;

class ConvToolkitTest : public testing::Test {
protected:
    // The quiet services go in first, and the shell with the recording callbacks is then
    // registered over the quiet one.
    void SetUp() override
    {
        servicetest::RegisterQuietServices();
        ShellServices shell = servicetest::QuietShell();
        shell.errorAlertWithReason = [](std::int16_t message, std::int16_t reason) {
            if (message == kErrConversionAlert) {
                ++Shell().alerts;
                Shell().reason = reason;
            }
        };
        // The poll answers true to carry on and false to cancel, hence the negation.
        shell.pollProgressCancel = [] { return !Shell().cancel; };
        shell.setProgressLine2 = [](std::uint16_t id, const char*, const char*) {
            Shell().line2.push_back(id);
            return true;
        };
        ASSERT_EQ(RegisterServices(shell), lc::kNoErr);
        Shell() = ShellLog{};
        STOREDESC desc;
        ASSERT_EQ(InitStoreDesc(&desc, false, true), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&desc, &ctx_.source), lc::kNoErr);
        ASSERT_EQ(FSCreateStore(&desc, &ctx_.target), lc::kNoErr);
        FreeStoreDesc(&desc);
    }
    void TearDown() override
    {
        lc::IgnoreCode(FSCloseStore(ctx_.source, 1), "test store");
        lc::IgnoreCode(FSCloseStore(ctx_.target, 1), "test store");
        UnregisterAllServices();
    }

    // A list of runs of the given lengths in `store`; each run's third byte is its index.
    std::int16_t MakeRuns(HSTORE store, const std::vector<std::uint16_t>& lengths,
                          std::uint8_t type = kRunType)
    {
        std::int16_t id = -1;
        EXPECT_EQ(FSNewList(store, type, &id), lc::kNoErr);
        HSTORELIST list = 0;
        EXPECT_EQ(FSOpenList(store, id, 1, &list), lc::kNoErr);
        std::vector<std::uint8_t> record(FSGetListElementSize(list));
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            // The first two bytes hold the length and the third the marker; the other bytes stay
            // zero from the buffer's construction.
            std::memcpy(record.data(), &lengths[i], 2);
            record[2] = static_cast<std::uint8_t>(i);
            // Position -2 appends, so markers rise in list order.
            EXPECT_EQ(FSInsertBytes(list, -2, 1, 0, record.data()), lc::kNoErr);
        }
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
        return id;
    }

    struct Run {
        std::uint16_t length;
        std::uint8_t marker;
        bool operator==(const Run&) const = default;
    };

    // Reads through a list the caller has already open, so a test can look at its changes before
    // closing it. Values are copied out of the locked record before the next one is locked, and a
    // single release follows the loop.
    std::vector<Run> ReadRuns(HSTORELIST list)
    {
        std::vector<Run> runs;
        for (std::uint32_t i = 0; i < FSGetListElementCount(list); ++i) {
            const std::uint8_t* record = FSLockElement(list, static_cast<std::int32_t>(i), 0);
            Run run{};
            std::memcpy(&run.length, record, 2);
            run.marker = record[2];
            runs.push_back(run);
        }
        lc::IgnoreCode(FSReleaseElement(list), "read only");
        return runs;
    }

    // The test framework builds a new fixture object for every test, so a first error or a sticky
    // cancel kept here cannot reach the next test.
    ConvContext ctx_;
};

TEST_F(ConvToolkitTest, ListIdsAndRecordTypesThatMayBeConverted)
{
    // The second id may be 0 but not -1, while the first is refused at both values.
    EXPECT_EQ(CheckConvListIds(5, 0), lc::kNoErr);
    EXPECT_EQ(CheckConvListIds(0, 5), kErrConvListMismatch);
    EXPECT_EQ(CheckConvListIds(-1, 5), kErrConvListMismatch);
    EXPECT_EQ(CheckConvListIds(5, -1), kErrConvListMismatch);

    const std::int16_t bytes14 = MakeRuns(ctx_.source, {}, 14);
    const std::int16_t bytes15 = MakeRuns(ctx_.source, {}, 15);
    HSTORELIST list = 0;
    EXPECT_EQ(OpenConvList(ctx_.source, bytes14, 0, &list, 15), lc::kNoErr);
    EXPECT_NE(list, 0u);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    // The allowance goes one way: type 14 passes where 15 is asked for, but not 15 where 14 is.
    // The handle still holds the value of the list just closed, so the zero checked next must come
    // from the refused open.
    EXPECT_EQ(OpenConvList(ctx_.source, bytes15, 0, &list, 14), kErrConvListMismatch);
    EXPECT_EQ(list, 0u);
}

// A list of the right type but another record size is refused, so no converter reads a
// record past its end.
TEST_F(ConvToolkitTest, ListOfAnotherRecordSizeIsRefused)
{
    const std::int16_t id = MakeRuns(ctx_.source, {1});
    HSTORELIST list = 0;
    EXPECT_EQ(OpenConvList(ctx_.source, id, 0, &list, kRunType, kRunSize + 4),
              kErrConvListMismatch);
    EXPECT_EQ(list, 0u);
    // The same list opens once the size matches, which pins the refusal above on the size alone.
    EXPECT_EQ(OpenConvList(ctx_.source, id, 0, &list, kRunType, kRunSize), lc::kNoErr);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
}

TEST_F(ConvToolkitTest, RunListsAreFittedToTheirText)
{
    struct Case {
        std::vector<std::uint16_t> runs;
        std::uint32_t total;
        std::vector<Run> expected;
    };
    // With 10, 10, 10 and a total of 15, the first run stays, the second is cut to 5 and the third
    // goes. A total of 20 ends on a run boundary and leaves no zero-length run, yet a total of 0
    // keeps the first run at length 0. For 5, 65530 and 200000, the last run must cover 199995:
    // three runs of 65535 make 196605, and a fourth takes the remaining 3390. An empty list stays
    // empty whatever the total.
    const Case cases[] = {
        {{10, 10, 10}, 15, {{10, 0}, {5, 1}}},
        {{10, 10, 10}, 20, {{10, 0}, {10, 1}}},
        {{10, 10, 10}, 0, {{0, 0}}},
        {{10, 10, 10}, 30, {{10, 0}, {10, 1}, {10, 2}}},
        {{10, 10}, 25, {{10, 0}, {15, 1}}},
        // The last run as it was is copied behind itself to take what passes 65535.
        {{10}, 70000, {{65535, 0}, {4465, 0}}},
        {{5, 65530}, 200000, {{5, 0}, {65535, 1}, {65535, 1}, {65535, 1}, {3390, 1}}},
        {{}, 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "total " << c.total << ", " << c.runs.size()
                                        << " runs");
        const std::int16_t id = MakeRuns(ctx_.target, c.runs);
        HSTORELIST list = 0;
        ASSERT_EQ(FSOpenList(ctx_.target, id, 1, &list), lc::kNoErr);
        EXPECT_EQ(SetRunListLength(list, c.total), lc::kNoErr);
        EXPECT_EQ(ReadRuns(list), c.expected);
        EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    }
}

// The first store error of a pass is shown once; a second one is not; a cancel is sticky.
TEST_F(ConvToolkitTest, ErrorsAreShownOnceAndCancelsStick)
{
    // A store error is recorded and shown, but the answer is still kNoErr; in this test only a
    // cancel changes the answer.
    EXPECT_EQ(ConvAbort(&ctx_, 20504), lc::kNoErr);
    EXPECT_EQ(ConvAbort(&ctx_, 20505), lc::kNoErr);
    EXPECT_EQ(Shell().alerts, 1);
    EXPECT_EQ(Shell().reason, 20504);
    EXPECT_EQ(ctx_.firstError, 20504);

    Shell().cancel = true;
    EXPECT_EQ(ConvAbort(&ctx_, lc::kNoErr), kErrUserCancelled);
    Shell().cancel = false;
    // The shell no longer asks for a cancel here, so the answer comes from what the context
    // remembers.
    EXPECT_EQ(ConvAbort(&ctx_, lc::kNoErr), kErrUserCancelled);
    EXPECT_EQ(ConvAbort(&ctx_, 20506), kErrUserCancelled);
    // The cancel replaces the earlier store error 20504 as the first error, and does so without
    // another alert.
    EXPECT_EQ(ctx_.firstError, kErrUserCancelled);
    EXPECT_EQ(Shell().alerts, 1);
    EXPECT_EQ(Shell().line2, std::vector<std::uint16_t>{kProgressCancelledString});

    std::int16_t newId = 0;
    // The source list is valid, so the refusal comes from the remembered cancel.
    EXPECT_EQ(CopyConvList(&ctx_, MakeRuns(ctx_.source, {1}), &newId, kRunType),
              kErrUserCancelled);
}

TEST_F(ConvToolkitTest, ListsAreCopiedUnchanged)
{
    std::int16_t newId = 0;
    ASSERT_EQ(CopyConvList(&ctx_, MakeRuns(ctx_.source, {3, 4}), &newId, kRunType), lc::kNoErr);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(ctx_.target, newId, 0, &list), lc::kNoErr);
    EXPECT_EQ(ReadRuns(list), (std::vector<Run>{{3, 0}, {4, 1}}));
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);

    // An empty list still gets a list of its own in the target, unlike id -1 below, which means no
    // list and is passed on as -1 without an error.
    ASSERT_EQ(CopyConvList(&ctx_, MakeRuns(ctx_.source, {}), &newId, kRunType), lc::kNoErr);
    ASSERT_EQ(FSOpenList(ctx_.target, newId, 0, &list), lc::kNoErr);
    EXPECT_EQ(FSGetListElementCount(list), 0u);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);

    EXPECT_EQ(CopyConvList(&ctx_, -1, &newId, kRunType), lc::kNoErr);
    EXPECT_EQ(newId, -1);
    EXPECT_EQ(Shell().alerts, 0);
}

// A list copied under another type of the same record size keeps its records: a data list
// of type 14 where 15 is asked for.
TEST_F(ConvToolkitTest, ListsAreCopiedUnderAnotherType)
{
    const std::int16_t bytes14 = MakeRuns(ctx_.source, {}, 14);
    HSTORELIST list = 0;
    ASSERT_EQ(FSOpenList(ctx_.source, bytes14, 1, &list), lc::kNoErr);
    const std::uint8_t data[] = {7, 8, 9};
    ASSERT_EQ(FSInsertBytes(list, -2, 3, 0, data), lc::kNoErr);
    ASSERT_EQ(FSCloseList(list), lc::kNoErr);
    std::int16_t newId = 0;
    // The first type is the one the source is opened as, the second the type of the new list.
    ASSERT_EQ(CopyConvListAs(&ctx_, bytes14, &newId, 15, 15), lc::kNoErr);
    ASSERT_EQ(FSOpenList(ctx_.target, newId, 0, &list), lc::kNoErr);
    EXPECT_EQ(FSGetListType(list), 15);
    std::uint8_t copied[3] = {};
    ASSERT_EQ(FSGetListElementCount(list), 3u);
    EXPECT_EQ(FSReadBytes(list, 0, 3, copied), lc::kNoErr);
    EXPECT_EQ(std::memcmp(copied, data, 3), 0);
    EXPECT_EQ(FSCloseList(list), lc::kNoErr);
    EXPECT_EQ(Shell().alerts, 0);
}

// A copy that cannot be made leaves no list behind in the target.
TEST_F(ConvToolkitTest, FailedCopiesLeaveNoList)
{
    const std::int16_t before = MakeRuns(ctx_.target, {});
    std::int16_t newId = 0;
    // Records of 16 bytes cannot go into a list of 4-byte records.
    EXPECT_EQ(CopyConvListAs(&ctx_, MakeRuns(ctx_.source, {1}), &newId, kRunType, 17),
              kErrConvListMismatch);
    EXPECT_EQ(newId, -1);
    // Id 0 is an error here, whereas -1 is accepted as no list.
    EXPECT_EQ(CopyConvList(&ctx_, 0, &newId, kRunType), kErrConvListMismatch);
    EXPECT_EQ(CopyConvList(&ctx_, MakeRuns(ctx_.source, {1}), &newId, 17), kErrConvListMismatch);
    // Three copies failed, but they share one context, so only the first raised an alert.
    EXPECT_EQ(Shell().alerts, 1);
    const std::int16_t after = MakeRuns(ctx_.target, {});
    HSTORELIST probe = 0;
    // Lists made before and after the failed copies bracket the ids these could have used; an id
    // between them that opens would be a leftover.
    for (std::int16_t id = before + 1; id < after; ++id)
        EXPECT_NE(FSOpenList(ctx_.target, id, 0, &probe), lc::kNoErr) << id;
}

}  // namespace
