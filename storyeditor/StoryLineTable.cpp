/*
 * Keeps the line starts of the laid-out part of a story in a position list, with a window of
 * indexes over it: the visible lines, and around them the whole paragraphs they belong to.
 * Scrolling calls open the window a line at a time and shrink it from either end, and LayoutLines
 * with BreakLine makes further lines when the table runs out. Story changes come in through
 * HandleChange, which drops stale lines, breaks touched paragraphs again or rebuilds the table,
 * and reports through Event. A line's record is stored with the element where the line ends. The
 * first error stays in m_error and stops later scrolling and changes.
 */
#include "storyeditor/StoryLineTable.h"

#include "foundation/CharClasses.h"
#include "storyeditor/StoryTextLayout.h"
#include "text/StoryObject.h"

#include <algorithm>
#include <limits>

namespace {

// As the limit of LayoutLines this keeps the early stop from firing: no 32-bit line end lies above
// it, so breaking runs on to the paragraph's end.
constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();

// A position on `story` at `offset` for the calls that take one; released by the caller.
TextPos PositionAt(Story* story, std::uint32_t offset)
{
    TextPos pos;
    InitTextPos(&pos, story, 0);
    SetTextPosOffset(&pos, offset);
    return pos;
}

}  // namespace

// The paragraph at `start` is laid out, but nothing is visible yet: the window stays empty until
// ShowNextLine opens it. A null start, or one without a story, fails the construction.
StoryLineTable::StoryLineTable(TextPos* start, StoryTextLayout* layout) : m_layout(layout)
{
    Story* story = start && start->log ? start->log->OwningStory() : nullptr;
    if (!story) {
        FailConstruction(kErrLineTableNotMade);
        return;
    }
    m_lines = new PositionList(story, 0, sizeof(LineRecord));
    if (!lc::toolbox::IsObjectConstructed(m_lines)) {
        FailConstruction(kErrLineTableNotMade);
        return;
    }
    if (story->Listeners().Add(this, &OnStoryChange) != lc::kNoErr) {
        FailConstruction(kErrLineTableNotMade);
        return;
    }
    // Set only after Add succeeded, so that the destructor removes the listener just when there is
    // one to remove.
    m_listening = true;
    m_error = lc::kNoErr;
    const std::uint32_t length = story->Length();
    const std::uint32_t at = std::min(TextPosOffset(start), length);
    StoryCharReader text = m_layout->MakeReader();
    // In an empty story, or at the end right after a paragraph mark (13), there is no text to
    // break and a single line start is enough. The test of the length comes first, which keeps
    // Byte(at - 1) from being asked with `at` 0.
    if (length == 0 || (at == length && text.Byte(at - 1) == 13)) {
        if (InsertLineStart(at, nullptr) < 0)
            m_error = kErrLineTableNotMade;
        // InsertLineStart has just moved the window indexes for the new element, so they are put
        // back to 0.
        m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
    } else {
        // A start at the very end of an unfinished paragraph steps back one byte to lie inside it:
        // with length 50, offset 50 becomes 49.
        static_cast<void>(ResetToParagraph(at == length ? at - 1 : at, false, true));
    }
    if (m_error != lc::kNoErr)
        FailConstruction(m_error);
}

StoryLineTable::~StoryLineTable()
{
    // The listener goes before the list is deleted, so that a story notice cannot reach a table
    // without its list.
    if (m_listening)
        if (Story* story = TableStory())
            story->Listeners().Remove(this);
    delete m_lines;
}

// ---- queries ---------------------------------------------------------------------------

std::int16_t StoryLineTable::Count() const
{
    return m_lines ? m_lines->Count() : 0;
}

std::uint32_t StoryLineTable::ElementOffset(std::int16_t index) const
{
    return m_lines->PositionOffsetAt(index);
}

std::uint32_t StoryLineTable::VisibleLineStart(std::int16_t n) const
{
    return ElementOffset(static_cast<std::int16_t>(m_firstVisible + n));
}

// A line ends where the next one begins, so the last visible line ends at element m_endVisible,
// which is itself not visible.
std::uint32_t StoryLineTable::VisibleLineEnd(std::int16_t n) const
{
    return ElementOffset(static_cast<std::int16_t>(m_firstVisible + n + 1));
}

StoryLineTable::LineRecord StoryLineTable::VisibleRecord(std::int16_t n) const
{
    LineRecord record{};
    if (!m_lines->ReadPositionData(static_cast<std::int16_t>(m_firstVisible + n + 1), &record))
        return LineRecord{};
    return record;
}

// The result counts from the first visible line; -1 means that the window is empty or the offset
// is outside it. The window is half-open, so the offset at m_endVisible is outside, even at the
// story's end.
std::int16_t StoryLineTable::FindVisibleLine(std::uint32_t offset) const
{
    if (m_endVisible <= m_firstVisible || offset < ElementOffset(m_firstVisible) ||
        offset >= ElementOffset(m_endVisible))
        return -1;
    const std::int16_t line =
        LastAtOrBefore(m_firstVisible, static_cast<std::int16_t>(m_endVisible - 1), offset);
    return static_cast<std::int16_t>(line - m_firstVisible);
}

// Binary search over offsets that must not decrease with the index. The result lies in low..high,
// and `low` comes back without its own offset having been compared, so it is also the answer for
// an offset before the range.
std::int16_t StoryLineTable::LastAtOrBefore(std::int16_t low, std::int16_t high,
                                            std::uint32_t offset) const
{
    while (low < high) {
        // Rounded up so that the range shrinks each time: with low 3 and high 4 mid is 4, where
        // rounding down would give 3 and `low = mid` would loop for ever.
        const auto mid = static_cast<std::int16_t>((low + high + 1) / 2);
        if (ElementOffset(mid) <= offset)
            low = mid;
        else
            high = static_cast<std::int16_t>(mid - 1);
    }
    return low;
}

