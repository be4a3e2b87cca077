// The index entry command, its record and the operations of the entry and topic dialogs.
//
// The command works in three steps: it finds the text selection (of the current story editor
// window, or of the layout view), fills an entry record from it, and -- after dialog 35, or
// at once for the shortcuts -- stores the entry in the current publication: a page reference
// as a marker character put in at the selection's start, a cross-reference as a record of the
// publication's cross-reference list. The topic list stays open for the whole command; its id
// goes into the publication state as soon as the list is made.
#include "text/IndexEntry.h"

#include "text/BookList.h"
#include "text/IndexInternal.h"
#include "text/IndexRefs.h"
#include "text/OpenStoryList.h"
#include "text/Paragraphs.h"
#include "text/Story.h"

#include "foundation/DoubleByte.h"
#include "foundation/ResourceStrings.h"
#include "platform/memory/FileSpecOps.h"
#include "platform/plugmgr/EventDispatch.h"
#include "platform/resources/Resources.h"
#include "store/DefaultsRecord.h"
#include "store/PageRecords.h"
#include "store/Progress.h"
#include "store/PubContext.h"
#include "store/StoreDescription.h"
#include "store/StoreLists.h"
#include "store/services/ComposeServices.h"
#include "store/services/EditServices.h"
#include "store/services/ShellServices.h"
#include "store/services/StoryEditorServices.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The style bits entries start with: the publication state word at byte 2230, bits 0-2.
constexpr std::size_t kEntryStyleWordAt = 2230;
// The style word is copied by byte offset, not through a named field, so the record must reach at
// least to byte 2232.
static_assert(sizeof(DEFAULTSREC) >= kEntryStyleWordAt + 2);
constexpr std::uint16_t kEntryBoldBit = 0x0001;
constexpr std::uint16_t kEntryItalicBit = 0x0002;
constexpr std::uint16_t kEntryUnderlineBit = 0x0004;

// The topic list id of another publication's state record, the first element of its root list.
constexpr std::size_t kStateTopicListAt = 32;
// The same offset is used on the raw root element of another publication's file, so it must match
// the field's real place. A changed layout stops the build here instead of yielding some other
// field as a list id.
static_assert(offsetof(DEFAULTSREC, indexTopicListId) == kStateTopicListAt);

// Both tables hold each kind from 8 to 17 once. They differ only in where 13 stands: before 14, 15
// and 17 here, after them in the second table.
constexpr std::int16_t kKindOrderOthers[kXrefKindCount] = {16, 13, 14, 15, 17, 8, 9, 10, 11, 12};
constexpr std::int16_t kKindOrderChinese[kXrefKindCount] = {16, 14, 15, 17, 13, 8, 9, 10, 11, 12};
// The label string of each cross-reference kind 8-17.
constexpr std::uint16_t kKindLabels[kXrefKindCount] = {10598, 10571, 10572, 10573, 10574,
                                                       10600, 10602, 10604, 10606, 10608};

bool IsChineseScript(std::int16_t script)
{
    return script == 2 || script == 25;
}

// A null pointer counts as empty text.
bool HasText(const char* text)
{
    return text && text[0] != '\0';
}

// Copies `text` into a 52-byte topic text, cut on a character boundary.
void CopyTopicText(char* out, const char* text)
{
    // The whole slot is zeroed before anything else, so the zeros behind the copied bytes end the
    // text and nothing of an earlier, longer text remains. `text` must therefore not point into
    // `out`. A null `text` leaves the slot empty.
    std::memset(out, 0, kTopicTextSize);
    if (!text)
        return;
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    std::int32_t keep = std::min<std::int32_t>(length, kMaxTopicText);
    // Only a text over the limit needs the boundary search. If the limit falls inside a
    // double-byte character, the cut moves back to that character's start.
    if (keep < length)
        keep = lc::CharStartAt(lc::GetCurCodePage(), text, length, keep);
    std::memcpy(out, text, static_cast<std::size_t>(keep));
}

// Opens (or makes) the current publication's topic list; a new id goes into its state.
lc::ErrCode OpenCurrentTopicList(HSTORELIST* list)
{
    // OpenTopicList may replace the id it is given, so it works on a copy. The settings are opened
    // for change only when the id differs, and using an existing list leaves the publication state
    // alone.
    std::int16_t id = CurrentPub().settings.indexTopicListId;
    if (lc::ErrCode err = OpenTopicList(CurrentPub().store, &id, list); err != lc::kNoErr)
        return err;
    if (id != CurrentPub().settings.indexTopicListId)
        CurrentPubChange()->settings.indexTopicListId = id;
    return lc::kNoErr;
}

// The answer is also false when the story editor's services cannot be had; callers then take the
// path of the layout view.
bool StoryEditorActive()
{
    const StoryEditorServices* editor = nullptr;
    return GetServices(&editor) == lc::kNoErr && editor->isStoryEditorActive();
}

void SendIndexChanged()
{
    // The event follows work that is already stored, so its result is dropped: a failed dispatch
    // does not turn a stored entry into an error.
    static_cast<void>(LCSetupAndDispatchEvent(kEventIndexChanged, nullptr));
}

// The view learns of `count` characters put in (negative: taken out) at `position` of the
// storage's story.
lc::ErrCode NoteStoryEdit(StoryStorage* storage, std::int32_t position, std::int32_t count,
                          bool storyEditor)
{
    const HSTORE store = storage->context.store;
    // A removal comes in as a negative count. For position 40 and count -1, the range handed to
    // DeleteStoryChars is 40 to 41, because position - count is 41.
    if (storyEditor)
        return count >= 0 ? InsertStoryChars(store, storage->storyId, position, count)
                          : DeleteStoryChars(store, storage->storyId, position, position - count);
    const EditServices* edit = nullptr;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&edit, &compose); err != lc::kNoErr)
        return err;
    // In the layout view the selection is adjusted first, then the story is recomposed from the
    // place of the edit. The context is passed as a copy, so the storage's own is not exposed to
    // the call.
    edit->adjustSelectionForEdit(storage, position, count);
    PUBCONTEXT ctx = storage->context;
    return compose->recomposeStoryFrom(storage->storyId, position, &ctx);
}

// ---- Proper names ----------------------------------------------------------------------------

bool IsNameBlank(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == 25 || c == 26 || c == 27 || c == 0xA0;
}

// The characters GetStoredTextRange leaves out of a topic text, but the paragraph mark (a
// delimiter of names).
bool IsSpecialChar(std::uint8_t c)
{
    return c == 14 || c == 17 || c == 18 || c == 21 || c == 22 || c == 23 || c == 24 || c == 31;
}

bool IsWordChar(const ComposeServices& compose, std::uint8_t c)
{
    return (compose.charClassFlags(c) & kClassWordChar) != 0;
}

}  // namespace

// ---- The entry record --------------------------------------------------------------------------

void GetXrefKindOrder(std::int16_t script, std::int16_t kinds[kXrefKindCount])
{
    // `kinds` must have room for kXrefKindCount values. It receives a copy, so the caller may
    // rearrange it freely.
    const std::int16_t* order = IsChineseScript(script) ? kKindOrderChinese : kKindOrderOthers;
    std::copy(order, order + kXrefKindCount, kinds);
}

// Each result lies in the cross-reference range 8-17, so InitEntryRec can put it straight into a
// record: 15 for scripts 2 and 25, 13 for 1 and 3, and 8 for the others.
std::int16_t DefaultXrefKind(std::int16_t script)
{
    if (IsChineseScript(script))
        return 15;
    return script == 1 || script == 3 ? 13 : 8;
}

