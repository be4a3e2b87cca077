/*
 * Turns keys, input-method text, inline graphics and whole stories into edits of the selection's
 * story. A TextEditChange carries the edit: BeginTextChange opens or creates the story and
 * prepares the typing undo, the insert and delete functions move the change's position, its
 * changed range and the typed range in TextEdit(), RecomposeTextChange lays the changed range out,
 * and EndTextChange writes the position back to the selection and settles the undo record. Once
 * the begin has succeeded, the end follows even after a failed edit. TypeTextKey drives this in
 * bursts, pulling further characters from the type-ahead ring and the message queue.
 */
#include "edit/TextTyping.h"

#include "app/framework/Alerts.h"
#include "compose/Recompose.h"
#include "edit/InlineGraphic.h"
#include "edit/TextCaret.h"
#include "edit/TextChanges.h"
#include "edit/TextLocate.h"
#include "edit/TextSelection.h"
#include "edit/TextUndo.h"
#include "foundation/DoubleByte.h"
#include "platform/base/ByteOrder.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/store/Store.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/Input.h"
#include "platform/win/Messages.h"
#include "store/ObjectRecords.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/ComposeServices.h"
#include "store/services/HyperlinkServices.h"
#include "text/EditStory.h"
#include "text/Paragraphs.h"
#include "text/Restyle.h"
#include "text/Story.h"
#include "text/StoryEdit.h"
#include "text/Styles.h"
#include "text/TextCursor.h"
#include "tools/ToolState.h"
#include "tools/Undo.h"
#include "view/DrawPipeline.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kReturn = 13;
// The clear commands enter TypeTextKey's loop under this value; there it deletes forward only when
// the event was such a command.
constexpr std::uint8_t kDelete = 127;
// Bit 3 of byte 1421 of the state record: typographer's quotes.
constexpr std::uint16_t kPrefTypographerQuotes = 0x0800;
// The paragraph's language byte in a ParaSpec.
constexpr std::size_t kParaLanguageAt = 5;

// The story character before `position`; 160 at position 0 (a quote there opens).
std::uint8_t CharBeforeChange(StoryStorage* story, std::uint32_t position)
{
    // 160 is also the answer without an open story and after a failed read, so a quote typed there
    // takes its opening form and typing goes on.
    std::uint8_t c = 160;
    if (position == 0 || story == nullptr)
        return c;
    if (FSReadBytes(story->lists[kSlotChars], static_cast<std::int32_t>(position - 1), 1, &c) !=
        lc::kNoErr)
        return 160;
    return c;
}

void SendEvent(std::int32_t event)
{
    lc::IgnoreCode(static_cast<lc::ErrCode>(LCSetupAndDispatchEvent(event, nullptr) != 0),
                   "the answers of text events are not used");
}

// The byte of the typing ParaSpec that holds its style key.
constexpr std::size_t kParaStyleKeyAt = 6;

// Whether a Return typed at `position` gives the new paragraph its style's next style: at
// the end of a paragraph (or after the last paragraph mark of the text) whose style names
// another next style, or none with kStyleNextNone. *atEnd: the position is 0 or the text end;
// *noStyle: the new paragraph gets no style; *next: the next style's specs.
lc::ErrCode GetNextStyleSpecs(std::uint32_t position, bool* apply, bool* atEnd, bool* noStyle,
                              StyleRecord* next)
{
    TextEditState& t = TextEdit();
    *apply = *noStyle = false;
    *atEnd = position == 0 || position >= StoryCharCount(t.selStory);
    // Inside the text the character at the position itself must be the paragraph mark, so the test
    // looks one further on. In "ab" + Return (3 characters) with the caret at 2, tested is 3 and
    // the character before it is the mark: the caret stands at the paragraph's end.
    const std::uint32_t tested = *atEnd ? position : position + 1;
    // The key comes from the typing attributes, not from the stored runs: they are what the Return
    // would be typed with.
    const auto key = static_cast<std::int32_t>(lc::LoadLE32(t.typingParaSpec + kParaStyleKeyAt));
    // Inside the text: whether the character at the position is a paragraph mark.
    std::int16_t starts = 0;
    // At the text end there is no character to look at, so the paragraph search answers instead.
    // Position 0 takes this branch too and is turned away by the tested == 0 check below.
    if (*atEnd) {
        if (lc::ErrCode err =
                IsParagraphStart(t.selStory, static_cast<std::int32_t>(tested), &starts);
            err != lc::kNoErr)
            return err;
    } else {
        starts = CharBeforeChange(t.selStory, tested) == kReturn ? 1 : 0;
    }
    // Leaving here keeps *apply false: the Return is then inserted like any other character, with
    // the attributes typing already has.
    if (tested == 0 || !starts || key == kNoStyleKey)
        return lc::kNoErr;
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    HSTORELIST styles = 0;
    if (lc::ErrCode err = OpenStoreList(ctx.store, ctx.styleListId, 0, &styles);
        err != lc::kNoErr)
        return err;
    NextStyleKind kind = NextStyleKind::Same;
    // The code is held until the style list is closed again; on a failure the caller drops the
    // outputs and inserts nothing.
    const lc::ErrCode err = LookUpNextStyle(styles, key, &kind, next);
    *apply = kind != NextStyleKind::Same;
    *noStyle = kind == NextStyleKind::None;
    lc::IgnoreCode(CloseStoreList(&styles), "opened read-only");
    return err;
}

// The typing specs of the paragraph a Return starts: no style, or the next style's specs.
void TakeNextStyle(bool noStyle, const StyleRecord& next)
{
    TextEditState& t = TextEdit();
    // Without a next style only the style key changes; the character, paragraph and tab attributes
    // typing had stay as they are.
    if (noStyle) {
        lc::StoreLE32(t.typingParaSpec + kParaStyleKeyAt, static_cast<std::uint32_t>(kNoStyleKey));
        return;
    }
    std::memcpy(t.typingTypeSpec, next.typeSpec, kTypingTypeSpecSize);
    std::memcpy(t.typingParaSpec, next.paraSpec, kTypingParaSpecSize);
    std::memcpy(t.typingTabSpec, next.tabSpec, kTypingTabSpecSize);
}