// The bytes are gathered in m_lineCopy, so the pointer holds only until the next call. They
// include the characters that end the line, such as a 13. Null means that n is outside the window
// or that the text could not be read; the second also sets the table's error.
const char* StoryLineTable::LineText(std::int16_t n)
{
    if (n < 0 || n >= VisibleCount())
        return nullptr;
    const std::uint32_t start = VisibleLineStart(n);
    const std::uint32_t end = std::max(VisibleLineEnd(n), start);
    StoryCharReader text = m_layout->MakeReader();
    m_lineCopy.clear();
    for (std::uint32_t at = start; at < end;) {
        std::uint32_t block = 0;
        const char* bytes = text.BlockAt(at, &block);
        if (!bytes || block == 0) {
            SetError(kErrLineTextUnread);
            return nullptr;
        }
        const std::uint32_t take = std::min(block, end - at);
        m_lineCopy.append(bytes, take);
        at += take;
    }
    return m_lineCopy.c_str();
}

bool StoryLineTable::AtStoryStart() const
{
    return ElementOffset(m_firstVisible) == 0;
}

bool StoryLineTable::AtStoryEnd() const
{
    return ElementOffset(m_endVisible) >= StoryLength();
}

// Element 0 ends no line of the table, so its entry has an empty record. For i above 0 the record
// describes the line between entries i - 1 and i. The sentinel is left out.
std::vector<StoryLineTable::Entry> StoryLineTable::Entries() const
{
    std::vector<Entry> entries;
    for (std::int16_t i = 0; i < SentinelIndex(); ++i) {
        Entry entry{ElementOffset(i), {}};
        if (i > 0)
            static_cast<void>(m_lines->ReadPositionData(i, &entry.record));
        entries.push_back(entry);
    }
    return entries;
}

Story* StoryLineTable::TableStory() const
{
    return m_layout ? m_layout->LayoutStory() : nullptr;
}

std::uint32_t StoryLineTable::StoryLength() const
{
    Story* story = TableStory();
    return story ? story->Length() : 0;
}

// The story's end counts as a paragraph start even when the last byte is not 13. LayoutLines
// relies on this to leave the element there in place while the lines before it change. The order
// of the tests keeps offset - 1 inside the text.
bool StoryLineTable::IsParaStartOffset(StoryCharReader& text, std::uint32_t offset) const
{
    return offset == 0 || offset >= text.Length() || text.Byte(offset - 1) == 13;
}

bool StoryLineTable::IsParaStartIndex(StoryCharReader& text, std::int16_t index) const
{
    return index >= SentinelIndex() || IsParaStartOffset(text, ElementOffset(index));
}

std::uint32_t StoryLineTable::ParaStartBefore(std::uint32_t offset)
{
    return ParaBound(offset, true);
}

std::uint32_t StoryLineTable::ParaStartAfter(std::uint32_t offset)
{
    return ParaBound(offset, false);
}

// Both positions are released here, and the bound is read from `out` before that.
std::uint32_t StoryLineTable::ParaBound(std::uint32_t offset, bool atStart)
{
    TextPos pos = PositionAt(TableStory(), offset);
    ParaScanner scanner(&pos);
    TextPos out;
    InitTextPosAtPara(&out, &scanner, m_lines, atStart ? 1 : 0);
    const std::uint32_t bound = TextPosOffset(&out);
    ReleaseTextPos(&out);
    ReleaseTextPos(&pos);
    return bound;
}

std::int16_t StoryLineTable::LineHolding(std::uint32_t offset) const
{
    // The last element at or before the offset; among equal offsets the first.
    std::int16_t low = LastAtOrBefore(0, SentinelIndex(), offset);
    // With offsets 0, 40, 40, 90 and offset 50, the search gives element 2 and this loop steps
    // back to 1.
    while (low > 0 && ElementOffset(static_cast<std::int16_t>(low - 1)) == ElementOffset(low))
        --low;
    return low;
}

// ---- elements --------------------------------------------------------------------------

lc::ErrCode StoryLineTable::SetError(lc::ErrCode err)
{
    // The first error wins and later ones are dropped. The result is the table's error, not
    // necessarily `err`, so callers can return it directly.
    if (m_error == lc::kNoErr && err != lc::kNoErr)
        m_error = err;
    return m_error;
}

void StoryLineTable::Replay()
{
    m_lines->ReplayPositionList();
}

void StoryLineTable::Event(std::uint32_t kind, std::int16_t line, std::int16_t count)
{
    if (m_layout)
        m_layout->OnLineEvent(kind, line, count);
}

std::int16_t StoryLineTable::InsertLineStart(std::uint32_t offset, const LineRecord* record)
{
    TextPos pos = PositionAt(TableStory(), offset);
    const std::int16_t before = Count();
    const std::int16_t index = m_lines->InsertPosition(&pos);
    ReleaseTextPos(&pos);
    if (index < 0) {
        SetError(kErrLineInsertStart);
        return -1;
    }
    // The record goes in before the test for an existing element, so an insertion at a known
    // offset still refreshes that element's record while the indexes stay put.
    if (record)
        StoreRecord(index, *record);
    if (Count() == before)
        return index;   // an element had that offset already
    if (index <= m_paraEnd)
        ++m_paraEnd;
    if (index <= m_firstVisible && Count() > 2) {
        ++m_firstVisible;
        ++m_endVisible;
        if (index <= m_paraFirst)
            ++m_paraFirst;
    } else if (index <= m_endVisible) {
        ++m_endVisible;
        Event(kLineEventInserted, static_cast<std::int16_t>(index - 1 - m_firstVisible),
              record ? 1 : 0);
    }
    if (index <= m_currentLine)
        ++m_currentLine;
    return index;
}

// The counterpart of InsertLineStart, with < in place of <=: an index equal to the removed one
// then names the element that followed it. With a window of 2 to 5, removing element 2 gives 2 to
// 4. The sentinel and indexes out of range are refused.
void StoryLineTable::RemoveLineStart(std::int16_t index)
{
    if (index < 0 || index >= SentinelIndex())
        return;
    m_lines->RemovePositionAt(index);
    if (index < m_paraEnd)
        --m_paraEnd;
    if (index < m_firstVisible) {
        --m_firstVisible;
        --m_endVisible;
        if (index < m_paraFirst)
            --m_paraFirst;
    } else if (index < m_endVisible) {
        --m_endVisible;
        Event(kLineEventRemoved, static_cast<std::int16_t>(index - m_firstVisible), 1);
    }
    if (index < m_currentLine)
        --m_currentLine;
}

