/*
 * Works on double-byte East Asian text one character at a time: recognises and produces numerals,
 * switches case and kana, converts katakana between half and full width, orders Japanese text and
 * finds unit boundaries in a story. The numeral, case and kana functions answer 0, or the
 * unchanged character, for a script they do not serve. The kana tables are read in both
 * directions, by the collation and by the two width conversions. Comparing goes through
 * CollationCode, which brings different spellings of a character to one code. Moving goes through
 * ClassAt and CharBefore, which step over one- and two-byte characters.
 */
#include "compose/CjkChars.h"

#include "compose/CodePages.h"

#include "foundation/DoubleByte.h"
#include "foundation/Scripts.h"
#include "platform/store/Store.h"
#include "text/Paragraphs.h"
#include "text/Story.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

using lc::kScriptJapanese;
using lc::kScriptKorean;
using lc::kScriptSimplifiedChinese;
using lc::kScriptTraditionalChinese;

// The numeral forms of each script: zero to nine, ten and hundred, from the code tables of
// JIS X 0208 (script 1, zero as U+3007), KS X 1001 (3), Big5 (2) and GB 2312 (25).
constexpr std::array<std::uint16_t, 48> kNumeralForms{
    0x815A, 0x88EA, 0x93F1, 0x8E4F, 0x8E6C, 0x8CDC, 0x985A, 0x8EB5, 0x94AA, 0x8BE3, 0x8F5C, 0x9553,
    0xD6C3, 0xECE9, 0xECA3, 0xDFB2, 0xDECC, 0xE7E9, 0xD7BF, 0xF6D2, 0xF8A2, 0xCEFA, 0xE4A8, 0xDBDD,
    0xB973, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445, 0xA451, 0xA6CA,
    0xC1E3, 0xD2BB, 0xB6FE, 0xC8FD, 0xCBC4, 0xCEE5, 0xC1F9, 0xC6DF, 0xB0CB, 0xBEC5, 0xCAAE, 0xB0D9,
};

// Offset of the script's twelve forms in kNumeralForms, or -1. The rows run Japanese, Korean,
// traditional, simplified, so the Korean ten is entry 12 + 10, 0xE4A8. These offsets and the order
// of the table must change together.
int NumeralBlockOf(std::int16_t script)
{
    switch (script) {
    case kScriptJapanese: return 0;
    case kScriptKorean: return 12;
    case kScriptTraditionalChinese: return 24;
    case kScriptSimplifiedChinese: return 36;
    default: return -1;
    }
}

// The ten digits follow one another from this code, so callers add 0 to 9. Korean and simplified
// Chinese share a start because both character sets place the digits at the same codes. 0 means
// the script has no digits here and must be tested before a range check.
std::uint16_t FirstFullWidthDigit(std::int16_t script)
{
    switch (script) {
    case kScriptJapanese: return 0x824F;
    case kScriptTraditionalChinese: return 0xA2AF;
    case kScriptKorean:
    case kScriptSimplifiedChinese: return 0xA3B0;
    default: return 0;
    }
}

// The full-width Shift-JIS code of each half-width katakana byte 0xA0 + p (0: none). Read
// backwards, position p of a full-width code gives its half-width byte.
constexpr std::array<std::uint16_t, 64> kHalfKanaToFull{
    0,      0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340,   // 0xA0-0xA7
    0x8342, 0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362,   // 0xA8-0xAF
    0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C,   // 0xB0-0xB7
    0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C,   // 0xB8-0xBF
    0x835E, 0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B,   // 0xC0-0xC7
    0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D,   // 0xC8-0xCF
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,   // 0xD0-0xD7
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,   // 0xD8-0xDF
};

// In half-width text a mark is a byte of its own after the base, while full-width text has one
// code for the marked character.
constexpr std::uint8_t kVoicedMark = 0xDE;
constexpr std::uint8_t kSemiVoicedMark = 0xDF;