// After `count` characters went in at the change position (at `insertedAt` when they went in
// further on, after a paragraph mark).
lc::ErrCode AdvanceAfterInsert(TextEditChange* change, std::uint32_t count,
                               std::uint32_t insertedAt)
{
    TextEditState& t = TextEdit();
    // The run counts must grow where the characters really went in, which for a next-style Return
    // is one beyond change->position. On failure nothing of the change has moved yet, so the
    // caller only has to take the characters out again.
    if (lc::ErrCode err = GrowRunsForInsert(t.selStory, static_cast<std::int32_t>(insertedAt),
                                            count);
        err != lc::kNoErr)
        return err;
    change->recomposed = 0;
    // The first insertion under a record fixes the typed start before the position moves; later
    // ones only push the end. Typing 3 characters at 10 gives the range 10 to 13, and 2 more give
    // 10 to 15.
    if (t.undoTypedStart == kNoTypedPos && change->undoCapture)
        t.undoTypedStart = change->position;
    change->selectionIntact = 0;
    // Position and changed end move by the same count, so the changed range keeps covering all
    // that was inserted since the last recomposition, while changeStart stays.
    change->position += count;
    change->changeEnd += count;
    change->selLength = 0;
    if (change->undoCapture)
        t.undoTypedEnd = change->position;
    return lc::kNoErr;
}

lc::ErrCode DeleteSelected(TextEditChange* change, SpanCaller caller)
{
    if (change->selLength == 0)
        return lc::kNoErr;
    return DeleteTextSpans(change, change->position, change->selLength, caller);
}

// Backspace and Delete: a selected range goes first, for one of the presses.
lc::ErrCode DeleteRangeFirst(TextEditChange* change, std::uint32_t* count)
{
    // Checked before anything else because both callers go on to read the story's characters after
    // this returns.
    if (TextEdit().selStory == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (change->selLength == 0)
        return lc::kNoErr;
    if (lc::ErrCode err = DeleteSelected(change, SpanCaller::DeleteKeys); err != lc::kNoErr)
        return err;
    // Deleting the range uses up one press: three Backspaces over a selection remove it and then
    // two characters. The count is unsigned, so callers must pass at least 1.
    --*count;
    return lc::kNoErr;
}

// An edit the typing undo could not follow starts its record again from here.
lc::ErrCode RestartUndoWhenLost(TextEditChange* change, lc::ErrCode err)
{
    // While capture is still on, the code passes through untouched. Otherwise the undo text is
    // saved anew at the change as it now stands, which is why the editing functions call this
    // last, on their failure paths too. An earlier failure wins over one from the saving.
    if (change->undoCapture)
        return err;
    return FirstFailure(err, SaveUndoText(change));
}

// Whether the selection's story has link-marker runs.
bool HasMarkerRuns(const StoryStorage* story)
{
    return story != nullptr && story->lists[kSlotLinkMarkers] != 0;
}

// Takes the anchor and link-start markers out of the `*count` characters copied into `target`
// at `pos`: a link's anchor and its start stay with the story they were made in when its text
// goes into another one. The story the text came from keeps them, so it gives the same text
// each time it is put in. *count is left at the characters that remain.
lc::ErrCode RemoveCopiedAnchorsAndStarts(StoryStorage* target, std::uint32_t pos,
                                         std::uint32_t* count)
{
    const HyperlinkServices* links = nullptr;
    // Without marker runs or link services the copied text stays as it is, and that is no failure.
    if (!HasMarkerRuns(target) || GetServices(&links) != lc::kNoErr)
        return lc::kNoErr;
    const HSTORE store = target->context.store;
    // Runs from the last character to the first, so a deletion shifts only characters already
    // looked at. With pos 5 and 3 characters, i takes 7, 6, 5; the test before the decrement also
    // ends the loop properly when pos is 0.
    for (std::uint32_t i = pos + *count; i-- > pos;) {
        if (!links->isAnchorMarkerAt(store, target->storyId, i) &&
            !links->isSourceMarkerAt(store, target->storyId, i))
            continue;
        if (lc::ErrCode err = DeleteStoryText(target, static_cast<std::int32_t>(i), 1);
            err != lc::kNoErr)
            return err;
        // Kept in step with each deletion, so that after a failure halfway the caller can still
        // remove exactly the characters that are left.
        --*count;
    }
    return lc::kNoErr;
}

bool IsTypingKind(const LayoutEvent& event)
{
    return event.kind == kLayoutEventKey || event.kind == kLayoutEventImeText ||
           event.part == kClearCommand || event.part == kClearContextCommand;
}

// The committed input-method text held by the event's global block (up to its first zero
// byte), at most kMaxInsertCount bytes: one insertion takes it whole.
std::string ImeText(const LayoutEvent& event)
{
    // For this kind of event the story field carries the handle of a global memory block, not a
    // story id.
    const auto block = static_cast<HGLOBAL>(static_cast<std::uint32_t>(event.story));
    const auto* text = static_cast<const char*>(GlobalLock(block));
    if (text == nullptr)
        return {};
    // GlobalSize may report more than was asked for at allocation, so the zero byte normally ends
    // the text and the block size is only the bound for a text without one.
    const std::size_t limit = std::min<std::size_t>(GlobalSize(block), kMaxInsertCount);
    std::size_t n = 0;
    while (n < limit && text[n] != '\0')
        ++n;
    // The bytes are copied out before the unlock, since the pointer may not be used after it.
    std::string out(text, n);
    GlobalUnlock(block);
    return out;
}

// Collects a burst of typed characters after `first` into buf: until none is waiting, a
// waiting one is a Backspace or Return (*next keeps it), or kTypeBurstLimit bytes are in.
std::size_t CollectBurst(std::uint8_t first, std::int16_t kind, bool quotes,
                         StoryStorage* story, std::uint32_t position, std::uint8_t* next,
                         std::uint8_t buf[kTypeBurstBufferSize])
{
    const std::uint8_t language = TextEdit().typingParaSpec[kParaLanguageAt];
    std::size_t n = 0;
    std::uint8_t c = first;
    *next = 0;
    while (true) {
        std::uint8_t quote[2];
        // Characters of this burst are not in the story yet, so after the first one the last byte
        // in buf decides whether a quote opens. Only the first character looks into the story.
        const std::uint8_t before = n > 0 ? buf[n - 1] : CharBeforeChange(story, position);
        const std::size_t q = quotes && HasTypographicQuotes(kind)
                                  ? TypographicQuote(kind, language, c, OpensQuote(before), quote)
                                  : 0;
        if (q == 0) {
            buf[n++] = c;
        } else {
            std::memcpy(buf + n, quote, q);
            n += q;
        }
        // Tested after the append, and a quote can add two bytes: from kTypeBurstLimit - 1 the
        // count can reach kTypeBurstLimit + 1, which the buffer has to hold. Leaving here keeps
        // *next 0, so TypeTextKey recomposes before it asks for more.
        if (n >= kTypeBurstLimit)
            break;
        c = NextTypedChar();
        if (c == 0)
            break;
        // These two cannot be part of an inserted string: Backspace deletes, and Return may change
        // the style. Having left the queue already, the character is handed back through *next or
        // it would be lost.
        if (c == kBackspace || c == kReturn) {
            *next = c;
            break;
        }
    }
    return n;
}

}  // namespace