std::uint16_t XrefKindLabelString(std::int16_t kind)
{
    // The table starts at kind 8, so kind 13 takes element 5, string 10600. A kind outside the
    // range gives 0, which no entry of the table uses.
    return IsXrefKind(kind) ? kKindLabels[kind - 8] : 0;
}

void GetEntryStyleDefaults(std::int16_t* bold, std::int16_t* italic, std::int16_t* underline)
{
    // Copying the word out avoids any question of alignment or aliasing. A word of 5 gives bold 1,
    // italic 0 and underline 1. Each output may be null when the caller does not want it.
    std::uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&CurrentPub().settings) +
                           kEntryStyleWordAt,
                sizeof word);
    if (bold)
        *bold = (word & kEntryBoldBit) != 0 ? 1 : 0;
    if (italic)
        *italic = (word & kEntryItalicBit) != 0 ? 1 : 0;
    if (underline)
        *underline = (word & kEntryUnderlineBit) != 0 ? 1 : 0;
}

void SetEntryStyleDefaults(std::int16_t bold, std::int16_t italic, std::int16_t underline)
{
    std::uint16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const std::uint8_t*>(&CurrentPub().settings) +
                           kEntryStyleWordAt,
                sizeof word);
    const auto bits = static_cast<std::uint16_t>((bold ? kEntryBoldBit : 0) |
                                                 (italic ? kEntryItalicBit : 0) |
                                                 (underline ? kEntryUnderlineBit : 0));
    // Only the low three bits are replaced; the other thirteen must survive. With a word of 0x0105
    // and italic alone chosen, the result is 0x0102.
    const auto updated = static_cast<std::uint16_t>(
        (word & ~(kEntryBoldBit | kEntryItalicBit | kEntryUnderlineBit)) | bits);
    // The same styles confirmed again end here, before a change of the publication state is begun.
    if (updated == word)
        return;
    CurrentPubChange change;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&change->settings) + kEntryStyleWordAt, &updated,
                sizeof updated);
}

// The record is filled in stages for ever narrower cases: defaults for every selection, the page
// reference kind for a caret or a range, and the first-level text for a range alone. With another
// tool state the record keeps a cross-reference kind and has no text.
lc::ErrCode InitEntryRec(std::int16_t selKind, HSTORE store, std::int16_t bookListId,
                         HSTORELIST topicList, HSTORELIST styleList, StoryStorage* storage,
                         std::int32_t start, std::int32_t end, INDEXENTRYREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    *rec = INDEXENTRYREC{};
    rec->mode = kEntryModeNew;
    rec->store = store;
    rec->bookListId = bookListId;
    rec->topicList = topicList;
    rec->styleList = styleList;
    // An id of -1 means that there is no topic yet. With textsChanged at 1, ConfirmEntryTexts
    // derives the topic from the texts; BuildEntryMarker refuses a record whose topic is still -1.
    rec->topicId = -1;
    rec->textsChanged = 1;
    rec->kind = DefaultXrefKind(lc::GetCurCodePage());
    rec->paraCount = 1;
    rec->styleKey = -1;
    rec->targetId = -1;
    GetEntryStyleDefaults(&rec->bold, &rec->italic, &rec->underline);
    rec->storage = storage;
    // The ends may arrive swapped. Later code counts on start <= end: the marker goes in at start,
    // and the length of the text read is end - start.
    rec->start = std::min(start, end);
    rec->end = std::max(start, end);
    rec->changed = 1;
    if (selKind != kEntrySelCaret && selKind != kEntrySelRange)
        return lc::kNoErr;
    rec->kind = kRefCurrentPage;
    if (selKind != kEntrySelRange)
        return lc::kNoErr;
    if (!storage)
        return lc::Fail(lc::kErrRefused);
    // The selected text becomes the proposed first level; the other five slots stay empty.
    return lc::GetStoredTextRange(storage->lists[kSlotChars], rec->start, rec->end,
                                  rec->texts[kEntryLevel1],
                                  static_cast<std::int32_t>(kTopicTextSize));
}

lc::ErrCode InitEntryRecFromMarker(HSTORE store, std::int16_t bookListId, StoryStorage* storage,
                                   HSTORELIST topicList, HSTORELIST styleList,
                                   std::int32_t position, INDEXENTRYREC* rec,
                                   std::int32_t* markerKey)
{
    if (!rec || !markerKey || !storage)
        return lc::Fail(lc::kErrRefused);
    *markerKey = -1;
    // The record is first built as for a caret, so no selected text is read into it. The range
    // still covers the marker's one character, position to position + 1.
    if (lc::ErrCode err = InitEntryRec(kEntrySelCaret, store, bookListId, topicList, styleList,
                                       storage, position, position + 1, rec);
        err != lc::kNoErr)
        return err;
    // An edit begins as unchanged. If the user confirms without touching anything, RunEntryCommand
    // stores nothing and ConfirmEntryTexts does not add the known topic again.
    rec->mode = kEntryModeEdit;
    rec->textsChanged = 0;
    rec->changed = 0;
    if (!storage->lists[kSlotLinkMarkers])
        return lc::Fail(kErrStoreNoId);
    INDEXMARKER marker{};
    if (lc::ErrCode err =
            IndexMarkerAt(storage->lists[kSlotLinkMarkers], position, markerKey, &marker);
        err != lc::kNoErr)
        return err;
    rec->topicId = marker.topicId;
    if (lc::ErrCode err = ReadTopic(topicList, rec->topicId, rec->texts[0], rec->texts[1],
                                    rec->texts[2], rec->texts[3], rec->texts[4], rec->texts[5]);
        err != lc::kNoErr) {
        // Only a missing topic is forgiven; other read errors end the call.
        if (err != kErrStoreNoId)
            return err;
        // A marker whose topic was lost: the user gives it one.
        std::memset(rec->texts, 0, sizeof rec->texts);
        // Raising textsChanged again makes ConfirmEntryTexts insist on a first level and add a
        // topic for it.
        rec->topicId = -1;
        rec->textsChanged = 1;
    }
    const std::int16_t kind = MarkerKind(marker);
    // A kind of 0 falls back to a current page reference, and a paragraph count of 0 becomes 1,
    // the lowest count that BuildEntryMarker writes.
    rec->kind = kind != 0 ? kind : kRefCurrentPage;
    rec->paraCount = marker.paraCount != 0 ? marker.paraCount : 1;
    rec->styleKey = marker.styleKey;
    const std::uint16_t flags = marker.flags;
    rec->bold = (flags & kMarkerBold) != 0 ? 1 : 0;
    rec->italic = (flags & kMarkerItalic) != 0 ? 1 : 0;
    rec->underline = (flags & kMarkerUnderline) != 0 ? 1 : 0;
    return lc::kNoErr;
}

void RotateEntryLevels(INDEXENTRYREC* rec)
{
    if (!rec)
        return;
    // Levels A, B, C become C, A, B; the sort strings move with their levels.
    for (const int first : {kEntryLevel1, kEntrySort1}) {
        // The third slot is saved first because the move overwrites it. Levels Birds, Owls, Barn
        // become Barn, Birds, Owls.
        char last[kTopicTextSize];
        std::memcpy(last, rec->texts[first + 2], kTopicTextSize);
        // Source and target are two slots each and share one, so this has to be memmove. It also
        // relies on the three slots of a group lying next to each other.
        std::memmove(rec->texts[first + 1], rec->texts[first], 2 * kTopicTextSize);
        std::memcpy(rec->texts[first], last, kTopicTextSize);
    }
    // The rotated texts name a different topic, so the old id is dropped and ConfirmEntryTexts
    // looks for the new one.
    rec->topicId = -1;
    rec->textsChanged = 1;
    rec->changed = 1;
}