// Works on the list directly, not through RemoveLineStart and InsertLineStart, so the window
// indexes keep their values and the layout hears of one changed line instead of a removal and an
// insertion. The new offset must lie between those of the two neighbours, or the element lands at
// another index. The record is read first because it goes with the removed element.
void StoryLineTable::MoveLineStart(std::int16_t index, std::uint32_t offset)
{
    LineRecord record{};
    static_cast<void>(m_lines->ReadPositionData(index, &record));
    m_lines->RemovePositionAt(index);
    TextPos pos = PositionAt(TableStory(), offset);
    const std::int16_t at = m_lines->InsertPosition(&pos);
    ReleaseTextPos(&pos);
    if (at != index) {
        // Only a lost element can land elsewhere: the table is built again by the caller.
        SetError(kErrLineInsertStart);
        return;
    }
    StoreRecord(index, record);
    if (index >= m_firstVisible && index <= m_endVisible)
        Event(kLineEventRelaid, static_cast<std::int16_t>(index - 1 - m_firstVisible), 1);
}

void StoryLineTable::StoreRecord(std::int16_t index, const LineRecord& record)
{
    m_lines->SetPositionData(index, &record, 0, 0);
}

// Takes at most the elements before both m_paraFirst and m_firstVisible, so visible lines are not
// lost. The indexes drop together: with k 3 a window of 5 to 9 becomes 2 to 6.
void StoryLineTable::DropLeadingLines(std::int16_t k)
{
    k = std::min<std::int16_t>(k, std::min(m_paraFirst, m_firstVisible));
    if (k <= 0)
        return;
    m_lines->RemoveLeadingPositions(k);
    m_firstVisible = static_cast<std::int16_t>(m_firstVisible - k);
    m_endVisible = static_cast<std::int16_t>(m_endVisible - k);
    m_paraFirst = static_cast<std::int16_t>(m_paraFirst - k);
    m_paraEnd = static_cast<std::int16_t>(m_paraEnd - k);
    m_currentLine = static_cast<std::int16_t>(std::max(0, m_currentLine - k));
}

// Removes what lies between m_paraEnd and the sentinel: with the sentinel at 9 and m_paraEnd at 6,
// elements 7 and 8 go.
void StoryLineTable::DropTrailingLines()
{
    const auto count = static_cast<std::int16_t>(SentinelIndex() - 1 - m_paraEnd);
    if (count > 0)
        m_lines->RemovePositionsBeforeEnd(count);
    // HandleChange may have lowered m_paraEnd into the window before the call, to cut off visible
    // lines as well. The layout is then told how many were lost.
    if (m_endVisible > m_paraEnd) {
        const auto lost = static_cast<std::int16_t>(m_endVisible - m_paraEnd);
        m_endVisible = m_paraEnd;
        m_firstVisible = std::min(m_firstVisible, m_endVisible);
        Event(kLineEventLinesLeft, 0, lost);
    }
    m_currentLine = std::min(m_currentLine, m_paraEnd);
}

// The visible indexes are clamped first and the paragraph indexes are then found anew by walking
// outward from them, so a caller need only set m_firstVisible and m_endVisible. With paragraph
// starts at elements 0, 4 and 9, a window of 5 to 7 gives m_paraFirst 4 and m_paraEnd 9.
void StoryLineTable::NormaliseIndexes()
{
    // 0 <= paragraph first <= first visible <= end visible <= paragraph end <= the element
    // before the sentinel; the two paragraph indexes on paragraph starts.
    const auto last = static_cast<std::int16_t>(std::max(SentinelIndex() - 1, 0));
    StoryCharReader text = m_layout->MakeReader();
    m_endVisible = std::clamp<std::int16_t>(m_endVisible, 0, last);
    m_firstVisible = std::clamp<std::int16_t>(m_firstVisible, 0, m_endVisible);
    m_paraFirst = m_firstVisible;
    while (m_paraFirst > 0 && !IsParaStartIndex(text, m_paraFirst))
        --m_paraFirst;
    m_paraEnd = m_endVisible;
    while (m_paraEnd < last && !IsParaStartIndex(text, m_paraEnd))
        ++m_paraEnd;
    m_currentLine = std::clamp<std::int16_t>(m_currentLine, 0, last);
}

// ---- breaking lines ----------------------------------------------------------------------

void StoryLineTable::ReadToken(StoryCharReader& text, std::uint32_t at, Token* token)
{
    *token = Token{};
    // At the story's end the token stays empty and is marked as ending a paragraph; BreakLine
    // closes the line on it.
    token->start = at;
    if (at >= text.Length()) {
        token->flags = kWordEndsPara;
        return;
    }
    TextPos pos = PositionAt(TableStory(), at);
    WordScanner scanner(&pos);
    ReleaseTextPos(&pos);
    // A scanner error also leaves the token empty, so that BreakLine stops instead of measuring
    // counts that were not read.
    if (scanner.ErrorState() != lc::kNoErr) {
        SetError(scanner.ErrorState());
        token->flags = kWordEndsPara;
        return;
    }
    token->leading = scanner.LeadingCount();
    token->word = scanner.WordCount();
    token->trailing = scanner.TrailingCount();
    token->flags = scanner.Flags();
    // Nothing in the token (a byte no class takes): one byte, so that breaking goes on.
    if (token->End() == at)
        token->word = 1;
    // A word as long as the scanner takes goes on in the next token: one word all the same.
    token->continues = token->trailing == 0 && token->word >= 0xFFFE &&
                       (token->flags & (kWordEndsPara | kWordEndsBreak | kWordEndsTab)) == 0 &&
                       token->End() < text.Length();
    // Never past the story's end.
    const std::uint32_t room = text.Length() - at;
    // The trailing part goes first, then the word is cut, then the leading part: with 5 bytes of
    // room, 2 leading and 10 in the word, 2 and 3 remain.
    if (token->End() - at > room) {
        token->trailing = 0;
        token->word = std::min(token->word, room - std::min(room, token->leading));
        token->leading = std::min(token->leading, room);
    }
}

