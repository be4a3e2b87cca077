/*
 * Checks the bounds and values that run iterators and RunView report for the format runs of a
 * story. The base fixture supplies the story; NumberRuns cuts a run list at the given positions
 * and numbers the runs from 100, so a run can be recognised by its value. Walk drives an iterator
 * and collects start, end and value, while other tests edit the story under a live iterator or
 * look at run boundaries and empty text.
 */
#include "text/RunIterators.h"

#include "text/EditLog.h"
#include "text/RunLists.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextSpecs.h"
#include "text/tests/OpenStoryFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Runs = std::vector<std::tuple<std::uint32_t, std::uint32_t, int>>;

class RunIteratorsTest : public OpenStoryTest {
protected:
    void SetUp() override { BuildStory(Backing::File, "run_iterators_"); }

    template <typename Iterator, typename Field>
    Runs Walk(TextRange* range, Field field)
    {
        Iterator it(range);
        EXPECT_TRUE(it.IsConstructed());
        Runs runs;
        // A new iterator already stands on its first run, so that run is read before Next is
        // called. The cap of 20 turns an iterator that does not stop into a failed comparison
        // instead of a hang.
        do {
            runs.emplace_back(it.RunStart(), it.RunEnd(), field(it));
        } while (it.Next() && runs.size() < 20);
        return runs;
    }
};

TEST_F(RunIteratorsTest, EachIteratorVisitsTheRunsOfItsKindAndStopsAtTheEnd)
{
    Write("aaa bbb\rccc\rdd");   // 14 characters, paragraphs end at 8 and 12
    // Cuts at 2, 5 and 9 give four runs over the 14 characters, numbered 100 to 103.
    NumberRuns(kSlotTypeSpecs, {2, 5, 9}, offsetof(lc::TypeSpec, font));
    NumberRuns(kSlotParaSpecs, {8, 12}, offsetof(lc::ParaSpec, alignment));
    NumberRuns(kSlotTabSpecs, {4}, 2);
    TextRange range(m_story);

    EXPECT_EQ(Walk<TypeRunIterator>(&range, [](TypeRunIterator& it) { return int{it.Font()}; }),
              (Runs{{0, 2, 100}, {2, 5, 101}, {5, 9, 102}, {9, 14, 103}}));
    EXPECT_EQ(Walk<ParaRunIterator>(&range,
                                    [](ParaRunIterator& it) { return int{it.Alignment()}; }),
              (Runs{{0, 8, 100}, {8, 12, 101}, {12, 14, 102}}));
    // Tab runs are compared by their index, so the number written into them plays no part.
    EXPECT_EQ(Walk<TabRunIterator>(&range, [](TabRunIterator& it) { return it.RunIndex(); }),
              (Runs{{0, 4, 0}, {4, 14, 1}}));
    // The iterators walked copies: the range is where it was.
    EXPECT_EQ(TextPosOffset(range.Start()), 0u);

    // From inside a run: that run first.
    TextPos at;
    InitTextPos(&at, m_story, 1);
    SetTextPosOffset(&at, 6);
    // Made from a lone position, the range does not limit the walk, which still goes on to the end
    // of the text.
    TextRange inside(&at);
    ReleaseTextPos(&at);
    EXPECT_EQ(Walk<TypeRunIterator>(&inside, [](TypeRunIterator& it) { return int{it.Font()}; }),
              (Runs{{5, 9, 102}, {9, 14, 103}}));
}

TEST_F(RunIteratorsTest, AnIteratorFollowsEditsMadeWhileItIsHeld)
{
    Write("aaaabbbb");
    NumberRuns(kSlotTypeSpecs, {4}, offsetof(lc::TypeSpec, font));
    TextRange range(m_story);
    TypeRunIterator it(&range);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.RunStart(), 4u);
    // Two characters in front move the held run from [4, 8) to [6, 10), and the iterator has to
    // follow without being rebuilt.
    ASSERT_EQ(InsertIntoStory(m_story, 0, "zz", 2, 1), lc::kNoErr);
    EXPECT_EQ(it.RunStart(), 6u);
    EXPECT_EQ(it.RunEnd(), 10u);
    EXPECT_EQ(it.Font(), 101);
    EXPECT_FALSE(it.Next());
}

TEST_F(RunIteratorsTest, ARunViewReportsTheRunAroundThePosition)
{
    Write("aaaabbbb");
    NumberRuns(kSlotTypeSpecs, {4}, offsetof(lc::TypeSpec, font));
    TextPos at;
    InitTextPos(&at, m_story, 1);
    SetTextPosOffset(&at, 4);
    TextRange range(&at);
    ReleaseTextPos(&at);
    struct Case {
        bool exact, before;
        std::uint32_t start, end;
    };
    // At a run boundary: the run that starts there, or with `before` the one that ends there.
    for (const Case& c : {Case{false, false, 4, 8}, Case{false, true, 0, 4},
                          Case{true, false, 4, 8}}) {
        SCOPED_TRACE(testing::Message() << c.exact << c.before);
        RunView view(kSpecType, &range, c.exact, c.before);
        ASSERT_TRUE(view.IsConstructed());
        EXPECT_EQ(view.ErrorState(), lc::kNoErr);
        EXPECT_EQ(view.RunStart(), c.start);
        EXPECT_EQ(view.RunEnd(), c.end);
        std::int32_t start = 0, end = 0;
        view.RunBounds(&range, &start, &end);
        // RunBounds answers relative to the start of the range, here 4, so the run [0, 4) comes
        // back as -4 and 0.
        EXPECT_EQ(start, static_cast<std::int32_t>(c.start) - 4);
        EXPECT_EQ(end, static_cast<std::int32_t>(c.end) - 4);
    }
    // Without a range the view is not built, and the reason is kept as its construction error.
    RunView none(kSpecType, nullptr, false, false);
    EXPECT_EQ(none.ConstructionError(), kErrRunViewBuild);
}

TEST_F(RunIteratorsTest, AnEmptyStoryHasOneEmptyRunOfEachKind)
{
    TextRange range(m_story);
    for (std::int16_t kind : {kSpecType, kSpecPara, kSpecTab}) {
        SCOPED_TRACE(kind);
        RunView view(kind, &range, false, false);
        ASSERT_TRUE(view.IsConstructed());
        EXPECT_EQ(view.ErrorState(), lc::kNoErr);
        EXPECT_EQ(view.RunStart(), 0u);
        EXPECT_EQ(view.RunEnd(), 0u);
    }
    TypeRunIterator it(&range);
    ASSERT_TRUE(it.IsConstructed());
    // The single empty run is also the last, so there is nothing to move on to.
    EXPECT_FALSE(it.Next());
}

}  // namespace
