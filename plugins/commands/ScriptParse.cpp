/*
 * Turns a line of script text into the parameter block of a command. TokenizeScriptLine cuts the
 * line into tokens that point into the caller's buffer, so the buffer must outlive the parsing.
 * ParseScriptArgs then finds the command by its first token and walks the command's argument
 * letters; each letter takes tokens through Next and appends typed values to the target block.
 * Words get their values from a keyword table loaded on first use, and measures go through the
 * same field code that FormatMeasure uses for output. The list's count is the number of tokens
 * after tokenizing, but the index of the last consumed token while arguments are read.
 */
#include "plugins/commands/ScriptParse.h"

#include "plugins/commands/HandlerFrame.h"

#include "app/framework/Alerts.h"
#include "app/framework/MeasureField.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Units.h"
#include "platform/base/AsciiCase.h"
#include "platform/plugmgr/XvtMgr.h"
#include "platform/win/Fonts.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/Segment.h"
#include "tools/Autoflow.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxTokens = kMaxScriptTokens - 1;   // a count above this is refused

// ---- the keyword table ---------------------------------------------------------------------

#pragma pack(push, 1)
struct KeywordRecord {
    char word[24];
    std::int16_t id;
    std::int32_t value;
};
#pragma pack(pop)
// The resource holds records of 24 + 2 + 4 bytes back to back. Without the packing, value would be
// aligned to offset 28 and the record would grow to 32 bytes, shifting every record after the
// first.
static_assert(sizeof(KeywordRecord) == 30);

struct Keyword {
    std::string word;
    std::int16_t id;
    std::int32_t value;
};

struct KeywordTable {
    bool loaded = false;
    std::vector<Keyword> words;
};

KeywordTable& Keywords()
{
    static KeywordTable table;
    if (!table.loaded) {
        // Set before the load, so a missing resource leaves an empty table and is not tried again
        // on each lookup; ForgetKeywordTable clears the flag.
        table.loaded = true;
        std::uint32_t handle = 0;
        const void* data = nullptr;
        if (lc::LoadResData(301, kKeywordResId, &handle, &data) == lc::kNoErr) {
            // The division drops an incomplete record at the end of the resource.
            const std::size_t count = lc::GetResDataSize(301, kKeywordResId) / sizeof(KeywordRecord);
            for (std::size_t i = 0; i < count; ++i) {
                KeywordRecord r{};
                std::memcpy(&r, static_cast<const std::uint8_t*>(data) + i * sizeof r, sizeof r);
                // A word that fills all 24 bytes has no terminator of its own; it is cut to 23
                // characters so that building the string stops inside the record.
                r.word[sizeof r.word - 1] = 0;
                table.words.push_back({r.word, r.id, r.value});
            }
            lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
        }
    }
    return table;
}

// ---- reading tokens -----------------------------------------------------------------------

std::string Text(const SCRIPTTOKEN& t)
{
    return t.start && t.end && t.end >= t.start ? std::string(t.start, t.end) : std::string();
}

struct Taken {
    SCRIPTTOKEN token{};
    bool negative = false;
    bool sign = false;
    bool missing = false;   // kinds 8 and 10: not consumed
};

// The next token, a sign first when there is one.
Taken Next(TOKENLIST* list)
{
    Taken t;
    std::int16_t index = static_cast<std::int16_t>(list->count + 1);
    if (list->tokens[index].kind == kTokSign) {
        t.sign = true;
        t.negative = *list->tokens[index].start == '-';
        ++index;
    }
    t.token = list->tokens[index];
    if (t.token.kind == kTokListEnd || t.token.kind == kTokLineEnd) {
        t.missing = true;
        return t;   // not consumed: missing trailing arguments all read as -1
    }
    list->count = index;
    return t;
}

bool Decimal(const std::string& text, std::int64_t limit, std::int64_t* out)
{
    // Eighteen digits stay below 10^18, so the sum below cannot overflow 64 bits before it is
    // compared with the limit.
    if (text.empty() || text.size() > 18)
        return false;
    std::int64_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + (ch - '0');
    }
    if (value > limit)
        return false;
    *out = value;
    return true;
}

bool Real(const std::string& text, double* out)
{
    // Reads digits by hand with the point as separator, independent of the C locale. In "12.5" the
    // digits before the point build 12, then scale drops to 0.1 and adds 0.5. A nonzero scale
    // marks that the point was seen, so a second point is refused; "5." passes, while "." alone
    // has no digits and fails.
    if (text.empty() || text.size() > 40)
        return false;
    double value = 0;
    double scale = 0;
    bool digits = false;
    for (const char ch : text) {
        if (ch == '.' && scale == 0) {
            scale = 1;
        } else if (ch >= '0' && ch <= '9') {
            digits = true;
            if (scale == 0) {
                value = value * 10 + (ch - '0');
            } else {
                scale /= 10;
                value += (ch - '0') * scale;
            }
        } else {
            return false;
        }
    }
    *out = value;
    return digits;
}

