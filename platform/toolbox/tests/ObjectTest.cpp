/*
 * Exercises the base classes that record whether construction succeeded and that allocate through
 * the toolbox's own allocator. Probe and Span report failures from their constructors with
 * FailConstruction, and the tests read the status back. Allocation counts and injected faults show
 * what new and delete do when memory is there and when it is not.
 */
#include "platform/toolbox/Object.h"

#include "platform/memory/Memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc::toolbox {
namespace {

// Counts the runs of Probe's constructor, so a test can tell that new never reached it.
int g_constructed = 0;

// Fails its construction with each code it is given, in order.
class Probe : public Object {
public:
    explicit Probe(const std::vector<ErrCode>& failures = {})
    {
        ++g_constructed;
        // Every code is reported, though only the first one sticks: 11002 followed by 11004 leaves
        // 11002.
        for (const ErrCode code : failures)
            FailConstruction(code);
    }
    int payload = 42;
};

class Span : public CopyableObject {
public:
    explicit Span(bool fail = false)
    {
        if (fail)
            FailConstruction(11802);
    }
    int start = 0;
};

struct FailureCase {
    std::vector<ErrCode> failures;
    bool constructed;
    ErrCode error;
    const char* what;
};

TEST(Object, ConstructionStatusKeepsTheFirstCode)
{
    const FailureCase cases[] = {
        {{}, true, kNoErr, "no failure"},
        {{10302}, false, 10302, "one failure keeps its code"},
        {{11002, 11004}, false, 11002, "the first of two failures wins"},
        {{kNoErr}, false, kErrRefused, "a failure given as 0 never reads as success"},
        {{-1}, false, -1, "the generic refusal"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        Probe probe(c.failures);
        EXPECT_EQ(probe.IsConstructed(), c.constructed);
        // The method, the status bit and the free function are three ways to ask the same question
        // and must agree.
        EXPECT_EQ((probe.Status() & kObjectConstructed) != 0, c.constructed);
        EXPECT_EQ(IsObjectConstructed(&probe), c.constructed);
        EXPECT_EQ(probe.ConstructionError(), c.error);
    }
}

TEST(Object, NewAnswersNullWithoutConstructingWhenMemoryIsShort)
{
    g_constructed = 0;
    const std::size_t before = VMGetAllocationCount();
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    // The allocator answers null instead of throwing, so the language skips the constructor and
    // the expression itself is null.
    Probe* probe = new Probe;
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(probe, nullptr);
    EXPECT_EQ(g_constructed, 0);
    EXPECT_FALSE(IsObjectConstructed(probe));   // null counts as a failed construction
    EXPECT_EQ(VMGetAllocationCount(), before);
}

TEST(Object, NewAndDeleteGoThroughTheToolboxAllocator)
{
    const std::size_t before = VMGetAllocationCount();
    Object* probe = new Probe({10302});
    ASSERT_NE(probe, nullptr);
    // A failed construction does not throw, so the object still holds its memory until it is
    // deleted.
    EXPECT_EQ(VMGetAllocationCount(), before + 1);
    EXPECT_FALSE(IsObjectConstructed(probe));
    EXPECT_EQ(static_cast<Probe*>(probe)->payload, 42);   // built, then marked failed
    delete probe;                                          // through the base
    EXPECT_EQ(VMGetAllocationCount(), before);
}

TEST(CopyableObject, CopiesTakeTheHeaderAlong)
{
    Span failed(true);
    failed.start = 7;
    // The copy takes over the failure and its code along with start, so it cannot pass for a good
    // object.
    const Span copy(failed);
    EXPECT_FALSE(copy.IsConstructed());
    EXPECT_EQ(copy.ConstructionError(), 11802);
    EXPECT_EQ(copy.start, 7);

    Span good;
    // Assignment replaces the status too: good was constructed properly and now reads as failed.
    good = copy;
    EXPECT_FALSE(good.IsConstructed());

    // Copyable objects share the rule that new answers null when memory is short; with the fault
    // spent, the next new succeeds.
    VMAllocationFaults().Arm(1, FaultRepeat::Once);
    Span* span = new Span;
    EXPECT_EQ(VMAllocationFaults().Disarm(), 1);
    EXPECT_EQ(span, nullptr);
    span = new Span;
    ASSERT_TRUE(IsObjectConstructed(span));
    delete span;
}

}  // namespace
}  // namespace lc::toolbox
