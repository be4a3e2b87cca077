/*
 * Tests the options a frame keeps inside its SEGMENT record: byte and word accessors, insets,
 * applying, merging and reading a FRAMEOPTS, filling one from a DEFAULTSREC, making an empty
 * frame, and the rules for what may become frame content. A test builds a record in memory with
 * ZeroSegment or EmptyFrame, calls the function and checks raw bytes as well as getter results, so
 * a getter and setter that agree on a wrong offset still fail. In many fields 255 means mixed, a
 * value that leaves the target alone. The content tests also register service doubles and
 * unregister them before they finish.
 */
#include "store/FrameOptions.h"

#include "store/DefaultsRecord.h"
#include "store/Segment.h"
#include "store/services/StoryServices.h"
#include "store/tests/ServiceDoubles.h"
#include "store/tests/TestRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Clears the whole record, padding included, before setting the kind, because the tests compare
// records with memcmp and byte by byte. The frame flags stay 0, so the result does not count as a
// frame even when its kind could be one.
SEGMENT ZeroSegment(std::uint8_t kind)
{
    SEGMENT seg;
    std::memset(&seg, 0, sizeof seg);
    SetSegKind(&seg, kind);
    return seg;
}

// The content key -1 means that the frame holds nothing; the 0 left by clearing would not say so.
// The flags are assigned and not or-ed, so kFrameRefit starts off and a test can tell whether a
// setter raised it.
SEGMENT EmptyFrame(std::uint8_t kind)
{
    SEGMENT seg = ZeroSegment(kind);
    seg.frameFlags = kFrameIsFrame;
    seg.contentKey = -1;
    seg.frameKey = -1;
    return seg;
}

// Offsets count from the start of the record, not from kindBytes, so they can be compared directly
// with the offsets in the tables below.
std::uint8_t ByteAt(const SEGMENT& seg, std::size_t at)
{
    return reinterpret_cast<const std::uint8_t*>(&seg)[at];
}

// Puts the low byte first: bytes 0x34 and 0x12 give 0x1234. Going through single bytes means that
// the offset need not be aligned. The result is unsigned, so a caller after a signed inset casts
// it back.
std::uint16_t WordAt(const SEGMENT& seg, std::size_t at)
{
    return static_cast<std::uint16_t>(ByteAt(seg, at) | ByteAt(seg, at + 1) << 8);
}

// Setters raise this bit when a change calls for the content to be fitted again, so the tests read
// it as the sign that something really changed.
bool Refits(const SEGMENT& seg)
{
    return (seg.frameFlags & kFrameRefit) != 0;
}

// Every byte other than those in [from, from + size) and the frame flags is as before.
void ExpectOnlyChanged(const SEGMENT& before, const SEGMENT& after, std::size_t from,
                       std::size_t size)
{
    // Bytes 218 and 219 hold the frame flags and are skipped because a setter may raise
    // kFrameRefit there. With from 70 and size 8, bytes 70 to 77 are skipped as well. Tests that
    // care about the flags check them with Refits.
    for (std::size_t i = 0; i < sizeof(SEGMENT); ++i) {
        if ((i >= from && i < from + size) || i == 218 || i == 219)
            continue;
        EXPECT_EQ(ByteAt(before, i), ByteAt(after, i)) << "byte " << i;
    }
}

// ---- Byte options: where each kind keeps them ------------------------------------------------

struct ByteOptionCase {
    const char* what;
    // Plain function pointers let one loop run the same checks over each getter and setter pair.
    std::uint8_t (*get)(const SEGMENT*);
    void (*set)(SEGMENT*, std::uint8_t);
    // Both offsets count from the start of the record. Ellipses share the box offset.
    std::size_t boxAt;
    std::size_t polygonAt;
    bool mixedLeaves;   // 255 leaves the byte as it is
};

// In each row the polygon offset is the box offset plus 20, for example 59 and 79. Option byte 58
// is the one row where 255 is an ordinary value that gets stored.
const ByteOptionCase kByteOptions[] = {
    {"horizontal alignment", GetFrameHAlign, SetFrameHAlign, 59, 79, true},
    {"vertical alignment", GetFrameVAlign, SetFrameVAlign, 60, 80, true},
    {"fitting", GetFrameFit, SetFrameFit, 61, 81, true},
    {"option byte 58", GetFrameOptByte58, SetFrameOptByte58, 58, 78, false},
};