// ---- type-ahead ------------------------------------------------------------------------------

bool TypeAheadRing::Push(std::uint8_t c)
{
    // One slot always stays free, so that equal read and write indexes can only mean an empty
    // ring; it holds kSlots - 1 characters. A character that finds it full is dropped with a beep.
    const std::size_t after = (m_write + 1) % kSlots;
    if (after == m_read) {
        MessageBeep(0);
        return false;
    }
    m_slots[m_write] = c;
    m_write = after;
    return true;
}

bool TypeAheadRing::DropLast()
{
    if (Empty())
        return false;
    // kSlots is added before the subtraction because the index is unsigned: from write index 0 the
    // step back lands on kSlots - 1 instead of wrapping below zero.
    m_write = (m_write + kSlots - 1) % kSlots;
    return true;
}

std::uint8_t TypeAheadRing::Last() const
{
    // The write index points at the next free slot, so the newest character lies one before it,
    // around the end of the array if need be.
    return Empty() ? 0 : m_slots[(m_write + kSlots - 1) % kSlots];
}

bool TypeAheadRing::Pop(std::uint8_t* c)
{
    if (Empty())
        return false;
    *c = m_slots[m_read];
    m_read = (m_read + 1) % kSlots;
    return true;
}

TypeAheadRing& TypeAhead()
{
    static TypeAheadRing ring;
    return ring;
}

namespace {

// A character message waiting for the publication window, taken from the queue; 0 none.
std::uint8_t TakeWaitingChar()
{
    const HWND window = PubWindow();
    if (window == 0)
        return 0;
    MSG msg{};
    // PM_REMOVE takes the message off the queue, so the caller owns the character from here on: it
    // has to be used or stored.
    if (!PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_REMOVE))
        return 0;
    return static_cast<std::uint8_t>(msg.wParam & 0xFF);
}

}  // namespace

std::uint8_t NextTypedChar()
{
    std::uint8_t c = 0;
    // The ring comes first because its characters were taken off the queue earlier; reading the
    // queue first would change the order of the typing.
    if (TypeAhead().Pop(&c))
        return c;
    return TakeWaitingChar();
}

void CollectTypeAhead()
{
    TypeAheadRing& ring = TypeAhead();
    for (std::uint8_t c = TakeWaitingChar(); c != 0; c = TakeWaitingChar()) {
        // A Backspace cancels the character waiting before it, so "a", "b", Backspace leaves just
        // "a". On an empty ring, or after another Backspace, there is nothing to cancel and it is
        // stored, to delete from the story itself later.
        if (c == kBackspace && !ring.Empty() && ring.Last() != kBackspace)
            ring.DropLast();
        else
            ring.Push(c);
    }
}

// ---- typographer's quotes --------------------------------------------------------------------

bool HasTypographicQuotes(std::int16_t kind)
{
    // TypographicQuote has to be asked only for these kinds: its last branch takes whatever is not
    // 0, 1 or 2.
    return (kind >= 0 && kind <= 3) || kind == 25;
}

bool OpensQuote(std::uint8_t before)
{
    if ((TextCharClass(before) & kCharClassSpaceNoWidth) != 0)
        return true;
    // 160 is in the list because CharBeforeChange gives it at the start of a story. Whatever is
    // neither listed nor a space by its class makes the quote a closing one, which also gives the
    // apostrophe inside a word.
    switch (before) {
    case 25: case 26: case 27: case '(': case '<': case '[': case '{': case 160: return true;
    default: return false;
    }
}

std::size_t TypographicQuote(std::int16_t kind, std::uint8_t, std::uint8_t quote, bool opening,
                             std::uint8_t out[2])
{
    if (quote != '\'' && quote != '"')
        return 0;
    // Order: open single, close single, open double, close double.
    const int which = (quote == '"' ? 2 : 0) + (opening ? 0 : 1);
    // The four forms have consecutive codes in each set, so one index serves them all. A closing
    // double quote has which = 2 + 1 = 3: 0x94 for kind 0, 0x81 0x68 for kind 1, 0xA1 0xA8 for
    // kind 2 and 0xA1 0xB1 for the rest.
    if (kind == 0) {
        out[0] = static_cast<std::uint8_t>(0x91 + which);
        return 1;
    }
    if (kind == 1) {
        out[0] = 0x81;
        out[1] = static_cast<std::uint8_t>(0x65 + which);
    } else if (kind == 2) {
        out[0] = 0xA1;
        out[1] = static_cast<std::uint8_t>(0xA5 + which);
    } else {
        out[0] = 0xA1;
        out[1] = static_cast<std::uint8_t>(0xAE + which);
    }
    return 2;
}

// ---- the protocol ----------------------------------------------------------------------------

lc::ErrCode AddFirstBlockEntry(StoryStorage* story, const ShortRect& bounds, std::int32_t* blockId)
{
    *blockId = -1;
    BlockEntry entry{};
    entry.pageId = CurrentPub().page.id;
    // The entry records the block's size, not its place: the width, then the height twice. A
    // rectangle from 100 to 400 across gives 300.
    entry.words10[0] = static_cast<std::uint16_t>(bounds.right - bounds.left);
    entry.words10[1] = static_cast<std::uint16_t>(bounds.bottom - bounds.top);
    entry.words10[2] = entry.words10[1];
    entry.words10[3] = 0xFFFF;   // no wrap list of its own
    if ((CurrentPub().page.flags & 0x0080) != 0)
        entry.flags = static_cast<std::uint16_t>(entry.flags | kBlockEntryOnMaster);
    if (lc::ErrCode err = FSInsertBytes(story->lists[kSlotBlocks], 0, 1, 0, &entry);
        err != lc::kNoErr)
        return err;
    // The new block starts with one zeroed line run. If that cannot be inserted, the block entry
    // goes again, so the story does not keep a block without a line, and *blockId stays -1.
    LineRun line{};
    if (lc::ErrCode err = FSInsertBytes(story->lists[kSlotLineRuns], 0, 1, 0, &line);
        err != lc::kNoErr) {
        lc::IgnoreCode(FSChangeElements(story->lists[kSlotBlocks], 1, 0, 1, 0, 0),
                       "the first failure is the answer");
        return err;
    }
    *blockId = FSIdAtIndex(story->lists[kSlotBlocks], 0);
    return lc::kNoErr;
}

