// The matching under find and change: a pattern string (with wildcard codes, case and width
// folding and a whole-word test) searched for in a window of story text, the window first
// narrowed to the next stretch whose formatting matches an attribute pattern.
//
//   FindAttrPattern attrs;                    // every field "any"
//   attrs.leading = kLeadingAuto;             // only automatically led text
//   FindRequest request;
//   request.pattern = "\x01" "at";            // any character, then "at"
//   request.attrs = &attrs;
//   request.charPart = IsCharPatternSet(attrs);
//   FindSearch search{&pos, storyLength};
//   if (FindInRange(&search, request)) ... the match is [pos, search.matchEnd)
//
// Pattern codes: 1 any character, 2 a space character (a blank of the character-class table,
// a fixed space or the no-break space), 3 any single-byte character, 4 any double-byte
// character, 23 a word character (a letter or a digit). Letters fold their case. Markers in
// the text (kCharClassMarker) are passed over inside a match; 17, 18 and 24 among them are
// counted. The character classes are the bits of foundation/CharClasses.h. Text is
// compared by characters: with a nonzero code page the fonts of the character runs decide
// which bytes are double-byte characters, and no match starts or ends inside one.
#pragma once

#include "platform/base/ErrCode.h"
#include "platform/toolbox/Object.h"
#include "text/EditLog.h"

#include <cstdint>

class TypeRunIterator;
class ParaRunIterator;
class TabRunIterator;
class StoryCharReader;

// Wildcard codes of a pattern string.
inline constexpr char kFindAnyChar = 1;
inline constexpr char kFindSpaceChar = 2;
inline constexpr char kFindSingleByteChar = 3;
inline constexpr char kFindDoubleByteChar = 4;
inline constexpr char kFindWordChar = 23;

// Type-style option bits of FindAttrPattern::typeStyle.
inline constexpr std::uint16_t kFindStyleAny = 0x8000;
inline constexpr std::uint16_t kFindStyleReverse = 0x2000;     // colour must be kColorPaper
inline constexpr std::uint16_t kFindStylePositionCase = 0x4000;  // position and case bits decide

// Each field has its value for "any".
struct FindAttrPattern {
    std::uint32_t styleKey = 0xFFFE;    // ParaSpec bytes 6-9
    std::uint8_t alignment = 0xFF;      // ParaSpec byte 3
    std::uint8_t modeByte = 0xFF;       // ParaSpec byte 39
    std::uint16_t font = 0xFFFF;        // TypeSpec word 2
    std::uint16_t size = 0xFFFF;        // word 4
    std::uint16_t leading = 0xFFFE;     // word 6 (0xFFFF is automatic leading)
    std::uint16_t setWidth = 0xFFFE;    // word 12 (0xFFFF is normal width)
    std::uint8_t track = 0x20;          // byte 14
    std::uint16_t color = 0xFFFE;       // word 8
    std::uint16_t tint = 0xFFFE;        // word 28
    std::uint16_t typeStyle = kFindStyleAny;   // word 10 with the option bits
    std::uint16_t ruleSet = 0xFFFE;     // word 30
};

[[nodiscard]] bool IsParaPatternSet(const FindAttrPattern& pattern);
[[nodiscard]] bool IsCharPatternSet(const FindAttrPattern& pattern);

// Option words of a search.
struct FindOptions {
    std::uint16_t noFolding = 0;      // A: no case folding and no double-byte equivalences
    std::uint16_t noDbcsFolding = 0;  // B: no double-byte character equivalences
    std::uint16_t noKanaWidth = 0;    // C: no kana or width folding
};

// The state of one search.
struct TextMatcher {
    const char* pattern = nullptr;   // NUL-terminated
    std::uint32_t patternLength = 0;
    TextPos pos{};                   // where matching is tried
    TextPos windowEnd{};             // the window's end; after a match, the match's end
    bool matchCase = false;
    bool wholeWord = false;
    bool done = false;
    std::int16_t markers = 0;        // markers 17, 18 and 24 passed inside the match
    const FindOptions* options = nullptr;
    std::int16_t codePage = 0;       // 0: single-byte text only
    StoryCharReader* text = nullptr; // set by FindInRange (MatchString builds one otherwise)
};

// Narrows the matcher's window to the first stretch of runs from its position that match
// the pattern (paragraph and character parts as flagged): the position goes to the
// stretch's start, the window end to its end when that is earlier. No matching run before
// the window end: the position goes to the window end.
void MatchTextAttrs(TextMatcher* matcher, const FindAttrPattern& pattern, bool paraPart,
                    bool charPart);
// Searches the window from the position: true with the position at the match and the window
// end at its end; false with the position at the window end.
bool MatchString(TextMatcher* matcher);
// Whether the pattern matches at the position (the match's end in *end, markers counted in
// the matcher), with the whole-word test.
bool MatchAt(TextMatcher* matcher, std::uint32_t* end);
// The same from pattern byte `patternAt` and text offset `at` on.
bool MatchRest(TextMatcher* matcher, std::uint32_t patternAt, std::uint32_t at,
               std::uint32_t matchStart, std::uint32_t* end);
// With the whole-word flag: neither the character before `start` nor the one at `end` is a
// word character (a double-byte character, a letter or digit, or 31, 39, 95, 96, 146).
bool WholeWordTest(TextMatcher* matcher, std::uint32_t start, std::uint32_t end);
// The case fold of a single-byte character as the matcher compares it.
char FoldChar(const TextMatcher* matcher, char c);

struct FindSearch {
    TextPos* pos = nullptr;        // in: the start; out: the match, or the range end
    std::uint32_t rangeEnd = 0;
    std::uint32_t matchEnd = 0;    // out
    std::int16_t markers = 0;      // out
};

struct FindRequest {
    bool matchCase = false;
    bool wholeWord = false;
    const char* pattern = "";      // NUL-terminated, in the code page's bytes
    std::int16_t codePage = 0;
    const FindAttrPattern* attrs = nullptr;
    bool paraPart = false;
    bool charPart = false;
    FindOptions options{};
};

// The next match in [*pos, rangeEnd): true with *pos at its start, matchEnd its end and the
// markers it passed; false with *pos at the range end. A match lies inside one stretch of
// text matching the attribute pattern; with an attribute pattern and an empty string the
// stretch is the match. With neither, nothing is found.
bool FindInRange(FindSearch* search, const FindRequest& request);

// Up to three run iterators walked together from one position: character runs, paragraph
// runs, tab-format runs. Kinds: 0 character, 1 paragraph, 2 tab, 3 character and
// paragraph, 4 character and tab, 5 paragraph and tab, any other all three. Construction
// fails with -1 when a selected iterator cannot be made.
class CombinedRunWalker : public lc::toolbox::Object {
public:
    CombinedRunWalker(TextPos* pos, std::int16_t kind);
    ~CombinedRunWalker() override;

    [[nodiscard]] TypeRunIterator* TypeRuns() const { return m_type; }
    [[nodiscard]] ParaRunIterator* ParaRuns() const { return m_para; }
    [[nodiscard]] TabRunIterator* TabRuns() const { return m_tab; }

    // The largest run start, the smallest run end of the members.
    std::uint32_t WalkerRunStart();
    std::uint32_t WalkerRunEnd();
    // 0 when WalkerRunEnd is the end of the story's text; else every member whose run ends
    // there steps to its next run, and 1.
    std::int16_t WalkerNextRun();

private:
    TypeRunIterator* m_type = nullptr;
    ParaRunIterator* m_para = nullptr;
    TabRunIterator* m_tab = nullptr;
    std::uint32_t m_storyLength = 0;
};
