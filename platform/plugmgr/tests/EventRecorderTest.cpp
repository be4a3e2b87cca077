#include "platform/plugmgr/EventRecorder.h"

#include "platform/plugmgr/EventDispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace lc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::int32_t kBefore = 5;
constexpr std::int32_t kAfter = 6;

// The block of the sample operation's "before" event.
//   offset  size  meaning
//   0       2     page index
//   2       2     master flag
struct PageBlock {
    std::int16_t page;
    std::int16_t master;
};
static_assert(sizeof(PageBlock) == 4);

// A caller in the shape every sender of a before/after pair has: ask, stop on a veto, else do
// the work and announce it.
struct SampleOperation {
    int done = 0;

    bool Run(std::int16_t page)
    {
        PageBlock block{page, 0};
        if (LCEventVetoed(LCSetupAndDispatchEvent(kBefore, &block)))
            return false;
        ++done;
        LCSetupAndDispatchEvent(kAfter, nullptr);   // nobody may stop what is done
        return true;
    }
};

std::unique_ptr<EventRecorder> MakeRecorder()
{
    std::unique_ptr<EventRecorder> recorder;
    EXPECT_EQ(EventRecorder::Create(&recorder), kNoErr);
    return recorder;
}

TEST(EventRecorder, VetoOfTheBeforeEventStopsTheSampleCaller)
{
    std::unique_ptr<EventRecorder> recorder = MakeRecorder();
    ASSERT_TRUE(recorder);
    recorder->SetDataSize(kBefore, sizeof(PageBlock));
    recorder->AnswerOnce(kBefore, 1);
    SampleOperation operation;

    EXPECT_FALSE(operation.Run(3));
    EXPECT_EQ(operation.done, 0);
    EXPECT_THAT(recorder->EventNumbers(), ElementsAre(kBefore)) << "no after event once vetoed";

    EXPECT_TRUE(operation.Run(4));
    EXPECT_EQ(operation.done, 1);
    EXPECT_THAT(recorder->EventNumbers(), ElementsAre(kBefore, kBefore, kAfter));

    PageBlock seen{};
    ASSERT_TRUE(recorder->GetData(1, &seen));
    EXPECT_EQ(seen.page, 4);
    EXPECT_EQ(recorder->Events()[0].answer, 1);
    EXPECT_EQ(recorder->Events()[1].answer, 0);
}

TEST(EventRecorder, AnswerWithOnlyHighBitsDoesNotVetoTheSampleCaller)
{
    std::unique_ptr<EventRecorder> recorder = MakeRecorder();
    ASSERT_TRUE(recorder);
    recorder->AnswerOnce(kBefore, 0x10000);
    SampleOperation operation;
    EXPECT_TRUE(operation.Run(1));
    EXPECT_THAT(recorder->EventNumbers(), ElementsAre(kBefore, kAfter));
}

TEST(EventRecorder, CopiesTheBlockWhenItArrives)
{
    // Event 87's block as its senders build it:
    //   offset  size  meaning
    //   0       2     list id
    //   2       4     index
    //   6       2     kind
    //   8       4     key
    const std::uint8_t block[12] = {0x10, 0x00, 0x02, 0x00, 0x00, 0x00,
                                    0x01, 0x01, 0x44, 0x33, 0x22, 0x11};
    std::uint8_t sent[12];
    std::memcpy(sent, block, sizeof(sent));

    std::unique_ptr<EventRecorder> recorder = MakeRecorder();
    ASSERT_TRUE(recorder);
    recorder->SetDataSize(87, sizeof(sent));

    LCSetupAndDispatchEvent(87, sent);
    sent[0] = 0xEE;   // the sender reuses its block
    LCSetupAndDispatchEvent(87, nullptr);
    LCSetupAndDispatchEvent(74, sent);   // no size given for 74

    const std::vector<RecordedEvent>& events = recorder->Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[0].dataWasNull);
    EXPECT_EQ(events[0].data, BytesOf(block));
    EXPECT_TRUE(events[1].dataWasNull);
    EXPECT_THAT(events[1].data, IsEmpty());
    EXPECT_FALSE(events[2].dataWasNull);
    EXPECT_THAT(events[2].data, IsEmpty());

    std::uint8_t copy[12] = {};
    EXPECT_TRUE(recorder->GetData(0, &copy));
    EXPECT_EQ(BytesOf(copy), BytesOf(block));
    std::uint32_t wrongSize = 0;
    EXPECT_FALSE(recorder->GetData(0, &wrongSize));
    EXPECT_FALSE(recorder->GetData(1, &copy)) << "no bytes for a null block";
    EXPECT_FALSE(recorder->GetData(3, &copy)) << "past the end";
}