// Checks only which fields are filled; whether a sort key is acceptable is left to
// ConfirmEntryTexts. Levels may have no gap, and a second or third sort string needs its level:
// Birds, nothing, Barn is refused.
bool EntryCanConfirm(const INDEXENTRYREC& rec, bool addNow)
{
    const auto has = [&](int slot) { return rec.texts[slot][0] != '\0'; };
    bool ok = has(kEntryLevel1) && (!has(kEntryLevel3) || has(kEntryLevel2)) &&
              (!has(kEntrySort2) || has(kEntryLevel2)) && (!has(kEntrySort3) || has(kEntryLevel3));
    if (IsXrefKind(rec.kind))
        ok = ok && rec.targetId != -1;
    // StoreIndexEntry clears `changed` after a success, so the same entry cannot be added twice in
    // a row without a change between. Entries being edited cannot be added this way at all.
    if (addNow)
        ok = ok && rec.mode == kEntryModeNew && rec.changed != 0;
    return ok;
}

bool IsValidSortKey(const char* text)
{
    if (!text)
        return false;
    const std::int16_t script = lc::GetCurCodePage();
    // These scripts accept every key, even an empty one. For the rest, single bytes always pass,
    // so only a double-byte character can make a key fail.
    if (script == 2 || script == 3 || script == 25)
        return true;
    const auto length = static_cast<std::int32_t>(std::strlen(text));
    for (std::int32_t at = 0; at < length;) {
        const auto lead = static_cast<std::uint8_t>(text[at]);
        // A lead byte at the very end has no partner and is passed over as a single byte, which
        // keeps the access to text[at + 1] below inside the text.
        if (!lc::IsLeadByteOfScript(script, lead) || at + 1 >= length) {
            ++at;
            continue;
        }
        // Under any script but 1, one double-byte character is enough to refuse the key.
        if (script != 1)
            return false;
        const auto code =
            static_cast<std::uint16_t>((lead << 8) | static_cast<std::uint8_t>(text[at + 1]));
        // The pair is joined with the lead byte high. Bytes 0x82 0xA0 give 0x82A0, inside the
        // first range, and pass; 0x88 0x9F give 0x889F, which lies in none of the ranges, and the
        // key fails.
        const bool sortable = (code >= 0x829F && code <= 0x82F1) ||
                              (code >= 0x8340 && code <= 0x8396) ||
                              (code >= 0x8260 && code <= 0x8279) ||
                              (code >= 0x8281 && code <= 0x829A) ||
                              (code >= 0x8148 && code <= 0x81A7);
        if (!sortable)
            return false;
        at += 2;
    }
    return true;
}

// Reports the first problem as a reason and names in *item the dialog item it concerns; *item is 0
// on success. The texts are all checked before AddTopic is called, so a text refused here leaves
// the topic list as it was.
lc::ErrCode ConfirmEntryTexts(INDEXENTRYREC* rec, std::int16_t* item)
{
    if (!rec || !item)
        return lc::Fail(lc::kErrRefused);
    *item = 0;
    const auto fail = [&](std::int16_t at, lc::ErrCode reason) {
        *item = at;
        return reason;
    };
    if (IsXrefKind(rec->kind) && rec->targetId == -1)
        return fail(5, kReasonEntryNoTarget);
    if (rec->textsChanged) {
        char(&t)[kEntryTextCount][kTopicTextSize] = rec->texts;
        // A level without a sort string is sorted by its own text, so that text then has to pass
        // as a key.
        const auto key = [&](int level, int sort) { return HasText(t[sort]) ? t[sort] : t[level]; };
        if (!HasText(t[kEntryLevel1]) || !IsValidSortKey(key(kEntryLevel1, kEntrySort1)))
            return fail(13, kReasonEntryTopic);
        // The item tells the user where to act: a missing second level leads to item 15, a bad key
        // for it to 16, and either problem of the third level to 18.
        if ((HasText(t[kEntryLevel3]) || HasText(t[kEntrySort2])) && !HasText(t[kEntryLevel2]))
            return fail(15, kReasonEntryTopic);
        if (HasText(t[kEntryLevel2]) && !IsValidSortKey(key(kEntryLevel2, kEntrySort2)))
            return fail(16, kReasonEntryTopic);
        if (HasText(t[kEntrySort3]) && !HasText(t[kEntryLevel3]))
            return fail(18, kReasonEntryTopic);
        if (HasText(t[kEntryLevel3]) && !IsValidSortKey(key(kEntryLevel3, kEntrySort3)))
            return fail(18, kReasonEntryTopic);
        std::int32_t id = -1;
        if (lc::ErrCode err = AddTopic(rec->topicList, t[0], t[1], t[2], t[3], t[4], t[5], nullptr,
                                       &id);
            err != lc::kNoErr)
            return fail(13, err);
        rec->topicId = id;
        // From here the texts and the id belong together. A second confirmation keeps this topic
        // unless something sets the flag again.
        rec->textsChanged = 0;
    }
    // New and reviewed entries pass their styles on as the defaults of later entries. Editing an
    // existing marker does not.
    if (rec->mode == kEntryModeNew || rec->mode == kEntryModeReview)
        SetEntryStyleDefaults(rec->bold, rec->italic, rec->underline);
    return lc::kNoErr;
}

// ---- Storing an entry ----------------------------------------------------------------------------

lc::ErrCode BuildEntryMarker(const INDEXENTRYREC& rec, INDEXMARKER* marker)
{
    if (!marker)
        return lc::Fail(lc::kErrRefused);
    *marker = INDEXMARKER{};
    marker->length = 1;
    marker->kind = kMarkerKindPresent;
    marker->subtype = kMarkerIndexRef;
    // The marker keeps the count in one byte, so it is held to 1-255: 0 becomes 1 and 300 becomes
    // 255.
    marker->paraCount = static_cast<std::uint8_t>(std::clamp<std::int16_t>(rec.paraCount, 1, 255));
    marker->flags = static_cast<std::uint16_t>((rec.bold ? kMarkerBold : 0) |
                                               (rec.italic ? kMarkerItalic : 0) |
                                               (rec.underline ? kMarkerUnderline : 0));
    marker->topicId = rec.topicId;
    // The record may still carry a style key from an earlier choice of kind; any kind but
    // kRefNextStyleUse stores -1 instead.
    marker->styleKey = rec.kind == kRefNextStyleUse ? rec.styleKey : -1;
    // This refusal comes after *marker has been filled, so a caller must not use the marker when
    // an error is returned.
    if (rec.topicId == -1 || !SetMarkerKind(marker, rec.kind))
        return lc::Fail(lc::kErrRefused);
    return lc::kNoErr;
}

