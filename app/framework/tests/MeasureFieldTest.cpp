// Measurement fields: texts shown for stored values and values read from typed texts.
#include "app/framework/MeasureField.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Shows a value through the field and returns the text as a string, which copies it out of the
// local buffer. The field is not const because showing a value changes it: it remembers the text
// and the exact value behind it.
std::string Shown(lc::MeasureField& field, std::int32_t value)
{
    char text[lc::kMeasureTextMax];
    EXPECT_EQ(lc::SetMeasureFieldLong(&field, value, text, sizeof text), lc::kNoErr);
    return text;
}

// Lengths are stored in twips: 20 to a point, 240 to a pica and 1440 to an inch.
struct FormatCase {
    std::int16_t unit;
    std::int32_t twips;
    bool showUnit;
    const char* text;
};

TEST(MeasureFieldTest, ShowsStoredLengthsInTheUnit)
{
    // For 840 twips, 840 / 240 is 3 picas with 120 twips left, which are 6 points, hence 3p6. A
    // remainder of zero points is not written. A cicero is 256 twips, and 1410 twips are 99.48
    // quarter millimetres, shown with one decimal as 99.5. A field without a unit shows inches.
    const FormatCase cases[] = {
        {lc::kUnitPicas, 840, true, "3p6"},         // 42 points
        {lc::kUnitPicas, 720, true, "3p"},          // 36 points
        {lc::kUnitPicas, 720, false, "3"},
        {lc::kUnitPicas, 239, true, "1p"},          // 11.95 points: carried to a pica
        {lc::kUnitPicas, -840, true, "-3p6"},
        {lc::kUnitInches, 1440, true, "1 in"},
        {lc::kUnitInchesDecimal, 2160, true, "1.5 in"},
        {lc::kUnitInches, 0, true, "0 in"},
        {lc::kUnitMillimetres, 709, true, "12.5 mm"},   // 12.506 mm
        {lc::kUnitCiceros, 256, true, "1c"},
        {lc::kUnitQ, 1410, true, "99.5 h"},
        {lc::kUnitNone, 720, true, "0.5 in"},
    };
    for (const FormatCase& c : cases) {
        // A new field for each case, so that neither the unit nor a remembered text carries over.
        lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
        field.SetUnit(c.unit);
        field.SetShowUnit(c.showUnit);
        EXPECT_EQ(Shown(field, c.twips), c.text) << "unit " << c.unit << ", " << c.twips;
    }
}

TEST(MeasureFieldTest, ATinyNegativeLengthShowsWithoutSign)
{
    // The value rounds to zero with the decimals shown, so the sign has to follow the rounded
    // value; taken from the stored one, the text would be -0.
    lc::MeasureField field(lc::kMeasureValueFloat, lc::kMeasureFloat);
    field.SetUnit(lc::kUnitNumber);
    field.SetShowUnit(false);
    char text[lc::kMeasureTextMax];
    ASSERT_EQ(lc::SetMeasureFieldFloat(&field, -0.0001f, text, sizeof text), lc::kNoErr);
    EXPECT_STREQ(text, "0");
}

struct ParseCase {
    std::int16_t unit;
    const char* text;
    lc::ErrCode err;
    std::int32_t twips;   // when err is kNoErr
};

