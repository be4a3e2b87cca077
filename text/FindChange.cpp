#include "text/FindChange.h"

#include "foundation/CharClasses.h"
#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "store/services/ComposeServices.h"
#include "text/RunIterators.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>

namespace {

constexpr std::uint16_t kStyleBitsCompared = 0x5F1F;
constexpr std::uint16_t kStyleBitsFace = 0x011F;
constexpr std::uint16_t kStyleBitsPositionCase = 0x1E00;

StoryTextBuffer* BufferOf(TextPos* pos)
{
    UpdateTextPos(pos);
    if (!pos->log || !pos->log->OwningStory())
        return nullptr;
    Story* story = pos->log->OwningStory();
    return story->Storage() ? story->TextBuffer() : nullptr;
}

bool StyleMatches(std::uint16_t wanted, std::uint16_t bits, std::int16_t color)
{
    const bool reverse = (wanted & kFindStyleReverse) != 0;
    wanted = static_cast<std::uint16_t>(wanted & ~kFindStyleReverse);
    if (reverse && wanted == 0)
        wanted = kFindStyleAny;
    if (reverse && color != lc::kColorPaper)
        return false;
    if (wanted == kFindStyleAny)
        return true;
    if ((bits & kStyleBitsCompared) == wanted)
        return true;
    if (wanted != 0 && (bits & wanted) == wanted)
        return true;
    return (wanted & kFindStylePositionCase) != 0 && (bits & kStyleBitsFace) == 0 &&
           (bits & kStyleBitsPositionCase) == (wanted & kStyleBitsPositionCase);
}

// The fields of a TypeSpec or ParaSpec run record, read as the run iterators read them.
std::uint16_t Word(const std::uint8_t* record, std::size_t at) { return lc::LoadLE16(record + at); }

bool CharRunMatches(const std::uint8_t* r, const FindAttrPattern& p)
{
    const auto color = static_cast<std::int16_t>(Word(r, 8));
    return (p.font == 0xFFFF || Word(r, 2) == p.font) && (p.size == 0xFFFF || Word(r, 4) == p.size) &&
           (p.leading == 0xFFFE || Word(r, 6) == p.leading) &&
           (p.setWidth == 0xFFFE || Word(r, 12) == p.setWidth) &&
           (p.track == 0x20 || r[14] == p.track) &&
           (p.color == 0xFFFE || static_cast<std::uint16_t>(color) == p.color) &&
           (p.tint == 0xFFFE || Word(r, 28) == p.tint) &&
           (p.ruleSet == 0xFFFE || Word(r, 30) == p.ruleSet) &&
           StyleMatches(p.typeStyle, Word(r, 10), color);
}

bool ParaRunMatches(const std::uint8_t* r, const FindAttrPattern& p)
{
    return (p.styleKey == 0xFFFE || lc::LoadLE32(r + 6) == p.styleKey) &&
           (p.alignment == 0xFF || r[3] == p.alignment) &&
           (p.modeByte == 0xFF || r[39] == p.modeByte);
}

// The runs of one kind walked by index from a position. A run iterator finds its run again
// at every question, so that it may outlive edits; nothing edits the story while a search
// runs, so the search keeps its place and a copy of the record.
class RunCursor {
public:
    RunCursor(StoryTextBuffer* buffer, std::int16_t kind, std::size_t size)
        : m_buffer(buffer), m_kind(kind), m_size(size)
    {
    }
    // At the run holding `position`; false when the story cannot say.
    bool Start(std::uint32_t position)
    {
        std::uint32_t inRun = 0;
        std::uint32_t length = 0;
        std::memset(m_record, 0, sizeof m_record);   // what a shorter record lacks reads 0
        if (!m_buffer ||
            m_buffer->RunIndexAt(m_kind, position, 1, &m_index, &inRun, &length, m_record,
                                 m_size) != lc::kNoErr ||
            inRun > position)
            return false;
        m_start = position - inRun;
        m_end = m_start + length;
        return true;
    }
    // To the next run; false past the last.
    bool Next()
    {
        ++m_index;
        m_start = m_end;
        if (!Read())
            return false;
        m_end = m_start + Word(m_record, 0);
        return true;
    }
    [[nodiscard]] std::uint32_t RunStart() const { return m_start; }
    [[nodiscard]] std::uint32_t RunEnd() const { return m_end; }
    [[nodiscard]] const std::uint8_t* Record() const { return m_record; }

private:
    bool Read()
    {
        lc::ErrCode err = lc::kNoErr;
        std::size_t size = 0;
        const std::uint8_t* run = m_buffer->FormatRunAt(m_kind, m_index, &err, &size);
        if (!run)
            return false;
        // A record of the plain set is shorter: the fields it lacks read 0.
        size = std::min(size, m_size);
        std::memcpy(m_record, run, size);
        std::memset(m_record + size, 0, sizeof m_record - size);
        return true;
    }