// Half-width katakana that take the voiced mark and the semi-voiced mark, each list ended by
// 0xFF, with the full-width codes of the marked characters beside them.
constexpr std::array<std::uint8_t, 22> kVoicedKana{
    0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xFF};
// Entry i belongs to entry i of kVoicedKana, so both must keep the same order; the byte list is
// one longer for its closing 0xFF.
constexpr std::array<std::uint16_t, 21> kVoicedKanaFull{
    0x8394, 0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D,
    0x835F, 0x8361, 0x8364, 0x8366, 0x8368, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B};
constexpr std::array<std::uint8_t, 6> kSemiVoicedKana{0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xFF};
constexpr std::array<std::uint16_t, 5> kSemiVoicedKanaFull{0x8370, 0x8373, 0x8376, 0x8379,
                                                           0x837C};

// The full-width code of `base` marked with `mark`, 0 when it does not take the mark.
std::uint16_t MarkedKana(std::uint8_t base, std::uint8_t mark)
{
    // A mark other than kVoicedMark is looked up as the semi-voiced one, so callers must pass one
    // of the two. 0xB6 with 0xDE matches at index 1 and gives 0x834B; 0xCA with 0xDF gives 0x8370.
    const std::uint8_t* list = mark == kVoicedMark ? kVoicedKana.data() : kSemiVoicedKana.data();
    const std::uint16_t* full =
        mark == kVoicedMark ? kVoicedKanaFull.data() : kSemiVoicedKanaFull.data();
    for (int i = 0; list[i] != 0xFF; ++i)
        if (list[i] == base)
            return full[i];
    return 0;
}

bool IsHiragana(std::uint16_t c) { return c >= 0x829F && c <= 0x82F1; }
// Stops at 0x8393, the partner of the last hiragana 0x82F1; the katakana after it have no hiragana
// in that range. 0x837F is left out because 0x7F is not a trail byte in Shift-JIS.
bool IsKatakanaToConvert(std::uint16_t c) { return c >= 0x8340 && c <= 0x8393 && c != 0x837F; }

// ---- collation ---------------------------------------------------------------------------

// Reads the collation code of the character at text[*at] and steps *at past it.
std::uint16_t CollationCode(std::int16_t script, const std::uint8_t* text, std::int32_t length,
                            std::int32_t* at, std::uint16_t options)
{
    std::uint8_t c = text[*at];
    // A lead byte with nothing after it falls through to the single-byte path, which keeps the
    // read inside the text.
    if (lc::IsLeadByteOfScript(script, c) && *at + 1 < length) {
        const std::uint8_t trail = text[*at + 1];
        *at += 2;
        if (script == kScriptJapanese && c == 0x82) {
            // Hiragana become katakana unless kCollateKeepKana is set, so both spellings compare
            // equal. Trail 0x9F gives 0x8340 and 0xDD gives 0x837E; from 0xDE on one more is added
            // to pass the gap at 0x837F, giving 0x8380.
            if (trail > 158 && trail <= 0xF1 && (options & kCollateKeepKana) == 0)
                return static_cast<std::uint16_t>(trail + (trail >= 0xDE ? 0x82A2 : 0x82A1));
            if (trail >= 129 && trail <= 153 && (options & kCollateExactCase) == 0)
                return static_cast<std::uint16_t>(0x8200 + trail - 33);
        }
        return static_cast<std::uint16_t>(c << 8 | trail);
    }
    *at += 1;
    if (script == kScriptJapanese && c >= 0xA1 && c <= 0xDF) {
        if (c == kVoicedMark) return 0x814A;
        if (c == kSemiVoicedMark) return 0x814B;
        // A half-width base and its mark use two bytes and become one code: 0xB6 0xDE reads as
        // 0x834B, the same as the full-width character. A mark that the base does not take is left
        // for the next call, which returns it as a code of its own.
        if (*at < length && (text[*at] == kVoicedMark || text[*at] == kSemiVoicedMark)) {
            if (const std::uint16_t marked = MarkedKana(c, text[*at]); marked != 0) {
                *at += 1;
                return marked;
            }
        }
        return kHalfKanaToFull[c - 0xA0];
    }
    // Folded before widening, so 'a' and 'A' reach the same code, whatever the options say. A byte
    // for which HalfToFullWidth returns 0 is compared as it is.
    if (c >= 'a' && c <= 'z')
        c = static_cast<std::uint8_t>(c - 32);
    if (script != lc::kScriptRoman)
        if (const std::uint16_t full = lc::HalfToFullWidth(script, c); full != 0)
            return full;
    return c;
}