lc::ErrCode InsertEntryMarker(INDEXENTRYREC* rec, std::int16_t display)
{
    if (!rec || !rec->storage)
        return lc::Fail(lc::kErrRefused);
    INDEXMARKER marker;
    if (lc::ErrCode err = BuildEntryMarker(*rec, &marker); err != lc::kNoErr)
        return err;
    // The place is remembered because rec->start may move below, while the view has to be told
    // where the character went in.
    const std::int32_t at = rec->start;
    if (lc::ErrCode err = InsertIndexMarker(rec->storage, at, &marker, nullptr, nullptr, nullptr);
        err != lc::kNoErr)
        return err;
    // At a caret both ends move past the new character: 10-10 becomes 11-11. A range only grows,
    // 10-15 to 10-16, and so includes the marker at its start.
    const bool caret = rec->start == rec->end;
    if (caret)
        ++rec->start;
    ++rec->end;
    // Without display, updating the view is the caller's task. AddProperNameEntries uses this to
    // put in many markers and update once.
    if (!display)
        return lc::kNoErr;
    if (StoryEditorActive()) {
        // The story editor must have the new character before the selection is set, since the
        // offsets already count it.
        if (lc::ErrCode err = NoteStoryEdit(rec->storage, at, 1, true); err != lc::kNoErr)
            return err;
        return SetStoryEdSelection(rec->start, rec->end, 1);
    }
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    // A caret is moved with advanceCaret instead of adjustSelectionForEdit. NoteStoryEdit would
    // call the latter, so this branch does its own recomposition.
    if (caret) {
        edit->advanceCaret(rec->storage, 1);
        const ComposeServices* compose = nullptr;
        if (lc::ErrCode err = GetServices(&compose); err != lc::kNoErr)
            return err;
        PUBCONTEXT ctx = rec->storage->context;
        return compose->recomposeStoryFrom(rec->storage->storyId, at, &ctx);
    }
    return NoteStoryEdit(rec->storage, at, 1, false);
}

lc::ErrCode AddEntryXref(HSTORE store, const INDEXENTRYREC* rec, std::int16_t* xrefListId)
{
    if (!rec || !xrefListId)
        return lc::Fail(lc::kErrRefused);
    // An id of -1 means that the publication has no list yet. Remembering this lets a failed first
    // cross-reference remove the list made for it, while a list that existed before is never
    // deleted here.
    const bool made = *xrefListId == -1;
    HSTORELIST list = 0;
    if (lc::ErrCode err = OpenXrefList(store, xrefListId, &list); err != lc::kNoErr)
        return err;
    lc::ErrCode err = AddXref(list, rec->topicId, rec->targetId, rec->bold, rec->italic,
                              rec->underline, rec->kind, nullptr);
    // The list is closed whether or not the record was added, and an error of AddXref takes
    // precedence over one from closing.
    const lc::ErrCode closed = CloseStoreList(&list);
    if (err == lc::kNoErr)
        err = closed;
    if (err != lc::kNoErr && made)
        lc::IgnoreCode(DeleteStoreList(store, xrefListId), "the list made here holds nothing");
    return err;
}

// The marker is found by its key, not by the position it had before the dialog. A page reference
// is rewritten in place; a cross-reference has no character in the text, so the marker is taken
// out and a record goes into the cross-reference list.
lc::ErrCode UpdateEntryFromDialog(HSTORE store, std::int32_t markerKey, INDEXENTRYREC* rec,
                                  std::int16_t* xrefListId)
{
    if (!rec || !rec->storage || !rec->storage->lists[kSlotLinkMarkers])
        return lc::Fail(lc::kErrRefused);
    StoryStorage* storage = rec->storage;
    const HSTORELIST markers = storage->lists[kSlotLinkMarkers];
    std::int32_t position = -1;
    INDEXMARKER run{};
    if (lc::ErrCode err = FindMarkerByKey(markers, markerKey, &position, &run); err != lc::kNoErr)
        return err;
    if (!IsXrefKind(rec->kind)) {
        INDEXMARKER built;
        if (lc::ErrCode err = BuildEntryMarker(*rec, &built); err != lc::kNoErr)
            return err;
        // Only the index's own bytes change: the run's length and key stay.
        run.paraCount = built.paraCount;
        // The high byte of the run's flags is carried over: 0x4500 combined with built flags of
        // 0x0003 gives 0x4503.
        run.flags = static_cast<std::uint16_t>((run.flags & 0xFF00) | built.flags);
        run.topicId = built.topicId;
        run.styleKey = built.styleKey;
        // FindMarkerByKey gives a text position, but the rewrite needs the element's index in the
        // marker list, so the key is looked up again.
        const std::int32_t index = FSIndexOfId(markers, markerKey);
        if (index < 0)
            return lc::Fail(kErrStoreNoId);
        return RewriteElementBytes(markers, index, 0, &run, sizeof run);
    }
    // With its character gone the range is empty, and both ends rest where the marker stood.
    rec->start = rec->end = position;
    if (lc::ErrCode err = DeleteIndexMarkerAt(storage, markerKey); err != lc::kNoErr)
        return err;
    if (lc::ErrCode err = AddEntryXref(store, rec, xrefListId); err != lc::kNoErr)
        return err;
    if (!StoryEditorActive())
        return lc::kNoErr;
    // The removal is reported before the caret is placed, so that the offset is counted in the
    // shortened text.
    if (lc::ErrCode err = NoteStoryEdit(storage, position, -1, true); err != lc::kNoErr)
        return err;
    return SetStoryEdSelection(position, position, 1);
}

lc::ErrCode StoreIndexEntry(INDEXENTRYREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    lc::ErrCode err = lc::kNoErr;
    if (IsXrefKind(rec->kind)) {
        std::int16_t id = CurrentPub().settings.indexXrefListId;
        err = AddEntryXref(rec->store, rec, &id);
        // This comparison comes before the error is looked at, because the id may have changed
        // even when adding failed. An id that stayed the same causes no change of the settings.
        if (id != CurrentPub().settings.indexXrefListId)
            CurrentPubChange()->settings.indexXrefListId = id;
    } else {
        err = InsertEntryMarker(rec, 1);
    }
    // After a failure the flag stays set, so EntryCanConfirm still lets the user try again.
    if (err == lc::kNoErr)
        rec->changed = 0;
    return err;
}

// ---- Proper names --------------------------------------------------------------------------------

char FindNameDelimiter(const char* text, std::int32_t length, const char* candidates)
{
    // A result of 0 means that no delimiter was found, or that an argument or the services are
    // missing. AddProperNameEntries then treats the whole range as one name.
    const ComposeServices* compose = nullptr;
    if (!text || !candidates || GetServices(&compose) != lc::kNoErr)
        return 0;
    const std::int16_t script = lc::GetCurCodePage();
    const std::string all = candidates;
    std::size_t remaining = all.size();   // candidates [0, remaining) may still be found
    int separations = 0;
    char found = 0;
    for (std::int32_t at = 0; at < length;) {
        const auto c = static_cast<std::uint8_t>(text[at]);
        // Double-byte characters are stepped over whole, so a trail byte with the value of a comma
        // or a candidate is not mistaken for one.
        if (lc::IsLeadByteOfScript(script, c)) {
            at = lc::NextCharOffset(script, text, length, at);
            continue;
        }
        ++at;
        if (IsWordChar(*compose, c))
            continue;
        bool counted = false;
        // Blanks and commas count as separations even when they are not candidates; the rule for
        // the last candidate below depends on this count.
        if (IsNameBlank(c) || c == ',') {
            ++separations;
            counted = true;
        }
        const std::size_t place = all.find(static_cast<char>(c));
        // An earlier candidate outranks a later one. Once one is found, only those listed before
        // it can replace it, and a repeat of the same one changes nothing.
        if (c == 0 || place == std::string::npos || place >= remaining)
            continue;
        // The last candidate is accepted only from the second separation on. With candidates ";,"
        // the text "Smith, John" gives 0, since its only comma is the first separation, while
        // "Ann,Bob,Cid" gives the comma at its second.
        if (place == all.size() - 1 && separations < 2)
            continue;
        found = static_cast<char>(c);
        remaining = place;
        // Blanks and commas were counted above, so only other delimiters are added here and none
        // counts twice.
        if (!counted)
            ++separations;
    }
    return found;
}

