#include "text/FindChange.h"

#include "foundation/CharClasses.h"
#include "foundation/DoubleByte.h"
#include "store/services/ComposeServices.h"
#include "text/RunIterators.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>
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

bool CharRunMatches(TypeRunIterator* run, const FindAttrPattern& p)
{
    return (p.font == 0xFFFF || static_cast<std::uint16_t>(run->Font()) == p.font) &&
           (p.size == 0xFFFF || run->Size() == p.size) &&
           (p.leading == 0xFFFE || run->Leading() == p.leading) &&
           (p.setWidth == 0xFFFE || run->SetWidth() == p.setWidth) &&
           (p.track == 0x20 || static_cast<std::uint8_t>(run->Track()) == p.track) &&
           (p.color == 0xFFFE || static_cast<std::uint16_t>(run->Color()) == p.color) &&
           (p.tint == 0xFFFE || static_cast<std::uint16_t>(run->Tint()) == p.tint) &&
           (p.ruleSet == 0xFFFE || static_cast<std::uint16_t>(run->RuleSet()) == p.ruleSet) &&
           StyleMatches(p.typeStyle, run->StyleBits(), run->Color());
}

bool ParaRunMatches(ParaRunIterator* run, const FindAttrPattern& p)
{
    return (p.styleKey == 0xFFFE || static_cast<std::uint32_t>(run->StyleKey()) == p.styleKey) &&
           (p.alignment == 0xFF || run->Alignment() == p.alignment) &&
           (p.modeByte == 0xFF || run->ModeBits() == p.modeByte);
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

// Whether `at` is the second byte of a double-byte character.
bool IsTrailByte(StoryCharReader* text, std::uint32_t at)
{
    if (at == 0 || text->ScriptAt(at) == 0)
        return false;
    const std::uint32_t before = text->PrevCharStart(at);
    return before + text->CharLength(before) > at;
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
    const std::uint32_t end = TextPosOffset(&m->windowEnd);
    const std::uint32_t from = TextPosOffset(&m->pos);
    if (!paraPart && !charPart)
        return;
    const std::int16_t kind = paraPart && charPart ? 3 : paraPart ? 1 : 0;
    CombinedRunWalker walker(&m->pos, kind);
    if (!walker.IsConstructed()) {
        SetTextPosOffset(&m->pos, end);
        return;
    }
    const auto matches = [&] {
        return (!charPart || CharRunMatches(walker.TypeRuns(), pattern)) &&
               (!paraPart || ParaRunMatches(walker.ParaRuns(), pattern));
    };
    while (true) {
        const std::uint32_t start = std::max(walker.WalkerRunStart(), from);
        if (start >= end)
            break;
        if (matches()) {
            std::uint32_t stretchEnd = walker.WalkerRunEnd();
            while (stretchEnd < end && walker.WalkerNextRun() && matches())
                stretchEnd = walker.WalkerRunEnd();
            SetTextPosOffset(&m->pos, start);
            SetTextPosOffset(&m->windowEnd, std::min(end, stretchEnd));
            return;
        }
        if (!walker.WalkerNextRun())
            break;
    }
    SetTextPosOffset(&m->pos, end);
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

bool MatchRest(TextMatcher* m, std::uint32_t patternAt, std::uint32_t at, std::uint32_t matchStart,
               std::uint32_t* end)
{
    ReaderScope scope(m);
    StoryCharReader* text = m->text;
    const std::uint32_t limit = std::min(LimitOf(m), text->Length());
    const auto* pattern = reinterpret_cast<const std::uint8_t*>(m->pattern);
    std::uint32_t pi = patternAt;
    while (true) {
        if (pi >= m->patternLength) {
            *end = at;
            return WholeWordTest(m, matchStart, at);
        }
        if (at >= limit)
            return false;
        const std::uint8_t c = text->Byte(at);
        const std::uint32_t n = text->CharLength(at);
        if (at + n > limit)
            return false;
        // A link code of the pattern ("^" and one of the two link letters) stands for the
        // marker of a link source or anchor there.
        if (c == 18 && pattern[pi] == '^' && pi + 1 < m->patternLength) {
            Story* story = m->pos.log ? m->pos.log->OwningStory() : nullptr;
            if (story && story->TextBuffer() &&
                story->TextBuffer()->IsMarkerOfPattern(at, m->pattern + pi)) {
                ++m->markers;
                pi += 2;
                ++at;
                continue;
            }
        }
        if (n == 1 && at != matchStart && IsMarkerClass(text->Flags(c))) {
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

bool MatchAt(TextMatcher* m, std::uint32_t* end)
{
    m->markers = 0;
    const std::uint32_t at = TextPosOffset(&m->pos);
    return MatchRest(m, 0, at, at, end);
}

bool MatchString(TextMatcher* m)
{
    ReaderScope scope(m);
    StoryCharReader* text = m->text;
    const std::uint32_t limit = std::min(LimitOf(m), text->Length());
    std::uint32_t at = TextPosOffset(&m->pos);
    bool found = false;
    std::uint32_t matchEnd = 0;
    if (text->IsReadable() && m->patternLength > 0) {
        const char first = m->pattern[0];
        // Single-byte text and a literal first character: the buffer's search finds the
        // candidates.
        const bool direct = m->codePage == 0 && !IsWildcard(first);
        char a = first;
        char b = first;
        if (direct && !m->matchCase && !(m->options && m->options->noFolding) &&
            (text->Flags(static_cast<std::uint8_t>(first)) & kCharClassLetter) != 0) {
            UpperCaseChar(&a);   // both unchanged without the case table
            LowerCaseChar(&b);
        }
        while (at < limit && !m->done) {
            if (direct && !text->Buffer()->FindCharInText(a, b, &at, limit - 1, nullptr))
                break;
            if (at >= limit)
                break;
            if (direct && IsTrailByte(text, at)) {
                ++at;
                continue;
            }
            const std::uint32_t n = text->CharLength(at);
            if (n == 1 && IsMarkerClass(text->Flags(text->Byte(at)))) {
                ++at;
                continue;
            }
            m->markers = 0;
            if (MatchRest(m, 0, at, at, &matchEnd)) {
                found = true;
                break;
            }
            at += n;
        }
    }
    if (found) {
        SetTextPosOffset(&m->pos, at);
        SetTextPosOffset(&m->windowEnd, matchEnd);
    } else {
        m->markers = 0;
        SetTextPosOffset(&m->pos, limit);
    }
    return found;
}

bool FindInRange(FindSearch* search, const FindRequest& request)
{
    search->matchEnd = 0;
    search->markers = 0;
    StoryTextBuffer* buffer = BufferOf(search->pos);
    StoryCharReader text(buffer);
    const std::uint32_t rangeEnd = std::min(search->rangeEnd, text.Length());

    TextMatcher m;
    m.pattern = request.pattern ? request.pattern : "";
    m.patternLength = static_cast<std::uint32_t>(std::strlen(m.pattern));
    m.matchCase = request.matchCase;
    m.wholeWord = request.wholeWord;
    m.options = &request.options;
    m.codePage = request.codePage;
    m.text = &text;
    CloneTextPos(search->pos, &m.pos);
    CloneTextPos(search->pos, &m.windowEnd);
    if (TextPosOffset(&m.pos) > rangeEnd)
        SetTextPosOffset(&m.pos, rangeEnd);

    const bool attrs = request.attrs && (request.paraPart || request.charPart);
    bool found = false;
    while (text.IsReadable()) {
        SetTextPosOffset(&m.windowEnd, rangeEnd);
        if (attrs)
            MatchTextAttrs(&m, *request.attrs, request.paraPart, request.charPart);
        const std::uint32_t windowEnd = TextPosOffset(&m.windowEnd);
        if (TextPosOffset(&m.pos) >= windowEnd || m.patternLength == 0) {
            // An attribute stretch with no string to look for is the match itself.
            found = attrs && m.patternLength == 0 && TextPosOffset(&m.pos) < windowEnd;
            break;
        }
        if (MatchString(&m)) {
            found = true;
            break;
        }
        if (!attrs || windowEnd >= rangeEnd)
            break;
        SetTextPosOffset(&m.pos, windowEnd);
    }
    if (found) {
        SetTextPosOffset(search->pos, TextPosOffset(&m.pos));
        search->matchEnd = TextPosOffset(&m.windowEnd);
        search->markers = m.markers;
    } else {
        SetTextPosOffset(search->pos, rangeEnd);
    }
    ReleaseTextPos(&m.pos);
    ReleaseTextPos(&m.windowEnd);
    return found;
}