// Voiced and semi-voiced kana fold to their plain forms.
std::uint16_t VoicingFold(std::uint16_t c)
{
    // In these ranges a plain kana has an odd code and its voiced form the even code after it:
    // 0x82AA goes to 0x82A9. Odd codes stay as they are.
    if ((c >= 0x82AA && c <= 0x82C1) || (c >= 0x8364 && c <= 0x8368))
        return (c & 1) == 0 ? static_cast<std::uint16_t>(c - 1) : c;
    // Here the pairs start on an even code, because the small tsu between the ranges shifts the
    // parity: 0x834B goes to 0x834A.
    if ((c >= 0x82C2 && c <= 0x82C7) || (c >= 0x834B && c <= 0x8361))
        return static_cast<std::uint16_t>(c & ~1u);
    // The ha row has plain, voiced and semi-voiced forms side by side, so a group of three folds
    // to its first: 0x82CF is 2 past the start and goes to 0x82CD.
    if (c >= 0x82CD && c <= 0x82DB)
        return static_cast<std::uint16_t>(0x82CD + (c - 0x82CD) / 3 * 3);
    // The katakana groups start at 0x836E, one before this range: 0x8370 goes to 0x836E, and
    // 0x837C, 14 past it, to 0x837A.
    if (c >= 0x836F && c <= 0x837C)
        return static_cast<std::uint16_t>(0x836E + (c - 0x836E) / 3 * 3);
    return c;
}

// Small kana sort after their large forms.
std::uint16_t KanaOrder(std::uint16_t c)
{
    // Shift-JIS stores the small form just before the large one. Flipping the lowest bit swaps
    // them: 0x8340 becomes 0x8341 and 0x8341 becomes 0x8340.
    if (c >= 0x8300 && c <= 0x8349)
        return static_cast<std::uint16_t>(c ^ 1);
    // The ya, yu and yo pairs start on an odd code, so the bit is flipped on the code less one:
    // 0x8383 and 0x8384 change places.
    if ((c >= 0x8383 && c <= 0x8388) || (c >= 0x838E && c <= 0x838F))
        return static_cast<std::uint16_t>(((c - 1) ^ 1) + 1);
    return c;
}