TEST(MeasureFieldTest, ReadsTypedTexts)
{
    using namespace lc;
    // Bare numbers take the field's unit, so 1i+6 in a pica field is 1440 + 1440 = 2880. A number
    // or bracket after p counts points: 3p(2+4) is 720 + 120. One h or q is a quarter millimetre,
    // so 4q is 1 mm, 56.7 twips, rounded to 57. A length may be multiplied by a plain number but
    // not by another length. An opening bracket with nothing after it counts as empty, while one
    // followed by a number reports the missing bracket. The two large values exceed 32 bits once
    // turned into twips.
    const ParseCase cases[] = {
        {kUnitPicas, "1i", kNoErr, 1440},
        {kUnitPicas, "1i+6p", kNoErr, 2880},
        {kUnitPicas, "6p+1i", kNoErr, 2880},
        {kUnitPicas, "1i+6", kNoErr, 2880},   // a bare number is in the field's unit
        {kUnitPicas, "p6", kNoErr, 120},
        {kUnitPicas, "2*3p", kNoErr, 1440},
        {kUnitPicas, "3p6", kNoErr, 840},
        {kUnitPicas, "3P6", kNoErr, 840},
        {kUnitPicas, "3p(2+4)", kNoErr, 840},
        {kUnitPicas, "(20+4)/2", kNoErr, 2880},
        {kUnitPicas, " - 1 p ", kNoErr, -240},
        {kUnitInches, "1in", kNoErr, 1440},
        {kUnitInches, "25.4mm", kNoErr, 1440},
        {kUnitInches, "25.4 m m", kNoErr, 1440},
        {kUnitInches, "72 h", kNoErr, 1020},   // 18 mm
        {kUnitInches, "4q", kNoErr, 57},
        {kUnitMillimetres, "12.5", kNoErr, 709},
        {kUnitMillimetres, "1i-25.4mm", kNoErr, 0},
        {kUnitCiceros, "1c", kNoErr, 256},
        {kUnitCiceros, "1c6", kNoErr, 384},
        {kUnitPicas, "1i*1i", kErrMeasureLengthProduct, 0},
        {kUnitPicas, "1p/2i", kErrMeasureLengthProduct, 0},
        {kUnitPicas, "3/0", kErrMeasureDivideByZero, 0},
        {kUnitPicas, "(1", kErrMeasureMissingParen, 0},
        {kUnitPicas, "1)", kErrMeasureUnexpectedParen, 0},
        {kUnitPicas, "()", kErrMeasureMissingOperand, 0},
        {kUnitPicas, "1+*2", kErrMeasureMissingOperand, 0},
        {kUnitPicas, "", kErrMeasureEmpty, 0},
        {kUnitPicas, "   ", kErrMeasureEmpty, 0},
        {kUnitPicas, "(", kErrMeasureEmpty, 0},
        {kUnitPicas, "1 2", kErrMeasureSyntax, 0},
        {kUnitPicas, "1x", kErrMeasureSyntax, 0},
        {kUnitPicas, ".", kErrMeasureSyntax, 0},
        {kUnitPicas, "10%", kErrMeasureWrongUnit, 0},
        {kUnitPicas, "1i+10%", kErrMeasureWrongUnit, 0},
        {kUnitPicas, "9999999i", kErrMeasureTooLarge, 0},
        {kUnitPicas, "-9999999i", kErrMeasureTooSmall, 0},
    };
    for (const ParseCase& c : cases) {
        MeasureField field(kMeasureValueLong, kMeasureLongLength);
        field.SetUnit(c.unit);
        // No case expects -7, so it shows whether the call wrote anything. A text that is refused
        // must leave the caller's value as it was.
        std::int32_t value = -7;
        EXPECT_EQ(GetMeasureFieldLong(&field, &value, c.text), c.err)
            << "unit " << c.unit << ", \"" << c.text << "\"";
        EXPECT_EQ(value, c.err == kNoErr ? c.twips : -7) << "\"" << c.text << "\"";
    }
}

// Two limits with separate error codes. The first is the 16-bit type: 23 inches are 33120 twips,
// above 32767, and -23 inches lie below -32768. The second is the range set on the field.
TEST(MeasureFieldTest, SixteenBitFieldsReportTheirRange)
{
    lc::MeasureField field(lc::kMeasureValueShort, lc::kMeasureShortLength);
    field.SetUnit(lc::kUnitInches);
    std::int16_t value = 0;
    EXPECT_EQ(lc::GetMeasureFieldInt16(&field, &value, "23i"), lc::kErrMeasureTooLarge);
    EXPECT_EQ(lc::GetMeasureFieldInt16(&field, &value, "-23i"), lc::kErrMeasureTooSmall);
    // The limits are in twips, here 0 to 1 inch. -1p is -240 and 1.01i is about 1454, so they fall
    // just outside on either side and yet fit 16 bits.
    field.SetRange(0, 1440, true);
    EXPECT_EQ(lc::GetMeasureFieldInt16(&field, &value, "-1p"), lc::kErrMeasureBelowMinimum);
    EXPECT_EQ(lc::GetMeasureFieldInt16(&field, &value, "1.01i"), lc::kErrMeasureAboveMaximum);
    // A bare number in an inch field: 0.5 * 1440 = 720.
    EXPECT_EQ(lc::GetMeasureFieldInt16(&field, &value, "0.5"), lc::kNoErr);
    EXPECT_EQ(value, 720);
}