// Worked out once and kept in token->ascii, where a value below 0 means not asked yet. A word that
// begins in script 0 counts whatever its bytes are; otherwise each byte must be at most 0x7E. A
// carried token is a copy, so the rest of a split word keeps an answer already found for the whole
// word.
bool StoryLineTable::TokenIsAscii(StoryCharReader& text, Token* token)
{
    if (token->ascii < 0) {
        const std::uint32_t word = token->start + token->leading;
        bool ascii = text.ScriptAt(word) == 0;
        if (!ascii) {
            ascii = true;
            for (std::uint32_t i = 0; i < token->word && ascii; ++i)
                ascii = text.Byte(word + i) <= 0x7E;
        }
        token->ascii = ascii ? 1 : 0;
    }
    return token->ascii != 0;
}

// With characters 6 wide and 14 of room, two are taken and the width is 12. With oneAtLeast the
// first character is taken even when it is too wide, and the loop then ends.
std::uint32_t StoryLineTable::FitPrefix(StoryCharReader& text, std::uint32_t from,
                                        std::uint32_t count, std::int32_t available,
                                        bool oneAtLeast, std::int32_t* width)
{
    // The longest prefix, by whole characters, whose width is not above the room.
    std::uint32_t taken = 0;
    std::int32_t x = 0;
    while (taken < count) {
        const std::uint32_t step = std::min(text.CharLength(from + taken), count - taken);
        const std::int32_t w = m_layout->MeasureSpan(text, from + taken, step, x, available - x);
        if (x + w > available && !(taken == 0 && oneAtLeast))
            break;
        x += w;
        taken += step;
        if (x > available)
            break;
    }
    *width = x;
    return taken;
}

// Places whole tokens (leading part, word, trailing part) while they fit, and ends the line at a
// paragraph mark, at a breaking character or at the first token that does not fit. Widths count
// from the line's own left edge; `left` is added only for measuring and for tab stops. What was
// scanned but not placed goes into *carry, so that the next line need not scan it again.
StoryLineTable::LineBreak StoryLineTable::BreakLine(StoryCharReader& text, std::uint32_t start,
                                                    std::int32_t available, std::int16_t left,
                                                    Token* carry)
{
    LineBreak result;
    Token token;
    // The carried token is used only if it begins exactly where this line does. It is then
    // emptied, so a stale one cannot reach a later line.
    if (carry->End() > start && carry->start == start)
        token = *carry;
    else
        ReadToken(text, start, &token);
    *carry = Token{};
    std::int32_t x = 0;
    bool tab = false;
    bool afterLongWord = false;   // the token before on this line was a capped word
    // The width is held to 0..0x7FFF before the tab flag is added: -5 is stored as 0 and 40000 as
    // 32767.
    const auto endX = [&](std::int32_t value) {
        const auto clamped = static_cast<std::uint16_t>(std::clamp<std::int32_t>(value, 0, 0x7FFF));
        return static_cast<std::uint16_t>(clamped | (tab ? kEndsAtTab : 0));
    };
    for (;;) {
        // Reached at the story's end or after an error: what has been placed so far is the line.
        if (m_error != lc::kNoErr || token.End() <= token.start) {
            result.end = token.start;
            result.paraEnd = true;
            result.endX = endX(x);
            return result;
        }
        // The closing tab or breaking character is not measured with the text; its extent comes
        // from TabStop or MarkerWidth below.
        const bool endsWithChar = (token.flags & (kWordEndsBreak | kWordEndsTab)) != 0;
        const std::uint32_t measured =
            token.leading + token.word + token.trailing - (endsWithChar ? 1 : 0);
        const std::int32_t room = available - x;
        const std::int32_t width = m_layout->MeasureSpan(text, token.start, measured, left + x, room);
        std::int32_t xt = x + width;
        // TabStop takes and returns positions that include `left`, so it is added and taken off
        // again: with left 20, text up to 50 and a stop at 100, the tab ends at 80. The tab's own
        // run is selected before the stop is asked for.
        if ((token.flags & kWordEndsTab) != 0 && width <= room) {
            m_layout->SelectRunAt(token.End() - 1);
            xt = m_layout->TabStop(left + xt) - left;
        }
        std::int32_t w = 0;
        if ((token.flags & kWordEndsBreak) != 0)
            w = m_layout->MarkerWidth(text.Byte(token.End() - 1));
        // The marker width w is left out of the test, so the marker of a breaking character may
        // stand past the wrap width instead of forcing its text down.
        if (xt <= available) {
            x = xt + w;
            tab = (token.flags & kWordEndsTab) != 0;
            if ((token.flags & (kWordEndsPara | kWordEndsBreak)) != 0) {
                result.end = token.End();
                result.paraEnd = (token.flags & kWordEndsPara) != 0;
                result.endX = endX(x);
                return result;
            }
            // Remembered for the next token, which is then the rest of the same word and not a
            // place to break before.
            afterLongWord = token.continues;
            Token next;
            ReadToken(text, token.End(), &next);
            token = next;
            continue;
        }
        // The token does not fit.
        const bool first = x == 0;
        // Only words that pass TokenIsAscii and tokens ending in a tab move down whole; other
        // words go on to be split between characters. The rest of a capped word is split too, as
        // moving it would break the word at the scanner's limit instead of the margin.
        if (!first && !afterLongWord &&
            (TokenIsAscii(text, &token) || (token.flags & kWordEndsTab) != 0)) {
            result.end = token.start;   // the token moves whole to the next line
            result.endX = endX(x);
            *carry = token;
            return result;
        }
        const std::uint32_t wordStart = token.start + token.leading;
        // The leading part makes a line of its own, and the word opens the next one with its
        // leading count set to 0. A leading part with no word that runs up to the paragraph's end
        // stays in one piece, however wide it is.
        if (token.leading > 0 && first) {
            // The line breaks before the word.
            const std::int32_t leadWidth = m_layout->MeasureSpan(text, token.start, token.leading, left);
            if (token.word == 0 && (token.flags & kWordEndsPara) != 0) {
                result.end = token.End();
                result.paraEnd = true;
                result.endX = endX(xt);
                return result;
            }
            result.end = wordStart;
            result.endX = endX(leadWidth);
            *carry = token;
            carry->start = wordStart;
            carry->leading = 0;
            carry->flags = static_cast<std::uint16_t>(token.flags & ~kWordAfterParaStart);
            return result;
        }
        const std::int32_t wordWidth =
            m_layout->MeasureSpan(text, wordStart, token.word, left + x, room);
        // A one-byte word on an empty line stays even when it is too wide, since moving it would
        // leave the line with nothing.
        if (wordWidth <= room || (first && token.word == 1)) {
            // The word stays; its trailing spaces may pass the wrap width.
            const std::int32_t full = m_layout->MeasureSpan(text, token.start, measured, left + x);
            tab = (token.flags & kWordEndsTab) != 0;
            result.end = token.End();
            result.paraEnd = (token.flags & kWordEndsPara) != 0;
            result.endX = endX(x + full + w);
            return result;
        }
        // Split the word at the last character that fits. On an empty line at least one
        // character goes, whatever the script, so that every line makes progress.
        std::int32_t partWidth = 0;
        const std::uint32_t part = FitPrefix(text, wordStart, token.word, room, first, &partWidth);
        result.end = wordStart + part;
        result.endX = endX(x + partWidth);
        *carry = token;
        // Nothing of the word fitted, so the whole token, its leading part included, goes to the
        // next line and *carry keeps it unchanged.
        if (part == 0) {
            result.end = token.start;
        } else {
            // The rest of the word is the next line's first token: not scanned again.
            carry->start = result.end;
            carry->leading = 0;
            carry->word = token.word - part;
            carry->flags = static_cast<std::uint16_t>(token.flags & ~kWordAfterParaStart);
        }
        return result;
    }
}

