// The line image's block: capacities, array places, growth that moves the arrays, reuse and
// allocation failures, and the walk that hands a run's justification units to its characters.
#include "compose/LineImage.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The bytes of a block, for "nothing changed" checks.
std::vector<std::uint8_t> BlockBytes(HGLOBAL h)
{
    void* data = nullptr;
    // A handle that cannot be locked gives an empty vector instead of failing the test here, so a
    // caller sees it as a mismatch with a snapshot that has bytes.
    if (VMLockHandle(h, &data) != lc::kNoErr)
        return {};
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The bytes are copied while the lock is held, so the result stays valid when the block later
    // moves or is freed. The length is that of the whole handle: header, arrays and any padding
    // between them take part in the comparison.
    std::vector<std::uint8_t> bytes(p, p + VMGetHandleSize(h));
    lc::IgnoreCode(VMUnlockHandle(h), "locked above");
    return bytes;
}

// Each test has to free the blocks it allocates, on its failure paths too: the handle count taken
// before the test must be the same after it.
class LineImageTest : public ::testing::Test {
protected:
    void SetUp() override { m_handles = VMGetHandleCount(); }
    void TearDown() override { EXPECT_EQ(VMGetHandleCount(), m_handles) << "a block leaked"; }

    // Writes a distinct value into every entry of every array.
    static void FillPattern(LineImageHeader* h)
    {
        // The loops run to the capacities and not to the counts, so growth that copied just the
        // entries in use would lose part of the pattern. The slot values are never 0, which keeps
        // a moved entry distinct from a newly cleared one.
        for (std::int32_t i = 0; i < h->slotCapacity; ++i) {
            h->slotCounts[i] = static_cast<std::uint8_t>(1 + i % 2);
            h->advances[i] = 1000 + i;
            h->bytes[i] = static_cast<std::uint8_t>('a' + i % 26);
        }
        for (std::int32_t i = 0; i < h->annotationCapacity; ++i) {
            h->annotations[i].firstByte = 7 * i + 1;
            h->annotations[i].range[63] = static_cast<std::uint8_t>(i + 1);
        }
        for (std::int32_t i = 0; i < h->runCapacity; ++i) {
            h->runs[i].width = 100 * i + 5;
            h->runs[i].flags = static_cast<std::uint16_t>(i);
        }
        // Both counts differ from the capacities the tests allocate with (22 slots, 3 runs), so a
        // growth that overwrote a count with a capacity would show.
        h->slotCount = 3;
        h->runCount = 2;
    }

    // The three numbers are the capacities at the time of FillPattern, not the present ones:
    // entries below them must hold the pattern, entries from there up to the present capacity must
    // be 0. A failed ASSERT leaves this helper but not the test that called it.
    static void ExpectPattern(const LineImageHeader* h, std::int32_t slots, std::int32_t runs,
                              std::int32_t annotations)
    {
        for (std::int32_t i = 0; i < slots; ++i) {
            ASSERT_EQ(h->slotCounts[i], 1 + i % 2) << i;
            ASSERT_EQ(h->advances[i], 1000 + i) << i;
            ASSERT_EQ(h->bytes[i], 'a' + i % 26) << i;
        }
        for (std::int32_t i = slots; i < h->slotCapacity; ++i) {
            ASSERT_EQ(h->slotCounts[i], 0) << "new slot " << i;
            ASSERT_EQ(h->advances[i], 0) << "new slot " << i;
            ASSERT_EQ(h->bytes[i], 0) << "new slot " << i;
        }
        for (std::int32_t i = 0; i < annotations; ++i) {
            ASSERT_EQ(h->annotations[i].firstByte, 7 * i + 1);
            ASSERT_EQ(h->annotations[i].range[63], i + 1);
        }
        for (std::int32_t i = annotations; i < h->annotationCapacity; ++i)
            ASSERT_EQ(h->annotations[i].firstByte, 0) << "new annotation " << i;
        for (std::int32_t i = 0; i < runs; ++i) {
            ASSERT_EQ(h->runs[i].width, 100 * i + 5);
            ASSERT_EQ(h->runs[i].flags, i);
        }
        for (std::int32_t i = runs; i < h->runCapacity; ++i)
            ASSERT_EQ(h->runs[i].width, 0) << "new run " << i;
        EXPECT_EQ(h->slotCount, 3);
        EXPECT_EQ(h->runCount, 2);
    }

    std::size_t m_handles = 0;
};

