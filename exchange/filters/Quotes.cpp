/*
 * Turns typewriter quotes, backquotes and double hyphens in imported text into typographic marks,
 * and tidies a story after an import. InitQuoteState must run before ConvertQuotes, which rewrites
 * the text in place and keeps its state for the next piece of the same paragraph. What a quote
 * becomes depends on the class of the character written before it, worked out by ContextAfter, and
 * on the last quote opened. CheckStoryAfterImport works on the stored story and shares no state
 * with the rest.
 */
#include "exchange/filters/Quotes.h"

#include "foundation/ResourceStrings.h"
#include "text/RunLists.h"
#include "text/Story.h"

#include <cstring>

namespace {

constexpr std::uint16_t kQuoteResourceType = 301;
constexpr char kParagraphMark = 13;

bool IsDoubleByte(std::uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAlnum(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The words after which "'" is an apostrophe at the start of a word ('tis, 'twas, ...).
bool StartsApostropheWord(const char* text, std::uint32_t left)
{
    // Compared as prefixes, with just the first letter folded to lower case: 'tis and 'Tis match,
    // 'TIS does not.
    static const char* const kWords[] = {"tisn", "tis", "twasn", "twas", "twouldn", "twould"};
    for (const char* word : kWords) {
        const std::size_t n = std::strlen(word);
        if (left < n)
            continue;
        const char first = text[0] >= 'A' && text[0] <= 'Z' ? static_cast<char>(text[0] + 32) : text[0];
        if (first == word[0] && std::memcmp(text + 1, word + 1, n - 1) == 0)
            return true;
    }
    // Two digits not followed by a digit or "'": a year ('95).
    return left >= 2 && IsDigit(text[0]) && IsDigit(text[1]) &&
           (left == 2 || (!IsDigit(text[2]) && text[2] != '\''));
}

// The class indexes the tables `single` and `dbl`: 0 where a quote would open, 1 after a digit, 2
// and 3 after an opening single or double quote, 4 after anything else. It is given the mark
// written, not the one read, since it compares with the converted quotes.
std::uint8_t ContextAfter(const QuoteState& s, std::uint8_t c)
{
    if (c == ' ' || c == '\t' || c == kParagraphMark || c == '(' || c == '[' || c == '{' || c == '<')
        return 0;
    if (IsDigit(static_cast<char>(c)))
        return 1;
    if (c == s.quotes[0])
        return 2;
    if (c == s.quotes[2])
        return 3;
    return 4;
}

}  // namespace

std::uint16_t QuoteResourceOf(std::uint8_t language)
{
    switch (language) {
    case 2: case 3: return 135;
    case 4: case 5: return 131;
    case 6: case 8: return 132;
    case 9: case 10: return 133;
    case 11: return 134;
    case 12: return 137;
    case 13: return 136;
    case 14: case 15: return 138;
    case 17: return 139;
    case 18: return 140;
    case 19: return 141;
    default: return 142;
    }
}

void InitQuoteState(QuoteState* state, std::uint8_t language, std::uint32_t codePage)
{
    std::memset(state, 0, sizeof *state);
    state->doubleByte = IsDoubleByte(codePage) ? 1 : 0;
    // The defaults go in first, so a missing, short or unloadable resource still leaves four
    // marks.
    std::memcpy(state->quotes, kDefaultQuotes, sizeof state->quotes);
    std::uint32_t handle = 0;
    const void* data = nullptr;
    if (lc::GetResDataSize(kQuoteResourceType, QuoteResourceOf(language)) >= 4 &&
        lc::LoadResData(kQuoteResourceType, QuoteResourceOf(language), &handle, &data) ==
            lc::kNoErr) {
        std::memcpy(state->quotes, data, sizeof state->quotes);
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    }
    const std::uint8_t os = state->quotes[0], cs = state->quotes[1];
    const std::uint8_t od = state->quotes[2], cd = state->quotes[3];
    // An entry of 0 means the context alone does not decide, and ConvertQuotes looks at the
    // neighbouring text and the last open quote.
    const std::uint8_t single[5] = {0, 0, cs, 0, cs};
    const std::uint8_t dbl[5] = {od, 0, od, cd, cd};
    (void)os;
    std::memcpy(state->single, single, sizeof single);
    std::memcpy(state->dbl, dbl, sizeof dbl);
}

void ConvertQuotes(QuoteState* state, char* text, std::uint32_t* length, std::uint8_t language)
{
    QuoteState& s = *state;
    // The state keeps just the double-byte flag, and either number makes InitQuoteState set the
    // same flag again. `language` must be the one the state was set up with: a paragraph mark
    // reloads the state's marks, while os, cs, od and cd keep their values.
    const std::uint32_t codePage = s.doubleByte ? 949 : 1252;
    const std::uint8_t os = s.quotes[0], cs = s.quotes[1], od = s.quotes[2], cd = s.quotes[3];
    // A replacement is made only when it cannot be read as a lead byte.
    const auto usable = [&s](std::uint8_t c) { return !s.doubleByte || c < 0x81; };
    // w never passes r, because each step writes no more characters than it consumes; the text
    // still to be read is therefore intact.
    std::uint32_t w = 0;
    const std::uint32_t n = *length;
    for (std::uint32_t r = 0; r < n;) {
        const char c = text[r];
        const std::uint32_t left = n - r - 1;   // characters after this one
        std::uint8_t out = static_cast<std::uint8_t>(c);
        std::uint32_t consumed = 1;
        // Both bytes go together, so that a trail byte equal to a backquote is not converted.
        if (s.doubleByte && static_cast<std::uint8_t>(c) >= 0x81 && left > 0) {
            text[w++] = c;
            text[w++] = text[r + 1];
            s.context = 4;
            r += 2;
            continue;
        }
        if (c == '\'') {
            const std::uint8_t entry = s.single[s.context];
            if (s.backquote || entry == 0) {
                if (s.backquote && left > 0 && text[r + 1] == '\'') {
                    out = cd;
                    consumed = 2;
                } else if (s.context == 0 || s.context == 3) {
                    // '95 before a space is a year and gets the apostrophe; '95' and '1995 get the
                    // opening quote.
                    out = StartsApostropheWord(text + r + 1, left) ? kApostrophe : os;
                } else if (s.context == 1) {
                    // 6' before a space stays straight, while 5's gets cs, as does a quote after a
                    // digit when a single quote is open.
                    out = os != s.lastOpen && (left == 0 || !IsAlnum(text[r + 1])) ? '\'' : cs;
                } else {
                    out = cs;
                }
            } else {
                // In don't no single quote is open, so the mark is an apostrophe; after an opened
                // 'word it closes.
                out = entry == cs && s.lastOpen != os ? kApostrophe : entry;
            }
        } else if (c == '"') {
            const std::uint8_t entry = s.dbl[s.context];
            // "Route 66" ends in cd because od is open; a lone 6" stays straight.
            out = entry != 0 ? entry : s.lastOpen == od ? cd : '"';
        } else if (c == '`') {
            // A backquote met before any opening quote of the paragraph turns on the backquote
            // style until the paragraph ends: ``hi'' becomes od, hi, cd.
            if (!s.openSeen)
                s.backquote = 1;
            if (s.backquote) {
                if (left > 0 && text[r + 1] == '`') {
                    out = od;
                    consumed = 2;
                } else {
                    out = os;
                }
            }
        } else if (c == '-' && left > 0 && text[r + 1] == '-') {
            out = kImportDash;
            // Three hyphens are taken together when some other character follows; four give two
            // dashes.
            consumed = left >= 3 && text[r + 2] == '-' && text[r + 3] != '-' ? 3 : 2;
        }
        if (out != static_cast<std::uint8_t>(c) && !usable(out)) {
            // Left as it is: a lead byte would swallow the character after it.
            out = static_cast<std::uint8_t>(c);
            // Back to 1, so that the second character of a pair gets its own turn.
            consumed = 1;
        }
        // Two single quotes in a row make a double one.
        if (w > 0 && os != cs) {
            const auto prev = static_cast<std::uint8_t>(text[w - 1]);
            // If another single quote and more text follow, the merge waits, so that the last two
            // closing quotes form the double one.
            const bool third = left >= 2 && text[r + 1] == '\'';
            if (out == os && prev == os && usable(od)) {
                text[w - 1] = static_cast<char>(od);
                out = 0;
            } else if (out == cs && prev == cs && !third && usable(cd)) {
                text[w - 1] = static_cast<char>(cd);
                out = 0;
            }
            if (out == 0) {
                const auto merged = static_cast<std::uint8_t>(text[w - 1]);
                s.context = ContextAfter(s, merged);
                if (merged == od) {
                    s.openSeen = 1;
                    s.lastOpen = od;
                } else {
                    s.lastOpen = 0;
                }
                r += consumed;
                continue;
            }
        }
        text[w++] = static_cast<char>(out);
        r += consumed;
        if (out == static_cast<std::uint8_t>(kParagraphMark)) {
            // An open quote does not carry over into the next paragraph.
            InitQuoteState(state, language, codePage);
            continue;
        }
        s.context = ContextAfter(s, out);
        // A typographic quote already in the text changes the context but does not count as
        // opened.
        if (out != static_cast<std::uint8_t>(c) || c == '\'' || c == '"') {
            if (out == os || out == od) {
                s.openSeen = 1;
                s.lastOpen = out;
            } else if (out == cs || out == cd) {
                s.lastOpen = 0;
            }
        }
    }
    *length = w;
}

std::int16_t CheckStoryAfterImport(const PUBCONTEXT* ctx, std::int32_t storyId)
{
    PUBCONTEXT current{};
    if (!ctx) {
        GetPubContext(&current);
        ctx = &current;
    }
    StoryStorage* story = nullptr;
    if (OpenStoryStorage(ctx, storyId, 1, &story) != lc::kNoErr)
        return 0;
    bool sound = CheckStoryStreams(story) == lc::kNoErr;
    if (sound) {
        for (int slot = kFirstRunSlot; slot < kStorySlotCount && sound; ++slot) {
            const HSTORELIST list = story->lists[slot];
            if (list == 0)
                continue;
            const auto runs = static_cast<std::int32_t>(FSGetListElementCount(list));
            sound = RemoveEmptyRuns(list, CacheOfSlot(story, slot), 0, runs) == lc::kNoErr;
        }
        // Removing runs has changed the lists, so the streams are checked a second time.
        sound = sound && CheckStoryStreams(story) == lc::kNoErr;
    }
    // Closed whatever the checks found; a failed close also answers 0.
    const lc::ErrCode closed = CloseStoryStorage(story);
    return sound && closed == lc::kNoErr ? 1 : 0;
}