TEST(FrameOptionsAccessors, ByteOptionsLandAtTheKindsOffsets)
{
    const struct {
        std::uint8_t kind;
        // A pointer to member picks the table column that holds the offset for this kind; c.*k.at
        // then reads that column from the current row.
        std::size_t ByteOptionCase::*at;
    } kinds[] = {{kSegKindBox, &ByteOptionCase::boxAt},
                 {kSegKindEllipse, &ByteOptionCase::boxAt},
                 {kSegKindPolygon, &ByteOptionCase::polygonAt}};
    for (const ByteOptionCase& c : kByteOptions) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(testing::Message() << c.what << ", kind " << int(k.kind));
            SEGMENT seg = EmptyFrame(k.kind);
            const SEGMENT before = seg;
            c.set(&seg, 2);
            EXPECT_EQ(ByteAt(seg, c.*k.at), 2);
            EXPECT_EQ(c.get(&seg), 2);
            ExpectOnlyChanged(before, seg, c.*k.at, 1);
            // The byte holds 2 at this point, so 255 tells the two behaviours apart: the three
            // mixed options still read 2, while option byte 58 reads 255.
            c.set(&seg, 255);
            EXPECT_EQ(c.get(&seg), c.mixedLeaves ? 2 : 255);
        }
    }
}

TEST(FrameOptionsAccessors, OtherKindsReadZeroAndAreNotWritten)
{
    for (const ByteOptionCase& c : kByteOptions) {
        SCOPED_TRACE(c.what);
        SEGMENT seg = ZeroSegment(kSegKindText);
        // With 0x11 in each kind byte, a getter that read the record regardless of its kind would
        // return 17 and not the expected 0.
        std::memset(seg.kindBytes, 0x11, sizeof seg.kindBytes);
        const SEGMENT before = seg;
        EXPECT_EQ(c.get(&seg), 0);
        c.set(&seg, 2);
        EXPECT_EQ(std::memcmp(&before, &seg, sizeof seg), 0);
        EXPECT_EQ(c.get(nullptr), 0);
        // There is no record to compare here; the check is that the call returns without touching
        // memory.
        c.set(nullptr, 2);
    }
}

// The refit bit follows a real change, not a call. Writing 1 over 0 raises it for a box, but
// writing 0 over 0 or passing 255 does not. A polygon does not raise it even when its value goes
// from 0 to 1.
TEST(FrameOptionsAccessors, VerticalAlignmentRefitsBoxesAndEllipsesOnChangeOnly)
{
    const struct {
        std::uint8_t kind;
        std::uint8_t value;
        bool refit;
    } cases[] = {
        {kSegKindBox, 1, true},      {kSegKindEllipse, 2, true}, {kSegKindBox, 0, false},
        {kSegKindBox, 255, false},   {kSegKindPolygon, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " value " << int(c.value));
        SEGMENT seg = EmptyFrame(c.kind);
        SetFrameVAlign(&seg, c.value);
        EXPECT_EQ(Refits(seg), c.refit);
    }
}

TEST(FrameOptionsAccessors, ProportionalIsAByteForBoxesAndBitZeroForPolygons)
{
    SEGMENT box = EmptyFrame(kSegKindEllipse);
    // Boxes and ellipses store the whole byte as given, so 3 reads back as 3 and is not reduced to
    // 1.
    SetFrameProportional(&box, 3);
    EXPECT_EQ(ByteAt(box, 62), 3);
    EXPECT_EQ(GetFrameProportional(&box), 3);

    SEGMENT polygon = EmptyFrame(kSegKindPolygon);
    // Only bit 0 belongs to this option in a polygon. Starting from 0xF0, setting 1 gives 0xF1,
    // 255 leaves 0xF1, and 0 gives 0xF0 again, so the upper bits survive each step.
    polygon.polygon.bitField82 = 0xF0;
    SetFrameProportional(&polygon, 1);
    EXPECT_EQ(ByteAt(polygon, 82), 0xF1);   // the other bits are kept
    EXPECT_EQ(GetFrameProportional(&polygon), 1);
    SetFrameProportional(&polygon, 255);
    EXPECT_EQ(ByteAt(polygon, 82), 0xF1);
    SetFrameProportional(&polygon, 0);
    EXPECT_EQ(ByteAt(polygon, 82), 0xF0);
    EXPECT_EQ(GetFrameProportional(&polygon), 0);

    SEGMENT line = ZeroSegment(kSegKindLine);
    SetFrameProportional(&line, 1);
    EXPECT_EQ(GetFrameProportional(&line), 0);
    EXPECT_EQ(ByteAt(line, 62), 0);
}