TEST_F(LineImageTest, SlotCapacityLeavesOutTrailingSpacesAndIsEvenPlusSpare)
{
    struct Case {
        std::int32_t chars, trailing, slots;
        const char* what;
    };
    // The slots are the characters less the trailing spaces, at least 0, plus 1, rounded up to
    // even, plus 10 spare. For 10 and 3: 7 + 1 = 8, already even, so 18. For 10 and 0: 11 becomes
    // 12, so 22. An empty piece still gets 2 + 10 = 12.
    constexpr Case kCases[] = {
        {10, 0, 22, "odd count plus 1 made even"},
        {9, 0, 20, "even after the 1"},
        {10, 3, 18, "trailing spaces are not imaged"},
        {0, 0, 12, "empty piece"},
        {5, 9, 12, "more trailing than characters"},
        {-4, -1, 12, "negative counts count as 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LineImageSlotCapacity(c.chars, c.trailing), c.slots);
    }
}

TEST_F(LineImageTest, NewImageIsZeroWithDisjointAlignedArraysInsideTheBlock)
{
    const HGLOBAL image = AllocLineImage(0, 22, kLineImageRuns, 1);
    ASSERT_NE(image, 0u);
    LineImageHeader* h = LockLineImage(image);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->slotCount, 0);
    EXPECT_EQ(h->runCount, 0);
    for (std::int32_t i = 0; i < 22; ++i)
        ASSERT_TRUE(h->slotCounts[i] == 0 && h->advances[i] == 0 && h->bytes[i] == 0);
    // The last record stands for the run array: clearing that stopped short of the block's end
    // would leave it unchecked by the slot loop above.
    EXPECT_EQ(h->runs[kLineImageRuns - 1].width, 0);
    EXPECT_EQ(h->slotCapacity, 22);
    EXPECT_EQ(h->runCapacity, kLineImageRuns);
    EXPECT_EQ(h->annotationCapacity, 1);
    const auto* base = reinterpret_cast<const std::uint8_t*>(h);
    const auto* end = base + VMGetHandleSize(image);
    struct Span {
        const void* at;
        std::size_t bytes;
    };
    // The order of this list matters, since the loop below expects the arrays to lie in the block
    // in the same order.
    const Span spans[] = {
        {h->slotCounts, 22}, {h->advances, 22 * sizeof(std::int32_t)}, {h->bytes, 22},
        {h->annotations, sizeof(LineAnnotation)}, {h->runs, kLineImageRuns * sizeof(LineImageRun)},
    };
    // Starting at the end of the header makes the first array clear it as well. Gaps are allowed
    // because each array starts on a multiple of 8: after 22 one-byte slot counts the advances can
    // begin no earlier than byte 24.
    const std::uint8_t* previousEnd = base + sizeof(LineImageHeader);
    for (const Span& s : spans) {
        const auto* at = static_cast<const std::uint8_t*>(s.at);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(at) % 8, 0u);
        EXPECT_GE(at, previousEnd) << "arrays in order, without overlap";
        previousEnd = at + s.bytes;
    }
    EXPECT_LE(previousEnd, end);
    UnlockLineImage(image);
    FreeLineImage(image);
}

TEST_F(LineImageTest, BadCapacitiesGiveNoImage)
{
    EXPECT_EQ(AllocLineImage(0, -1, 50, 1), 0u);
    EXPECT_EQ(AllocLineImage(0, 10, -1, 1), 0u);
    EXPECT_EQ(AllocLineImage(0, 10, 50, -1), 0u);
    // At four bytes an advance, this many slots would need almost 8 GiB for the advances alone,
    // more than a 32-bit size can express.
    EXPECT_EQ(AllocLineImage(0, 0x7FFFFFFF, 50, 1), 0u);
}

TEST_F(LineImageTest, GrowingEachArrayKeepsEveryEntryAndAddsZeroedOnes)
{
    struct Case {
        LineImageGrowth kind;
        std::int32_t slots, runs, annotations;
        const char* what;
    };
    // Each kind adds its own fixed step to one capacity and must leave the other two alone, even
    // though the arrays lying behind the grown one have to move.
    const Case kCases[] = {
        {LineImageGrowth::Slots, 22 + kLineImageSpareSlots, 3, 1, "slots"},
        {LineImageGrowth::Runs, 22, 3 + kLineImageRuns, 1, "runs"},
        {LineImageGrowth::Annotations, 22, 3, 1 + kLineImageAnnotationStep, "annotations"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const HGLOBAL image = AllocLineImage(0, 22, 3, 1);
        ASSERT_NE(image, 0u);
        LineImageHeader* h = LockLineImage(image);
        ASSERT_NE(h, nullptr);
        FillPattern(h);
        // The image must be unlocked before it grows, because the block may move. The old header
        // pointer is dead from here on, which is why the image is locked again before anything is
        // read.
        UnlockLineImage(image);
        ASSERT_EQ(GrowLineImage(image, c.kind), lc::kNoErr);
        h = LockLineImage(image);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->slotCapacity, c.slots);
        EXPECT_EQ(h->runCapacity, c.runs);
        EXPECT_EQ(h->annotationCapacity, c.annotations);
        ExpectPattern(h, 22, 3, 1);
        UnlockLineImage(image);
        FreeLineImage(image);
    }
}