lc::ErrCode CreateStoryAtClick(std::int16_t state)
{
    // Only the state set by a click with nothing typed yet may create a story; editedBlockRect
    // holds the rectangle for the block then.
    if (state != kToolTextEntered)
        return lc::Fail(lc::kErrRefused);
    TextEditState& t = TextEdit();
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    StoryStorage* story = nullptr;
    if (lc::ErrCode err = CreateStory(&ctx, &story); err != lc::kNoErr)
        return err;
    const std::int32_t storyId = story->storyId;
    // Shared way out for failures after the story exists. The storage is closed before the story
    // is deleted, and the selection is put back to none, so that no pointer to the closed storage
    // remains.
    auto fail = [&](lc::ErrCode err) {
        lc::IgnoreCode(CloseStoryStorage(story), "the story goes below");
        lc::IgnoreCode(DeleteStory(&ctx, storyId), "nothing of it is kept");
        t.selStory = nullptr;
        t.selStoryId = -1;
        return err;
    };
    std::int32_t blockId = -1;
    if (lc::ErrCode err = AddFirstBlockEntry(story, t.editedBlockRect, &blockId); err != lc::kNoErr)
        return fail(err);
    if (lc::ErrCode err = NewTextBlockSegment(storyId, blockId, &t.editedBlockRect, 1, 2, 0, false);
        err != lc::kNoErr)
        return fail(err);
    if (lc::ErrCode err = SetStoryStateBits(story, 1, 1, 0); err != lc::kNoErr)
        return fail(err);
    // The selection takes the story over only after each step has succeeded. The storage stays
    // open and now belongs to TextEdit(); CloseSelectionStory closes it.
    t.selStory = story;
    t.selStoryId = storyId;
    t.anchor.position = t.active.position = t.extAnchor.position = 0;
    t.anchor.blockIndex = t.active.blockIndex = t.extAnchor.blockIndex = 0;
    t.anchor.blockId = t.active.blockId = t.extAnchor.blockId = blockId;
    t.selUnit = 0;
    return lc::kNoErr;
}

lc::ErrCode BeginTextChange(TextEditChange* change, bool hide, const std::int16_t* state)
{
    TextEditState& t = TextEdit();
    // Remembered because a failure to set up the undo must remove a story made here, but must not
    // touch one that was there before.
    const bool created = t.selStoryId == -1;
    if (created) {
        if (lc::ErrCode err = CreateStoryAtClick(state ? *state : 0); err != lc::kNoErr)
            return err;
    } else if (lc::ErrCode err = OpenSelectionStory(); err != lc::kNoErr) {
        return err;
    }
    // The lower end brought into view; one on no text block of the page is only signalled.
    const TextSelEnd& lower = t.active.position < t.anchor.position ? t.active : t.anchor;
    // An end that is not on the page does not stop the edit: it beeps and goes on. The strict
    // comparison above picks the anchor when both ends are equal.
    if (lc::ErrCode err = ScrollSelEndIntoView(lower); err == kErrEndNotOnPage) {
        MessageBeep(MB_ICONEXCLAMATION);
    } else if (err != lc::kNoErr) {
        return err;
    }
    std::uint32_t start = 0, length = 0;
    // Read only now, after a new story has set the ends to 0. The change starts with an empty
    // changed range at the lower end, and the selected length is still to be deleted by the first
    // insertion or deletion.
    GetTextSelRange(&start, &length, nullptr);
    *change = TextEditChange{start, start, length, start, 1, 1, 0, 1};
    if (hide)
        StopCaret();
    lc::ErrCode err = PrepareTypingUndo(change);
    if (err == lc::kNoErr) {
        // The record is prepared before its scratch story is opened. If the opening fails, the
        // prepared record is dropped and the undo string cleared, so that no undo is offered
        // without its text.
        err = OpenTypingUndoStory();
        if (err != lc::kNoErr) {
            DropTypingUndo(nullptr);
            CurrentUndo().undoString = kUndoStringNone;
        }
    }
    if (err != lc::kNoErr && created) {
        // The story made for this change goes again, with its text block.
        const std::int32_t storyId = t.selStoryId;
        // The id was saved in storageless form first because the story has to be closed before it
        // can be tidied away; only then is the selection set to none.
        lc::IgnoreCode(CloseSelectionStory(), "the story is removed next");
        lc::IgnoreCode(TidyStoryAfterEdit(storyId, true), "nothing was typed into it");
        t.selStoryId = -1;
    }
    return err;
}

