/*
 * Tests the lists that record text formats as runs: records that begin with a 16-bit length and
 * together cover the text. The fixture opens one list of type runs, and SetRuns and Runs translate
 * between its records and short {length, font} pairs. A RunCache carries the last run found from
 * one call to the next, so many tests feed in stale or invented ones. Beyond fixed tables, splits
 * are run under injected store failures, searches are held to a plain walk, and random edits to a
 * model with one font per character.
 */
#include "text/RunLists.h"

#include "platform/base/ByteOrder.h"
#include "platform/store/Store.h"
#include "store/tests/PubFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The whole record, with the length word in its first two bytes.
constexpr std::size_t kTypeRunSize = 38;

// Runs as {length, font} pairs.
using RunPairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// A TypeSpec run told apart by its font word.
std::vector<std::uint8_t> Spec(std::uint16_t font, std::uint8_t flags = 0)
{
    // The length word at 0 stays zero: SetRuns fills it in, and ExtendRunForInsert takes the
    // length as a separate argument.
    std::vector<std::uint8_t> run(kTypeRunSize, 0);
    lc::StoreLE16(run.data() + 2, font);
    run[kTypeRunFlagsAt] = flags;
    return run;
}

class RunListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_pub.Build(), lc::kNoErr);
        ASSERT_EQ(FSNewList(m_pub.Store(), kTypeSpecRunType, &m_id), lc::kNoErr);
        ASSERT_EQ(FSOpenList(m_pub.Store(), m_id, 1, &m_list), lc::kNoErr);
    }
    void TearDown() override
    {
        EXPECT_EQ(FSCloseList(m_list), lc::kNoErr);
    }

    // Replaces the list's runs by {length, font} pairs.
    void SetRuns(const RunPairs& runs)
    {
        const std::uint32_t count = FSGetListElementCount(m_list);
        // A list that holds no runs yet has nothing to delete, so the call is skipped.
        if (count > 0) {
            ASSERT_EQ(FSChangeElements(m_list, 1, 0, count, 0, 0), lc::kNoErr);
        }
        for (const auto& [length, font] : runs) {
            std::vector<std::uint8_t> run = Spec(font);
            lc::StoreLE16(run.data(), length);
            ASSERT_EQ(FSInsertBytes(m_list, -2, 1, 0, run.data()), lc::kNoErr);
        }
    }

    // The runs as {length, font} pairs.
    RunPairs Runs()
    {
        RunPairs out;
        const std::uint32_t count = FSGetListElementCount(m_list);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Locking the next element moves the handle on from the last one, so a single release
            // after the loop is enough.
            const std::uint8_t* run = FSLockElement(m_list, static_cast<std::int32_t>(i), 0);
            out.emplace_back(lc::LoadLE16(run), lc::LoadLE16(run + 2));
        }
        EXPECT_EQ(FSReleaseElement(m_list), lc::kNoErr);
        return out;
    }

    PubFixture m_pub;
    std::int16_t m_id = -1;
    HSTORELIST m_list = 0;
};

TEST_F(RunListsTest, FindsTheRunOfAPositionFromAnyCache)
{
    // Runs [0,5) [5,5) empty [5,8) [8,18).
    SetRuns({{5, 1}, {0, 2}, {3, 3}, {10, 4}});
    struct Case {
        std::int32_t position;
        std::int32_t atIndex, atOffset;       // FindRunAt
        std::int32_t beforeIndex, beforeOffset;  // FindRunBefore
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},   {4, 0, 4, 0, 4},
        {5, 2, 0, 0, 5},   // a boundary: the later run (past the empty one), or the earlier
        {8, 3, 0, 2, 3},   {17, 3, 9, 3, 9},
        {18, 3, 10, 3, 10},  // the end of the text: the last run at its length
    };
    // The first three name real run starts, so both forward and backward searches are tried:
    // position 5 is reached forwards from {0, 0} and backwards from {3, 8}. Index 9 does not exist
    // among four runs.
    const RunCache caches[] = {{0, 0}, {3, 8}, {2, 5}, {9, 99}};   // the last one is stale
    for (const RunCache& start : caches) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "cache " << start.index << " position " << c.position);
            // A search rewrites the cache, so each of the two calls gets its own copy of the
            // starting one.
            RunCache cache = start;
            std::int32_t index = -1, offset = -1;
            ASSERT_EQ(FindRunAt(m_list, &cache, c.position, &index, &offset, nullptr), lc::kNoErr);
            EXPECT_EQ(index, c.atIndex);
            EXPECT_EQ(offset, c.atOffset);
            // The cache must hold the start of the run found: position 17 at offset 9 gives 8.
            EXPECT_EQ(cache.start, c.position - c.atOffset);
            cache = start;
            ASSERT_EQ(FindRunBefore(m_list, &cache, c.position, &index, &offset, nullptr),
                      lc::kNoErr);
            EXPECT_EQ(index, c.beforeIndex);
            EXPECT_EQ(offset, c.beforeOffset);
        }
    }
    // The searches were given no place for the run pointer, so they must not leave an element
    // locked.
    EXPECT_EQ(FSGetListFlags(m_list) & kListLocked, 0);
}

