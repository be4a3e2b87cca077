// The parameters dialog's value handling: reading typed text against a range, the edit and
// slider pairs, and which value each edit stands for.
#include "filters/shell/ParametersDialog.h"

#include "filters/shell/Shell.h"

#include <gtest/gtest.h>

namespace lc::shell {
namespace {

TEST(ParametersDialog, ReadsTypedTextAgainstTheRange)
{
    struct Case {
        const char* text;
        int code;
        int16_t value;  // meaningful unless the code is kEditInvalid
    };
    const Case cases[] = {
        {"12", kEditInRange, 12},  {"0", kEditInRange, 0},      {"50", kEditInRange, 50},
        {"999", kEditAbove, 50},   {"-3", kEditBelow, 0},       {"12a", kEditInvalid, 0},
        {"-", kEditInvalid, 0},    {"", kEditInvalid, 0},       {"1 2", kEditInvalid, 0},
        {"99999999999999999999", kEditAbove, 50},
        {"-99999999999999999999", kEditBelow, 0},
        {"+7", kEditInRange, 7},   {" 7", kEditInRange, 7},
    };
    for (const Case& c : cases) {
        int16_t value = -99;
        EXPECT_EQ(ReadEditValue(c.text, 0, 50, &value), c.code) << c.text;
        if (c.code != kEditInvalid) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, -99) << c.text;  // an invalid text leaves the value alone
        }
    }
    // Only the first 31 characters count, like the edit's buffer: 30 zeros and "1".
    int16_t value = 0;
    EXPECT_EQ(ReadEditValue("0000000000000000000000000000001234", -100, 100, &value), kEditInRange);
    EXPECT_EQ(value, 1);
    // Negative ranges, as 16-bit table values give them.
    EXPECT_EQ(ReadEditValue("-30", -24, 24, &value), kEditBelow);
    EXPECT_EQ(value, -24);
}

TEST(ParametersDialog, PairsEditsWithSlidersAndValues)
{
    struct Case {
        int edit;
        int slider;
    };
    const Case cases[] = {{kIdEdit1, kIdSlider1},           {kIdEdit2, kIdSlider2},
                          {kIdEdit3, kIdSlider3},           {kIdScalingEdit, kIdScalingSlider},
                          {kIdReliefEdit, kIdReliefSlider}, {kIdCombo, 0},
                          {kIdOk, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SliderForEdit(c.edit), c.slider) << c.edit;

    // The shell's test effect: a sliders-only table, parameter 3 ranging -24..24.
    ResetShellForTesting();
    GetCurrentValues().parameter[2] = 5;
    int16_t minimum = 0;
    int16_t maximum = 0;
    ASSERT_TRUE(GetControlRange(kIdEdit3, &minimum, &maximum));
    EXPECT_EQ(minimum, -24);
    EXPECT_EQ(maximum, 24);
    EXPECT_EQ(GetControlValue(kIdEdit3), 5);
    EXPECT_FALSE(SetControlValue(kIdEdit3, 5, true));  // unchanged
    EXPECT_TRUE(SetControlValue(kIdEdit3, 5, false));  // always counts as a change
    EXPECT_TRUE(SetControlValue(kIdEdit3, -7, true));
    EXPECT_EQ(GetCurrentValues().parameter[2], -7);
    // Texture fields have no range without texture controls; unknown ids have none at all.
    EXPECT_FALSE(GetControlRange(kIdScalingEdit, &minimum, &maximum));
    EXPECT_FALSE(GetControlRange(kIdCombo, &minimum, &maximum));
    EXPECT_FALSE(SetControlValue(kIdCombo, 1, false));
    ResetShellForTesting();
}

}  // namespace
}  // namespace lc::shell