TEST_F(LineImageTest, GrowthThatCannotBeDoneLeavesTheImageAsItWas)
{
    const HGLOBAL image = AllocLineImage(0, 22, 3, 1);
    ASSERT_NE(image, 0u);
    LineImageHeader* h = LockLineImage(image);
    ASSERT_NE(h, nullptr);
    FillPattern(h);
    // Locked: the block may not move.
    EXPECT_EQ(GrowLineImage(image, LineImageGrowth::Slots), lc::kErrLockFailed);
    UnlockLineImage(image);
    // The snapshot is taken after the refused growth and the unlock, so it is the state that the
    // failed allocation below has to preserve.
    const std::vector<std::uint8_t> before = BlockBytes(image);

    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    EXPECT_EQ(GrowLineImage(image, LineImageGrowth::Runs), lc::kErrNoMemory);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(BlockBytes(image), before);

    // Once freed, the handle value is kept on purpose: growing it must report a bad handle and
    // locking it must give null.
    FreeLineImage(image);
    EXPECT_EQ(GrowLineImage(image, LineImageGrowth::Slots), lc::kErrBadHandle) << "stale";
    EXPECT_EQ(LockLineImage(image), nullptr) << "stale";
}

TEST_F(LineImageTest, ReuseClearsTheBlockAndAFailedReuseKeepsIt)
{
    const HGLOBAL image = AllocLineImage(0, 22, 3, 1);
    ASSERT_NE(image, 0u);
    LineImageHeader* h = LockLineImage(image);
    ASSERT_NE(h, nullptr);
    FillPattern(h);
    UnlockLineImage(image);
    const std::vector<std::uint8_t> before = BlockBytes(image);

    VMAllocationFaults().Arm(1, lc::FaultRepeat::Once);
    // A nonzero first argument asks for that block to be reused. The request is larger than the
    // block (40 slots for 22, 50 runs for 3), so memory is needed and the armed fault is met. A
    // result of 0 does not free the block: the caller still owns it.
    EXPECT_EQ(AllocLineImage(image, 40, 50, 1), 0u);
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(BlockBytes(image), before) << "the shared block is as it was";

    // Success gives back the same handle, so there is still one block to free. The old pattern
    // filled the first 22 slots and 3 runs, so clearing just the added entries would fail the
    // checks below.
    ASSERT_EQ(AllocLineImage(image, 40, 50, 1), image);
    h = LockLineImage(image);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->slotCapacity, 40);
    EXPECT_EQ(h->slotCount, 0);
    EXPECT_EQ(h->runCount, 0);
    for (std::int32_t i = 0; i < 40; ++i)
        ASSERT_EQ(h->advances[i], 0);
    for (std::int32_t i = 0; i < 50; ++i)
        ASSERT_EQ(h->runs[i].width, 0);
    UnlockLineImage(image);
    FreeLineImage(image);
}

TEST_F(LineImageTest, AllocationFailureGivesNoImageAndLeaksNothing)
{
    // The first pass fails the allocation itself. The second lets it succeed and fails the lock
    // that follows, when a handle already exists and must be given back; TearDown's count shows
    // whether it was.
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        (n == 1 ? VMAllocationFaults() : VMLockFaults()).Arm(1, lc::FaultRepeat::Once);
        EXPECT_EQ(AllocLineImage(0, 22, 50, 1), 0u);
        EXPECT_EQ((n == 1 ? VMAllocationFaults() : VMLockFaults()).Disarm(), 1);
    }
}

TEST_F(LineImageTest, BlockTooSmallForItsCapacitiesIsNotAnImage)
{
    HGLOBAL block = 0;
    ASSERT_EQ(VMNewHandle(sizeof(LineImageHeader), &block), lc::kNoErr);
    void* data = nullptr;
    ASSERT_EQ(VMLockHandle(block, &data), lc::kNoErr);
    // The block has room for the header and nothing more, yet claims 50 runs. Locking has to
    // compare the capacities with the block's size, or the run pointer would lead outside the
    // block.
    static_cast<LineImageHeader*>(data)->runCapacity = 50;
    ASSERT_EQ(VMUnlockHandle(block), lc::kNoErr);
    EXPECT_EQ(LockLineImage(block), nullptr);
    // The size can be checked only with the block locked, so the refusal has to undo that lock
    // itself; a caller given null has nothing to unlock.
    EXPECT_EQ(VMGetLockCount(block), 0) << "nothing left locked";
    EXPECT_EQ(LockLineImage(0), nullptr);
    ASSERT_EQ(VMDisposeHandle(block), lc::kNoErr);
}