std::int16_t CompareCodes(std::int16_t script, const std::uint8_t* a, const std::uint8_t* b,
                          std::int32_t lengthA, std::int32_t lengthB, std::uint16_t options,
                          bool fold)
{
    // The two offsets advance on their own, because equal characters may take one byte on one side
    // and two on the other.
    std::int32_t i = 0, j = 0;
    while (i < lengthA && j < lengthB) {
        std::uint16_t x = CollationCode(script, a, lengthA, &i, options);
        std::uint16_t y = CollationCode(script, b, lengthB, &j, options);
        if (script == kScriptJapanese) {
            if (fold) {
                x = VoicingFold(x);
                y = VoicingFold(y);
            }
            x = KanaOrder(x);
            y = KanaOrder(y);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Equal as far as the shorter text goes, so the one with characters left sorts later.
    if (i < lengthA)
        return 1;
    if (j < lengthB)
        return -1;
    return 0;
}

// ---- word moves --------------------------------------------------------------------------

enum class Unit { Word, Punctuation, Space, DoubleByte, Break };

struct UnitChar {
    Unit unit;
    std::int16_t kind;     // the double-byte kind
    std::int32_t length;   // 1 or 2 bytes
};

// The class of the character starting at `p` (0 <= p < count).
lc::ErrCode ClassAt(StoryStorage* storage, std::int32_t p, std::int32_t count, UnitChar* out)
{
    const HSTORELIST chars = storage->lists[kSlotChars];
    std::uint8_t bytes[3] = {};
    // A lead byte that is the last of the story is read as a single byte. The third byte of the
    // buffer stays 0 and ends the two-byte string handed to GetDBCSCharKind.
    if (GetDbcsByteKind(storage, p) == lc::kByteLead && p + 1 < count) {
        if (lc::ErrCode err = FSReadBytes(chars, p, 2, bytes); err != lc::kNoErr)
            return err;
        *out = {Unit::DoubleByte,
                lc::GetDBCSCharKind(GetDbcsCacheCodePage(), reinterpret_cast<const char*>(bytes)),
                2};
        return lc::kNoErr;
    }
    if (lc::ErrCode err = FSReadBytes(chars, p, 1, bytes); err != lc::kNoErr)
        return err;
    const std::uint16_t flags = CharClassWord(bytes[0]);
    Unit unit = Unit::Punctuation;
    // The tests run in this order, so a character with several flags takes the first unit that
    // fits, and one with none of these flags stays punctuation.
    if ((flags & (kCharClassLetter | kCharClassDigit | kCharClassHyphen)) != 0 || bytes[0] == 18)
        unit = Unit::Word;
    else if ((flags & (kCharClassLineEnd | kCharClassTab)) != 0)
        unit = Unit::Break;
    else if ((flags & kCharClassSpaceNoWidth) != 0)
        unit = Unit::Space;
    *out = {unit, 0, 1};
    return lc::kNoErr;
}

// The start of the character that ends just before `p` (> 0).
std::int32_t CharBefore(StoryStorage* storage, std::int32_t p)
{
    // With p at 1 there is no room for a two-byte character, so the answer is 0 without looking at
    // the byte kind.
    return p >= 2 && GetDbcsByteKind(storage, p - 1) == lc::kByteTrail ? p - 2 : p - 1;
}

}  // namespace

// The alternate bit chooses the mark: the middle dot 0x8145 goes with the numeral forms, the
// full-width stop 0x8144 with the digits. The mark of the other style is not accepted.
std::int16_t IsFullWidthStop(std::int16_t script, std::uint16_t c, std::int16_t alt)
{
    return script == kScriptJapanese && c == ((alt & kNumeralAlt) ? 0x8145 : 0x8144) ? 1 : 0;
}

// Chosen like the stop: the ideographic comma 0x8141 with the numeral forms, the full-width comma
// 0x8143 with the digits.
std::int16_t IsFullWidthComma(std::int16_t script, std::uint16_t c, std::int16_t alt)
{
    return script == kScriptJapanese && c == ((alt & kNumeralAlt) ? 0x8141 : 0x8143) ? 1 : 0;
}

std::int16_t IsNumeralChar(std::int16_t script, std::uint16_t c, std::int16_t alt)
{
    // Stop and comma count as numeral characters, so a number with separators is accepted
    // character by character, although GetNumeralChar does not produce them.
    if (IsFullWidthStop(script, c, alt) || IsFullWidthComma(script, c, alt))
        return 1;
    if ((alt & kNumeralAlt) == 0) {
        const std::uint16_t first = FirstFullWidthDigit(script);
        // Without the test for 0 a script that has no digits here would accept the codes 0 to 9.
        return first != 0 && c >= first && c <= first + 9 ? 1 : 0;
    }
    const int block = NumeralBlockOf(script);
    if (block < 0)
        return 0;
    const auto* begin = kNumeralForms.begin() + block;
    // The search stays within this script's twelve forms, since the same code can be another
    // character in another script.
    return std::find(begin, begin + 12, c) != begin + 12 ? 1 : 0;
}

// The index is a digit value from 0 to 9; the alternate set also takes 10 for ten and 11 for
// hundred. For Japanese, index 3 gives 0x8E4F with kNumeralAlt and 0x8252 without it. An index out
// of range or an unsupported script gives 0.
std::uint16_t GetNumeralChar(std::int16_t script, std::int16_t index, std::int16_t alt)
{
    if ((alt & kNumeralAlt) != 0) {
        const int block = NumeralBlockOf(script);
        return block >= 0 && index >= 0 && index < 12 ? kNumeralForms[block + index] : 0;
    }
    const std::uint16_t first = FirstFullWidthDigit(script);
    return first != 0 && index >= 0 && index <= 9 ? static_cast<std::uint16_t>(first + index) : 0;
}

std::int16_t IsFullWidthUpper(std::int16_t script, std::uint16_t c)
{
    return script == kScriptJapanese && c >= 0x8260 && c <= 0x8279 ? 1 : 0;
}

std::int16_t IsFullWidthLower(std::int16_t script, std::uint16_t c)
{
    return script == kScriptJapanese && c >= 0x8281 && c <= 0x829A ? 1 : 0;
}

// A character that the conversion does not cover comes back unchanged, as it does for an unknown
// kind, so callers can pass text through without testing it first.
std::uint16_t ConvertCharCase(std::uint16_t c, std::int16_t script, std::int16_t kind)
{
    switch (kind) {
    case kConvertCase:
        // The full-width alphabets lie 33 codes apart, not 32 as in ASCII: 0x8260 pairs with
        // 0x8281. This kind swaps the case in both directions rather than setting one.
        if (IsFullWidthUpper(script, c)) return static_cast<std::uint16_t>(c + 33);
        if (IsFullWidthLower(script, c)) return static_cast<std::uint16_t>(c - 33);
        return c;
    case kConvertToKatakana:
        if (script != kScriptJapanese || !IsHiragana(c))
            return c;
        // The katakana rows skip 0x837F.
        return static_cast<std::uint16_t>(c + 161 >= 0x837F ? c + 162 : c + 161);
    case kConvertToHiragana:
        if (script != kScriptJapanese || !IsKatakanaToConvert(c))
            return c;
        // Undoes the katakana step on both sides of the gap: 0x8380 less 162 is 0x82DE, and 0x837E
        // less 161 is 0x82DD.
        return static_cast<std::uint16_t>(c > 0x837F ? c - 162 : c - 161);
    default:
        return c;
    }
}

// The result is one byte, or two for a marked kana, so the caller's buffer needs room for both.
// When there is no half-width form the length is 0 and the buffer is left as it was.
std::int16_t FullToHalfWidthKana(std::int16_t script, std::uint16_t c, std::uint8_t out[2],
                                 std::int16_t* length)
{
    *length = 0;
    if (script != kScriptJapanese)
        return 0;
    // Half-width kana exist as katakana alone, so hiragana are brought to katakana before the
    // tables are searched.
    c = ConvertCharCase(c, script, kConvertToKatakana);
    // Starts at 1 because entry 0 holds the "none" value and would match a code of 0.
    for (std::size_t p = 1; p < kHalfKanaToFull.size(); ++p) {
        if (kHalfKanaToFull[p] == c) {
            out[0] = static_cast<std::uint8_t>(0xA0 + p);
            *length = 1;
            return 1;
        }
    }
    // Bounded by the full-width table, which has no end mark, so the 0xFF of the byte list is not
    // reached. 0x834B is found at index 1 and gives 0xB6 0xDE.
    for (std::size_t i = 0; i < kVoicedKanaFull.size(); ++i) {
        if (kVoicedKanaFull[i] == c) {
            out[0] = kVoicedKana[i];
            out[1] = kVoicedMark;
            *length = 2;
            return 1;
        }
    }
    for (std::size_t i = 0; i < kSemiVoicedKanaFull.size(); ++i) {
        if (kSemiVoicedKanaFull[i] == c) {
            out[0] = kSemiVoicedKana[i];
            out[1] = kSemiVoicedMark;
            *length = 2;
            return 1;
        }
    }
    return 0;
}

// The length tells the caller how many bytes were used. 0xB6 0xDE gives 0x834B and 2; 0xB1 0xDE
// gives 0x8341 and 1, because that base takes no mark, and the mark is left for the next call.
std::int16_t HalfToFullKana(std::int16_t script, const std::uint8_t* text,
                            std::int32_t textLength, std::uint16_t* code, std::int16_t* length)
{
    *code = 0;
    *length = 0;
    if (script != kScriptJapanese || !text || textLength < 1 || text[0] < 0xA0 || text[0] > 0xDF)
        return 0;
    if (textLength >= 2 && (text[1] == kVoicedMark || text[1] == kSemiVoicedMark)) {
        if (const std::uint16_t marked = MarkedKana(text[0], text[1]); marked != 0) {
            *code = marked;
            *length = 2;
            return 1;
        }
    }
    *code = kHalfKanaToFull[text[0] - 0xA0];
    // 0xA0 passes the range test above but has no entry in the table.
    if (*code == 0)
        return 0;
    *length = 1;
    return 1;
}

// For Japanese, kana, full-width letters and some of the symbols pass, while a kanji such as
// 0x88EA makes the whole text unsortable. Bytes that are not lead bytes pass unchecked, and empty
// or null text gives 1.
std::int16_t IsSortableText(const std::uint8_t* text, std::int32_t length)
{
    const std::int16_t script = lc::GetCurCodePage();
    if (script == kScriptTraditionalChinese || script == kScriptKorean ||
        script == kScriptSimplifiedChinese)
        return 1;
    for (std::int32_t i = 0; text && i < length; ++i) {
        if (!lc::IsLeadByteOfScript(kScriptJapanese, text[i]))
            continue;
        // Under the remaining scripts other than Japanese, one byte in the Japanese lead range is
        // enough to refuse the text. In Japanese a lead byte without its trail is refused.
        if (script != kScriptJapanese || i + 1 >= length)
            return 0;
        const auto c = static_cast<std::uint16_t>(text[i] << 8 | text[i + 1]);
        // Steps over the trail byte, which could otherwise be taken for a lead byte itself.
        ++i;
        const bool sortable = IsHiragana(c) || (c >= 0x8340 && c <= 0x8396) ||
                              (c >= 0x8260 && c <= 0x8279) || (c >= 0x8281 && c <= 0x829A) ||
                              (c >= 0x8148 && c <= 0x81A7);
        if (!sortable)
            return 0;
    }
    return 1;
}

std::int16_t CompareJapanese(const std::uint8_t* a, const std::uint8_t* b, std::int32_t lengthA,
                             std::int32_t lengthB, std::uint16_t options)
{
    // A null text counts as empty and a negative length as 0, so the loops below do not read from
    // it.
    lengthA = a ? std::max(lengthA, 0) : 0;
    lengthB = b ? std::max(lengthB, 0) : 0;
    const std::int16_t script = lc::GetCurCodePage();
    // Voicing counts just when the texts are otherwise equal. For 0x834A 0x8343 against 0x834B
    // 0x8341 the first characters fold to the same code and the second ones decide, giving 1; the
    // unfolded pass alone would have stopped at the first character with -1.
    if (const std::int16_t r = CompareCodes(script, a, b, lengthA, lengthB, options, true); r != 0)
        return r;
    if (const std::int16_t r = CompareCodes(script, a, b, lengthA, lengthB, options, false); r != 0)
        return r;
    // Texts with equal codes, such as "a" and "A", are told apart by their bytes, so 0 means
    // identical bytes and a sort has a fixed order.
    const std::int32_t common = std::min(lengthA, lengthB);
    for (std::int32_t i = 0; i < common; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
}

// Positions are byte offsets from 0 to the character count, both included. When an error is
// returned, *out is left as it was.
lc::ErrCode MoveByTextUnit(StoryStorage* storage, std::int32_t position, std::int16_t forward,
                           std::int32_t* out)
{
    if (!storage || !out)
        return lc::Fail(lc::kErrRefused);
    const auto count = static_cast<std::int32_t>(StoryCharCount(storage));
    if (position > count || position < 0)
        return lc::Fail(kErrTextUnitPosition);
    UnitChar at{};
    if (forward) {
        if (position >= count) {
            *out = count;
            return lc::kNoErr;
        }
        if (lc::ErrCode err = ClassAt(storage, position, count, &at); err != lc::kNoErr)
            return err;
        // The unit may change as the run grows but the kind may not. That is enough, because a run
        // that starts as something else does not turn into DoubleByte.
        Unit c = at.unit;
        const std::int16_t kind = at.kind;
        std::int32_t p = position + at.length;
        while (p < count) {
            UnitChar next{};
            if (lc::ErrCode err = ClassAt(storage, p, count, &next); err != lc::kNoErr)
                return err;
            bool goOn = false;
            switch (c) {
            case Unit::Word:
            case Unit::Punctuation:
                if (next.unit == c) {
                    goOn = true;
                } else if (next.unit == Unit::Space) {
                    // A word or punctuation run takes the spaces after it; from here on nothing
                    // but spaces continues it. In "ab  cd" a move from 0 passes both letters and
                    // both spaces and ends at 4.
                    c = Unit::Space;
                    goOn = true;
                }
                break;
            case Unit::Space: goOn = next.unit == Unit::Space; break;
            // A double-byte run ends where the kind changes, and it does not take the spaces after
            // it.
            case Unit::DoubleByte: goOn = next.unit == Unit::DoubleByte && next.kind == kind; break;
            case Unit::Break: break;
            }
            if (!goOn)
                break;
            p += next.length;
        }
        *out = std::min(p, count);
        return lc::kNoErr;
    }
    if (position == 0) {
        *out = 0;
        return lc::kNoErr;
    }
    // Going back, the character that ends at the position decides the unit, not the one that
    // starts there.
    std::int32_t p = CharBefore(storage, position);
    if (lc::ErrCode err = ClassAt(storage, p, count, &at); err != lc::kNoErr)
        return err;
    Unit c = at.unit;
    const std::int16_t kind = at.kind;
    while (p > 0) {
        const std::int32_t q = CharBefore(storage, p);
        UnitChar before{};
        if (lc::ErrCode err = ClassAt(storage, q, count, &before); err != lc::kNoErr)
            return err;
        bool goOn = false;
        switch (c) {
        case Unit::Word: goOn = before.unit == Unit::Word; break;
        case Unit::Punctuation: goOn = before.unit == Unit::Punctuation; break;
        case Unit::Space:
            if (before.unit == Unit::Space || before.unit == Unit::Word ||
                before.unit == Unit::Punctuation) {
                // Spaces come first on the way back, then the run before them. From 4 in "ab  cd"
                // the unit is Space at 3 and 2, becomes Word at 1, and the move ends at 0. A
                // double-byte character or a break before the spaces ends the move instead.
                c = before.unit;
                goOn = true;
            }
            break;
        case Unit::DoubleByte: goOn = before.unit == Unit::DoubleByte && before.kind == kind; break;
        case Unit::Break: break;
        }
        if (!goOn)
            break;
        p = q;
    }
    *out = p;
    return lc::kNoErr;
}