    StoryTextBuffer* m_buffer;
    std::int16_t m_kind;
    std::size_t m_size;
    std::int32_t m_index = 0;
    std::uint32_t m_start = 0;
    std::uint32_t m_end = 0;
    std::uint8_t m_record[kParaSpecSize > kTypeSpecSize ? kParaSpecSize : kTypeSpecSize] = {};
};

// MatchTextAttrs over offsets: [*from, *end) narrowed to the first matching stretch (without
// `extend`, to the first matching run of it), or *from moved to *end.
void MatchAttrsIn(StoryTextBuffer* buffer, const FindAttrPattern& pattern, bool paraPart,
                  bool charPart, std::uint32_t* from, std::uint32_t* end, bool extend = true)
{
    RunCursor type(buffer, kSpecType, kTypeSpecSize);
    RunCursor para(buffer, kSpecPara, kParaSpecSize);
    if (*from >= *end || (charPart && !type.Start(*from)) || (paraPart && !para.Start(*from))) {
        *from = *end;
        return;
    }
    const auto runStart = [&] {
        return std::max(charPart ? type.RunStart() : 0u, paraPart ? para.RunStart() : 0u);
    };
    const auto runEnd = [&] {
        return std::min(charPart ? type.RunEnd() : 0xFFFFFFFFu,
                        paraPart ? para.RunEnd() : 0xFFFFFFFFu);
    };
    const auto matches = [&] {
        return (!charPart || CharRunMatches(type.Record(), pattern)) &&
               (!paraPart || ParaRunMatches(para.Record(), pattern));
    };
    const std::uint32_t length = buffer->Length();
    // Every member whose run ends at the stretch's end steps on; false at the story's end.
    const auto next = [&] {
        const std::uint32_t at = runEnd();
        if (at >= length)
            return false;
        bool moved = false;
        if (charPart && type.RunEnd() <= at)
            moved = type.Next() || moved;
        if (paraPart && para.RunEnd() <= at)
            moved = para.Next() || moved;
        return moved;
    };
    while (true) {
        const std::uint32_t start = std::max(runStart(), *from);
        if (start >= *end)
            break;
        if (matches()) {
            std::uint32_t stretchEnd = runEnd();
            while (extend && stretchEnd < *end && next() && matches())
                stretchEnd = runEnd();
            *from = start;
            *end = std::min(*end, stretchEnd);
            return;
        }
        if (!next())
            break;
    }
    *from = *end;
}

// A character of a word for the whole-word test: a double-byte character, a letter or digit,
// or one of the codes that join words (the discretionary hyphen and the apostrophes and
// underscore).
bool IsWordCharacter(StoryCharReader* text, std::uint32_t at)
{
    if (text->CharLength(at) == 2)
        return true;
    const std::uint8_t c = text->Byte(at);
    if ((text->Flags(c) & kCharClassWordChar) != 0 || (c >= '0' && c <= '9'))
        return true;
    return c == 31 || c == 39 || c == 95 || c == 96 || c == 146;
}

// White space for the pattern code of a space: blanks, the fixed spaces and the no-break space.
bool IsSpaceCode(const StoryCharReader* text, std::uint8_t c)
{
    return (text->Flags(c) & kCharClassBlank) != 0 || c == 25 || c == 26 || c == 27 || c == 160;
}

bool IsWildcard(char c)
{
    return c == kFindAnyChar || c == kFindSpaceChar || c == kFindSingleByteChar ||
           c == kFindDoubleByteChar || c == kFindWordChar;
}

std::uint32_t LimitOf(TextMatcher* m) { return TextPosOffset(&m->windowEnd); }

// The compared value of a double-byte character: its equivalent as the options allow.
std::uint16_t FoldDouble(const TextMatcher* m, std::int16_t script, std::uint8_t lead,
                         std::uint8_t trail)
{
    const auto code = static_cast<std::uint16_t>((lead << 8) | trail);
    const FindOptions none{};
    const FindOptions& o = m->options ? *m->options : none;
    const ComposeServices* compose = m->text ? m->text->Compose() : nullptr;
    if (o.noFolding || o.noDbcsFolding || !compose || !compose->cjkFoldChar)
        return code;
    const char pair[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
    const std::int16_t kind = lc::GetDBCSCharKind(script, pair);
    std::uint16_t folded = code;
    if (kind == lc::kCharFullWidthAlnum && !m->matchCase)
        folded = compose->cjkFoldChar(script, code, 3, 8);
    else if (kind == lc::kCharKatakana && !o.noKanaWidth)
        folded = compose->cjkFoldChar(script, code, 7, 32);
    else if (kind == lc::kCharHiragana && !o.noKanaWidth)
        folded = compose->cjkFoldChar(script, code, 5, 128);
    if (folded < 0x100)
        folded = static_cast<std::uint8_t>(FoldChar(m, static_cast<char>(folded)));
    return folded;
}

// Gives a matcher without a reader one for the length of a call.
class ReaderScope {
public:
    explicit ReaderScope(TextMatcher* m) : m_matcher(m)
    {
        if (!m->text) {
            m_own = std::make_unique<StoryCharReader>(BufferOf(&m->pos));
            m->text = m_own.get();
        }
    }
    ~ReaderScope()
    {
        if (m_own)
            m_matcher->text = nullptr;
    }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

private:
    TextMatcher* m_matcher;
    std::unique_ptr<StoryCharReader> m_own;
};

// Whether `at` is the second byte of a double-byte character. No lead byte is below 0x80.
bool IsTrailByte(StoryCharReader* text, std::uint32_t at)
{
    if (at == 0 || text->Byte(at - 1) < 0x80 || text->ScriptAt(at) == 0)
        return false;
    const std::uint32_t before = text->PrevCharStart(at);
    return before + text->CharLength(before) > at;
}

// The leading part of a pattern that a scan of the text blocks can compare byte by byte:
// ASCII literals (each in its two case forms when folded) and "any character" codes. A
// position the scan rejects cannot match; every other one is left to MatchRest.
struct LiteralScan {
    static constexpr std::uint32_t kMax = 32;
    std::uint32_t length = 0;
    char forms[kMax][2] = {};
    bool any[kMax] = {};
};

LiteralScan ComputeScan(const TextMatcher* m, bool fold);

// The scan of the pattern, worked out once for a pattern asked again (a find runs once a
// match, with the same pattern): the case forms and classes of ASCII characters it reads do
// not change while the program runs.
LiteralScan ScanOf(const TextMatcher* m)
{
    if (m->codePage != 0 || m->patternLength == 0 || IsWildcard(m->pattern[0]) || !m->text)
        return LiteralScan{};
    const bool fold = !m->matchCase && !(m->options && m->options->noFolding);
    struct Kept {
        std::string pattern;
        bool fold = false;
        bool valid = false;
        LiteralScan scan;
    };
    thread_local Kept kept;
    const std::size_t n = std::min<std::size_t>(m->patternLength, LiteralScan::kMax + 1);
    if (kept.valid && kept.fold == fold && kept.pattern.size() == n &&
        std::memcmp(kept.pattern.data(), m->pattern, n) == 0)
        return kept.scan;
    kept.scan = ComputeScan(m, fold);
    kept.pattern.assign(m->pattern, n);
    kept.fold = fold;
    kept.valid = true;
    return kept.scan;
}

LiteralScan ComputeScan(const TextMatcher* m, bool fold)
{
    LiteralScan scan;
    for (std::uint32_t k = 0; k < m->patternLength && k < LiteralScan::kMax; ++k) {
        const char pc = m->pattern[k];
        if (pc == kFindAnyChar && k > 0) {
            scan.any[k] = true;
        } else {
            if (IsWildcard(pc) || pc == '^' || static_cast<std::uint8_t>(pc) >= 0x80)
                break;
            char upper = pc;
            char lower = pc;
            if (fold && (m->text->Flags(static_cast<std::uint8_t>(pc)) & kCharClassLetter) != 0) {
                UpperCaseChar(&upper);   // both unchanged without the case table
                LowerCaseChar(&lower);
            }
            scan.forms[k][0] = upper;
            scan.forms[k][1] = lower;
        }
        scan.length = k + 1;
    }
    return scan;
}

// The index of the first of the `n` bytes whose value with `bit` set is `wanted` (n when
// none), eight bytes at a time.
std::uint32_t FindByte(const std::uint8_t* bytes, std::uint32_t n, std::uint8_t bit,
                       std::uint8_t wanted)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t set = kOnes * bit;
    const std::uint64_t want = kOnes * wanted;
    std::uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        const std::uint64_t x = (word | set) ^ want;   // a zero byte where one is wanted
        if (((x - kOnes) & ~x & kHighs) != 0)
            break;
    }
    for (; i < n; ++i)
        if ((bytes[i] | bit) == wanted)
            return i;
    return n;
}