// Breaks lines from element `line` to the end of its paragraph, or until a line beyond `limit`
// ends exactly where an old one did, since the rest would break as before. It does not enter the
// next paragraph; RelayoutFrom loops for that. *lastEnd is the index of the element that ends the
// last line made, and remains `line` when none was made.
lc::ErrCode StoryLineTable::LayoutLines(std::int16_t line, std::uint32_t limit,
                                        std::int16_t* lastEnd)
{
    StoryCharReader text = m_layout->MakeReader();
    const std::uint32_t length = text.Length();
    StoryTextLayout::ParagraphMetrics metrics{};
    bool haveMetrics = false;
    Token carry;
    *lastEnd = line;
    while (m_error == lc::kNoErr && line < SentinelIndex()) {
        m_currentLine = line;
        const std::uint32_t start = ElementOffset(line);
        if (start >= length)
            break;
        const bool paraStart = IsParaStartOffset(text, start);
        // The metrics hold for the whole paragraph, so they are fetched at its start, or once when
        // breaking begins in its middle.
        if (paraStart || !haveMetrics) {
            metrics = m_layout->MetricsAt(start);
            haveMetrics = true;
        }
        const std::int32_t available = paraStart ? metrics.firstWidth : metrics.otherWidth;
        const std::int16_t left = paraStart ? metrics.firstIndent : metrics.leftIndent;
        m_layout->SelectRunAt(start);
        LineBreak br = BreakLine(text, start, available, left, &carry);
        if (m_error != lc::kNoErr)
            break;
        if (br.end <= start)   // never an empty line: one character at least
            br.end = std::min(length, start + text.CharLength(start));
        LineRecord record{br.endX,
                          static_cast<std::uint16_t>(m_layout->LineHeight() +
                                                     (paraStart ? metrics.spaceBefore : 0)),
                          left, static_cast<std::uint16_t>(m_layout->Descent())};
        if (br.paraEnd) {
            // The space after a paragraph goes to its last line, one that ends in 13 or that the
            // story's end closes without a 14. It counts in the height and in the depth. The line
            // holds at least one character here, so br.end - 1 is inside it.
            const std::uint8_t last = text.Byte(br.end - 1);
            if (last == 13 || (br.end >= length && last != 14)) {
                record.height = static_cast<std::uint16_t>(record.height + metrics.spaceAfter);
                record.depth = static_cast<std::uint16_t>(record.depth + metrics.spaceAfter);
            }
        }
        // One old start inside the new line may be kept, to be moved to the new end instead of
        // being removed and inserted. With old starts at 40, 80 and 130 and a new end at 90, 40
        // goes because 80 is inside too, while 80 stays and is moved to 90. At a paragraph's end
        // every old start inside goes.
        auto next = static_cast<std::int16_t>(line + 1);
        // Old line starts inside the line just made go.
        while (next < SentinelIndex() &&
               (ElementOffset(next) <= start ||
                (ElementOffset(next) < br.end && (br.paraEnd || ElementOffset(static_cast<std::int16_t>(next + 1)) <= br.end))))
            RemoveLineStart(next);
        if (br.paraEnd) {
            if (next >= SentinelIndex() || ElementOffset(next) != br.end)
                next = InsertLineStart(br.end, nullptr);
            if (next < 0)
                break;
            StoreRecord(next, record);
            if (next > m_firstVisible && next <= m_endVisible)
                Event(kLineEventRelaid, static_cast<std::int16_t>(next - 1 - m_firstVisible), 1);
            *lastEnd = next;
            break;
        }
        const std::uint32_t o = ElementOffset(next);
        if (next < SentinelIndex() && o == br.end) {
            StoreRecord(next, record);
            if (next > m_firstVisible && next <= m_endVisible)
                Event(kLineEventRelaid, static_cast<std::int16_t>(next - 1 - m_firstVisible), 1);
            *lastEnd = next;
            if (br.end > limit)
                break;   // the rest of the paragraph is as it was
        } else if (next < SentinelIndex() && (o < br.end || !IsParaStartOffset(text, o))) {
            // A soft line start is moved whether it lay before or beyond the new end. A paragraph
            // start further on has to stay where it is, so that case inserts a new element in
            // front of it below.
            MoveLineStart(next, br.end);
            StoreRecord(next, record);
        } else {
            next = InsertLineStart(br.end, &record);
            if (next < 0)
                break;
        }
        *lastEnd = next;
        line = next;
    }
    return m_error;
}

// ---- the window of lines ---------------------------------------------------------------