std::string ReverseProperName(const std::string& name, const char* separator)
{
    // The words: runs of non-blank bytes.
    const auto blank = [](char c) { return IsNameBlank(static_cast<std::uint8_t>(c)); };
    // Only the first two words change places; the rest follows as it was. With ", " as separator,
    // "Ann Lee Jr" becomes "Lee, Ann Jr".
    std::size_t firstEnd = 0;
    while (firstEnd < name.size() && !blank(name[firstEnd]))
        ++firstEnd;
    std::string out = name;
    if (firstEnd > 0 && name[firstEnd - 1] == ',') {
        // Already written family name first.
    } else {
        std::size_t secondStart = firstEnd;
        while (secondStart < name.size() && blank(name[secondStart]))
            ++secondStart;
        std::size_t secondEnd = secondStart;
        while (secondEnd < name.size() && !blank(name[secondEnd]))
            ++secondEnd;
        // A single word has nothing to change places with and stays as it is.
        if (secondStart < secondEnd)
            out = name.substr(secondStart, secondEnd - secondStart) + (separator ? separator : "") +
                  name.substr(0, firstEnd) + name.substr(secondEnd);
    }
    char cut[kTopicTextSize];
    // The separator can make the result longer than the name was, so the cut to topic size comes
    // last.
    CopyTopicText(cut, out.c_str());
    return cut;
}

namespace {

// The proper-name loop of command 1817 over rec's range: an entry before every name.
lc::ErrCode AddProperNameEntries(INDEXENTRYREC* rec, bool storyEditor)
{
    // One delimiter is chosen for the whole range, then each name gets its topic and marker
    // without display, and the view is updated once at the end.
    StoryStorage* storage = rec->storage;
    const HSTORELIST chars = storage->lists[kSlotChars];
    const std::int32_t start = rec->start;
    std::int32_t end = rec->end;
    // The raw bytes are read, special characters included, so that an offset in `text` plus
    // `start` is the place in the story as it was before the first marker went in.
    std::string text(static_cast<std::size_t>(end - start), '\0');
    if (!text.empty())
        if (lc::ErrCode err = FSReadBytes(chars, start, static_cast<std::uint32_t>(text.size()),
                                          text.data());
            err != lc::kNoErr)
            return err;

    char separator[16] = {};
    lc::GetResString(0, kProperNameSeparatorString, separator, sizeof separator);
    std::string candidates;
    {
        std::uint32_t handle = 0;
        const void* data = nullptr;
        // Without this resource the candidates stay empty, no delimiter is found and the range is
        // taken as a single name. The list ends at the first zero byte or at the resource's size.
        if (lc::LoadResData(kSectionTableType, kNameDelimiterData, &handle, &data) == lc::kNoErr &&
            data) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            const DWORD size = lc::GetResDataSize(kSectionTableType, kNameDelimiterData);
            for (DWORD i = 0; i < size && bytes[i] != 0; ++i)
                candidates.push_back(static_cast<char>(bytes[i]));
        }
        lc::IgnoreCode(lc::FreeResData(handle), "always succeeds");
    }
    const char delimiter = FindNameDelimiter(text.data(), static_cast<std::int32_t>(text.size()),
                                             candidates.c_str());
    const std::int16_t script = lc::GetCurCodePage();

    // Names in the text as it was read; each marker put in before one moves the later ones on.
    std::int32_t inserted = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsNameBlank(static_cast<std::uint8_t>(text[at])))
            ++at;
        std::size_t nameEnd = at;
        // The search moves by whole characters, so a trail byte equal to the delimiter does not
        // end a name. With a delimiter of 0 the name runs to the end of the text.
        while (nameEnd < text.size() && (delimiter == 0 || text[nameEnd] != delimiter)) {
            nameEnd = static_cast<std::size_t>(lc::NextCharOffset(
                script, text.data(), static_cast<std::int32_t>(text.size()),
                static_cast<std::int32_t>(nameEnd)));
        }
        std::size_t trimmed = nameEnd;
        while (trimmed > at && IsNameBlank(static_cast<std::uint8_t>(text[trimmed - 1])))
            --trimmed;
        if (trimmed > at) {
            // The special characters of the text (the markers of earlier entries among them)
            // are no part of a name.
            std::string name = text.substr(at, trimmed - at);
            std::erase_if(name, [](char c) { return IsSpecialChar(static_cast<std::uint8_t>(c)); });
            const std::string reversed = ReverseProperName(name, separator);
            char level1[kTopicTextSize];
            CopyTopicText(level1, reversed.c_str());
            std::int32_t id = -1;
            // A topic the list refuses does not stop the command: with the id still -1 the name
            // gets no marker and the loop goes on. Other errors end it.
            if (lc::ErrCode err = AddTopic(rec->topicList, level1, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, &id);
                err != lc::kNoErr && err != kErrTopicRefused)
                return err;
            if (id != -1) {
                // InsertEntryMarker moves the range of the record it is given, so it gets a copy
                // and the range of the whole command stays intact.
                INDEXENTRYREC entry = *rec;
                entry.topicId = id;
                entry.kind = kRefCurrentPage;
                // For a range starting at 100, a name at offset 9 with one marker already put in
                // gets its marker at 100 + 9 + 1 = 110.
                entry.start = entry.end = start + static_cast<std::int32_t>(at) + inserted;
                if (lc::ErrCode err = InsertEntryMarker(&entry, 0); err != lc::kNoErr)
                    return err;
                ++inserted;
                ++end;
            }
        }
        // nameEnd stands on the delimiter, which is skipped here. After the last name it equals
        // the text's size, and the step past it ends the loop.
        at = nameEnd + 1;
    }
    rec->end = end;
    if (inserted == 0)
        return lc::kNoErr;
    if (storyEditor) {
        // The new markers are scattered over the range, so the story editor's text is refreshed as
        // a whole instead of once for each. The selection then covers the range with its new
        // markers.
        if (lc::ErrCode err = RefreshStoryEdText(storage->context.store, storage->storyId, storage);
            err != lc::kNoErr)
            return err;
        return SetStoryEdSelection(start, end, 1);
    }
    const EditServices* edit = nullptr;
    const ComposeServices* compose = nullptr;
    if (lc::ErrCode err = GetServices(&edit, &compose); err != lc::kNoErr)
        return err;
    // The layout view is told of all the markers as one insertion at the start of the range,
    // followed by a single recomposition.
    edit->adjustSelectionForEdit(storage, start, inserted);
    PUBCONTEXT ctx = storage->context;
    return compose->recomposeStoryFrom(storage->storyId, start, &ctx);
}

