/*
 * Checks the fixed-size text records TypeSpec, ParaSpec, TabSpec and their SpecTriple byte by
 * byte, along with the functions that compare them, test them as masks, convert their packed
 * fields and fill in their defaults. The layout tests write through named fields and look at raw
 * memory, so the offsets proved there are what the later byte tables rely on. Comparison and mask
 * tests share one rule: the first word of a record, its run length, does not count. The default
 * tests depend on process-wide state (code page, resource modules, fault injectors), which their
 * fixtures or the tests themselves set before calling the initialisers. Many records are filled
 * with 0xAB first, so that a byte the initialiser skips shows up as a mismatch.
 */
#include "text/TextSpecs.h"

#include "foundation/ResourceStrings.h"
#include "foundation/tests/ScopedResourceModule.h"
#include "platform/base/CodePage.h"
#include "platform/base/FaultInjector.h"
#include "platform/base/tests/TestPaths.h"
#include "platform/resources/Resources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace lc {
namespace {

// ---- Byte layout -----------------------------------------------------------------------------

// One field of a record's byte table: the test writes a value through the field and expects
// exactly `width` bytes at `offset` to change, holding the value little-endian.
template <typename Record>
struct FieldCase {
    // Label put into the trace, so a failed byte names the field being written.
    const char* what;
    std::size_t offset;
    std::size_t width;
    // A plain function pointer, so the table's lambdas must not capture. Each one narrows the
    // 32-bit value to its field's type.
    void (*write)(Record& record, std::uint32_t value);
};

// Four different non-zero bytes, so swapped, shifted or missing bytes can't pass by accident.
// Little-endian, a one-byte field holds D4, a two-byte field D4 C3 and a four-byte field D4 C3 B2
// A1.
constexpr std::uint32_t kProbe = 0xA1B2C3D4;

// Runs two checks over one table. Each field is written alone into a zeroed record and all bytes
// of the record are compared, which catches a wrong offset, a wrong width and a write that spills
// over. The coverage counts then catch a table that leaves a byte out or lists it twice, so a
// field added to the record needs an entry here too.
template <typename Record, std::size_t N>
void ExpectByteTable(const FieldCase<Record> (&table)[N])
{
    std::vector<int> coverage(sizeof(Record), 0);
    for (const FieldCase<Record>& field : table) {
        SCOPED_TRACE(field.what);
        Record record;
        // Zeroing by memset also clears any padding, so a non-zero byte outside the field can come
        // only from the write.
        std::memset(&record, 0, sizeof record);
        field.write(record, kProbe);
        std::array<std::uint8_t, sizeof(Record)> bytes{};
        std::memcpy(bytes.data(), &record, sizeof record);
        for (std::size_t at = 0; at < sizeof(Record); ++at) {
            const bool inside = at >= field.offset && at < field.offset + field.width;
            // Byte k of the field is the probe shifted right by 8k. For a four-byte field at
            // offset 6, byte 8 has k = 2, and 0xA1B2C3D4 >> 16 cut to eight bits is 0xB2. Bytes
            // outside the field must still be 0.
            const auto expected =
                inside ? static_cast<std::uint8_t>(kProbe >> (8 * (at - field.offset))) : 0;
            EXPECT_EQ(bytes[at], expected) << "byte " << at;
            // Counts what the table claims, not what the write changed; the comparison above ties
            // the two together.
            coverage[at] += inside ? 1 : 0;
        }
    }
    // A count of 0 means a gap in the table or padding in the record, and 2 or more means
    // overlapping entries.
    for (std::size_t at = 0; at < sizeof(Record); ++at)
        EXPECT_EQ(coverage[at], 1) << "byte " << at << " belongs to exactly one field";
}

template <typename T>
T As(std::uint32_t value)
{
    // Keeps the low bits, so the probe becomes 0xD4 in eight bits and the bit pattern 0xC3D4 in
    // sixteen. For signed types that is a negative number with the same bytes, which is all the
    // table compares.
    return static_cast<T>(value);
}

TEST(TextSpecLayout, TypeSpecFieldsSitAtTheirOffsets)
{
    using R = TypeSpec;
    // The entries run without a gap from byte 0 to byte 37, which fixes the record at 38 bytes.
    // The five adjustments are listed one by one so that the array's element size and order are
    // checked as well.
    const FieldCase<R> table[] = {
        {"run length", 0, 2, [](R& r, std::uint32_t v) { r.runLength = As<std::uint16_t>(v); }},
        {"font", 2, 2, [](R& r, std::uint32_t v) { r.font = As<std::int16_t>(v); }},
        {"size", 4, 2, [](R& r, std::uint32_t v) { r.size = As<std::uint16_t>(v); }},
        {"leading", 6, 2, [](R& r, std::uint32_t v) { r.leading = As<std::uint16_t>(v); }},
        {"colour", 8, 2, [](R& r, std::uint32_t v) { r.color = As<std::int16_t>(v); }},
        {"style bits", 10, 2, [](R& r, std::uint32_t v) { r.styleBits = As<std::uint16_t>(v); }},
        {"set width", 12, 2, [](R& r, std::uint32_t v) { r.setWidth = As<std::uint16_t>(v); }},
        {"track", 14, 1, [](R& r, std::uint32_t v) { r.track = As<std::int8_t>(v); }},
        {"flags", 15, 1, [](R& r, std::uint32_t v) { r.flags = As<std::uint8_t>(v); }},
        {"kerning", 16, 2, [](R& r, std::uint32_t v) { r.kerning = As<std::int16_t>(v); }},
        {"small caps size", 18, 2,
         [](R& r, std::uint32_t v) { r.smallCapsSize = As<std::uint16_t>(v); }},
        {"script size", 20, 2, [](R& r, std::uint32_t v) { r.scriptSize = As<std::uint16_t>(v); }},
        {"subscript position", 22, 2,
         [](R& r, std::uint32_t v) { r.subscriptPosition = As<std::uint16_t>(v); }},
        {"superscript position", 24, 2,
         [](R& r, std::uint32_t v) { r.superscriptPosition = As<std::uint16_t>(v); }},
        {"baseline shift", 26, 2,
         [](R& r, std::uint32_t v) { r.baselineShift = As<std::int16_t>(v); }},
        {"tint", 28, 2, [](R& r, std::uint32_t v) { r.tint = As<std::int16_t>(v); }},
        {"rule set", 30, 2, [](R& r, std::uint32_t v) { r.ruleSet = As<std::int16_t>(v); }},
        {"adjustment 0", 32, 1,
         [](R& r, std::uint32_t v) { r.adjustments[0] = As<std::int8_t>(v); }},
        {"adjustment 1", 33, 1,
         [](R& r, std::uint32_t v) { r.adjustments[1] = As<std::int8_t>(v); }},
        {"adjustment 2", 34, 1,
         [](R& r, std::uint32_t v) { r.adjustments[2] = As<std::int8_t>(v); }},
        {"adjustment 3", 35, 1,
         [](R& r, std::uint32_t v) { r.adjustments[3] = As<std::int8_t>(v); }},
        {"adjustment 4", 36, 1,
         [](R& r, std::uint32_t v) { r.adjustments[4] = As<std::int8_t>(v); }},
        {"option flags", 37, 1, [](R& r, std::uint32_t v) { r.optionFlags = As<std::uint8_t>(v); }},
    };
    ExpectByteTable(table);
}

TEST(TextSpecLayout, ParaSpecFieldsSitAtTheirOffsets)
{
    using R = ParaSpec;
    // The entries cover bytes 0 to 91. The four-byte fields sit at 6, 48 and 66; since 6 and 66
    // are not multiples of 4, natural alignment would insert padding and move everything after
    // them. The two rules have the same 18-byte shape, starting at 44 and 62. Within each spacing
    // triple the order is minimum, maximum, desired.
    const FieldCase<R> table[] = {
        {"run length", 0, 2, [](R& r, std::uint32_t v) { r.runLength = As<std::uint16_t>(v); }},
        {"flags", 2, 1, [](R& r, std::uint32_t v) { r.flags = As<std::uint8_t>(v); }},
        {"alignment", 3, 1, [](R& r, std::uint32_t v) { r.alignment = As<std::uint8_t>(v); }},
        {"byte 4", 4, 1, [](R& r, std::uint32_t v) { r.byte4 = As<std::uint8_t>(v); }},
        {"language", 5, 1, [](R& r, std::uint32_t v) { r.language = As<std::uint8_t>(v); }},
        {"style key", 6, 4, [](R& r, std::uint32_t v) { r.styleKey = As<std::int32_t>(v); }},
        {"left indent", 10, 2, [](R& r, std::uint32_t v) { r.leftIndent = As<std::int16_t>(v); }},
        {"first indent", 12, 2, [](R& r, std::uint32_t v) { r.firstIndent = As<std::int16_t>(v); }},
        {"right indent", 14, 2, [](R& r, std::uint32_t v) { r.rightIndent = As<std::int16_t>(v); }},
        {"space before", 16, 2, [](R& r, std::uint32_t v) { r.spaceBefore = As<std::int16_t>(v); }},
        {"space after", 18, 2, [](R& r, std::uint32_t v) { r.spaceAfter = As<std::int16_t>(v); }},
        {"size threshold", 20, 2,
         [](R& r, std::uint32_t v) { r.sizeThreshold = As<std::int16_t>(v); }},
        {"spacing percent", 22, 2,
         [](R& r, std::uint32_t v) { r.spacingPercent = As<std::uint16_t>(v); }},
        {"first triple minimum", 24, 2,
         [](R& r, std::uint32_t v) { r.wordSpacing.minimum = As<std::int16_t>(v); }},
        {"first triple maximum", 26, 2,
         [](R& r, std::uint32_t v) { r.wordSpacing.maximum = As<std::int16_t>(v); }},
        {"first triple desired", 28, 2,
         [](R& r, std::uint32_t v) { r.wordSpacing.desired = As<std::int16_t>(v); }},
        {"second triple minimum", 30, 2,
         [](R& r, std::uint32_t v) { r.letterSpacing.minimum = As<std::int16_t>(v); }},
        {"second triple maximum", 32, 2,
         [](R& r, std::uint32_t v) { r.letterSpacing.maximum = As<std::int16_t>(v); }},
        {"second triple desired", 34, 2,
         [](R& r, std::uint32_t v) { r.letterSpacing.desired = As<std::int16_t>(v); }},
        {"tab interval", 36, 2, [](R& r, std::uint32_t v) { r.tabInterval = As<std::int16_t>(v); }},
        {"byte 38", 38, 1, [](R& r, std::uint32_t v) { r.byte38 = As<std::uint8_t>(v); }},
        {"mode bits", 39, 1, [](R& r, std::uint32_t v) { r.modeBits = As<std::uint8_t>(v); }},
        {"option bits", 40, 2, [](R& r, std::uint32_t v) { r.optionBits = As<std::uint16_t>(v); }},
        {"grid size", 42, 2, [](R& r, std::uint32_t v) { r.gridSize = As<std::int16_t>(v); }},
        {"rule above flags", 44, 2,
         [](R& r, std::uint32_t v) { r.ruleAbove.flags = As<std::uint16_t>(v); }},
        {"rule above line kind", 46, 1,
         [](R& r, std::uint32_t v) { r.ruleAbove.lineKind = As<std::uint8_t>(v); }},
        {"rule above byte 3", 47, 1,
         [](R& r, std::uint32_t v) { r.ruleAbove.byte3 = As<std::uint8_t>(v); }},
        {"rule above line code", 48, 4,
         [](R& r, std::uint32_t v) { r.ruleAbove.lineCode = As<std::int32_t>(v); }},
        {"rule above colour", 52, 2,
         [](R& r, std::uint32_t v) { r.ruleAbove.color = As<std::int16_t>(v); }},
        {"rule above tint", 54, 2,
         [](R& r, std::uint32_t v) { r.ruleAbove.tint = As<std::uint16_t>(v); }},
        {"rule above distance 12", 56, 2,
         [](R& r, std::uint32_t v) { r.ruleAbove.distance12 = As<std::int16_t>(v); }},
        {"rule above distance 14", 58, 2,
         [](R& r, std::uint32_t v) { r.ruleAbove.distance14 = As<std::int16_t>(v); }},
        {"rule above distance 16", 60, 2,
         [](R& r, std::uint32_t v) { r.ruleAbove.distance16 = As<std::int16_t>(v); }},
        {"rule below flags", 62, 2,
         [](R& r, std::uint32_t v) { r.ruleBelow.flags = As<std::uint16_t>(v); }},
        {"rule below line kind", 64, 1,
         [](R& r, std::uint32_t v) { r.ruleBelow.lineKind = As<std::uint8_t>(v); }},
        {"rule below byte 3", 65, 1,
         [](R& r, std::uint32_t v) { r.ruleBelow.byte3 = As<std::uint8_t>(v); }},
        {"rule below line code", 66, 4,
         [](R& r, std::uint32_t v) { r.ruleBelow.lineCode = As<std::int32_t>(v); }},
        {"rule below colour", 70, 2,
         [](R& r, std::uint32_t v) { r.ruleBelow.color = As<std::int16_t>(v); }},
        {"rule below tint", 72, 2,
         [](R& r, std::uint32_t v) { r.ruleBelow.tint = As<std::uint16_t>(v); }},
        {"rule below distance 12", 74, 2,
         [](R& r, std::uint32_t v) { r.ruleBelow.distance12 = As<std::int16_t>(v); }},
        {"rule below distance 14", 76, 2,
         [](R& r, std::uint32_t v) { r.ruleBelow.distance14 = As<std::int16_t>(v); }},
        {"rule below distance 16", 78, 2,
         [](R& r, std::uint32_t v) { r.ruleBelow.distance16 = As<std::int16_t>(v); }},
        {"third triple minimum", 80, 2,
         [](R& r, std::uint32_t v) { r.doubleByteSpacing.minimum = As<std::int16_t>(v); }},
        {"third triple maximum", 82, 2,
         [](R& r, std::uint32_t v) { r.doubleByteSpacing.maximum = As<std::int16_t>(v); }},
        {"third triple desired", 84, 2,
         [](R& r, std::uint32_t v) { r.doubleByteSpacing.desired = As<std::int16_t>(v); }},
        {"break options", 86, 2,
         [](R& r, std::uint32_t v) { r.breakOptions = As<std::uint16_t>(v); }},
        {"option count 88", 88, 2,
         [](R& r, std::uint32_t v) { r.optionCount88 = As<std::int16_t>(v); }},
        {"option count 90", 90, 2,
         [](R& r, std::uint32_t v) { r.optionCount90 = As<std::int16_t>(v); }},
    };
    ExpectByteTable(table);
}

TEST(TextSpecLayout, TabSpecHoldsFortyStopsOfFourBytes)
{
    using R = TabSpec;
    // Only the four header bytes are listed, so the shared table check, which demands full
    // coverage, can't be used here. The stops get their own loop below.
    const FieldCase<R> head[] = {
        {"run length", 0, 2, [](R& r, std::uint32_t v) { r.runLength = As<std::uint16_t>(v); }},
        {"byte 2", 2, 1, [](R& r, std::uint32_t v) { r.byte2 = As<std::uint8_t>(v); }},
        {"count", 3, 1, [](R& r, std::uint32_t v) { r.count = As<std::uint8_t>(v); }},
    };
    for (const FieldCase<R>& field : head) {
        SCOPED_TRACE(field.what);
        TabSpec record;
        std::memset(&record, 0, sizeof record);
        field.write(record, kProbe);
        // Starts at zero because a one-byte field fills just the lowest byte. The expected value
        // is then 0xD4 for one byte and 0xC3D4 for two.
        std::uint32_t read = 0;
        std::memcpy(&read, reinterpret_cast<const std::uint8_t*>(&record) + field.offset,
                    field.width);
        EXPECT_EQ(read, kProbe & (field.width == 1 ? 0xFFu : 0xFFFFu));
    }

    // Every stop at 4 + 4 x i: position word, kind byte, leader byte.
    for (std::size_t i = 0; i < kMaxTabStops; ++i) {
        SCOPED_TRACE(i);
        TabSpec record;
        std::memset(&record, 0, sizeof record);
        // Kind and leader get different values so that swapping them would fail, and the negative
        // position shows that the sign survives in 16 bits.
        record.stops[i] = {static_cast<std::int16_t>(-1440), 3, 31};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
        // The first stop is at 4 and the last, i = 39, at 160. It ends at 164, the record size
        // checked after the loop.
        const std::size_t at = 4 + 4 * i;
        EXPECT_EQ(bytes[at], 0x60);       // -1440 = 0xFA60
        EXPECT_EQ(bytes[at + 1], 0xFA);
        EXPECT_EQ(bytes[at + 2], 3);
        EXPECT_EQ(bytes[at + 3], 31);
    }
    EXPECT_EQ(4 + 4 * kMaxTabStops, kTabSpecSize);
}

// The places where other records hold these three: a style record keeps the triple at its
// byte 2 (its ParaSpec's style key at 172, its name right after the triple at 296), and the
// defaults record keeps the three back to back from byte 960.
TEST(TextSpecLayout, RecordsFitTheRecordsThatHoldThem)
{
    constexpr std::size_t kStyleTriple = 2;
    // Inside the triple the order is tab, para, type at 0, 164 and 256. With the 2 added, the tab
    // record starts at 2, para at 166, its style key at 166 + 6 = 172, type at 258, and the end
    // falls at 258 + 38 = 296.
    EXPECT_EQ(kStyleTriple + offsetof(SpecTriple, tab), 2u);
    EXPECT_EQ(kStyleTriple + offsetof(SpecTriple, para), 166u);
    EXPECT_EQ(kStyleTriple + offsetof(SpecTriple, para) + offsetof(ParaSpec, styleKey), 172u);
    EXPECT_EQ(kStyleTriple + offsetof(SpecTriple, type), 258u);
    EXPECT_EQ(kStyleTriple + sizeof(SpecTriple), 296u);

    // The style record is 354 bytes, 334 in the plain set: the triple is all that shrinks.
    constexpr std::size_t kStyleTail = 354 - kStyleTriple - kSpecTripleSize;
    // The tail after the triple is 354 - 2 - 294 = 58 bytes in both forms, so a 334-byte record
    // leaves 274 bytes for the plain triple.
    EXPECT_EQ(kStyleTriple + kPlainSpecTripleSize + kStyleTail, 334u);
    // The 20 bytes lost come from TypeSpec and ParaSpec together, which means TabSpec has the same
    // size in both sets.
    EXPECT_EQ(kTypeSpecSize - kPlainTypeSpecSize + kParaSpecSize - kPlainParaSpecSize, 20u);

    // Here the type record comes first, unlike in SpecTriple: type at 960, para at 960 + 38 = 998,
    // and the para record ends at 998 + 92 = 1090.
    constexpr std::size_t kDefaultsTypeSpec = 960;
    EXPECT_EQ(kDefaultsTypeSpec + sizeof(TypeSpec), 998u);
    EXPECT_EQ(kDefaultsTypeSpec + sizeof(TypeSpec) + sizeof(ParaSpec), 1090u);

    // The records sit at offsets 2 mod 4 in those records.
    EXPECT_EQ(alignof(SpecTriple), 2u);
    // With an alignment of 4 a ParaSpec could not start at 166, and the compiler would pad the
    // triple.
    EXPECT_EQ(alignof(ParaSpec), 2u);
}

// ---- Comparison ------------------------------------------------------------------------------

TEST(TextSpecCompare, RunLengthNeverTakesPart)
{
    // Two records that differ in run length alone must compare equal, so a run taken from text can
    // be matched against a record that belongs to no run.
    TypeSpec run, freeStanding;
    InitDefaultTypeSpec(run);
    InitDefaultTypeSpec(freeStanding);
    run.runLength = 57;
    EXPECT_TRUE(SameSpecBody(run, freeStanding));

    ParaSpec para = {}, paraRun = {};
    // 0xFFFF sets both bytes of the word, so a comparison that skipped just one of them would fail
    // here.
    paraRun.runLength = 0xFFFF;
    EXPECT_TRUE(SameSpecBody(para, paraRun));

    TabSpec tab = {}, tabRun = {};
    tabRun.runLength = 1;
    EXPECT_TRUE(SameSpecBody(tab, tabRun));
}

TEST(TextSpecCompare, EveryByteFromTwoOnCounts)
{
    struct Case {
        const char* what;
        std::size_t size;
    };
    const Case cases[] = {{"TypeSpec", sizeof(TypeSpec)},
                          {"ParaSpec", sizeof(ParaSpec)},
                          {"TabSpec", sizeof(TabSpec)}};
    for (const Case& c : cases) {
        // Tries the first byte that counts, one in the middle and the last one, which catches a
        // comparison that starts late or stops early.
        for (const std::size_t at : {std::size_t{2}, c.size / 2, c.size - 1}) {
            SCOPED_TRACE(std::string(c.what) + " byte " + std::to_string(at));
            std::vector<std::uint8_t> a(c.size, 0x11), b(c.size, 0x11);
            b[at] = 0x12;
            // The same buffers are compared twice. With the full size the changed byte is seen;
            // with size `at` the comparison ends just before it. For at = 2 the second call has
            // nothing left to compare.
            EXPECT_FALSE(SameSpecBody(a.data(), b.data(), c.size));
            // Only the first `size` bytes are compared.
            EXPECT_TRUE(SameSpecBody(a.data(), b.data(), at));
        }
    }

    TypeSpec x, y;
    InitDefaultTypeSpec(x);
    InitDefaultTypeSpec(y);
    // The typed overloads are tested by changing the last field of each record, so an overload
    // passing too small a size would report equality. The bytes touched are 37 in TypeSpec, 90 in
    // ParaSpec and 163 in TabSpec.
    y.optionFlags = 0x80;
    EXPECT_FALSE(SameSpecBody(x, y));
    ParaSpec p = {}, q = {};
    q.optionCount90 = 1;
    EXPECT_FALSE(SameSpecBody(p, q));
    TabSpec s = {}, t = {};
    t.stops[kMaxTabStops - 1].leader = 1;
    EXPECT_FALSE(SameSpecBody(s, t));
}

TEST(TextSpecCompare, RecordsOfTwoBytesOrFewerAreEqual)
{
    // The first two bytes differ and the third is the same, so equality at size 3 shows that the
    // comparison starts at byte 2.
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t b[] = {9, 8, 3};
    // Sizes 0 and 2 leave an empty body. Subtracting 2 from an unsigned size of 0 would wrap to a
    // huge length, so this case must be handled before any such subtraction.
    EXPECT_TRUE(SameSpecBody(a, b, 0));
    EXPECT_TRUE(SameSpecBody(a, b, 2));
    EXPECT_TRUE(SameSpecBody(a, b, 3));
}

// ---- Masks -----------------------------------------------------------------------------------

TEST(TextSpecMask, UniformFieldsAreAllOnes)
{
    // A mask field is uniform when all its bits are set, which is -1 in the signed types and the
    // maximum in the unsigned ones. One clear bit at either end is enough to make it mixed, as
    // 0x7FFF and 0xFFFE show.
    EXPECT_TRUE(IsUniform(std::int16_t{-1}));
    EXPECT_TRUE(IsUniform(std::uint16_t{0xFFFF}));
    EXPECT_TRUE(IsUniform(std::uint8_t{0xFF}));
    EXPECT_TRUE(IsUniform(std::int8_t{-1}));
    EXPECT_TRUE(IsUniform(std::int32_t{-1}));
    EXPECT_FALSE(IsUniform(std::int16_t{0}));
    EXPECT_FALSE(IsUniform(std::int16_t{0x7FFF}));   // partly set: mixed
    EXPECT_FALSE(IsUniform(std::uint16_t{0xFFFE}));
    EXPECT_FALSE(IsUniform(std::uint8_t{0xFE}));
    EXPECT_FALSE(IsUniform(std::int32_t{0x0000FFFF}));

    // Only the bits asked for matter, and all of them must be set. Bold is uniform although
    // superscript is set beside it, while asking for superscript and subscript together fails when
    // just one is set.
    EXPECT_TRUE(AreBitsUniform(kStyleBold | kStyleSuperscript, kStyleBold));
    EXPECT_TRUE(AreBitsUniform(0xFFFF, kStyleNormalGroup));
    EXPECT_FALSE(AreBitsUniform(kStyleSuperscript, kStyleSuperscript | kStyleSubscript));
    EXPECT_FALSE(AreBitsUniform(0, kTypeFlagNoMerge));
}

TEST(TextSpecMask, FilledMaskIsUniformInEveryField)
{
    // Filling a mask must agree with both ways of reading it: the whole-record test and the tests
    // on single fields.
    TypeSpec type;
    SetUniformMask(type);
    EXPECT_TRUE(IsMaskFullyUniform(type));
    EXPECT_TRUE(IsUniform(type.size));
    EXPECT_TRUE(IsUniform(type.track));
    EXPECT_TRUE(AreBitsUniform(type.styleBits, kStyleNormalGroup));

    ParaSpec para;
    SetUniformMask(para);
    EXPECT_TRUE(IsMaskFullyUniform(para));
    const std::int32_t key = para.styleKey;   // packed: copied out
    EXPECT_TRUE(IsUniform(key));
    EXPECT_TRUE(IsUniform(para.ruleBelow.distance16));

    TabSpec tab;
    SetUniformMask(tab);
    EXPECT_TRUE(IsMaskFullyUniform(tab));

    SpecTriple triple;
    SetUniformMask(triple);
    EXPECT_TRUE(IsMaskFullyUniform(triple));
}

TEST(TextSpecMask, OneMixedByteMakesTheMaskMixedButWordZeroIsIgnored)
{
    // Each byte of a SpecTriple mask; word 0 of each of its three records means nothing.
    for (std::size_t at = 0; at < sizeof(SpecTriple); ++at) {
        SCOPED_TRACE(at);
        // The mask is refilled on each pass, so exactly one byte is mixed at a time.
        SpecTriple mask;
        SetUniformMask(mask);
        reinterpret_cast<std::uint8_t*>(&mask)[at] = 0;
        // Finds the start of the record that holds this byte: type from 256, para from 164,
        // otherwise tab from 0. Byte 165 is 1 into the para record, so clearing it leaves the mask
        // uniform; byte 166 is 2 into it and makes the mask mixed. Of the 294 bytes, just 0, 1,
        // 164, 165, 256 and 257 are ignored.
        const std::size_t start = at >= 256 ? 256 : at >= 164 ? 164 : 0;
        const bool wordZero = at - start < 2;
        EXPECT_EQ(IsMaskFullyUniform(mask), wordZero);
    }

    TypeSpec type;
    SetUniformMask(type);
    type.runLength = 0;
    EXPECT_TRUE(IsMaskFullyUniform(type));
    // One clear bit in the last byte of the record is enough.
    type.optionFlags = 0x7F;
    EXPECT_FALSE(IsMaskFullyUniform(type));

    ParaSpec para;
    SetUniformMask(para);
    // Clears the top bit alone, which sits in the last of the key's four bytes.
    para.styleKey = 0x7FFFFFFF;
    EXPECT_FALSE(IsMaskFullyUniform(para));

    TabSpec tab;
    SetUniformMask(tab);
    tab.stops[kMaxTabStops - 1].position = 0;
    EXPECT_FALSE(IsMaskFullyUniform(tab));
}

// ---- Field helpers ---------------------------------------------------------------------------

TEST(TextSpecFields, ParagraphModeLivesInTwoBitsOfByte39)
{
    struct SetCase {
        std::uint8_t before;
        std::int16_t mode;
        std::uint8_t after;
    };
    // The modes are not stored as their own number: mode 0 is stored as 2, mode 1 as 0 and mode 2
    // as 1. Setting mode 1 on 0xFF clears both low bits and gives 0xFC. Starting from 0x03 checks
    // that old bits are cleared and not just combined with the new ones.
    const SetCase sets[] = {
        {0x00, 0, 0x02}, {0x00, 1, 0x00}, {0x00, 2, 0x01},
        {0xFF, 0, 0xFE}, {0xFF, 1, 0xFC}, {0xFF, 2, 0xFD},   // the other six bits are kept
        {0x03, 1, 0x00},
    };
    for (const SetCase& c : sets) {
        SCOPED_TRACE(testing::Message() << "byte " << int(c.before) << " mode " << c.mode);
        ParaSpec spec = {};
        spec.modeBits = c.before;
        EXPECT_EQ(SetParaModeBits(spec, c.mode), kNoErr);
        EXPECT_EQ(spec.modeBits, c.after);
        EXPECT_EQ(GetParaModeBits(spec), c.mode);
    }

    struct GetCase {
        std::uint8_t bits;
        std::int16_t mode;
    };
    // Reading must cope with all four bit patterns, though setting produces only three. When bit 0
    // is set the mode is 2 whatever bit 1 says, so 0x03 reads like 0x01. A zeroed record reads as
    // mode 1, and 0xFC shows that the upper six bits are ignored.
    const GetCase gets[] = {{0x00, 1}, {0x01, 2}, {0x02, 0}, {0x03, 2}, {0xFC, 1}};
    for (const GetCase& c : gets) {
        ParaSpec spec = {};
        spec.modeBits = c.bits;
        EXPECT_EQ(GetParaModeBits(spec), c.mode) << int(c.bits);
    }
}

TEST(TextSpecFields, UnknownParagraphModeIsRefused)
{
    // The valid range is 0 to 2, so -1 and 3 are its nearest neighbours on either side.
    for (const std::int16_t mode : {std::int16_t{-1}, std::int16_t{3}, std::int16_t{0x7FFF}}) {
        ParaSpec spec = {};
        // A value with bits set in both halves, so a refused call that touched either the mode
        // bits or the rest would be noticed.
        spec.modeBits = 0x5A;
        EXPECT_EQ(SetParaModeBits(spec, mode), kErrRefused) << mode;
        EXPECT_EQ(spec.modeBits, 0x5A);
    }
}

TEST(TextSpecFields, BaselineShiftIsStoredInTwentiethsNegativeForDown)
{
    struct Case {
        std::int32_t tenths;
        ShiftDirection direction;
        std::int16_t stored;
    };
    // The stored number is twice the entered tenths, with the sign giving the direction: 15
    // becomes 30 or -30. At the maximum the result is 32000, which still fits a signed 16-bit
    // field.
    const Case cases[] = {
        {15, ShiftDirection::Down, -30},   // 1.5 pt down
        {15, ShiftDirection::Up, 30},
        {0, ShiftDirection::Down, 0},
        {0, ShiftDirection::Up, 0},
        {kBaselineShiftTenthsMax, ShiftDirection::Up, 32000},
        {kBaselineShiftTenthsMax, ShiftDirection::Down, -32000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.tenths << (c.direction == ShiftDirection::Up ? " up" : " down"));
        TypeSpec spec = {};
        EXPECT_EQ(SetBaselineShift(spec, c.tenths, c.direction), kNoErr);
        EXPECT_EQ(spec.baselineShift, c.stored);
        const EnteredShift back = GetBaselineShift(spec);
        EXPECT_EQ(back.tenths, c.tenths);
        // The expected direction comes from the stored sign, not from the one entered. Zero has no
        // sign, so a shift of 0 entered as down reads back as up.
        EXPECT_EQ(back.direction, c.stored < 0 ? ShiftDirection::Down : ShiftDirection::Up);
    }

    // One below the range, one above it, and a value that hides an overflow: 1 << 20 doubled is
    // 0x200000, whose low 16 bits are zero, so cutting it to 16 bits before the range check would
    // store a harmless-looking 0.
    for (const std::int32_t tenths : {-1, kBaselineShiftTenthsMax + 1, 1 << 20}) {
        TypeSpec spec = {};
        spec.baselineShift = 7;
        EXPECT_EQ(SetBaselineShift(spec, tenths, ShiftDirection::Up), kErrRefused) << tenths;
        // A refusal must leave the earlier shift in place.
        EXPECT_EQ(spec.baselineShift, 7);
    }
}

TEST(TextSpecFields, StoredShiftsEnteringCannotGiveStillRead)
{
    struct Case {
        std::int16_t stored;
        std::int32_t tenths;
        ShiftDirection direction;
    };
    // Halving rounds away from zero, as the size is worked out apart from the sign: 31 gives 15.5,
    // read as 16, and -1 gives 0.5, read as 1 down. The value -32768 has no positive counterpart
    // in 16 bits, so it must be widened before it is negated. Both extremes read as 16384, which
    // is more than entering would accept.
    const Case cases[] = {
        {31, 16, ShiftDirection::Up},      // odd: half up
        {-1, 1, ShiftDirection::Down},
        {32767, 16384, ShiftDirection::Up},
        {-32768, 16384, ShiftDirection::Down},
    };
    for (const Case& c : cases) {
        TypeSpec spec = {};
        spec.baselineShift = c.stored;
        const EnteredShift shift = GetBaselineShift(spec);
        EXPECT_EQ(shift.tenths, c.tenths) << c.stored;
        EXPECT_EQ(shift.direction, c.direction) << c.stored;
    }
}

TEST(TextSpecFields, DerivedSizesAndBaselineRoundToNearest)
{
    struct Case {
        const char* what;
        // The small capital, script and position fields are thousandths of the size. The shift is
        // in twentieths, while the size is in tenths, hence the factor 2 in the baseline sums
        // below.
        std::uint16_t size, smallCaps, script, subPos, superPos, styleBits;
        std::int16_t shift;
        // Results are 32-bit because they can be far larger than the 16-bit fields they are
        // derived from.
        std::int32_t smallCapsSize, scriptSize, baseline;
    };
    // Each baseline is the script offset, rounded to nearest, plus the stored shift: 80 + 30 = 110
    // in the fourth row. For halves, 5 x 100 / 1000 = 0.5 gives 1 and 5 x 300 / 1000 = 1.5 gives
    // 2. With both script bits set the superscript position is used: 2 x 100 x 200 / 1000 = 40,
    // where subscript would give -20. In the last row 2 x 65535 x 65535 is 8589672450, too big for
    // 32 bits, so the product needs a wider type before the division.
    const Case cases[] = {
        // 120 x 0.7 = 84, 120 x 0.583 = 69.96, 2 x 120 x 0.333 = 79.92
        {"defaults, plain", 120, 700, 583, 333, 333, 0, 0, 84, 70, 0},
        {"defaults, superscript", 120, 700, 583, 333, 333, kStyleSuperscript, 0, 84, 70, 80},
        {"defaults, subscript", 120, 700, 583, 333, 333, kStyleSubscript, 0, 84, 70, -80},
        {"shift on top of superscript", 120, 700, 583, 333, 333, kStyleSuperscript, 30, 84, 70,
         110},
        {"shift on top of subscript", 120, 700, 583, 333, 333, kStyleSubscript, -30, 84, 70,
         -110},
        {"shift alone", 120, 700, 583, 333, 333, kStyleBold, -30, 84, 70, -30},
        {"halves round up", 5, 100, 300, 50, 50, kStyleSuperscript, 0, 1, 2, 1},
        {"just under a half rounds down", 1, 499, 1499, 249, 249, kStyleSubscript, 0, 0, 1, 0},
        {"both script bits: superscript", 100, 700, 583, 100, 200,
         kStyleSuperscript | kStyleSubscript, 0, 70, 58, 40},
        {"largest fields do not overflow", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
         kStyleSuperscript, 32767, 4294836, 4294836, 8589672 + 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TypeSpec spec = {};
        spec.size = c.size;
        spec.smallCapsSize = c.smallCaps;
        spec.scriptSize = c.script;
        spec.subscriptPosition = c.subPos;
        spec.superscriptPosition = c.superPos;
        spec.styleBits = c.styleBits;
        spec.baselineShift = c.shift;
        EXPECT_EQ(GetSmallCapsSize(spec), c.smallCapsSize);
        EXPECT_EQ(GetScriptSize(spec), c.scriptSize);
        EXPECT_EQ(GetBaselineOffset(spec), c.baseline);
    }
}

TEST(TextSpecFields, TabStopsInUseAreBoundedByTheRecord)
{
    struct Case {
        std::uint8_t count;
        std::size_t stops;
    };
    // The count is a byte read from the record and can claim up to 255 stops, while the record has
    // room for 40. The cases 40 and 41 sit on both sides of that limit.
    const Case cases[] = {{0, 0}, {1, 1}, {39, 39}, {40, 40}, {41, 40}, {255, 40}};
    for (const Case& c : cases) {
        TabSpec spec = {};
        spec.count = c.count;
        const std::span<const TabStop> stops = GetTabStops(spec);
        EXPECT_EQ(stops.size(), c.stops) << int(c.count);
        // The result is a view into the record and not a copy, so it is valid only while the
        // record lives and shows later changes to its stops.
        EXPECT_EQ(stops.data(), spec.stops);
    }
}

// ---- Defaults --------------------------------------------------------------------------------

// The code page is process-wide: every test that changes it puts it back.
class CodePageTest : public testing::Test {
protected:
    void SetUp() override { m_saved = GetSystemCodePage(); }
    // Runs after a failed assertion as well, so a changed code page can't reach the tests that
    // follow.
    void TearDown() override { SetSystemCodePage(m_saved); }

private:
    std::uint32_t m_saved = 0;
};

using DefaultTypeSpecTest = CodePageTest;

TEST_F(DefaultTypeSpecTest, EveryByteIsTheDefault)
{
    // The expected record, little-endian byte by byte, with the rule-set word last but one.
    struct Case {
        std::uint32_t codePage;
        std::int16_t script;
        std::uint8_t ruleSet;
    };
    // Windows code pages 949, 932, 950 and 936 stand for Korean, Japanese, Traditional and
    // Simplified Chinese. The rule set is 0 for 949 and 1 for the others, including the two that
    // are not East Asian. The script is the function's return value and is not stored in the
    // record.
    const Case cases[] = {
        {949, 3, 0}, {932, 1, 1}, {950, 2, 1}, {936, 25, 1}, {1252, 0, 1}, {65001, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        SetSystemCodePage(c.codePage);
        // Words are written low byte first: 700 is 0x02BC and appears as BC 02, 583 is 0x0247 and
        // 333 is 0x014D. Between the cases only the rule set byte at 30 changes.
        const std::uint8_t expected[kTypeSpecSize] = {
            0x00, 0x00,   //  0 run length
            0xFF, 0xFF,   //  2 font -1
            0x78, 0x00,   //  4 size 120
            0xFF, 0xFF,   //  6 automatic leading
            0x03, 0x00,   //  8 colour 3
            0x00, 0x00,   // 10 no type style
            0xFF, 0xFF,   // 12 normal set width
            0x7F,         // 14 no track
            0x00,         // 15 flags
            0x00, 0x00,   // 16 kerning
            0xBC, 0x02,   // 18 small capitals 700
            0x47, 0x02,   // 20 super/subscript size 583
            0x4D, 0x01,   // 22 subscript position 333
            0x4D, 0x01,   // 24 superscript position 333
            0x00, 0x00,   // 26 baseline shift
            0x64, 0x00,   // 28 tint 100
            c.ruleSet, 0x00,                      // 30 CJK rule set
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // 32 adjustments, option flags
        };
        TypeSpec spec;
        std::memset(&spec, 0xAB, sizeof spec);
        // The script goes to the caller because the record itself keeps font -1.
        EXPECT_EQ(InitDefaultTypeSpec(spec), c.script);
        EXPECT_EQ(std::memcmp(&spec, expected, sizeof expected), 0);
    }
}

// The expected default ParaSpec, byte by byte, with the spacing words and the tab interval
// and language set by each case.
std::array<std::uint8_t, kParaSpecSize> DefaultParaBytes(const std::int16_t (&spacing)[9],
                                                        std::int16_t tabInterval,
                                                        std::uint8_t language)
{
    // Starts at all zeros, so just the non-zero defaults are set below; whatever is not mentioned
    // is expected to be 0.
    std::array<std::uint8_t, kParaSpecSize> b{};
    // Takes a signed 32-bit value so that negative words keep their sign in the high byte: -5
    // becomes FB FF.
    auto put16 = [&b](std::size_t at, std::int32_t v) {
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    b[2] = 0x1D;       // flags
    b[3] = 3;          // justified
    b[4] = 2;
    b[5] = language;
    b[6] = b[7] = b[8] = b[9] = 0xFF;   // no style
    put16(20, 40);     // size threshold
    put16(22, 150);    // spacing percent
    // Byte offsets of the nine spacing words. The first two triples lie together at 24 to 34, but
    // the third is much further on at 80, so the nine words can't be copied as one block.
    const std::size_t spacingAt[9] = {24, 26, 28, 30, 32, 34, 80, 82, 84};
    for (std::size_t i = 0; i < 9; ++i)
        put16(spacingAt[i], spacing[i]);
    put16(36, tabInterval);
    // 38 zero, 39 zero (mode 1), 40 zero
    put16(42, 60);     // grid
    // Both rules start with the same defaults. Relative to the start of a rule, the line code is
    // at 4, the colour at 8, the tint at 10 and the last distance at 16.
    for (const std::size_t rule : {std::size_t{44}, std::size_t{62}}) {
        // flags 0, kind 0, byte 0
        b[rule + 4] = 0x00;   // line code 1280 = 0x00000500
        b[rule + 5] = 0x05;
        put16(rule + 8, 3);     // colour
        put16(rule + 10, 100);  // tint
        put16(rule + 16, -1);   // automatic
    }
    return b;
}

// Three triples in the order minimum, maximum, desired: word spacing 75, 150, 100, then letter
// spacing -5, 10, 0, then double-byte spacing -10, 10, 0.
constexpr std::int16_t kBuiltInSpacing[9] = {75, 150, 100, -5, 10, 0, -10, 10, 0};

// Loads one resource library as the interface language's and checks that every resource
// loaded is freed again.
class DefaultParaSpecTest : public testing::Test {
protected:
    // Taken before any library is loaded, as the base line for the leak check.
    void SetUp() override { m_loadedBefore = ResGetLoadedResourceCount(); }

    void TearDown() override
    {
        // Faults are process-wide and would stay armed if a test stopped early, so they are
        // cleared before anything else here. The handle count is compared before the library is
        // released, so that the release can't influence it.
        ResLoadFaults().Disarm();
        ResLockFaults().Disarm();
        EXPECT_EQ(ResGetLoadedResourceCount(), m_loadedBefore) << "a resource handle leaked";
        EXPECT_EQ(m_resources.Release(), kNoErr);
    }

    // Must return void, because ASSERT_EQ leaves the function with a plain return.
    void UseLibrary(const std::string& path)
    {
        ASSERT_EQ(m_resources.Load(path), kNoErr) << path;
    }

    static std::string Fixture(const char* name)
    {
        return lc::testpaths::BuildPath("fixtures/text") + "/" + name + ".rsl";
    }

    // Calls the initialiser with language setting 0 and compares byte by byte, so a failure gives
    // the offset, which the layout table turns into a field. Whichever resource library the test
    // has set up beforehand decides where the spacing comes from.
    static void ExpectDefault(const std::int16_t (&spacing)[9], MeasureSystem measures,
                              std::int16_t tabInterval)
    {
        ParaSpec spec;
        std::memset(&spec, 0xAB, sizeof spec);
        InitDefaultParaSpec(spec, 0, measures);
        const auto expected = DefaultParaBytes(spacing, tabInterval, 0);
        std::array<std::uint8_t, kParaSpecSize> actual{};
        std::memcpy(actual.data(), &spec, sizeof spec);
        for (std::size_t at = 0; at < kParaSpecSize; ++at)
            EXPECT_EQ(actual[at], expected[at]) << "byte " << at;
    }

    lc::testres::ScopedResourceModule m_resources;
    std::size_t m_loadedBefore = 0;
};

TEST_F(DefaultParaSpecTest, KoreanLibraryGivesTheShippedSpacing)
{
    UseLibrary(lc::testpaths::KoResourceLibrary());
    // Nine words of two bytes. The library's words equal the built-in ones, so the comparison
    // below would also pass without the resource; this makes sure that a full-sized one is there.
    ASSERT_EQ(GetResDataSize(301, 121), 18u) << "the Korean library holds nine spacing words";
    ExpectDefault(kBuiltInSpacing, MeasureSystem::Inch, 720);
    // The measuring system changes the tab interval and nothing else in the record.
    ExpectDefault(kBuiltInSpacing, MeasureSystem::Metric, 680);
}

TEST_F(DefaultParaSpecTest, SpacingResourceReplacesTheNineWordsInOrder)
{
    UseLibrary(Fixture("spacing"));
    // All nine differ from each other and from the built-in words, so a word that is skipped or
    // put in the wrong place is noticed. The fourth, -64, belongs at byte 30 and the seventh,
    // -197, at byte 80.
    const std::int16_t fromResource[9] = {61, 262, 163, -64, 65, -66, -197, 198, 199};
    ExpectDefault(fromResource, MeasureSystem::Inch, 720);
    ExpectDefault(fromResource, MeasureSystem::Metric, 680);
}

TEST_F(DefaultParaSpecTest, ShortSpacingResourceIsNotRead)
{
    UseLibrary(Fixture("shortspacing"));
    // Eight words, one too few. The expected result is the built-in set as a whole, not eight
    // words from the resource and one built in.
    ASSERT_EQ(GetResDataSize(301, 121), 16u);
    ExpectDefault(kBuiltInSpacing, MeasureSystem::Inch, 720);
}

TEST_F(DefaultParaSpecTest, MissingOrUnloadableResourceLeavesTheBuiltInWords)
{
    {
        SCOPED_TRACE("no resource modules");
        // With both module handles null there is nowhere to find the resource, and the initialiser
        // must still give a complete record.
        SetResourceModules(kNullHandle, kNullHandle);
        ExpectDefault(kBuiltInSpacing, MeasureSystem::Inch, 720);
    }
    // This fixture's words differ from the built-in ones, so getting the built-in set below proves
    // that the resource was not used.
    UseLibrary(Fixture("spacing"));
    // The two failures leave by different paths. When locking fails the resource is already loaded
    // and still has to be freed, which the count in TearDown checks.
    for (FaultInjector* faults : {&ResLoadFaults(), &ResLockFaults()}) {
        SCOPED_TRACE(faults == &ResLoadFaults() ? "load fails" : "lock fails");
        faults->Arm(1, FaultRepeat::FromThenOn);
        ExpectDefault(kBuiltInSpacing, MeasureSystem::Inch, 720);
        // A result above zero shows that the fault was really reached; without this the case could
        // pass with the failing call never made.
        EXPECT_GT(faults->Disarm(), 0);
    }
}

TEST_F(DefaultParaSpecTest, LanguageComesFromTheSettingWithFourValuesFolded)
{
    // Without modules the spacing is the built-in set, so language is the one thing that varies
    // here.
    SetResourceModules(kNullHandle, kNullHandle);
    struct Case {
        std::uint8_t setting;
        std::uint8_t stored;
    };
    // Settings 0x24 to 0x27 are stored as 0x01. Their neighbours 0x23 and 0x28 are kept, which
    // fixes both ends of the folded range, and 0xFF passes through unchanged.
    const Case cases[] = {
        {0x00, 0x00}, {0x01, 0x01}, {0x23, 0x23}, {0x24, 0x01}, {0x25, 0x01},
        {0x26, 0x01}, {0x27, 0x01}, {0x28, 0x28}, {0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.setting));
        ParaSpec spec;
        InitDefaultParaSpec(spec, c.setting, MeasureSystem::Inch);
        EXPECT_EQ(spec.language, c.stored);
        // Comparing the whole record makes sure that the language setting affects no other byte.
        const auto expected = DefaultParaBytes(kBuiltInSpacing, 720, c.stored);
        EXPECT_EQ(std::memcmp(&spec, expected.data(), expected.size()), 0);
    }
}

TEST(DefaultTabSpec, ClearingLeavesNoStops)
{
    TabSpec spec;
    // The fill leaves a count of 171, which GetTabStops would cut to 40, so an empty result below
    // means that the count was really cleared.
    std::memset(&spec, 0xAB, sizeof spec);
    ClearTabSpec(spec);
    const std::array<std::uint8_t, kTabSpecSize> zero{};
    // All 164 bytes must be zero, unused stops included: SameSpecBody compares those too, so
    // leftovers would make two empty tab records differ.
    EXPECT_EQ(std::memcmp(&spec, zero.data(), zero.size()), 0);
    EXPECT_TRUE(GetTabStops(spec).empty());
}

}  // namespace
}  // namespace lc