lc::ErrCode StoryLineTable::ResetToParagraph(std::uint32_t offset, bool sendEvent, bool now)
{
    // Replaces the table with the one paragraph that holds `offset`, laid out in full. The window
    // is left empty at its first line, whatever was visible before.
    if (m_error != lc::kNoErr)
        return m_error;
    const std::uint32_t length = StoryLength();
    offset = std::min(offset, length);
    const std::uint32_t start = ParaStartBefore(offset);
    const std::uint32_t end = std::max(ParaStartAfter(offset), start);
    m_lines->ClearPositionList();
    m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
    if (InsertLineStart(start, nullptr) < 0 || (end > start && InsertLineStart(end, nullptr) < 0))
        return SetError(kErrLineResetParagraph);
    // The insertions have shifted the indexes. They are set again before breaking starts, with
    // m_paraEnd on the paragraph's end element, if there is one.
    m_firstVisible = m_endVisible = m_paraFirst = m_currentLine = 0;
    m_paraEnd = static_cast<std::int16_t>(end > start ? 1 : 0);
    std::int16_t last = 0;
    if (LayoutLines(0, kNoLimit, &last) != lc::kNoErr)
        return m_error;
    m_paraEnd = static_cast<std::int16_t>(SentinelIndex() - 1);
    if (sendEvent)
        Event(kLineEventReset | (now ? kLineEventNow : 0), 0, 0);
    return m_error;
}

// Opens the window by one line at the bottom. A line already in the table only needs m_endVisible
// raised; past those, the end of the next paragraph is inserted first and its lines are then
// broken in front of it. kErrLineTableAtEnd is returned but not kept in m_error, so the table goes
// on working.
lc::ErrCode StoryLineTable::ShowNextLine()
{
    if (m_error != lc::kNoErr)
        return m_error;
    Replay();
    const std::uint32_t length = StoryLength();
    if (ElementOffset(m_endVisible) >= length)
        return kErrLineTableAtEnd;
    if (m_endVisible < SentinelIndex() - 1) {
        ++m_endVisible;
        if (m_endVisible > m_paraEnd)
            NormaliseIndexes();
        return m_error;
    }
    // The paragraph that follows is laid out.
    const std::uint32_t end = ParaStartAfter(ElementOffset(m_endVisible));
    if (InsertLineStart(end, nullptr) < 0)
        return SetError(kErrLineNextParagraph);
    std::int16_t last = 0;
    // m_endVisible still names the first line of the new paragraph. The new elements land after
    // it, so the window does not move until the step below.
    if (LayoutLines(m_endVisible, kNoLimit, &last) != lc::kNoErr)
        return m_error;
    ++m_endVisible;
    m_paraEnd = static_cast<std::int16_t>(SentinelIndex() - 1);
    NormaliseIndexes();
    return m_error;
}

// Opens the window by one line at the top. When element 0 is visible, the paragraph before it is
// put in front, and each insertion there pushes m_firstVisible up: three lines take it from 0 to
// 3, and the step back to 2 shows the last of them. kErrLineTableAtStart is not kept as the
// table's error.
lc::ErrCode StoryLineTable::ShowPreviousLine()
{
    if (m_error != lc::kNoErr)
        return m_error;
    Replay();
    if (m_firstVisible >= 1) {
        --m_firstVisible;
        if (m_firstVisible < m_paraFirst)
            NormaliseIndexes();
        return m_error;
    }
    const std::uint32_t first = ElementOffset(0);
    if (first == 0)
        return kErrLineTableAtStart;
    if (Count() < 3) {
        // Only the story end: the paragraph before it, its last line shown.
        if (ResetToParagraph(StoryLength() - 1, false, true) != lc::kNoErr)
            return m_error;
        m_endVisible = static_cast<std::int16_t>(SentinelIndex() - 1);
        m_firstVisible = static_cast<std::int16_t>(m_endVisible - 1);
        NormaliseIndexes();
        return m_error;
    }
    const std::uint32_t start = ParaStartBefore(first - 1);
    if (InsertLineStart(start, nullptr) < 0)
        return SetError(kErrLinePrevParagraph);
    std::int16_t last = 0;
    if (LayoutLines(0, first, &last) != lc::kNoErr)
        return m_error;
    --m_firstVisible;
    m_paraFirst = 0;
    NormaliseIndexes();
    return m_error;
}

// Lines that leave the window are kept for a while in the table below it, so that ShowNextLine can
// bring them back without breaking them again. The cut moves on to a paragraph start, because
// ShowNextLine lays out whole paragraphs from the last element. A k larger than the window empties
// it.
lc::ErrCode StoryLineTable::DropBottomLines(std::int16_t k)
{
    if (m_error != lc::kNoErr)
        return m_error;
    m_endVisible = std::max<std::int16_t>(m_firstVisible, static_cast<std::int16_t>(m_endVisible - k));
    NormaliseIndexes();
    StoryCharReader text = m_layout->MakeReader();
    const std::int16_t last = static_cast<std::int16_t>(SentinelIndex() - 1);
    if (last - m_paraEnd > kKeptLines) {
        auto keep = static_cast<std::int16_t>(m_paraEnd + kKeptLines);
        while (keep < last && !IsParaStartIndex(text, keep))
            ++keep;
        const auto count = static_cast<std::int16_t>(last - keep);
        if (count > 0)
            m_lines->RemovePositionsBeforeEnd(count);
    }
    return m_error;
}

lc::ErrCode StoryLineTable::DropTopLines(std::int16_t k)
{
    if (m_error != lc::kNoErr)
        return m_error;
    m_firstVisible = std::min<std::int16_t>(m_endVisible, static_cast<std::int16_t>(m_firstVisible + k));
    NormaliseIndexes();
    if (m_paraFirst > kKeptLines) {
        StoryCharReader text = m_layout->MakeReader();
        // The cut goes back to a paragraph start, since ShowPreviousLine takes element 0 to be
        // where a paragraph ends and the next begins. With m_paraFirst at kKeptLines + 5 the
        // search starts at element 4.
        auto cut = static_cast<std::int16_t>(m_paraFirst - kKeptLines - 1);
        while (cut > 0 && !IsParaStartIndex(text, cut))
            --cut;
        DropLeadingLines(cut);
    }
    return m_error;
}

