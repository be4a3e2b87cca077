/*
 * Checks which calls of ShouldFail answer true after Arm, and that Disarm returns how many did.
 */
#include "platform/base/FaultInjector.h"

#include <gtest/gtest.h>

#include <vector>

namespace lc {
namespace {

std::vector<bool> Calls(FaultInjector& faults, int count)
{
    std::vector<bool> answers;
    for (int i = 0; i < count; ++i)
        answers.push_back(faults.ShouldFail());
    return answers;
}

TEST(FaultInjector, FailsTheNthCallOnceOrFromThenOn)
{
    FaultInjector faults;
    EXPECT_EQ(Calls(faults, 3), (std::vector<bool>{false, false, false})) << "unarmed";

    faults.Arm(3, FaultRepeat::Once);
    EXPECT_EQ(Calls(faults, 5), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(faults.Disarm(), 1);

    faults.Arm(2, FaultRepeat::FromThenOn);
    // Armed at 2, four calls fail at the second, third and fourth, which is the 3 that Disarm
    // returns.
    EXPECT_EQ(Calls(faults, 4), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(faults.Disarm(), 3);
    EXPECT_FALSE(faults.ShouldFail()) << "disarmed";

    // Calls count from 1, so arming at 0 arms nothing.
    faults.Arm(0, FaultRepeat::Once);
    EXPECT_FALSE(faults.IsArmed());
}

}  // namespace
}  // namespace lc
