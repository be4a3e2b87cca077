/*
 * Handles text whose characters take one or two bytes: finds character boundaries, tells kinds,
 * converts widths and decides where lines may break. Which bytes lead a pair depends on the
 * script, given by the caller, the current setting or a font's charset. Line breaking takes two
 * steps: ClassifyChar packs a class and the code into one number, then CanBreakBetween looks two
 * such numbers up in a table. The second step also reads the scripts that the last two
 * ClassifyChar calls left in the shared state, so the first character must be classified just
 * before the second.
 */
#include "foundation/DoubleByte.h"

#include "foundation/Scripts.h"
#include "platform/memory/Memory.h"
#include "platform/win/Fonts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>

namespace lc {
namespace {

// ---- state -------------------------------------------------------------------------------

constexpr std::int16_t kNoFontCached = -2;

// One instance serves the whole program. The defaults matter, because ResetDoubleByteState goes
// back to them by assigning a fresh object.
struct DoubleByteState {
    std::int16_t lastByteKindScript = -1;
    // cachedFontScript means something only while this holds a real font id. The empty mark is -2
    // because GetFontCodePage already gives -1 a meaning of its own, so no font may use -2 as its
    // id.
    std::int16_t cachedFontId = kNoFontCached;
    std::int16_t cachedFontScript = 0;
    FontCharsetLookup fontLookup = nullptr;
    std::int16_t classifiedScripts[2] = {-1, -1};   // newest, the one before
    std::uint8_t remap[4] = {33, 33, 33, 33};      // classes 44-47
};

// The object is built on the first call, so its use does not depend on the order in which static
// objects are set up.
DoubleByteState& State()
{
    static DoubleByteState state;
    return state;
}

// ---- class tables ------------------------------------------------------------------------

// The class bytes of one range of double-byte codes: bits 0-5 the class, bit 6 = class 39
// under kClassifyStops, bit 7 = left unclassified under kClassifyNoBit7.
struct ClassRange {
    // Both ends are inclusive, and the byte for code c is bytes[c - first]. The span owns nothing,
    // so the array behind it must have static storage.
    std::uint16_t first;
    std::uint16_t last;
    std::span<const std::uint8_t> bytes;
};

// Ties the bounds to the length of the array at compile time. 0x8140 to 0x8149 needs 10 bytes, for
// example; a missing or extra byte stops the build instead of shifting the classes of the codes
// after it.
template <std::uint16_t First, std::uint16_t Last, std::size_t N>
constexpr ClassRange Range(const std::array<std::uint8_t, N>& bytes)
{
    static_assert(Last >= First && N == Last - First + 1u, "one class byte per code");
    return ClassRange{First, Last, bytes};
}

// Script 1 (code page 932).
constexpr std::array<std::uint8_t, 16> kJ00A1{0x27, 0x22, 0x23, 0x23, 0x26, 0x21, 0x24, 0x24,
                                              0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24, 0x24};
constexpr std::array<std::uint8_t, 2> kJ00DE{0x24, 0x24};
// Code 0x8141 has 0x63, which is 0x40 + 0x23: class 35 normally and class 39 under kClassifyStops.
// Code 0x8143 has 0xE3, the same with bit 7 added, so kClassifyNoBit7 leaves it unclassified.
constexpr std::array<std::uint8_t, 10> kJ8140{0x2B, 0x63, 0x27, 0xE3, 0xA7,
                                              0x26, 0xA6, 0xA6, 0x25, 0x25};
constexpr std::array<std::uint8_t, 19> kJ8152{0x24, 0x24, 0x24, 0x24, 0x21, 0x21, 0x24,
                                              0x21, 0x21, 0x24, 0x28, 0x26, 0x21, 0x21,
                                              0x21, 0x21, 0x21, 0x28, 0x28};
// The first four codes carry bit 7 and the rest do not. Under kClassifyNoBit7 those four become
// class 33 and stay so, because RefineIdeographClass has no bracket lists for script 1.
constexpr std::array<std::uint8_t, 22> kJ8165{0xA2, 0xA3, 0xA2, 0xA3, 0x22, 0x23, 0x22, 0x23,
                                              0x22, 0x23, 0x22, 0x23, 0x22, 0x23, 0x22, 0x23,
                                              0x22, 0x23, 0x22, 0x23, 0x22, 0x23};
constexpr std::array<std::uint8_t, 9> kJ818B{0x2A, 0x2A, 0x2A, 0x2A, 0x29,
                                             0x29, 0x2A, 0x29, 0x2A};
// Small letters, class 36, alternate with full-size ones, class 33. The hiragana at 0x829F and the
// katakana at 0x8340 start with the same pattern, so both ranges share this array.
constexpr std::array<std::uint8_t, 9> kJSmallKana9{0x24, 0x21, 0x24, 0x21, 0x24,
                                                   0x21, 0x24, 0x21, 0x24};
constexpr std::array<std::uint8_t, 5> kJSmallKana5{0x24, 0x21, 0x24, 0x21, 0x24};
constexpr std::array<std::uint8_t, 1> kJSmallKana1{0x24};
constexpr std::array<std::uint8_t, 2> kJ8395{0x24, 0x24};
// The double prime quotation marks of the vendor row 13: opening, closing.
constexpr std::array<std::uint8_t, 2> kJ8780{0x22, 0x23};
// Ranges must stay in ascending order without overlap, because ClassifyChar stops at the first
// range that starts above the code. The one-byte codes 0xA1-0xB0 and 0xDE-0xDF therefore come
// first.
constexpr std::array kJapaneseClasses{
    Range<0x00A1, 0x00B0>(kJ00A1),       Range<0x00DE, 0x00DF>(kJ00DE),
    Range<0x8140, 0x8149>(kJ8140),       Range<0x8152, 0x8164>(kJ8152),
    Range<0x8165, 0x817A>(kJ8165),       Range<0x818B, 0x8193>(kJ818B),
    Range<0x829F, 0x82A7>(kJSmallKana9), Range<0x82C1, 0x82C1>(kJSmallKana1),
    Range<0x82E1, 0x82E5>(kJSmallKana5), Range<0x82EC, 0x82EC>(kJSmallKana1),
    Range<0x8340, 0x8348>(kJSmallKana9), Range<0x8362, 0x8362>(kJSmallKana1),
    Range<0x8383, 0x8387>(kJSmallKana5), Range<0x838E, 0x838E>(kJSmallKana1),
    Range<0x8395, 0x8396>(kJ8395),       Range<0x8780, 0x8781>(kJ8780),
};

// Script 2 (code page 950).
constexpr std::array<std::uint8_t, 63> kT_A140{
    0x2B, 0x2D, 0x2D, 0x2D, 0x21, 0x21, 0x2F, 0x2F, 0x25, 0x25, 0x21, 0x2F, 0x2F,
    0x23, 0x23, 0x23, 0x21, 0xA6, 0xA6, 0x25, 0x25, 0x21, 0x21, 0x21, 0x21, 0x21,
    0x21, 0x21, 0x21,
    0x22, 0x23, 0x2C, 0x2D, 0x22, 0x23, 0x2C, 0x2D, 0x22, 0x23, 0x2C, 0x2D,
    0x22, 0x23, 0x2C, 0x2D, 0x22, 0x23, 0x2C, 0x2D, 0x22, 0x23, 0x2C, 0x2D,
    0x22, 0x23, 0x2C, 0x2D, 0x22, 0x23, 0x2C, 0x2D,
    0x2C, 0x2D};
constexpr std::array<std::uint8_t, 12> kT_A1A1{0x2C, 0x2D, 0x2C, 0x2D, 0xA2, 0xA3,
                                               0xA2, 0xA3, 0x2C, 0x2D, 0x2C, 0x2D};
constexpr std::array<std::uint8_t, 1> kClass33{0x21};
constexpr std::array<std::uint8_t, 24> kT_A241{0x21, 0x21, 0x29, 0x29, 0x21, 0x2A, 0x29, 0x2A,
                                               0x21, 0x2A, 0x2A, 0x21, 0x21, 0x21, 0x2A, 0x2A,
                                               0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x21};
// Classes 0x2C, 0x2D and 0x2F (44, 45 and 47) have no row in kBreakRows. CanBreakBetween passes
// them through RemapClass, so with the default remap they break like class 33.
constexpr std::array kTraditionalClasses{
    Range<0xA140, 0xA17E>(kT_A140), Range<0xA1A1, 0xA1AC>(kT_A1A1),
    Range<0xA1B2, 0xA1B2>(kClass33), Range<0xA1C0, 0xA1C0>(kClass33),
    Range<0xA241, 0xA258>(kT_A241),
};

// Script 3 (code page 949).
constexpr std::array<std::uint8_t, 30> kK_A1A0{
    0x21, 0x2B, 0x2A, 0x2A, 0x2F, 0x2F, 0x2F, 0x2F, 0x2A, 0x2F, 0x2F, 0x21, 0x21, 0x2F,
    0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3,
    0xA2, 0x2D};
constexpr std::array<std::uint8_t, 4> kK_A1C6{0x2A, 0x2A, 0x2A, 0x2A};
constexpr std::array<std::uint8_t, 3> kK_A1CB{0x2A, 0x29, 0x29};
constexpr std::array<std::uint8_t, 2> kK_A1EC{0x22, 0x23};
constexpr std::array<std::uint8_t, 2> kK_A3A1{0x25, 0x2A};
constexpr std::array<std::uint8_t, 2> kK_A3A4{0x29, 0x2A};
constexpr std::array<std::uint8_t, 3> kK_A3A7{0x2A, 0x22, 0x23};
constexpr std::array<std::uint8_t, 4> kK_A3AC{0x23, 0x2F, 0x27, 0x21};
// Class 38 with bit 7 set, so under kClassifyNoBit7 the codes 0xA3BA and 0xA3BB are treated as
// class 33. Scripts 3 and 25 share it.
constexpr std::array<std::uint8_t, 2> kSmallKanaPair{0xA6, 0xA6};
constexpr std::array<std::uint8_t, 1> kClass37{0x25};
constexpr std::array<std::uint8_t, 6> kK_A3DB{0x22, 0x29, 0x23, 0x21, 0x2F, 0x21};
constexpr std::array<std::uint8_t, 4> kK_A3FB{0x22, 0x21, 0x23, 0x2F};
constexpr std::array kKoreanClasses{
    Range<0xA1A0, 0xA1BD>(kK_A1A0), Range<0xA1C6, 0xA1C9>(kK_A1C6),
    Range<0xA1CB, 0xA1CD>(kK_A1CB), Range<0xA1EC, 0xA1ED>(kK_A1EC),
    Range<0xA3A1, 0xA3A2>(kK_A3A1), Range<0xA3A4, 0xA3A5>(kK_A3A4),
    Range<0xA3A7, 0xA3A9>(kK_A3A7), Range<0xA3AC, 0xA3AF>(kK_A3AC),
    Range<0xA3BA, 0xA3BB>(kSmallKanaPair), Range<0xA3BF, 0xA3BF>(kClass37),
    Range<0xA3DB, 0xA3E0>(kK_A3DB), Range<0xA3FB, 0xA3FE>(kK_A3FB),
};

// Script 25 (code page 936).
constexpr std::array<std::uint8_t, 31> kS_A1A1{
    0x2B, 0x23, 0x27, 0x26, 0x21, 0x21, 0x21, 0x21, 0x24, 0x21, 0x2F, 0x21, 0x2F,
    0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3,
    0xA2, 0xA3, 0xA2, 0xA3, 0xA2, 0xA3};
constexpr std::array<std::uint8_t, 1> kS_A1C3{0xA6};
constexpr std::array<std::uint8_t, 5> kS_A1E3{0x2A, 0x2A, 0x2A, 0x2A, 0x29};
constexpr std::array<std::uint8_t, 3> kS_A1E9{0x2A, 0x29, 0x2A};
constexpr std::array<std::uint8_t, 2> kS_A3A1{0x25, 0x21};
constexpr std::array<std::uint8_t, 3> kS_A3A7{0x21, 0xA2, 0xA3};
constexpr std::array<std::uint8_t, 4> kS_A3AC{0x23, 0x21, 0x27, 0x21};
constexpr std::array<std::uint8_t, 5> kS_A3DB{0xA2, 0x21, 0xA3, 0x21, 0x21};
constexpr std::array<std::uint8_t, 4> kS_A3FB{0xA2, 0x21, 0xA3, 0x21};
constexpr std::array kSimplifiedClasses{
    Range<0xA1A1, 0xA1BF>(kS_A1A1), Range<0xA1C3, 0xA1C3>(kS_A1C3),
    Range<0xA1E3, 0xA1E7>(kS_A1E3), Range<0xA1E9, 0xA1EB>(kS_A1E9),
    Range<0xA3A1, 0xA3A2>(kS_A3A1), Range<0xA3A4, 0xA3A5>(kK_A3A4),
    Range<0xA3A7, 0xA3A9>(kS_A3A7), Range<0xA3AC, 0xA3AF>(kS_A3AC),
    Range<0xA3BA, 0xA3BB>(kSmallKanaPair), Range<0xA3BF, 0xA3BF>(kClass37),
    Range<0xA3DB, 0xA3DF>(kS_A3DB), Range<0xA3E0, 0xA3E0>(kClass33),
    Range<0xA3FB, 0xA3FE>(kS_A3FB),
};

// An unknown script gets an empty table, so the search in ClassifyChar finds nothing and falls
// through to class 33.
std::span<const ClassRange> ClassTableOf(std::int16_t script)
{
    switch (script) {
    case kScriptJapanese: return kJapaneseClasses;
    case kScriptTraditionalChinese: return kTraditionalClasses;
    case kScriptKorean: return kKoreanClasses;
    case kScriptSimplifiedChinese: return kSimplifiedClasses;
    default: return {};
    }
}

// Rows of the line-break table for first classes 32-43; bit (second - 32) set = 1.
constexpr std::uint16_t Row(const char (&bits)[13])
{
    // The leftmost digit becomes bit 0, the answer for second class 32. "011000001111" gives
    // 0xF06, with bits 1, 2 and 8 to 11 set. The parameter type demands exactly 12 digits and the
    // closing null, so a row of another length does not compile.
    std::uint16_t row = 0;
    for (int i = 0; i < 12; ++i)
        if (bits[i] == '1')
            row = static_cast<std::uint16_t>(row | (1u << i));
    return row;
}
// Rows 33, 34 and 39 answer as composition's rule sets break: a line may end after an
// ideograph or a full stop (not before a mark kept off a line start), never after an opening
// bracket.
constexpr std::array<std::uint16_t, 12> kBreakRows{
    //   second 32..43
    Row("011000001111"),   // 32
    Row("111000001111"),   // 33
    Row("000000000000"),   // 34
    Row("111000001111"),   // 35
    Row("111000000111"),   // 36
    Row("111000001111"),   // 37
    Row("010000001110"),   // 38
    Row("111000001111"),   // 39
    Row("010010001110"),   // 40
    Row("000000000000"),   // 41
    Row("110010000110"),   // 42
    Row("110010001110"),   // 43
};

// Brackets that class 33 codes of 0xA141-0xA24C become, by script.
constexpr std::array<std::uint16_t, 4> kTraditionalOpening{0xA1A5, 0xA1A7, 0xA1AE, 0xA1B0};
constexpr std::array<std::uint16_t, 4> kTraditionalClosing{0xA1A6, 0xA1A8, 0xA1AF, 0xA1B1};
constexpr std::array<std::uint16_t, 41> kKoreanOpening{
    0xA141, 0xA143, 0xA145, 0xA147, 0xA149, 0xA14B, 0xA14D, 0xA14F, 0xA151, 0xA153, 0xA155,
    0xA157, 0xA159, 0xA15B, 0xA15D, 0xA15F, 0xA161, 0xA163, 0xA165, 0xA16F, 0xA170, 0xA179,
    0xA17C, 0xA181, 0xA183, 0xA196, 0xA199, 0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8,
    0xA1BA, 0xA1EC, 0xA201, 0xA203, 0xA205, 0xA207, 0xA209, 0xA20B};
constexpr std::array<std::uint16_t, 41> kKoreanClosing{
    0xA142, 0xA144, 0xA146, 0xA148, 0xA14A, 0xA14C, 0xA14E, 0xA150, 0xA152, 0xA154, 0xA156,
    0xA158, 0xA15A, 0xA15C, 0xA15E, 0xA160, 0xA162, 0xA164, 0xA166, 0xA178, 0xA17D, 0xA182,
    0xA184, 0xA197, 0xA198, 0xA19A, 0xA1A8, 0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9,
    0xA1BB, 0xA1ED, 0xA202, 0xA204, 0xA206, 0xA208, 0xA20A, 0xA20C};
// These two lists alternate through 0xA1AE-0xA1BF, the same codes that kS_A1A1 marks 0xA2 and
// 0xA3. They give the brackets their class back when kClassifyNoBit7 has left them at 33.
constexpr std::array<std::uint16_t, 9> kSimplifiedOpening{
    0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8, 0xA1BA, 0xA1BC, 0xA1BE};
constexpr std::array<std::uint16_t, 9> kSimplifiedClosing{
    0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1BF};

bool Contains(std::span<const std::uint16_t> codes, std::int32_t code)
{
    for (const std::uint16_t c : codes)
        if (c == code)
            return true;
    return false;
}

// The class a class-33 code takes from the bracket lists of its script.
std::int32_t RefineIdeographClass(std::int16_t script, std::int32_t code)
{
    // Two kinds of code arrive here as class 33: those skipped because of bit 7, and those in no
    // class range. In script 2, 0xA1AE lies between the ranges ending at 0xA1AC and starting at
    // 0xA1B2, so only the list below makes it an opening bracket.
    if (script == kScriptSimplifiedChinese) {
        // These codes lie above 0xA24C, so they must be tested before the window check, which
        // would return them as ideographs.
        if (code == 0xA3A8 || code == 0xA3DB || code == 0xA3FB)
            return kClassOpening;
        if (code == 0xA3A9 || code == 0xA3DD || code == 0xA3FD)
            return kClassClosing;
    }
    if (code < 0xA141 || code > 0xA24C)
        return kClassIdeograph;
    std::span<const std::uint16_t> opening;
    std::span<const std::uint16_t> closing;
    switch (script) {
    case kScriptTraditionalChinese: opening = kTraditionalOpening; closing = kTraditionalClosing; break;
    case kScriptKorean: opening = kKoreanOpening; closing = kKoreanClosing; break;
    case kScriptSimplifiedChinese: opening = kSimplifiedOpening; closing = kSimplifiedClosing; break;
    default: return kClassIdeograph;
    }
    if (Contains(opening, code))
        return kClassOpening;
    if (Contains(closing, code))
        return kClassClosing;
    return kClassIdeograph;
}

// Classes outside 44-47 pass through unchanged. A stored value outside 31-43 counts as an
// ideograph: with remap[0] = 34, class 44 acts as an opening bracket, and with 50 it acts as class
// 33. The value 31 is accepted although it has no row, and CanBreakBetween then allows a break.
std::int32_t RemapClass(std::int32_t cls)
{
    if (cls < 44 || cls > 47)
        return cls;
    const std::int32_t mapped = State().remap[cls - 44];
    return mapped >= 31 && mapped <= 43 ? mapped : kClassIdeograph;
}

// ---- half-width and full-width forms -----------------------------------------------------

// Full-width forms of the space and punctuation 32-126 (0 for letters and digits, which
// the arithmetic gives).
constexpr std::array<std::uint16_t, 95> kJapanesePunctuation{
    0x8140, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8166,   // ' ' .. '\''
    0x8169, 0x816A, 0x8196, 0x817B, 0x8143, 0x817C, 0x8144, 0x815E,   // '(' .. '/'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                                     // digits
    0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197,           // ':' .. '@'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x816D, 0x818F, 0x816E, 0x814F, 0x8151, 0x8165,                   // '[' .. '`'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x816F, 0x8162, 0x8170, 0x8160,                                   // '{' .. '~'
};
// Laid out by character code minus 32 like the table above, but the digits are filled in, since
// HalfToFullWidth has no arithmetic for them in this script. '^' holds 0, which callers receive as
// no full-width form.
constexpr std::array<std::uint16_t, 95> kTraditionalPunctuation{
    0xA140, 0xA154, 0xA1A8, 0xA1AD, 0xA243, 0xA248, 0xA1AE, 0xA1AC,   // ' ' .. '\''
    0xA15D, 0xA15E, 0xA1AF, 0xA1CF, 0xA141, 0xA1D0, 0xA144, 0xA1FE,   // '(' .. '/'
    0xA2AF, 0xA2B0, 0xA2B1, 0xA2B2, 0xA2B3, 0xA2B4, 0xA2B5, 0xA2B6, 0xA2B7, 0xA2B8,
    0xA147, 0xA146, 0xA1D5, 0xA1D7, 0xA1D6, 0xA148, 0xA249,           // ':' .. '@'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xA1A3, 0xA240, 0xA1A4, 0, 0xA1C4, 0xA1A5,                        // '[' .. '`'
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0xA1A1, 0xA1FD, 0xA1A2, 0xA1C2,                                   // '{' .. '~'
};

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsUpper(std::uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(std::uint8_t c) { return c >= 'a' && c <= 'z'; }

}  // namespace

// ---- bytes and characters ----------------------------------------------------------------

bool IsLeadByteOfScript(std::int16_t script, std::uint8_t byte)
{
    // A byte in these ranges may also be the second half of a pair, so a true result proves a lead
    // byte only when the position is known to start a character. In script 1 the gap 0xA0-0xDF
    // leaves room for one-byte kana.
    switch (script) {
    case kScriptJapanese:
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case kScriptTraditionalChinese:
    case kScriptKorean:
    case kScriptSimplifiedChinese:
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

// Tells whether the byte at offset stands alone, leads a pair or ends one. No length is passed, so
// the text must be readable up to and including offset.
std::int16_t GetDBCSByteKindCP(std::int16_t script, const char* text, std::int32_t offset)
{
    if (script == kScriptRoman)
        return kByteSingle;
    // Recorded before the text is checked, so a null text still changes what GetLastByteKindScript
    // returns. The Roman script returns earlier and leaves the old value.
    State().lastByteKindScript = script;
    if (!text || offset < 0)
        return kByteSingle;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::int32_t at = offset;
    // Goes back to a certain boundary: a byte that follows a non-lead byte must start a character.
    // Stepping forward from there settles the kind. In script 25, for bytes 41 B0 A1 B0 A1 and
    // offset 4, it goes back to 1, then steps to 3 and 5; passing 4 shows a trail byte. For offset
    // 3 it lands exactly on a lead byte.
    while (at > 0 && IsLeadByteOfScript(script, bytes[at - 1]))
        --at;
    while (at < offset)
        at += IsLeadByteOfScript(script, bytes[at]) ? 2 : 1;
    if (at > offset)
        return kByteTrail;
    return IsLeadByteOfScript(script, bytes[offset]) ? kByteLead : kByteSingle;
}

std::int16_t GetDBCSByteKind(const char* text, std::int32_t offset)
{
    return GetDBCSByteKindCP(GetCurCodePage(), text, offset);
}

std::int16_t GetLastByteKindScript()
{
    return State().lastByteKindScript;
}

// The result is a script number such as 1, not a code page number such as 932.
std::int16_t GetCurCodePage()
{
    return CurrentScript();
}

// Returns the start of the character that covers offset. Offsets at or below 0 give 0, and those
// at or past the end give length.
std::int32_t CharStartAt(std::int16_t script, const char* text, std::int32_t length,
                         std::int32_t offset)
{
    if (!text || length <= 0 || offset <= 0)
        return 0;
    if (offset >= length)
        return length;
    if (script == kScriptRoman)
        return offset;
    // The byte kind walk, kept inside the text: a lead byte that ends the text stands alone.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    std::int32_t at = offset;
    while (at > 0 && IsLeadByteOfScript(script, bytes[at - 1]))
        --at;
    std::int32_t start = at;
    // Remembers the last start that is not past offset. With bytes 41 B0 A1 and offset 2, the
    // starts are 1 and then 3, so the answer is 1. The test against length makes a lone lead byte
    // at the end one byte long, which keeps the walk within the text.
    while (at <= offset) {
        start = at;
        at += IsLeadByteOfScript(script, bytes[at]) && at + 1 < length ? 2 : 1;
    }
    return start;
}

// Offset must already be the start of a character, since there is no walk back here. From a trail
// byte that lies in the lead range, the step would join it to the next character.
std::int32_t NextCharOffset(std::int16_t script, const char* text, std::int32_t length,
                            std::int32_t offset)
{
    if (!text || length <= 0)
        return 0;
    if (offset >= length)
        return length;
    if (offset < 0)
        return 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    return offset + (IsLeadByteOfScript(script, bytes[offset]) && offset + 1 < length ? 2 : 1);
}

std::int32_t PrevCharOffset(std::int16_t script, const char* text, std::int32_t length,
                            std::int32_t offset)
{
    if (!text || length <= 0 || offset <= 0)
        return 0;
    if (offset > length)
        offset = length;
    // The byte before offset belongs to the previous character, so its start is the answer: with
    // bytes 41 B0 A1, offset 3 gives 1. From the middle of a pair, the result is the start of that
    // same pair.
    return CharStartAt(script, text, length, offset - 1);
}

// Copies a stored range as a null-terminated string, without some control codes and without
// splitting a pair. The two ends may come in either order and are clamped to the list. The range
// should start on a character, because the walk begins there and would take a trail byte in the
// lead range for a lead.
ErrCode GetStoredTextRange(HSTORELIST chars, std::int32_t start, std::int32_t end,
                           char* destination, std::int32_t size)
{
    if (!destination || size <= 0)
        return Fail(kErrRefused);
    // 64-bit positions let the clamping and the comparisons work on one type. A range wholly
    // outside the list ends with from not below to, skips the walk and gives an empty string.
    const auto total = static_cast<std::int64_t>(FSGetListElementCount(chars));
    const std::int64_t from = std::max<std::int64_t>(0, std::min(start, end));
    const std::int64_t to = std::min<std::int64_t>(total, std::max(start, end));
    auto* work = static_cast<std::uint8_t*>(VMAllocate(static_cast<std::uint32_t>(size)));
    if (!work) {
        destination[0] = '\0';
        return Fail(kErrTextRangeNoMemory);
    }
    const std::int16_t script = GetCurCodePage();
    // One byte is kept for the closing null.
    const std::int32_t room = size - 1;
    std::int32_t written = 0;
    ErrCode err = kNoErr;
    if (from < to) {
        std::uint8_t* at = nullptr;
        std::uint8_t* blockEnd = nullptr;
        err = FSReadElement(chars, static_cast<std::int32_t>(from), &at, &blockEnd);
        std::int64_t position = from;
        std::int16_t lead = -1;   // a lead byte whose trail is in the next block
        while (err == kNoErr && position < to && written < room) {
            // The end of a block is not the end of the list. After the move, the loop conditions
            // run again, so the new block is checked before it is read. A null pointer may mean
            // the end or a failure, and FSIterStatus tells which.
            if (at == blockEnd) {
                at = FSNextElement(chars);
                blockEnd = at ? FSGetListFields(chars)->blockEnd : nullptr;
                if (!at) {
                    err = FSIterStatus(chars);
                    break;
                }
                continue;
            }
            const std::uint8_t byte = *at++;
            ++position;
            // Tested before the control code filter, so a trail byte is copied whatever its value.
            // A pair that does not fit whole is dropped: with size 4 there is room for 3 bytes, so
            // of two pairs only the first is copied.
            if (lead >= 0) {
                if (written + 2 > room)
                    break;
                work[written++] = static_cast<std::uint8_t>(lead);
                work[written++] = byte;
                lead = -1;
            } else if (IsLeadByteOfScript(script, byte)) {
                lead = byte;   // copied with its trail; left out when the range ends first
            } else if (byte != 13 && byte != 14 && byte != 17 && byte != 18 &&
                       (byte < 21 || byte > 24) && byte != 31) {
                work[written++] = byte;
            }
        }
        IgnoreCode(FSReleaseElement(chars), "the walk's own lock");
    }
    // Runs after a failed walk too, so the caller gets the text gathered so far together with the
    // error code.
    std::memcpy(destination, work, static_cast<std::size_t>(written));
    destination[written] = '\0';
    VMFree(work);
    return err;
}

// ---- character kinds and forms -----------------------------------------------------------

std::int16_t GetDBCSCharKind(std::int16_t script, const char* text)
{
    // For a lead byte the next byte is read as well, so the text must hold both. The tests run
    // from narrow ranges to wide ones, and the first match wins.
    if (!text || script == kScriptRoman)
        return kCharSingle;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    if (script == kScriptJapanese && bytes[0] >= 0xA0 && bytes[0] <= 0xDF)
        return kCharHalfWidthKana;
    if (!IsLeadByteOfScript(script, bytes[0]))
        return kCharSingle;
    const std::int32_t c = bytes[0] * 256 + bytes[1];
    const auto in = [c](std::int32_t lo, std::int32_t hi) { return c >= lo && c <= hi; };
    switch (script) {
    case kScriptJapanese:
        if (in(0x829E, 0x82F1)) return kCharHiragana;
        if (in(0x833F, 0x8396)) return kCharKatakana;
        if (in(0x824F, 0x829A)) return kCharFullWidthAlnum;
        if (c == 0x815B) return kCharProlongedSound;
        if (c == 0x8158) return kCharIdeograph;
        if (c == 0x8152 || c == 0x8153) return kCharHiragana;
        if (c == 0x8154 || c == 0x8155) return kCharKatakana;
        // The codes tested above, such as 0x815B and the kana ranges, lie inside this wide range,
        // so moving this line up would turn them into symbols.
        if (in(0x8140, 0x889E)) return kCharSymbol;
        return kCharIdeograph;
    case kScriptTraditionalChinese:
        if (in(0xA2AF, 0xA2B8) || in(0xA2CF, 0xA343)) return kCharFullWidthAlnum;
        if (in(0xA140, 0xA43F)) return kCharSymbol;
        return kCharIdeograph;
    case kScriptKorean:
    case kScriptSimplifiedChinese:
        if (in(0xA3B0, 0xA3B9) || in(0xA3C1, 0xA3DA) || in(0xA3E1, 0xA3FA))
            return kCharFullWidthAlnum;
        if (script == kScriptSimplifiedChinese)
            return in(0xA1A1, 0xB0A0) ? kCharSymbol : kCharIdeograph;
        if (in(0xA4A1, 0xA4D3)) return kCharHangulJamo;
        if (in(0xA4D4, 0xA4FE) || in(0xB0A1, 0xC8FE)) return kCharHangul;
        if (in(0xA1A1, 0xCAA0)) return kCharSymbol;
        return kCharIdeograph;
    default:
        return kCharSingle;
    }
}

std::uint8_t GetSubstituteChar(std::int16_t script, std::uint8_t byte)
{
    switch (script) {
    case kScriptRoman:
        // Codes 147 and 148 are the curly double quotes of the Western Windows code page. In the
        // other scripts those values are lead bytes and would swallow the next character, so the
        // plain quote is used there.
        if (byte == 10) return 147;
        if (byte == 11) return 148;
        return byte;
    case kScriptJapanese:
        if (byte == 10 || byte == 11) return '"';
        // The result 10 is itself an input that becomes a quote, so a byte must go through this
        // function only once.
        if (byte == 160) return 10;
        return byte;
    case kScriptTraditionalChinese:
    case kScriptKorean:
    case kScriptSimplifiedChinese:
        if (byte == 10 || byte == 11) return '"';
        if (byte == 160) return 9;
        return byte;
    default:
        return byte;
    }
}

// Returns 0 when the character has no full-width form, so callers must check for 0 before storing
// the code.
std::uint16_t HalfToFullWidth(std::int16_t script, std::uint8_t c)
{
    switch (script) {
    case kScriptJapanese:
        // '0' (0x30) gives 0x824F and 'A' (0x41) gives 0x8260. Lower case adds one more, so 'a'
        // (0x61) gives 0x8281, because 0x7F is not used as a trail byte.
        if (IsDigit(c) || IsUpper(c)) return static_cast<std::uint16_t>(c + 0x821F);
        if (IsLower(c)) return static_cast<std::uint16_t>(c + 0x8220);
        if (c >= 32 && c <= 126) return kJapanesePunctuation[c - 32];
        return 0;
    case kScriptTraditionalChinese:
        if (IsUpper(c)) return static_cast<std::uint16_t>(c + 0xA28E);
        // The row ends at trail byte 0xFE, so the lower-case letters are split: 'v' gives 0xA2FE,
        // and 'w' goes on at 0xA340 with another offset.
        if (c >= 'a' && c <= 'v') return static_cast<std::uint16_t>(c + 0xA288);
        if (c >= 'w' && c <= 'z') return static_cast<std::uint16_t>(c + 0xA2C9);
        if (c >= 32 && c <= 126) return kTraditionalPunctuation[c - 32];
        return 0;
    case kScriptKorean:
    case kScriptSimplifiedChinese:
        // The row of full-width forms starts at 0xA3A1; the space there is the ideographic
        // space (0xA1A1), 0xA3A0 being no character.
        if (c == ' ') return 0xA1A1;
        if (c > 32 && c <= 126) return static_cast<std::uint16_t>(c + 0xA380);
        return 0;
    default:
        return 0;
    }
}

// Returns 0 when there is no half-width form. It is not a full inverse of HalfToFullWidth: in
// script 2, of the punctuation only the space and 0xA14D are handled, so 0xA141, the wide form of
// ',', gives 0.
std::uint8_t FullToHalfWidth(std::int16_t script, std::uint16_t code)
{
    const std::uint8_t low = static_cast<std::uint8_t>(code & 0xFF);
    switch (script) {
    case kScriptJapanese:
        // Undoes both offsets: 0x4F - 31 is 48, '0', and 0x81 - 31 - 1 is 97, 'a'.
        if (code >= 0x824F && code <= 0x829A)
            return static_cast<std::uint8_t>(low - 31 - (low > 126 ? 1 : 0));
        // Besides saving the search, this test keeps code 0 from matching the zero entries that
        // stand for digits and letters.
        if ((code >> 8) == 0x81)
            for (std::size_t i = 0; i < kJapanesePunctuation.size(); ++i)
                if (kJapanesePunctuation[i] == code)
                    return static_cast<std::uint8_t>(32 + i);
        return 0;
    case kScriptTraditionalChinese:
        if (code >= 0xA2CF && code <= 0xA2E8) return static_cast<std::uint8_t>('A' + code - 0xA2CF);
        if (code >= 0xA2E9 && code <= 0xA2FE) return static_cast<std::uint8_t>('a' + code - 0xA2E9);
        if (code >= 0xA340 && code <= 0xA343) return static_cast<std::uint8_t>('w' + code - 0xA340);
        if (code >= 0xA2AF && code <= 0xA2B8) return static_cast<std::uint8_t>('0' + code - 0xA2AF);
        if (code == 0xA140) return ' ';
        if (code == 0xA14D) return '.';
        return 0;
    case kScriptKorean:
    case kScriptSimplifiedChinese:
        if (code == 0xA1A1) return ' ';
        if (code >= 0xA3A1 && code <= 0xA3FE) return static_cast<std::uint8_t>(code - 0xA380);
        return 0;
    default:
        return 0;
    }
}

// ---- fonts -------------------------------------------------------------------------------

std::int16_t ScriptOfCharset(std::uint8_t charset)
{
    // Charsets below 128 are Roman, as are unlisted ones above. Charset 255 has no script of its
    // own and follows the current one.
    if ((charset & 0x80) == 0)
        return kScriptRoman;
    switch (charset) {
    case 128: return kScriptJapanese;
    case 129: return kScriptKorean;
    case 134: return kScriptSimplifiedChinese;
    case 136: return kScriptTraditionalChinese;
    case 255: return GetCurCodePage();
    default: return kScriptRoman;
    }
}

void SetFontCharsetLookup(FontCharsetLookup lookup)
{
    State().fontLookup = lookup;
    // The cached script came from the old lookup and could be wrong under the new one.
    ForgetFontCodePage();
}

// Remembers one font, so runs of calls for the same font ask the lookup once. A font with charset
// 255 keeps the script that was current at that moment until ForgetFontCodePage is called or
// another font takes its place.
std::int16_t GetFontCodePage(std::int16_t fontId)
{
    if (fontId == -1)
        return GetCurCodePage();
    DoubleByteState& s = State();
    if (fontId == s.cachedFontId)
        return s.cachedFontScript;
    std::uint8_t charset = 0;
    // A failed lookup is not cached, so the next call asks again and can succeed once the font is
    // known.
    if (!s.fontLookup || !s.fontLookup(fontId, &charset))
        return kScriptRoman;
    s.cachedFontId = fontId;
    s.cachedFontScript = ScriptOfCharset(charset);
    return s.cachedFontScript;
}

void ForgetFontCodePage()
{
    State().cachedFontId = kNoFontCached;
}

// Measures one reference character and takes its width for the em. The font must already be
// selected into dc and match charset, since the two bytes are read in that font's code page. A
// result of 0 means a charset without double bytes or a failed measurement.
std::int32_t GetDBCSEmWidth(std::uint8_t charset, HDC dc)
{
    char reference[2];
    switch (charset) {
    case 128: reference[0] = '\x88'; reference[1] = '\x9F'; break;
    case 129:
    case 134:
    case 136: reference[0] = '\xA1'; reference[1] = '\xA1'; break;
    default: return 0;
    }
    SIZE size{};
    if (!GetTextExtentPoint32A(dc, reference, 2, &size))
        return 0;
    return size.cx;
}

// Maps each byte to itself, as a starting point for a caller that changes single entries. The
// caller owns the table; null means no memory.
std::uint8_t* NewIdentityTable()
{
    auto* table = static_cast<std::uint8_t*>(VMAllocate(256));
    if (!table)
        return nullptr;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(i);
    return table;
}

// ---- character classes of line breaking --------------------------------------------------

std::int32_t ClassifyChar(std::int16_t fontId, std::uint16_t code, std::int16_t flags)
{
    // The result holds the class in the upper 16 bits and the code in the lower. In script 25,
    // 0xA1A2 has the class byte 0x23 and gives 0x0023A1A2.
    const std::int16_t script = GetFontCodePage(fontId);
    DoubleByteState& s = State();
    // Done before the early returns, so spaces and plain letters shift the history too.
    // CanBreakBetween relies on this to match a script to each of its two characters.
    s.classifiedScripts[1] = s.classifiedScripts[0];
    s.classifiedScripts[0] = script;

    const auto classified = [code](std::int32_t cls) { return (cls << 16) | code; };
    const std::uint16_t c = code;
    if (c <= 32) {
        if (c == 20) return classified(kClassIdeograph);
        if ((c >= 25 && c <= 27) || c == 31 || c == 32) return classified(kClassSpace);
        return classified(kClassOther);
    }
    // With kClassifyJapaneseBytes in script 1, this block is skipped and '(' ends up as
    // kClassOther below.
    if (c <= 255 && !((flags & kClassifyJapaneseBytes) && script == kScriptJapanese)) {
        switch (c) {
        case '!': case '?': return classified(kClassExclamation);
        case '(': case '[': case '{': return classified(kClassOpening);
        case ':': case ';': return classified(kClassColon);
        case ')': case ']': case '}': return classified(kClassClosing);
        default: break;
        }
        if (script != kScriptJapanese) {
            if (c == ',' || c == '>') return classified(kClassClosing);
            if (c == '.') return classified(kClassExclamation);
            if (c == '<') return classified(kClassOpening);
        }
    }
    // Bytes 160-252 go on to the table search. Only script 1 has ranges that low, where 0xA2
    // becomes class 34; in the other double-byte scripts they end as ideographs.
    if (c <= 255 && (script == kScriptRoman || c < 160 || c > 252))
        return classified(kClassOther);

    for (const ClassRange& range : ClassTableOf(script)) {
        if (range.first > c)
            break;
        if (c > range.last)
            continue;
        const std::uint8_t f = range.bytes[c - range.first];
        // Tested before kClassifyStops, so with both flags set 0x8143 (0xE3) stays an ideograph.
        if ((flags & kClassifyNoBit7) && (f & 0x80))
            break;
        if ((flags & kClassifyStops) && (f & 0x40))
            return classified(kClassFullStop);
        return classified(f & 0x3F);
    }
    return classified(kClassIdeograph);
}

std::int16_t CanBreakBetween(std::int16_t /*fontId*/, std::int32_t first, std::int32_t second,
                             std::int16_t flag)
{
    std::int32_t a = ClassOf(first);
    std::int32_t b = ClassOf(second);
    // Classes below 32 have no row or column in the table, and a break next to them is allowed.
    if (a < 32 || b < 32)
        return 1;
    const DoubleByteState& s = State();
    if (a == kClassIdeograph)
        a = RefineIdeographClass(s.classifiedScripts[1], CodeOf(first));
    if (b == kClassIdeograph)
        b = RefineIdeographClass(s.classifiedScripts[0], CodeOf(second));
    // Remapping comes after refining, so a class 44-47 code that becomes class 33 is not looked up
    // in the bracket lists.
    a = RemapClass(a);
    b = RemapClass(b);
    // Applies to the second character only: with the flag set, a line may start with a small kana
    // wherever it may start with an ideograph.
    if (flag && b == kClassSmallKana)
        b = kClassIdeograph;
    // Catches the remap value 31 as well, which would otherwise shift by a negative count.
    if (a < 32 || a > 43 || b < 32 || b > 43)
        return 1;
    // First class 33 selects row "111000001111". Second class 35 reads bit 3, a 0, so no break;
    // second class 34 reads bit 2, a 1, so a break is allowed.
    return (kBreakRows[static_cast<std::size_t>(a - 32)] >> (b - 32)) & 1 ? 1 : 0;
}

// Opening brackets give 1 whatever the flag. The four listed codes give 1 as well, except that a
// set flag excludes those whose class byte has bit 7.
std::int16_t IsSpecialClassPair(std::int32_t classified, std::int16_t flag)
{
    struct Pair {
        std::int32_t cls;
        std::uint16_t code;
        bool bit7;
    };
    static constexpr Pair kPairs[] = {
        {kClassClosing, 0x8141, false},
        {kClassFullStop, 0x8142, false},
        {kClassClosing, 0x8143, true},
        {kClassFullStop, 0x8144, true},
    };
    const std::int32_t cls = ClassOf(classified);
    if (cls == kClassOpening)
        return 1;
    // Class and code must both match. 0x8141 classified under kClassifyStops has class 39 instead
    // of the closing class, so it gives 0.
    for (const Pair& p : kPairs)
        if (p.cls == cls && p.code == CodeOf(classified))
            return flag && p.bit7 ? 0 : 1;
    return 0;
}

// The four bytes stand for classes 44 to 47 in that order, and null brings back the default 33.
// Values are stored unchecked; RemapClass handles those out of range when it reads them.
void SetBreakClassRemap(const std::uint8_t remap[4])
{
    for (int i = 0; i < 4; ++i)
        State().remap[i] = remap ? remap[i] : 33;
}

void GetClassifiedScripts(std::int16_t out[2])
{
    out[0] = State().classifiedScripts[0];
    out[1] = State().classifiedScripts[1];
}

void ResetDoubleByteState()
{
    // This drops the font lookup too. Until SetFontCharsetLookup is called again, GetFontCodePage
    // answers Roman for real font ids.
    State() = DoubleByteState{};
}

}  // namespace lc