lc::ErrCode DeleteTextRange(TextEditChange* change, std::uint32_t position, std::uint32_t length)
{
    TextEditState& t = TextEdit();
    StoryStorage* story = t.selStory;
    if (story == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (length == 0)
        return lc::kNoErr;
    // Done while the characters still exist: text typed over a selection takes the attributes the
    // selection began with. A failure only means that the earlier attributes stay.
    lc::IgnoreCode(LoadTypeSpecsAt(position, length), "typing keeps the attributes it had");
    const auto pos = static_cast<std::int32_t>(position);
    // Text that existed before the typing goes into the undo story: what lies before the
    // typed range to its front, what lies after it (Delete at the typed end) to its end.
    std::uint32_t front = 0, back = 0;
    StoryStorage* undo = change->undoCapture ? t.undoStory : nullptr;
    if (undo != nullptr) {
        // With nothing typed yet, the typed range is taken as empty at the end of the deletion, so
        // front becomes the whole length and back stays 0.
        if (t.undoTypedStart == kNoTypedPos)
            t.undoTypedStart = position + length;
        if (t.undoTypedStart > position)
            front = std::min(t.undoTypedStart - position, length);
        // Characters inside the typed range are saved nowhere, since undo would remove them
        // anyway. With 10 to 15 typed and 8 to 17 deleted, front is 2 (8 and 9), after is 15 and
        // back is 2 (15 and 16).
        const std::uint32_t after =
            t.undoTypedEnd == kNoTypedPos ? position + length : std::max(t.undoTypedEnd, position);
        if (position + length > after)
            back = position + length - after;
        // Going in at the front keeps the reading order over repeated Backspaces: deleting "c" and
        // then "b" leaves "bc" in the undo story.
        if (front != 0)
            if (lc::ErrCode err = CopyStoryText(story, undo, pos, static_cast<std::int32_t>(front), 0);
                err != lc::kNoErr)
                return err;
        if (back != 0)
            if (lc::ErrCode err = CopyStoryText(story, undo, static_cast<std::int32_t>(after),
                                                static_cast<std::int32_t>(back), -2);
                err != lc::kNoErr) {
                lc::IgnoreCode(DeleteStoryText(undo, 0, front), "the undo story as it was");
                return err;
            }
        TypingUndo().appendedCount += back;
    } else if (HasMarkerRuns(story)) {
        // Without a capturing undo no copy keeps the markers, so the range is given to the link
        // services while its characters still stand in the story.
        const HyperlinkServices* links = nullptr;
        if (GetServices(&links) == lc::kNoErr)
            links->deleteRangeHyperlinks(CurrentPub().store, t.selStoryId, position,
                                         position + length);
    }
    // Takes the copies out of the undo story again when the deletion itself fails; otherwise undo
    // would bring back text that never left. appendedCount has to fall along with the characters
    // at the end.
    auto giveBack = [&] {
        if (undo == nullptr)
            return;
        if (back != 0) {
            lc::IgnoreCode(DeleteStoryText(undo, static_cast<std::int32_t>(
                                                     StoryCharCount(undo) - back), back),
                           "the undo story as it was");
            TypingUndo().appendedCount -= back;
        }
        if (front != 0)
            lc::IgnoreCode(DeleteStoryText(undo, 0, front), "the undo story as it was");
    };
    SendEvent(kEventBeforeTextDelete);
    // The composed counts go first, while the characters still stand where they counted them.
    if (lc::ErrCode err = ShrinkRunsForDelete(story, pos, length); err != lc::kNoErr) {
        giveBack();
        return err;
    }
    if (lc::ErrCode err = DeleteStoryText(story, pos, length); err != lc::kNoErr) {
        // The counts were already reduced and have to match the characters, which are all still
        // there.
        lc::IgnoreCode(GrowRunsForInsert(story, pos, length), "the counts are given back");
        giveBack();
        return err;
    }
    // The cache describes bytes at positions that have just shifted, and DeleteBackward and
    // DeleteForward depend on it to find whole characters.
    ResetDbcsCache();
    change->recomposed = 0;
    change->position = position;
    change->selLength = 0;
    change->selectionIntact = 0;
    change->changeStart = std::min(change->changeStart, position);
    // A changed range reaching beyond the deletion shrinks by its length, otherwise it ends at the
    // deletion. With 10 to 20 changed, deleting 12 to 15 gives 10 to 17, and deleting 18 to 22
    // gives 10 to 18.
    change->changeEnd =
        position + length < change->changeEnd ? change->changeEnd - length : position;
    if (change->undoCapture) {
        // The typed range now ends at the deletion, and its start is pulled down when the deletion
        // reached below it, so start never lies above end.
        t.undoTypedEnd = position;
        if (t.undoTypedStart > position)
            t.undoTypedStart = position;
    }
    SendEvent(kEventTextDeleted);
    return lc::kNoErr;
}

lc::ErrCode InsertTextString(TextEditChange* change, const char* text, std::uint32_t length)
{
    TextEditState& t = TextEdit();
    if (t.selStory == nullptr || text == nullptr || length > kMaxInsertCount)
        return lc::Fail(lc::kErrRefused);
    // The selected text goes before the new text comes in, and this moves change->position; the
    // insertion position is therefore read only afterwards.
    if (lc::ErrCode err = DeleteSelected(change, SpanCaller::Typing); err != lc::kNoErr)
        return RestartUndoWhenLost(change, err);
    // An empty string still replaces the selection: the range is gone by now and nothing takes its
    // place.
    if (length == 0)
        return RestartUndoWhenLost(change, lc::kNoErr);
    auto pos = static_cast<std::int32_t>(change->position);
    // A Return at a paragraph's end may start a paragraph of the style's next style: inside
    // the text it goes in after the paragraph mark that follows, with the new specs.
    bool nextStyle = false, atEnd = false, noStyle = false;
    StyleRecord next{};
    if (length == 1 && static_cast<std::uint8_t>(text[0]) == kReturn) {
        if (lc::ErrCode err = GetNextStyleSpecs(change->position, &nextStyle, &atEnd, &noStyle,
                                                &next);
            err != lc::kNoErr)
            return RestartUndoWhenLost(change, err);
        // In the middle of the text the new mark itself belongs to the new paragraph, so the specs
        // change before the insertion. In "ab" + Return + "cd" with the caret at 2, the new mark
        // goes in at 3, and the caret moves from 2 to 3, the start of the empty new paragraph.
        if (nextStyle && !atEnd) {
            TakeNextStyle(noStyle, next);
            ++pos;
        }
    }
    if (lc::ErrCode err = InsertTextWithRuns(t.selStory, pos, static_cast<std::uint16_t>(length),
                                             text, t.typingTypeSpec, t.typingParaSpec,
                                             t.typingTabSpec, nullptr, nullptr);
        err != lc::kNoErr)
        return RestartUndoWhenLost(change, err);
    ResetDbcsCache();
    if (lc::ErrCode err = AdvanceAfterInsert(change, length, static_cast<std::uint32_t>(pos));
        err != lc::kNoErr) {
        // Characters without matching run counts must not stay, so the insertion is taken back at
        // the place it was made, which can be one beyond change->position.
        lc::IgnoreCode(DeleteStoryText(t.selStory, pos, length), "the text reads as before");
        return RestartUndoWhenLost(change, err);
    }
    // At the text end the order is reversed: the mark just inserted closes the old paragraph and
    // keeps its attributes, and only what is typed next gets the new ones.
    if (nextStyle && atEnd)
        TakeNextStyle(noStyle, next);
    SendEvent(kEventTextInserted);
    return RestartUndoWhenLost(change, lc::kNoErr);
}

lc::ErrCode InsertInlineAtChange(TextEditChange* change, const SEGMENT& object)
{
    TextEditState& t = TextEdit();
    if (t.selStory == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = DeleteSelected(change, SpanCaller::Typing); err != lc::kNoErr)
        return RestartUndoWhenLost(change, err);
    const auto pos = static_cast<std::int32_t>(change->position);
    PUBCONTEXT ctx{};
    GetPubContext(&ctx);
    if (lc::ErrCode err = InsertInlineGraphic(object, &ctx, t.selStory, pos, t.typingTypeSpec,
                                              t.typingParaSpec, t.typingTabSpec);
        err != lc::kNoErr)
        return RestartUndoWhenLost(change, err);
    ResetDbcsCache();
    // The object takes up a single character of the story, so position, run counts and typed range
    // advance by 1 just as for a typed letter.
    if (lc::ErrCode err = AdvanceAfterInsert(change, 1, static_cast<std::uint32_t>(pos));
        err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoryText(t.selStory, pos, 1), "the text reads as before");
        return RestartUndoWhenLost(change, err);
    }
    SendEvent(kEventTextInserted);
    return RestartUndoWhenLost(change, lc::kNoErr);
}