// Moves *at to the next position before `limit` whose text the scan does not reject; false
// (at `limit`) when there is none. The bytes of a double-byte character (0x80 and up), markers
// and a block's end stop the comparison and leave the position to MatchRest.
bool NextCandidate(TextMatcher* m, const LiteralScan& scan, std::uint32_t* at,
                   std::uint32_t limit)
{
    StoryCharReader* text = m->text;
    // The two forms of the first character differ in one bit at most (a letter's case), so
    // that one comparison tests both.
    const auto first0 = static_cast<std::uint8_t>(scan.forms[0][0]);
    const auto first1 = static_cast<std::uint8_t>(scan.forms[0][1]);
    const auto bit = static_cast<std::uint8_t>(first0 ^ first1);
    const bool oneBit = (bit & (bit - 1)) == 0;
    const auto wanted = static_cast<std::uint8_t>(first0 | bit);
    while (*at < limit) {
        std::uint32_t blockLength = 0;
        const char* block = text->BlockAt(*at, &blockLength);
        if (!block)
            break;
        const std::uint32_t n = std::min(blockLength, limit - *at);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(block);
        for (std::uint32_t i = 0; i < n; ++i) {
            if (oneBit)
                i += FindByte(bytes + i, n - i, bit, wanted);
            else if (bytes[i] != first0 && bytes[i] != first1)
                continue;
            if (i >= n)
                break;
            bool rejected = false;
            for (std::uint32_t k = 1, j = i + 1; k < scan.length && j < n; ++k, ++j) {
                const auto c = static_cast<std::uint8_t>(block[j]);
                if (c >= 0x80)
                    break;
                if (scan.any[k] ? !text->IsMarker(c)
                                : block[j] == scan.forms[k][0] || block[j] == scan.forms[k][1])
                    continue;
                rejected = !scan.any[k] && !text->IsMarker(c);
                break;
            }
            if (!rejected) {
                *at += i;
                return true;
            }
        }
        *at += n;
    }
    *at = limit;
    return false;
}

}  // namespace

