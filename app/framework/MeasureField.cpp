/*
 * Turns stored measurements into text in a field's unit and turns typed text back into stored
 * values. The setters pass a double to Show, which formats it, remembers both value and text, and
 * writes to a buffer or the view. The getters call Parse, which returns the remembered value if
 * the text is unchanged; otherwise a recursive-descent parser evaluates it, the converter makes a
 * stored value, and the getter's type and the range are applied. Both directions share the field's
 * unit, origin, unit letters and decimal separator, so these must be set before showing or
 * reading. The ParseTenths functions are a separate small reader that uses no field.
 */
#include "app/framework/MeasureField.h"

#include "foundation/ResourceStrings.h"
#include "platform/base/CodePage.h"
#include "platform/win/Settings.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace lc {

namespace {

constexpr std::uint16_t kUnitLettersType = 301;
constexpr std::uint16_t kUnitLettersId = 120;
constexpr std::uint32_t kUnitNameString = 10960;
constexpr double kHToPoints = 0.7086669973779322;

// The degree sign as the system code page writes it: byte 176 in a single-byte code page, a
// two-byte character in a double-byte one (in 949, where byte 176 alone is a lead byte);
// empty when the code page has none.
const std::string& DegreeSignBytes()
{
    // The result is kept between calls and rebuilt when the system code page differs from the
    // remembered one. Callers get a reference to this one string, so a later call may change what
    // they hold.
    static std::uint32_t codePage = 0;
    static std::string sign;
    if (codePage != lc::GetSystemCodePage()) {
        codePage = lc::GetSystemCodePage();
        // A conversion that yields "?" is a replacement character, not a degree sign. Keeping it
        // would print "45?" and make a typed question mark read as degrees.
        if (lc::Utf8ToCodePage("\xC2\xB0", codePage, &sign) != lc::kNoErr || sign == "?")
            sign.clear();
    }
    return sign;
}

// Relies on the length units being numbered without gaps from kUnitPicas to kUnitQ; the codes from
// 98 up fall outside.
bool IsLength(std::int16_t unit)
{
    return unit >= kUnitPicas && unit <= kUnitQ;
}

// These two units are written as a whole count, a letter and twelfths, as in "3p6".
bool IsPicaLike(std::int16_t unit)
{
    return unit == kUnitPicas || unit == kUnitCiceros;
}

// Only ASCII A to Z change, whatever the locale; other bytes pass through as they are.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Stored units (1/1440 inch) per one of `unit`; anything not a length counts as inches.
double TwipsPer(std::int16_t unit)
{
    auto ratio = [](UnitFactor f) { return double(f.numerator) / double(f.denominator); };
    switch (unit) {
    case kUnitPicas: return ratio(kUnitsPerPica);
    case kUnitMillimetres: return ratio(kUnitsPerMillimetre);
    case kUnitCiceros: return ratio(kUnitsPerCicero);
    case kUnitQ: return ratio(kUnitsPerQ);
    default: return ratio(kUnitsPerInch);
    }
}

double ConvertLength(double value, std::int16_t from, std::int16_t to)
{
    // Goes through stored units: 6 picas at 240 each are 1440, and 1440 / 1440 gives 1 inch. Equal
    // units return early, so no rounding error creeps in.
    return from == to ? value : value * TwipsPer(from) / TwipsPer(to);
}

// Appends `value` with `decimals` digits after the point (locale-free, bounded).
void AppendFixed(std::string& text, double value, int decimals)
{
    char digits[40];
    auto [end, err] = std::to_chars(digits, digits + sizeof digits, value,
                                    std::chars_format::fixed, decimals);
    // Fixed notation of a very large double needs more than 40 characters; to_chars then reports
    // an error instead of overrunning the array, and the text gets a plain zero.
    if (err != std::errc())
        text += "0";
    else
        text.append(digits, end);
}

// --- the expression parser ---------------------------------------------------------------

struct Operand {
    double value = 0;
    // kUnitNone marks an amount typed without a unit. Term and Align let it take on the unit of
    // the other operand.
    std::int16_t unit = kUnitNone;
};

// Grammar, loosest binding first: Expression handles + and -, Term handles * and /, Factor handles
// signs, brackets, numbers and units. Each method starts at m_pos and leaves it after what it
// consumed; the first error ends the whole parse.
class Parser {
public:
    // The text is held by reference and the letters by pointer, so both must outlive the parser.
    // The text must already be lower case with '.' as its decimal point, because it is compared
    // with lowered letters and a literal '.'.
    Parser(const std::string& text, std::int16_t fieldUnit, const char letters[16], bool cjk)
        : m_text(text), m_field(fieldUnit), m_letters(letters), m_cjk(cjk) {}