lc::ErrCode AppendShort(TOKENLIST* list, std::int32_t value)
{
    const auto v = static_cast<std::int16_t>(value);
    return list->target->PutNextParm(kXShort, &v, 0);
}

lc::ErrCode AppendLong(TOKENLIST* list, std::int32_t value)
{
    return list->target->PutNextParm(kXLong, &value, 0);
}

std::int32_t KeywordValue(const std::string& word, bool* known)
{
    // Whether the word is known is judged by its id, not its value, because -1 is the value of an
    // unknown word and may also be that of a listed one.
    std::int32_t value = -1;
    *known = LookupKeyword(word.c_str(), &value) != 0;
    return value;
}

lc::ErrCode MeasureOf(const Taken& t, std::int32_t* out)
{
    std::int32_t value = 0;
    // Unit index -2 reads the text in the publication's horizontal unit. The sign is a separate
    // token and is not in the text, so it is applied to the result.
    if (ParseMeasure(Text(t.token).c_str(), &value, -2) != lc::kNoErr)
        return kErrScriptArgument;
    *out = t.negative ? -value : value;
    return lc::kNoErr;
}

// ---- positions by reference --------------------------------------------------------------

constexpr std::int16_t kWordBottom = 5108;
constexpr std::int16_t kWordColumn = 5207;
constexpr std::int16_t kWordGuide = 5601;
constexpr std::int16_t kWordSelection = 6100;
constexpr std::int16_t kWordLeftPage = 6103;
constexpr std::int16_t kWordRight = 6706;
constexpr std::int16_t kWordRightPage = 6708;

std::int16_t WordId(const Taken& t)
{
    // 0 stands for anything that cannot be a reference word: other token kinds, a signed word or
    // one not in the table.
    return t.token.kind == kTokWord && !t.sign ? LookupKeyword(Text(t.token).c_str(), nullptr) : 0;
}

// The next token when it is the word `id` (then consumed); otherwise nothing is consumed.
bool TakeWord(TOKENLIST* list, std::int16_t id)
{
    // Resetting count also gives back a sign that Next took along, so the next letter sees the
    // tokens untouched.
    const std::int16_t before = list->count;
    const Taken t = Next(list);
    if (!t.missing && WordId(t) == id)
        return true;
    list->count = before;
    return false;
}

// A count after a reference word: the next token when it is a number (then consumed; from 1
// to 32767, else 7227), otherwise `fallback` with nothing consumed and *taken false.
lc::ErrCode TakeCount(TOKENLIST* list, std::int32_t fallback, std::int32_t* count, bool* taken)
{
    const std::int16_t before = list->count;
    const Taken t = Next(list);
    *taken = !t.missing && t.token.kind == kTokNumber;
    if (!*taken) {
        list->count = before;
        *count = fallback;
        return lc::kNoErr;
    }
    std::int64_t n = 0;
    // A sign refuses the count even when it is a plus; the token has been recognised as a number,
    // so this is an error and not the fallback.
    if (t.sign || !Decimal(Text(t.token), 32767, &n) || n < 1)
        return kErrScriptArgument;
    *count = static_cast<std::int32_t>(n);
    return lc::kNoErr;
}

