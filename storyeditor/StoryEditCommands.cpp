/*
 * Carries out text edits on a story selection as commands with Do, Undo and Redo, and keeps the
 * latest one in a command set so that it can be taken back. Submit runs a new command, or runs the
 * pending one again, and UndoPending switches it between undone and done. Commands share the set's
 * two scratch stories: text leaving the story is copied into one before it is deleted, and comes
 * back by insertion at the selection. All positions are character offsets, so the helpers place
 * the caret exactly after each step and later steps count from there. Copy and cut also fill a
 * clipboard slot and offer plain text to the system clipboard.
 */
#include "storyeditor/StoryEditCommands.h"

#include "edit/TextUndo.h"
#include "edit/clipboard/CopyPaste.h"
#include "edit/clipboard/EditOps.h"
#include "edit/clipboard/SystemClipboard.h"
#include "edit/clipboard/TextClip.h"
#include "platform/win/Clipboard.h"
#include "platform/win/GlobalMemory.h"
#include "platform/store/Store.h"
#include "store/PageRecords.h"
#include "store/PubContext.h"
#include "store/StoreLists.h"
#include "store/StyleRecord.h"
#include "store/services/HyperlinkServices.h"
#include "text/AttrRuns.h"
#include "text/OpenStoryList.h"
#include "text/ScratchStory.h"
#include "text/Story.h"
#include "text/StoryObject.h"
#include "text/StoryTextBuffer.h"
#include "text/StyleCommands.h"
#include "text/Styles.h"
#include "text/TextSpecs.h"
#include "text/TextRange.h"
#include "text/TextScanners.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Null means the hyperlink services are not to be had; callers then treat the text as having no
// links.
const HyperlinkServices* Links()
{
    const HyperlinkServices* links = nullptr;
    return GetServices(&links) == lc::kNoErr ? links : nullptr;
}

// The holder of `slot`, made when missing; null when it cannot be.
ScratchStory* Holder(std::unique_ptr<ScratchStory>* slot)
{
    // A holder that has run into an error is not used again: it is dropped with whatever text it
    // kept, and a fresh one takes its place.
    if (*slot && (*slot)->Error() == lc::kNoErr)
        return slot->get();
    slot->reset();
    PUBCONTEXT ctx{};
    if (ScratchPubContext(&ctx) != lc::kNoErr || MakeStoryHolder(&ctx, slot) != lc::kNoErr)
        return nullptr;
    return slot->get();
}

void DropHolder(std::unique_ptr<ScratchStory>* slot)
{
    if (!*slot)
        return;
    // The id is read while the holder still exists; its story is deleted from the scratch store
    // only after the holder has let go of it.
    const std::int32_t id = (*slot)->StoryId();
    slot->reset();
    PUBCONTEXT ctx{};
    if (ScratchPubContext(&ctx) == lc::kNoErr)
        lc::IgnoreCode(DeleteStory(&ctx, id), "a story the scratch store keeps harms nothing");
}

// Copies [start, end) of the selection's story to the holder's start or end.
lc::ErrCode KeepText(ScratchStory* holder, TextSelection* selection, std::uint32_t start,
                     std::uint32_t end, bool atEnd)
{
    Story* story = selection->RangeStory();
    // A missing holder or story fails even for an empty range, because this test comes before the
    // one on the offsets.
    if (!holder || !story || !story->Storage())
        return lc::Fail(kErrScratchCopyIn);
    // Nothing to keep counts as success, so callers need not test for a bare caret first.
    if (end <= start)
        return lc::kNoErr;
    return holder->CopyIn(story->Storage(), static_cast<std::int32_t>(start),
                          static_cast<std::int32_t>(end), atEnd);
}

void NotifyRange(TextSelection* selection, std::uint32_t start, std::uint32_t end)
{
    // The notification takes a start and a length, not two offsets: [5, 9) is sent as 5 and 4. An
    // empty range sends nothing.
    if (Story* story = selection->RangeStory(); story && end > start)
        NotifyRangeFormat(story, start, end - start, 0);
}

// The plain text of [start, end) as the system clipboard holds it: paragraph marks and line
// breaks end lines with CR LF, tabs stay, the other control characters (markers) go; NUL-ended.
std::string PlainTextOf(Story* story, std::uint32_t start, std::uint32_t end)
{
    // For example, "a", a paragraph mark, a tab and "b" come out as "a", CR LF, the tab and "b".
    // Each mark or line break writes its own CR LF, so the result can be longer than the range.
    std::string text;
    StoryCharReader reader(story->TextBuffer());
    for (std::uint32_t at = start; at < end; ++at) {
        const std::uint8_t c = reader.Byte(at);
        if (c == '\r' || c == '\n')
            text += "\r\n";
        else if (c == '\t' || c >= 32)
            text += static_cast<char>(c);
    }
    return text;
}