// Fields that do not hold a twip length. A percentage may be stored as a fraction, so 50 and 50%
// both give 0.5, and in 10%+5 the bare 5 is also a percentage, which makes 0.15. Angles and
// percentages refuse units that are not theirs, whereas a point field converts h.
TEST(MeasureFieldTest, NonLengthFieldsTakeTheirOwnUnit)
{
    struct Case {
        std::int16_t unit;
        const char* text;
        lc::ErrCode err;
        float value;
    };
    const Case cases[] = {
        {lc::kUnitPercentFraction, "50%", lc::kNoErr, 0.5f},
        {lc::kUnitPercentFraction, "50", lc::kNoErr, 0.5f},
        {lc::kUnitPercentFraction, "10%+5", lc::kNoErr, 0.15f},
        {lc::kUnitPercentFraction, "1i", lc::kErrMeasureWrongUnit, 0},
        {lc::kUnitPercent, "150%", lc::kNoErr, 150},
        {lc::kUnitDegrees, "45", lc::kNoErr, 45},
        {lc::kUnitDegrees, "45%", lc::kErrMeasureWrongUnit, 0},
        {lc::kUnitPoints, "12", lc::kNoErr, 12},
        {lc::kUnitPoints, "2*6", lc::kNoErr, 12},
        {lc::kUnitPoints, "10h", lc::kNoErr, 7.086670f},
        {lc::kUnitNumber, "3+4", lc::kNoErr, 7},
    };
    for (const Case& c : cases) {
        lc::MeasureField field(lc::kMeasureValueFloat, lc::kMeasureFloat);
        field.SetUnit(c.unit);
        float value = -7;
        EXPECT_EQ(lc::GetMeasureFieldFloat(&field, &value, c.text), c.err) << c.text;
        // The value is compared only after a success; this test says nothing about it after an
        // error.
        if (c.err == lc::kNoErr) {
            // The tolerance is tight enough to pin the conversion factor: 10h is 2.5 mm, by plain
            // arithmetic 7.086614 points, and the expected 7.086670 lies further from that than
            // 1e-5.
            EXPECT_NEAR(value, c.value, 1e-5) << c.text;
        }
    }
}

// The degree sign is the code page's own: one byte in 1252, a two-byte character in 949
// (where byte 176 alone would start a character that never ends). Shown and typed alike.
TEST(MeasureFieldTest, TheDegreeSignIsTheCodePagesOwn)
{
    // The code page is a setting of the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const std::uint32_t before = lc::GetSystemCodePage();
    struct Case {
        std::uint32_t codePage;
        const char* sign;
        const char* foreign;  // the other code page's sign, refused
    };
    const Case cases[] = {{1252, "\xB0", "\xA1\xC6"}, {949, "\xA1\xC6", "\xB0"}};
    for (const Case& c : cases) {
        // Set before the field is created and used, so that showing and reading both work under
        // the same code page.
        lc::SetSystemCodePage(c.codePage);
        lc::MeasureField field(lc::kMeasureValueFloat, lc::kMeasureFloat);
        field.SetUnit(lc::kUnitDegrees);
        field.SetShowUnit(true);
        char text[lc::kMeasureTextMax];
        ASSERT_EQ(lc::SetMeasureFieldFloat(&field, 45.0f, text, sizeof text), lc::kNoErr);
        EXPECT_EQ(std::string(text), std::string("45") + c.sign) << c.codePage;
        float value = 0;
        EXPECT_EQ(lc::GetMeasureFieldFloat(&field, &value, text), lc::kNoErr) << c.codePage;
        EXPECT_FLOAT_EQ(value, 45.0f);
        const std::string foreign = std::string("45") + c.foreign;
        // Only the refusal is required, not a particular error code, since the foreign bytes mean
        // something different in each code page.
        EXPECT_NE(lc::GetMeasureFieldFloat(&field, &value, foreign.c_str()), lc::kNoErr)
            << c.codePage;
    }
    lc::SetSystemCodePage(before);
}

// The separator is set on this field alone and applies in both directions: 12,5 mm is read as 709
// twips, and 709 twips, or 12.506 mm, is shown as 12,5 mm again.
TEST(MeasureFieldTest, TheLocaleSeparatorIsTypedAndShown)
{
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(lc::kUnitMillimetres);
    field.SetDecimalSeparator(',');
    std::int32_t value = 0;
    ASSERT_EQ(lc::GetMeasureFieldLong(&field, &value, "12,5 mm"), lc::kNoErr);
    EXPECT_EQ(value, 709);
    EXPECT_EQ(Shown(field, value), "12,5 mm");
}

// Reading the shown text afresh would lose precision: 12.5 mm is 708.66 twips, which rounds to
// 709. The field therefore has to recognise its own last text and give back the 710 stored with
// it, so that opening and closing a dialog does not shift a value.
TEST(MeasureFieldTest, TheLastTextShownKeepsTheExactValue)
{
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(lc::kUnitMillimetres);
    const std::string text = Shown(field, 710);   // 12.52 mm shown as 12.5
    std::int32_t value = 0;
    ASSERT_EQ(lc::GetMeasureFieldLong(&field, &value, text.c_str()), lc::kNoErr);
    EXPECT_EQ(value, 710);
}