bool IsParaPatternSet(const FindAttrPattern& p)
{
    return p.styleKey != 0xFFFE || p.alignment != 0xFF || p.modeByte != 0xFF;
}

bool IsCharPatternSet(const FindAttrPattern& p)
{
    return p.font != 0xFFFF || p.size != 0xFFFF || p.leading != 0xFFFE || p.setWidth != 0xFFFE ||
           p.track != 0x20 || p.color != 0xFFFE || p.tint != 0xFFFE ||
           p.typeStyle != kFindStyleAny || p.ruleSet != 0xFFFE;
}

// ---- CombinedRunWalker ---------------------------------------------------------------------

CombinedRunWalker::CombinedRunWalker(TextPos* pos, std::int16_t kind)
{
    const bool all = kind < 0 || kind > 5;
    const bool type = all || kind == 0 || kind == 3 || kind == 4;
    const bool para = all || kind == 1 || kind == 3 || kind == 5;
    const bool tab = all || kind == 2 || kind == 4 || kind == 5;
    TextRange range(pos);
    if (!range.IsConstructed()) {
        FailConstruction(-1);
        return;
    }
    m_storyLength = range.RangeStory() ? range.RangeStory()->Length() : 0;
    if (type) {
        m_type = new TypeRunIterator(&range);
        if (!lc::toolbox::IsObjectConstructed(m_type))
            FailConstruction(-1);
    }
    if (para) {
        m_para = new ParaRunIterator(&range);
        if (!lc::toolbox::IsObjectConstructed(m_para))
            FailConstruction(-1);
    }
    if (tab) {
        m_tab = new TabRunIterator(&range);
        if (!lc::toolbox::IsObjectConstructed(m_tab))
            FailConstruction(-1);
    }
}

