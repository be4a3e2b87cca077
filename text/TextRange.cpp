/*
 * Keeps a span of story text as two positions and performs the edits on it. An edit first brings
 * both ends up to date, then calls a virtual Note hook, then changes the story through
 * DeleteStoryRange, InsertIntoStory or WriteReaderToStory. The hooks do nothing in a plain range;
 * a selection uses them to carry its recorded anchor and active offsets across the edit, since
 * those are plain numbers that do not follow the log. A selection also keeps which end is
 * anchored, so the stored start can stay in front of the end while the user extends in either
 * direction.
 */
#include "text/TextRange.h"

#include "foundation/DoubleByte.h"
#include "store/services/HyperlinkServices.h"
#include "text/Paragraphs.h"
#include "text/ScratchStory.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/TextSpecs.h"

#include <algorithm>
#include <cstring>

namespace {

// An unknown kind gives 0, which GetRangeSpec takes as a refusal before it copies anything.
std::size_t SpecSize(std::int16_t kind)
{
    switch (kind) {
    case kSpecType:
        return kTypeSpecSize;
    case kSpecPara:
        return kParaSpecSize;
    case kSpecTab:
        return kTabSpecSize;
    default:
        return 0;
    }
}

// The position moved to `offset`, kept within 0 .. the story length.
void PlaceAt(TextPos* pos, std::int64_t offset)
{
    // The sum arrives in 64 bits so that a move below the story's start stays negative: 3 moved by
    // -5 is -2 and becomes 0, where unsigned arithmetic would give a huge offset.
    SetTextPosOffset(pos, offset < 0 ? 0u : static_cast<std::uint32_t>(
                                                std::min<std::int64_t>(offset, 0xFFFFFFFFu)));
}

// 1 when the anchor lies before the active end, 0 when behind it; equal offsets have no direction,
// so the caller's `tie` decides.
std::int32_t Direction(std::uint32_t anchor, std::uint32_t active, std::int32_t tie)
{
    if (anchor == active)
        return tie;
    return anchor < active ? 1 : 0;
}

}  // namespace

// ---- TextRange ------------------------------------------------------------------------------

TextRange::TextRange(Story* story)
{
    InitTextPos(&m_start, story, 1);
    InitTextPos(&m_end, story, 1);
    SelectWholeStory();
}

TextRange::TextRange(TextPos* pos)
{
    CopyTextPos(&m_start, pos);
    CopyTextPos(&m_end, pos);
}

TextRange::TextRange(TextPos* pos, std::int32_t bias)
{
    CopyTextPosBias(&m_start, pos, bias);
    CopyTextPosBias(&m_end, pos, bias);
}

TextRange::TextRange(TextRange* other)
{
    CopyTextPos(&m_start, other->Start());
    CopyTextPos(&m_end, other->End());
}

TextRange::~TextRange()
{
    ReleaseTextPos(&m_start);
    ReleaseTextPos(&m_end);
}

// The start's log stands for the whole range, so both ends must belong to the same story.
Story* TextRange::RangeStory() { return m_start.log ? m_start.log->OwningStory() : nullptr; }

StoryTextBuffer* TextRange::RangeBuffer()
{
    Story* story = RangeStory();
    return story ? story->TextBuffer() : nullptr;
}

void TextRange::UpdateRange()
{
    UpdateTextPos(&m_start);
    UpdateTextPos(&m_end);
}

bool TextRange::IsEmptyRange() { return CompareTextPos(&m_start, &m_end) == 0; }

void TextRange::SelectWholeStory()
{
    SetTextPosOffset(&m_start, 0);
    SetTextPosOffset(&m_end, m_end.log ? m_end.log->StoryLength() : 0);
}

void TextRange::SetRangeStart(TextPos* pos)
{
    SetTextPosOffset(&m_start, TextPosOffset(pos));
    // Keeps start <= end: with 4..9, a new start of 12 gives the caret 12..12.
    if (CompareTextPos(&m_end, &m_start) < 0)
        SetTextPosOffset(&m_end, m_start.offset);
}

void TextRange::SetRangeEnd(TextPos* pos)
{
    SetTextPosOffset(&m_end, TextPosOffset(pos));
    // The mirror case: with 4..9, a new end of 2 gives 2..2.
    if (CompareTextPos(&m_start, &m_end) > 0)
        SetTextPosOffset(&m_start, m_end.offset);
}

void TextRange::AssignRange(TextRange* other)
{
    AssignTextPos(&m_start, other->Start());
    AssignTextPos(&m_end, other->End());
}