// Where a reference word of X (horizontal) or Y points on the current page, in page units:
// "leftpage" or "rightpage" and then another reference (the right page by default), "column"
// [n] ["right" for X, "bottom" for Y], "guide" n, "selection" [a word: "right" or "bottom" for
// the far edge]. Unknown words, missing numbers and no selection are 7227.
lc::ErrCode PagePosition(TOKENLIST* list, Taken t, bool horizontal, std::int32_t* out)
{
    const DocumentState& pub = CurrentPub();
    if (pub.store == 0)
        return kErrScriptArgument;
    // Side 0 is the left page and 1 the right. The loop lets page words follow one another and the
    // last one wins; a page word with nothing after it is an error, since it names no position.
    int side = 1;
    std::int16_t id = WordId(t);
    while (id == kWordLeftPage || id == kWordRightPage) {
        side = id == kWordLeftPage ? 0 : 1;
        t = Next(list);
        if (t.missing)
            return kErrScriptArgument;
        id = WordId(t);
    }
    const std::int16_t farEdge = horizontal ? kWordRight : kWordBottom;
    const PageRecord& page = pub.page;
    if (id == kWordColumn) {
        bool numbered = false;
        std::int32_t asked = 1;
        if (lc::ErrCode err = TakeCount(list, 1, &asked, &numbered); err != lc::kNoErr)
            return err;
        // The edge word is optional and is taken only if it is the far one for this axis; any
        // other token stays for the next argument letter.
        const bool far = TakeWord(list, farEdge);
        const std::int16_t count = PageColumnCount(page, side);
        // Columns across the page give X their edges and Y the margins; columns down the page
        // the other way round. A side without columns is one column between its margins.
        if (count == 0 || PageColumnsRunDown(page, side) == horizontal) {
            const ShortRect m = FlowSideMargins(side);
            *out = horizontal ? (far ? m.right : m.left) : (far ? m.bottom : m.top);
            return lc::kNoErr;
        }
        std::int16_t start = 0;
        std::int16_t end = 0;
        // A number beyond the last column means the last one: column 5 of 3 reads index 2.
        // TakeCount has kept asked at 1 or more, so the index cannot fall below 0.
        GetPageColumn(page, side, std::min<std::int32_t>(asked, count) - 1, &start, &end);
        *out = far ? end : start;
        return lc::kNoErr;
    }
    if (id == kWordGuide) {
        bool numbered = false;
        std::int32_t asked = 0;
        if (lc::ErrCode err = TakeCount(list, 0, &asked, &numbered); err != lc::kNoErr)
            return err;
        const GuideCounts counts = ClampedGuideCounts(page);
        // A vertical guide fixes a horizontal position, so X counts the vertical guides and Y the
        // horizontal ones.
        const std::int16_t count = horizontal ? counts.vertical : counts.horizontal;
        // Unlike a column, a guide has no default: its number must be given and the page must have
        // a guide in that direction. Numbers past the last guide then mean the last.
        if (!numbered || count == 0)
            return kErrScriptArgument;
        const auto slot = static_cast<std::size_t>(std::min<std::int32_t>(asked, count) - 1);
        *out = GetPageGuide(page, horizontal ? GuideAxis::Vertical : GuideAxis::Horizontal, slot);
        return lc::kNoErr;
    }
    if (id == kWordSelection) {
        // The word after it names the edge; only the far edge's word changes it.
        const std::int16_t before = list->count;
        const Taken edge = Next(list);
        const bool far = !edge.missing && WordId(edge) == farEdge;
        // Any unsigned or signed word here is consumed, even one that does not name the far edge;
        // other tokens are put back for the next letter.
        if (edge.missing || edge.token.kind != kTokWord)
            list->count = before;
        PUBCONTEXT ctx{};
        GetPubContext(&ctx);
        SEGITER it{};
        // The first selected object in walking order supplies the edge; the bounds of several
        // selected objects are not combined.
        for (SEGMENT* seg = FirstSegment(&it, &ctx, kWalkObjects, -2, -1); seg;
             seg = NextSegment(&it, -1)) {
            if (!(seg->flags & kSegSelected))
                continue;
            const ShortRect b = seg->bounds;
            *out = horizontal ? (far ? b.right : b.left) : (far ? b.bottom : b.top);
            return lc::kNoErr;
        }
        return kErrScriptArgument;
    }
    return kErrScriptArgument;
}

lc::ErrCode ReferencePosition(TOKENLIST* list, const Taken& t, bool horizontal, std::int32_t* out)
{
    std::int32_t at = 0;
    if (lc::ErrCode err = PagePosition(list, t, horizontal, &at); err != lc::kNoErr)
        return err;
    // Page coordinates become ruler coordinates, the form a typed measure has. With the zero point
    // at 720, page position 2160 is appended as 1440, and CheckPasteboardX or CheckPasteboardY
    // adds the 720 again in the handler.
    const ShortPoint zero = ScriptZeroPoint();
    *out = at - (horizontal ? zero.h : zero.v);
    return lc::kNoErr;
}