// These words have no mixed value: 255 is stored like any other number. Kinds without the words,
// and a null record, read as 1, where the byte options read as 0.
TEST(FrameOptionsAccessors, OptionWordsAreWrittenAsGivenAndOtherKindsReadOne)
{
    const struct {
        std::uint8_t kind;
        std::size_t word1At;
        std::size_t word2At;
    } cases[] = {{kSegKindBox, 64, 68}, {kSegKindEllipse, 64, 68}, {kSegKindPolygon, 84, 88}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SEGMENT seg = EmptyFrame(c.kind);
        SetFrameOptWord1(&seg, 0x1234);
        SetFrameOptWord2(&seg, 255);
        EXPECT_EQ(WordAt(seg, c.word1At), 0x1234);
        EXPECT_EQ(WordAt(seg, c.word2At), 255);
        EXPECT_EQ(GetFrameOptWord1(&seg), 0x1234);
        EXPECT_EQ(GetFrameOptWord2(&seg), 255);
    }
    SEGMENT text = ZeroSegment(kSegKindText);
    const SEGMENT before = text;
    SetFrameOptWord1(&text, 7);
    SetFrameOptWord2(&text, 7);
    EXPECT_EQ(std::memcmp(&before, &text, sizeof text), 0);
    EXPECT_EQ(GetFrameOptWord1(&text), 1);
    EXPECT_EQ(GetFrameOptWord2(nullptr), 1);
}

// ---- Insets -----------------------------------------------------------------------------------

TEST(FrameOptionsInsets, BoxesWriteEachInsetUnlessMixedAndRefitOnChange)
{
    // Each inset is decided on its own. Over a start of 1, 2, 3, 4 the given 255, 20, 255, 40
    // stores 1, 20, 3, 40. The refit bit rises when at least one stored value differs, so equal
    // values or four times 255 leave it off.
    const struct {
        std::int16_t given[4];
        std::int16_t stored[4];
        bool refit;
    } cases[] = {
        {{10, 20, 30, 40}, {10, 20, 30, 40}, true},
        {{255, 20, 255, 40}, {1, 20, 3, 40}, true},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, false},   // nothing differs
        {{255, 255, 255, 255}, {1, 2, 3, 4}, false},
    };
    for (std::uint8_t kind : {kSegKindBox, kSegKindEllipse}) {
        for (const auto& c : cases) {
            SEGMENT seg = EmptyFrame(kind);
            const std::int16_t start[4] = {1, 2, 3, 4};
            std::memcpy(seg.box.insets, start, sizeof start);
            SetFrameInsets(&seg, c.given);
            std::int16_t got[4];
            GetFrameInsets(&seg, got);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(got[i], c.stored[i]) << "kind " << int(kind) << " inset " << i;
            // The fourth inset lies at 50 + 2 * 3 = 56. Checking the raw word as well ties the
            // getter to the record layout.
            EXPECT_EQ(WordAt(seg, 50 + 2 * 3), static_cast<std::uint16_t>(c.stored[3]));
            EXPECT_EQ(Refits(seg), c.refit);
        }
    }
}

TEST(FrameOptionsInsets, PolygonsWriteAllFourOnlyWhenTheTopInsetChanges)
{
    // In a polygon insets[1], the top one, decides for all four. Changing it from 2 to 20 copies
    // the whole array, 255 values included. Giving 2 again, or 255, copies nothing, although the
    // other three differ from what is stored.
    const struct {
        std::int16_t given[4];
        std::int16_t stored[4];
        bool refit;
    } cases[] = {
        {{9, 20, 9, 9}, {9, 20, 9, 9}, true},
        {{255, 20, 255, 255}, {255, 20, 255, 255}, true},   // all four, 255 or not
        {{9, 2, 9, 9}, {1, 2, 3, 4}, false},                // top unchanged
        {{9, 255, 9, 9}, {1, 2, 3, 4}, false},              // top mixed
    };
    for (const auto& c : cases) {
        SEGMENT seg = EmptyFrame(kSegKindPolygon);
        const std::int16_t start[4] = {1, 2, 3, 4};
        std::memcpy(seg.polygon.insets, start, sizeof start);
        const SEGMENT before = seg;
        SetFrameInsets(&seg, c.given);
        // Reads the words at 70, 72, 74 and 76 directly, so the check does not depend on
        // GetFrameInsets.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(static_cast<std::int16_t>(WordAt(seg, 70 + 2 * i)), c.stored[i]) << i;
        EXPECT_EQ(Refits(seg), c.refit);
        ExpectOnlyChanged(before, seg, 70, 8);
    }
}

TEST(FrameOptionsInsets, OtherKindsReadZero)
{
    SEGMENT seg = ZeroSegment(kSegKindImage);
    std::memset(seg.kindBytes, 0x22, sizeof seg.kindBytes);
    const SEGMENT before = seg;
    const std::int16_t given[4] = {5, 6, 7, 8};
    SetFrameInsets(&seg, given);
    EXPECT_EQ(std::memcmp(&before, &seg, sizeof seg), 0);
    // Starting from -1 shows that the getter writes zeros for a kind without insets and does not
    // just leave the array as it was.
    std::int16_t got[4] = {-1, -1, -1, -1};
    GetFrameInsets(&seg, got);
    for (std::int16_t v : got)
        EXPECT_EQ(v, 0);
}