// Typed text is data for the parser and must not reach a printf-style function as its format. A
// per cent sign with no number before it is a syntax error.
TEST(MeasureFieldTest, TypedFormatsAreNeverFormats)
{
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(lc::kUnitPicas);
    std::int32_t value = 0;
    EXPECT_EQ(lc::GetMeasureFieldLong(&field, &value, "%s%n%x"), lc::kErrMeasureSyntax);
    // Thousands of opening brackets must end in an error instead of ever deeper nesting. A single
    // one is reported as empty, so the long run is refused for a different reason.
    EXPECT_EQ(lc::GetMeasureFieldLong(&field, &value, std::string(5000, '(').c_str()),
              lc::kErrMeasureSyntax);
}

// Reads a number as whole tenths. Status 0 is success, 1 means no number, 2 a value too large and
// 3 unexpected text after the number. The limit is 16 bits: 6553.6 would be 65536 tenths.
TEST(MeasureFieldTest, TenthsParsers)
{
    struct Case {
        const char* text;
        bool q;
        int status;
        std::uint32_t tenths;
    };
    // The point is accepted along with the separator passed in, and so is a trailing space. With
    // the Q parser, 10h is 2.5 mm or 7.087 points, giving 71 tenths, while p leaves the number as
    // points. The plain parser takes h for stray text.
    const Case cases[] = {
        {"12", false, 0, 120}, {"12.5", false, 0, 125}, {"12,5 ", false, 0, 125},
        {"x", false, 1, 0},    {"12a", false, 3, 0},    {"6553.6", false, 2, 0},
        {"10h", true, 0, 71},  {"10Q", true, 0, 71},    {"10p", true, 0, 100},
        {"10h", false, 3, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a parser that failed to set the status would
        // be noticed.
        int status = -1;
        const std::uint32_t tenths =
            c.q ? lc::ParseTenthsQ(c.text, &status, ',') : lc::ParseTenths(c.text, &status, ',');
        EXPECT_EQ(status, c.status) << c.text;
        EXPECT_EQ(tenths, c.tenths) << c.text;
    }
    // An array and not a pointer to the literal, because the text is changed in place.
    char text[] = "1.5;2,5";
    // Direction 0 turns points into the given separator and leaves the comma already there alone.
    // Direction 1 goes the other way and changes both commas, so the first text is not restored.
    lc::SwapDecimalSeparator(text, 0, ',');
    EXPECT_STREQ(text, "1,5;2,5");
    lc::SwapDecimalSeparator(text, 1, ',');
    EXPECT_STREQ(text, "1.5;2.5");
}

// Loads a real resource library from disk instead of one built in memory, for the texts that the
// fields take from resources. m_resources owns the module; m_library is just a copy of its handle
// and is not freed separately.
class MeasureFieldResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_resources.Load(lc::testpaths::KoResourceLibrary()), lc::kNoErr);
        m_library = m_resources.Module();
    }
    void TearDown() override
    {
        lc::IgnoreCode(m_resources.Release(), "loaded in SetUp");
    }
    lc::testres::ScopedResourceModule m_resources;
    HMODULE m_library = 0;
};

TEST_F(MeasureFieldResourcesTest, UnitNamesAndLettersComeFromTheLibrary)
{
    const char* names[] = {"\xc6\xc4\xc0\xcc\xc4\xab", "\xc0\xce\xc4\xa1", "\xc0\xce\xc4\xa1",
                           "\xb9\xd0\xb8\xae\xb9\xcc\xc5\xcd", "\xbd\xc3\xbc\xbc\xb7\xce",
                           "\xb1\xde"};   // code page 949
    // The unit number is the index into the names, so the order of the array has to follow the
    // numbering of the units.
    for (std::int16_t unit = 0; unit <= 5; ++unit) {
        char name[64];
        EXPECT_GT(lc::GetUnitName(unit, name, sizeof name), 0) << unit;
        EXPECT_STREQ(name, names[unit]) << unit;
    }
    EXPECT_EQ(lc::GetResDataSize(301, 120), 16u);
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    field.SetUnit(lc::kUnitMillimetres);
    // 7200 twips are 5 inches, or 127 mm exactly, so no decimal is written.
    EXPECT_EQ(Shown(field, 7200), "127 mm");
}

}  // namespace