lc::ErrCode InsertInlineGraphicAtSelection(const SEGMENT* object, std::int16_t* toolState)
{
    if (!object)
        return lc::Fail(lc::kErrRefused);
    // Without a state from the caller the current tool state is used, and EndTextChange then
    // writes the new state there.
    std::int16_t* state = toolState ? toolState : &CurrentToolState();
    TextEditChange change{};
    lc::ErrCode err = BeginTextChange(&change, true, state);
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    if (err != lc::kNoErr)
        return err;
    err = InsertInlineAtChange(&change, *object);
    if (err == lc::kNoErr)
        err = RecomposeTextChange(&change, 0);
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    // Runs after a failed insertion or recomposition too, since the begin stopped the caret and
    // prepared an undo record. FirstFailure keeps the earlier code.
    err = FirstFailure(err, EndTextChange(&change, state));
    RefreshUndoItem();
    return err;
}

lc::ErrCode DeleteTextSpans(TextEditChange* change, std::uint32_t position, std::uint32_t length,
                            SpanCaller caller)
{
    TextEditState& t = TextEdit();
    if (t.selStory == nullptr)
        return lc::Fail(lc::kErrRefused);
    if (length == 0)
        return lc::kNoErr;
    const HSTORE store = CurrentPub().store;
    std::uint32_t end = position + length;
    const HyperlinkServices* links = nullptr;
    // Text without link markers, or without link services, goes in one deletion; the loop below is
    // only for ranges that cut through links.
    if (GetServices(&links) != lc::kNoErr ||
        !links->rangeHasLinkMarkers(store, t.selStoryId, position, end))
        return DeleteTextRange(change, position, length);
    // A marker standing alone goes in a step of its own, except where text comes back in.
    const bool ownStep = caller != SpanCaller::InsertStory && caller != SpanCaller::UndoTyping;
    lc::ErrCode err = lc::kNoErr;
    // Works from the back of the range to its front, so the positions of what remains stay valid.
    // For 10 to 30, a first piece at 22 deletes 22 to 30. If the next is an open one at 10, its
    // marker goes alone, end drops from 22 to 21, and 10 to 21 follows.
    while (end > position) {
        std::uint32_t piece = position;
        std::int16_t open = 0;
        err = links->deleteTextLinks(store, t.selStoryId, position, end, &piece, &open);
        if (err != lc::kNoErr)
            break;
        // A piece outside the range is taken as the whole rest. This keeps the deletion inside the
        // range and makes sure the loop ends, since a piece at or beyond end would leave nothing
        // to shorten.
        if (piece < position || piece >= end)
            piece = position;
        if (open && ownStep) {
            if (err = DeleteTextRange(change, piece, 1); err != lc::kNoErr)
                break;
            --end;
        }
        if (end > piece)
            if (err = DeleteTextRange(change, piece, end - piece); err != lc::kNoErr)
                break;
        end = piece;
    }
    if (caller == SpanCaller::Typing) {
        lc::IgnoreCode(links->rebindPublicationHyperlinks(), "the links are bound at the next save");
    } else if (err == lc::kNoErr && position < StoryCharCount(t.selStory) &&
               links->isSourceMarkerAt(store, t.selStoryId, position)) {
        // The next link's start marker stays in front of what comes at the position: the
        // change goes on after it.
        change->position = position + 1;
        // The position has moved past the marker, and the changed range must reach at least as
        // far, or its end would lie before the position.
        change->changeEnd = std::max(change->changeEnd, change->position);
    }
    return err;
}

lc::ErrCode InsertTextOfStory(TextEditChange* change, StoryStorage* source, bool undo)
{
    TextEditState& t = TextEdit();
    // The source must be another story than the selection's: copying a story into itself would
    // change the text while it is read.
    if (t.selStory == nullptr || source == nullptr || source == t.selStory)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = DeleteSelected(change, SpanCaller::InsertStory); err != lc::kNoErr)
        return RestartUndoWhenLost(change, err);
    std::uint32_t n = StoryCharCount(source);
    if (n == 0)
        return RestartUndoWhenLost(change, lc::kNoErr);
    const auto pos = static_cast<std::int32_t>(change->position);
    if (lc::ErrCode err = CopyStoryText(source, t.selStory, 0, static_cast<std::int32_t>(n), pos);
        err != lc::kNoErr)
        return RestartUndoWhenLost(change, err);
    // Text coming back from the undo is the story's own: its markers stay and get their links
    // back. Another story's text leaves its anchors and link starts behind.
    lc::ErrCode kept = lc::kNoErr;
    const HyperlinkServices* links = nullptr;
    // Link markers are settled before the run counts grow, because removing anchors and starts
    // lowers n, and the counts, the typed range and a later removal all have to use the number
    // that really stayed.
    if (!undo) {
        kept = RemoveCopiedAnchorsAndStarts(t.selStory, change->position, &n);
        // What is left of the links (the ends of links whose starts stayed behind) is dead.
        if (kept == lc::kNoErr && GetServices(&links) == lc::kNoErr)
            links->markDeadLinkMarkers(t.selStory, change->position, change->position + n);
    } else if (GetServices(&links) == lc::kNoErr)
        kept = links->restoreTextLinks(t.selStory, change->position, change->position + n);
    if (kept != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoryText(t.selStory, pos, n), "the text reads as before");
        return RestartUndoWhenLost(change, kept);
    }
    // The copied text may have held nothing but markers; there is then nothing to count, recompose
    // or announce.
    if (n == 0)
        return RestartUndoWhenLost(change, lc::kNoErr);
    ResetDbcsCache();
    if (lc::ErrCode err = AdvanceAfterInsert(change, n, change->position); err != lc::kNoErr) {
        lc::IgnoreCode(DeleteStoryText(t.selStory, pos, n), "the text reads as before");
        return RestartUndoWhenLost(change, err);
    }
    // The paragraphs the text went into take one format each again.
    std::int32_t end = static_cast<std::int32_t>(change->changeEnd);
    std::int16_t recomposed = static_cast<std::int16_t>(change->recomposed);
    lc::ParaSpec para{};
    lc::TabSpec tab{};
    lc::ErrCode err = SetParaSpecsOverRange(t.selStory, pos, pos + static_cast<std::int32_t>(n),
                                            &end, &recomposed, &para, &tab);
    // The formatting can reach beyond the inserted text, so the changed end only ever grows here.
    // Typing goes on with the paragraph and tab attributes the range ended up with. On a failure
    // the text stays in and the code is returned.
    if (err == lc::kNoErr) {
        change->changeEnd = std::max(change->changeEnd, static_cast<std::uint32_t>(end));
        change->recomposed = recomposed;
        std::memcpy(t.typingParaSpec, &para, kTypingParaSpecSize);
        std::memcpy(t.typingTabSpec, &tab, kTypingTabSpecSize);
    }
    SendEvent(kEventTextInserted);
    return RestartUndoWhenLost(change, err);
}