// ---- ApplyFrameOpts and MergeFrameOpts ---------------------------------------------------------

FRAMEOPTS AllMixed()
{
    // The mixed marker is the number 255 in the wider fields too, not a pattern of all ones:
    // strokeWeight holds 255 and not 0xFFFFFFFF. Clearing first gives a defined value to whatever
    // is not set below.
    FRAMEOPTS opts;
    std::memset(&opts, 0, sizeof opts);
    opts.stroke32 = opts.stroke33 = opts.fill = opts.corner = 255;
    opts.strokeWeight = 255;
    opts.attr40 = opts.attr42 = opts.attr44 = 255;
    for (std::int16_t& v : opts.insets)
        v = 255;
    opts.hAlign = opts.vAlign = opts.fitting = opts.proportional = 255;
    opts.option58 = 255;
    opts.optionWord1 = opts.optionWord2 = 255;
    return opts;
}

TEST(FrameOptionsApply, MixedFieldsLeaveTheFrameButTheOptionByteAndWordsAreWritten)
{
    for (std::uint8_t kind : {kSegKindBox, kSegKindPolygon}) {
        SCOPED_TRACE(int(kind));
        SEGMENT seg = EmptyFrame(kind);
        // A non-zero fill makes a stray write of zeros show up in the byte comparison at the end.
        std::memset(seg.kindBytes, 0x33, sizeof seg.kindBytes);
        const SEGMENT before = seg;
        const FRAMEOPTS opts = AllMixed();
        ASSERT_EQ(ApplyFrameOpts(&opts, &seg), lc::kNoErr);
        EXPECT_EQ(GetFrameOptByte58(&seg), 255);
        EXPECT_EQ(GetFrameOptWord1(&seg), 255);
        EXPECT_EQ(GetFrameOptWord2(&seg), 255);
        // Writing the option byte and the two words does not ask for a refit, even though their
        // values have changed from the fill.
        EXPECT_FALSE(Refits(seg));
        const std::size_t option58 = kind == kSegKindPolygon ? 78 : 58;
        const std::size_t word1 = kind == kSegKindPolygon ? 84 : 64;
        const std::size_t word2 = kind == kSegKindPolygon ? 88 : 68;
        // Five bytes may differ: the option byte and two for each word. The frame flags are
        // compared here too, unlike in ExpectOnlyChanged.
        for (std::size_t i = 0; i < sizeof seg; ++i) {
            if (i == option58 || i == word1 || i == word1 + 1 || i == word2 || i == word2 + 1)
                continue;
            EXPECT_EQ(ByteAt(seg, i), ByteAt(before, i)) << "byte " << i;
        }
    }
}

TEST(FrameOptionsApply, WritesEveryGivenField)
{
    FRAMEOPTS opts;
    std::memset(&opts, 0, sizeof opts);
    opts.stroke32 = 1;
    opts.stroke33 = 2;
    // Four different bytes, so that the comparison below shows a wrong byte order as well as a
    // wrong offset.
    opts.strokeWeight = 0x01020304;
    opts.fill = 3;
    opts.corner = 4;
    opts.attr40 = 0x0506;
    opts.attr42 = 0x0708;
    opts.attr44 = 0x090A;
    const std::int16_t insets[4] = {100, 200, 300, 400};
    std::memcpy(opts.insets, insets, sizeof insets);
    opts.hAlign = 1;
    opts.vAlign = 2;
    opts.fitting = 2;
    opts.proportional = 1;

    SEGMENT box = EmptyFrame(kSegKindBox);
    ASSERT_EQ(ApplyFrameOpts(&opts, &box), lc::kNoErr);
    const std::vector<std::uint8_t> head(reinterpret_cast<const std::uint8_t*>(&box) + 32,
                                         reinterpret_cast<const std::uint8_t*>(&box) + 46);
    // Bytes 32 to 45 in order: the two stroke bytes 1 and 2, the weight 0x01020304 low byte first
    // as 4, 3, 2, 1, fill 3, corner 4, then attr40, attr42 and attr44, each low byte first, such
    // as 0x0506 as 6, 5.
    const std::vector<std::uint8_t> expected{1, 2, 4, 3, 2, 1, 3, 4, 6, 5, 8, 7, 0x0A, 9};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(WordAt(box, 56), 400);
    EXPECT_EQ(ByteAt(box, 59), 1);
    EXPECT_EQ(ByteAt(box, 60), 2);
    EXPECT_EQ(ByteAt(box, 61), 2);
    EXPECT_EQ(ByteAt(box, 62), 1);
    EXPECT_TRUE(Refits(box));

    // A polygon keeps its reserved byte 39.
    SEGMENT polygon = EmptyFrame(kSegKindPolygon);
    polygon.polygon.reserved39 = 0x77;
    ASSERT_EQ(ApplyFrameOpts(&opts, &polygon), lc::kNoErr);
    EXPECT_EQ(ByteAt(polygon, 39), 0x77);
    EXPECT_EQ(ByteAt(polygon, 38), 3);
    // Byte 72 is the polygon's top inset. It goes from 0 to 200, and that change is what lets the
    // polygon take the four insets.
    EXPECT_EQ(WordAt(polygon, 70 + 2), 200);
    EXPECT_EQ(ByteAt(polygon, 82) & 1, 1);
}