lc::ErrCode TextRange::DeleteRangeText(std::uint32_t callerFlag)
{
    Story* story = RangeStory();
    if (!story)
        return lc::kErrRefused;
    // The hook and the count below read the offset fields directly, so both ends must be current
    // first.
    UpdateRange();
    // Has to run before the deletion, while the old end can still be compared with the recorded
    // offsets.
    NoteBeforeDelete();
    const std::uint32_t start = m_start.offset;
    const std::uint32_t count = m_end.offset > start ? m_end.offset - start : 0;
    const lc::ErrCode err = DeleteStoryRange(story, start, count, true, callerFlag);
    if (err == lc::kNoErr)
        NoteCollapsedToStart();
    return err;
}

lc::ErrCode TextRange::InsertRangeText(const char* text, std::uint32_t length,
                                       std::uint32_t callerFlag, bool withIndexMarks,
                                       const std::uint8_t* callerSpec)
{
    Story* story = RangeStory();
    if (!story || !text)
        return lc::kErrRefused;
    UpdateRange();
    // With length 0 the text must be null-terminated; text that contains zero bytes needs an
    // explicit length.
    if (length == 0)
        length = static_cast<std::uint32_t>(std::strlen(text));
    NoteBeforeInsert(length);

    // Kept as numbers because the insertion moves both positions, while the old text is located
    // from where it was.
    const std::uint32_t oldStart = m_start.offset;
    const std::uint32_t oldEnd = m_end.offset;
    // With nothing to replace, the insertion gets the caller's own flag and its code is returned
    // at once; the moves back and the message at the end belong to the replacement path.
    if (oldStart >= oldEnd)
        return InsertIntoStory(story, oldStart, text, length, callerFlag, withIndexMarks,
                               callerSpec);

    // The start moves behind the new text for the insertion, whatever its own bias, and is
    // brought back in front of it at the end.
    const std::int32_t startBias = m_start.bias;
    m_start.bias = 1;
    // The new text goes in before the old is deleted. Replacing 10..15 by 3 characters moves the
    // ends to 13 and 18, deletes 13..18, and then takes the start back to 10, so the range is
    // 10..13.
    lc::ErrCode err = InsertIntoStory(story, oldStart, text, length, 1, withIndexMarks,
                                      callerSpec);
    // The update must come while the bias is still 1; restoring the bias first would resolve the
    // insertion with the old one.
    UpdateTextPos(&m_start);
    m_start.bias = startBias;

    if (err == lc::kNoErr) {
        const HSTORE store = story->Ref()->Publication().store;
        const std::int32_t storyId = story->Ref()->StoryId();
        const std::uint32_t from = oldStart + length;
        std::uint32_t end = oldEnd + length;
        const HyperlinkServices* links = nullptr;
        err = GetServices(&links);
        if (err == lc::kNoErr) {
            // The hyperlinks of the old text go first; only when link markers remain in it is the
            // piecewise deletion needed.
            links->deleteRangeHyperlinks(store, storyId, from, end);
            if (!links->rangeHasLinkMarkers(store, storyId, from, end)) {
                err = DeleteStoryRange(story, from, end - from, true, 1);
            } else {
                // From the end backwards, one piece between paired markers at a time, so that
                // each pair's link goes with its text.
                while (end > from && err == lc::kNoErr) {
                    std::uint32_t piece = from;
                    std::int16_t open = 0;
                    err = links->deleteTextLinks(store, storyId, from, end, &piece, &open);
                    if (err != lc::kNoErr)
                        break;
                    // A piece outside from..end falls back to the whole remainder. This keeps
                    // piece below end, so each pass shortens the span and the loop ends.
                    if (piece < from || piece >= end)
                        piece = from;
                    if (open) {
                        // Deleting this one character moves the rest of the piece down, hence the
                        // smaller end. With from 13, end 18 and an open piece at 15, it deletes
                        // 15, then 15..17, and goes on with 13..15.
                        err = DeleteStoryRange(story, piece, 1, true, 1);
                        if (err != lc::kNoErr)
                            break;
                        --end;
                    }
                    if (end > piece)
                        err = DeleteStoryRange(story, piece, end - piece, true, 1);
                    end = piece;
                }
            }
        }
        if (err == lc::kNoErr)
            NoteCollapsedToStart();
    }

    UpdateRange();
    // After the deletion both ends lie behind the new text. The start goes back over it; the end
    // follows only with bias 0, which leaves a caret in front.
    if (err == lc::kNoErr) {
        BackTextPos(&m_start, static_cast<std::int32_t>(length));
        if (m_end.bias == 0)
            BackTextPos(&m_end, static_cast<std::int32_t>(length));
    }
    // Sent whatever `err` holds: when the deletion fails, nothing here takes the new text out
    // again.
    if (callerFlag == 0)
        NotifyStoryFormat(story);
    return err;
}