// N: a number, or "+"-joined words summed.
lc::ErrCode ShortValue(const Taken& t, std::int32_t* out)
{
    // Left-out arguments are passed on as -1, so the block keeps its positions and the handler can
    // tell that nothing was given.
    if (t.missing || t.token.kind == kTokEmpty) {
        *out = -1;
        return lc::kNoErr;
    }
    const std::string text = Text(t.token);
    if (t.token.kind == kTokNumber) {
        std::int64_t v = 0;
        // The negative limit is one larger because a short reaches -32768; the digits arrive
        // without their sign.
        if (!Decimal(text, t.negative ? 32768 : 32767, &v))
            return kErrScriptArgument;
        *out = static_cast<std::int32_t>(t.negative ? -v : v);
        return lc::kNoErr;
    }
    if (t.token.kind != kTokWord)
        return kErrScriptArgument;
    // A minus before joined words is refused, as it could mean the first word or the whole sum.
    if (t.negative && text.find('+') != std::string::npos)
        return kErrScriptArgument;
    std::int64_t sum = 0;
    std::size_t at = 0;
    // The bound includes text.size(), so a plus at the end leaves an empty last word that is
    // looked up like the others. Words valued 1 and 2 joined by a plus give 3.
    while (at <= text.size()) {
        std::size_t plus = text.find('+', at);
        if (plus == std::string::npos)
            plus = text.size();
        bool known = false;
        const std::int32_t v = KeywordValue(text.substr(at, plus - at), &known);
        if (!known)
            return kErrScriptArgument;
        sum += t.negative ? -static_cast<std::int64_t>(v) : v;
        at = plus + 1;
    }
    // Summed in 64 bits and tested once at the end, so an intermediate sum may leave the short
    // range as long as the total returns to it.
    if (sum < std::numeric_limits<std::int16_t>::min() || sum > std::numeric_limits<std::int16_t>::max())
        return kErrScriptArgument;
    *out = static_cast<std::int32_t>(sum);
    return lc::kNoErr;
}

// D, F, G, R: a real or a word's value, scaled and rounded half up.
lc::ErrCode ScaledValue(const Taken& t, double scale, bool keepSpecial, std::int32_t* out)
{
    // A missing argument enters as -1 and takes the same path as a typed one: with keepSpecial it
    // stays -1, without it the value is scaled, which gives -10 at scale 10.
    double value = -1;
    if (!t.missing && t.token.kind != kTokEmpty) {
        const std::string text = Text(t.token);
        if (t.token.kind == kTokNumber) {
            if (!Real(text, &value))
                return kErrScriptArgument;
        } else if (t.token.kind == kTokWord) {
            bool known = false;
            value = KeywordValue(text, &known);
            if (!known)
                return kErrScriptArgument;
        } else {
            return kErrScriptArgument;
        }
        if (t.negative)
            value = -value;
    }
    // For letter D, -1, -2 and -3 are codes and not amounts, so they must leave before the scaling
    // would turn -2 into -20.
    if (keepSpecial && (value == -1 || value == -2 || value == -3)) {
        *out = static_cast<std::int32_t>(value);
        return lc::kNoErr;
    }
    // 12.34 at scale 10 is 123.4 and gives 123. Halves go upwards, so -2.5 becomes -2. The limit
    // is tested before rounding, and 32766.9 may still round to 32767, which fits a short.
    const double scaled = value * scale;
    if (std::fabs(scaled) >= 32767)
        return kErrScriptArgument;
    *out = static_cast<std::int32_t>(std::floor(scaled + 0.5));
    return lc::kNoErr;
}

// T, U: a real (or a word's value) times the scale, at most 2^31.
lc::ErrCode FixedValue(const Taken& t, double scale, std::int32_t* out)
{
    if (t.missing || t.token.kind == kTokEmpty) {
        *out = -1;
        return lc::kNoErr;
    }
    double value = 0;
    const std::string text = Text(t.token);
    if (t.token.kind == kTokNumber) {
        if (!Real(text, &value))
            return kErrScriptArgument;
    } else if (t.token.kind == kTokWord) {
        bool known = false;
        value = KeywordValue(text, &known);
        if (!known)
            return kErrScriptArgument;
    } else {
        return kErrScriptArgument;
    }
    // 1.5 at scale 1000 gives 1500. The size is tested before the sign is applied, and llround
    // sends halves away from zero: -2.5 becomes -3 here, where ScaledValue gives -2.
    double scaled = value * scale;
    if (scaled > 2147483647.0)
        return kErrScriptArgument;
    if (t.negative)
        scaled = -scaled;
    *out = static_cast<std::int32_t>(std::llround(scaled));
    return lc::kNoErr;
}