TEST(FrameOptionsApply, RefusesWhatIsNotAFrame)
{
    const FRAMEOPTS opts = AllMixed();
    // Being a frame takes both a suitable kind and the frame bit. This box has the kind without
    // the bit; the text record below has the bit without the kind. Both are refused.
    SEGMENT plainBox = ZeroSegment(kSegKindBox);
    SEGMENT text = ZeroSegment(kSegKindText);
    text.frameFlags = kFrameIsFrame;
    const SEGMENT before = plainBox;
    EXPECT_EQ(ApplyFrameOpts(&opts, &plainBox), lc::kErrRefused);
    EXPECT_EQ(std::memcmp(&before, &plainBox, sizeof plainBox), 0);
    EXPECT_EQ(ApplyFrameOpts(&opts, &text), lc::kErrRefused);
    EXPECT_EQ(ApplyFrameOpts(nullptr, &text), lc::kErrRefused);
    EXPECT_EQ(ApplyFrameOpts(&opts, nullptr), lc::kErrRefused);
}

TEST(FrameOptionsMerge, DifferingFieldsBecomeMixedExceptTheOptionByteAndWords)
{
    FRAMEOPTS first;
    std::memset(&first, 0, sizeof first);
    first.stroke32 = 1;
    first.strokeWeight = 1000;
    first.attr42 = 7;
    const std::int16_t insets[4] = {10, 20, 30, 40};
    std::memcpy(first.insets, insets, sizeof insets);
    first.option58 = 5;
    first.hAlign = 1;
    first.proportional = 1;
    first.optionWord1 = 11;
    first.optionWord2 = 12;

    // Starting as a copy means that just the seven fields changed below differ, so the other
    // fields must come through the merge untouched.
    FRAMEOPTS second = first;
    second.strokeWeight = 2000;
    second.attr42 = 8;
    second.insets[2] = 31;
    second.option58 = 6;
    second.vAlign = 2;
    second.optionWord1 = 21;
    second.optionWord2 = 22;

    FRAMEOPTS merged = first;
    MergeFrameOpts(&merged, &second);
    EXPECT_EQ(merged.stroke32, 1);
    // Values 1000 and 2000 differ, so the merged weight becomes the mixed marker 255. Applied
    // later, such a field leaves each frame its own weight.
    EXPECT_EQ(merged.strokeWeight, 255u);
    EXPECT_EQ(merged.attr42, 255);
    // Insets merge one by one: the third differs, 30 against 31, and turns mixed while the first
    // keeps 10.
    EXPECT_EQ(merged.insets[0], 10);
    EXPECT_EQ(merged.insets[2], 255);
    EXPECT_EQ(merged.hAlign, 1);
    EXPECT_EQ(merged.vAlign, 255);
    EXPECT_EQ(merged.proportional, 1);
    // The option byte and words have no mixed value to fall back on, so the first record's values
    // stay: 5 and not 6, 11 and not 21.
    EXPECT_EQ(merged.option58, 5);
    EXPECT_EQ(merged.optionWord1, 11);
    EXPECT_EQ(merged.optionWord2, 12);
}

// ---- Defaults and empty frames -----------------------------------------------------------------

DEFAULTSREC ZeroDefaults()
{
    DEFAULTSREC d;
    std::memset(&d, 0, sizeof d);
    return d;
}

TEST(FrameOptionsDefaults, InitTakesTheNewObjectDefaults)
{
    DEFAULTSREC d = ZeroDefaults();
    d.lineStyle = 4;
    d.fillStyle = 9;   // not a frame option
    d.lineWeight = 0x00012345;
    d.fillMode = 2;
    d.lineColor = 3;
    d.lineTint = 80;
    d.columnCount = 2;
    d.columnGutter = 240;
    d.frameHAlign = 2;   // the frame defaults are not the options' defaults
    // Starting with 255 in the fields shows that the checked ones are really filled in, zeros
    // included.
    FRAMEOPTS opts = AllMixed();
    InitFrameOptsFromDefaults(&d, &opts);
    EXPECT_EQ(opts.stroke32, 4);
    EXPECT_EQ(opts.stroke33, 0);
    EXPECT_EQ(opts.strokeWeight, 0x00012345u);
    EXPECT_EQ(opts.fill, 2);
    EXPECT_EQ(opts.attr40, 3);
    EXPECT_EQ(opts.attr44, 80);
    EXPECT_EQ(opts.insets[1], 0);
    EXPECT_EQ(opts.hAlign, 0);
    EXPECT_EQ(opts.vAlign, 0);
    EXPECT_EQ(opts.fitting, 0);
    // This is 1 although the defaults record holds 0 for frameProportional, so it is not copied
    // from there.
    EXPECT_EQ(opts.proportional, 1);
    // The two option words come from the column count and the column gutter.
    EXPECT_EQ(opts.optionWord1, 2);
    EXPECT_EQ(opts.optionWord2, 240);
}