CombinedRunWalker::~CombinedRunWalker()
{
    delete m_type;
    delete m_para;
    delete m_tab;
}

std::uint32_t CombinedRunWalker::WalkerRunStart()
{
    std::uint32_t start = 0;
    for (RunIterator* it : {static_cast<RunIterator*>(m_type), static_cast<RunIterator*>(m_para),
                            static_cast<RunIterator*>(m_tab)})
        if (it)
            start = std::max(start, it->RunStart());
    return start;
}

std::uint32_t CombinedRunWalker::WalkerRunEnd()
{
    std::uint32_t end = 0xFFFFFFFFu;
    bool any = false;
    for (RunIterator* it : {static_cast<RunIterator*>(m_type), static_cast<RunIterator*>(m_para),
                            static_cast<RunIterator*>(m_tab)})
        if (it) {
            end = std::min(end, it->RunEnd());
            any = true;
        }
    return any ? end : 0;
}

std::int16_t CombinedRunWalker::WalkerNextRun()
{
    const std::uint32_t end = WalkerRunEnd();
    if (end >= m_storyLength)
        return 0;
    bool moved = false;
    for (RunIterator* it : {static_cast<RunIterator*>(m_type), static_cast<RunIterator*>(m_para),
                            static_cast<RunIterator*>(m_tab)})
        if (it && it->RunEnd() < end + 1)
            moved = it->Next() || moved;
    // A walker whose members cannot move stops rather than report the same run again.
    return moved ? 1 : 0;
}

// ---- matching ------------------------------------------------------------------------------

void MatchTextAttrs(TextMatcher* m, const FindAttrPattern& pattern, bool paraPart, bool charPart)
{
    if (!paraPart && !charPart)
        return;
    ReaderScope scope(m);
    std::uint32_t from = TextPosOffset(&m->pos);
    std::uint32_t end = TextPosOffset(&m->windowEnd);
    MatchAttrsIn(m->text->Buffer(), pattern, paraPart, charPart, &from, &end);
    SetTextPosOffset(&m->pos, from);
    SetTextPosOffset(&m->windowEnd, end);
}

char FoldChar(const TextMatcher* m, char c)
{
    if (m->matchCase || (m->options && m->options->noFolding))
        return c;
    std::uint16_t flags = 0;
    if (m->text) {
        flags = m->text->Flags(static_cast<std::uint8_t>(c));
    } else {
        const ComposeServices* compose = nullptr;
        if (GetServices(&compose) == lc::kNoErr)
            flags = compose->charClassFlags(static_cast<std::uint8_t>(c));
    }
    if ((flags & kCharClassLetter) == 0)
        return c;
    char folded = c;
    if (UpperCaseChar(&folded) == 0)
        return c;
    return folded;
}

bool WholeWordTest(TextMatcher* m, std::uint32_t start, std::uint32_t end)
{
    if (!m->wholeWord)
        return true;
    ReaderScope scope(m);
    StoryCharReader* text = m->text;
    if (start > 0 && IsWordCharacter(text, text->PrevCharStart(start)))
        return false;
    return end >= text->Length() || !IsWordCharacter(text, end);
}