lc::ErrCode StringValue(TOKENLIST* list, const Taken& t, bool limited)
{
    // An argument left out is still appended, as an empty string, so the strings after it keep
    // their index.
    if (t.missing || t.token.kind == kTokEmpty)
        return list->target->PutNextParm(kXString, "", 0);
    // The token's text begins with the opening quote, which is skipped below.
    if (t.token.kind != kTokString || *t.token.start != '"' || t.sign)
        return kErrScriptArgument;
    const char* from = t.token.start + 1;
    const char* to = t.token.end;
    // The difference counts the opening quote, so letter S allows 260 raw characters after it.
    // Backslashes that are removed later count as well.
    if (limited && to - t.token.start >= 262)
        return kErrScriptArgument;
    std::string text;
    text.reserve(static_cast<std::size_t>(to - from));
    for (const char* p = from; p < to; ++p) {
        if (limited && *p == '\r')
            return kErrScriptArgument;
        // The backslash is dropped only before a character of class 8, which is then copied
        // without further tests; before other characters it remains part of the text.
        if (*p == '\\' && p + 1 < to && list->classes[static_cast<unsigned char>(p[1])] == 8) {
            text += p[1];
            ++p;
            continue;
        }
        // Line feeds are dropped once the string has content; those at its very start are kept.
        if (*p == '\n' && !text.empty())
            continue;
        text += *p;
    }
    // The size passed on includes the terminating zero.
    return list->target->PutNextParm(kXString, text.c_str(), static_cast<std::int32_t>(text.size() + 1));
}

// Declared ahead because the two call each other: letter C runs its group through ConvertLetters,
// which comes back here for the group's letters.
lc::ErrCode Convert(TOKENLIST* list, char letter, const char** rest);

lc::ErrCode ConvertLetters(TOKENLIST* list, const char* letters)
{
    // p is handed to Convert by address, since C, Q and V also use up letters that follow them. A
    // colon ends the run because it closes the group of a C.
    for (const char* p = letters; *p && *p != ':';) {
        const char letter = *p++;
        if (lc::ErrCode err = Convert(list, letter, &p); err != lc::kNoErr)
            return err;
    }
    return lc::kNoErr;
}