// Nothing moves when the offset is visible already; the story's end counts as visible when the
// last line is. Otherwise the window is left empty at the start of the paragraph holding the
// offset, taken from the table if it is laid out there and made anew if not. The offset itself
// comes into view only as ShowNextLine opens the window.
lc::ErrCode StoryLineTable::ScrollToPos(std::uint32_t offset)
{
    if (m_error != lc::kNoErr)
        return m_error;
    Replay();
    const std::uint32_t length = StoryLength();
    offset = std::min(offset, length);
    if (m_endVisible > m_firstVisible && offset >= ElementOffset(m_firstVisible) &&
        (offset < ElementOffset(m_endVisible) || (offset == length && AtStoryEnd())))
        return m_error;
    const std::int16_t last = static_cast<std::int16_t>(SentinelIndex() - 1);
    if (Count() > 2 && offset >= ElementOffset(0) && offset < ElementOffset(last)) {
        StoryCharReader text = m_layout->MakeReader();
        std::int16_t index = LineHolding(offset);
        while (index > 0 && !IsParaStartIndex(text, index))
            --index;
        m_firstVisible = m_endVisible = m_paraFirst = m_currentLine = index;
        NormaliseIndexes();
        return m_error;
    }
    return ResetToParagraph(offset == length && offset > 0 ? offset - 1 : offset, false, true);
}

// The offset and the visible count are read before the list is cleared, which loses both. The
// window starts over at the first line of the top paragraph, not at the line that was on top.
lc::ErrCode StoryLineTable::RelayoutFromTop()
{
    if (m_error != lc::kNoErr)
        return m_error;
    Replay();
    const std::uint32_t top = ElementOffset(m_paraFirst);
    const std::int16_t visible = VisibleCount();
    m_lines->ClearPositionList();
    m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
    if (visible > 0)
        Event(kLineEventLinesLeft, 0, visible);
    const std::uint32_t length = StoryLength();
    if (length == 0 || top >= length) {
        if (InsertLineStart(std::min(top, length), nullptr) < 0)
            return SetError(kErrLineResetParagraph);
        return m_error;
    }
    return ResetToParagraph(top, false, true);
}

// ---- following the story ---------------------------------------------------------------

void StoryLineTable::OnStoryChange(lc::toolbox::Dependent& listener,
                                   const lc::toolbox::DependentMessage& message)
{
    // The constructor registers the table itself with this function, so the listener is a
    // StoryLineTable.
    static_cast<StoryLineTable&>(listener).HandleChange(message.kind, message.count,
                                                        message.detail);
}

// Goes on paragraph by paragraph while the change reaches further. If 30 bytes with a 13 among
// them go in at 100, the limit is 130: a first paragraph that now ends at 110 makes the next one
// be broken too, and a line end above 130 stops the loop.
lc::ErrCode StoryLineTable::RelayoutFrom(std::uint32_t from, std::uint32_t limit, bool afterDelete)
{
    StoryCharReader text = m_layout->MakeReader();
    std::int16_t line = LineHolding(from);
    // After a deletion the line starts that lay inside the deleted text all sit at the point:
    // the change belongs to the line that holds the character before it.
    if (afterDelete)
        while (line > 0 && ElementOffset(line) >= from)
            --line;
    // A soft-wrapped line is broken again from the line before, which may take text back.
    if (line > 0 && !IsParaStartIndex(text, line))
        --line;
    while (m_error == lc::kNoErr && line < SentinelIndex() - 1) {
        std::int16_t last = line;
        if (LayoutLines(line, limit, &last) != lc::kNoErr)
            break;
        // Whole paragraphs on: the next one is broken while the change reaches into it and
        // it is laid out in the table.
        if (last <= line || last >= SentinelIndex() - 1 || ElementOffset(last) > limit ||
            !IsParaStartIndex(text, last))
            break;
        line = last;
    }
    NormaliseIndexes();
    return m_error;
}

// Used when there are no visible lines to patch. A story that is empty or ends in 13 gets one line
// start at its end; otherwise its last paragraph is laid out and the reset is reported.
lc::ErrCode StoryLineTable::RebuildAround()
{
    const std::uint32_t length = StoryLength();
    m_lines->ClearPositionList();
    m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
    StoryCharReader text = m_layout->MakeReader();
    if (length > 0 && text.Byte(length - 1) != 13)
        return ResetToParagraph(length - 1, true, true);
    if (InsertLineStart(length, nullptr) < 0)
        return SetError(kErrLineEmptiedStory);
    return m_error;
}