namespace {

// MatchRest with the window's end given (at most the story's length).
// *cut (when given) is set when the window's end cut the comparison short.
bool MatchRestIn(TextMatcher* m, std::uint32_t patternAt, std::uint32_t at,
                 std::uint32_t matchStart, std::uint32_t limit, std::uint32_t* end,
                 bool* cut = nullptr)
{
    StoryCharReader* text = m->text;
    const auto* pattern = reinterpret_cast<const std::uint8_t*>(m->pattern);
    std::uint32_t pi = patternAt;
    while (true) {
        if (pi >= m->patternLength) {
            *end = at;
            return WholeWordTest(m, matchStart, at);
        }
        const std::uint32_t n = at < limit ? text->CharLength(at) : 0;
        if (at >= limit || at + n > limit) {
            if (cut)
                *cut = true;
            return false;
        }
        const std::uint8_t c = text->Byte(at);
        // A link code of the pattern ("^" and one of the two link letters) stands for the
        // marker of a link source or anchor there.
        if (c == 18 && pattern[pi] == '^' && pi + 1 < m->patternLength) {
            if (text->Buffer() && text->Buffer()->IsMarkerOfPattern(at, m->pattern + pi)) {
                ++m->markers;
                pi += 2;
                ++at;
                continue;
            }
        }
        if (n == 1 && at != matchStart && text->IsMarker(c)) {
            if (c == 17 || c == 18 || c == 24)
                ++m->markers;
            ++at;
            continue;
        }
        const std::uint8_t pc = pattern[pi];
        const std::uint32_t pn = m->codePage != 0 && pi + 1 < m->patternLength &&
                                         lc::IsLeadByteOfScript(m->codePage, pc)
                                     ? 2
                                     : 1;
        bool same = false;
        if (pn == 1 && IsWildcard(static_cast<char>(pc))) {
            switch (static_cast<char>(pc)) {
            case kFindAnyChar:
                same = true;
                break;
            case kFindSpaceChar:
                same = n == 1 ? IsSpaceCode(text, c)
                              : ((c << 8) | text->Byte(at + 1)) ==
                                    lc::HalfToFullWidth(text->ScriptAt(at), ' ');
                break;
            case kFindSingleByteChar:
                same = n == 1;
                break;
            case kFindDoubleByteChar:
                same = n == 2;
                break;
            default:
                same = n == 1 && (text->Flags(c) & kCharClassWordChar) != 0;
                break;
            }
        } else if (pn == 1 && n == 1 && pc == c) {
            same = true;   // the same byte folds the same
        } else {
            const std::uint16_t want =
                pn == 2 ? FoldDouble(m, m->codePage, pc, pattern[pi + 1])
                        : static_cast<std::uint8_t>(FoldChar(m, static_cast<char>(pc)));
            const std::uint16_t have =
                n == 2 ? FoldDouble(m, text->ScriptAt(at), c, text->Byte(at + 1))
                       : static_cast<std::uint8_t>(FoldChar(m, static_cast<char>(c)));
            same = want == have;
        }
        if (!same)
            return false;
        pi += pn;
        at += n;
    }
}

// MatchString over offsets: the first match in [*at, limit) (limit at most the story's
// length), *at at its start and *matchEnd at its end; false with *at at `limit`.
bool MatchStringIn(TextMatcher* m, const LiteralScan& scan, std::uint32_t* at,
                   std::uint32_t limit, std::uint32_t* matchEnd, bool* cut = nullptr)
{
    StoryCharReader* text = m->text;
    if (!text->IsReadable() || m->patternLength == 0) {
        *at = limit;
        return false;
    }
    const char first = m->pattern[0];
    // Single-byte text and a literal first character: a scan of the text blocks finds the
    // candidates (the buffer's search for a first character the scan cannot compare).
    const bool direct = m->codePage == 0 && !IsWildcard(first);
    char a = first;
    char b = first;
    if (direct && scan.length == 0 && !m->matchCase && !(m->options && m->options->noFolding) &&
        (text->Flags(static_cast<std::uint8_t>(first)) & kCharClassLetter) != 0) {
        UpperCaseChar(&a);   // both unchanged without the case table
        LowerCaseChar(&b);
    }
    while (*at < limit && !m->done) {
        if (direct && scan.length > 0 && !NextCandidate(m, scan, at, limit))
            break;
        if (direct && scan.length == 0 &&
            !text->Buffer()->FindCharInText(a, b, at, limit - 1, nullptr))
            break;
        if (*at >= limit)
            break;
        if (direct && IsTrailByte(text, *at)) {
            ++*at;
            continue;
        }
        const std::uint32_t n = text->CharLength(*at);
        if (n == 1 && text->IsMarker(text->Byte(*at))) {
            ++*at;
            continue;
        }
        m->markers = 0;
        if (MatchRestIn(m, 0, *at, *at, limit, matchEnd, cut))
            return true;
        *at += n;
    }
    m->markers = 0;
    *at = limit;
    return false;
}

}  // namespace