lc::ErrCode TextRange::GetRangeSpec(std::int16_t kind, std::uint8_t* out)
{
    const std::size_t size = SpecSize(kind);
    StoryTextBuffer* buffer = RangeBuffer();
    if (size == 0 || !out || !buffer)
        return kErrRangeSpec;
    UpdateRange();
    const std::uint32_t offset = m_start.offset;
    bool atPosition = true;
    // Only a caret has to choose between the characters on its two sides; a non-empty range reads
    // at its start.
    if (offset >= m_end.offset) {
        StoryStorage* storage = buffer->Storage();
        if (!storage)
            return kErrRangeSpec;
        const auto position = static_cast<std::int32_t>(offset);
        std::int16_t flag = 0;
        if (kind == kSpecType) {
            if (lc::ErrCode err = IsWordBoundary(storage, position, &flag); err != lc::kNoErr)
                return err;
            // A word start right behind a double-byte character does not count: the caret then
            // takes the formatting of the character before it.
            atPosition = flag != 0 &&
                         (offset == 0 || GetDbcsByteKind(storage, position - 1) == lc::kByteSingle);
            ResetDbcsCache();
        } else {
            if (lc::ErrCode err = IsParagraphStart(storage, position, &flag); err != lc::kNoErr)
                return err;
            atPosition = flag != 0;
        }
    }
    lc::ErrCode err = lc::kNoErr;
    // The third argument asks for the character before: a caret at 7 inside a word reports the
    // formatting of character 6.
    const std::uint8_t* spec = buffer->SpecAt(kind, offset, !atPosition, &err);
    if (!spec)
        return kErrRangeSpec;
    std::memcpy(out, spec, size);
    return lc::kNoErr;
}

lc::ErrCode TextRange::PasteIntoRange(ScratchStory* reader)
{
    Story* story = RangeStory();
    if (!story || !reader)
        return lc::kErrRefused;
    if (!IsEmptyRange()) {
        if (lc::ErrCode err = DeleteRangeText(1); err != lc::kNoErr)
            return err;
    }
    // The deletion has changed the story, so the ends are refreshed before the hook and the write
    // use the start.
    UpdateRange();
    NoteBeforePaste(reader->Length());
    return WriteReaderToStory(story, m_start.offset, reader);
}

// ---- TextSelection --------------------------------------------------------------------------

TextSelection::TextSelection(Story* story) : TextRange(story) { InitSelection(); }

TextSelection::TextSelection(TextPos* pos) : TextRange(pos) { InitSelection(); }

TextSelection::TextSelection(TextPos* pos, std::int32_t bias) : TextRange(pos, bias)
{
    InitSelection();
}

TextSelection::TextSelection(TextRange* other) : TextRange(other) { InitSelection(); }

TextSelection::TextSelection(TextSelection* other) : TextRange(static_cast<TextRange*>(other))
{
    // The fields are copied rather than set by InitSelection, which would record the offsets anew
    // from the positions and lose a difference between the two.
    m_anchoredAtStart = other->m_anchoredAtStart;
    m_anchorOffset = other->m_anchorOffset;
    m_activeOffset = other->m_activeOffset;
    m_forward = other->m_forward;
    m_editorValue = other->m_editorValue;
}

void TextSelection::InitSelection()
{
    // Must precede SetRangeAnchor, which finds the anchor through this flag.
    m_anchoredAtStart = 1;
    m_editorValue = 0;
    SetRangeAnchor(0);
}

void TextSelection::AssignSelection(TextSelection* other)
{
    if (other == this)
        return;
    AssignRange(other);
    m_anchoredAtStart = other->m_anchoredAtStart;
    m_anchorOffset = other->m_anchorOffset;
    m_activeOffset = other->m_activeOffset;
    m_forward = other->m_forward;
    m_editorValue = other->m_editorValue;
}

TextPos* TextSelection::AnchorPos() { return m_anchoredAtStart ? &m_start : &m_end; }
TextPos* TextSelection::ActivePos() { return m_anchoredAtStart ? &m_end : &m_start; }

void TextSelection::CollapseTo(TextPos* pos)
{
    // Read before either end is written, so `pos` may be one of the range's own ends. The recorded
    // offsets stay as they are.
    const std::uint32_t offset = TextPosOffset(pos);
    SetTextPosOffset(&m_start, offset);
    SetTextPosOffset(&m_end, offset);
    m_anchoredAtStart = 1;
}