// `count` carries the kStoryWiden bit besides the number, so the two are separated first. Changes
// outside the shown paragraphs only cost hidden lines; those inside have lines broken again. Cases
// that leave the switch by `break` end with the flush event, while those that return send events
// of their own or none.
void StoryLineTable::HandleChange(std::uint32_t kind, std::uint32_t count, std::uint32_t position)
{
    if (m_error != lc::kNoErr || !m_lines)
        return;
    Replay();
    const std::uint32_t length = StoryLength();
    const bool widen = (count & kStoryWiden) != 0;
    const std::uint32_t n = count & ~kStoryWiden;
    const std::uint32_t p = std::min(position, length);   // a notice past the end is clamped
    const bool nearlyEmpty = Count() <= 2;
    switch (kind) {
    case kStoryDeleted:
    case kStoryInserted: {
        const bool inserted = kind == kStoryInserted;
        if (nearlyEmpty || VisibleCount() == 0) {
            // The whole story is new text, so the table starts at its beginning; any other edit
            // rebuilds it at the end.
            if (inserted && n >= length && p == 0 && length > 0)
                static_cast<void>(ResetToParagraph(0, true, true));
            else
                static_cast<void>(RebuildAround());
            break;
        }
        StoryCharReader text = m_layout->MakeReader();
        const std::uint32_t paraFirst = ElementOffset(m_paraFirst);
        const std::uint32_t paraEnd = ElementOffset(m_paraEnd);
        if (!inserted && p == paraFirst && p == length &&
            (length == 0 || text.Byte(length - 1) == 13)) {
            // Everything from the first shown paragraph on went: one line start at the end.
            const std::int16_t visible = VisibleCount();
            m_lines->ClearPositionList();
            m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
            if (InsertLineStart(length, nullptr) < 0)
                SetError(kErrLineEmptiedStory);
            m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
            Event(kLineEventLinesLeft | (widen ? 0 : kLineEventNow), 0, visible);
        } else if (p < paraFirst) {
            // The change lies above the shown paragraphs, whose line breaks still hold. The hidden
            // lines above are dropped and made again when scrolled to.
            DropLeadingLines(m_paraFirst);
        } else if (p > paraEnd ||
                   (inserted && p == paraEnd && p > 0 && text.Byte(p - 1) == 13)) {
            // Text inserted exactly at m_paraEnd behind a 13 belongs to the paragraph below, so it
            // counts as below the shown ones and only hidden lines go.
            DropTrailingLines();
        } else if (inserted && n > kPatchInsertLimit) {
            // Much new text: its paragraph is laid out again from its start.
            std::int16_t start = LineHolding(p);
            while (start > 0 && !IsParaStartIndex(text, start))
                --start;
            // If the paragraph is the first one shown or lies before it, the table is reset to it
            // and the window placed at the line that now holds the old top offset. Further down,
            // the lines from its start on are cut off, and ShowNextLine lays them out again.
            if (start <= m_paraFirst) {
                const std::uint32_t top = ElementOffset(m_firstVisible);
                const std::int16_t visible = VisibleCount();
                if (visible > 0)
                    Event(kLineEventLinesLeft, 0, visible);
                if (ResetToParagraph(ElementOffset(start), false, true) == lc::kNoErr) {
                    // Back to the line that was on top.
                    m_firstVisible = m_endVisible = LineHolding(std::min(top, length));
                    NormaliseIndexes();
                }
            } else {
                m_paraEnd = start;
                DropTrailingLines();
                NormaliseIndexes();
            }
        } else {
            // The last offset the change touches: 20 bytes inserted at 100 give 120, while a
            // deletion leaves only its point. LayoutLines may stop at an old line end only beyond
            // it.
            const std::uint32_t limit = inserted ? std::min(length, p + n) : p;
            static_cast<void>(RelayoutFrom(p, limit, !inserted));
        }
        break;
    }
    case kStoryFormatted: {
        // A zero count without the widen bit changes no line, so only the flush is sent.
        if (n == 0 && !widen) {
            Event(kLineEventFlush | kLineEventNow, 0, 0);
            return;
        }
        if (nearlyEmpty || VisibleCount() == 0) {
            static_cast<void>(RebuildAround());
            break;
        }
        // Added in 64 bits, so that a large count is cut to the story's length instead of wrapping
        // round.
        const std::uint32_t end = std::min<std::uint64_t>(std::uint64_t{p} + n, length);
        if (end <= ElementOffset(m_paraFirst)) {
            DropLeadingLines(m_paraFirst);
            break;
        }
        if (p >= ElementOffset(m_paraEnd)) {
            DropTrailingLines();
            break;
        }
        // The formatting overlaps the shown paragraphs and may reach past them on either side.
        // Hidden lines on a side it reaches are dropped, and breaking starts no earlier than
        // m_paraFirst.
        if (p < ElementOffset(m_paraFirst))
            DropLeadingLines(m_paraFirst);
        if (end > ElementOffset(m_paraEnd))
            DropTrailingLines();
        // Whole paragraphs are broken again: their indents and spacing may have changed.
        static_cast<void>(RelayoutFrom(ParaStartBefore(std::max(p, ElementOffset(m_paraFirst))),
                                       std::max(ParaStartAfter(end), end)));
        break;
    }
    case kStoryRedraw:
        // The widen bit works the other way round here: it adds kLineEventNow, where the flush
        // after the switch leaves it out.
        Event(kLineEventFont | (widen ? kLineEventNow : 0), 0, 0);
        return;
    case kStoryChangedInStorage:
        return;
    case kStoryRebuilt: {
        const std::int16_t visible = VisibleCount();
        m_lines->ClearPositionList();
        m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
        // Sent before the table is filled again, so that the layout gives up its old lines first.
        // For an empty story no reset event follows, and this one carries kLineEventNow instead.
        Event(kLineEventLinesLeft | (length == 0 ? kLineEventNow : 0), 0, visible);
        if (length > 0)
            static_cast<void>(ResetToParagraph(0, true, true));
        else if (InsertLineStart(0, nullptr) < 0)
            SetError(kErrLineEmptiedStory);
        return;
    }
    case kStoryDetach:
    case kStoryReleaseForRefresh: {
        // The table shrinks to one line start at the old top, cut to the story's length. The
        // events have a fixed order: lines left, then closing or releasing, then freeze, which
        // kStoryReattach undoes with its thaw.
        const std::uint32_t top = ElementOffset(m_firstVisible);
        const std::int16_t visible = VisibleCount();
        m_lines->ClearPositionList();
        m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
        if (InsertLineStart(std::min(top, length), nullptr) < 0)
            SetError(kErrLineInsertStart);
        Event(kLineEventLinesLeft, 0, visible);
        Event((kind == kStoryDetach ? kLineEventClosing : kLineEventReleasing) | kLineEventNow, 0, 0);
        Event(kLineEventFreeze | kLineEventNow, 0, 0);
        return;
    }
    case kStoryReattach:
        // The layout hears that the story is back before lines are made, and the thaw comes after
        // them, so the reset falls inside the freeze. The table starts at the story's beginning,
        // not at the offset kept when it was detached.
        Event(kLineEventBack | (length == 0 ? kLineEventNow : 0), 0, 0);
        m_lines->ClearPositionList();
        m_firstVisible = m_endVisible = m_paraFirst = m_paraEnd = m_currentLine = 0;
        if (length > 0)
            static_cast<void>(ResetToParagraph(0, true, true));
        else if (InsertLineStart(0, nullptr) < 0)
            SetError(kErrLineEmptiedStory);
        Event(kLineEventThaw | kLineEventNow, 0, 0);
        return;
    default:
        return;
    }
    // Sent once for the notice, after the elements and indexes have been brought up to date.
    Event(kLineEventFlush | (widen ? 0 : kLineEventNow), 0, 0);
}