// The selection the command works on.
struct EntrySelection {
    bool storyEditor = false;
    std::int16_t kind = 0;          // kEntrySelCaret, kEntrySelRange or another tool state
    StoryStorage* storage = nullptr;
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// Having no selection is not an error, so the caller must look beyond the result: in the story
// editor a null storage means that there is nothing to work on, in the layout view a kind of 0
// means no text selection. The tool state is ignored while the story editor is active.
lc::ErrCode FindEntrySelection(std::int16_t toolState, EntrySelection* sel)
{
    if (StoryEditorActive()) {
        sel->storyEditor = true;
        sel->storage = GetCurrentStoryStorage();
        if (!sel->storage)
            return lc::kNoErr;
        if (lc::ErrCode err = GetStoryEdSelection(&sel->start, &sel->end); err != lc::kNoErr)
            return err;
        if (sel->start > sel->end)
            std::swap(sel->start, sel->end);
        sel->kind = sel->start == sel->end ? kEntrySelCaret : kEntrySelRange;
        return lc::kNoErr;
    }
    sel->kind = toolState;
    if (toolState != kEntrySelCaret && toolState != kEntrySelRange)
        return lc::kNoErr;
    const EditServices* edit = nullptr;
    if (lc::ErrCode err = GetServices(&edit); err != lc::kNoErr)
        return err;
    std::int32_t start = 0, length = 0, storyId = -1;
    if (!edit->getTextSelRange(&start, &length, &storyId)) {
        sel->kind = 0;
        return lc::kNoErr;
    }
    if (lc::ErrCode err = edit->openSelectionStory(&sel->storage); err != lc::kNoErr)
        return err;
    if (!sel->storage) {
        sel->kind = 0;
        return lc::kNoErr;
    }
    // A negative length is allowed for: start 20 with length -5 gives 15 to 20.
    sel->start = std::min(start, start + length);
    sel->end = std::max(start, start + length);
    // The kind follows the range actually found, so an empty one counts as a caret even if the
    // tool state said range.
    sel->kind = sel->start == sel->end ? kEntrySelCaret : kEntrySelRange;
    return lc::kNoErr;
}

// Whether the selection is one index marker of a story editor's story: *position is it.
bool SelectsOneIndexMarker(const EntrySelection& sel)
{
    if (!sel.storyEditor || !sel.storage || sel.end - sel.start != 1 ||
        !sel.storage->lists[kSlotLinkMarkers])
        return false;
    char c = 0;
    if (FSReadBytes(sel.storage->lists[kSlotChars], sel.start, 1, &c) != lc::kNoErr ||
        static_cast<std::uint8_t>(c) != kMarkerChar)
        return false;
    // The character alone is not enough; the marker list must hold an index marker at this
    // position. A failed read above also gives false, and the command then treats the selection as
    // a new entry.
    std::int32_t key = -1;
    return IndexMarkerAt(sel.storage->lists[kSlotLinkMarkers], sel.start, &key, nullptr) ==
           lc::kNoErr;
}

// The handle comes from the publication's own table of temporary lists. The command passes it on
// and does not close it.
HSTORELIST CurrentStyleNames()
{
    return CurrentPub().tempListHandles[kTempStyleNames];
}

// The command; the topic list it opens stays open in *topicList for the caller to close.
lc::ErrCode RunEntryCommand(std::uint16_t commandId, std::int16_t toolState,
                            HSTORELIST* topicList)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    EntrySelection sel;
    if (lc::ErrCode err = FindEntrySelection(toolState, &sel); err != lc::kNoErr)
        return err;
    if (sel.storyEditor && !sel.storage)
        return lc::kNoErr;
    // The shortcuts make topics out of the selected text, so without a range they end quietly.
    const bool shortcut = commandId == kCmdIndexTopicOfSelection || commandId == kCmdIndexProperName;
    if (shortcut && sel.kind != kEntrySelRange)
        return lc::kNoErr;
    // From here on the list is left open on every return, errors included, and IndexEntryCommand
    // closes it.
    if (lc::ErrCode err = OpenCurrentTopicList(topicList); err != lc::kNoErr)
        return err;
    const HSTORELIST topics = *topicList;

    const HSTORE store = CurrentPub().store;
    const std::int16_t bookListId = CurrentPub().settings.bookListId;
    INDEXENTRYREC rec;
    std::int32_t markerKey = -1;
    const bool editing = !shortcut && SelectsOneIndexMarker(sel);
    if (editing) {
        if (lc::ErrCode err = InitEntryRecFromMarker(store, bookListId, sel.storage, topics,
                                                     CurrentStyleNames(), sel.start, &rec,
                                                     &markerKey);
            err != lc::kNoErr)
            return err;
    } else if (lc::ErrCode err = InitEntryRec(sel.kind, store, bookListId, topics,
                                              CurrentStyleNames(), sel.storage, sel.start, sel.end,
                                              &rec);
               err != lc::kNoErr) {
        return err;
    }

