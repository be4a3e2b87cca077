// Measurement fields: a stored length, size, angle or percentage shown as text in a unit
// ("3p6", "12.5 mm", "45°", "150%") and the text the user typed read back, as a number with
// an optional unit or a small expression mixing units ("1i+6p", "(20+4)/2", "p6").
//
//   lc::MeasureField field(lc::kMeasureValueShort, lc::kMeasureShortLength);
//   field.SetUnit(lc::kUnitPicas);
//   char text[lc::kMeasureTextMax];
//   lc::IgnoreCode(lc::SetMeasureFieldShort(&field, 840, text, sizeof text), "buffer given");
//   // text is "3p6"
//   std::int16_t width = 0;
//   if (lc::ErrCode err = lc::GetMeasureFieldInt16(&field, &width, "1i+6p"); err != lc::kNoErr)
//       return err;   // 98-110: the dialog shows it, the record keeps its value
//
// Every text is formatted here with this file's own fixed formats into bounded buffers; a
// typed text never becomes a format.
#pragma once

#include "foundation/Units.h"
#include "platform/base/ErrCode.h"
#include "platform/toolbox/Object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace lc {

// Unit codes beside the length units of foundation/Units.h (0-5).
inline constexpr std::int16_t kUnitPercentFraction = 98;   // a fraction shown as percent
inline constexpr std::int16_t kUnitDegrees = 99;
inline constexpr std::int16_t kUnitNone = 100;             // no unit: shown as inches
inline constexpr std::int16_t kUnitPoints = 101;           // type sizes
inline constexpr std::int16_t kUnitNumber = 102;           // a plain number
inline constexpr std::int16_t kUnitPercent = 103;

// Value types of the field's value record.
inline constexpr std::int16_t kMeasureValueFloat = 0;
inline constexpr std::int16_t kMeasureValueUShort = 1;
inline constexpr std::int16_t kMeasureValueShort = 2;
inline constexpr std::int16_t kMeasureValueLong = 3;

// Errors of the getters (98 and 99 are kErrMeasureTooSmall/TooLarge of Units.h).
inline constexpr ErrCode kErrMeasureLengthProduct = 100;   // length times or by a length
inline constexpr ErrCode kErrMeasureBelowMinimum = 101;
inline constexpr ErrCode kErrMeasureAboveMaximum = 102;
inline constexpr ErrCode kErrMeasureMissingParen = 103;
inline constexpr ErrCode kErrMeasureUnexpectedParen = 104;
inline constexpr ErrCode kErrMeasureMissingOperand = 105;
inline constexpr ErrCode kErrMeasureDivideByZero = 106;
inline constexpr ErrCode kErrMeasureWrongUnit = 107;
inline constexpr ErrCode kErrMeasureEmpty = 108;
inline constexpr ErrCode kErrMeasureSyntax = 109;
inline constexpr ErrCode kErrMeasureNoText = 110;

// Room for any text a field shows, its NUL included.
inline constexpr std::size_t kMeasureTextMax = 48;

// The 16 unit letters: positions 3-4 inch, 5 and 7-8 millimetre, 9 and 11 pica, 12 and 14
// cicero, 15-16 H units (1-based, as the resource lists them).
inline constexpr char kBuiltInUnitLetters[17] = "iIinmMmmpPpcCcHh";

// The edit item a field shows its text in (the panes provide it).
class MeasureFieldView {
public:
    virtual ~MeasureFieldView() = default;
    virtual void SetText(const char* text) = 0;
    // Copies the shown text, NUL-terminated and truncated to size-1 bytes.
    virtual void GetText(char* text, std::size_t size) const = 0;
};

class MeasureField : public toolbox::Object {
public:
    // valueType: kMeasureValue*; converterKind: the kMeasure* kind of Units.h used for
    // display and parsing. The unit starts as kUnitNone, the show-unit flag on, the value,
    // range and origin 0, the letters loaded as LoadUnitLetters does.
    MeasureField(std::int16_t valueType, std::int16_t converterKind);
    ~MeasureField() override = default;