// Handles one argument letter: takes its tokens and appends its values in the width the letter
// stands for. *rest points behind the letter and moves only for C, Q and V. Values appended before
// an error stay in the target block.
lc::ErrCode Convert(TOKENLIST* list, char letter, const char** rest)
{
    std::int32_t value = 0;
    switch (letter) {
    case 'A': {
        const Taken t = Next(list);
        if (t.missing || t.token.kind == kTokEmpty)
            return AppendLong(list, -1);
        const std::string text = Text(t.token);
        if (t.token.kind == kTokWord) {
            bool known = false;
            value = KeywordValue(text, &known);
            if (!known)
                return kErrScriptArgument;
        } else if (t.token.kind == kTokNumber) {
            // "-1" and "-2" written exactly so are codes and skip the unit conversion; "-3" or
            // "-1.0" is converted as a measure.
            if (t.negative && (text == "1" || text == "2"))
                value = text == "1" ? -1 : -2;
            else if (lc::ErrCode err = MeasureOf(t, &value); err != lc::kNoErr)
                return err;
        } else {
            return kErrScriptArgument;
        }
        return AppendLong(list, value);
    }
    case 'M':
    case 'O':
    case 'X':
    case 'Y': {
        const Taken t = Next(list);
        // O must be given: without this exit a missing or empty token reaches the number test
        // below and is refused.
        if ((t.missing || t.token.kind == kTokEmpty) && letter != 'O')
            return AppendLong(list, -1);
        // Reference words are resolved for X and Y only, since M and O have no axis to measure
        // along.
        if (t.token.kind == kTokWord && letter != 'M' && letter != 'O') {
            if (lc::ErrCode err = ReferencePosition(list, t, letter == 'X', &value); err != lc::kNoErr)
                return err;
            return AppendLong(list, value);
        }
        if (t.token.kind != kTokNumber)
            return kErrScriptArgument;
        if (lc::ErrCode err = MeasureOf(t, &value); err != lc::kNoErr)
            return err;
        return AppendLong(list, value);
    }
    case 'B':
    case 'N': {
        if (lc::ErrCode err = ShortValue(Next(list), &value); err != lc::kNoErr)
            return err;
        // Tested after ShortValue, so words and sums must also come out as 0, 1, -1 or -2; a
        // missing argument passes as -1.
        if (letter == 'B' && value != 0 && value != 1 && value != -1 && value != -2)
            return kErrScriptArgument;
        return AppendShort(list, value);
    }
    case 'E': {
        const Taken t = Next(list);
        if (t.missing || t.token.kind == kTokEmpty)
            return AppendShort(list, -1);
        if (t.token.kind == kTokWord) {
            bool known = false;
            value = KeywordValue(Text(t.token), &known);
            if (!known)
                return kErrScriptArgument;
            // A minus before a word does not negate it but selects the value one higher: a word
            // valued 4 gives 5. The value 18 is exempt and stays as it is.
            if (t.negative && value != 18)
                ++value;
            return AppendShort(list, value);
        }
        if (lc::ErrCode err = ShortValue(t, &value); err != lc::kNoErr)
            return err;
        return AppendShort(list, value);
    }
    case 'D':
    case 'F':
    case 'G':
    case 'R': {
        const double scale = letter == 'F' ? 100 : letter == 'G' ? 1000 : 10;
        if (lc::ErrCode err = ScaledValue(Next(list), scale, letter == 'D', &value); err != lc::kNoErr)
            return err;
        return AppendShort(list, value);
    }
    case 'T':
    case 'U': {
        if (lc::ErrCode err = FixedValue(Next(list), letter == 'T' ? 1000 : 10000, &value);
            err != lc::kNoErr)
            return err;
        return AppendLong(list, value);
    }
    case 'L': {
        const Taken t = Next(list);
        if (t.missing || t.token.kind == kTokEmpty)
            return AppendLong(list, -1);
        const std::string text = Text(t.token);
        if (t.token.kind == kTokNumber) {
            std::int64_t v = 0;
            if (!Decimal(text, 2147483647, &v))
                return kErrScriptArgument;
            value = static_cast<std::int32_t>(v);
        } else if (t.token.kind == kTokWord) {
            bool known = false;
            value = KeywordValue(text, &known);
            if (!known)
                return kErrScriptArgument;
        } else {
            return kErrScriptArgument;
        }
        // Only positive values are negated, so a word whose value is already a negative code keeps
        // it behind a minus.
        return AppendLong(list, t.negative && value > 0 ? -value : value);
    }
    case 'I': {
        std::int32_t bits = 0;
        for (;;) {
            const Taken t = Next(list);
            if (t.missing)
                break;
            std::int32_t v = 0;
            if (t.token.kind == kTokNumber) {
                std::int64_t d = 0;
                if (!Decimal(Text(t.token), 2147483647, &d))
                    return kErrScriptArgument;
                v = static_cast<std::int32_t>(d);
            } else if (t.token.kind == kTokWord) {
                bool known = false;
                v = KeywordValue(Text(t.token), &known);
                if (!known)
                    return kErrScriptArgument;
            } else if (t.token.kind != kTokEmpty) {
                return kErrScriptArgument;
            }
            bits |= v;
        }
        return AppendLong(list, bits);
    }
    case 'S':
    case 'Z':
        return StringValue(list, Next(list), letter == 'S');
    case 'C': {
        const Taken t = Next(list);
        std::int64_t n = 0;
        if (!t.missing) {
            // A missing count means 0 repeats, but an empty token is refused. The limit of 160
            // bounds the loop below.
            if (t.token.kind != kTokNumber || t.negative || !Decimal(Text(t.token), 160, &n))
                return kErrScriptArgument;
        }
        if (lc::ErrCode err = AppendShort(list, static_cast<std::int32_t>(n)); err != lc::kNoErr)
            return err;
        // The group is the letters up to the next colon and is replayed from its start for each
        // repeat. "CXY:N" with count 2 appends the count, then X, Y, X, Y, then N.
        const char* group = *rest;
        for (std::int64_t i = 0; i < n; ++i)
            if (lc::ErrCode err = ConvertLetters(list, group); err != lc::kNoErr)
                return err;
        // The group is skipped after the loop, not by it, so a count of 0 also continues behind
        // the colon.
        while (**rest && **rest != ':')
            ++*rest;
        if (**rest == ':')
            ++*rest;
        return lc::kNoErr;
    }
    // Q is a selector followed by two letters, of which the selector may switch one off. Selectors
    // 0 and 2 read only the first, 3 and 4 only the second, and other values read both. The letter
    // switched off takes no token but still appends -2, so the block has three values in every
    // case.
    case 'Q': {
        std::int32_t selector = 0;
        if (lc::ErrCode err = ShortValue(Next(list), &selector); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = AppendShort(list, selector); err != lc::kNoErr)
            return err;
        const char first = **rest;
        const char second = first ? (*rest)[1] : 0;
        if (!first || !second)
            return kErrScriptArgument;
        *rest += 2;
        // The two letters have already been stepped over in *rest; the inner calls get an empty
        // remainder so that they cannot move it again.
        const char* none = "";
        auto placeholder = [&](char l, char longLetter) {
            return l == longLetter ? AppendLong(list, -2) : AppendShort(list, -2);
        };
        if (selector == 0 || selector == 2) {
            if (lc::ErrCode err = Convert(list, first, &none); err != lc::kNoErr)
                return err;
            return placeholder(second, 'Y');
        }
        if (selector == 3 || selector == 4) {
            if (lc::ErrCode err = placeholder(first, 'X'); err != lc::kNoErr)
                return err;
            return Convert(list, second, &none);
        }
        if (lc::ErrCode err = Convert(list, first, &none); err != lc::kNoErr)
            return err;
        return Convert(list, second, &none);
    }
    case 'V': {
        // Token 2 is read by its fixed index, so V works only as the first letter of a command. An
        // end there selects the form with a single value: 1, that value as a long, and -1 for the
        // absent second. Otherwise 0 and an X, Y position follow. Both forms append a short and
        // two longs.
        const std::int16_t kind = list->tokens[2].kind;
        const bool pair = kind == kTokListEnd || kind == kTokLineEnd;
        if (lc::ErrCode err = AppendShort(list, pair ? 1 : 0); err != lc::kNoErr)
            return err;
        const char* none = "";
        if (lc::ErrCode err = Convert(list, pair ? 'L' : 'X', &none); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = Convert(list, pair ? 'L' : 'Y', &none); err != lc::kNoErr)
            return err;
        // The two letters after V are passed over unconverted, since their place in the block has
        // just been filled; shorter letter strings simply end.
        for (int i = 0; i < 2 && **rest; ++i)
            ++*rest;
        return lc::kNoErr;
    }
    default:
        return kErrScriptArgument;
    }
}