void TextSelection::ExtendTo(TextPos* pos)
{
    const std::uint32_t q = TextPosOffset(pos);
    UpdateRange();
    if (m_anchoredAtStart) {
        if (q < m_start.offset) {
            // The end takes the anchor before the start is overwritten. Anchored at 10 in 10..15,
            // a click at 4 gives 4..10, anchored at the end.
            SetTextPosOffset(&m_end, m_start.offset);
            SetTextPosOffset(&m_start, q);
            m_anchoredAtStart = 0;
        } else {
            SetTextPosOffset(&m_end, q);
        }
    } else if (q < m_end.offset) {
        SetTextPosOffset(&m_start, q);
    } else {
        // Here the anchor is the old end: 10..15 with a click at 20 becomes 15..20. A click on the
        // anchor itself gives a caret anchored at the start.
        SetTextPosOffset(&m_start, m_end.offset);
        SetTextPosOffset(&m_end, q);
        m_anchoredAtStart = 1;
    }
}

void TextSelection::CollapseBy(std::int32_t delta)
{
    OffsetTextPos(&m_start, delta);
    // The end copies where the start really landed, so a move stopped at the story's edge still
    // gives a caret.
    SetTextPosOffset(&m_end, m_start.offset);
    m_anchoredAtStart = 1;
}

void TextSelection::ExtendBy(std::int32_t delta)
{
    UpdateRange();
    const std::int64_t a = static_cast<std::int64_t>(TextPosOffset(ActivePos())) + delta;
    if (m_anchoredAtStart) {
        // The unclamped target is compared with the anchor: 3..8 moved by -10 aims at -2, passes
        // the anchor at 3 and gives 0..3.
        if (a < static_cast<std::int64_t>(m_start.offset)) {
            SetTextPosOffset(&m_end, m_start.offset);
            PlaceAt(&m_start, a);
            m_anchoredAtStart = 0;
        } else {
            PlaceAt(&m_end, a);
        }
    } else if (a >= static_cast<std::int64_t>(m_end.offset)) {
        SetTextPosOffset(&m_start, m_end.offset);
        PlaceAt(&m_end, a);
        m_anchoredAtStart = 1;
    } else {
        PlaceAt(&m_start, a);
    }
}

void TextSelection::SelectStoryText()
{
    SelectWholeStory();
    m_anchoredAtStart = 1;
}

void TextSelection::SetActiveOffset(std::int32_t offset, std::int32_t tie)
{
    // Changes the record only, not the positions; the direction is taken against the live anchor
    // position, not the recorded anchor offset.
    m_activeOffset = offset;
    const auto anchor = static_cast<std::int64_t>(TextPosOffset(AnchorPos()));
    m_forward = anchor == offset ? tie : (anchor < offset ? 1 : 0);
}

void TextSelection::SetRangeAnchor(std::int32_t tie)
{
    const std::uint32_t anchor = TextPosOffset(AnchorPos());
    const std::uint32_t active = TextPosOffset(ActivePos());
    m_anchorOffset = static_cast<std::int32_t>(anchor);
    m_activeOffset = static_cast<std::int32_t>(active);
    m_forward = Direction(anchor, active, tie);
}

TextPos* TextSelection::AnchorOffsetPos(TextPos* out)
{
    CopyTextPos(out, &m_start);
    PlaceAt(out, m_anchorOffset);
    return out;
}

// Pulls recorded offsets at the old end down to the start: for 4..9, a recorded 9 becomes 4. Other
// values are left alone.
void TextSelection::NoteBeforeDelete()
{
    const auto end = static_cast<std::int32_t>(m_end.offset);
    if (m_anchorOffset == end)
        m_anchorOffset = static_cast<std::int32_t>(m_start.offset);
    if (m_activeOffset == end)
        m_activeOffset = static_cast<std::int32_t>(m_start.offset);
}

// Only offsets that still agree with their live ends are moved. Replacing 10..15 by 3 characters
// records anchor 10 and active 13, whichever end was anchored.
void TextSelection::NoteBeforeInsert(std::uint32_t length)
{
    const auto start = static_cast<std::int32_t>(m_start.offset);
    if (m_anchorOffset == static_cast<std::int32_t>(AnchorPos()->offset))
        m_anchorOffset = start;
    if (m_activeOffset == static_cast<std::int32_t>(ActivePos()->offset))
        m_activeOffset = start + static_cast<std::int32_t>(length);
}

// After a deletion the active offset has already been pulled to the start, so it matches here and
// ends up behind the pasted text: 10 with 4 characters gives 14.
void TextSelection::NoteBeforePaste(std::uint32_t length)
{
    if (m_activeOffset == static_cast<std::int32_t>(m_start.offset))
        m_activeOffset += static_cast<std::int32_t>(length);
}