TEST_F(LineImageTest, ParaDrawInfoTakesTheSpacingWordsAndDoublesTheLastTwo)
{
    lc::ParaSpec para{};
    para.wordSpacing = {75, 150, 100};
    para.letterSpacing = {-5, 10, 0};
    para.doubleByteSpacing = {-10, 20, 3};
    para.breakOptions = 0x0021;
    para.optionCount88 = 12;
    para.optionCount90 = 140;
    para.modeBits = 0x01;   // mode 2
    LineParaDrawInfo info{};
    GetParaDrawInfo(para, &info);
    const std::int16_t spacing[6] = {75, 150, 100, -5, 10, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(info.spacing[i], spacing[i]) << i;
    // The fourth word is not a spacing: it carries the break options unchanged behind the three
    // double-byte values.
    const std::int16_t cjk[4] = {-10, 20, 3, 0x0021};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(info.cjk[i], cjk[i]) << i;
    EXPECT_EQ(info.word88Twips, 24);
    EXPECT_EQ(info.gridTwips, 280);
    EXPECT_EQ(info.modeBits, 2);
}

TEST_F(LineImageTest, RunWalkGivesTheUnitsToTheCountedCharactersOnly)
{
    // A single-byte run: 10 letter units over 4 gaps, 3 word units over 1 space. A slot
    // without advance takes nothing; the counts run out before the line's last character.
    LineImageRun run{};
    // Ten units over 4 gaps are 2.5 each in 16.16 fixed point. The whole part gives 2 to each gap,
    // 8 in all, and the step spreads the remaining 10 % 4 = 2 over the same 4 gaps.
    run.charExtra = 10 * 0x10000 / 4;
    lc::InitSpreadStep(&run.charStep, 10 % 4, 4);
    run.spaceExtra = 3 * 0x10000;
    lc::InitSpreadStep(&run.spaceStep, 0, 1);
    const std::uint8_t bytes[] = {'a', ' ', 'z', 'b', 'c', 'd'};
    const std::int32_t advances[] = {50, 20, 0, 50, 50, 50};
    RunExtraStepper step{};
    StartRunExtras(run, &step);
    std::vector<std::int32_t> extras;
    // The order of calls matters, as the stepper carries the counts from one character to the
    // next. Here a, the space, b and c use up the 4 gaps; z has no advance and uses none, so d
    // finds nothing left.
    for (int i = 0; i < 6; ++i)
        extras.push_back(NextCharExtra(&step, &bytes[i], &advances[i], 1));
    EXPECT_EQ(extras[2], 0) << "no advance";
    EXPECT_EQ(extras[5], 0) << "past the counted gaps";
    EXPECT_GE(extras[1], 2 + 3) << "a space takes both kinds";
    // The total is exact, 10 letter units plus 3 word units, so no unit is lost to rounding
    // whichever gaps receive the remainder.
    EXPECT_EQ(extras[0] + extras[1] + extras[3] + extras[4], 13);

    // A double-byte run: its per-space increment goes to each counted character, pairs and
    // single slots alike; the letter increment is not read.
    LineImageRun cjk{};
    cjk.flags = kRunDoubleByte;
    // Seven units over 2 characters are 3 each with 1 left for the step, so the two calls give 3
    // and 4 in some order. The letter increment of 5 is set so that reading it would push the sum
    // past 7.
    cjk.spaceExtra = 7 * 0x10000 / 2;
    lc::InitSpreadStep(&cjk.spaceStep, 7 % 2, 2);
    cjk.charExtra = 5 * 0x10000;
    lc::InitSpreadStep(&cjk.charStep, 0, 9);
    const std::uint8_t pair[] = {0xB0, 0xA1};
    const std::int32_t zero[] = {0, 0};
    StartRunExtras(cjk, &step);
    // The pair's advances are both 0, yet it takes its share: the rule that a slot without advance
    // gets nothing does not hold for a pair in a double-byte run.
    const std::int32_t first = NextCharExtra(&step, pair, zero, 2);
    const std::int32_t second = NextCharExtra(&step, bytes + 1, advances + 1, 1);
    EXPECT_EQ(first + second, 7);
    EXPECT_EQ(NextCharExtra(&step, pair, zero, 2), 0) << "the line's last character";
}

}  // namespace