constexpr std::int16_t kUnitOfIndex[6] = {lc::kUnitInches, lc::kUnitInchesDecimal,
                                          lc::kUnitMillimetres, lc::kUnitPicas, lc::kUnitCiceros,
                                          lc::kUnitQ};

std::int16_t FieldUnit(std::int16_t index, bool parsing)
{
    // Picas serve for indexes outside 0 to 5 other than -2, and again below when the publication's
    // stored unit is out of range.
    std::int16_t unit = lc::kUnitPicas;
    if (index == -2)
        unit = static_cast<std::int16_t>(CurrentPub().settings.horizontalUnit);
    else if (index >= 0 && index < 6)
        unit = kUnitOfIndex[index];
    // Scripts write inches as decimals, so reading uses the decimal unit; formatting keeps plain
    // inches when they are asked for.
    if (parsing && unit == lc::kUnitInches)
        unit = lc::kUnitInchesDecimal;
    if (unit < 0 || unit > lc::kUnitQ)
        unit = lc::kUnitPicas;
    return unit;
}

}  // namespace

// Runs a state machine over one line. The state is the kind of the token being read, and the next
// one comes from transitions[state * 10 + class of the character]. A negative entry closes the
// current token before this character and enters the state of its absolute value. A few cases are
// settled before the table is asked.
lc::ErrCode TokenizeScriptLine(TOKENLIST* list, char** cursor)
{
    if (!list || !cursor || !*cursor || !list->classes || !list->transitions)
        return kErrScriptArgument;
    list->count = 0;
    char* p = *cursor;
    char* start = p;
    std::int16_t state = 0;
    bool unknown = false;
    for (;;) {
        const auto ch = static_cast<unsigned char>(*p);
        std::int16_t next = 0;
        const bool inString = state == kTokString;
        // Keeps joined words in one token, so that ShortValue can split and add them.
        if (state == kTokWord && ch == '+') {
            next = kTokWord;
        } else if (inString && ch == 0) {
            // The end of the text closes an open string and the line together; otherwise the loop
            // would run past the buffer.
            next = -kTokLineEnd;
        } else if (inString) {
            // Escaped characters stay in the string: one preceded by an odd run of
            // backslashes, and every backslash itself.
            int run = 0;
            // An even run of backslashes escapes only itself, so after two of them a quote goes to
            // the table, while after one it stays in the string. The count stops at the token's
            // start, so the opening quote is never passed.
            for (const char* b = p - 1; b > start && *b == '\\'; --b)
                ++run;
            next = (ch == '\\' || run % 2 == 1) ? kTokString : list->transitions[state * 10 + list->classes[ch]];
        } else {
            next = list->transitions[state * 10 + list->classes[ch]];
        }
        if (next < 0) {
            // The cursor has to move even on refusal: it goes to the end of the text, so a caller
            // that loops over lines stops there.
            if (list->count >= kMaxTokens) {
                *cursor = p + std::strlen(p);
                return kErrScriptArgument;
            }
            // The token gets the state being left as its kind and ends before the current
            // character.
            list->tokens[list->count++] = SCRIPTTOKEN{state, start, p};
            next = static_cast<std::int16_t>(-next);
        }
        if (next != state) {
            start = p;
            // An error at the line's start or inside its command word: no command word.
            if (next == kTokError && (state == 0 || state == kTokListEnd))
                unknown = true;
        }
        state = next;
        // A double-byte character is one letter: its trail byte is never a quote or a
        // separator.
        if (ch >= 0x80 && ch != 0 && p[1] != 0 && IsDBCSLeadByte(ch) && state != kTokLineEnd)
            ++p;
        // Leaves with p still on the line's end character. The cursor then steps over it, but not
        // over a terminating zero, so repeated calls read one line after another.
        if (state == kTokLineEnd)
            break;
        ++p;
    }
    *cursor = *p ? p + 1 : p;
    if (list->count >= kMaxTokens)
        return kErrScriptArgument;
    // This closing token is what stops Next, which does not compare its index with the number of
    // tokens.
    list->tokens[list->count++] = SCRIPTTOKEN{kTokLineEnd, p, p};
    // A valid line has at least its command word and the closing token. The command word is stored
    // under kind kTokListEnd, so another kind in first place means that the line does not begin
    // with one.
    if (unknown || list->count < 2 || list->tokens[0].kind != kTokListEnd) {
        ErrorAlert(0, kMsgScriptLine, static_cast<std::int16_t>(kErrScriptUnknown));
        return kErrScriptUnknown;
    }
    return lc::kNoErr;
}