TEST_F(RunListsTest, InsertedTextJoinsTheRunBeforeThenAfterElseGetsItsOwn)
{
    struct Case {
        const char* what;
        RunPairs before;
        std::int32_t position;
        // The font and count describe the inserted text; `before` and `after` are the whole list.
        std::uint16_t font;
        std::uint32_t count;
        RunPairs after;
    };
    // In the last case 65530 + 10 would pass 65535, the most a 16-bit length holds, so the text
    // gets a run of its own although the fonts match. It is not divided to use up the 5 characters
    // left.
    const Case cases[] = {
        {"joins the earlier run", {{5, 1}, {5, 2}}, 5, 1, 2, {{7, 1}, {5, 2}}},
        {"joins the later run", {{5, 1}, {5, 2}}, 5, 2, 2, {{5, 1}, {7, 2}}},
        {"a run of its own at a boundary", {{5, 1}, {5, 2}}, 5, 3, 2, {{5, 1}, {2, 3}, {5, 2}}},
        {"splits a run", {{6, 1}}, 2, 3, 1, {{2, 1}, {1, 3}, {4, 1}}},
        {"at the start", {{6, 1}}, 0, 3, 1, {{1, 3}, {6, 1}}},
        {"at the end", {{6, 1}}, 6, 3, 1, {{6, 1}, {1, 3}}},
        {"fills the empty run of a new list", {{0, 0}}, 0, 3, 4, {{4, 3}}},
        {"never past the longest run", {{65530, 1}}, 65530, 1, 10, {{65530, 1}, {10, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRuns(c.before);
        // The runs were just replaced, so the search starts from a fresh cache.
        RunCache cache;
        const std::vector<std::uint8_t> spec = Spec(c.font);
        ASSERT_EQ(ExtendRunForInsert(m_list, &cache, c.position, spec.data(), c.count), lc::kNoErr);
        EXPECT_EQ(Runs(), c.after);
    }
}

TEST_F(RunListsTest, FrozenRunsAreNeitherExtendedNorMerged)
{
    // Two equal neighbours, which would merge if the first were not about to be frozen.
    SetRuns({{4, 1}, {4, 1}});
    std::uint8_t* run = FSLockElement(m_list, 0, 0);
    run[kTypeRunFlagsAt] = kTypeRunFrozen;
    // The flag was written straight into the record, so the list has to be told of the change.
    FSSetListChanged(m_list);
    ASSERT_EQ(FSReleaseElement(m_list), lc::kNoErr);
    EXPECT_EQ(MergeRunWithNext(m_list, 0), 0);
    RunCache cache;
    const std::vector<std::uint8_t> spec = Spec(1);
    ASSERT_EQ(ExtendRunForInsert(m_list, &cache, 2, spec.data(), 1), lc::kNoErr);
    // Although the font matches, the frozen run of 4 is cut at 2 and the new character stands
    // between the halves. Were it extended, the first run would read 5.
    EXPECT_EQ(Runs(), (RunPairs{{2, 1}, {1, 1}, {2, 1}, {4, 1}}));

    SetRuns({{4, 1}, {0, 7}, {4, 1}, {3, 2}});
    ASSERT_EQ(RemoveEmptyRuns(m_list, &cache, 0, 3), lc::kNoErr);
    // With the empty run gone the two runs of font 1 meet and join to 8; the run of font 2 stays
    // apart.
    EXPECT_EQ(Runs(), (RunPairs{{8, 1}, {3, 2}}));
}

TEST_F(RunListsTest, DeletingAcrossRunsMergesWhatMeets)
{
    SetRuns({{3, 1}, {4, 2}, {5, 1}});
    RunCache cache;
    // Six characters from position 2 take 1 from the first run, all 4 of the second and 1 of the
    // third. The remaining 2 and 4 share font 1 and become one run of 6.
    ASSERT_EQ(ShrinkListRuns(nullptr, m_list, &cache, 2, 6), lc::kNoErr);
    EXPECT_EQ(Runs(), (RunPairs{{6, 1}}));
    ASSERT_EQ(ShrinkListRuns(nullptr, m_list, &cache, 0, 6), lc::kNoErr);
    // Deleting all the text leaves one empty run that keeps its font, so the list does not end up
    // without runs.
    EXPECT_EQ(Runs(), (RunPairs{{0, 1}}));
    // A range past the text is refused as damaged, and nothing changes.
    SetRuns({{3, 1}});
    // The range 1 to 6 reaches beyond the 3 characters that the runs cover.
    EXPECT_EQ(ShrinkListRuns(nullptr, m_list, &cache, 1, 5), kErrStoreDamaged);
    EXPECT_EQ(Runs(), (RunPairs{{3, 1}}));
}

TEST_F(RunListsTest, FillsANewListInRunsOfTheLongestLength)
{
    // Starts from no runs at all, not from the single empty run of an empty text.
    SetRuns({});
    ASSERT_EQ(FillNewRunList(m_list, 70000), lc::kNoErr);
    // 70000 does not fit one 16-bit length, so it is laid out as 65535 + 4465.
    EXPECT_EQ(Runs(), (RunPairs{{65535, 0}, {4465, 0}}));
    std::uint32_t total = 0;
    ASSERT_EQ(SumRunLengths(m_list, &total), lc::kNoErr);
    EXPECT_EQ(total, 70000u);
}

// Every record of a list, byte for byte.
std::vector<std::uint8_t> ListBytes(HSTORELIST list)
{
    // Covers whole records, including the trailing key of a marker run, so a restored list has to
    // match in more than lengths and formats.
    std::vector<std::uint8_t> bytes(std::size_t{FSGetListElementCount(list)} *
                                    FSGetListElementSize(list));
    EXPECT_EQ(FSReadBytes(list, 0, FSGetListElementCount(list), bytes.data()), lc::kNoErr);
    return bytes;
}

// A split that fails at any of the store calls it makes, once or from then on, leaves every
// record as it was; one that succeeds gives the two parts. The lists fill their blocks, so
// some of the copies go into a full block.
TEST_F(RunListsTest, AFailedSplitLeavesTheListAsItWas)
{
    // The lengths go from 10 to 16 and each run has its own font, so a record that is lost,
    // doubled or moved shows up in the comparison. The 420 runs lie 210 to a block, which is why
    // the cases pick 209 and 210.
    RunPairs runs;
    for (std::uint16_t i = 0; i < 420; ++i)
        runs.emplace_back(static_cast<std::uint16_t>(10 + i % 7), i);
    std::int16_t markerId = -1;
    HSTORELIST markers = 0;
    ASSERT_EQ(FSNewList(m_pub.Store(), kLinkMarkerRunType, &markerId), lc::kNoErr);
    ASSERT_EQ(FSOpenList(m_pub.Store(), markerId, 1, &markers), lc::kNoErr);
    std::vector<std::uint8_t> marker(FSGetListElementSize(markers), 0);
    lc::StoreLE16(marker.data(), 6);
    marker[kMarkerPresentAt] = 1;

    struct Case {
        const char* what;
        bool marker;
        std::int32_t index, offset;
    };
    // Run 419 is 16 long, so offset 0 gives parts of 0 and 16; run 210 is 10 long and gives 9 and
    // 1.
    const Case cases[] = {
        {"first run", false, 0, 4},         {"last run of a full block", false, 209, 1},
        {"first run of a block", false, 210, 9}, {"last run", false, 419, 0},
        {"a marker run, in it", true, 1, 2}, {"a marker run, at its end", true, 0, 6},
    };
    // Failing once lets the calls after the failure succeed; failing from then on also hits those
    // made while putting the list back.
    for (const lc::FaultRepeat repeat : {lc::FaultRepeat::Once, lc::FaultRepeat::FromThenOn}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const HSTORELIST list = c.marker ? markers : m_list;
            if (c.marker) {
                // Two anchored runs of 6, each with a key of its own.
                if (const std::uint32_t count = FSGetListElementCount(markers); count > 0) {
                    ASSERT_EQ(FSChangeElements(markers, 1, 0, count, 0, 0), lc::kNoErr);
                }
                ASSERT_EQ(FSInsertBytes(markers, -2, 1, 0, marker.data()), lc::kNoErr);
                ASSERT_EQ(FSInsertBytes(markers, -2, 1, 0, marker.data()), lc::kNoErr);
            } else {
                SetRuns(runs);
            }
            // Taken once for all attempts: a failed split must restore these bytes, so the next
            // attempt can start without refilling the list.
            const std::vector<std::uint8_t> before = ListBytes(list);
            const std::size_t size = FSGetListElementSize(list);
            int failures = 0;
            // Lets the first store call fail, then the second, and so on. The loop ends when a
            // split succeeds, which happens once n lies beyond the calls it makes.
            for (int n = 1;; ++n) {
                FSFaults().Arm(n, repeat);
                const lc::ErrCode err = SplitRun(list, c.index, c.offset);
                // Disarmed before anything is checked, because ListBytes goes through the store as
                // well and would trip the fault.
                const int injected = FSFaults().Disarm();
                EXPECT_EQ(FSGetListFlags(list) & kListLocked, 0);
                if (err != lc::kNoErr) {
                    ++failures;
                    // Stops the test here, since further attempts rely on an unchanged list.
                    ASSERT_EQ(ListBytes(list), before) << "failure at call " << n;
                    continue;
                }
                // A split that reports success although a fault was injected would have swallowed
                // an error.
                ASSERT_EQ(injected, 0);
                const std::vector<std::uint8_t> after = ListBytes(list);
                // A split adds exactly one record.
                ASSERT_EQ(after.size(), before.size() + size);
                const std::uint8_t* old = before.data() + c.index * size;
                const std::uint8_t* first = after.data() + c.index * size;
                const std::uint8_t* second = first + size;
                EXPECT_EQ(lc::LoadLE16(first), c.offset);
                EXPECT_EQ(lc::LoadLE16(second), lc::LoadLE16(old) - c.offset);
                if (c.marker) {
                    // The marker stays with the second part, its key too.
                    EXPECT_EQ(first[kMarkerPresentAt], 0);
                    // Cutting a run of 6 at 2 leaves 4 characters, and the marker, in the second
                    // part. Cutting at 6 leaves the second part empty, and then neither part shows
                    // a marker.
                    EXPECT_EQ(second[kMarkerPresentAt], lc::LoadLE16(second) > 0 ? 1 : 0);
                    // The key is the last four bytes of the record; the first part must get a
                    // different one, so that no two runs share a key.
                    EXPECT_EQ(lc::LoadLE32(second + size - 4), lc::LoadLE32(old + size - 4));
                    EXPECT_NE(lc::LoadLE32(first + size - 4), lc::LoadLE32(old + size - 4));
                } else {
                    // Compares from byte 2, past the length word, which is the one thing that may
                    // differ.
                    EXPECT_EQ(std::memcmp(first + 2, old + 2, size - 2), 0);
                    EXPECT_EQ(std::memcmp(second + 2, old + 2, size - 2), 0);
                }
                break;
            }
            // Guards the test itself: with no failure seen, the injection would have proved
            // nothing.
            EXPECT_GT(failures, 0);
        }
    }
    EXPECT_EQ(FSCloseList(markers), lc::kNoErr);
}

// The run walk as a plain loop of one FSLockElement per run, to hold FindRunAt to.
lc::ErrCode WalkRunByRun(HSTORELIST list, RunCache* cache, std::int32_t position,
                         std::int32_t* index, std::int32_t* offset)
{
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(list));
    // Leaves the run locked; the caller releases it once after the walk.
    const auto length = [&](std::int32_t i) { return lc::LoadLE16(FSLockElement(list, i, 0)); };
    RunCache from = *cache;
    // A cache whose index is outside the list or whose start is negative is dropped, and the walk
    // begins at the first run.
    if (from.index < 0 || from.index >= count || from.start < 0)
        from = RunCache{};
    std::int32_t at = 0;
    std::int32_t start = 0;
    // Walks backwards only when the position is nearer to the cached start than to the beginning
    // of the text. With a start of 8, position 5 goes back (5 > 3), while position 3 is counted
    // from 0.
    if (position < from.start && position > from.start - position) {
        // How far the position lies before the start of the run after `at`. With lengths 5, 0, 3,
        // 10 and the cache {3, 8}, position 5 gives 3; run 2 is 3 long, so the walk stops there
        // with start 5.
        std::int32_t distance = from.start - position;
        for (at = from.index - 1;; --at) {
            // Happens when the cached start is larger than the runs before it add up to. The
            // caller's cache is not yet written at this point.
            if (at < 0)
                return lc::kErrRefused;
            if (length(at) >= distance)
                break;
            distance -= length(at);
        }
        start = position - (length(at) - distance);
    } else {
        if (position >= from.start)
            at = from.index, start = from.start;
        // Using >= steps past a run that ends at the position and past empty runs. The test for a
        // next run keeps the walk on the last one, so a position at or beyond the end gets an
        // offset of at least that run's length.
        for (; position - start >= length(at) && at + 1 < count; ++at)
            start += length(at);
    }
    *cache = RunCache{at, start};
    *index = at;
    *offset = position - start;
    return lc::kNoErr;
}

// FindRunAt against the run-by-run walk over lists of uneven blocks, empty runs among them,
// from the cache the last search left, from real run starts and from caches that name no run
// start at all (some of which send a backward walk past the first run).
TEST_F(RunListsTest, FindRunAtAnswersAsARunByRunWalk)
{
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(39);
    for (int round = 0; round < 3; ++round) {
        SetRuns({});
        std::vector<std::int32_t> starts;   // kept only to pick real caches from
        for (int i = 0; i < 1500; ++i) {
            std::vector<std::uint8_t> run = Spec(static_cast<std::uint16_t>(i));
            // Roughly one run in six is empty.
            const std::uint32_t length = random() % 6 == 0 ? 0 : random() % 200;
            lc::StoreLE16(run.data(), static_cast<std::uint16_t>(length));
            const auto count = FSGetListElementCount(m_list);
            // The first round appends; the others insert at random places, which fills the blocks
            // unevenly.
            const auto at = round == 0 ? -2 : static_cast<std::int32_t>(random() % (count + 1));
            ASSERT_EQ(FSInsertBytes(m_list, at, 1, 0, run.data()), lc::kNoErr);
        }
        std::int32_t total = 0;
        for (const auto& [length, font] : Runs()) {
            starts.push_back(total);
            total += length;
        }
        RunCache chained;
        for (int probe = 0; probe < 3000; ++probe) {
            // Goes up to 49 characters beyond the end of the text.
            const auto position = static_cast<std::int32_t>(random() % (total + 50));
            RunCache from = chained;
            // Kind 0 keeps the chained cache, 1 takes a true run start, and 2 invents a pair whose
            // index may lie beyond the last run.
            const int kind = static_cast<int>(random() % 3);
            if (kind == 1) {
                const auto i = static_cast<std::int32_t>(random() % starts.size());
                from = RunCache{i, starts[static_cast<std::size_t>(i)]};
            } else if (kind == 2) {
                from = RunCache{static_cast<std::int32_t>(random() % (starts.size() + 10)),
                                static_cast<std::int32_t>(random() % (total + 10))};
            }
            SCOPED_TRACE(testing::Message() << "round " << round << " position " << position
                                            << " cache " << from.index << "/" << from.start);
            RunCache expectedCache = from;
            std::int32_t expectedIndex = -1, expectedOffset = -1;
            const lc::ErrCode expected =
                WalkRunByRun(m_list, &expectedCache, position, &expectedIndex, &expectedOffset);
            // Drops the lock left by the reference walk, so the lock checks below see only what
            // FindRunAt did.
            ASSERT_EQ(FSReleaseElement(m_list), lc::kNoErr);

            RunCache cache = from;
            std::int32_t index = -1, offset = -1;
            std::uint8_t* run = nullptr;
            // A refusal must be the same as well, error code included.
            ASSERT_EQ(FindRunAt(m_list, &cache, position, &index, &offset, &run), expected);
            EXPECT_EQ(cache.index, expectedCache.index);
            EXPECT_EQ(cache.start, expectedCache.start);
            if (expected != lc::kNoErr) {
                EXPECT_EQ(run, nullptr);
                EXPECT_EQ(FSGetListFlags(m_list) & kListLocked, 0);
                continue;
            }
            EXPECT_EQ(index, expectedIndex);
            EXPECT_EQ(offset, expectedOffset);
            // The run comes locked as the handle's current element, in its own block.
            EXPECT_NE(FSGetListFlags(m_list) & kListLocked, 0);
            EXPECT_EQ(FSCurrentIndex(m_list), index);
            // Noted before the run is locked again: a second lock must give the same pointer
            // without moving to another block.
            const std::uint32_t block = FSGetListCurrentBlock(m_list);
            EXPECT_EQ(run, FSLockElement(m_list, index, 0));
            EXPECT_EQ(FSGetListCurrentBlock(m_list), block);
            ASSERT_EQ(FSReleaseElement(m_list), lc::kNoErr);
            // The chain is fed only by searches that started from it, so invented caches do not
            // leak into it.
            if (kind == 0)
                chained = cache;
        }
    }

    // A walk whose next block cannot be had fails with the store's code, keeps nothing
    // locked and leaves the cache alone.
    RunCache cache;
    std::int32_t index = -1, offset = -1;
    // The first store call succeeds and the second fails, so the error strikes after the walk has
    // begun. The position lies far beyond the text, which forces the walk on through the blocks.
    FSFaults().Arm(2, lc::FaultRepeat::Once);
    const lc::ErrCode err = FindRunAt(m_list, &cache, 1 << 30, &index, &offset, nullptr);
    EXPECT_EQ(FSFaults().Disarm(), 1);
    EXPECT_NE(err, lc::kNoErr);
    EXPECT_EQ(cache.index, 0);
    EXPECT_EQ(FSGetListFlags(m_list) & kListLocked, 0);
}

// Random inserts, deletions, splits and merges against a plain model: the format record of
// every character. After each step the runs must cover the text exactly, give each character
// its format and stay within the longest run length.
TEST_F(RunListsTest, RandomEditsKeepTheRunsInStepWithAModel)
{
    std::mt19937 random(2025);
    std::vector<std::uint16_t> model;   // the font of every character
    // Carried through all the steps, so an edit that leaves it pointing at a wrong run shows up in
    // a later one.
    RunCache cache;
    // An empty text is represented by one run of length 0, not by an empty list.
    SetRuns({{0, 0}});
    for (int step = 0; step < 3000; ++step) {
        const int op = static_cast<int>(random() % 10);
        const auto size = static_cast<std::int32_t>(model.size());
        const std::int32_t position = static_cast<std::int32_t>(random() % (model.size() + 1));
        // Half the steps insert, three in ten delete, and one in ten each split or merge. With no
        // text there is nothing to delete, so the step inserts instead.
        if (op < 5 || size == 0) {
            const std::uint16_t font = static_cast<std::uint16_t>(1 + random() % 3);
            // One insert in five may be up to 4000 characters long, which makes runs grow; the
            // others stay within 8.
            const std::uint32_t count = 1 + random() % (op == 0 ? 4000 : 8);
            const std::vector<std::uint8_t> spec = Spec(font);
            ASSERT_EQ(ExtendRunForInsert(m_list, &cache, position, spec.data(), count), lc::kNoErr);
            model.insert(model.begin() + position, count, font);
        } else if (op < 8) {
            // The position may be the end of the text, where no character is left to delete, so it
            // is pulled back to the last one. The count is cut to what remains from there.
            const std::int32_t at = std::min(position, size - 1);
            const auto count = std::min<std::uint32_t>(1 + random() % 50,
                                                       static_cast<std::uint32_t>(size - at));
            ASSERT_EQ(ShrinkListRuns(nullptr, m_list, &cache, at, count), lc::kNoErr);
            model.erase(model.begin() + at, model.begin() + at + count);
        } else if (op == 8) {
            // Neither this nor the merge below touches the model: they may regroup runs but not
            // change the format of any character.
            ASSERT_EQ(SplitRunAtPos(m_list, &cache, position), lc::kNoErr);
        } else {
            ASSERT_EQ(MergeListRunsAround(m_list, &cache, position, 3), lc::kNoErr);
        }
        // The runs against the model.
        std::size_t at = 0;
        for (const auto& [length, font] : Runs()) {
            // Checked before the characters are compared, so that the model is not read past its
            // end.
            ASSERT_LE(at + length, model.size()) << "step " << step;
            for (std::uint16_t i = 0; i < length; ++i)
                ASSERT_EQ(model[at + i], font) << "step " << step << " character " << at + i;
            at += length;
        }
        // The loop above catches runs that reach too far; this catches runs that stop short of the
        // text.
        ASSERT_EQ(at, model.size()) << "step " << step;
        // Holds even after a deletion has emptied the text.
        ASSERT_GE(FSGetListElementCount(m_list), 1u);
    }
}

}  // namespace