bool MatchRest(TextMatcher* m, std::uint32_t patternAt, std::uint32_t at, std::uint32_t matchStart,
               std::uint32_t* end)
{
    ReaderScope scope(m);
    return MatchRestIn(m, patternAt, at, matchStart, std::min(LimitOf(m), m->text->Length()),
                       end);
}

bool MatchAt(TextMatcher* m, std::uint32_t* end)
{
    m->markers = 0;
    const std::uint32_t at = TextPosOffset(&m->pos);
    return MatchRest(m, 0, at, at, end);
}

bool MatchString(TextMatcher* m)
{
    ReaderScope scope(m);
    const std::uint32_t limit = std::min(LimitOf(m), m->text->Length());
    std::uint32_t at = TextPosOffset(&m->pos);
    std::uint32_t matchEnd = 0;
    const bool found = MatchStringIn(m, ScanOf(m), &at, limit, &matchEnd);
    SetTextPosOffset(&m->pos, at);
    if (found)
        SetTextPosOffset(&m->windowEnd, matchEnd);
    return found;
}

bool FindInRange(FindSearch* search, const FindRequest& request)
{
    search->matchEnd = 0;
    search->markers = 0;
    StoryTextBuffer* buffer = BufferOf(search->pos);
    StoryCharReader text(buffer);
    const std::uint32_t rangeEnd = std::min(search->rangeEnd, text.Length());

    // The search runs over offsets: nothing edits the story meanwhile, and only the search's
    // position is a text position to keep.
    TextMatcher m;
    m.pattern = request.pattern ? request.pattern : "";
    m.patternLength = static_cast<std::uint32_t>(std::strlen(m.pattern));
    m.matchCase = request.matchCase;
    m.wholeWord = request.wholeWord;
    m.options = &request.options;
    m.codePage = request.codePage;
    m.text = &text;
    std::uint32_t at = std::min(TextPosOffset(search->pos), rangeEnd);
    std::uint32_t matchEnd = 0;
    const LiteralScan scan = ScanOf(&m);

    const bool attrs = request.attrs && (request.paraPart || request.charPart);
    bool found = false;
    while (text.IsReadable()) {
        // The string is looked for in the first matching run alone; only when the run's end
        // cut a comparison short does the search go over the whole stretch.
        std::uint32_t windowEnd = rangeEnd;
        const std::uint32_t from = at;
        if (attrs)
            MatchAttrsIn(buffer, *request.attrs, request.paraPart, request.charPart, &at,
                         &windowEnd, m.patternLength == 0);
        if (at >= windowEnd || m.patternLength == 0) {
            // An attribute stretch with no string to look for is the match itself.
            found = attrs && m.patternLength == 0 && at < windowEnd;
            matchEnd = windowEnd;
            break;
        }
        const std::uint32_t runStart = at;
        bool cut = false;
        found = MatchStringIn(&m, scan, &at, windowEnd, &matchEnd, &cut);
        if (attrs && cut && windowEnd < rangeEnd) {
            at = from;
            windowEnd = rangeEnd;
            MatchAttrsIn(buffer, *request.attrs, request.paraPart, request.charPart, &at,
                         &windowEnd);
            at = std::max(at, runStart);
            found = at < windowEnd && MatchStringIn(&m, scan, &at, windowEnd, &matchEnd);
        }
        if (found)
            break;
        if (!attrs || windowEnd >= rangeEnd)
            break;
        at = windowEnd;
    }
    // Both offsets lie within the story as it is: the position takes them as they are.
    UpdateTextPos(search->pos);
    search->pos->offset = found ? at : rangeEnd;
    if (found) {
        search->matchEnd = matchEnd;
        search->markers = m.markers;
    }
    return found;
}
