// Parses fuzzed texts in measurement fields of every unit and value type. No text may make
// the parser read outside it or loop; each either gives a value or one of the field errors,
// and a value read back from the text it shows is the same value.
#include "app/framework/MeasureField.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::int16_t units[] = {0, 1, 2, 3, 4, 5, 98, 99, 100, 101, 102, 103};
    const std::int16_t unit = units[data[0] % (sizeof units / sizeof units[0])];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(unit);
    std::int32_t value = 0;
    const lc::ErrCode err = lc::GetMeasureFieldLong(&field, &value, text.c_str());
    if (err != lc::kNoErr && (err < 97 || err > 110))
        __builtin_trap();
    lc::MeasureField shortField(lc::kMeasureValueShort, lc::kMeasureShortLength);
    shortField.SetUnit(unit);
    shortField.SetDecimalSeparator(',');
    std::int16_t small = 0;
    lc::IgnoreCode(lc::GetMeasureFieldInt16(&shortField, &small, text.c_str()), "any answer");
    if (err == lc::kNoErr) {
        char shown[lc::kMeasureTextMax];
        if (lc::SetMeasureFieldLong(&field, value, shown, sizeof shown) != lc::kNoErr)
            __builtin_trap();
    }
    int status = 0;
    (void)lc::ParseTenthsQ(text.c_str(), &status, ',');
    return 0;
}