    void SetView(MeasureFieldView* view) { m_view = view; }
    void SetUnit(std::int16_t unit) { m_unit = unit; }
    [[nodiscard]] std::int16_t Unit() const { return m_unit; }
    void SetShowUnit(bool show) { m_showUnit = show; }
    void SetOrigin(std::int32_t origin) { m_origin = origin; }
    // The range in the field's value type (floats for a float field); checked only when
    // `check` is set.
    void SetRange(double minimum, double maximum, bool check);
    // The locale decimal separator used in texts (read from the settings at construction).
    void SetDecimalSeparator(char separator) { m_decimal = separator; }
    // Type sizes in H units are kept as typed (the CJK size preference).
    void SetCjkSizes(bool on) { m_cjkSizes = on; }
    // Double-byte systems show degrees without the degree sign.
    void SetDoubleByteSystem(bool on) { m_doubleByte = on; }
    void SetUnitLetters(const char letters[16]);

    [[nodiscard]] const std::string& LastText() const { return m_lastText; }

    // Implementation of the free functions below.
    [[nodiscard]] ErrCode Show(double stored, char* buffer, std::size_t size);
    [[nodiscard]] ErrCode Parse(const char* text, std::int16_t getterType, double* out);
    void ClearValue();

    std::int16_t m_valueType;
    MeasureConverter m_converter;
    double m_value = 0;   // in the field's value type
    double m_minimum = 0;
    double m_maximum = 0;
    bool m_rangeCheck = false;

private:
    void Format(double stored, char* out, std::size_t size) const;

    MeasureFieldView* m_view = nullptr;
    std::int16_t m_unit = kUnitNone;
    bool m_showUnit = true;
    bool m_cjkSizes = false;
    bool m_doubleByte = false;
    char m_decimal = '.';
    std::int32_t m_origin = 0;
    std::string m_lastText;
    char m_letters[16] = {};
};

// Store `value` and show it in the field's view, or into `buffer` (size bytes) when one is
// given; kErrMeasureNoText (110) when there is neither. The float setter of a degree field
// snaps to the nearest 0.01.
[[nodiscard]] ErrCode SetMeasureFieldFloat(MeasureField* field, float value, char* buffer = nullptr,
                                           std::size_t size = 0);
[[nodiscard]] ErrCode SetMeasureFieldUShort(MeasureField* field, std::uint16_t value,
                                            char* buffer = nullptr, std::size_t size = 0);
[[nodiscard]] ErrCode SetMeasureFieldShort(MeasureField* field, std::int16_t value,
                                           char* buffer = nullptr, std::size_t size = 0);
[[nodiscard]] ErrCode SetMeasureFieldLong(MeasureField* field, std::int32_t value,
                                          char* buffer = nullptr, std::size_t size = 0);

// Parse the view's text (or `text` when given) into *out; the errors above. *out and the
// field's value are changed only on success.
[[nodiscard]] ErrCode GetMeasureFieldFloat(MeasureField* field, float* out,
                                           const char* text = nullptr);
[[nodiscard]] ErrCode GetMeasureFieldInt16(MeasureField* field, std::int16_t* out,
                                           const char* text = nullptr);
[[nodiscard]] ErrCode GetMeasureFieldShort(MeasureField* field, std::uint16_t* out,
                                           const char* text = nullptr);
[[nodiscard]] ErrCode GetMeasureFieldLong(MeasureField* field, std::int32_t* out,
                                          const char* text = nullptr);

// Shows the current value again (after a change of unit or origin).
[[nodiscard]] ErrCode RedisplayMeasureField(MeasureField* field, char* buffer = nullptr,
                                            std::size_t size = 0);

// Clears value and range and loads the letters from resource 301/120, else the built-in
// ones.
void LoadUnitLetters(MeasureField* field);

// The locale decimal separator of the international settings ('.' when unset).
[[nodiscard]] char LocaleDecimalSeparator();

// Exchanges `separator` and '.' in `text`: direction 0 turns '.' into the separator, any
// other turns the separator into '.'. Nothing when the separator is '.'.
void SwapDecimalSeparator(char* text, int direction, char separator);

// Digits, an optional decimal separator ('.' or `separator`) and one digit, trailing blanks:
// the value in tenths. *status: 0 done, 1 or 3 malformed, 2 a value of 65536 or more.
[[nodiscard]] std::uint32_t ParseTenths(const char* text, int* status, char separator = '.');
// As ParseTenths; a trailing H, h, Q or q converts from H units, P or p means points.
[[nodiscard]] std::uint32_t ParseTenthsQ(const char* text, int* status, char separator = '.');

// The name of measurement unit `unit` (string 10960 + unit) into buffer, at most 32 bytes
// with the NUL; the length, 0 when the resources have no name.
std::int32_t GetUnitName(std::int16_t unit, char* buffer, std::size_t size);

}  // namespace lc