    ErrCode Run(Operand* out)
    {
        Skip();
        if (AtEnd())
            return kErrMeasureEmpty;
        if (ErrCode err = Expression(out); err != kNoErr)
            return err;
        Skip();
        if (AtEnd())
            return kNoErr;
        // Anything left over is an error: "3)" reports the stray bracket, "3 4" a syntax error.
        return Peek() == ')' ? kErrMeasureUnexpectedParen : kErrMeasureSyntax;
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    void Skip()
    {
        while (!AtEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    // Positions are 1-based, as in the header's list of letters, hence the minus one.
    char Letter(int position) const { return Lower(m_letters[position - 1]); }
    static bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

    // The unit at the current position, consumed; kUnitNone when none is there.
    std::int16_t ReadUnit()
    {
        Skip();
        const char c = Peek();
        if (AtEnd())
            return kUnitNone;
        auto take = [&](std::int16_t unit) {
            ++m_pos;
            return unit;
        };
        // The second letter is optional and may follow a blank, so "1i", "1in" and "1i n" read
        // alike with the built-in letters. The result of take is dropped here; it is called only
        // to advance. If loaded letters coincide, the earlier test wins.
        if (c == Letter(3)) {
            take(0);
            Skip();
            if (!AtEnd() && Peek() == Letter(4))
                ++m_pos;
            return kUnitInchesDecimal;
        }
        if (c == Letter(5)) {
            take(0);
            Skip();
            if (!AtEnd() && Peek() == Letter(5))
                ++m_pos;
            return kUnitMillimetres;
        }
        if (c == Letter(12))
            return take(kUnitCiceros);
        if (c == Letter(9))
            return take(kUnitPicas);
        if (c == Letter(15) || c == Letter(16) || c == 'q')
            return take(kUnitQ);
        // The field decides which percent code the sign means. In a length or degree field it
        // becomes kUnitPercentFraction, which AcceptsUnit later refuses.
        if (c == '%')
            return take(m_field == kUnitPercent ? kUnitPercent : kUnitPercentFraction);
        // The test for an empty sign is essential: comparing zero characters always succeeds, so
        // without it every unknown character would count as degrees.
        if (const std::string& sign = DegreeSignBytes();
            !sign.empty() && m_text.compare(m_pos, sign.size(), sign) == 0) {
            m_pos += sign.size();
            return kUnitDegrees;
        }
        return kUnitNone;
    }

    // The unit a number without a letter has.
    std::int16_t BareUnit() const
    {
        // Tagging a bare number at once lets "12" and "12q" share a unit in a size field. In other
        // fields it stays kUnitNone, and Align or Parse settles the unit later.
        return (m_field == kUnitPoints || m_field == kUnitNumber) ? m_field : kUnitNone;
    }

    ErrCode Number(double* out)
    {
        const std::size_t start = m_pos;
        while (!AtEnd() && IsNumberChar(Peek()))
            ++m_pos;
        // At most 8 significant characters are read.
        const std::size_t length = std::min<std::size_t>(m_pos - start, 8);
        const char* first = m_text.data() + start;
        auto [end, err] = std::from_chars(first, first + length, *out);
        // A lone "." reaches this point as a run of number characters but holds no number.
        if (err != std::errc() || end == first)
            return kErrMeasureSyntax;
        return kNoErr;
    }

    // The points after a pica or cicero letter, when a number or a bracket follows.
    ErrCode Points(Operand* operand)
    {
        Skip();
        // Only a digit, a point or '(' continues the amount. In "3p-6" the minus is left for
        // Expression, which subtracts.
        if (AtEnd() || !(IsNumberChar(Peek()) || Peek() == '('))
            return kNoErr;
        Operand points;
        // Passing false keeps the twelfths from taking twelfths of their own. In "3p6p" the 6
        // comes back in picas and is refused below.
        if (ErrCode err = Factor(&points, false); err != kNoErr)
            return err;
        if (points.unit != kUnitNone && points.unit != BareUnit())
            return kErrMeasureWrongUnit;
        // Twelve points make one pica or cicero, so "3p6" becomes 3 + 6 / 12 = 3.5.
        operand->value += points.value / 12.0;
        return kNoErr;
    }

    // A unit just read after an amount: H units in a size field become points.
    ErrCode ApplyUnit(Operand* operand, std::int16_t unit, bool allowPoints)
    {
        // With no letter, a bracket keeps the unit worked out inside it, and a plain number gets
        // the bare unit.
        if (unit == kUnitNone) {
            operand->unit = operand->unit == kUnitNone ? BareUnit() : operand->unit;
            return kNoErr;
        }
        if (operand->unit != kUnitNone && operand->unit != BareUnit())
            return kErrMeasureWrongUnit;   // "(1i)p": a unit after a unit
        operand->unit = unit;
        if (IsPicaLike(unit) && allowPoints)
            if (ErrCode err = Points(operand); err != kNoErr)
                return err;
        // With the CJK preference off, "20q" in a size field becomes about 14.17 points; with it
        // on, the value stays 20. Both are tagged as points so that they add to bare numbers.
        if (unit == kUnitQ && m_field == kUnitPoints) {
            if (!m_cjk)
                operand->value *= kHToPoints;
            operand->unit = kUnitPoints;
        }
        return kNoErr;
    }

    ErrCode Factor(Operand* out, bool allowPoints = true)
    {
        // Nested brackets, repeated minus signs and leading unit letters all recurse through here,
        // so this limit bounds stack use for input such as a long run of '('.
        if (++m_depth > 200)
            return kErrMeasureSyntax;
        // Undoes the count on each return below, so the limit measures nesting and not the number
        // of factors in the text.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{m_depth};
        Skip();
        if (AtEnd())
            return kErrMeasureEmpty;
        const char c = Peek();
        if (c == '-') {
            ++m_pos;
            // The sign covers the whole amount with its points: "-3p6" is -(3 + 0.5) = -3.5, not
            // -3 + 0.5.
            if (ErrCode err = Factor(out, allowPoints); err != kNoErr)
                return err;
            out->value = -out->value;
            return kNoErr;
        }
        if (c == '(') {
            ++m_pos;
            Skip();
            // Caught before Expression so that "()" reports a missing operand.
            if (Peek() == ')')
                return kErrMeasureMissingOperand;
            if (ErrCode err = Expression(out); err != kNoErr)
                return err;
            Skip();
            // Text that ends here lacks its closing bracket; any other character is a syntax
            // error.
            if (Peek() != ')')
                return AtEnd() ? kErrMeasureMissingParen : kErrMeasureSyntax;
            ++m_pos;
            // A unit may follow the bracket, so "(2+4)p" is 6 picas, and "(2+4)p6" is 6.5.
            return ApplyUnit(out, ReadUnit(), allowPoints);
        }
        if (IsNumberChar(c)) {
            Operand number;
            if (ErrCode err = Number(&number.value); err != kNoErr)
                return err;
            if (ErrCode err = ApplyUnit(&number, ReadUnit(), allowPoints); err != kNoErr)
                return err;
            *out = number;
            return kNoErr;
        }
        // An operator or closing bracket stands where an amount should, as in "3+*4". A minus
        // never gets here, since it was taken as a sign above.
        if (c == ')' || c == '*' || c == '/' || c == '+')
            return kErrMeasureMissingOperand;
        const std::int16_t unit = ReadUnit();
        if (unit == kUnitNone)
            return kErrMeasureSyntax;
        // A unit letter first: the following amount is in its points (twelfths).
        Operand points;
        if (ErrCode err = Factor(&points, false); err != kNoErr)
            return err;
        if (points.unit != kUnitNone && points.unit != BareUnit())
            return kErrMeasureWrongUnit;
        // "p6" gives 6 / 12 = 0.5 picas. The unit is cleared first so that ApplyUnit does not see
        // a unit after a unit.
        out->value = points.value / 12.0;
        out->unit = kUnitNone;
        return ApplyUnit(out, unit, false);
    }

    ErrCode Term(Operand* out)
    {
        if (ErrCode err = Factor(out); err != kNoErr)
            return err;
        for (;;) {
            Skip();
            const char op = Peek();
            if (op != '*' && op != '/')
                return kNoErr;
            ++m_pos;
            Operand right;
            if (ErrCode err = Factor(&right); err != kNoErr)
                return err;
            // One operand may lend its unit to the other: "2*3i" is 6 inches. Two lengths are
            // refused for both operators, since neither an area nor a ratio is a length.
            std::int16_t unit = kUnitNone;
            if (out->unit == kUnitNone || right.unit == kUnitNone)
                unit = out->unit == kUnitNone ? right.unit : out->unit;
            else if (IsLength(out->unit) && IsLength(right.unit))
                return kErrMeasureLengthProduct;
            else if (out->unit == right.unit && !IsLength(out->unit))
                unit = out->unit;   // "2*3" in a size field
            else
                return kErrMeasureWrongUnit;
            if (op == '*') {
                out->value *= right.value;
            } else {
                // Tested before dividing so that the user gets a specific error instead of an
                // infinity that Parse would report as too large.
                if (right.value == 0)
                    return kErrMeasureDivideByZero;
                out->value /= right.value;
            }
            out->unit = unit;
        }
    }

    ErrCode Expression(Operand* out)
    {
        if (ErrCode err = Term(out); err != kNoErr)
            return err;
        for (;;) {
            Skip();
            const char op = Peek();
            if (op != '+' && op != '-')
                return kNoErr;
            ++m_pos;
            Operand right;
            if (ErrCode err = Term(&right); err != kNoErr)
                return err;
            // Both sides must share a unit before the values are combined; the running total keeps
            // the unit Align leaves in out.
            if (ErrCode err = Align(out, &right); err != kNoErr)
                return err;
            out->value = op == '+' ? out->value + right.value : out->value - right.value;
        }
    }

    // Brings two operands of a sum to one unit.
    ErrCode Align(Operand* a, Operand* b) const
    {
        if (a->unit == b->unit)
            return kNoErr;
        // A bare number beside a percentage or an angle simply takes that unit: "50%+10" is 60
        // percent.
        if (a->unit == kUnitNone && !IsLength(b->unit)) {
            a->unit = b->unit;
            return kNoErr;
        }
        if (b->unit == kUnitNone && !IsLength(a->unit)) {
            b->unit = a->unit;
            return kNoErr;
        }
        // What remains here has differing units, so any unit that is not a length cannot be
        // reconciled, as in degrees plus percent.
        if ((a->unit != kUnitNone && !IsLength(a->unit)) ||
            (b->unit != kUnitNone && !IsLength(b->unit)))
            return kErrMeasureWrongUnit;
        // Lengths of different units, or a length and a bare number: in the field's unit.
        const std::int16_t target = IsLength(m_field) ? m_field : kUnitInches;
        for (Operand* o : {a, b}) {
            // A bare number is taken to be in the target unit already. In a pica field "1i+6"
            // becomes 6 + 6 = 12 picas, and "1i+6p" gives the same.
            o->value = o->unit == kUnitNone ? o->value : ConvertLength(o->value, o->unit, target);
            o->unit = target;
        }
        return kNoErr;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    std::int16_t m_field;
    const char* m_letters;
    bool m_cjk;
    int m_depth = 0;
};

// Decides whether the unit of a finished expression fits the field. Any length suits a length
// field, so millimetres may be typed into a pica field; the converter handles the difference.
bool AcceptsUnit(std::int16_t field, std::int16_t unit)
{
    if (unit == kUnitNone)
        return true;
    switch (field) {
    case kUnitDegrees:
    case kUnitPercentFraction:
    case kUnitPercent:
    case kUnitNumber:
        return unit == field;
    case kUnitPoints:
        return unit == kUnitPoints || unit == kUnitQ;
    default:
        return IsLength(unit);
    }
}

}  // namespace

MeasureField::MeasureField(std::int16_t valueType, std::int16_t converterKind)
    : m_valueType(valueType), m_converter(converterKind, converterKind)
{
    m_decimal = LocaleDecimalSeparator();
    // This also zeroes the value and range, so calling it on a field in use means setting the
    // range again.
    LoadUnitLetters(this);
}

// Limits are in stored units, not in the unit shown. They are only recorded here; Parse applies
// them to typed text, while Show displays a value outside them.
void MeasureField::SetRange(double minimum, double maximum, bool check)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_rangeCheck = check;
}

void MeasureField::SetUnitLetters(const char letters[16])
{
    // Copies exactly 16 bytes, so the source must hold that many; no terminating NUL is needed or
    // kept.
    std::memcpy(m_letters, letters, sizeof m_letters);
}

void MeasureField::ClearValue()
{
    m_value = m_minimum = m_maximum = 0;
    m_rangeCheck = false;
}

void MeasureField::Format(double stored, char* out, std::size_t size) const
{
    // The amount in the unit.
    double amount = 0;
    // A float field holds the amount in its display unit already, so only the origin is taken off.
    // The integer kinds go through the converter.
    if (m_converter.ReadKind() == kMeasureFloat) {
        amount = stored - m_origin;
    } else {
        float shown = 0;
        std::int32_t asLong = static_cast<std::int32_t>(stored);
        std::int16_t asShort = static_cast<std::int16_t>(asLong);
        std::uint16_t asUShort = static_cast<std::uint16_t>(asLong);
        const void* raw = &asLong;
        // The converter gets an untyped pointer, so the variable behind it must have the width its
        // read kind names. Any kind other than unsigned short or long is passed as a signed short.
        if (m_converter.ReadKind() == kMeasureUShortLength)
            raw = &asUShort;
        else if (m_converter.ReadKind() != kMeasureLongLength)
            raw = &asShort;
        m_converter.ToDisplay(raw, m_unit, m_origin, &shown);
        amount = shown;
    }
    // A stored 1.5 is shown as 150; Parse divides by 100 to undo this.
    if (m_unit == kUnitPercentFraction)
        amount *= 100;

    std::string prefix;
    // The sign is split off so that truncation, carry and snapping work on a magnitude: -3.5 picas
    // becomes "-3p6".
    if (amount < 0) {
        prefix = "-";
        amount = -amount;
    }
    const bool picaLike = IsPicaLike(m_unit);
    // Indexes here are 0-based, one less than the header's positions: index 10 is position 11.
    const char letter = m_unit == kUnitCiceros ? m_letters[13] : m_letters[10];

    int decimals = 3;
    std::string suffix;
    switch (m_unit) {
    case kUnitPicas: suffix = std::string(1, m_letters[10]); decimals = 2; break;
    case kUnitCiceros: suffix = std::string(1, m_letters[13]); decimals = 2; break;
    case kUnitMillimetres: suffix = std::string(" ") + m_letters[6] + m_letters[7]; decimals = 2; break;
    case kUnitQ: suffix = std::string(" ") + m_letters[15]; decimals = 1; break;
    case kUnitPercentFraction:
    case kUnitPercent: suffix = "%"; decimals = 1; break;
    case kUnitDegrees:
        decimals = 2;
        if (!m_doubleByte)
            suffix = DegreeSignBytes();
        break;
    case kUnitPoints: decimals = 1; break;
    case kUnitNumber: decimals = 3; break;
    default: suffix = std::string(" ") + m_letters[2] + m_letters[3]; decimals = 3; break;
    }

    double whole = 0;
    double points = amount;
    auto carry = [&] {
        // Keeps rounding from printing twelve points: 3.9999 picas leaves 11.9988 points, which
        // becomes 4 whole picas and none over instead of "3p12".
        if (points + 0.05 >= 12) {
            points = 0;
            whole += 1;
        }
    };
    if (picaLike) {
        whole = std::trunc(amount);
        points = (amount - whole) * 12;
        carry();
    }
    // Builds the number without its suffix, always with the full count of decimals, because the
    // snapping below looks for the point at a fixed distance from the end. It is run again once
    // points or whole have changed.
    auto render = [&] {
        std::string t = prefix;
        if (picaLike) {
            AppendFixed(t, whole, 0);
            t += letter;
        }
        AppendFixed(t, points, decimals);
        return t;
    };
    std::string text = render();

    // Snap values a hair off a round figure, as float arithmetic leaves them.
    const bool snapTwo = picaLike || m_unit == kUnitMillimetres;
    const bool snapOne = m_unit == kUnitQ;
    if ((snapTwo || snapOne) && std::isfinite(points)) {
        const std::size_t n = text.size();
        const int digitsAfter = snapTwo ? 2 : 1;
        if (n > std::size_t(digitsAfter) && text[n - 1 - digitsAfter] == '.') {
            const double step = snapTwo ? 0.01 : 0.1;
            double delta = 0;
            // The last printed digit decides: 12.49 mm ends in 9 and becomes 12.50, and 6.02 ends
            // in 2 and becomes 6.00. Digits 3 to 7 and 0 are left as they are.
            switch (text[n - 1]) {
            case '9': delta = step; break;
            case '8': delta = 2 * step; break;
            case '1': delta = -step; break;
            case '2': delta = -2 * step; break;
            default: break;
            }
            if (delta != 0) {
                // The correction can exceed the value: 0.006 prints as 0.01, and taking off 0.01
                // would go below zero.
                points = std::max(0.0, points + delta);
                if (picaLike)
                    carry();
                text = render();
            }
        }
    }

    // Strip the zeros of the fraction; a pica text with no points ends at the whole picas.
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
        // Runs only when there is a point, so the zero of a whole "10" survives. "12.50" becomes
        // "12.5", and "3p6.00" becomes "3p6" once the point goes too.
        while (text.size() > dot + 1 && text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    if (picaLike) {
        const std::size_t at = text.rfind(letter);
        // "3p0" is cut back to "3"; the suffix step then makes it "3p" if units are shown.
        if (at != std::string::npos && text.compare(at + 1, std::string::npos, "0") == 0)
            text.erase(at);
    }
    // A pica text with points already has its letter in the middle, so it gets no second one. That
    // letter stays even when units are hidden, since it separates the two numbers.
    if (m_showUnit && (!picaLike || text.find(letter) == std::string::npos))
        text += suffix;

    // No "-0".
    if (!prefix.empty()) {
        // A tiny negative amount such as -0.001 mm rounds to "-0"; with no digit from 1 to 9 in
        // the text, the leading minus is removed.
        bool zero = true;
        for (char c : text)
            if (c >= '1' && c <= '9')
                zero = false;
        if (zero)
            text.erase(0, 1);
    }
    // Done last, because the snapping and stripping above search for '.'.
    for (char& c : text)
        if (c == '.')
            c = m_decimal;

    // Needs a size of at least 1, or the subtraction would wrap around. Longer text is cut to
    // leave room for the NUL.
    std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

ErrCode MeasureField::Show(double stored, char* buffer, std::size_t size)
{
    // Checked first, so a call with nowhere to show leaves the value and the remembered text
    // alone.
    if ((!buffer || size == 0) && !m_view)
        return kErrMeasureNoText;
    m_value = stored;
    char text[kMeasureTextMax];
    Format(stored, text, sizeof text);
    // The full text is remembered even if the caller's buffer is shorter, so a truncated copy
    // handed back to Parse does not match it and is parsed afresh.
    m_lastText = text;
    // A usable buffer takes precedence; the view is then not updated.
    if (buffer && size > 0) {
        const std::size_t length = std::min(m_lastText.size(), size - 1);
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
    } else {
        m_view->SetText(text);
    }
    return kNoErr;
}

ErrCode MeasureField::Parse(const char* given, std::int16_t getterType, double* out)
{
    char viewText[256];
    const char* text = given;
    if (!text) {
        if (!m_view)
            return kErrMeasureNoText;
        m_view->GetText(viewText, sizeof viewText);
        text = viewText;
    }
    // Returns the exact value behind text the user has not edited. A float field holding 0.33333
    // shows "0.333 in", and parsing that would lose digits. The comparison needs the text as
    // given, so it comes before lowering.
    if (!m_lastText.empty() && m_lastText == text) {
        *out = m_value;
        return kNoErr;
    }
    std::string lowered(text);
    for (char& c : lowered) {
        // The field's separator becomes '.', but a typed '.' is kept as well, so with a comma
        // setting both "1,5" and "1.5" read as 1.5.
        c = c == m_decimal ? '.' : Lower(c);
    }
    char letters[16];
    for (int i = 0; i < 16; ++i)
        letters[i] = Lower(m_letters[i]);
    Operand result;
    Parser parser(lowered, m_unit, letters, m_cjkSizes);
    if (ErrCode err = parser.Run(&result); err != kNoErr)
        return err;
    // Repeated multiplication can overflow to infinity. A NaN, as from infinity minus infinity, is
    // not below zero and so reports too large.
    if (!std::isfinite(result.value))
        return result.value < 0 ? kErrMeasureTooSmall : kErrMeasureTooLarge;
    if (!AcceptsUnit(m_unit, result.unit))
        return kErrMeasureWrongUnit;
    // Applies with or without the sign: "150" and "150%" both give 1.5.
    if (m_unit == kUnitPercentFraction)
        result.value /= 100;
    // A typed length unit goes to the converter as it is; for everything else the field's own unit
    // applies.
    const std::int16_t unit = IsLength(result.unit) ? result.unit : m_unit;

    double value = 0;
    if (m_converter.WriteKind() == kMeasureFloat) {
        // Checked while still a double, since a value beyond float's range must not reach the cast
        // below.
        if (std::fabs(result.value) > std::numeric_limits<float>::max())
            return result.value < 0 ? kErrMeasureTooSmall : kErrMeasureTooLarge;
        float stored = 0;
        if (ErrCode err = m_converter.FromDisplay(&stored, unit, m_origin,
                                                  static_cast<float>(result.value), 0);
            err != kNoErr)
            return err;
        value = stored;
    } else {
        std::int32_t asLong = 0;
        std::int16_t asShort = 0;
        std::uint16_t asUShort = 0;
        void* raw = &asShort;
        if (m_converter.WriteKind() == kMeasureUShortLength)
            raw = &asUShort;
        else if (m_converter.WriteKind() == kMeasureLongLength)
            raw = &asLong;
        const double limit = 1e12;
        if (std::fabs(result.value) > limit)
            return result.value < 0 ? kErrMeasureTooSmall : kErrMeasureTooLarge;
        if (ErrCode err = m_converter.FromDisplay(raw, unit, m_origin,
                                                  static_cast<float>(result.value), 0);
            err != kNoErr)
            return err;
        // Only the variable raw points at was handed to the converter, so the value is read back
        // from that one.
        value = raw == &asLong ? asLong : raw == &asUShort ? asUShort : asShort;
    }
    // The 16-bit getters read the value in their own type.
    if (getterType == kMeasureValueShort) {
        // Accepts both signed and unsigned 16-bit readings, then keeps the low 16 bits: 40000 read
        // as a short becomes -25536, and in the branch below -1 becomes 65535.
        if (value < -32767 || value > 65535)
            return value < 0 ? kErrMeasureTooSmall : kErrMeasureTooLarge;
        value = static_cast<std::int16_t>(static_cast<std::int32_t>(value));
    } else if (getterType == kMeasureValueUShort) {
        if (value < -32767 || value > 65535)
            return value < 0 ? kErrMeasureTooSmall : kErrMeasureTooLarge;
        value = static_cast<std::uint16_t>(static_cast<std::int32_t>(value));
    }
    if (m_rangeCheck) {
        double minimum = m_minimum;
        double maximum = m_maximum;
        // The limits get the same narrowing as the value, so both are compared in the getter's
        // type.
        if (getterType == kMeasureValueShort) {
            minimum = static_cast<std::int16_t>(static_cast<std::int32_t>(minimum));
            maximum = static_cast<std::int16_t>(static_cast<std::int32_t>(maximum));
        } else if (getterType == kMeasureValueUShort) {
            minimum = static_cast<std::uint16_t>(static_cast<std::int32_t>(minimum));
            maximum = static_cast<std::uint16_t>(static_cast<std::int32_t>(maximum));
        }
        // The value has been through float, so the limits must be too. 0.1 as a float is slightly
        // above 0.1 as a double, and a maximum of 0.1 would otherwise reject its own value.
        if (getterType == kMeasureValueFloat) {
            minimum = static_cast<float>(minimum);
            maximum = static_cast<float>(maximum);
        }
        if (value < minimum)
            return kErrMeasureBelowMinimum;
        if (value > maximum)
            return kErrMeasureAboveMaximum;
    }
    // Reached only after all checks, so a refused text leaves the previous value in place.
    m_value = value;
    *out = value;
    return kNoErr;
}

ErrCode SetMeasureFieldFloat(MeasureField* field, float value, char* buffer, std::size_t size)
{
    if (!field)
        return Fail(kErrRefused);
    double v = value;
    // The rounded angle is what gets stored, not just shown: 45.678 is kept as 45.68.
    if (field->Unit() == kUnitDegrees && std::isfinite(v))
        v = std::round(v * 100) / 100;   // halves away from zero
    return field->Show(v, buffer, size);
}

ErrCode SetMeasureFieldUShort(MeasureField* field, std::uint16_t value, char* buffer,
                              std::size_t size)
{
    return field ? field->Show(value, buffer, size) : Fail(kErrRefused);
}

ErrCode SetMeasureFieldShort(MeasureField* field, std::int16_t value, char* buffer,
                             std::size_t size)
{
    return field ? field->Show(value, buffer, size) : Fail(kErrRefused);
}

// A double holds every 32-bit integer exactly, so sharing Show with the other setters loses
// nothing.
ErrCode SetMeasureFieldLong(MeasureField* field, std::int32_t value, char* buffer,
                            std::size_t size)
{
    return field ? field->Show(value, buffer, size) : Fail(kErrRefused);
}

ErrCode GetMeasureFieldFloat(MeasureField* field, float* out, const char* text)
{
    if (!field || !out)
        return Fail(kErrRefused);
    double value = 0;
    if (ErrCode err = field->Parse(text, kMeasureValueFloat, &value); err != kNoErr)
        return err;
    *out = static_cast<float>(value);
    return kNoErr;
}

// The signed 16-bit getter, the counterpart of SetMeasureFieldShort.
ErrCode GetMeasureFieldInt16(MeasureField* field, std::int16_t* out, const char* text)
{
    if (!field || !out)
        return Fail(kErrRefused);
    double value = 0;
    if (ErrCode err = field->Parse(text, kMeasureValueShort, &value); err != kNoErr)
        return err;
    *out = static_cast<std::int16_t>(value);
    return kNoErr;
}

// Unlike SetMeasureFieldShort, this works on an unsigned value; its counterpart is
// SetMeasureFieldUShort.
ErrCode GetMeasureFieldShort(MeasureField* field, std::uint16_t* out, const char* text)
{
    if (!field || !out)
        return Fail(kErrRefused);
    double value = 0;
    if (ErrCode err = field->Parse(text, kMeasureValueUShort, &value); err != kNoErr)
        return err;
    *out = static_cast<std::uint16_t>(value);
    return kNoErr;
}

// Parse applies no 16-bit narrowing for this type. A fraction from a float field is cut toward
// zero by the cast, so 2.7 gives 2.
ErrCode GetMeasureFieldLong(MeasureField* field, std::int32_t* out, const char* text)
{
    if (!field || !out)
        return Fail(kErrRefused);
    double value = 0;
    if (ErrCode err = field->Parse(text, kMeasureValueLong, &value); err != kNoErr)
        return err;
    *out = static_cast<std::int32_t>(value);
    return kNoErr;
}

ErrCode RedisplayMeasureField(MeasureField* field, char* buffer, std::size_t size)
{
    if (!field)
        return Fail(kErrRefused);
    // Formats the stored value, not the text on screen, so typing that has not been read by a
    // getter is overwritten.
    return field->Show(field->m_value, buffer, size);
}

void LoadUnitLetters(MeasureField* field)
{
    if (!field)
        return;
    field->ClearValue();
    // The built-in letters go in first, so each early return below leaves a complete set.
    field->SetUnitLetters(kBuiltInUnitLetters);
    // SetUnitLetters copies 16 bytes, so a shorter resource must be turned away before its data is
    // used.
    if (GetResDataSize(kUnitLettersType, kUnitLettersId) < 16)
        return;
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (LoadResData(kUnitLettersType, kUnitLettersId, &handle, &data) != kNoErr)
        return;
    field->SetUnitLetters(static_cast<const char*>(data));
    // The letters have been copied by now, so the resource can be released.
    IgnoreCode(FreeResData(handle), "always succeeds");
}

char LocaleDecimalSeparator()
{
    char text[8] = {};
    GetProfileStringA("intl", "sDecimal", ".", text, sizeof text);
    // Only the first byte of the setting is used. The "." default covers a missing entry; this
    // test covers one that is present but empty.
    return text[0] != '\0' ? text[0] : '.';
}

void SwapDecimalSeparator(char* text, int direction, char separator)
{
    if (!text || separator == '.')
        return;
    const char from = direction == 0 ? '.' : separator;
    const char to = direction == 0 ? separator : '.';
    // Replaces each occurrence in place, so the length stays the same: with a comma, direction 0
    // turns "12.5" into "12,5".
    for (; *text; ++text)
        if (*text == from)
            *text = to;
}

namespace {

std::uint32_t ParseTenthsWith(const char* text, int* status, char separator, bool units)
{
    int ignored = 0;
    int& st = status ? *status : ignored;
    // Set up front so that a null text or one without digits can simply return. Since 0 is also a
    // valid result, callers need the status to tell them apart.
    st = 1;
    if (!text)
        return 0;
    const char* p = text;
    std::uint64_t tenths = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        // The cap keeps a long run of digits from overflowing, yet stays far above 65536, so such
        // input still ends with status 2.
        tenths = std::min<std::uint64_t>(tenths * 10 + std::uint64_t(*p - '0'), 1u << 30);
        digits = true;
        ++p;
    }
    tenths *= 10;
    if (*p == '.' || *p == separator) {
        ++p;
        // Takes a single fraction digit: "12.5" gives 120 + 5 = 125, while the second 5 of "12.55"
        // is left over and ends with status 3. ".5" and "12." are both accepted.
        if (*p >= '0' && *p <= '9') {
            tenths += std::uint64_t(*p - '0');
            digits = true;
            ++p;
        }
    }
    if (!digits)
        return 0;
    bool hUnits = false;
    if (units) {
        // The letter must directly follow the number. Blanks are skipped only afterwards, so "20
        // q" ends with status 3.
        if (*p == 'H' || *p == 'h' || *p == 'Q' || *p == 'q') {
            hUnits = true;
            ++p;
        } else if (*p == 'P' || *p == 'p') {
            ++p;
        }
    }
    while (*p == ' ')
        ++p;
    if (*p != '\0') {
        st = 3;
        return 0;
    }
    // Rounds to the nearest tenth: "20q" is 200 * 0.70867 = 141.7, giving 142. The limit is tested
    // after this, so "9000q" fits at 63780 although plain "9000" does not.
    if (hUnits)
        tenths = static_cast<std::uint64_t>(double(tenths) * kHToPoints + 0.5);
    if (tenths >= 65536) {
        st = 2;
        return 0;
    }
    st = 0;
    return static_cast<std::uint32_t>(tenths);
}

}  // namespace

std::uint32_t ParseTenths(const char* text, int* status, char separator)
{
    return ParseTenthsWith(text, status, separator, false);
}

std::uint32_t ParseTenthsQ(const char* text, int* status, char separator)
{
    return ParseTenthsWith(text, status, separator, true);
}

std::int32_t GetUnitName(std::int16_t unit, char* buffer, std::size_t size)
{
    // A negative unit would wrap in the unsigned string number below, so it is refused here with
    // the buffer untouched.
    if (!buffer || size == 0 || unit < 0)
        return 0;
    const std::int32_t limit = static_cast<std::int32_t>(std::min<std::size_t>(size, 32));
    return GetResString(0, kUnitNameString + static_cast<std::uint32_t>(unit), buffer, limit);
}

}  // namespace lc