    // This shortcut stores its own markers and never reaches the dialog or StoreIndexEntry. The
    // event goes out even if no name received a marker.
    if (commandId == kCmdIndexProperName) {
        if (lc::ErrCode err = AddProperNameEntries(&rec, sel.storyEditor); err != lc::kNoErr)
            return err;
        SendIndexChanged();
        return lc::kNoErr;
    }
    // Any result but 1 counts as Cancel and ends without an error. The other shortcut goes past
    // this test without showing the dialog.
    if (commandId != kCmdIndexTopicOfSelection && shell->runIndexEntryDialog(&rec) != 1)
        return lc::kNoErr;
    // The flag is 0 for an edit confirmed untouched, and for a record that StoreIndexEntry has
    // already stored.
    if (!rec.changed)
        return lc::kNoErr;
    if (sel.storyEditor) {
        // The dialog may have let the story editor reopen its story.
        rec.storage = GetCurrentStoryStorage();
        // A page reference needs a story to hold its marker. A new cross-reference goes into a
        // list of the publication and can do without one.
        if (!rec.storage && !IsXrefKind(rec.kind))
            return lc::Fail(kErrNoStoryWindowForSelection);
    }
    if (commandId == kCmdIndexTopicOfSelection) {
        // No dialog has confirmed the texts on this path, so the topic is added here;
        // BuildEntryMarker would refuse the record otherwise.
        std::int32_t id = -1;
        if (lc::ErrCode err = AddTopic(topics, rec.texts[kEntryLevel1], nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, &id);
            err != lc::kNoErr)
            return err;
        rec.topicId = id;
    }
    lc::ErrCode err = lc::kNoErr;
    if (editing) {
        std::int16_t id = CurrentPub().settings.indexXrefListId;
        err = UpdateEntryFromDialog(store, markerKey, &rec, &id);
        if (id != CurrentPub().settings.indexXrefListId)
            CurrentPubChange()->settings.indexXrefListId = id;
    } else {
        err = StoreIndexEntry(&rec);
    }
    if (err != lc::kNoErr)
        return err;
    SendIndexChanged();
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode IndexEntryCommand(std::uint16_t commandId, std::int16_t toolState)
{
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    if (CurrentPub().store == 0)
        return lc::kNoErr;
    HSTORELIST topics = 0;
    const lc::ErrCode err = RunEntryCommand(commandId, toolState, &topics);
    // The list is closed for success and failure alike, before an alert can appear.
    lc::IgnoreCode(CloseStoreList(&topics), "its changes were marked");
    // A cancel by the user and an error during a shown progress display raise no alert here, but
    // the code still goes back to the caller.
    if (err != lc::kNoErr && err != kErrUserCancelled && !shell->isProgressShown())
        shell->errorAlertWithReason(kAlertIndexEntry, static_cast<std::int16_t>(err));
    return err;
}

// ---- The topic dialog ------------------------------------------------------------------------------

namespace {

// 0 stands for no section and covers an id of -1, an id not in the list, a failed read and an
// element that is not a topic's head. Callers test for a value above 0.
std::int16_t SectionOfTopic(HSTORELIST topics, std::int32_t id)
{
    if (id == -1)
        return 0;
    std::int32_t index = FSIndexOfId(topics, id);
    if (index < 0)
        return 0;
    INDEXTOPIC head{};
    if (FSReadBytes(topics, index, 1, &head) != lc::kNoErr || (head.flags & kTopicHead) == 0)
        return 0;
    return static_cast<std::int16_t>(head.topic.section);
}

// A section whose range cannot be read counts as empty.
bool SectionHasTopics(HSTORELIST topics, std::int16_t section)
{
    std::int32_t first = 0, end = 0;
    return SectionRange(topics, section, &first, &end) == lc::kNoErr && end > first;
}

// Works on the topic dialog's record as ConfirmEntryTexts does on the entry, but gives only a
// reason and no item. As there, a level without a sort string has to pass as its own key.
lc::ErrCode CheckTypedTopic(const TOPICDLGREC& rec)
{
    const auto key = [&](int level) {
        return HasText(rec.sorts[level]) ? rec.sorts[level] : rec.levels[level];
    };
    if (!HasText(rec.levels[0]) || !IsValidSortKey(key(0)))
        return kReasonEntryTopic;
    if (HasText(rec.levels[2]) && !HasText(rec.levels[1]))
        return kReasonEntryTopic;
    for (int level = 1; level < 3; ++level)
        if (HasText(rec.levels[level]) && !IsValidSortKey(key(level)))
            return kReasonEntryTopic;
    return lc::kNoErr;
}

// The topic list of a book publication other than the current one: from the window that shows
// it, or from its file opened read-only (*opened then is the store to close).
lc::ErrCode OpenBookPubTopics(const ShellServices& shell, const _FILESPEC& spec, HSTORE* store,
                              std::int16_t* topicListId, HSTORE* opened)
{
    *store = 0;
    *opened = 0;
    *topicListId = -1;
    // A publication open in a window is taken from its state in memory, not from its file. *opened
    // stays 0 in that case, because the store belongs to the window and the caller must not close
    // it.
    std::uint32_t pub = 0;
    if (shell.findPubWindowByFile(&spec, &pub)) {
        if (const std::uint8_t* state = shell.pubStateBlock(pub)) {
            DocumentState copy;
            std::memcpy(&copy, state, sizeof copy);
            *store = copy.store;
            *topicListId = copy.settings.indexTopicListId;
            return lc::kNoErr;
        }
    }
    STOREDESC desc;
    if (lc::ErrCode err = InitStoreDesc(&desc, false, true); err != lc::kNoErr)
        return err;
    _FILESPEC file = spec;
    file.mark = kFileSpecMark;
    HSTORE s = 0;
    const lc::ErrCode err = FSOpenStore(&file, 2, 1, &desc, &s, nullptr);
    // The descriptor serves only for opening, so it is freed before the result is tested and does
    // not leak on an error.
    FreeStoreDesc(&desc);
    if (err != lc::kNoErr)
        return err;
    HSTORELIST root = 0;
    lc::ErrCode readErr = FSOpenList(s, FSRootListId(s), 0, &root);
    std::int16_t id = -1;
    if (readErr == lc::kNoErr) {
        // The id takes bytes 32 and 33, so the element must have at least 34 bytes. A shorter one,
        // or a root list without elements, is reported as a damaged store.
        if (FSGetListElementSize(root) < kStateTopicListAt + sizeof id ||
            FSGetListElementCount(root) == 0) {
            readErr = lc::Fail(kErrStoreDamaged);
        } else {
            std::uint8_t* record = nullptr;
            readErr = FSReadElement(root, 0, &record, nullptr);
            if (readErr == lc::kNoErr) {
                // The id is copied while the element is held; `record` must not be used after the
                // release.
                std::memcpy(&id, record + kStateTopicListAt, sizeof id);
                lc::IgnoreCode(FSReleaseElement(root), "read only");
            }
        }
        lc::IgnoreCode(FSCloseList(root), "read only");
    }
    // On an error the store opened here is also closed here, and the outputs keep their empty
    // values, so the caller has nothing to close.
    if (readErr != lc::kNoErr) {
        lc::IgnoreCode(FSCloseStore(s, 1), "read only");
        return readErr;
    }
    *store = s;
    *opened = s;
    *topicListId = id;
    return lc::kNoErr;
}

lc::ErrCode CopyAllTopics(HSTORELIST from, HSTORELIST to)
{
    // SectionRange supplies only the index where section 1 begins. The loop runs on to the end of
    // the list, through the later sections as well.
    std::int32_t index = 0, firstEnd = 0;
    if (lc::ErrCode err = SectionRange(from, 1, &index, &firstEnd); err != lc::kNoErr)
        return err;
    const auto count = static_cast<std::int32_t>(FSGetListElementCount(from));
    while (index < count) {
        std::int32_t id = -1;
        std::int16_t elements = 0;
        if (lc::ErrCode err = ReadTopicAt(from, 0, &index, &id, &elements, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        if (lc::ErrCode err = CopyTopic(from, id, to, nullptr); err != lc::kNoErr)
            return err;
        // A topic may take several elements, so the step is its own count and lands on the next
        // topic.
        index += elements;
    }
    return lc::kNoErr;
}

}  // namespace

lc::ErrCode InitTopicDlgRec(std::int16_t mode, const INDEXENTRYREC& entry, TOPICDLGREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    *rec = TOPICDLGREC{};
    rec->mode = mode;
    rec->store = entry.store;
    rec->book = entry.book;
    rec->bookListId = entry.bookListId;
    rec->topicList = entry.topicList;
    rec->selectedId = -1;
    rec->section = 1;
    // `shown` is the topic whose section the dialog opens on. In target mode it is the entry's
    // target, and without one the texts stay empty; otherwise the dialog starts from the entry's
    // texts, which may not belong to a stored topic yet.
    std::int32_t shown = -1;
    if (mode == kTopicModeTarget) {
        shown = entry.targetId;
        if (shown != -1)
            if (lc::ErrCode err = SelectDialogTopic(rec, shown); err != lc::kNoErr)
                return err;
    } else {
        shown = entry.topicId;
        for (int level = 0; level < 3; ++level) {
            CopyTopicText(rec->levels[level], entry.texts[kEntryLevel1 + level]);
            CopyTopicText(rec->sorts[level], entry.texts[kEntrySort1 + level]);
        }
        rec->selectedId = shown;
    }
    // The section of the shown topic comes first, then the first section that has topics, then the
    // one the typed text would be classified into. If none of these applies, section 1 remains.
    if (std::int16_t section = SectionOfTopic(rec->topicList, shown); section > 0) {
        rec->section = section;
        return lc::kNoErr;
    }
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountIndexSections(&sections); err != lc::kNoErr)
        return err;
    for (std::int16_t s = 1; s <= sections; ++s)
        if (SectionHasTopics(rec->topicList, s)) {
            rec->section = s;
            return lc::kNoErr;
        }
    std::int16_t typed = 0;
    if (HasText(rec->levels[0]) &&
        ClassifyTopic(HasText(rec->sorts[0]) ? rec->sorts[0] : rec->levels[0], &typed) ==
            lc::kNoErr)
        rec->section = typed;
    return lc::kNoErr;
}

lc::ErrCode ListSectionTopics(HSTORELIST topics, std::int16_t section, std::vector<TopicRow>* rows)
{
    if (!rows)
        return lc::Fail(lc::kErrRefused);
    // Old rows go first. If a later read fails, the rows gathered up to then stay in the vector.
    rows->clear();
    std::int32_t index = 0, end = 0;
    if (lc::ErrCode err = SectionRange(topics, section, &index, &end); err != lc::kNoErr)
        return err;
    while (index < end) {
        char l1[kTopicTextSize], l2[kTopicTextSize], l3[kTopicTextSize];
        std::int32_t id = -1;
        std::int16_t elements = 0;
        if (lc::ErrCode err = ReadTopicAt(topics, 0, &index, &id, &elements, l1, l2, l3, nullptr,
                                          nullptr, nullptr);
            err != lc::kNoErr)
            return err;
        // The levels are joined with character 7, empty ones included, so the places stay fixed:
        // Birds with Owls and no third level gives Birds, 7, Owls, 7.
        rows->push_back({id, std::string(l1) + '\7' + l2 + '\7' + l3});
        index += elements;
    }
    return lc::kNoErr;
}

lc::ErrCode NextTopicSection(HSTORELIST topics, std::int16_t section, std::int16_t* next)
{
    if (!next)
        return lc::Fail(lc::kErrRefused);
    *next = section;
    std::int16_t sections = 0;
    if (lc::ErrCode err = CountIndexSections(&sections); err != lc::kNoErr)
        return err;
    for (std::int16_t step = 1; step <= sections; ++step) {
        // Sections count from 1, hence the - 1 before the remainder and the + 1 after it. With 5
        // sections and section 4, the search visits 5, 1, 2, 3 and last 4 itself. If none has
        // topics, *next keeps the section given.
        const auto s = static_cast<std::int16_t>((section - 1 + step) % sections + 1);
        if (SectionHasTopics(topics, s)) {
            *next = s;
            return lc::kNoErr;
        }
    }
    return lc::kNoErr;
}

lc::ErrCode SelectDialogTopic(TOPICDLGREC* rec, std::int32_t id)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    if (lc::ErrCode err = ReadTopic(rec->topicList, id, rec->levels[0], rec->levels[1],
                                    rec->levels[2], rec->sorts[0], rec->sorts[1], rec->sorts[2]);
        err != lc::kNoErr)
        return err;
    // The id changes only after the texts could be read, so a failed read does not give the record
    // a new selection.
    rec->selectedId = id;
    return lc::kNoErr;
}

lc::ErrCode AddDialogTopic(TOPICDLGREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    // Reasons for the user and errors of the store share the return value. Texts refused here
    // never reach the topic list.
    if (lc::ErrCode reason = CheckTypedTopic(*rec); reason != lc::kNoErr)
        return reason;
    std::int32_t index = -1, id = -1;
    if (lc::ErrCode err = AddTopic(rec->topicList, rec->levels[0], rec->levels[1], rec->levels[2],
                                   rec->sorts[0], rec->sorts[1], rec->sorts[2], &index, &id);
        err != lc::kNoErr)
        return err;
    rec->selectedId = id;
    // The dialog moves to the section the new topic was sorted into; if that cannot be told, the
    // section stays.
    if (const std::int16_t section = SectionOfTopic(rec->topicList, id); section > 0)
        rec->section = section;
    return lc::kNoErr;
}

lc::ErrCode ImportBookTopics(TOPICDLGREC* rec)
{
    if (!rec)
        return lc::Fail(lc::kErrRefused);
    // After one complete import a further call does nothing, and neither does a call without a
    // book list. Both count as success.
    if (rec->imported || rec->bookListId == -1)
        return lc::kNoErr;
    const ShellServices* shell = nullptr;
    if (lc::ErrCode err = GetServices(&shell); err != lc::kNoErr)
        return err;
    const HSTORE current = CurrentPub().store;
    std::int16_t count = 0;
    if (lc::ErrCode err = VerifyBookList(current, rec->bookListId, &count, 0); err != lc::kNoErr)
        return err;
    if (count == 0)
        return lc::kNoErr;
    std::vector<BookEntry> entries;
    if (lc::ErrCode err = ReadBookList(current, rec->bookListId, &entries); err != lc::kNoErr)
        return err;
    PROGRESSREC progress;
    // The total allows 3 for each publication, the same figure the step below passes, plus 2: a
    // count of 4 gives 14.
    if (lc::ErrCode err = StartProgressRec(count, 3 * count + 2, 0, 0, &progress);
        err != lc::kNoErr)
        return err;
    lc::ErrCode err = SetProgressRecText(&progress, kTopicImportProgressString, nullptr, 0, nullptr);
    const _FILESPEC* own = FSGetFileSpec(current);
    for (std::size_t i = 0; i < entries.size() && err == lc::kNoErr; ++i) {
        // An entry marked as not found is skipped. An error from this call still ends the import,
        // because `continue` goes back to the loop's test of `err`.
        if ((entries[i].flags & kBookEntryNotFound) != 0) {
            err = SetBookEntryNotFound(current, rec->bookListId, static_cast<std::int32_t>(i),
                                       false);
            continue;
        }
        const _FILESPEC spec = BookEntrySpec(entries[i]);
        // The current publication can be listed in its own book. Its topics are already in the
        // list being filled, so it is passed over.
        if (own && VMSameFile(&spec, own))
            continue;
        HSTORE store = 0, opened = 0;
        std::int16_t listId = -1;
        if ((err = OpenBookPubTopics(*shell, spec, &store, &listId, &opened)) != lc::kNoErr)
            break;
        // A publication without a topic list has nothing to copy but still advances the progress
        // below.
        if (listId > 0) {
            HSTORELIST from = 0;
            err = OpenStoreList(store, listId, 0, &from);
            if (err == lc::kNoErr)
                err = CopyAllTopics(from, rec->topicList);
            lc::IgnoreCode(CloseStoreList(&from), "read only");
        }
        // Only a store opened from its file is closed. One that belongs to a window leaves
        // `opened` at 0.
        if (opened)
            lc::IgnoreCode(FSCloseStore(opened, 1), "opened read-only for the import");
        if (err == lc::kNoErr)
            err = StepProgressRec(&progress, 1, 3, 0);
    }
    // The progress record is ended after a failure too, and its own error is reported only if the
    // import went well.
    const lc::ErrCode ended = EndProgressRec(&progress);
    if (err == lc::kNoErr)
        err = ended;
    // The flag is set only after full success, so an import that failed can be started again.
    if (err == lc::kNoErr)
        rec->imported = 1;
    return err;
}

void TakeTopicChoice(const TOPICDLGREC& topic, INDEXENTRYREC* entry)
{
    if (!entry)
        return;
    entry->changed = 1;
    // Choosing a target sets only the target; the texts and topic of the entry itself stay as they
    // are.
    if (topic.mode == kTopicModeTarget) {
        entry->targetId = topic.selectedId;
        return;
    }
    const char* chosen[kEntryTextCount] = {topic.levels[0], topic.levels[1], topic.levels[2],
                                           topic.sorts[0],  topic.sorts[1],  topic.sorts[2]};
    // With ctrl set, only empty slots are filled. An entry typed as Birds, given a choice of
    // Animals with Owls below it, becomes Birds with Owls. The mixture may be no stored topic, so
    // the id is dropped and ConfirmEntryTexts settles it later.
    if (topic.ctrl) {
        for (int slot = 0; slot < kEntryTextCount; ++slot)
            if (!HasText(entry->texts[slot]))
                CopyTopicText(entry->texts[slot], chosen[slot]);
        entry->topicId = -1;
        entry->textsChanged = 1;
        return;
    }
    for (int slot = 0; slot < kEntryTextCount; ++slot)
        CopyTopicText(entry->texts[slot], chosen[slot]);
    entry->topicId = topic.selectedId;
    // A topic chosen with an id needs no adding at confirmation. With -1 the texts were only
    // typed, and ConfirmEntryTexts still has to turn them into a topic.
    entry->textsChanged = topic.selectedId == -1 ? 1 : 0;
}