TEST(FrameOptionsEmptyFrame, MakesAnEmptyFrameAndKeepsWhatTheDefaultsLeaveMixed)
{
    DEFAULTSREC d = ZeroDefaults();
    // Only the top inset is given. A box then changes that one alone, while a polygon takes the
    // whole array because its top inset changes.
    const std::int16_t insets[4] = {255, 144, 255, 255};
    std::memcpy(d.frameInsets, insets, sizeof insets);
    d.frameHAlign = 255;
    d.frameVAlign = 1;
    d.frameFitting = 2;
    d.frameProportional = 1;

    SEGMENT box = ZeroSegment(kSegKindBox);
    const std::int16_t start[4] = {7, 7, 7, 7};
    std::memcpy(box.box.insets, start, sizeof start);
    box.box.hAlign = 2;
    // Old keys and links are planted so that the test can see them removed; a record cleared to 0
    // would prove less.
    box.contentKey = 99;
    box.frameKey = 98;
    box.box.prevLink = SEGREF{{3, 4, 5}, 6};
    box.box.nextLink = SEGREF{{3, 4, 5}, 7};
    ASSERT_EQ(MakeEmptyFrame(&box, &d), lc::kNoErr);
    std::int16_t got[4];
    GetFrameInsets(&box, got);
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[1], 144);
    EXPECT_EQ(got[2], 7);
    EXPECT_EQ(got[3], 7);
    // The refit bit is raised because the defaults change stored values: the top inset goes from 7
    // to 144 and the vertical alignment from 0 to 1.
    EXPECT_EQ(box.frameFlags, kFrameIsFrame | kFrameRefit);
    EXPECT_EQ(V(box.contentKey), -1);
    EXPECT_EQ(V(box.frameKey), -1);
    EXPECT_EQ(GetFrameHAlign(&box), 2);
    EXPECT_EQ(GetFrameVAlign(&box), 1);
    EXPECT_EQ(GetFrameFit(&box), 2);
    EXPECT_EQ(GetFrameProportional(&box), 1);
    SEGREF link;
    // Without a link the function returns false but still fills in the reference, with list id -1.
    // The last argument chooses between the previous link (false) and the next one (true).
    EXPECT_FALSE(GetFrameLinkRef(&box, &link, false));
    EXPECT_EQ(V(link.pos.listId), -1);
    EXPECT_FALSE(GetFrameLinkRef(&box, &link, true));

    SEGMENT polygon = ZeroSegment(kSegKindPolygon);
    polygon.polygon.nextLink = SEGREF{{3, 4, 5}, 7};
    ASSERT_EQ(MakeEmptyFrame(&polygon, &d), lc::kNoErr);
    EXPECT_EQ(WordAt(polygon, 70 + 2), 144);
    EXPECT_EQ(WordAt(polygon, 70), 255);   // a polygon takes all four with the top one
    EXPECT_FALSE(GetFrameLinkRef(&polygon, &link, true));
    EXPECT_TRUE(IsFrame(&polygon));

    // A line cannot become a frame. It must be refused before anything is written, hence the
    // comparison of the whole record.
    SEGMENT line = ZeroSegment(kSegKindLine);
    const SEGMENT before = line;
    EXPECT_EQ(MakeEmptyFrame(&line, &d), lc::kErrRefused);
    EXPECT_EQ(std::memcmp(&before, &line, sizeof line), 0);
    EXPECT_EQ(MakeEmptyFrame(&box, nullptr), lc::kErrRefused);
}