struct ScriptCase {
    std::function<void(EventRecorder&)> script;
    std::vector<std::int32_t> answers;   // to kBefore, sent once per entry
    const char* what;
};

TEST(EventRecorder, AnswersAsScripted)
{
    const ScriptCase cases[] = {
        {[](EventRecorder&) {}, {0, 0}, "unscripted"},
        {[](EventRecorder& r) { r.AnswerOnce(kBefore, 1); }, {1, 0, 0}, "once"},
        {[](EventRecorder& r) { r.AnswerAlways(kBefore, 2); }, {2, 2, 2}, "always"},
        {[](EventRecorder& r) {
             r.AnswerSequence(kBefore, {1, 0, 3});
             r.AnswerAlways(kBefore, 9);
         },
         {1, 0, 3, 9, 9},
         "a sequence, then the standing answer"},
        {[](EventRecorder& r) {
             r.AnswerOnce(kBefore, 4);
             r.AnswerSequence(kBefore, {5, 6});
         },
         {4, 5, 6, 0},
         "one-time answers queue in the order given"},
        {[](EventRecorder& r) {
             r.AnswerAlways(kBefore, 2);
             r.AnswerAlways(kBefore, 0);
         },
         {0},
         "the standing answer cleared"},
        {[](EventRecorder& r) { r.AnswerAlways(kAfter, 7); }, {0, 0}, "another event's script"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EventRecorder> recorder = MakeRecorder();
        ASSERT_TRUE(recorder);
        c.script(*recorder);
        std::vector<std::int32_t> answers;
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            answers.push_back(LCSetupAndDispatchEvent(kBefore, nullptr));
        EXPECT_EQ(answers, c.answers);
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(recorder->Events()[i].answer, c.answers[i]);
    }
}

TEST(EventRecorder, EarlierRecorderThatAnswersHidesTheEventFromLaterOnes)
{
    std::unique_ptr<EventRecorder> first = MakeRecorder();
    std::unique_ptr<EventRecorder> second = MakeRecorder();
    ASSERT_TRUE(first && second);
    first->AnswerAlways(3, 5);
    second->AnswerAlways(3, 6);

    EXPECT_EQ(LCSetupAndDispatchEvent(4, nullptr), 0);
    EXPECT_EQ(LCSetupAndDispatchEvent(3, nullptr), 5);
    EXPECT_EQ(LCSetupAndDispatchEvent(4, nullptr), 0);
    EXPECT_THAT(first->EventNumbers(), ElementsAre(4, 3, 4));
    EXPECT_THAT(second->EventNumbers(), ElementsAre(4, 4));
    EXPECT_EQ(first->Count(4), 2u);
    EXPECT_EQ(second->Count(3), 0u);
    EXPECT_EQ(second->Last(3), nullptr);
    ASSERT_NE(first->Last(3), nullptr);
    EXPECT_EQ(first->Last(3)->answer, 5);
}

TEST(EventRecorder, ClearForgetsEventsButKeepsTheScript)
{
    std::unique_ptr<EventRecorder> recorder = MakeRecorder();
    ASSERT_TRUE(recorder);
    recorder->SetDataSize(kBefore, sizeof(PageBlock));
    recorder->AnswerSequence(kBefore, {1, 2});
    PageBlock block{8, 1};
    EXPECT_EQ(LCSetupAndDispatchEvent(kBefore, &block), 1);
    recorder->Clear();
    EXPECT_THAT(recorder->Events(), IsEmpty());

    EXPECT_EQ(LCSetupAndDispatchEvent(kBefore, &block), 2);
    ASSERT_EQ(recorder->Events().size(), 1u);
    EXPECT_EQ(recorder->Events()[0].data, BytesOf(block));
}

TEST(EventRecorder, EndsItsRegistrationWhenDestroyed)
{
    std::unique_ptr<EventRecorder> recorder = MakeRecorder();
    ASSERT_TRUE(recorder);
    recorder->AnswerAlways(kBefore, 7);
    const std::uint32_t id = recorder->Id();
    EXPECT_EQ(LCSetupAndDispatchEvent(kBefore, nullptr), 7);

    recorder.reset();
    EXPECT_EQ(LCSetupAndDispatchEvent(kBefore, nullptr), 0);
    EXPECT_EQ(LCRemoveEventListener(id), kErrBadHandle);
}

TEST(EventRecorder, SurvivesARemovalOfItsRegistrationByTheTest)
{
    std::unique_ptr<EventRecorder> recorder = MakeRecorder();
    ASSERT_TRUE(recorder);
    ASSERT_EQ(LCRemoveEventListener(recorder->Id()), kNoErr);
    LCSetupAndDispatchEvent(kBefore, nullptr);
    EXPECT_THAT(recorder->Events(), IsEmpty());
    recorder.reset();   // its own removal is refused quietly
}

}  // namespace
}  // namespace lc