lc::ErrCode ParseScriptArgs(TOKENLIST* list, XLCData* target, XCMDRECORD* command)
{
    if (!list || !target || !command || list->count < 1)
        return kErrScriptUnknown;
    list->target = target;
    const SCRIPTTOKEN word = list->tokens[0];
    // The lookup needs a terminated word, but the token ends inside the line. The character there
    // is replaced by zero for the call and put back at once, as it belongs to the text that
    // follows; the buffer must therefore be writable.
    const char kept = *word.end;
    *word.end = 0;
    const std::int16_t found = LCXvtMgr_LookupCommand(word.start, command);
    *word.end = kept;
    // From here count is the reading position, and 0 places it on the command word.
    list->count = 0;
    lc::ErrCode err = found < 0 ? kErrScriptUnknown : ParseArgLetters(list, command->letters);
    // Only these two codes are reported as errors of the line; others, such as one from the
    // parameter block, are returned without an alert.
    if (err == kErrScriptUnknown || err == kErrScriptArgument)
        ErrorAlert(0, kMsgScriptLine, static_cast<std::int16_t>(err));
    // The target is only lent for this call. Clearing it makes a later ParseArgLetters refuse the
    // list instead of writing to an old block.
    list->target = nullptr;
    return err;
}

lc::ErrCode ParseArgLetters(TOKENLIST* list, const char* letters)
{
    // Reads on from list->count, so a caller that uses this directly must set both the target and
    // that position first.
    if (!list || !list->target || !letters)
        return kErrScriptArgument;
    return ConvertLetters(list, letters);
}

std::int16_t LookupKeyword(const char* word, std::int32_t* value)
{
    // Set before the search, so *value is -1 for an unknown or null word as well.
    if (value)
        *value = -1;
    if (!word)
        return 0;
    // The search follows the table's order and ignores ASCII case; if a word is listed twice, the
    // first entry counts.
    for (const Keyword& k : Keywords().words)
        if (lc::SameIgnoringAsciiCase(k.word, word)) {
            if (value)
                *value = k.value;
            return k.id;
        }
    return 0;
}

// Clears the loaded flag with the words, so the next lookup reads the resource again.
void ForgetKeywordTable() { Keywords() = KeywordTable{}; }

lc::ErrCode ParseMeasure(const char* text, std::int32_t* out, std::int16_t unit)
{
    if (!text || !out)
        return kErrScriptArgument;
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    // unit is an index for FieldUnit, not a unit constant: 0 to 5 choose from its table and -2
    // takes the publication's horizontal unit.
    field.SetUnit(FieldUnit(unit, true));
    field.SetDecimalSeparator('.');
    return lc::GetMeasureFieldLong(&field, out, text);
}

lc::ErrCode FormatMeasure(std::int32_t value, char* text, std::size_t size, std::int16_t unit)
{
    if (!text || size == 0)
        return kErrScriptArgument;
    lc::MeasureField field(lc::kMeasureValueLong, lc::kMeasureLongLength);
    // Index 0 formats in plain inches, while ParseMeasure reads index 0 as decimal inches; index 1
    // uses decimal inches in both directions.
    field.SetUnit(FieldUnit(unit, false));
    field.SetDecimalSeparator('.');
    return lc::SetMeasureFieldLong(&field, value, text, size);
}