TEST(FrameOptionsEmptyFrame, InteriorUsesFourInsetsOnlyForSquareBoxes)
{
    // With bounds 100, 200, 1000, 2000 and insets 10, 20, 30, 40, a square box gives 110, 220,
    // 1000 - 30 = 970 and 2000 - 40 = 1960. The other shapes use the top inset 20 on each side:
    // 120, 220, 980, 1980.
    const struct {
        std::uint8_t kind;
        std::uint8_t corner;
        ShortRect interior;
    } cases[] = {
        {kSegKindBox, 0, MakeRect(110, 220, 970, 1960)},
        {kSegKindBox, 2, MakeRect(120, 220, 980, 1980)},   // rounded: the top inset all round
        {kSegKindEllipse, 0, MakeRect(120, 220, 980, 1980)},
        {kSegKindPolygon, 0, MakeRect(120, 220, 980, 1980)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " corner " << int(c.corner));
        SEGMENT seg = EmptyFrame(c.kind);
        seg.bounds = MakeRect(100, 200, 1000, 2000);
        const std::int16_t insets[4] = {10, 20, 30, 40};
        if (c.kind == kSegKindPolygon)
            std::memcpy(seg.polygon.insets, insets, sizeof insets);
        else
            std::memcpy(seg.box.insets, insets, sizeof insets);
        // Byte 39 is the corner in a box but reserved in a polygon, so the polygon case gets 0
        // there.
        seg.box.corner = c.kind == kSegKindPolygon ? 0 : c.corner;
        ShortRect out = MakeRect(0, 0, 0, 0);
        ASSERT_TRUE(GetEmptyFrameInterior(&seg, &out));
        EXPECT_EQ(out.left, c.interior.left);
        EXPECT_EQ(out.top, c.interior.top);
        EXPECT_EQ(out.right, c.interior.right);
        EXPECT_EQ(out.bottom, c.interior.bottom);
    }
}

TEST(FrameOptionsEmptyFrame, NoInteriorForFullPlainOrTransformedFrames)
{
    // Each of the four records fails one condition: a content is present, the frame bit is
    // missing, a transform is stored, or the transform is implicit.
    SEGMENT full = EmptyFrame(kSegKindBox);
    full.contentKey = 12;
    SEGMENT plain = ZeroSegment(kSegKindBox);
    plain.contentKey = -1;
    SEGMENT turned = EmptyFrame(kSegKindBox);
    turned.transformRef = 5;
    SEGMENT implicit = EmptyFrame(kSegKindEllipse);
    implicit.transformRef = kImplicitTransform;
    for (const SEGMENT* seg : {&full, &plain, &turned, &implicit}) {
        // The preset rectangle shows that a refusal leaves the output alone: left must still be 1.
        ShortRect out = MakeRect(1, 2, 3, 4);
        EXPECT_FALSE(GetEmptyFrameInterior(seg, &out));
        EXPECT_EQ(out.left, 1);
    }
    ShortRect out;
    EXPECT_FALSE(GetEmptyFrameInterior(nullptr, &out));
    EXPECT_FALSE(GetEmptyFrameInterior(&full, nullptr));
}

// ---- Frame content ------------------------------------------------------------------------------

TEST(FrameOptionsContent, CanBeFrameContentAnswersTheFirstRuleThatRefuses)
{
    // Each case also breaks every later rule, so a rule checked out of order shows.
    const struct {
        const char* what;
        std::uint16_t flags;
        std::uint16_t flags2;
        std::int32_t mask;
        // The result is the alert number of the first rule that refuses, or 0 when the segment may
        // be used as content.
        std::int16_t alert;
    } cases[] = {
        {"deleted", kSegDeleted | kSegCounterpart | kSegNoFraming | kSegKindBox,
         kSeg2GroupMember, 5, 7409},
        {"counterpart", kSegCounterpart | kSegNoFraming | kSegKindLine, kSeg2GroupMember, 5,
         7410},
        {"refused as content", kSegNoFraming | kSegKindLine, kSeg2NotContent | kSeg2GroupMember,
         5, 7410},
        {"never framed", kSegNoFraming | kSegKindEllipse, kSeg2GroupMember, 5, 7411},
        {"group member", kSegKindPolygon, kSeg2GroupMember, 5, 7412},
        {"line", kSegKindLine, 0, 5, 7413},
        {"box", kSegKindBox, 0, 5, 7413},
        {"masked", kSegKindImage, 0, 5, 7414},
        {"text block of a story of one block", kSegKindText, 0, 0, 0},
        {"image", kSegKindImage | kSegSelected, 0, 0, 0},
    };
    servicetest::RegisterQuietServices();   // every story has one block
    for (const auto& c : cases) {
        SEGMENT seg = ZeroSegment(0);
        // The flags word carries the kind as well, so assigning it whole replaces the kind 0 given
        // above.
        seg.flags = c.flags;
        seg.flags2 = c.flags2;
        seg.maskKey = c.mask;
        EXPECT_EQ(CanBeFrameContent(&seg), c.alert) << c.what;
    }
    // A null segment has an alert number of its own, different from those in the table.
    EXPECT_EQ(CanBeFrameContent(nullptr), 7482);
    UnregisterAllServices();
}

