// The control-state engine over small tables: rules by value, conditions, cascades, the two
// callback timings, pushing pending rows, and tables that do not end.
#include "print/ControlStates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

template <typename Record>
std::vector<std::uint8_t> Bytes(std::vector<Record> records)
{
    Record end{};
    const std::int16_t minusOne = -1;
    std::memcpy(&end, &minusOne, sizeof minusOne);
    records.push_back(end);
    std::vector<std::uint8_t> bytes(records.size() * sizeof(Record));
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
}

constexpr std::uint16_t kOn = kRowVisible | kRowEnabled;

// Pane 5: a check box 1 that enables field 2 and, cascading, disables check box 3, whose own
// rule hides text 4; field 2 is enabled again only while state row 5 is on.
class ControlStatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<ControlRow> rows = {
            {5, 1, 0, 0, kOn, 0, 0}, {5, 2, 4, 0, 0, 0, 0}, {5, 3, 0, 1, kOn, 0, 0},
            {5, 4, 9, 0, kOn, 0, 0}, {kStatePane, 5, 3, 0, kOn, 0, 0}};
        const std::vector<ControlRule> rules = {
            {5, 1, 1, 5, 2, 4, kRuleEnable, 0},
            {5, 1, 1, 5, 3, 0, kRuleDisable | kRuleClearValue | kRuleCascade, 0},
            {5, 3, 0, 5, 4, 9, kRuleHide, 0},
            {5, 3, 1, 5, 4, 9, kRuleShow, 0},
            {5, 1, 0, 5, 2, 4, kRuleDisable, 0},
            {5, 1, 0, 5, 3, 0, kRuleEnable | kRuleSetValue | kRuleCascade, 0},
            {5, 3, 1, 5, 2, 4, kRuleEnable | kRuleWhenRowOn, 4},
        };
        ASSERT_EQ(states.Load(Bytes(rows), Bytes(rules)), lc::kNoErr);
        states.Push({});
    }
    ControlStates states;
};

TEST_F(ControlStatesTest, AChangeRunsItsRulesAndTheCascadeTheyStart)
{
    states.SetValue(0, 1);
    EXPECT_TRUE(states.Enabled(1));
    EXPECT_FALSE(states.Enabled(2));
    EXPECT_EQ(states.Value(2), 0);
    // The cascade reached row 2's own rules: its value 0 hides row 3.
    EXPECT_EQ(states.Row(3).flags & kRowVisible, 0);

    // Back off: row 2 is enabled and set again, which shows row 3; field 1 stays disabled
    // while state row 4 is off, though row 2's rule would enable it.
    states.SetValue(0, 0);
    EXPECT_TRUE(states.Enabled(2));
    EXPECT_EQ(states.Value(2), 1);
    EXPECT_NE(states.Row(3).flags & kRowVisible, 0);
    EXPECT_FALSE(states.Enabled(1));
    states.Load(4, 1);
    states.SetValue(0, 0);
    EXPECT_TRUE(states.Enabled(1));
}

TEST_F(ControlStatesTest, PushHandsOverPendingControlRowsOnceAndSkipsStateRows)
{
    std::vector<int> pushed;
    states.Load(4, 1);
    states.SetValue(0, 1);
    states.Push([&](int row, const ControlRow&) { pushed.push_back(row); });
    EXPECT_EQ(pushed, (std::vector<int>{0, 1, 2, 3}));
    pushed.clear();
    states.Push([&](int row, const ControlRow&) { pushed.push_back(row); });
    EXPECT_TRUE(pushed.empty());
}

TEST_F(ControlStatesTest, CallbacksRunOnTheChangeOrWhenARuleReachesTheirRow)
{
    int changes = 0, reached = 0;
    states.SetCallback(0, [&](int) { ++changes; }, kRowCallOnChange);
    states.SetValue(0, 1);
    // A call-on-change callback stops the change: no rules ran.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(states.Enabled(1));

    states.SetCallback(0, {}, 0);
    states.SetCallback(2, [&](int row) {
        ++reached;
        EXPECT_EQ(row, 2);
    }, kRowCallOnRule);
    states.SetValue(0, 1);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(states.Row(3).flags & kRowVisible, 0);   // its rules ran after the call
}

TEST(ControlStates, TablesWithoutTheirEndAreRefusedAndBadRowsTakeNothing)
{
    std::vector<std::uint8_t> rows(sizeof(ControlRow) * 2, 0);
    std::vector<std::uint8_t> rules(sizeof(ControlRule), 0xFF);
    ControlStates states;
    EXPECT_EQ(states.Load(rows, rules), lc::kErrRefused);
    EXPECT_EQ(states.RowCount(), 0);
    EXPECT_EQ(states.Load(rules, rows), lc::kErrRefused);
    states.SetValue(-1, 1);
    states.SetValue(7, 1);
    states.ApplyRowRules(40);
    EXPECT_EQ(states.Value(7), 0);
    EXPECT_EQ(states.RowOf(1, 1), -1);
}

}  // namespace