lc::ErrCode DeleteBackward(TextEditChange* change, std::uint32_t count)
{
    TextEditState& t = TextEdit();
    if (lc::ErrCode err = DeleteRangeFirst(change, &count); err != lc::kNoErr)
        return err;
    std::uint32_t from = change->position;
    // Counts whole characters, not bytes. With one single-byte and one double-byte character
    // before caret 3, the first press lands on the trail byte at 2 and steps on to 1, the second
    // reaches 0: two presses delete 3 bytes. The start of the story ends the loop early.
    for (std::uint32_t i = 0; i < count && from > 0; ++i) {
        --from;
        if (from > 0 &&
            GetDbcsByteKind(t.selStory, static_cast<std::int32_t>(from)) == lc::kByteTrail)
            --from;
    }
    // One deletion covers all the presses, so events are sent once. A length of 0, as when the
    // range used up the only press or the caret is at 0, changes nothing.
    return RestartUndoWhenLost(change, DeleteTextRange(change, from, change->position - from));
}

lc::ErrCode DeleteForward(TextEditChange* change, std::uint32_t count)
{
    TextEditState& t = TextEdit();
    if (lc::ErrCode err = DeleteRangeFirst(change, &count); err != lc::kNoErr)
        return err;
    // Taken after the selected range has gone, because that deletion shortens the story.
    const std::uint32_t end = StoryCharCount(t.selStory);
    std::uint32_t to = change->position;
    for (std::uint32_t i = 0; i < count && to < end; ++i) {
        // A lead byte takes its trail byte with it, so no half character is left. The limit below
        // keeps the range inside the story even when a lead byte stands last.
        if (GetDbcsByteKind(t.selStory, static_cast<std::int32_t>(to)) == lc::kByteLead)
            ++to;
        to = std::min(to + 1, end);
    }
    return RestartUndoWhenLost(change,
                               DeleteTextRange(change, change->position, to - change->position));
}

lc::ErrCode RecomposeTextChange(TextEditChange* change, std::uint16_t mode)
{
    TextEditState& t = TextEdit();
    // The ends are moved only when an edit has happened since the last recomposition; until then
    // the selection still says where it is.
    if (!change->selectionIntact)
        t.anchor.position = t.active.position = t.extAnchor.position = change->position;
    const std::uint32_t s = change->changeStart;
    // A pure deletion leaves an empty changed range, yet its line has to be composed again, so at
    // least 1 is asked for. The invalidation below is cut to the characters that exist, which
    // gives 0 at the text end.
    const std::uint32_t n = std::max<std::uint32_t>(change->changeEnd - s, 1);
    if (lc::ErrCode err = InvalStoryRange(t.selStory, static_cast<std::int32_t>(s),
                                          static_cast<std::int32_t>(
                                              std::min(n, StoryCharCount(t.selStory) - s)));
        err != lc::kNoErr)
        return err;
    // Mode 0 gives 0x0005 and mode 1 gives 0x1005. Mode 0x8000 takes 0x0004 out again, leaving
    // 0x0001.
    std::uint16_t flags = (mode & 0x0001) != 0 ? 0x1005 : 0x0005;
    if ((mode & 0x8000) != 0)
        flags = static_cast<std::uint16_t>(flags & ~0x0004);
    if (lc::ErrCode err = RecomposeAtPos(t.selStory, static_cast<std::int32_t>(s),
                                         static_cast<std::int16_t>(n), flags, 0);
        err != lc::kNoErr)
        return err;
    std::uint32_t start = 0, length = 0;
    // The change starts afresh from the selection, with an empty changed range, so the next burst
    // recomposes only what it touches itself.
    GetTextSelRange(&start, &length, nullptr);
    change->position = start;
    change->selLength = length;
    change->selectionIntact = 1;
    change->recomposed = 1;
    change->changeStart = change->changeEnd = start;
    return lc::kNoErr;
}