TEST(FrameOptionsContent, ATextBlockOfAStoryOfSeveralBlocksIsRefusedLast)
{
    // A lambda without captures converts to a plain function pointer, and it can still read a
    // static local. The value is set again on the next line so that a repeated run of the test
    // starts from 2.
    static std::int32_t blocks;
    blocks = 2;
    servicetest::RegisterQuietServices();
    // Registered after the quiet services, so this block count takes the place of theirs.
    StoryServices stories = servicetest::QuietStories();
    stories.storyBlockCount = [](HSTORE, std::int32_t) { return blocks; };
    ASSERT_EQ(RegisterServices(stories), lc::kNoErr);
    SEGMENT text = ZeroSegment(kSegKindText);
    EXPECT_EQ(CanBeFrameContent(&text), kAlertContentSharedStory);
    EXPECT_TRUE(StoryHasManyBlocks(&text));
    text.maskKey = 3;
    EXPECT_EQ(CanBeFrameContent(&text), kAlertContentMasked);   // an earlier rule first
    text.maskKey = 0;
    // Changing the count alone turns the refusal into acceptance, which shows that the answer is
    // asked for on each call and not remembered.
    blocks = 1;
    EXPECT_EQ(CanBeFrameContent(&text), 0);
    // Without the story code a block that may be one of several is refused.
    UnregisterAllServices();
    EXPECT_EQ(CanBeFrameContent(&text), kAlertContentSharedStory);
    // An image has no story, so it is accepted even with the services unregistered.
    SEGMENT image = ZeroSegment(kSegKindImage);
    EXPECT_EQ(CanBeFrameContent(&image), 0);
    EXPECT_FALSE(StoryHasManyBlocks(&image));
}

TEST(FrameOptionsContent, ReadingAFramesOptionsGivesEveryField)
{
    SEGMENT box = EmptyFrame(kSegKindBox);
    box.box.stroke32 = 1;
    box.box.stroke33 = 2;
    box.box.strokeWeight = 300;
    box.box.fill = 4;
    box.box.corner = 5;
    box.box.attr40 = 6;
    box.box.attr42 = 7;
    box.box.attr44 = 8;
    const std::int16_t insets[4] = {9, 10, 11, 12};
    std::memcpy(box.box.insets, insets, sizeof insets);
    box.box.frameOption58 = 13;
    box.box.hAlign = 2;
    box.box.vAlign = 1;
    box.box.fitting = 2;
    box.box.frameOption62 = 1;
    box.box.frameOptionWord64 = 14;
    box.box.frameOptionWord68 = 15;
    FRAMEOPTS opts;
    // Fields that ReadFrameOpts failed to fill would stay 0, and applying them further down would
    // then change the copy.
    std::memset(&opts, 0, sizeof opts);
    ASSERT_TRUE(ReadFrameOpts(&box, &opts));
    EXPECT_EQ(opts.stroke32, 1);
    EXPECT_EQ(opts.stroke33, 2);
    EXPECT_EQ(opts.strokeWeight, 300u);
    EXPECT_EQ(opts.fill, 4);
    EXPECT_EQ(opts.corner, 5);
    EXPECT_EQ(opts.attr42, 7);
    EXPECT_EQ(opts.insets[3], 12);
    EXPECT_EQ(opts.option58, 13);
    EXPECT_EQ(opts.hAlign, 2);
    EXPECT_EQ(opts.vAlign, 1);
    EXPECT_EQ(opts.fitting, 2);
    EXPECT_EQ(opts.optionWord1, 14);
    EXPECT_EQ(opts.optionWord2, 15);
    EXPECT_EQ(opts.proportional, 1);
    // Applying what was read changes nothing.
    SEGMENT copy = box;
    // This also covers fields not checked one by one above, such as attr40, attr44 and the first
    // three insets. Since the flags are compared too, applying equal values must not raise the
    // refit bit.
    ASSERT_EQ(ApplyFrameOpts(&opts, &copy), lc::kNoErr);
    EXPECT_EQ(std::memcmp(&box, &copy, sizeof box), 0);
    // A polygon has no corner byte; what is not a frame is not read.
    SEGMENT polygon = EmptyFrame(kSegKindPolygon);
    // Puts 99 where a box has its corner. The options still hold corner 5 from the box, so reading
    // 0 next shows that the field is set and not skipped.
    polygon.kindBytes[39 - kSegKindPartOffset] = 99;
    ASSERT_TRUE(ReadFrameOpts(&polygon, &opts));
    EXPECT_EQ(opts.corner, 0);
    SEGMENT plain = ZeroSegment(kSegKindBox);
    // The marker 77 shows that a refused read leaves the caller's options as they were.
    opts.hAlign = 77;
    EXPECT_FALSE(ReadFrameOpts(&plain, &opts));
    EXPECT_EQ(opts.hAlign, 77);
}

}  // namespace