// After a copy into the slot: the system clipboard promises the slot, as the layout's copy
// does, and holds the copied text as plain text for other programs.
lc::ErrCode OfferOnSystemClipboard(Story* story, std::uint32_t start, std::uint32_t end)
{
    // The slot is announced before the plain text is prepared, so a failure further down affects
    // only the text meant for other programs.
    if (lc::ErrCode err = AnnounceClipboardSlot(); err != lc::kNoErr)
        return err;
    const HWND owner = lc::win::GetClipboardOwner();
    if (owner == 0 || !lc::win::OpenClipboard(owner))
        return lc::kNoErr;   // the internal clipboard only
    const std::string text = PlainTextOf(story, start, end);
    lc::ErrCode err = lc::kNoErr;
    // SetClipboardData needs a movable memory block. The extra byte holds the ending NUL, by which
    // readers of CF_TEXT find the end of the text.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    void* at = block ? GlobalLock(block) : nullptr;
    if (!at) {
        err = lc::Fail(block ? lc::kErrLockFailed : lc::kErrNoMemory);
    } else {
        std::memcpy(at, text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        // Once this call succeeds the system owns the block, and it must be neither freed nor
        // written to here.
        if (!lc::win::SetClipboardData(lc::win::CF_TEXT, block))
            err = lc::Fail(kErrStoryEdCopyFailed);
    }
    // The block is still ours only when locking it or handing it over failed; without this it
    // would leak.
    if (err != lc::kNoErr && block)
        GlobalFree(block);
    // Reached after success and after each failure past the opening. A clipboard left open would
    // keep other programs from using it.
    lc::win::CloseClipboard();
    return err;
}

// The selection's text into the next clipboard slot, which becomes current.
lc::ErrCode CopySelectionToSlot(TextSelection* selection)
{
    // Every failure up to the filled slot is reported with the one copy error, whatever code the
    // inner call gave.
    if (EnsureClipboardSlots() != lc::kNoErr || CheckEditOp(kEditOpCopy) != lc::kNoErr)
        return lc::Fail(kErrStoryEdCopyFailed);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    // An empty selection succeeds without taking a slot, so the clipboard keeps what it has. The
    // cut and copy commands refuse an empty selection before they get here.
    if (end <= start)
        return lc::kNoErr;
    PUBCONTEXT* slot = GetClipboardSlot();
    // The slot is emptied before the copy so that stories from an earlier copy do not stay beside
    // the new text.
    if (!slot || ClearClipboardSlot(slot) != lc::kNoErr) {
        static_cast<void>(GetClipboardSlot());
        return lc::Fail(kErrStoryEdCopyFailed);
    }
    Story* story = selection->RangeStory();
    const lc::ErrCode err = story && story->Storage()
                                ? CopyStoryRangeIntoSlot(story->Storage(), start, end, slot)
                                : lc::Fail(kErrScratchCopyIn);
    if (err != lc::kNoErr) {
        static_cast<void>(GetClipboardSlot());
        FinishEditOp(kEditOpCopy, kErrStoryEdCopyFailed);
        return lc::Fail(kErrStoryEdCopyFailed);
    }
    FinishEditOp(kEditOpCopy, lc::kNoErr);
    // By now the slot holds the text and the operation is finished, so trouble with the system
    // clipboard does not turn the copy into a failure.
    lc::IgnoreCode(OfferOnSystemClipboard(selection->RangeStory(), start, end),
                   "the copy stays on the internal clipboard");
    return lc::kNoErr;
}

// The current slot's stories inserted at the selection (which is replaced); *count the
// characters inserted. The text removed goes to `removed` first when given.
lc::ErrCode PasteSlotAtSelection(TextSelection* selection, ScratchStory* removed,
                                 std::uint32_t* count)
{
    *count = 0;
    PUBCONTEXT* slot = CurrentClipboardSlot();
    // The slot is checked and its stories listed before the selection is touched; a slot with
    // nothing to paste leaves the story as it was.
    if (!SlotHoldsText(slot))
        return lc::Fail(kErrStoryEdPasteFailed);
    const std::vector<std::int32_t> ids = SlotStories(slot);
    if (ids.empty())
        return lc::Fail(kErrStoryEdPasteFailed);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    // The selected text is kept first and deleted second, since after the deletion there is
    // nothing left to copy. The deletion leaves the caret at start, where the first story goes in.
    if (end > start) {
        if (removed)
            if (lc::ErrCode err = KeepText(removed, selection, start, end, true); err != lc::kNoErr)
                return err;
        if (lc::ErrCode err = DeleteStoryTextRange(selection, start, end); err != lc::kNoErr)
            return err;
    }
    // Each insertion leaves the caret behind its text, so the stories follow one another in slot
    // order. Two stories of 4 and 6 characters give a count of 10.
    for (const std::int32_t id : ids) {
        std::unique_ptr<ScratchStory> story;
        if (ScratchStory::Create(slot, id, true, &story) != lc::kNoErr)
            return lc::Fail(kErrStoryEdSlotUnreadable);
        std::uint32_t inserted = 0;
        if (lc::ErrCode err = InsertHolderAtSelection(selection, story.get(), &inserted);
            err != lc::kNoErr) {
            // What was taken out goes back.
            std::uint32_t back = 0;
            // With *count still 0 no earlier story stands in front of the caret, so the removed
            // text can go back to its old place.
            if (removed && *count == 0)
                lc::IgnoreCode(InsertHolderAtSelection(selection, removed, &back),
                               "the paste's own failure is the answer");
            return err;
        }
        *count += inserted;
    }
    return lc::kNoErr;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

void StorySelectionOffsets(TextSelection* selection, std::uint32_t* start, std::uint32_t* end)
{
    // The range is brought up to date before its two ends are read as offsets.
    selection->UpdateRange();
    *start = TextPosOffset(selection->Start());
    *end = TextPosOffset(selection->End());
}

// An end at or before start gives a caret at start. This is how the other functions put the caret
// at an exact place after an edit.
void SelectStoryOffsets(TextSelection* selection, std::uint32_t start, std::uint32_t end)
{
    TextPos at{};
    // The new position is made from the selection's own start and only its offset is changed, so
    // it stays in the same story. For 5 and 9 the selection collapses to 5 and is then extended by
    // 4.
    CopyTextPosBias(&at, selection->Start(), 1);
    SetTextPosOffset(&at, start);
    selection->CollapseTo(&at);
    // The temporary position is released once the selection has been moved to it.
    ReleaseTextPos(&at);
    if (end > start)
        selection->ExtendBy(static_cast<std::int32_t>(end - start));
}

// Deletes [start, end) together with its hyperlinks and leaves the caret at start. Callers count
// on that caret, as they insert the replacement text there without setting the selection again.
lc::ErrCode DeleteStoryTextRange(TextSelection* selection, std::uint32_t start, std::uint32_t end)
{
    Story* story = selection->RangeStory();
    if (!story)
        return lc::Fail(lc::kErrRefused);
    // The end is cut to the story's length, so a range reaching past the text deletes only what is
    // there. With 10 characters, the range 12 to 15 deletes nothing and puts the caret at 10.
    end = std::min(end, story->Length());
    if (end <= start) {
        SelectStoryOffsets(selection, std::min(start, story->Length()), std::min(start, story->Length()));
        return lc::kNoErr;
    }
    const HSTORE store = story->Ref()->Publication().store;
    const std::int32_t id = story->Ref()->StoryId();
    const HyperlinkServices* links = Links();
    if (links) {
        links->deleteRangeHyperlinks(store, id, start, end);
        // The pieces between link markers go from the end back, each after its links.
        while (end > start && links->rangeHasLinkMarkers(store, id, start, end)) {
            std::uint32_t piece = start;
            std::int16_t open = 0;
            // Links go before their text, one piece at a time. If the range is 10 to 30 and piece
            // comes back as 18, [18, 30) is deleted and the loop goes on with [10, 18). Working
            // from the back leaves the offsets in front unchanged.
            if (lc::ErrCode err = links->deleteTextLinks(store, id, start, end, &piece, &open);
                err != lc::kNoErr)
                return err;
            // Keeps the piece inside the range, so that text outside the requested offsets is
            // never selected for deletion.
            piece = std::clamp(piece, start, end);
            SelectStoryOffsets(selection, piece, end);
            if (lc::ErrCode err = selection->DeleteRangeText(0); err != lc::kNoErr)
                return err;
            end = piece;
        }
    }
    // What is left holds no link markers, or there are no link services to ask. In the second case
    // the whole range goes in one deletion.
    if (end > start) {
        SelectStoryOffsets(selection, start, end);
        if (lc::ErrCode err = selection->DeleteRangeText(0); err != lc::kNoErr)
            return err;
    }
    SelectStoryOffsets(selection, start, start);
    return lc::kNoErr;
}

// Replaces the selection with the holder's text and leaves the caret behind it. *count stays 0
// unless text went in, so after a failure callers do not count characters that are not there.
lc::ErrCode InsertHolderAtSelection(TextSelection* selection, ScratchStory* holder,
                                    std::uint32_t* count)
{
    *count = 0;
    if (!holder)
        return lc::Fail(kErrScratchCopyOut);
    const std::uint32_t length = holder->Length();
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    // Inserting an empty holder over selected text amounts to deleting that text. At a bare caret
    // it does nothing and succeeds, which is the usual case when undoing an edit that replaced
    // nothing.
    if (length == 0) {
        if (end > start)
            return DeleteStoryTextRange(selection, start, end);
        return lc::kNoErr;
    }
    if (lc::ErrCode err = selection->PasteIntoRange(holder); err != lc::kNoErr)
        return err;
    // Counted from the start of the old selection, since the pasted text replaces it: 3 characters
    // over [4, 9) put the caret at 7.
    SelectStoryOffsets(selection, start + length, start + length);
    *count = length;
    return lc::kNoErr;
}

// Turns each kind of line end, CR LF, CR or LF, into a single paragraph mark: "a", CR LF, "b", LF,
// "c" becomes "a", CR, "b", CR, "c". Control characters other than tabs are dropped. Reading stops
// at size or at the first NUL, and null bytes give an empty string.
std::string StoryTextOfPlainText(const char* bytes, std::size_t size)
{
    std::string out;
    if (!bytes)
        return out;
    // Each input byte yields at most one character, so size is enough room for the whole result.
    out.reserve(size);
    for (std::size_t i = 0; i < size && bytes[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r') {
            out += '\r';
            // The LF of a CR LF pair is skipped here; otherwise the next turn would make a second
            // paragraph mark of it. The bound keeps a CR in the last byte from reading past the
            // block.
            if (i + 1 < size && bytes[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += '\r';
        } else if (c == '\t' || c >= 32) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

// Text another program put on the system clipboard: it is not ours, and it holds plain text.
bool ForeignTextWaiting()
{
    return lc::win::GetClipboardOwner() == 0 &&
           lc::win::IsClipboardFormatAvailable(lc::win::CF_TEXT);
}

// That text as story characters ("" when it cannot be read).
std::string ReadForeignText()
{
    // The clipboard is opened without a window, as it is only read here.
    if (!lc::win::OpenClipboard(0))
        return {};
    std::string text;
    if (const HGLOBAL block = lc::win::GetClipboardData(lc::win::CF_TEXT)) {
        if (const void* at = GlobalLock(block)) {
            // GlobalSize gives the size of the block, which may be larger than the text; the
            // conversion stops at the NUL. The block belongs to the clipboard, so it is unlocked
            // but not freed.
            text = StoryTextOfPlainText(static_cast<const char*>(at), GlobalSize(block));
            GlobalUnlock(block);
        }
    }
    lc::win::CloseClipboard();
    return text;
}

// The foreign text replaces the selection (what it held kept in `removed`); *count the
// characters inserted.
lc::ErrCode PasteForeignText(TextSelection* selection, ScratchStory* removed,
                             std::uint32_t* count)
{
    *count = 0;
    // The clipboard is read before the selection is touched, so text that cannot be read, or that
    // has no usable characters, leaves the story unchanged.
    const std::string text = ReadForeignText();
    if (text.empty())
        return lc::Fail(kErrStoryEdPasteFailed);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(selection, &start, &end);
    if (end > start) {
        if (lc::ErrCode err = KeepText(removed, selection, start, end, true); err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = DeleteStoryTextRange(selection, start, end); err != lc::kNoErr)
            return err;
    }
    if (lc::ErrCode err = selection->InsertRangeText(text.data(), static_cast<std::uint32_t>(text.size()),
                                                     0, false, nullptr);
        err != lc::kNoErr) {
        std::uint32_t back = 0;
        // The caret is still where the old text was removed, so the kept text returns to that
        // place. The code of the failed insertion is what the caller gets.
        lc::IgnoreCode(InsertHolderAtSelection(selection, removed, &back),
                       "the paste's own failure is the answer");
        return err;
    }
    *count = static_cast<std::uint32_t>(text.size());
    // The caret must end right behind the new text: the paste command's Undo finds the pasted
    // range by counting back from it.
    SelectStoryOffsets(selection, start + *count, start + *count);
    return lc::kNoErr;
}

}  // namespace

bool StoryEdCanPaste()
{
    // Foreign text is enough by itself; the current slot is looked at only when there is none.
    if (ForeignTextWaiting())
        return true;
    return SlotHasTextToPaste(CurrentClipboardSlot());
}

// ---- the set -------------------------------------------------------------------------------

StoryEditCommandSet::StoryEditCommandSet() = default;

StoryEditCommandSet::~StoryEditCommandSet()
{
    // The pending command goes before the holders it works on. ReleaseHolders then deletes their
    // stories from the scratch store as well.
    m_pending.reset();
    ReleaseHolders();
}

// The one shared set, made on the first call and kept until the program ends.
StoryEditCommandSet& StoryEdCommands()
{
    static StoryEditCommandSet set;
    return set;
}

// Both holders are made on first use and made again after an error, so callers must allow for
// null. They are shared by successive commands, and a command clears old text out before it keeps
// its own.
ScratchStory* StoryEditCommandSet::Removed() { return Holder(&m_removed); }
ScratchStory* StoryEditCommandSet::Added() { return Holder(&m_added); }

void StoryEditCommandSet::ReleaseHolders()
{
    DropHolder(&m_removed);
    DropHolder(&m_added);
}

// A new command replaces the pending one. A null command runs the pending one's Do again, which is
// how a run of typing or deleting grows within one undo step. With nothing pending, null does
// nothing and succeeds.
lc::ErrCode StoryEditCommandSet::Submit(std::unique_ptr<StoryEditCommand> command, std::int32_t kind)
{
    if (command) {
        // Forget resets the kind, so the new kind has to be stored after it.
        Forget(false);
        m_pending = std::move(command);
        m_pendingKind = kind;
    }
    if (!m_pending)
        return lc::kNoErr;
    const lc::ErrCode err = m_pending->Do();
    // A command that failed, or whose result cannot be taken back, is not kept, so there is
    // nothing for UndoPending to run on it. Forget also clears the label that Do may have set.
    if (err != lc::kNoErr || m_pending->FinalAfterDo())
        Forget(false);
    return err;
}

StoryEditCommand* StoryEditCommandSet::PendingFor(TextSelection* selection)
{
    // A pending command's offsets belong to its own selection, so it is dropped as soon as another
    // selection asks.
    if (m_pending && m_pending->Selection() != selection)
        Forget(false);
    return m_pending.get();
}

lc::ErrCode StoryEditCommandSet::UndoPending()
{
    if (!m_pending)
        return lc::kNoErr;
    // The command's own state decides the direction, so calling this again and again alternates
    // between Undo and Redo.
    const lc::ErrCode err = m_pending->Undone() ? m_pending->Redo() : m_pending->Undo();
    // A run of typing or deleting does not continue across an Undo.
    m_pendingKind = kEditKindOther;
    // After a failure halfway the command's offsets may no longer match the story, so it is not
    // offered again.
    if (err != lc::kNoErr)
        Forget(false);
    return err;
}

// With keep set, only the run ends: the command and its label stay, so it can still be undone.
// Otherwise both go.
void StoryEditCommandSet::Forget(bool keep)
{
    m_pendingKind = kEditKindOther;
    if (keep)
        return;
    m_label = kLabelNothing;
    m_pending.reset();
}

// ---- typing --------------------------------------------------------------------------------

namespace {

// A paragraph mark typed at the end of a paragraph (at `mark`, the new paragraph after it)
// gives the new paragraph its style's next style: another style, or none when the style
// says so. *applied whether a style went on the text (the typing attributes are then done).
lc::ErrCode ApplyNextStyle(TextSelection* selection, std::uint32_t mark, bool* applied)
{
    *applied = false;
    Story* story = selection->RangeStory();
    lc::ParaSpec para{};
    lc::ParaSpec mask{};
    // The style is read from the mark's own character, which belongs to the paragraph that was
    // just ended.
    if (lc::ErrCode err = GetRangeParaSpec(story->Storage(), static_cast<std::int32_t>(mark),
                                           static_cast<std::int32_t>(mark + 1), &para, &mask);
        err != lc::kNoErr)
        return err;
    const std::int32_t key = para.styleKey;
    if (key == kNoStyleKey)
        return lc::kNoErr;
    HSTORELIST styles = 0;
    if (OpenStoreList(CurrentPub().store, CurrentPub().settings.styleListId, 0, &styles) !=
        lc::kNoErr)
        return lc::Fail(kErrStoryEdStyleUnreadable);
    NextStyleKind kind = NextStyleKind::Same;
    StyleRecord nextRecord{};
    const lc::ErrCode read = LookUpNextStyle(styles, key, &kind, &nextRecord);
    // The list is closed before the result of the lookup is tested, so it is closed on the failure
    // path too.
    lc::IgnoreCode(CloseStoreList(&styles), "opened read-only");
    if (read != lc::kNoErr)
        return lc::Fail(kErrStoryEdStyleUnreadable);
    if (kind == NextStyleKind::Same)
        return lc::kNoErr;
    const std::int32_t nextKey = nextRecord.key;   // a copy: the record is packed
    const std::int32_t next = kind == NextStyleKind::None ? kNoStyleKey : nextKey;
    // The new paragraph is the text after the mark up to its own mark; at the story's end
    // there is none, and the style goes to the typing attributes the next characters take.
    const std::uint32_t length = story->Length();
    const std::uint32_t end = std::min(mark + 2, length);
    // With the mark at 9 in a story of 20 characters this selects [10, 11). If the mark is the
    // last character, of a story of 10, both offsets are 10 and only a caret is set.
    SelectStoryOffsets(selection, mark + 1, end);
    const lc::ErrCode err = ApplyStyleToRange(0, next, true, true);
    // The caret goes back to the start of the new paragraph whether or not the style could be
    // applied, since the user goes on typing there.
    SelectStoryOffsets(selection, mark + 1, mark + 1);
    *applied = err == lc::kNoErr && end > mark + 1;
    return err;
}

}  // namespace

// Inserts one burst of typed characters. The first burst of a run keeps the text it replaces;
// later bursts that start where the last one ended only lengthen the typed range, so one Undo
// takes back the whole run.
lc::ErrCode StoryTypingCommand::Do()
{
    const char* text = m_set->TypedText();
    const std::uint16_t count = m_set->TypedCount();
    if (!text || count == 0)
        return lc::kNoErr;
    Story* story = m_selection->RangeStory();
    if (!story)
        return lc::Fail(lc::kErrRefused);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    if (end > start && text[0] != '\r') {
        // A selection ending with a paragraph mark keeps the mark.
        StoryCharReader reader(story->TextBuffer());
        // With "abc" and its mark selected as [0, 4), typing "x" replaces only [0, 3) and the
        // paragraphs stay apart. A typed paragraph mark skips this step and replaces the selected
        // mark as well.
        if (reader.Byte(end - 1) == '\r')
            --end;
    }
    // Typing over link markers deletes their links with the text; the typing cannot be taken
    // back then (the markers would come back without their links).
    if (end > start) {
        const HyperlinkServices* links = Links();
        m_finalAfterDo = links && links->rangeHasLinkMarkers(story->Ref()->Publication().store,
                                                             story->Ref()->StoryId(), start, end);
    }
    if (m_first) {
        ScratchStory* removed = m_set->Removed();
        ScratchStory* added = m_set->Added();
        // Both holders must be there and empty before anything is changed, or the run could not be
        // undone later.
        if (!removed || !added || removed->Clear() != lc::kNoErr || added->Clear() != lc::kNoErr)
            return lc::Fail(kErrScratchCreate);
        if (lc::ErrCode err = KeepText(removed, m_selection, start, end, true); err != lc::kNoErr)
            return err;
        m_typedStart = m_typedEnd = start;
    }
    // A paragraph mark typed where a paragraph ends starts a new paragraph.
    const bool newParagraph = count == 1 && text[0] == '\r' && start > 0 &&
                              (end >= story->Length() ||
                               StoryCharReader(story->TextBuffer()).Byte(end) == '\r');
    // The new-paragraph test above reads the character at the old end, so it has to come before
    // this deletion, which moves the text behind it.
    if (end > start)
        if (lc::ErrCode err = DeleteStoryTextRange(m_selection, start, end); err != lc::kNoErr)
            return err;
    // A run that continues where the caret left the last burst extends the typed range;
    // anywhere else the range starts again at the caret.
    if (!m_first && start != m_typedEnd)
        m_typedStart = m_typedEnd = start;
    SelectStoryOffsets(m_selection, start, start);
    // With typing attributes the new characters take them and the paragraph and tabs of
    // the caret (a block laid out as a story's end format).
    const std::uint8_t* spec = GetStoryEdTypingSpec();
    std::uint8_t format[kEndFormatSize] = {};
    if (spec) {
        std::memcpy(format + kEndFormatTypeAt, spec, kTypeSpecSize);
        // The paragraph and tab settings are read at the caret set just above, which is why that
        // selection comes first.
        if (m_selection->GetRangeSpec(kSpecPara, format + kEndFormatParaAt) != lc::kNoErr ||
            m_selection->GetRangeSpec(kSpecTab, format + kEndFormatTabAt) != lc::kNoErr) {
            // A typing spec that was obtained stays locked until it is released; each way out from
            // here on must either unlock it or drop it.
            UnlockStoryEdTypingSpec();
            return lc::Fail(kErrRangeSpec);
        }
    }
    const lc::ErrCode err =
        m_selection->InsertRangeText(text, count, 0, false, spec ? format : nullptr);
    if (err != lc::kNoErr) {
        if (spec)
            UnlockStoryEdTypingSpec();
        return err;
    }
    // The typed characters took the typing attributes; the ones after them follow the text.
    if (spec)
        DropStoryEdTypingSpec();
    SelectStoryOffsets(m_selection, start + count, start + count);
    // After 3 characters typed at 10 this is 13. The next burst extends the run if it starts at
    // 13, and begins a new range anywhere else.
    m_typedEnd = start + count;
    m_first = false;
    m_undone = false;
    m_set->SetLabel(kLabelTypingUndo);
    if (newParagraph) {
        bool styled = false;
        // The burst was a single paragraph mark, so start is the offset of the mark itself.
        if (lc::ErrCode styleErr = ApplyNextStyle(m_selection, start, &styled);
            styleErr != lc::kNoErr)
            return styleErr;
        // The new paragraph's text now carries the style itself. At the end of the story no text
        // was styled, and the typing attributes stay because the next characters must take the
        // style from them.
        if (styled)
            DropStoryEdTypingSpec();
    }
    return lc::kNoErr;
}

// Keeps the whole range and then lets m_change rewrite it. The change reports where its text now
// ends, and Undo depends on that: if [5, 8) grows to 5 characters, m_changedEnd is 10, and Undo
// deletes [5, 10) and puts the 3 kept ones back.
lc::ErrCode StoryRangeChangeCommand::Do()
{
    ScratchStory* removed = m_set->Removed();
    if (!removed || removed->Clear() != lc::kNoErr)
        return lc::Fail(kErrScratchCreate);
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    if (lc::ErrCode err = KeepText(removed, m_selection, start, end, true); err != lc::kNoErr)
        return err;
    m_start = start;
    // Set beforehand, so a change that keeps the length may leave the end alone.
    m_changedEnd = end;
    if (lc::ErrCode err = m_change(m_selection, start, end, &m_changedEnd); err != lc::kNoErr)
        return err;
    m_undone = false;
    m_set->SetLabel(kLabelTypingUndo);
    return lc::kNoErr;
}

lc::ErrCode StoryRangeChangeCommand::Undo()
{
    ScratchStory* removed = m_set->Removed();
    if (!removed)
        return lc::Fail(kErrScratchCreate);
    if (lc::ErrCode err = DeleteStoryTextRange(m_selection, m_start, m_changedEnd);
        err != lc::kNoErr)
        return err;
    std::uint32_t back = 0;
    if (lc::ErrCode err = InsertHolderAtSelection(m_selection, removed, &back); err != lc::kNoErr)
        return err;
    // The restored text is selected, which gives the selection the range it had before the change.
    SelectStoryOffsets(m_selection, m_start, m_start + back);
    NotifyRange(m_selection, m_start, m_start + back);
    m_undone = true;
    m_set->SetLabel(kLabelTypingRedo);
    return lc::kNoErr;
}

// Swaps the typed text for what it replaced. The typed text is collected only now, in one copy of
// the whole range, so the bursts need not record it one by one.
lc::ErrCode StoryTypingCommand::Undo()
{
    ScratchStory* added = m_set->Added();
    ScratchStory* removed = m_set->Removed();
    if (!added || !removed || added->Clear() != lc::kNoErr)
        return lc::Fail(kErrScratchCreate);
    if (lc::ErrCode err = KeepText(added, m_selection, m_typedStart, m_typedEnd, true);
        err != lc::kNoErr)
        return err;
    // The deletion leaves the caret at m_typedStart, which is where the kept text is inserted
    // next.
    if (lc::ErrCode err = DeleteStoryTextRange(m_selection, m_typedStart, m_typedEnd);
        err != lc::kNoErr)
        return err;
    std::uint32_t back = 0;
    if (lc::ErrCode err = InsertHolderAtSelection(m_selection, removed, &back); err != lc::kNoErr)
        return err;
    // The restored text selected, as it was before the typing replaced it.
    SelectStoryOffsets(m_selection, m_typedStart, m_typedStart + back);
    NotifyRange(m_selection, m_typedStart, m_typedStart + back);
    // The range now covers the restored text, so that Redo knows what to replace. Five characters
    // typed over two at 10 make it [10, 15), then [10, 12) after Undo, and [10, 15) again after
    // Redo.
    m_typedEnd = m_typedStart + back;
    // Typing after an Undo starts over: the next Do clears the holders and keeps the text it
    // replaces.
    m_first = true;
    m_undone = true;
    m_set->SetLabel(kLabelTypingRedo);
    return lc::kNoErr;
}

// The mirror of Undo: the restored text goes back into the removed holder and the typed text comes
// out of the added one. Only the removed holder is cleared, since the other supplies the text.
lc::ErrCode StoryTypingCommand::Redo()
{
    ScratchStory* added = m_set->Added();
    ScratchStory* removed = m_set->Removed();
    if (!added || !removed || removed->Clear() != lc::kNoErr)
        return lc::Fail(kErrScratchCreate);
    if (lc::ErrCode err = KeepText(removed, m_selection, m_typedStart, m_typedEnd, true);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = DeleteStoryTextRange(m_selection, m_typedStart, m_typedEnd);
        err != lc::kNoErr)
        return err;
    std::uint32_t inserted = 0;
    if (lc::ErrCode err = InsertHolderAtSelection(m_selection, added, &inserted); err != lc::kNoErr)
        return err;
    m_typedEnd = m_typedStart + inserted;
    // The removed holder is filled again, so a further burst must not clear it as a first one
    // would.
    m_first = false;
    m_undone = false;
    m_set->SetLabel(kLabelTypingUndo);
    return lc::kNoErr;
}

// ---- deleting ------------------------------------------------------------------------------

StoryDeleteCommand::StoryDeleteCommand(StoryEditCommandSet* set, TextSelection* selection)
    : StoryEditCommand(set, selection)
{
    // Cleared here and not in Do, because Do runs once for each piece of a run and adds to what
    // the holder already has.
    if (ScratchStory* removed = set->Removed())
        lc::IgnoreCode(removed->Clear(), "Do reports a holder that cannot be written");
}

lc::ErrCode StoryDeleteCommand::Do()
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    if (end <= start)
        return lc::kNoErr;
    // A run of Backspaces puts each piece in front of the ones before, so that the removed
    // text reads in order.
    ScratchStory* removed = m_set->Removed();
    // Backspacing "c" and then "b" from "abc" puts "b" in front of "c", and the holder reads "bc".
    // Deleting forward adds each piece at the end, which already gives reading order.
    if (lc::ErrCode err =
            KeepText(removed, m_selection, start, end, m_set->DeleteDirection() != kDeleteBackward);
        err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = DeleteStoryTextRange(m_selection, start, end); err != lc::kNoErr)
        return err;
    m_undone = false;
    m_set->SetLabel(kLabelTypingUndo);
    return lc::kNoErr;
}

lc::ErrCode StoryDeleteCommand::Undo()
{
    ScratchStory* removed = m_set->Removed();
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    std::uint32_t back = 0;
    if (lc::ErrCode err = InsertHolderAtSelection(m_selection, removed, &back); err != lc::kNoErr)
        return err;
    // The restored text stays selected, and Redo relies on that: it deletes whatever is selected.
    SelectStoryOffsets(m_selection, start, start + back);
    NotifyRange(m_selection, start, start + back);
    // A redone delete takes the whole text as one selection, so the direction of the earlier run
    // no longer applies.
    m_set->SetDeleteDirection(kDeleteSelection);
    if (removed)
        lc::IgnoreCode(removed->Clear(), "Redo takes the text from the selection again");
    m_undone = true;
    m_set->SetLabel(kLabelTypingRedo);
    return lc::kNoErr;
}

// ---- cut, copy and paste -------------------------------------------------------------------

lc::ErrCode StoryCutCommand::Do()
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    if (end <= start)
        return lc::Fail(kErrStoryEdCutFailed);
    // The text goes to the clipboard slot first, then to the holder for Undo, and only then leaves
    // the story. A failure in either copy leaves the story's text in place.
    if (lc::ErrCode err = CopySelectionToSlot(m_selection); err != lc::kNoErr)
        return lc::Fail(kErrStoryEdCutFailed);
    ScratchStory* removed = m_set->Removed();
    if (!removed || removed->Clear() != lc::kNoErr ||
        KeepText(removed, m_selection, start, end, true) != lc::kNoErr)
        return lc::Fail(kErrStoryEdCutFailed);
    if (lc::ErrCode err = DeleteStoryTextRange(m_selection, start, end); err != lc::kNoErr)
        return err;
    m_count = end - start;
    m_undone = false;
    m_set->SetLabel(kLabelCutUndo);
    return lc::kNoErr;
}

lc::ErrCode StoryCutCommand::Undo()
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    std::uint32_t back = 0;
    // The text comes from the holder and not from the clipboard slot, so a slot that has since
    // been filled again does not matter. The slot itself is left as it is.
    if (InsertHolderAtSelection(m_selection, m_set->Removed(), &back) != lc::kNoErr)
        return lc::Fail(kErrStoryEdCutUndo);
    SelectStoryOffsets(m_selection, start, start + back);
    NotifyRange(m_selection, start, start + back);
    m_undone = true;
    m_set->SetLabel(kLabelCutRedo);
    return lc::kNoErr;
}

lc::ErrCode StoryCopyCommand::Do()
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    if (end <= start)
        return lc::Fail(kErrStoryEdCopyRefused);
    // The story is not changed and no text is kept in the holders; the slot is the only result.
    if (lc::ErrCode err = CopySelectionToSlot(m_selection); err != lc::kNoErr)
        return err;
    m_undone = false;
    m_set->SetLabel(kLabelCopyUndo);
    return lc::kNoErr;
}

lc::ErrCode StoryCopyCommand::Undo()
{
    // The text stays as it is; only the label turns.
    m_undone = true;
    m_set->SetLabel(kLabelCopyRedo);
    return lc::kNoErr;
}

lc::ErrCode StoryCopyCommand::Redo()
{
    // Do filled the slot and Undo left it alone, so nothing is copied a second time.
    m_undone = false;
    m_set->SetLabel(kLabelCopyUndo);
    return lc::kNoErr;
}

lc::ErrCode StoryPasteCommand::Do()
{
    // Another program's copy is newer than any of ours (the system clipboard left us then);
    // its plain text is no slot, and the slots' operation table has no say over it.
    const bool foreign = ForeignTextWaiting();
    // Where the text comes from is settled once, above; the permission check, the paste and the
    // closing of the operation all follow that one answer.
    if (!StoryEdCanPaste() || (!foreign && CheckEditOp(kEditOpPaste) != lc::kNoErr))
        return lc::Fail(kErrStoryEdPasteRefused);
    // The paste adds the replaced text at the holder's end, so text from an earlier command has to
    // go first.
    ScratchStory* removed = m_set->Removed();
    if (!removed || removed->Clear() != lc::kNoErr)
        return lc::Fail(kErrStoryEdPasteRefused);
    std::uint32_t count = 0;
    const lc::ErrCode pasted = foreign ? PasteForeignText(m_selection, removed, &count)
                                       : PasteSlotAtSelection(m_selection, removed, &count);
    if (pasted != lc::kNoErr)
        return pasted;
    // A slot can hold stories without any characters. A paste that inserted nothing is refused, so
    // it does not become a step to undo.
    if (count == 0)
        return lc::Fail(kErrStoryEdPasteRefused);
    if (!foreign)
        FinishEditOp(kEditOpPaste, lc::kNoErr);
    m_pasted = count;
    m_undone = false;
    m_set->SetLabel(kLabelPasteUndo);
    return lc::kNoErr;
}

lc::ErrCode StoryPasteCommand::Undo()
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    StorySelectionOffsets(m_selection, &start, &end);
    // The caret is expected right behind the pasted text. At 25 with 5 characters pasted, [20, 25)
    // is deleted. A caret nearer the start than the pasted length gives 0, as the unsigned
    // subtraction would wrap round.
    const std::uint32_t from = start >= m_pasted ? start - m_pasted : 0;
    if (lc::ErrCode err = DeleteStoryTextRange(m_selection, from, start); err != lc::kNoErr)
        return err;
    std::uint32_t back = 0;
    if (lc::ErrCode err = InsertHolderAtSelection(m_selection, m_set->Removed(), &back);
        err != lc::kNoErr)
        return err;
    // The text that the paste had replaced is selected again; if it replaced nothing, this is a
    // caret at from.
    SelectStoryOffsets(m_selection, from, from + back);
    NotifyRange(m_selection, from, from + back);
    m_undone = true;
    m_set->SetLabel(kLabelPasteRedo);
    return lc::kNoErr;
}