lc::ErrCode EndTextChange(TextEditChange* change, std::int16_t* state)
{
    TextEditState& t = TextEdit();
    // Writes the final position into all three ends, which leaves an insertion point; the unit
    // goes back to characters because the words or paragraphs once selected are gone.
    if (!change->selectionIntact) {
        t.anchor.position = t.active.position = t.extAnchor.position = change->position;
        t.selUnit = 0;
    }
    if (state)
        *state = t.anchor.position == t.active.position ? kToolTextCaret : kToolTextRange;
    lc::ErrCode err = lc::kNoErr;
    // Needed when the last edit was not followed by RecomposeTextChange, for example after a
    // failure in between; otherwise the layout is already up to date.
    if (!change->recomposed && t.selStory != nullptr)
        err = RecomposeAtPos(t.selStory, static_cast<std::int32_t>(change->changeStart),
                             static_cast<std::int16_t>(change->changeEnd - change->changeStart),
                             1, 0);
    if (change->newUndoRecord) {
        // A new record is worth keeping only if something was typed or deleted under it and the
        // undo could follow; the typed start shows the first, undoCapture the second.
        if (t.undoTypedStart != kNoTypedPos && change->undoCapture) {
            RefreshUndoItem();
        } else {
            // Nothing was typed under the record: it goes.
            DropTypingUndo(nullptr);
            CurrentUndo().undoString = kUndoStringNone;
            lc::IgnoreCode(ClearUndo(), "a clear answers kNoErr");
        }
    }
    ResetDbcsCache();
    // The caret places can be found only after the recomposition, since the lines may have moved;
    // scrolling and the caret below need them.
    if (t.selStory != nullptr)
        err = FirstFailure(err, LocateTextSelection());
    if (err == lc::kNoErr) {
        // The higher end brought into view (the begin showed the lower one).
        const TextSelEnd& higher = t.active.position > t.anchor.position ? t.active : t.anchor;
        // An end on no text block of this page cannot be shown, and that does not count as a
        // failure of the edit.
        if (lc::ErrCode scrolled = ScrollSelEndIntoView(higher); scrolled != kErrEndNotOnPage)
            err = scrolled;
    }
    // A range shows no caret, and neither does a change that ended with a failure.
    if (err == lc::kNoErr && state && *state == kToolTextCaret)
        StartCaret();
    return err;
}

void DeleteSelectedText(std::int16_t* state)
{
    if (state == nullptr)
        return;
    std::uint32_t start = 0, length = 0;
    // Read before the begin, so the deletion covers what was selected when the command was given.
    GetTextSelRange(&start, &length, nullptr);
    TextEditChange change{};
    lc::ErrCode err = BeginTextChange(&change, true, state);
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    if (err != lc::kNoErr) {
        ErrorAlert(0, kClearAlert, static_cast<std::int16_t>(err));
        return;
    }
    err = DeleteTextSpans(&change, start, length, SpanCaller::Clear);
    if (err == kStatusTypingContinues)
        err = RecomposeTextChange(&change, 0);
    err = RestartUndoWhenLost(&change, err);
    // The names are set before EndTextChange, which clears the undo string again when the record
    // turns out to hold nothing. With an insertion point nothing was deleted, so the names are
    // left alone.
    if (err == lc::kNoErr && length != 0) {
        CurrentUndo().undoString = kUndoStringDeleteText;
        TypingUndo().oppositeString = kRedoStringDeleteText;
    }
    err = FirstFailure(err, EndTextChange(&change, state));
    RefreshUndoItem();
    if (err != lc::kNoErr)
        ErrorAlert(0, kClearAlert, static_cast<std::int16_t>(err));
}

void TypeTextKey(LayoutEvent* event, std::int16_t* state)
{
    if (event == nullptr || state == nullptr || !IsTypingKind(*event))
        return;
    // The kind of quotes follows the font that typing has when the key arrives, and it is kept for
    // the whole run of the loop.
    const std::int16_t kind = lc::GetFontCodePage(
        static_cast<std::int16_t>(lc::LoadLE16(TextEdit().typingTypeSpec + 2)));
    // Byte 1421 is the high byte of the word at 1420, so its bit 3 is bit 11 of the word: 0x0800.
    const bool quotes = (CurrentPub().settings.options1420 & kPrefTypographerQuotes) != 0;
    TypeAhead().Reset();
    TextEditChange change{};
    if (lc::ErrCode err = BeginTextChange(&change, true, state); err != lc::kNoErr) {
        ErrorAlert(0, kTypingAlert, static_cast<std::int16_t>(err));
        return;
    }
    const bool clear = event->part == kClearCommand || event->part == kClearContextCommand;
    std::uint8_t key = clear ? kDelete : static_cast<std::uint8_t>(event->part & 0xFF);
    lc::ErrCode err = lc::kNoErr;
    if (event->kind == kLayoutEventImeText) {
        const std::string text = ImeText(*event);
        // The text arrives committed as a whole, so it goes in as one string without quote
        // replacement. An empty one still removes the selected range.
        err = InsertTextString(&change, text.data(), static_cast<std::uint32_t>(text.size()));
        if (err == lc::kNoErr)
            err = RecomposeTextChange(&change, 0x8000);
        // Zero keeps the loop below from running: the part of such an event is not a typed
        // character.
        key = 0;
    }
    // Each pass handles one key or one burst and leaves the character that ended it in next. The
    // layout waits until no character is at hand, so fast typing is not held up by a recomposition
    // for each key.
    while (key != 0 && err == lc::kNoErr) {
        std::uint8_t next = 0;
        if (key == kBackspace || (key == kDelete && clear)) {
            std::uint32_t count = 1;
            // Repeats of the same key are gathered into one deletion. Backspace three times and
            // then "a" gives a count of 3, and "a" stays in next for the following pass.
            while ((next = NextTypedChar()) == key)
                ++count;
            err = key == kBackspace ? DeleteBackward(&change, count)
                                    : DeleteForward(&change, count);
        } else if (key == kReturn) {
            const char mark = static_cast<char>(kReturn);
            // Fetched before the insertion so that the pass knows whether more is waiting; the
            // mark always goes in alone, because InsertTextString looks for a next style only in a
            // string of length 1.
            next = NextTypedChar();
            err = InsertTextString(&change, &mark, 1);
        } else {
            std::uint8_t buf[kTypeBurstBufferSize];
            const std::size_t n =
                CollectBurst(key, kind, quotes, TextEdit().selStory, change.position, &next, buf);
            err = InsertTextString(&change, reinterpret_cast<const char*>(buf),
                                   static_cast<std::uint32_t>(n));
        }
        if (err != lc::kNoErr)
            break;
        if (next == 0) {
            ResetDbcsCache();
            err = RecomposeTextChange(&change, 1);
            // Characters may have arrived during the recomposition; asking once more handles them
            // under the same change and undo record. The loop ends when there are none.
            if (err == lc::kNoErr)
                next = NextTypedChar();
        }
        key = next;
    }
    if (err == kStatusTypingContinues)
        err = lc::kNoErr;
    // The end runs after failures as well, so the selection, the tool state and the undo record
    // match what did go in before the alert is shown.
    err = FirstFailure(err, EndTextChange(&change, state));
    if (err != lc::kNoErr)
        ErrorAlert(0, kTypingAlert, static_cast<std::int16_t>(err));
}
